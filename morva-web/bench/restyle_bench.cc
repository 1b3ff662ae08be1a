// The restyle phase of a document commit on the large benchmark page (about 12,000 elements) at 800 × 600,
// styled first by the style stage: one paragraph restyled after a class change (the cost a commit pays for a
// small script write, rule set kept on the document), the same with the rule set compiled again each time,
// and the whole document restyled, for comparison.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "morva-base/text.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/commit/restyle_pass.h"
#include "morva-web/style/cascade/style_stage.h"

namespace {

constexpr morva::web::Viewport kViewport{800.0f, 600.0f};

const morva::web::ViewDocument& styled_page() {
  static const morva::web::ViewDocument page = [] {
    const std::string html = morva::base::read_file_bytes(MORVA_LARGE_PAGE).value_or(std::string());
    morva::web::ViewDocument document = morva::web::build_view_document(html, morva::web::FetchedTexts{}).document;
    run_style_stage(document, kViewport.width, kViewport.height);
    return document;
  }();
  return page;
}

morva::web::NodeId middle_paragraph(const morva::web::ViewDocument& document) {
  const std::vector<morva::web::NodeId> paragraphs = document.elements_by_tag_name("p");
  return paragraphs.empty() ? document.root : paragraphs[paragraphs.size() / 2];
}

void restyle_paragraph(benchmark::State& state, bool keep_rules) {
  morva::web::ViewDocument document = styled_page();
  const morva::web::NodeId paragraph = middle_paragraph(document);
  const std::vector<morva::web::NodeId> roots{paragraph};
  morva::web::PaintTable paint;
  bool toggle = false;
  for (auto _ : state) {
    if (!keep_rules) document.restyle_rules.reset();
    toggle = !toggle;
    document.node(paragraph)->attributes.insert_or_assign("class", toggle ? "hl" : "");
    morva::web::RestyleRecord record;
    benchmark::DoNotOptimize(morva::web::restyle_document(document, paint, roots, false, false, kViewport, record));
  }
}

void BM_RestyleOneParagraph(benchmark::State& state) { restyle_paragraph(state, true); }
BENCHMARK(BM_RestyleOneParagraph)->Unit(benchmark::kMicrosecond);

void BM_RestyleOneParagraphCompilingRules(benchmark::State& state) { restyle_paragraph(state, false); }
BENCHMARK(BM_RestyleOneParagraphCompilingRules)->Unit(benchmark::kMicrosecond);

void BM_RestyleWholeDocument(benchmark::State& state) {
  morva::web::ViewDocument document = styled_page();
  morva::web::PaintTable paint;
  for (auto _ : state) {
    morva::web::RestyleRecord record;
    benchmark::DoNotOptimize(morva::web::restyle_document(document, paint, {}, true, true, kViewport, record));
  }
}
BENCHMARK(BM_RestyleWholeDocument)->Unit(benchmark::kMillisecond);

}  // namespace
