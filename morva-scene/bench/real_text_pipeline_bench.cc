// Parse, style and layout of whole pages at 800 × 600 with the real text measurer over the system fonts, the
// work `morva-layout --time` times: the generated pages of about 5,000 and 12,000 elements, and the small pages of
// the layout page set one after another.
//
// The steady-state figures keep one text provider for the process, so its faces and the measurement caches stay
// warm from one iteration to the next, as a browser's do from one page to the next. The first-page figures give
// every iteration a provider of its own, so every face is opened and every word shaped again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/text.h"
#include "morva-scene/ir_renderer/text_metrics.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "zog-draw/text/system_text_provider.h"

namespace {

constexpr morva::web::ViewportSize kViewport{800.0f, 600.0f};

std::shared_ptr<zog::draw::SystemTextProvider> new_provider() {
  auto provider = zog::draw::resolve_canvas_font_family();
  if (!provider) std::abort();
  return *provider;
}

const std::shared_ptr<zog::draw::SystemTextProvider>& shared_provider() {
  static const auto* provider = new std::shared_ptr<zog::draw::SystemTextProvider>(new_provider());
  return *provider;
}

const std::string& read_page(const char* path) {
  static auto* pages = new std::vector<std::pair<std::string, std::string>>();
  for (const auto& [name, text] : *pages) {
    if (name == path) return text;
  }
  const morva::base::Result<std::string> text = morva::base::read_file_bytes(path);
  if (!text) std::abort();
  return pages->emplace_back(path, *text).second;
}

std::size_t count_elements(const morva::web::ViewDocument& document) {
  std::size_t elements = 0;
  for (const auto& [id, node] : document.nodes) elements += node.kind.is_element() ? 1 : 0;
  return elements;
}

// The process's provider, or a new one made outside the timing.
std::shared_ptr<zog::draw::SystemTextProvider> provider_for(benchmark::State& state, bool fresh) {
  if (!fresh) return shared_provider();
  state.PauseTiming();
  std::shared_ptr<zog::draw::SystemTextProvider> provider = new_provider();
  state.ResumeTiming();
  return provider;
}

void run_page(benchmark::State& state, const char* path, bool fresh_provider) {
  const std::string& html = read_page(path);
  std::size_t elements = 0;
  for (auto _ : state) {
    const std::shared_ptr<zog::draw::SystemTextProvider> provider = provider_for(state, fresh_provider);
    const morva::scene::ProviderTextMeasurer measurer(*provider, 1.0f);
    morva::web::DocumentPipelineOutput output =
        morva::web::process_top_level_document(html, morva::web::FetchedTexts{}, kViewport, measurer);
    benchmark::DoNotOptimize(output);
    state.PauseTiming();
    elements = count_elements(output.document);
    { morva::web::DocumentPipelineOutput discarded = std::move(output); }
    state.ResumeTiming();
  }
  state.counters["elements"] = static_cast<double>(elements);
}

void BM_RealTextPipeline5K(benchmark::State& state) { run_page(state, MORVA_PAGE_5K, false); }
BENCHMARK(BM_RealTextPipeline5K)->Unit(benchmark::kMillisecond);

void BM_RealTextPipeline5KFirstPage(benchmark::State& state) { run_page(state, MORVA_PAGE_5K, true); }
BENCHMARK(BM_RealTextPipeline5KFirstPage)->Unit(benchmark::kMillisecond);

void BM_RealTextPipelineLarge(benchmark::State& state) { run_page(state, MORVA_LARGE_PAGE, false); }
BENCHMARK(BM_RealTextPipelineLarge)->Unit(benchmark::kMillisecond);

// Every page of the layout page set in turn; the time per iteration is the sum, the counter the mean per page.
// The first-page figure gives each page a provider of its own, as each run of the tool has.
void run_page_set(benchmark::State& state, bool fresh_provider) {
  std::vector<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(MORVA_PAGE_SET)) {
    if (entry.path().extension() == ".html") pages.push_back(entry.path().string());
  }
  std::sort(pages.begin(), pages.end());
  for (auto _ : state) {
    for (const std::string& page : pages) {
      const std::shared_ptr<zog::draw::SystemTextProvider> provider = provider_for(state, fresh_provider);
      const morva::scene::ProviderTextMeasurer measurer(*provider, 1.0f);
      morva::web::DocumentPipelineOutput output = morva::web::process_top_level_document(
          read_page(page.c_str()), morva::web::FetchedTexts{}, kViewport, measurer);
      benchmark::DoNotOptimize(output);
    }
  }
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["ms_per_page"] = benchmark::Counter(static_cast<double>(pages.size()) / 1000.0,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_RealTextPageSet(benchmark::State& state) { run_page_set(state, false); }
BENCHMARK(BM_RealTextPageSet)->Unit(benchmark::kMillisecond);

void BM_RealTextPageSetFirstPage(benchmark::State& state) { run_page_set(state, true); }
BENCHMARK(BM_RealTextPageSetFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace
