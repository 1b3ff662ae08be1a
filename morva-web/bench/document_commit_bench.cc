// The document commit of one small script change on generated pages of about 1,000, 5,000 and 20,000
// elements (make_large_page.py at 4, 17 and 67 sections) at 800 × 600 with the fixed-advance measurer: a
// paragraph's text replaced, or a class toggled on one small card of 10 to 20 elements. Each
// article is a fixed-size card that clips its content, placed in a grid, so that a paragraph's new text is
// laid out inside its card alone: the commit should cost the card, whatever the size of the page. The middle
// card of every page is the same one (the 1,000-element page's own), so that the three figures differ only
// by what the rest of the page costs. Beside it, the whole-document relayout of the 5,000-element page that
// the commit avoids.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-base/text.h"
#include "morva-web/runtime/attribute_writes.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/commit_card_pages.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

#include "heap_allocations.h"

namespace {

using morva::web::NodeId;

constexpr morva::web::ViewportSize kViewport{800.0f, 600.0f};

const char* const kPages[] = {MORVA_COMMIT_PAGE_1K, MORVA_COMMIT_PAGE_5K, MORVA_COMMIT_PAGE_20K};

struct CardPage {
  morva::base::SharedCell<morva::web::ViewDocument> document;
  morva::base::SharedCell<morva::web::PaintTable> paint;
  morva::base::SharedCell<morva::web::DirtySet> dirty;
  NodeId paragraph = 0;  // the first paragraph of the middle card
  NodeId small_card = 0;  // the first element of the middle card with 10 to 20 elements in its subtree, itself included
  std::size_t elements = 0;
};

CardPage load_card_page(const char* path, const morva::web::TextMeasurer& measurer) {
  // Every page's middle card becomes the 1,000-element page's middle card.
  const std::string html = morva::web::testing::commit_card_page_markup(path, kPages[0]);
  morva::web::DocumentPipelineOutput built =
      morva::web::process_top_level_document(html, morva::web::FetchedTexts{}, kViewport, measurer);
  CardPage page{morva::base::SharedCell<morva::web::ViewDocument>(std::move(built.document)),
                morva::base::SharedCell<morva::web::PaintTable>(std::move(built.paint)),
                morva::base::SharedCell<morva::web::DirtySet>(morva::web::DirtySet{}), 0, 0};
  auto document = page.document.borrow();
  const std::vector<NodeId> articles = document->elements_by_tag_name("article");
  if (!articles.empty()) {
    std::vector<NodeId> paragraphs;
    document->collect_by_tag(articles[articles.size() / 2], "p", paragraphs);
    if (!paragraphs.empty()) page.paragraph = paragraphs.front();
    document->visit_live_subtree(articles[articles.size() / 2], true, [&](NodeId id, const morva::web::ViewNode& node) {
      if (page.small_card != 0 || !node.kind.is_element()) return;
      std::size_t count = 0;
      document->visit_live_subtree(id, true, [&](NodeId, const morva::web::ViewNode& inner) {
        count += inner.kind.is_element() ? 1 : 0;
      });
      if (count >= 10 && count <= 20) page.small_card = id;
    });
  }
  for (const auto& [id, node] : document->nodes) page.elements += node.kind.is_element() ? 1 : 0;
  return page;
}

// The paragraph's text replaced by each of `texts` in turn.
void commit_paragraph_texts(benchmark::State& state, std::span<const char* const> texts) {
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[state.range(0)], measurer);
  if (page.paragraph == 0) {
    state.SkipWithError("the page has no paragraph in an article");
    return;
  }
  std::uint64_t roots = 0;
  bool whole = false;
  std::size_t iteration = 0;
  const std::size_t allocations_before = morva::web::bench::heap_allocations();
  const std::size_t bytes_before = morva::web::bench::heap_allocated_bytes();
  for (auto _ : state) {
    morva::web::TextContentWrite write =
        page.document.borrow_mut()->set_text_content(page.paragraph, texts[iteration++ % texts.size()]);
    {
      auto dirty = page.dirty.borrow_mut();
      for (morva::web::MutationRecord& record : write.records) {
        dirty->note_mutation({.kind = std::move(record.kind), .stamp = 1, .node = record.target, .flags = record.flags});
      }
    }
    std::optional<morva::web::CommitOutcome> outcome =
        morva::web::document_commit(page.document, page.paint, page.dirty, kViewport, measurer);
    page.dirty.borrow_mut()->clear();
    roots = outcome ? outcome->partial_roots : 0;
    whole = outcome && outcome->document_layout.has_value();
    benchmark::DoNotOptimize(outcome);
  }
  if (roots != 1 || whole) state.SkipWithError("the commit did not lay out the one card alone");
  state.counters["elements"] = static_cast<double>(page.elements);
  const double commits = static_cast<double>(std::max<std::size_t>(iteration, 1));
  state.counters["allocs_per_commit"] =
      static_cast<double>(morva::web::bench::heap_allocations() - allocations_before) / commits;
  state.counters["bytes_per_commit"] =
      static_cast<double>(morva::web::bench::heap_allocated_bytes() - bytes_before) / commits;
}

// Texts of different line counts: the paragraph's height changes, so the card is laid out again.
void BM_CommitParagraphText(benchmark::State& state) {
  const char* const texts[] = {"a shorter text", "a somewhat longer text that wraps onto a few more lines"};
  commit_paragraph_texts(state, texts);
}
BENCHMARK(BM_CommitParagraphText)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Texts of one line each: the paragraph keeps its height and is laid out alone.
void BM_CommitParagraphTextSameHeight(benchmark::State& state) {
  const char* const texts[] = {"a shorter text", "another short one"};
  commit_paragraph_texts(state, texts);
}
BENCHMARK(BM_CommitParagraphTextSameHeight)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// A class that changes colour and padding toggled on one small card: the restyle of its subtree, then the
// layout of the card that holds it.
void BM_CommitClassChange(benchmark::State& state) {
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[state.range(0)], measurer);
  if (page.small_card == 0) {
    state.SkipWithError("the page has no card of 10 to 20 elements");
    return;
  }
  const char* const classes[] = {"hot", "cold"};
  std::size_t restyled = 0;
  std::uint64_t roots = 0;
  bool whole = false;
  std::size_t iteration = 0;
  const std::size_t allocations_before = morva::web::bench::heap_allocations();
  for (auto _ : state) {
    const bool changed = page.document.borrow_mut()->set_attribute(page.small_card, "class", classes[iteration++ % 2]);
    if (changed) {
      morva::web::MutationRecord record = morva::web::attribute_mutation_record(page.small_card, "class");
      page.dirty.borrow_mut()->note_mutation(
          {.kind = std::move(record.kind), .stamp = 1, .node = record.target, .flags = record.flags});
    }
    std::optional<morva::web::CommitOutcome> outcome =
        morva::web::document_commit(page.document, page.paint, page.dirty, kViewport, measurer);
    page.dirty.borrow_mut()->clear();
    restyled = outcome ? outcome->style_changes.size() : 0;
    roots = outcome ? outcome->partial_roots : 0;
    whole = outcome && outcome->document_layout.has_value();
    benchmark::DoNotOptimize(outcome);
  }
  if (restyled < 10 || roots != 1 || whole) state.SkipWithError("the commit did not restyle and lay out the card alone");
  state.counters["elements"] = static_cast<double>(page.elements);
  state.counters["restyled"] = static_cast<double>(restyled);
  state.counters["allocs_per_commit"] =
      static_cast<double>(morva::web::bench::heap_allocations() - allocations_before) /
      static_cast<double>(std::max<std::size_t>(iteration, 1));
}
BENCHMARK(BM_CommitClassChange)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The whole-document layout of the 5,000-element card page.
void BM_RelayoutDocument5k(benchmark::State& state) {
  const morva::web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[1], measurer);
  auto document = page.document.borrow_mut();
  auto paint = page.paint.borrow_mut();
  for (auto _ : state) {
    morva::web::LayoutOutput layout = morva::web::relayout_document(*document, *paint, kViewport, measurer);
    benchmark::DoNotOptimize(layout);
  }
  state.counters["elements"] = static_cast<double>(page.elements);
}
BENCHMARK(BM_RelayoutDocument5k)->Unit(benchmark::kMicrosecond);

}  // namespace
