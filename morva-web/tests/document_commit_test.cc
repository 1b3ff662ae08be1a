// The document commit end to end on pages built by the whole-document pipeline: what an empty tick touches,
// which layout each kind of change gets, the node sets frame painting receives, and that a subtree layout
// stays inside its subtree.
#include "morva-web/runtime/commit/document_commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/runtime/relayout/relayout_subtree.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/runtime/style_damage.h"
#include "morva-web/testing/committed_page.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

constexpr ViewportSize kViewport = testing::kCommittedPageViewport;
using Page = testing::CommittedPage;

std::vector<NodeId> ancestors_of(const ViewDocument& document, NodeId id) {
  std::vector<NodeId> out;
  for (NodeId ancestor : document.ancestors(id)) out.push_back(ancestor);
  return out;
}

TEST(DocumentCommitTest, AnEmptyTickTouchesOnlyTheDirtySet) {
  Page page("<p>x</p>");
  const std::uint64_t before = page.dirty.borrow()->batches_taken();
  {
    // Any borrow of the document by the commit would stop the program here.
    auto held = page.document.borrow_mut();
    EXPECT_EQ(page.commit(), std::nullopt);
  }
  EXPECT_EQ(page.dirty.borrow()->batches_taken(), before + 1);
  EXPECT_NE(page.dirty.borrow()->commit_state(), 0);
}

TEST(DocumentCommitTest, AWholeDocumentNoteAloneRestylesEverything) {
  Page page(R"(<style id="s">p{color:red}</style><p id="p">x</p>)");
  const NodeId p = page.by_id("p");
  const NodeId sheet = page.by_id("s");
  {
    // The sheet changes without a record of its own; only the whole-document note follows.
    auto document = page.document.borrow_mut();
    document->node(sheet)->style->body = "p{color:blue}";
  }
  page.layer.record_mutations({style_sheet_record("stylesheet-text", sheet)});
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->restyled);
  EXPECT_TRUE(std::ranges::any_of(outcome->style_changes, [&](const StyleChange& change) { return change.node == p; }));
  EXPECT_EQ(page.document.borrow()->node(p)->computed_style->color, css::Color::rgba(0, 0, 255));
}

TEST(DocumentCommitTest, AColourChangeRepaintsWithoutLayout) {
  Page page(R"(<body><div id="box"></div><p>t</p></body>)");
  const NodeId box = page.by_id("box");
  ASSERT_TRUE(page.layer.set_attribute(box, "style", "color: blue"));
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->document_layout, std::nullopt);
  EXPECT_FALSE(outcome->full_relayout);
  EXPECT_EQ(outcome->partial_roots, 0u);
  // The box is a style root and a paint candidate of its own change.
  EXPECT_EQ(outcome->paint_only, 2u);
  EXPECT_FALSE(outcome->node_sets.whole_document);
  EXPECT_EQ(outcome->node_sets.changed.sorted(), std::vector<NodeId>{box});
  std::vector<NodeId> expected = ancestors_of(*page.document.borrow(), box);
  std::ranges::sort(expected);
  EXPECT_EQ(outcome->node_sets.ancestors.sorted(), expected);
  EXPECT_FALSE(expected.empty());
}

// A relatively positioned box whose insets alone change keeps its size and its place in the flow: it and its
// subtree move by the change, nothing else is laid out, and the boxes are those a whole layout gives.
TEST(DocumentCommitTest, ARelativeBoxMovedByItsInsetsMovesAloneWithItsSubtree) {
  const auto page_with = [](const std::string& box_style) {
    return R"(<body style="margin:8px"><div id="box" style=")" + box_style +
           R"("><span id="in">in</span></div><p id="after">after</p></body>)";
  };
  Page page(page_with("position:relative;left:0;width:50px"));
  const NodeId box = page.by_id("box");
  const NodeId in = page.by_id("in");
  const NodeId after = page.by_id("after");
  const float after_y = geometry(*page.document.borrow(), after).y;
  for (const std::string style : {"position:relative;width:50px;left:30px;top:5px",
                                  "position:relative;width:50px;left:10%;bottom:4px"}) {
    ASSERT_TRUE(page.layer.set_attribute(box, "style", style));
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->full_relayout) << style;
    EXPECT_FALSE(outcome->node_sets.whole_document) << style;
    EXPECT_TRUE(outcome->node_sets.changed.contains(box)) << style;
    EXPECT_TRUE(outcome->node_sets.changed.contains(in)) << style;
    EXPECT_FALSE(outcome->node_sets.changed.contains(after)) << style;
    EXPECT_EQ(geometry(*page.document.borrow(), after).y, after_y) << style;
    const Page whole(page_with(style));
    const ViewDocument& moved = *page.document.borrow();
    const ViewDocument& laid = *whole.document.borrow();
    for (const NodeId id : {box, in, after}) {
      EXPECT_FLOAT_EQ(geometry(moved, id).x, geometry(laid, id).x) << style << " " << id;
      EXPECT_FLOAT_EQ(geometry(moved, id).y, geometry(laid, id).y) << style << " " << id;
      EXPECT_FLOAT_EQ(geometry(moved, id).width, geometry(laid, id).width) << style << " " << id;
    }
    EXPECT_EQ(moved.resolved_offsets.at(box), laid.resolved_offsets.at(box)) << style;
  }
}

TEST(DocumentCommitTest, ASubtreeHoldingAFixedBoxFallsBackToOneWholeLayout) {
  Page page(R"(<body>
    <div id="a" style="width:100px;height:100px;overflow:hidden">
      <p><span id="ta">a</span><span style="position:fixed;top:0">f</span></p></div>
    <div id="b" style="width:100px;height:100px;overflow:hidden"><p id="pb">b</p></div></body>)");
  page.set_text(page.by_id("ta"), "new a");
  page.set_text(page.by_id("pb"), "new b");
  const base::testing::LogCapture relayouts(kRelayoutLogger);
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  // A's subtree is tried and refused; B is never laid out on its own.
  const std::string log = relayouts.text();
  EXPECT_NE(log.find("relayout_subtree{root=NodeId(" + std::to_string(page.by_id("a")) + ")}: enter"),
            std::string::npos) << log;
  EXPECT_EQ(log.find("root=NodeId(" + std::to_string(page.by_id("b")) + ")"), std::string::npos) << log;
  EXPECT_EQ(outcome->partial_roots, 2u);
  EXPECT_FALSE(outcome->full_relayout);
  EXPECT_TRUE(outcome->document_layout.has_value());
  EXPECT_TRUE(outcome->node_sets.whole_document);
}

TEST(DocumentCommitTest, NotesMadeDuringACommitFormTheNextBatch) {
  Page page(R"(<body><div id="box"></div></body>)");
  const NodeId box = page.by_id("box");
  ASSERT_TRUE(page.layer.set_attribute(box, "title", "first"));
  const std::optional<CommitOutcome> first = page.commit();
  ASSERT_TRUE(first.has_value());
  // The commit is still open: this write waits for the next batch.
  ASSERT_TRUE(page.layer.set_attribute(box, "title", "second"));
  EXPECT_TRUE(page.dirty.borrow()->pending().empty());
  page.dirty.borrow_mut()->clear();
  const std::optional<CommitOutcome> second = page.tick();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->sequence, first->sequence + 1);
  EXPECT_TRUE(second->node_sets.changed.contains(box));
  EXPECT_EQ(page.tick(), std::nullopt);
}

// Cards of a fixed size that clip their content, in a grid: a paragraph's new text is laid out inside its
// own card only.
TEST(DocumentCommitTest, TextInAFixedSizeCardIsLaidOutInsideTheCardAlone) {
  std::string html =
      "<style>main{display:grid;grid-template-columns:repeat(3,150px)}"
      "article{width:150px;height:200px;overflow:hidden}</style><main>";
  for (int i = 0; i < 9; ++i) {
    html += "<section><article id=\"card" + std::to_string(i) + "\"><h2>card</h2><p id=\"p" + std::to_string(i) +
            "\">some text</p><ul><li>one</li><li>two</li></ul></article></section>";
  }
  html += "</main>";
  Page page(html);
  const NodeId card = page.by_id("card4");
  const NodeId paragraph = page.by_id("p4");
  const Rect other_before = geometry(*page.document.borrow(), page.by_id("card5")).layout_fragment->border_rect;
  page.set_text(paragraph, "a much longer text that now wraps onto several lines inside the card");

  MutationBatch batch = page.dirty.borrow_mut()->take_batch();
  SortedMutations sorted = commit_normalize(batch, *page.document.borrow());
  const std::vector<StyleChange> changes =
      commit_restyle(*page.document.borrow_mut(), *page.paint.borrow_mut(), sorted, kViewport);
  const LayoutPlan plan = commit_plan(commit_derive(changes, sorted, *page.document.borrow()), *page.document.borrow());
  EXPECT_EQ(plan.roots, std::vector<NodeId>{card});
  EXPECT_FALSE(plan.full_relayout);

  const float height_before = geometry(*page.document.borrow(), paragraph).height;
  const CommitLayout layout =
      commit_layout(page.document, page.paint, plan, sorted.structural, {}, kViewport, page.measurer);
  page.dirty.borrow_mut()->clear();
  EXPECT_EQ(layout.document_layout, std::nullopt);
  ASSERT_FALSE(layout.node_sets.whole_document);
  const auto document = page.document.borrow();
  EXPECT_GT(geometry(*document, paragraph).height, height_before);
  EXPECT_FALSE(layout.node_sets.changed.empty());
  layout.node_sets.changed.for_each([&](NodeId id) {
    EXPECT_TRUE(document->contains_descendant(card, id)) << "laid out outside the card: " << id;
  });
  EXPECT_EQ(geometry(*document, page.by_id("card5")).layout_fragment->border_rect, other_before);
}

// Each difference in geometry, paint order or paint records between two documents of the same nodes (with their
// paint records), one line each.
std::string layout_differences(const ViewDocument& a, const PaintTable& pa, const ViewDocument& b,
                               const PaintTable& pb) {
  static const NodePaint kNone;
  const auto records = [&](const PaintTable& paint, NodeId id) -> const NodePaint& {
    const NodePaint* row = paint.find(id);
    return row != nullptr ? *row : kNone;
  };
  std::string out;
  const auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-3f; };
  const auto near_rect = [&](const Rect& x, const Rect& y) {
    return near(x.x, y.x) && near(x.y, y.y) && near(x.width, y.width) && near(x.height, y.height);
  };
  for (const auto& [id, live] : a.nodes) {
    const NodeGeometry& x = geometry(a, id);
    const NodeGeometry* y = b.contains(id) ? &geometry(b, id) : nullptr;
    const auto note = [&](bool same, const std::string& what) {
      if (!same) out += "NodeId(" + std::to_string(id) + ") " + what + "\n";
    };
    if (y == nullptr) {
      note(false, "missing");
      continue;
    }
    note(x.paint_order == y->paint_order,
         "paint order " + std::to_string(x.paint_order) + " vs " + std::to_string(y->paint_order));
    note(near_rect({x.x, x.y, x.width, x.height}, {y->x, y->y, y->width, y->height}), "rect");
    const auto near_fragment = [&](const Fragment& f, const Fragment& g) {
      return near_rect(f.border_rect, g.border_rect) && near_rect(f.padding_rect, g.padding_rect) &&
             near_rect(f.content_rect, g.content_rect) && near_rect(f.margin_rect, g.margin_rect) &&
             near_rect(f.scrollable_overflow, g.scrollable_overflow);
    };
    note(x.layout_fragment.has_value() == y->layout_fragment.has_value() &&
             (!x.layout_fragment || near_fragment(*x.layout_fragment, *y->layout_fragment)),
         "fragment");
    note(x.text_fragments == y->text_fragments && pa.text_paint_runs(id) == pb.text_paint_runs(id), "text");
    const NodePaint& px = records(pa, id);
    const NodePaint& py = records(pb, id);
    note(pa.render_kind(id) == pb.render_kind(id) && px.paragraph_flow_paint == py.paragraph_flow_paint &&
             px.list_item_marker_paint == py.list_item_marker_paint && px.replaced_paint == py.replaced_paint &&
             px.form_control_paint == py.form_control_paint && px.element_text_paint == py.element_text_paint,
         "payloads");
  }
  if (a.nodes.size() != b.nodes.size()) out += "node counts differ\n";
  return out;
}

// Commits that lay cards out one by one (text replaced, nodes added and removed, a z-index that paints outside
// its card, a node moved between cards, lists restyled) leave every node where a layout of the whole document puts it, paint
// order included, commit after commit.
TEST(DocumentCommitTest, CardByCardCommitsLeaveWhatAWholeLayoutGives) {
  std::string html =
      "<style>main{display:grid;grid-template-columns:repeat(3,150px)}"
      "article{width:150px;height:200px;overflow:hidden}.lift{position:relative}</style><main>";
  for (int i = 0; i < 9; ++i) {
    const std::string n = std::to_string(i);
    html += "<section><article id=\"card" + n + "\"><h2 class=\"lift\">card</h2><p id=\"p" + n +
            "\">some text</p><ul id=\"list" + n + "\"><li id=\"li" + n + "\">one</li><li>two</li></ul>"
            "<div style=\"isolation:isolate\"><span style=\"position:relative;z-index:-1\">under</span></div>"
            "</article></section>";
  }
  html += "</main><p style=\"position:relative\">after</p>";
  Page page(html);

  const auto append_element = [&](const std::string& parent, std::string_view tag, std::string_view style) {
    const NodeId child = page.document.borrow_mut()->create_element(tag);
    (void)page.layer.set_attribute(child, "style", style);
    ASSERT_TRUE(page.layer.insert_child(page.by_id(parent), child));
  };
  struct Step {
    std::string_view name;
    std::function<void()> change;
  };
  const std::vector<Step> steps{
      {"a paragraph's text", [&] { page.set_text(page.by_id("p4"), "a longer text that wraps in the card"); }},
      {"a node added", [&] { append_element("list2", "li", "display:block"); }},
      {"nodes removed", [&] { page.set_text(page.by_id("list6"), "no list"); }},
      {"a z-index inside a card", [&] { append_element("list3", "li", "position:relative;z-index:2"); }},
      {"an item moved between cards",
       [&] { ASSERT_TRUE(page.layer.insert_child(page.by_id("list7"), page.by_id("li1"))); }},
      {"texts in two cards", [&] {
         page.set_text(page.by_id("p0"), "zero");
         page.set_text(page.by_id("p8"), "eight, now longer than before");
       }},
      // Restyles with no child list changed: a list positioned paints in a later layer; a list padded and
      // coloured keeps every rank.
      {"a list positioned", [&] { ASSERT_TRUE(page.layer.set_attribute(page.by_id("list5"), "class", "lift")); }},
      {"a list padded", [&] {
         ASSERT_TRUE(page.layer.set_attribute(page.by_id("list1"), "style", "padding-left:4px;color:red"));
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->document_layout, std::nullopt) << "laid out card by card";
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
  }
}

// A script that switches a box between states gets the same style records back each time, and each switch
// still tells what it changed: a colour alone repaints, a padding lays out, whatever switch came before.
TEST(DocumentCommitTest, SwitchingABoxBetweenStatesTellsEachSwitchItsOwnChange) {
  Page page("<style>.paint{color:red}.wide{padding-left:9px}</style>"
            "<div id=\"box\"><p>some text in <b>the</b> box</p></div><p>after</p>");
  const NodeId box = page.by_id("box");
  struct Step {
    std::string_view to;
    bool laid_out;
  };
  const std::vector<Step> steps{{"paint", false}, {"", false}, {"paint", false}, {"wide", true}, {"paint", true},
                                {"wide", true},   {"", true},  {"wide", true},   {"", true},    {"paint", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.to));
    ASSERT_TRUE(page.layer.set_attribute(box, "class", step.to));
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->style_changes.empty());
    for (const StyleChange& change : outcome->style_changes) {
      EXPECT_EQ(change.bits, diff_styles(*change.old_style, *change.new_style)) << "NodeId(" << change.node << ")";
    }
    EXPECT_EQ(outcome->partial_roots != 0 || outcome->document_layout.has_value(), step.laid_out);
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
  }
}

// The roots a commit's subtree layouts started from, in order, from their log lines.
std::vector<NodeId> roots_entered(const std::string& log) {
  std::vector<NodeId> roots;
  const std::string mark = "relayout_subtree{root=NodeId(";
  for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const std::size_t end = log.find(')', at);
    if (log.compare(end, 9, ")}: enter") != 0) continue;
    roots.push_back(static_cast<NodeId>(std::stoull(log.substr(at + mark.size(), end - at - mark.size()))));
  }
  return roots;
}

// A change inside a card is laid out from the smallest block around it whose box cannot follow its content;
// when that box changed height, what follows it moves (or a larger block is laid out); boxes whose size or
// place reads their content, or that a float reaches, are never laid out alone. Every case ends where a whole
// layout puts every node.
TEST(DocumentCommitTest, AChangeIsLaidOutFromTheSmallestBlockWhoseBoxStaysTheSame) {
  struct Case {
    std::string_view name;
    std::string_view inside;                 // the card's content around the paragraph "p"
    std::string_view text;                   // its new text
    std::vector<std::string_view> entered;   // the roots laid out, in order ("card" for the card)
  };
  const std::vector<Case> cases{
      {"the height unchanged", R"(<h2>t</h2><p id="p">some text</p><ul><li>a</li></ul>)", "other", {"p"}},
      {"the height grows", R"(<h2>t</h2><p id="p">some text</p><ul><li>a</li></ul>)",
       "a much longer text that now wraps onto several lines", {"p"}},
      {"a fixed-height block with padding around it",
       R"(<div id="w" style="height:120px;padding:2px"><p id="p">x</p><p>y</p></div><p>after</p>)",
       "a much longer text that now wraps onto several lines", {"p"}},
      {"margins that collapse through its parent",
       R"(<div id="w" style="height:120px"><p id="p">x</p><p>y</p></div><p>after</p>)",
       "a much longer text that now wraps onto several lines", {"p"}},
      {"a float in it", R"(<p><span style="float:left">f</span><span id="p">x</span></p><p>after</p>)", "y",
       {"card"}},
      {"a float before it", R"(<div style="float:left;width:40px;height:90px">f</div><p id="p">x</p>)", "y",
       {"card"}},
      {"a table cell", R"(<table id="t"><tr><td><p id="p">x</p></td><td>y</td></tr></table>)", "yy", {"card"}},
      {"a flex item", R"(<div id="f" style="display:flex"><p id="p">x</p><p>y</p></div>)", "yy", {"f"}},
      {"a shrink-to-fit box", R"(<div style="float:left"><p id="p">x</p></div><p>after</p>)", "yy", {"card"}},
      {"an inline-block", R"(<div style="display:inline-block"><p id="p">x</p></div><p>after</p>)", "yy",
       {"card"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page("<style>article{width:150px;height:300px;overflow:hidden}</style><article id=\"card\">" +
              std::string(c.inside) + "</article><article><p>the next card</p></article>");
    std::vector<NodeId> expected;
    for (const std::string_view id : c.entered) expected.push_back(page.by_id(std::string(id)));
    page.set_text(page.by_id("p"), c.text);
    const base::testing::LogCapture relayouts(kRelayoutLogger);
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->document_layout, std::nullopt);
    EXPECT_EQ(roots_entered(relayouts.text()), expected) << relayouts.text();
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
  }
}

// A relatively positioned box moved by its insets is laid out alone, but the other changes of the same commit
// keep their own layout, whichever comes first.
TEST(DocumentCommitTest, ARelativeMoveLeavesTheOtherChangesOfItsCommitTheirLayout) {
  // The paragraphs change through a sheet rule, so only their style changes tell their layout.
  Page page(R"(<style>article{width:150px;height:300px;overflow:hidden} .narrow p{width:40px}</style>)"
            R"(<article id="before"><p>some words to wrap</p></article>)"
            R"(<div id="box" style="position:relative;left:0"><span>in</span></div>)"
            R"(<article id="after"><p>more words to wrap</p></article>)");
  ASSERT_TRUE(page.layer.set_attribute(page.by_id("before"), "class", "narrow"));
  ASSERT_TRUE(page.layer.set_attribute(page.by_id("box"), "style", "position:relative;left:20px"));
  ASSERT_TRUE(page.layer.set_attribute(page.by_id("after"), "class", "narrow"));
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->document_layout, std::nullopt) << "laid out card by card";
  ViewDocument whole = *page.document.borrow();
  PaintTable whole_paint = *page.paint.borrow();
  (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
  EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
}

// Percentage insets of a relatively positioned box resolve against what layout placed it in: no height inside a
// line, a block's definite height even when a percentage gave it, the paragraph's width for a box in an inline
// parent. Each change ends where a whole layout puts the box.
TEST(DocumentCommitTest, PercentageInsetsOfARelativeBoxResolveAsLayoutResolvesThem) {
  struct Case {
    std::string_view name;
    std::string_view html;  // around the box "s", laid out at top:0
    std::string_view style;
  };
  const std::vector<Case> cases{
      {"a top of a line box",
       R"(<div style="height:100px"><span id="s" style="position:relative;top:0">x</span></div>)",
       "position:relative;top:10%"},
      {"a left in an inline parent",
       R"(<div style="width:300px"><span style="padding:0 20px">a)"
       R"(<span id="s" style="position:relative;top:0">x</span></span></div>)",
       "position:relative;left:10%"},
      {"a top in a block whose height is a percentage",
       R"(<div style="height:200px"><div style="height:50%">)"
       R"(<div id="s" style="position:relative;top:0">x</div></div></div>)",
       "position:relative;top:10%"},
      {"a left of a line box",
       R"(<div style="width:300px;padding:0 50px"><span id="s" style="position:relative;top:0">x</span></div>)",
       "position:relative;left:10%"},
      {"a left in a flex container",
       R"(<div style="width:300px;display:flex"><div id="s" style="position:relative;top:0">x</div></div>)",
       "position:relative;left:10%"},
      {"a top in a fixed-height block",
       R"(<div style="height:100px"><div id="s" style="position:relative;top:0">x</div></div>)",
       "position:relative;top:10%"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(c.html);
    ASSERT_TRUE(page.layer.set_attribute(page.by_id("s"), "style", c.style));
    ASSERT_TRUE(page.tick().has_value());
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
  }
}

// A relatively positioned box whose paint alone changes is repainted: nothing is laid out, nothing but it changes.
TEST(DocumentCommitTest, APaintChangeOfARelativeBoxLaysNothingOut) {
  Page page(R"(<body><div id="box" style="position:relative;left:5px"><span>in</span></div><p>t</p></body>)");
  const NodeId box = page.by_id("box");
  ASSERT_TRUE(page.layer.set_attribute(box, "style", "position:relative;left:5px;background-color:blue"));
  const base::testing::LogCapture relayouts(kRelayoutLogger);
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->document_layout, std::nullopt);
  EXPECT_EQ(roots_entered(relayouts.text()), std::vector<NodeId>{}) << relayouts.text();
  EXPECT_EQ(outcome->node_sets.changed.sorted(), std::vector<NodeId>{box});
}

// A block that only changes height keeps what follows it laid out and moves it, up to the first box whose own
// box stays the same, wherever nothing but those positions can depend on the change; everywhere else the
// change is laid out as before. Either way every node ends where a whole layout puts it, and what moved is
// handed to frame painting.
TEST(DocumentCommitTest, WhatFollowsABlockThatChangedHeightMovesOnlyWhereNothingElseDependsOnIt) {
  struct Case {
    std::string_view name;
    std::string_view inside;  // the card's content around the block "p"; "last" is the card's last box
    std::string_view text;    // the new text of "p"
    bool moves = false;
    bool whole = false;       // the whole document is laid out
  };
  constexpr std::string_view kLonger = "a much longer text that now wraps onto several lines";
  const std::vector<Case> cases{
      {"siblings of every kind",
       R"(<h2>t</h2><p id="p">x</p> <!-- c --><ul><li>a</li><li>b</li></ul><table><tr><td>c</td></tr></table>)"
       R"(loose text <span>inline</span><div style="display:flex"><i>f</i></div><p id="last">end</p>)",
       kLonger, true},
      {"replaced boxes and form controls among them",
       R"(<p id="p">x</p><p>an <img width="10" height="10"> image</p><svg width="10" height="10"></svg>)"
       R"(<form><input value="v"><select><option>o</option></select><input type="checkbox"></form><p id="last">e</p>)",
       kLonger, true},
      {"every kind of widget moved with what follows",
       R"(<p id="p">a much longer text that wraps onto several lines</p><input type="checkbox" checked>)"
       R"(<input type="radio" checked><input type="range" value="30"><input type="color" value="#336699">)"
       R"(<input type="file"><input type="date" value="2024-05-06"><progress value="3" max="10"></progress>)"
       R"(<meter value="0.4"></meter><select><option>o</option></select><p id="last">e</p>)",
       "x", true},
      {"a shorter text", R"(<p id="p">a much longer text that wraps onto several lines</p><p id="last">end</p>)",
       "x", true},
      // The card's scroll extent comes from what moved, but for what boxes that clip hold.
      {"content past the card's end, some of it clipped",
       R"(<p id="p">x</p><div style="height:20px;overflow:hidden"><div style="height:900px"></div></div>)"
       R"(<div><div style="height:30px;overflow:hidden"><p style="height:800px">c</p></div></div>)"
       R"(<div style="height:500px"></div><p id="last">end</p>)",
       kLonger, true},
      {"a shorter text above content past the card's end",
       R"(<p id="p">a much longer text that wraps onto several lines</p><div style="height:500px"></div>)"
       R"(<p id="last">end</p>)",
       "x", true},
      {"a container of auto height that grows",
       R"(<div><div style="overflow:hidden"><p id="p">x</p><p>y</p></div><p>z</p></div><p id="last">end</p>)",
       kLonger, true},
      {"a block of fixed height stops the move",
       R"(<div style="height:150px"><p id="p">x</p><p id="last">y</p></div><p>end</p>)", kLonger, true},
      {"positioned boxes against a moved sibling",
       R"(<p id="p">x</p><div style="position:relative"><span style="position:absolute;top:2px">a</span>)"
       R"(<span style="position:absolute">static</span></div><p id="last" style="position:relative;top:3px">r</p>)",
       kLonger, true},
      {"a float after it", R"(<p id="p">x</p><div style="float:left;width:20px;height:20px"></div><p id="last">e</p>)",
       kLonger, false},
      {"clearance after it", R"(<p id="p">x</p><p id="last" style="clear:both">end</p>)", kLonger, false},
      {"its height going to 0", R"(<p id="p">x</p><p id="last">end</p>)", "", false},
      {"its height coming from 0", R"(<div id="p"></div><p id="last">end</p>)", kLonger, false},
      {"a flex container around it",
       R"(<div style="display:flex;flex-direction:column;height:200px"><p id="p">x</p><p id="last">y</p></div>)", kLonger,
       false},
      {"a grid container around it", R"(<div style="display:grid;height:200px"><p id="p">x</p><p id="last">y</p></div>)",
       kLonger, false},
      {"a table cell around it", R"(<table style="width:140px;height:200px"><tr><td><p id="p">x</p><p id="last">y</p></td></tr></table>)",
       kLonger, false},
      // Containers of automatic height: laid out alone, they come out taller, and what follows them moves; a
      // table, whose width its columns decide, is laid out with the card.
      {"a flex container of auto height around it",
       R"(<div style="display:flex;flex-direction:column"><p id="p">x</p><p>y</p></div><p id="last">e</p>)", kLonger,
       true},
      {"a grid container of auto height around it",
       R"(<div style="display:grid"><p id="p">x</p><p>y</p></div><p id="last">e</p>)", kLonger, true},
      {"a table of auto size around it",
       R"(<table><tr><td><p id="p">x</p><p>y</p></td></tr></table><p id="last">e</p>)", kLonger, false},
      {"a min-height on its container",
       R"(<div style="min-height:40px"><p id="p">x</p><p>y</p></div><p id="last">e</p>)", kLonger, false},
      {"a percentage height beside it in a growing container",
       R"(<div><p id="p">x</p><div style="height:50%">h</div></div><p id="last">e</p>)", kLonger, false},
      {"a positioned box in a moved sibling against an outer containing block",
       R"(<div style="position:relative"><p id="p">x</p><div><span style="position:absolute;bottom:5px">abs</span>)"
       R"(</div><p id="last">e</p></div>)",
       kLonger, false},
      {"a positioned box against a containing block outside the card",
       R"(<p id="p">x</p><div><span style="position:absolute;bottom:5px">abs</span></div><p id="last">e</p>)",
       kLonger, false, true},
      {"a sticky box after it", R"(<p id="p">x</p><div style="position:sticky;top:0">s</div><p id="last">e</p>)",
       kLonger, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page("<style>article{width:150px;height:400px;overflow:hidden}</style><article id=\"card\">" +
              std::string(c.inside) + "</article><article><p>the next card</p></article>");
    page.set_text(page.by_id("p"), c.text);
    const base::testing::LogCapture relayouts(kRelayoutLogger);
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->document_layout.has_value(), c.whole);
    EXPECT_EQ(relayouts.text().find("moved") != std::string::npos, c.moves) << relayouts.text();
    EXPECT_TRUE(c.whole || outcome->node_sets.changed.contains(page.by_id("last")));
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
  }
}

// A box restyled in ways that keep its place (its side paddings and borders) is laid out where it stands, even
// without a padding or border of its own on top and bottom when the margins meeting those edges are 0; what its
// new height moves follows. A change that can move or resize the box, or margins that would cross its edges,
// start from a larger block.
TEST(DocumentCommitTest, ABoxRestyledWithoutMovingIsLaidOutWhereItStands) {
  struct Case {
    std::string_view name;
    std::string_view inside;  // the card's content around the restyled box "box"
    std::string_view style;   // the box's new style attribute
    bool from_box = false;    // the first layout starts from the box itself
    bool moves = false;       // what follows it moved by its new height
    bool flatten_first = false;  // the box's child "first" gets a height of 0 in the same commit
  };
  constexpr std::string_view kList =
      R"(<h2>t</h2><ul id="box"><li>one two three four five six seven</li><li>b <b>c</b></li></ul><p>end</p>)";
  const std::vector<Case> cases{
      {"its left padding", kList, "padding-left:4px;color:red", true, true},
      {"its side borders", kList, "border-left:6px solid red;border-right:2px solid red", true, true},
      {"its top padding", kList, "padding-top:4px", false},
      {"its margin", kList, "margin-left:10px", false},
      {"its font size", kList, "font-size:20px", false},
      {"a margin meeting its top edge",
       R"(<h2>t</h2><div id="box"><p>one two three four five six seven</p></div><p>end</p>)", "padding-left:4px",
       false},
      {"a zero margin meeting its top edge through an empty child",
       R"(<h2>t</h2><div id="box"><div></div><p>one two three four five six seven</p></div><p>end</p>)",
       "padding-left:4px", false},
      {"zero margins meeting its edges down two levels",
       R"(<h2>t</h2><div id="box"><div><div>one two three four five six seven</div></div></div><p>end</p>)",
       "padding-left:30px", true, true},
      {"a child at its edge that loses its height in the same commit",
       R"(<h2>t</h2><div id="box"><div id="first">x</div><p>one two three four five six seven</p><div>z</div></div>)"
       R"(<p>end</p>)",
       "padding-left:30px", true, false, true},
      {"a set width that its padding widens",
       R"(<h2>t</h2><div id="box" style="width:100px"><div>one two three four five</div></div><p>end</p>)",
       "width:100px;padding-left:8px", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page("<style>article{width:150px;height:400px;overflow:hidden}</style><article id=\"card\">" +
              std::string(c.inside) + "</article><article><p>the next card</p></article>");
    const NodeId box = page.by_id("box");
    ASSERT_TRUE(page.layer.set_attribute(box, "style", c.style));
    if (c.flatten_first) {
      ASSERT_TRUE(page.layer.set_attribute(page.by_id("first"), "style", "height:0"));
    }
    const base::testing::LogCapture relayouts(kRelayoutLogger);
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->document_layout, std::nullopt);
    const std::vector<NodeId> entered = roots_entered(relayouts.text());
    ASSERT_FALSE(entered.empty()) << relayouts.text();
    EXPECT_EQ(entered.front() == box, c.from_box) << relayouts.text();
    EXPECT_EQ(relayouts.text().find("moved") != std::string::npos, c.moves) << relayouts.text();
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
  }
}

// Boxes whose width follows their content (a table or an absolutely positioned box of auto width) cannot be laid
// out alone at their old width when text inside them changes: the commit must end where a whole layout does,
// and a second whole layout where the first did.
TEST(DocumentCommitTest, BoxesWhoseWidthFollowsTheirContentAreNotLaidOutAtTheirOldWidth) {
  struct Case {
    std::string_view name;
    std::string_view inside;
    std::string_view text = "wider text";  // the new text of "p"
  };
  const Case cases[] = {
      {"a table of auto width", R"(<table id="t"><tr><td><p id="p">x</p></td><td>y</td></tr></table><p>after</p>)"},
      {"a table of auto width whose height stays",
       R"(<table id="t"><tr><td><p id="p">x</p></td><td>y</td></tr></table><p>after</p>)", "yy"},
      {"a table of fixed height and auto width",
       R"(<table style="height:200px"><tr><td><p id="p">x</p><p>y</p></td></tr></table><p>after</p>)",
       "a much longer text that now wraps onto several lines"},
      {"a table of fixed width that its content widens",
       R"(<table style="width:40px"><tr><td><p id="p">x</p></td><td>y</td></tr></table><p>after</p>)",
       "unbreakable"},
      {"an absolutely positioned box of auto width",
       R"(<div style="position:absolute;top:10px;left:10px"><p id="p">x</p></div><p>after</p>)"},
      {"an inline table", R"(<p>a <span id="t" style="display:inline-table"><span id="p">x</span></span> b</p>)"},
      {"a clipping block in a flex row",
       R"(<div style="display:flex"><div style="overflow:hidden"><p id="p">x</p></div><p>y</p></div><p>after</p>)",
       "yy"},
      {"a clipping block in an inline-block",
       R"(<div style="display:inline-block"><div style="overflow:hidden"><p id="p">x</p></div></div><p>after</p>)",
       "yy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page("<style>article{width:300px;height:300px;overflow:hidden;position:relative}</style><article>" +
              std::string(c.inside) + "</article><article><p>the next card</p></article>");
    page.set_text(page.by_id("p"), c.text);
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
    ViewDocument again = whole;
    PaintTable again_paint = whole_paint;
    (void)relayout_document(again, again_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(whole, whole_paint, again, again_paint), "");
  }
}

// Generated content that a restyle makes, drops or rewrites is laid out as a script's own children would be.
TEST(DocumentCommitTest, GeneratedContentThatChangesIsLaidOut) {
  struct Case {
    std::string_view name;
    std::string_view attribute;
    std::string_view value;
  };
  const std::vector<Case> cases{
      {"made", "class", "x"}, {"dropped", "class", ""}, {"rewritten", "data-n", "a label long enough to wrap"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(R"(<style>.x::before{content:"generated words on a line"} .x::after{content:attr(data-n)})"
              R"(article{width:120px;height:300px;overflow:hidden}</style>)"
              R"(<article><p id="p" class="x" data-n="n">text</p><p>below</p></article><p>outside</p>)");
    page.tick();
    const NodeId p = page.by_id("p");
    if (c.name == "made") {
      ASSERT_TRUE(page.layer.remove_attribute(p, "class"));
      page.tick();
    }
    const std::size_t nodes_before = page.document.borrow()->nodes.size();
    ASSERT_TRUE(page.layer.set_attribute(p, c.attribute, c.value));
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->document_layout, std::nullopt);
    EXPECT_EQ(outcome->partial_roots, 1u);
    const ViewDocument& document = *page.document.borrow();
    if (c.name == "dropped") {
      EXPECT_EQ(document.nodes.size(), nodes_before - 2);
      EXPECT_TRUE(std::ranges::any_of(outcome->style_changes, [&](const StyleChange& change) {
        return !document.contains(change.node) && *change.new_style == css::ComputedStyle();
      }));
      EXPECT_FALSE(outcome->node_sets.removed.empty());
    }
    ViewDocument whole = document;
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(document, *page.paint.borrow(), whole, whole_paint), "");
  }
}

// A child removed and another added under one parent in the same commit: the notes collapse into
// replacements, yet the node sets still name the child that left as removed and the newcomer as changed, and a
// child taken out and put back is changed, not removed.
TEST(DocumentCommitTest, ChildrenReplacedWithinOneCommitAreReportedRemovedOrChanged) {
  Page page(R"(<article style="width:200px;height:200px;overflow:hidden">)"
            R"(<ul id="list"><li id="old">old</li><li id="kept">kept</li></ul></article>)");
  page.tick();
  const NodeId list = page.by_id("list");
  const NodeId old_item = page.by_id("old");
  const NodeId kept = page.by_id("kept");
  ASSERT_TRUE(page.layer.remove_child(list, old_item));
  const NodeId fresh = page.document.borrow_mut()->create_element("li");
  ASSERT_TRUE(page.layer.insert_child(list, fresh));
  ASSERT_TRUE(page.layer.remove_child(list, kept));
  ASSERT_TRUE(page.layer.insert_child(list, kept));
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  ASSERT_FALSE(outcome->node_sets.whole_document);
  EXPECT_TRUE(outcome->node_sets.removed.contains(old_item));
  EXPECT_FALSE(outcome->node_sets.removed.contains(kept));
  EXPECT_TRUE(outcome->node_sets.changed.contains(fresh));
  EXPECT_TRUE(outcome->node_sets.changed.contains(kept));
}

// A new z-index needs no layout, but the boxes paint in a new order.
TEST(DocumentCommitTest, AZIndexChangeReordersPaintingWithoutLayout) {
  Page page(R"(<style>.low{z-index:1} .up{z-index:3}</style><body><div style="isolation:isolate">)"
            R"(<div id="a" class="low" style="position:relative">a</div>)"
            R"(<div id="b" style="position:relative;z-index:2">b</div></div><p>after</p></body>)");
  const NodeId a = page.by_id("a");
  const NodeId b = page.by_id("b");
  const auto order = [&](NodeId id) { return geometry(*page.document.borrow(), id).paint_order; };
  ASSERT_LT(order(a), order(b));
  ASSERT_TRUE(page.layer.set_attribute(a, "class", "up"));
  const std::optional<CommitOutcome> outcome = page.tick();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->document_layout, std::nullopt);
  EXPECT_EQ(outcome->partial_roots, 0u);
  EXPECT_GT(order(a), order(b));
  EXPECT_TRUE(outcome->node_sets.changed.contains(a));
  ViewDocument whole = *page.document.borrow();
  PaintTable whole_paint = *page.paint.borrow();
  (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
  EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
}

// Changes to boxes whose layout reads floats on their lines, text-indent, static positions, grid areas,
// anonymous table cells or flex order: whether laid out in part or whole, every node ends where a whole layout
// puts it.
TEST(DocumentCommitTest, CommitsAroundFloatsIndentsStaticPositionsAndOrderLeaveWhatAWholeLayoutGives) {
  Page page(
      R"(<body><p id="floated" style="width:300px;overflow:hidden">words <span id="float" style="float:right;)"
      R"(width:60px;height:40px"></span><span id="after">after</span></p>)"
      R"(<p id="indented" style="text-indent:30px;width:200px">some indented text</p>)"
      R"(<div style="position:relative"><div id="before" style="height:30px"></div>)"
      R"(<div id="static" style="position:absolute;width:10px;height:10px"></div></div>)"
      R"(<div id="grid" style="display:grid;position:relative;grid-template-columns:100px 100px;)"
      R"(grid-template-rows:40px 40px"><div id="area" style="position:absolute;grid-column:2;grid-row:2"></div>)"
      R"(</div><div id="table" style="display:table"><div id="anonymous">in a cell</div></div>)"
      R"(<div id="flex" style="display:flex"><div id="one" style="width:50px">1</div>)"
      R"(<div id="two" style="width:50px">2</div></div></body>)");
  struct Step {
    std::string_view name;
    std::function<void()> change;
  };
  const auto style = [&](const char* id, std::string_view value) {
    ASSERT_TRUE(page.layer.set_attribute(page.by_id(id), "style", value));
  };
  const std::vector<Step> steps{
      {"text on a float's line", [&] { page.set_text(page.by_id("after"), "much longer text after the float"); }},
      {"a float's width", [&] { style("float", "float:right;width:200px;height:40px"); }},
      {"a text-indent", [&] { style("indented", "text-indent:50%;width:200px"); }},
      {"a block before a static position", [&] { style("before", "height:70px"); }},
      {"a grid row", [&] { style("grid", "display:grid;position:relative;grid-template-columns:100px 100px;"
                                         "grid-template-rows:40px 90px"); }},
      {"an anonymous cell's text", [&] { page.set_text(page.by_id("anonymous"), "now a longer text in the cell"); }},
      {"a flex item's order", [&] { style("one", "width:50px;order:2"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    ASSERT_TRUE(page.tick().has_value());
    ViewDocument whole = *page.document.borrow();
    PaintTable whole_paint = *page.paint.borrow();
    (void)relayout_document(whole, whole_paint, kViewport, page.measurer);
    EXPECT_EQ(layout_differences(*page.document.borrow(), *page.paint.borrow(), whole, whole_paint), "");
  }
  const auto order = [&](const char* id) { return geometry(*page.document.borrow(), page.by_id(id)).paint_order; };
  EXPECT_LT(order("two"), order("one"));
  EXPECT_LT(geometry(*page.document.borrow(), page.by_id("two")).x,
            geometry(*page.document.borrow(), page.by_id("one")).x);
}

// A full restyle keeps the compiled rules unless the batch says the sheets changed.
TEST(DocumentCommitTest, TheRuleSetIsCompiledAgainOnlyForChangedSheets) {
  Page page(R"(<style id="s">p{color:red}</style><p id="a">a</p><p id="b">b</p><p id="c">c</p><p id="d">d</p>)");
  ASSERT_TRUE(page.layer.set_attribute(page.by_id("a"), "class", "k"));
  ASSERT_TRUE(page.tick().has_value());
  const std::shared_ptr<const RestyleRuleSet> kept = page.document.borrow()->restyle_rules;
  ASSERT_NE(kept, nullptr);
  // More style roots than a quarter of the page: the whole document is restyled, with the same rules.
  for (const char* id : {"a", "b", "c", "d"}) ASSERT_TRUE(page.layer.set_attribute(page.by_id(id), "class", "j"));
  MutationBatch batch = page.dirty.borrow_mut()->take_batch();
  SortedMutations sorted = commit_normalize(batch, *page.document.borrow());
  EXPECT_TRUE(sorted.full_restyle);
  EXPECT_FALSE(sorted.sheets_changed);
  (void)commit_restyle(*page.document.borrow_mut(), *page.paint.borrow_mut(), sorted, kViewport);
  page.dirty.borrow_mut()->clear();
  EXPECT_EQ(page.document.borrow()->restyle_rules, kept);

  const NodeId sheet = page.by_id("s");
  page.document.borrow_mut()->node(sheet)->style->body = "p{color:blue}";
  page.layer.record_mutations({style_sheet_record("stylesheet-text", sheet)});
  ASSERT_TRUE(page.tick().has_value());
  EXPECT_NE(page.document.borrow()->restyle_rules, kept);
  EXPECT_EQ(page.document.borrow()->node(page.by_id("a"))->computed_style->color, css::Color::rgba(0, 0, 255));
}

}  // namespace
}  // namespace morva::web
