// WebGL through the page's WebGL layer on the shared GPU device (SwiftShader here): one frame of 1,000 draws of a
// small mesh, each with its own uniforms, ending with gl.finish() so the frame's time holds the GPU's work. The page
// is webgl_draws.html, which the reference browser runs as it stands (its `measureFrames`).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "morva-gpu-service/device_service.h"
#include "morva-js/engine_runtime/script_engine.h"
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

void BM_WebGlThousandDrawsAFrame(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  gpu::install_gpu_device_service(webgpu::bring_up_page_gpu());
  const std::string html = read_file(MORVA_WEBGL_DRAWS_PAGE);
  scene::PageRuntimeInputs inputs;
  inputs.viewport_width = 800;
  inputs.viewport_height = 600;
  inputs.page_url = std::string("file://") + MORVA_WEBGL_DRAWS_PAGE;
  inputs.page_html = html;
  inputs.shared_documents = scene::testing::laid_out_documents(html);
  base::Result<std::unique_ptr<scene::WebPageRuntime>> runtime = scene::construct_web_page_runtime(inputs);
  if (!runtime) {
    state.SkipWithError(runtime.error().one_line().c_str());
    return;
  }
  js::ScriptEngine& engine = (*runtime)->engine;
  if (base::Result<void> ran = js::try_eval(engine, draws_script(html)); !ran) {
    state.SkipWithError(ran.error().one_line().c_str());
    return;
  }
  for (auto _ : state) {
    if (base::Result<void> drawn = js::try_eval(engine, "drawFrame()"); !drawn) {
      state.SkipWithError(drawn.error().one_line().c_str());
      break;
    }
  }
  state.counters["draws_per_frame"] = 1000;
  (*runtime)->shutdown();
}
BENCHMARK(BM_WebGlThousandDrawsAFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
