// WebGL through the page's WebGL layer on the shared GPU device (SwiftShader here): one frame of 1,000 draws of a
// small mesh, each with its own uniforms, ending with gl.finish() so the frame's time holds the GPU's work. The page
// is webgl_draws.html, which the reference browser runs as it stands (its `measureFrames`).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "morva-gpu-service/device_service.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/tests/laid_out_documents.h"
#include "morva-webgpu/page_device.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace {

using namespace morva;

std::string read_file(const char* path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The text of the page's script element with id "draws".
std::string draws_script(const std::string& html) {
  const std::size_t open = html.find("<script id=\"draws\">");
  const std::size_t start = html.find('>', open) + 1;
  return html.substr(start, html.find("</script>", start) - start);
}

// A page with the draws script run and its first turns given, as a window gives them before its first frame.
std::unique_ptr<scene::WebPageRuntime> draws_page(const std::string& html, std::string& error) {
  scene::PageRuntimeInputs inputs;
  inputs.viewport_width = 800;
  inputs.viewport_height = 600;
  inputs.page_url = std::string("file://") + MORVA_WEBGL_DRAWS_PAGE;
  inputs.page_html = html;
  inputs.shared_documents = scene::testing::laid_out_documents(html);
  base::Result<std::unique_ptr<scene::WebPageRuntime>> runtime = scene::construct_web_page_runtime(inputs);
  if (!runtime) {
    error = runtime.error().one_line();
    return nullptr;
  }
  if (base::Result<void> ran = js::try_eval((*runtime)->engine, draws_script(html)); !ran) {
    error = ran.error().one_line();
    return nullptr;
  }
  for (int turn = 0; turn < 10; ++turn) (void)js::pump_step_with_frame((*runtime)->engine);
  return std::move(*runtime);
}

void BM_WebGlThousandDrawsAFrame(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  gpu::install_gpu_device_service(webgpu::bring_up_page_gpu());
  const std::string html = read_file(MORVA_WEBGL_DRAWS_PAGE);
  std::string error;
  std::unique_ptr<scene::WebPageRuntime> page = draws_page(html, error);
  if (!page) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (base::Result<void> drawn = js::try_eval(page->engine, "drawFrame()"); !drawn) {
      state.SkipWithError(drawn.error().one_line().c_str());
      break;
    }
    // The turn after the frame, as a window gives it.
    (void)js::pump_step_with_frame(page->engine);
  }
  state.counters["draws_per_frame"] = 1000;
  page->shutdown();
}
BENCHMARK(BM_WebGlThousandDrawsAFrame)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
