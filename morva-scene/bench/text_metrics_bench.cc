// Text measurement for layout through the real text provider: a cache miss (shaping) against a hit; the size
// pass over 5,000 elements of text, and both layout passes over the generated large page (when the build made
// it), each with the real measurer beside the fixed-advance one, and the pipeline's whole layout sequence over
// that page with the real measurer. The fonts are the tests' own fontconfig set
// (Liberation Sans), so the figures do not depend on the machine's fonts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "morva-base/text.h"
#include "morva-css/ua_defaults.h"
#include "morva-scene/bench/bench_fonts.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace {

using morva::scene::ProviderTextMeasurer;

using morva::scene::bench::bench_fonts;

morva::css::ComputedStyle text_style() {
  morva::css::ComputedStyle style;
  style.font.family = std::string("Liberation Sans");
  style.font.size = 16.0f;
  return style;
}

void BM_MeasureTextForLayoutMiss(benchmark::State& state) {
  const ProviderTextMeasurer measurer(*bench_fonts().provider, 1.0f);
  const morva::css::ComputedStyle style = text_style();
  std::uint64_t n = 0;
  for (auto _ : state) {
    // A word never measured before: one shaping per iteration.
    benchmark::DoNotOptimize(measurer.measure_text_for_layout("Measure" + std::to_string(n++), style));
  }
}
BENCHMARK(BM_MeasureTextForLayoutMiss);

void BM_MeasureTextForLayoutHit(benchmark::State& state) {
  const ProviderTextMeasurer measurer(*bench_fonts().provider, 1.0f);
  const morva::css::ComputedStyle style = text_style();
  (void)measurer.measure_text_for_layout("Measured", style);
  for (auto _ : state) benchmark::DoNotOptimize(measurer.measure_text_for_layout("Measured", style));
}
BENCHMARK(BM_MeasureTextForLayoutHit);

// 1,000 sections of a heading and three paragraphs of text, each in a block: 5,001 elements, 4,000 texts.
morva::web::testing::FakeLayoutHost& page() {
  static auto* host = [] {
    auto* h = new morva::web::testing::FakeLayoutHost();
    morva::css::ComputedStyle block = morva::web::testing::block_style();
    block.font = text_style().font;
    h->add(std::nullopt, block, "html");
    static const char* kWords[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                                   "sed", "eiusmod", "tempor", "incididunt", "labore", "magna", "aliqua"};
    std::uint32_t seed = 7;
    auto sentence = [&](int words) {
      std::string text;
      for (int w = 0; w < words; ++w) {
        seed = seed * 1103515245u + 12345u;
        if (w > 0) text += ' ';
        text += kWords[(seed >> 16) % 15];
      }
      return text;
    };
    for (int s = 0; s < 1000; ++s) {
      const morva::web::NodeId section = h->add(0, block, "section");
      const morva::web::NodeId heading = h->add(section, block, "h2");
      h->node(h->add_text(heading, sentence(4))).style = text_style();
      for (int p = 0; p < 3; ++p) {
        const morva::web::NodeId paragraph = h->add(section, block, "p");
        h->node(h->add_text(paragraph, sentence(40))).style = text_style();
      }
    }
    return h;
  }();
  return *host;
}

void BM_SizePassFixedAdvance(benchmark::State& state) {
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  for (auto _ : state) benchmark::DoNotOptimize(morva::web::compute_sizes(page(), 1024.0f, 768.0f, measurer));
}
BENCHMARK(BM_SizePassFixedAdvance)->Unit(benchmark::kMillisecond);

void BM_SizePassRealMeasurer(benchmark::State& state) {
  const ProviderTextMeasurer measurer(*bench_fonts().provider, 1.0f);
  for (auto _ : state) benchmark::DoNotOptimize(morva::web::compute_sizes(page(), 1024.0f, 768.0f, measurer));
}
BENCHMARK(BM_SizePassRealMeasurer)->Unit(benchmark::kMillisecond);

#ifdef MORVA_LARGE_PAGE
// The generated page, styled by the user-agent defaults of each element, every text in Liberation Sans.
const morva::web::ViewDocument& large_page() {
  static const morva::web::ViewDocument document = [] {
    const std::string html = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
    morva::web::ViewDocument built = morva::web::build_view_document(html, morva::web::FetchedTexts{}).document;
    for (auto& [id, node] : built.nodes) {
      if (node.kind.is_element()) {
        morva::css::apply_ua_element_defaults(node.computed_style.make_mut(), node.tag.as_str(), 16.0f,
                                              node.attributes.contains("href"));
      }
      node.computed_style.make_mut().font.family = std::string("Liberation Sans");
    }
    return built;
  }();
  return document;
}

void lay_out_large_page(benchmark::State& state, const morva::web::TextMeasurer& measurer) {
  const morva::web::ViewDocument& page = large_page();
  std::size_t elements = 0;
  for (const auto& [id, node] : page.nodes) elements += node.kind.is_element() ? 1 : 0;
  const morva::web::ViewDocumentLayoutHost host = morva::web::build_whole_document_host(page.nodes, page.root);
  for (auto _ : state) {
    state.PauseTiming();
    morva::web::ViewDocument document = page;
    morva::web::PaintTable paint;
    state.ResumeTiming();
    const morva::web::SizePassOutput sizes = morva::web::compute_sizes(host, 800.0f, 600.0f, measurer);
    morva::web::compute_positions(document, sizes);
    morva::web::build_paint_records(document, paint, &sizes.boxes.boxes);
    benchmark::DoNotOptimize(document);
    state.PauseTiming();
    {
      morva::web::ViewDocument discarded = std::move(document);
      morva::web::PaintTable discarded_paint = std::move(paint);
    }
    state.ResumeTiming();
  }
  state.counters["elements"] = static_cast<double>(elements);
}

void BM_LargePageLayoutFixedAdvance(benchmark::State& state) {
  lay_out_large_page(state, morva::web::testing::FixedAdvanceTextMeasurer{});
}
BENCHMARK(BM_LargePageLayoutFixedAdvance)->Unit(benchmark::kMillisecond);

void BM_LargePageLayoutRealMeasurer(benchmark::State& state) {
  lay_out_large_page(state, ProviderTextMeasurer(*bench_fonts().provider, 1.0f));
}
BENCHMARK(BM_LargePageLayoutRealMeasurer)->Unit(benchmark::kMillisecond);

// The whole-document pipeline's layout sequence (pictures, both passes, viewport window, select widths,
// iframes) on the page after its own style stage, with the real measurer; the web engine's pipeline
// benchmark times the same sequence with the fixed-advance one.
void BM_LargePageLayoutSequenceRealMeasurer(benchmark::State& state) {
  const std::string html = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
  morva::web::ViewDocument document = morva::web::build_view_document(html, morva::web::FetchedTexts{}).document;
  run_style_stage(document, 800.0f, 600.0f);
  const ProviderTextMeasurer measurer(*bench_fonts().provider, 1.0f);
  morva::web::PaintTable paint;
  for (auto _ : state) {
    morva::web::LayoutOutput layout =
        morva::web::run_layout_sequence(document, paint, {800.0f, 600.0f}, measurer, 0);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_LargePageLayoutSequenceRealMeasurer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
