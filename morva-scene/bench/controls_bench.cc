// The per-frame work this folder adds: the accessibility tree of a long form rebuilt in full, and the text of a
// long text area laid out and painted with the caret on its last line (real fonts, warm width caches).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "morva-scene/accessibility/accessibility_nodes.h"
#include "morva-scene/paint/controls/text_control.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace {

// Markup parsing and layout happen once, before the loop; only the tree build is timed. The
// argument is the number of form rows.
void BM_AccessibilityTreeOfALongForm(benchmark::State& state) {
  std::string html = "<form>";
  for (int i = 0; i < state.range(0); ++i) {
    const std::string n = std::to_string(i);
    // The button sits inside two extra divs, so the build also has to walk through wrappers that
    // hold no text or control of their own.
    html += "<div><label>Field " + n + "</label><input value=\"v" + n + "\"><input type=checkbox checked>"
            "<div><div><button>Go " + n + "</button></div></div></div>";
  }
  html += "</form>";
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  const auto page = morva::web::process_top_level_document(html, morva::web::FetchedTexts{}, {800, 600}, measurer);
  morva::scene::AccessibilityInput input;
  input.kind = morva::scene::AccessibilityInputKind::Document;
  // The input holds raw pointers into the page, and the rects callback captures it by reference,
  // so the page must outlive each build made from this input.
  input.document = &page.document;
  input.controls = &page.form_controls;
  input.rects = [&page](morva::web::NodeId id) { return morva::scene::node_layout_rect(page.document, id); };
  morva::scene::AccessibilityUpdate update;
  for (auto _ : state) {
    morva::scene::build_accessibility_nodes(update, 800, 600, input);
    benchmark::DoNotOptimize(update.nodes.data());
  }
  state.counters["nodes"] = static_cast<double>(update.nodes.size());
  // Multiplies the last pass's node count by the iterations, which holds because each pass is
  // given the same document.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(update.nodes.size()));
}
BENCHMARK(BM_AccessibilityTreeOfALongForm)->Arg(100)->Arg(1000);

void BM_LongTextAreaWithTheCaretAtTheEnd(benchmark::State& state) {
  // Created on the first call and kept for the life of the process, so later calls, including
  // those for the other argument, skip loading the fonts again.
  static zog::text::testing::TestFonts* fonts = new zog::text::testing::TestFonts();
  auto provider = zog::draw::SystemTextProvider::create(fonts->database());
  if (!provider) std::abort();
  morva::css::ComputedStyle style;
  style.font.family = std::string("Liberation Sans");
  style.font.size = 14.0f;
  morva::web::ElementTextPaint record;
  for (int i = 0; i < state.range(0); ++i) {
    record.text += "Line " + std::to_string(i) + " of a note that wraps once it runs past the width of the area\n";
  }
  // Each line ends in a newline, so an offset equal to the text's size puts the caret after the
  // last one: with 20 lines, on an empty 21st.
  record.caret = morva::web::FormControlCaretPaint{record.text.size()};
  for (auto _ : state) {
    zog::draw::Painter painter(1, 800, 600);
    // At 14 pixels a line, even 20 lines need at least 280 pixels, more than the area's height of
    // 200.
    morva::scene::paint_text_control(painter, record, style, {0, 0, 300, 200}, 0, **provider);
    benchmark::DoNotOptimize(painter.commands.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(record.text.size()));
}
BENCHMARK(BM_LongTextAreaWithTheCaretAtTheEnd)->Arg(20)->Arg(200);

}  // namespace
