// Constructing a page's script runtime: for an empty page, and over the generated page of about 5,000 elements (its
// HTML read for the policy, import maps, preceding ids and head elements, its built document shared with the
// runtime and read in place by the DOM bridge). Each case reports the engine heap of the constructed runtime and how
// much the process's resident size grew over the run. The empty page comes three ways, for what the WebGL layer
// costs: refused WebGPU (no layer), allowed WebGPU without a GPU in the process (the layer is evaluated and its
// admission refused at once), and allowed WebGPU on SwiftShader (the layer is admitted; the wait ends when it is
// ready). The last runs last: it installs the process's GPU service.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "morva-gpu-service/device_service.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-webgpu/page_device.h"
#include "platform/webgpu/testing/dawn_test_support.h"

namespace {

using namespace morva;

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The first-turn line of every construction would flood the report; the report itself goes to standard output.
void silence_stderr() {
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
}

void construct(benchmark::State& state, const scene::PageRuntimeInputs& inputs) {
  silence_stderr();
  // The first construction fills the code cache of the built-in scripts, as a window's first page does.
  { (void)scene::construct_web_page_runtime(inputs); }
  const std::size_t resident_before = resident_bytes();
  std::size_t heap = 0;
  for (auto _ : state) {
    base::Result<std::unique_ptr<scene::WebPageRuntime>> runtime = scene::construct_web_page_runtime(inputs);
    if (!runtime) {
      state.SkipWithError(runtime.error().one_line().c_str());
      break;
    }
    heap = js::used_heap_bytes((*runtime)->engine.realm());
  }
  state.counters["heap_bytes"] = static_cast<double>(heap);
  state.counters["rss_growth_bytes"] = static_cast<double>(resident_bytes()) - static_cast<double>(resident_before);
}

scene::PageRuntimeInputs page_inputs(std::string url) {
  scene::PageRuntimeInputs inputs;
  inputs.viewport_width = 800;
  inputs.viewport_height = 600;
  inputs.page_url = std::move(url);
  return inputs;
}

void BM_ConstructEmptyPage(benchmark::State& state) {
  construct(state, page_inputs("https://bench.test/"));
}
BENCHMARK(BM_ConstructEmptyPage)->Unit(benchmark::kMillisecond);

void BM_Construct5kElementPage(benchmark::State& state) {
  std::ifstream file(MORVA_PAGE_5K);
  const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const web::testing::FixedAdvanceTextMeasurer measurer;
  web::DocumentPipelineOutput built = web::process_top_level_document(html, {}, {800, 600}, measurer);
  const std::size_t live_nodes = built.document.nodes.size();
  scene::PageRuntimeInputs inputs = page_inputs("https://bench.test/page.html");
  inputs.page_html = html;
  inputs.shared_documents = scene::SharedDocuments{
      base::SharedCell<web::ViewDocument>(std::move(built.document)),
      base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
      base::SharedCell<web::PaintTable>(std::move(built.paint)),
      base::SharedCell<web::DirtySet>(web::DirtySet(live_nodes))};
  state.counters["nodes"] = static_cast<double>(live_nodes);
  construct(state, inputs);
}
BENCHMARK(BM_Construct5kElementPage)->Unit(benchmark::kMillisecond);

void BM_ConstructEmptyPageRefusedWebGpu(benchmark::State& state) {
  construct(state, page_inputs("http://bench.test/"));
}
BENCHMARK(BM_ConstructEmptyPageRefusedWebGpu)->Unit(benchmark::kMillisecond);

void BM_ConstructEmptyPageWithAdmittedWebGl(benchmark::State& state) {
  platform::webgpu::testing::use_swiftshader_unless_configured();
  gpu::install_gpu_device_service(webgpu::bring_up_page_gpu());
  construct(state, page_inputs("https://bench.test/"));
}
BENCHMARK(BM_ConstructEmptyPageWithAdmittedWebGl)->Unit(benchmark::kMillisecond);

}  // namespace
