// The hit geometry input keeps for a page after a one-paragraph commit, on the card pages of about 1,000, 5,000
// and 20,000 elements (each article a fixed-size card in a grid, the middle card the same on every page) at
// 800 × 600 with the fixed-advance measurer: the middle card's first paragraph gets one of two texts, the
// document commits it, and the geometry follows the commit (BM_HitGeometryFollowsCommit) or is built whole
// (BM_HitGeometryWholeBuild); the last card's paragraph, whose entries lead the hit list, changes and the
// geometry follows (BM_HitGeometryFollowsCommitInLastCard), or the hit list alone follows it
// (BM_HitListFollowsEntryCountChangeAtItsTop); or the geometry follows and is handed to the page's
// pointer queries as the frame does (BM_HitGeometryFollowsCommitAndHandsItOver). Apart, the page's scrolling
// area is measured whole (BM_DocumentScrollingArea) or follows the commit (BM_DocumentScrollingAreaFollowsCommit),
// or follows the commits of the middle card's paragraph taken out and put back in turn
// (BM_DocumentScrollingAreaFollowsRemoval); with a sticky bar at the page's top, the area is asked for again as
// each frame and pointer event asks for it, with nothing moved (BM_StickyScrollingAreaAskedAgain) and after the
// window scrolled the bar's translation (BM_StickyScrollingAreaAfterScroll). Only the geometry step is timed.
// Following should not grow with the page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-scene/input/page_geometry.h"
#include "morva-scene/input/web_hit_geometry.h"
#include "morva-scene/page/services/document_geometry.h"
#include "morva-web/layout/sticky_position.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/commit_card_pages.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace {

using namespace morva;

constexpr web::ViewportSize kViewport{800.0f, 600.0f};
const char* const kPages[] = {MORVA_COMMIT_PAGE_1K, MORVA_COMMIT_PAGE_5K, MORVA_COMMIT_PAGE_20K};
const char* const kTexts[] = {"a shorter text", "a somewhat longer text that wraps onto a few more lines"};

struct CardPage {
  base::SharedCell<web::ViewDocument> document;
  base::SharedCell<web::PaintTable> paint;
  base::SharedCell<web::DirtySet> dirty;
  web::NodeId paragraph = 0;
};

// The paragraph written is the middle card's, or the last card's, whose entries lead the hit list (topmost
// first): a change in its number of entries there would shift the whole list behind it.
enum class Card { Middle, Last };

CardPage load_card_page(const char* path, const web::TextMeasurer& measurer, Card card = Card::Middle) {
  const std::string html = web::testing::commit_card_page_markup(path, kPages[0]);
  web::DocumentPipelineOutput built = web::process_top_level_document(html, web::FetchedTexts{}, kViewport, measurer);
  CardPage page{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                base::SharedCell<web::PaintTable>(std::move(built.paint)),
                base::SharedCell<web::DirtySet>(web::DirtySet{})};
  const auto document = page.document.borrow();
  const std::vector<web::NodeId> articles = document->elements_by_tag_name("article");
  if (!articles.empty()) {
    std::vector<web::NodeId> paragraphs;
    document->collect_by_tag(articles[card == Card::Last ? articles.size() - 1 : articles.size() / 2], "p",
                             paragraphs);
    if (!paragraphs.empty()) page.paragraph = paragraphs.front();
  }
  return page;
}

// The paragraph's next text, committed.
std::optional<web::CommitOutcome> commit_next_text(CardPage& page, const web::TextMeasurer& measurer,
                                                   std::size_t turn) {
  web::TextContentWrite write = page.document.borrow_mut()->set_text_content(page.paragraph, kTexts[turn % 2]);
  {
    auto dirty = page.dirty.borrow_mut();
    for (web::MutationRecord& record : write.records) {
      dirty->note_mutation({.kind = std::move(record.kind), .stamp = 1, .node = record.target, .flags = record.flags});
    }
  }
  std::optional<web::CommitOutcome> outcome =
      web::document_commit(page.document, page.paint, page.dirty, kViewport, measurer);
  page.dirty.borrow_mut()->clear();
  return outcome;
}

// Commits the paragraph's next text once per iteration and times `step` with each outcome alone.
template <class TimedStep>
void time_after_each_commit(benchmark::State& state, CardPage& page, const web::TextMeasurer& measurer,
                            TimedStep&& step) {
  std::size_t turn = 0;
  for (auto _ : state) {
    const std::optional<web::CommitOutcome> outcome = commit_next_text(page, measurer, turn++);
    if (!outcome) {
      state.SkipWithError("the write committed nothing");
      return;
    }
    const auto started = std::chrono::steady_clock::now();
    step(*outcome);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  state.counters["nodes"] = static_cast<double>(page.document.borrow()->nodes.size());
}

enum class Step { Follow, WholeBuild, FollowAndHandOver };

void run(benchmark::State& state, Step step, Card card = Card::Middle) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[state.range(0)], measurer, card);
  if (page.paragraph == 0) {
    state.SkipWithError("the page has no paragraph in an article");
    return;
  }
  scene::PageGeometry geometry;
  geometry.rebuild(*page.document.borrow(), *page.paint.borrow(), {});
  time_after_each_commit(state, page, measurer, [&](const web::CommitOutcome& outcome) {
    const auto document = page.document.borrow();
    const auto paint = page.paint.borrow();
    if (step == Step::WholeBuild) {
      geometry.rebuild(*document, *paint, {});
    } else {
      (void)geometry.update(*document, *paint, {}, outcome.node_sets, outcome.style_changes);
    }
    if (step == Step::FollowAndHandOver) {
      // What the page's elementFromPoint gets after the frame: the geometry the commit left.
      std::shared_ptr<const scene::WebHitGeometry> handed = geometry.shared_hit();
      benchmark::DoNotOptimize(handed);
    }
  });
  state.counters["whole_builds"] = static_cast<double>(geometry.whole_builds());
  state.counters["entries"] = static_cast<double>(geometry.hit().size());
}

void BM_HitGeometryFollowsCommit(benchmark::State& state) { run(state, Step::Follow); }
BENCHMARK(BM_HitGeometryFollowsCommit)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HitGeometryFollowsCommitInLastCard(benchmark::State& state) { run(state, Step::Follow, Card::Last); }
BENCHMARK(BM_HitGeometryFollowsCommitInLastCard)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The hit list alone following the last card's commits, whose texts give its paragraph different numbers of
// entries: the card's entries lead the list, so a list kept in one piece shifts all the others behind them.
void BM_HitListFollowsEntryCountChangeAtItsTop(benchmark::State& state) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[state.range(0)], measurer, Card::Last);
  if (page.paragraph == 0) {
    state.SkipWithError("the page has no paragraph in an article");
    return;
  }
  const web::NodeId card = *page.document.borrow()->parent(page.paragraph);
  const auto card_nodes = [&] {
    std::vector<web::NodeId> ids;
    page.document.borrow()->visit_live_subtree(card, true, [&](web::NodeId id, const web::ViewNode&) {
      ids.push_back(id);
    });
    std::ranges::sort(ids);
    return ids;
  };
  web::ParentMap parents = web::collect_parent_map(page.document.borrow()->nodes);
  scene::WebHitGeometry geometry = scene::build_web_hit_geometry(*page.document.borrow(), *page.paint.borrow(), parents);
  std::vector<web::NodeId> before = card_nodes();
  std::size_t fewest = geometry.size();
  std::size_t most = geometry.size();
  time_after_each_commit(state, page, measurer, [&](const web::CommitOutcome&) {
    const auto document = page.document.borrow();
    const std::vector<web::NodeId> now = card_nodes();
    std::vector<web::NodeId> went;
    std::ranges::set_difference(before, now, std::back_inserter(went));
    web::update_parent_map(parents, document->nodes, now);
    scene::update_web_hit_geometry(geometry, *document, *page.paint.borrow(), parents, now, went);
    before = now;
    fewest = std::min(fewest, geometry.size());
    most = std::max(most, geometry.size());
  });
  state.counters["entries"] = static_cast<double>(geometry.size());
  state.counters["entry_swing"] = static_cast<double>(most - fewest);
}
BENCHMARK(BM_HitListFollowsEntryCountChangeAtItsTop)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_HitGeometryWholeBuild(benchmark::State& state) { run(state, Step::WholeBuild); }
BENCHMARK(BM_HitGeometryWholeBuild)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HitGeometryFollowsCommitAndHandsItOver(benchmark::State& state) { run(state, Step::FollowAndHandOver); }
// The window's scrolling area, which the runner measures once per commit of the page.
void BM_DocumentScrollingArea(benchmark::State& state) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[state.range(0)], measurer);
  for (auto _ : state) benchmark::DoNotOptimize(scene::document_scrolling_area(*page.document.borrow()));
  state.counters["nodes"] = static_cast<double>(page.document.borrow()->nodes.size());
}
BENCHMARK(BM_DocumentScrollingArea)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The same area kept across the commits of the paragraph's texts: only the step that brings it up to date with
// the commit's node sets is timed.
void BM_DocumentScrollingAreaFollowsCommit(benchmark::State& state) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[state.range(0)], measurer);
  scene::DocumentScrollingArea area;
  (void)area.area(*page.document.borrow());
  time_after_each_commit(state, page, measurer, [&](const web::CommitOutcome& outcome) {
    area.note_changes(outcome.node_sets, outcome.style_changes);
    benchmark::DoNotOptimize(area.area(*page.document.borrow()));
  });
  state.counters["whole_measures"] = static_cast<double>(area.whole_measures());
}
BENCHMARK(BM_DocumentScrollingAreaFollowsCommit)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The middle card's paragraph leaves its card and comes back, in turn, with the node sets a commit of each gives
// (the card changed, the paragraph removed or changed, the card's ancestors); no layout runs between, so only
// the area's own step is measured.
void BM_DocumentScrollingAreaFollowsRemoval(benchmark::State& state) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  CardPage page = load_card_page(kPages[state.range(0)], measurer);
  if (page.paragraph == 0) {
    state.SkipWithError("the page has no paragraph in an article");
    return;
  }
  auto document = page.document.borrow_mut();
  const web::NodeId card = *document->parent(page.paragraph);
  scene::DocumentScrollingArea area;
  (void)area.area(*document);
  bool inside = true;
  for (auto _ : state) {
    web::CommitNodeSets sets;
    sets.changed.insert(card);
    if (inside) {
      (void)web::remove_node(*document, card, page.paragraph);
      sets.removed.insert(page.paragraph);
    } else {
      (void)document->reparent_child(card, page.paragraph);
      sets.changed.insert(page.paragraph);
    }
    inside = !inside;
    sets.ancestors = web::collect_ancestor_ids(sets.changed, *document);
    const auto started = std::chrono::steady_clock::now();
    area.note_changes(sets, {});
    benchmark::DoNotOptimize(area.area(*document));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  state.counters["nodes"] = static_cast<double>(document->nodes.size());
  state.counters["whole_measures"] = static_cast<double>(area.whole_measures());
  state.counters["rescans"] = static_cast<double>(area.rescans());
}
BENCHMARK(BM_DocumentScrollingAreaFollowsRemoval)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The card page with a sticky bar at the top of its body; each iteration scrolls the window by a step first
// when `scrolls` (the bar's translation moves, as the viewport gives it), and only the area's step is timed.
void sticky_scrolling_area(benchmark::State& state, bool scrolls) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  std::string html = web::testing::commit_card_page_markup(kPages[state.range(0)], kPages[0]);
  const std::size_t body = html.find("<body>");
  html.insert(body == std::string::npos ? 0 : body + 6,
              "<div style='position:sticky;top:0;height:30px;width:900px'>bar</div>");
  web::DocumentPipelineOutput built = web::process_top_level_document(html, web::FetchedTexts{}, kViewport, measurer);
  web::ViewDocument& document = built.document;
  scene::DocumentScrollingArea area;
  (void)area.area(document);
  float scroll = 0;
  for (auto _ : state) {
    if (scrolls) {
      scroll = scroll == 0 ? 400 : 0;
      (void)web::set_viewport_window_unscrolled(document, 0, scroll, kViewport.width, kViewport.height);
    }
    const auto started = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(area.area(document));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  state.counters["nodes"] = static_cast<double>(document.nodes.size());
  state.counters["whole_measures"] = static_cast<double>(area.whole_measures());
}

void BM_StickyScrollingAreaAskedAgain(benchmark::State& state) { sticky_scrolling_area(state, false); }
BENCHMARK(BM_StickyScrollingAreaAskedAgain)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StickyScrollingAreaAfterScroll(benchmark::State& state) { sticky_scrolling_area(state, true); }
BENCHMARK(BM_StickyScrollingAreaAfterScroll)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_HitGeometryFollowsCommitAndHandsItOver)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
