// The replay of a laid-out page's paint commands into a fresh painter, as every frame that cannot reuse its
// recording does: the generated large page (when the build made it) at 800 × 600, laid out with the real text
// measurer over the tests' own fonts, and a page of 5,000 positioned boxes; and the card pages of the commit
// benchmark (about 1,000, 5,000 and 20,000 elements) replayed for a band of the view, as a frame after a commit
// records its page, whose cost should not grow with the page: once as built, once with every subtree's summary
// taken out, which walks every command.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "morva-base/text.h"
#include "morva-scene/bench/bench_fonts.h"
#include "morva-scene/paint/replay.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/paint/paint_subtrees.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"
#ifdef MORVA_COMMIT_PAGE_1K
#include "morva-web/testing/commit_card_pages.h"
#endif

namespace {

using morva::scene::bench::bench_fonts;

struct BuiltPage {
  morva::web::DocumentPipelineOutput page;
  morva::web::PaintOutput output;
};

std::unique_ptr<BuiltPage> build(const std::string& html) {
  const morva::scene::ProviderTextMeasurer measurer(*bench_fonts().provider, 1.0f);
  auto built = std::make_unique<BuiltPage>();
  built->page = morva::web::process_top_level_document(html, morva::web::FetchedTexts{}, {800, 600}, measurer);
  built->output = morva::web::build_paint_output(built->page.document, built->page.paint, {});
  return built;
}

void replay_page(benchmark::State& state, const BuiltPage& built,
                 std::optional<zog::draw::PaintRect> band = std::nullopt) {
  morva::scene::ReplayInputs inputs;
  inputs.text = bench_fonts().provider.get();
  inputs.band = band;
  bool left_out = false;
  inputs.left_out = &left_out;
  std::size_t recorded = 0;
  for (auto _ : state) {
    zog::draw::Painter painter(1.0f, 800, 600);
    std::vector<morva::scene::ScrollContainerRecord> records;
    benchmark::DoNotOptimize(morva::scene::replay_web_paint_commands(painter, built.output.stream, inputs, records));
    recorded = painter.commands.size();
  }
  state.counters["web_commands"] = static_cast<double>(built.output.stream.commands->size());
  state.counters["draw_commands"] = static_cast<double>(recorded);
}

void BM_ReplayPositionedBoxes(benchmark::State& state) {
  std::string html = "<body style=\"margin:0\">";
  for (int i = 0; i < 5000; ++i) {
    html += "<div style=\"position:absolute; left:" + std::to_string(i % 50 * 16) + "px; top:" +
            std::to_string(i / 50 * 6) + "px; width:14px; height:5px; background:rgb(" + std::to_string(i % 256) +
            ",0,0); border:1px solid black\"></div>";
  }
  static const std::unique_ptr<BuiltPage> built = build(html + "</body>");
  replay_page(state, *built);
}
BENCHMARK(BM_ReplayPositionedBoxes)->Unit(benchmark::kMillisecond);

#ifdef MORVA_LARGE_PAGE
void BM_ReplayLargePage(benchmark::State& state) {
  static const std::unique_ptr<BuiltPage> built =
      build(morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string()));
  replay_page(state, *built);
}
BENCHMARK(BM_ReplayLargePage)->Unit(benchmark::kMillisecond);
#endif

#ifdef MORVA_COMMIT_PAGE_1K
void BM_ReplayCardPageInBand(benchmark::State& state) {
  static const char* const pages[] = {MORVA_COMMIT_PAGE_1K, MORVA_COMMIT_PAGE_5K, MORVA_COMMIT_PAGE_20K};
  static std::unique_ptr<BuiltPage> built[3][2];
  const auto page = static_cast<std::size_t>(state.range(0));
  const bool walked = state.range(1) != 0;
  if (!built[page][walked]) {
    built[page][walked] = build(morva::web::testing::commit_card_page_markup(pages[page], pages[0]));
    if (walked) {
      auto& commands = const_cast<std::vector<morva::web::WebPaintCommand>&>(*built[page][walked]->output.stream.commands);
      for (morva::web::WebPaintCommand& command : commands) {
        if (auto* open = std::get_if<morva::web::paint_command::BeginNode>(&command.kind)) open->subtree = {};
      }
    }
  }
  // The view at the top of the page and a view's height around it.
  replay_page(state, *built[page][walked], zog::draw::PaintRect{0, -600, 800, 1800});
}
BENCHMARK(BM_ReplayCardPageInBand)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
#endif

}  // namespace
