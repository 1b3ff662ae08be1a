// The layout-read flush hook (its skip test, its committed batches and its trace lines) and where a scroll into
// view goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-scene/page/services/scroll_into_view.h"
#include "morva-scene/tests/laid_out_documents.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::scene {
namespace {

using testing::laid_out_documents;

base::SharedCell<web::RuntimeMutationLayer> mutation_layer(const SharedDocuments& documents) {
  return base::SharedCell<web::RuntimeMutationLayer>::make(documents.document, documents.form_controls,
                                                           documents.paint, documents.dirty,
                                                           std::make_shared<std::uint64_t>(0));
}

// A box, a scroll container 30 px high holding 100 px (its child 20 px at 50 px down), a container that scrolls
// by less than half a pixel holding a child, and a box 1050 px down a page 1990 px high.
constexpr std::string_view kPage =
    "<body style='margin:0'><div id=a style='width:50px;height:20px'></div>"
    "<div id=outer style='overflow:auto;height:30px'><div style='height:50px'></div>"
    "<div id=t style='height:20px'></div><div style='height:30px'></div>"
    "<div id=thin style='overflow:auto;height:10px'><div id=inner style='height:10.3px'></div></div></div>"
    "<div style='height:1000px'></div><div id=low style='height:10px'></div><div style='height:930px'></div>"
    "</body>";

web::NodeId id_of(const SharedDocuments& documents, const std::string& html_id) {
  return documents.document.borrow()->id_index.at(html_id);
}

js::LayoutReadState read_state() {
  return js::LayoutReadState(base::SharedCell<js::PageLocation>::make(),
                             base::SharedCell<js::PageHistory>::make(js::HistoryEntry{}));
}

LayoutReadFlush flush_over(const SharedDocuments& documents, bool trace) {
  return LayoutReadFlush(
      documents, [] { return LayoutFlushView{{800, 600}, std::pair{0.0f, 0.0f}}; },
      std::make_shared<web::testing::FixedAdvanceTextMeasurer>(), trace);
}

std::string captured(const std::function<void()>& run) {
  ::testing::internal::CaptureStderr();
  run();
  return ::testing::internal::GetCapturedStderr();
}

TEST(LayoutFlushHookTest, TheFirstCallLaysOutAndASecondWithNothingPendingIsSkipped) {
  const SharedDocuments documents = laid_out_documents(kPage);
  js::LayoutReadState state = read_state();
  LayoutReadFlush flush = flush_over(documents, true);
  const std::string first = captured([&] { flush(state); });
  EXPECT_NE(first.find("[flush-trace] full flush complete snapshot="), std::string::npos) << first;
  EXPECT_NE(first.find("ms took="), std::string::npos) << first;
  EXPECT_TRUE(flush.shared()->layout_clean);
  EXPECT_TRUE(flush.shared()->flushed);
  EXPECT_TRUE(flush.shared()->records.empty()) << "an empty batch commits nothing";

  flush.shared()->flushed = false;
  const std::string second = captured([&] { flush(state); });
  EXPECT_EQ(second.rfind("[flush-trace] skipped (dirty=0, layout_clean=true) took=", 0), 0u) << second;
  EXPECT_EQ(second.find("full flush"), std::string::npos) << second;
  EXPECT_TRUE(flush.shared()->flushed);

  // Without tracing nothing is written.
  LayoutReadFlush quiet = flush_over(documents, false);
  EXPECT_EQ(captured([&] { quiet(state); }), "");
}

TEST(LayoutFlushHookTest, AWriteIsCommittedWithItsStyleChanges) {
  const SharedDocuments documents = laid_out_documents(kPage);
  const web::NodeId a = id_of(documents, "a");
  auto layer = mutation_layer(documents);
  js::LayoutReadState state = read_state();
  LayoutReadFlush flush = flush_over(documents, true);
  flush(state);
  ASSERT_TRUE(layer.borrow_mut()->set_attribute(a, "style", "width:50px;height:45px"));
  const std::string log = captured([&] { flush(state); });
  EXPECT_NE(log.find("[flush-trace] committed dirty_ops="), std::string::npos) << log;
  EXPECT_NE(log.find(" full_restyle=false style_roots=1 "), std::string::npos) << log;
  EXPECT_NE(log.find(" restyled=1 "), std::string::npos) << log;
  EXPECT_LT(log.find("committed"), log.find("full flush complete")) << log;
  EXPECT_EQ(js::cached_layout_rect(state, a).value().height, 45);
  ASSERT_EQ(flush.shared()->records.size(), 1u);
  const LayoutFlushRecord& record = flush.shared()->records[0];
  ASSERT_EQ(record.style_changes.size(), 1u);
  EXPECT_EQ(record.style_changes[0].node, a);
  EXPECT_TRUE(record.removed_nodes.empty()) << "a style write removes nothing";
  EXPECT_TRUE(documents.dirty.borrow()->pending().empty());
}

// The flushes of one tick leave one record: a node written three times keeps one change, from the style it had
// before the first write to the one after the last; a later removal, laid out with the whole document, makes
// the record's node sets whole.
TEST(LayoutFlushHookTest, TheFlushesOfATickMergeIntoOneRecord) {
  const SharedDocuments documents = laid_out_documents(kPage);
  const web::NodeId a = id_of(documents, "a");
  auto layer = mutation_layer(documents);
  js::LayoutReadState state = read_state();
  LayoutReadFlush flush = flush_over(documents, false);
  flush(state);
  for (const char* red : {"1", "2", "3"}) {
    ASSERT_TRUE(layer.borrow_mut()->set_attribute(a, "style", std::string("width:50px;height:20px;color:rgb(") +
                                                                  red + ",0,0)"));
    flush(state);
  }
  ASSERT_EQ(flush.shared()->records.size(), 1u);
  {
    const LayoutFlushRecord& record = flush.shared()->records[0];
    ASSERT_EQ(std::ranges::count(record.style_changes, a, &web::StyleChange::node), 1);
    const web::StyleChange& change = *std::ranges::find(record.style_changes, a, &web::StyleChange::node);
    EXPECT_EQ(change.old_style->color.r, 0);
    EXPECT_EQ(change.new_style->color.r, 3);
    EXPECT_EQ(change.new_style, documents.document.borrow()->node(a)->computed_style);
    EXPECT_TRUE(record.node_sets.changed.contains(a));
  }
  ASSERT_TRUE(layer.borrow_mut()->remove_from_parent(id_of(documents, "low")).has_value());
  flush(state);
  ASSERT_EQ(flush.shared()->records.size(), 1u);
  EXPECT_EQ(std::ranges::count(flush.shared()->records[0].style_changes, a, &web::StyleChange::node), 1);
  EXPECT_TRUE(flush.shared()->records[0].node_sets.whole_document);

  // The tick takes the record; the next flush starts a fresh one.
  (void)std::exchange(flush.shared()->records, {});
  ASSERT_TRUE(layer.borrow_mut()->set_attribute(a, "style", "width:50px;height:20px;color:rgb(4,0,0)"));
  flush(state);
  ASSERT_EQ(flush.shared()->records.size(), 1u);
  ASSERT_EQ(flush.shared()->records[0].style_changes.size(), 1u);
  EXPECT_EQ(flush.shared()->records[0].style_changes[0].old_style->color.r, 3);
}

// Merging keeps each node's first old style and last new style, appends the nodes met first later, and joins
// the removals and node sets.
TEST(LayoutFlushHookTest, MergedRecordsJoinRemovalsAndNodeSets) {
  const auto coloured = [](std::uint8_t red) {
    css::ComputedStyle style;
    style.color = css::Color{red, 0, 0, 255};
    return css::SharedStyle(std::move(style));
  };
  LayoutFlushRecord first;
  first.style_changes = {{coloured(0), coloured(1), 5}, {coloured(0), coloured(1), 6}};
  first.node_sets.changed.insert(5);
  first.node_sets.changed.insert(6);
  LayoutFlushRecord second;
  second.style_changes = {{coloured(1), coloured(2), 5}, {coloured(0), coloured(7), 9}};
  second.removed_nodes = {8};
  second.node_sets.changed.insert(9);
  second.node_sets.removed.insert(8);
  first.merge(std::move(second));
  ASSERT_EQ(first.style_changes.size(), 3u);
  EXPECT_EQ(first.style_changes[0].node, 5u);
  EXPECT_EQ(first.style_changes[0].old_style->color.r, 0);
  EXPECT_EQ(first.style_changes[0].new_style->color.r, 2);
  EXPECT_EQ(first.style_changes[2].node, 9u);
  EXPECT_EQ(first.style_changes[2].new_style->color.r, 7);
  EXPECT_EQ(first.removed_nodes, std::vector<web::NodeId>{8});
  EXPECT_TRUE(first.node_sets.changed.contains(6));
  EXPECT_TRUE(first.node_sets.changed.contains(9));
  EXPECT_TRUE(first.node_sets.removed.contains(8));

  LayoutFlushRecord third;
  third.style_changes = {{coloured(2), coloured(3), 9}};
  first.merge(std::move(third));
  ASSERT_EQ(first.style_changes.size(), 3u);
  EXPECT_EQ(first.style_changes[2].old_style->color.r, 0);
  EXPECT_EQ(first.style_changes[2].new_style->color.r, 3);
}

TEST(LayoutFlushHookTest, AWholeDocumentBatchCompilesNoRulesOfItsOwn) {
  const SharedDocuments documents = laid_out_documents(kPage);
  js::LayoutReadState state = read_state();
  LayoutReadFlush flush = flush_over(documents, true);
  flush(state);
  const web::NodeId root = documents.document.borrow()->root;
  documents.dirty.borrow_mut()->note_mutation(web::MutationNote{
      .kind = {web::MutationKind::RelayoutDocument{}}, .node = root, .flags = web::mutation_flags::kDocument});
  const std::string log = captured([&] { flush(state); });
  EXPECT_NE(log.find(" full_restyle=true "), std::string::npos) << log;
  EXPECT_NE(log.find(" css_rules=0.00ms "), std::string::npos) << log;
}

TEST(LayoutFlushHookTest, ACommitMadeOutsideTheHookIsNotTakenForACleanLayout) {
  const SharedDocuments documents = laid_out_documents(kPage);
  const web::NodeId a = id_of(documents, "a");
  auto layer = mutation_layer(documents);
  js::LayoutReadState state = read_state();
  LayoutReadFlush flush = flush_over(documents, true);
  flush(state);
  // The tick's own commit lays the write out; the layout the hook read last is gone.
  ASSERT_TRUE(layer.borrow_mut()->set_attribute(a, "style", "height:64px"));
  ASSERT_TRUE(web::document_commit(documents.document, documents.paint, documents.dirty, {800, 600},
                                   web::testing::FixedAdvanceTextMeasurer())
                  .has_value());
  documents.dirty.borrow_mut()->clear();
  const std::string log = captured([&] { flush(state); });
  EXPECT_NE(log.find("full flush complete"), std::string::npos) << log;
  EXPECT_EQ(js::cached_layout_rect(state, a).value().height, 64);
}

// A class that narrows a list's padding and colours it, toggled on and off with a read after each write: the
// list's text wraps onto other lines and what follows it in its fixed-size card moves. After every flush each
// element reads the rect a fresh layout of the same markup gives, the lists read before included.
TEST(LayoutFlushHookTest, ClassTogglesReadWhatAFreshLayoutGives) {
  const auto page = [](bool hot) {
    return "<style>article{width:190px;height:400px;overflow:hidden}.hot{color:#c00;padding-left:4px}</style>"
           "<body style='margin:0'><article id=card><p id=p1>a paragraph before the list</p>"
           "<ul id=list" + std::string(hot ? " class=hot" : "") +
           "><li id=l1>a list item with enough words to wrap</li><li id=l2><a id=l2a href=#>a link</a> and words"
           "</li></ul><p id=p2>a paragraph after the list that moves</p><div id=d1><span id=s1>text</span></div>"
           "</article><div id=after>after the card</div></body>";
  };
  const char* const ids[] = {"card", "p1", "list", "l1", "l2", "l2a", "p2", "d1", "s1", "after"};
  const auto rects = [&](const SharedDocuments& documents, js::LayoutReadState& state) {
    std::vector<js::LayoutRect> out;
    for (const char* id : ids) {
      out.push_back(js::cached_layout_rect(state, id_of(documents, id)).value_or(js::LayoutRect{}));
    }
    return out;
  };
  const auto fresh = [&](bool hot) {
    const SharedDocuments documents = laid_out_documents(page(hot));
    js::LayoutReadState state = read_state();
    LayoutReadFlush flush = flush_over(documents, false);
    flush(state);
    return rects(documents, state);
  };
  const std::vector<js::LayoutRect> cold_rects = fresh(false);
  const std::vector<js::LayoutRect> hot_rects = fresh(true);
  ASSERT_NE(cold_rects[6].y, hot_rects[6].y) << "the paragraph after the list moves with the class";

  const SharedDocuments documents = laid_out_documents(page(false));
  const web::NodeId list = id_of(documents, "list");
  auto layer = mutation_layer(documents);
  js::LayoutReadState state = read_state();
  LayoutReadFlush flush = flush_over(documents, false);
  flush(state);
  for (int turn = 1; turn <= 4; ++turn) {
    const bool hot = turn % 2 == 1;
    ASSERT_TRUE(layer.borrow_mut()->set_attribute(list, "class", hot ? "hot" : ""));
    flush(state);
    const std::vector<js::LayoutRect> read = rects(documents, state);
    const std::vector<js::LayoutRect>& expected = hot ? hot_rects : cold_rects;
    for (std::size_t i = 0; i < read.size(); ++i) {
      EXPECT_EQ(read[i], expected[i]) << "turn " << turn << ", #" << ids[i];
    }
  }
}

TEST(ScrollIntoViewTest, BlockOffsets) {
  // current, top, height, client, max → offset
  struct Case {
    js::ScrollAlignment block;
    float current, top, height, client, max, expected;
  };
  using enum js::ScrollAlignment;
  const Case cases[] = {
      {Start, 0, 50, 20, 30, 70, 50},   {End, 0, 50, 20, 30, 70, 40},     {Center, 0, 50, 20, 30, 70, 45},
      {Nearest, 0, 50, 20, 30, 70, 40},  // below: its end comes to the bottom
      {Nearest, 60, 50, 20, 30, 70, 50},  // above: its top comes to the top
      {Nearest, 45, 50, 20, 30, 70, 45},  // wholly visible: stays
      {Start, 0, 90, 20, 30, 70, 70},    {End, 40, 0, 20, 30, 70, 0},      // clamped to the range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(block_scroll_offset(c.block, c.current, c.top, c.height, c.client, c.max), c.expected)
        << static_cast<int>(c.block) << " current=" << c.current << " top=" << c.top;
  }
}

TEST(ScrollIntoViewTest, TheNearestScrollerThatScrollsTakesItElseThePage) {
  const SharedDocuments documents = laid_out_documents(kPage);
  js::LayoutReadState state = read_state();
  LayoutReadFlush flush = flush_over(documents, false);
  flush(state);
  const auto doc = documents.document.borrow();
  const PageBlockScroll page{0, 600, 1400};
  const auto resolve = [&](const std::string& id, js::ScrollAlignment block) {
    return resolve_scroll_into_view(state, *doc, id_of(documents, id), block, page, 0);
  };
  const web::NodeId outer = id_of(documents, "outer");
  EXPECT_EQ(resolve("t", js::ScrollAlignment::Start), (ScrollIntoViewTarget{outer, 0, 50}));
  EXPECT_EQ(resolve("t", js::ScrollAlignment::Center), (ScrollIntoViewTarget{outer, 0, 45}));
  // A container with 0.3 px to scroll passes it to the next one out.
  EXPECT_EQ(resolve("inner", js::ScrollAlignment::Start), (ScrollIntoViewTarget{outer, 0, 80}));
  // No scroller around it: the page scrolls by the same rule.
  EXPECT_EQ(resolve("low", js::ScrollAlignment::Start), (ScrollIntoViewTarget{std::nullopt, 0, 1050}));
  EXPECT_EQ(resolve("low", js::ScrollAlignment::End), (ScrollIntoViewTarget{std::nullopt, 0, 460}));
  EXPECT_EQ(resolve("a", js::ScrollAlignment::Nearest), (ScrollIntoViewTarget{std::nullopt, 0, 0}));
  EXPECT_EQ(resolve_scroll_into_view(state, *doc, 99999, js::ScrollAlignment::Start, page, 0), std::nullopt);
}

}  // namespace
}  // namespace morva::scene
