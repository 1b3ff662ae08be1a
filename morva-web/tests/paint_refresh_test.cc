// The paint output refreshed for the nodes a commit changed, beside the output a whole build gives for the same
// document: a page is built and painted, a script-like write is committed, the output is refreshed from the
// commit's changed nodes, and every command, sticky offset and the canvas colour must match a fresh build.
#include "morva-web/paint/paint_refresh.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/command_builder.h"
#include "morva-web/testing/committed_page.h"

namespace morva::web {
namespace {

using Page = testing::CommittedPage;

// Both borrows end with this statement, so none is held when a test writes to the page next. The
// empty last argument is the one the refresh calls pass too, which keeps the outputs comparable.
PaintOutput build(const Page& page) { return build_paint_output(*page.document.borrow(), *page.paint.borrow(), {}); }

// Picks the strongest comparison the payload type allows, at compile time: the whole payload where
// it can be compared, else its rect. The order matters, since a payload with both would otherwise
// be judged by its rect alone.
template <class C>
bool same_payload(const C& a, const C& b) {
  if constexpr (requires { a.get() == b.get(); }) {
    return a.get() == b.get();
  } else if constexpr (requires { a.get().rect; }) {
    return a.get().rect == b.get().rect;
  } else {
    return true;  // a closing command carries nothing
  }
}

// Walks both lists in step, so the sizes are checked first. The ASSERT macros return from this
// helper alone; the calling test goes on with the failure recorded.
void expect_same_output(const PaintOutput& refreshed, const PaintOutput& built) {
  const std::vector<WebPaintCommand>& a = *refreshed.stream.commands;
  const std::vector<WebPaintCommand>& b = *built.stream.commands;
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].type(), b[i].type()) << "command " << i;
    ASSERT_EQ(a[i].node_id, b[i].node_id) << "command " << i;
    EXPECT_EQ(a[i].paint_order, b[i].paint_order) << "command " << i;
    // The type check above has to come first: std::get throws when b holds another alternative
    // than the one visited in a.
    const bool same = std::visit(
        [&](const auto& x) { return same_payload(x, std::get<std::decay_t<decltype(x)>>(b[i].kind)); }, a[i].kind);
    EXPECT_TRUE(same) << "payload of command " << i  << " (kind " << static_cast<int>(a[i].type()) << ")";
    if (const auto* opened = command_as<paint_command::BeginNode>(b[i])) {
      // The summaries kept through the change are those of the whole build, but for an ink that may only be larger.
      const SubtreeSummary& whole = opened->subtree;
      const SubtreeSummary& kept = command_as<paint_command::BeginNode>(a[i])->subtree;
      // The count includes the node's own BeginNode and EndNode, so a node that opens at 4 with a
      // count of 3 closes at 6. The bound is asserted before the list is indexed with it.
      ASSERT_TRUE(whole.known()) << "command " << i;
      ASSERT_LE(i + whole.count, b.size());
      EXPECT_EQ(b[i + whole.count - 1].type(), WebPaintCommandType::EndNode) << "command " << i;
      EXPECT_EQ(b[i + whole.count - 1].node_id, b[i].node_id) << "command " << i;
      EXPECT_EQ(kept.count, whole.count) << "command " << i;
      EXPECT_EQ(kept.held, whole.held) << "command " << i;
      EXPECT_EQ(kept.text_runs, whole.text_runs) << "command " << i;
      EXPECT_EQ(kept.top_order, whole.top_order) << "command " << i;
      EXPECT_EQ(kept.extent_right, whole.extent_right) << "command " << i;
      EXPECT_EQ(kept.extent_bottom, whole.extent_bottom) << "command " << i;
      // Without ink in the whole build there are no bounds to compare. With ink, the kept box must
      // contain it: left 10 and right 50 may be kept as 5 and 60, but not as 12 and 50.
      if (whole.inked()) {
        EXPECT_TRUE(kept.ink_left <= whole.ink_left && kept.ink_top <= whole.ink_top &&
                    kept.ink_right >= whole.ink_right && kept.ink_bottom >= whole.ink_bottom)
            << "command " << i;
      }
    }
  }
  EXPECT_EQ(refreshed.node_offsets, built.node_offsets);
  EXPECT_EQ(refreshed.canvas_background, built.canvas_background);
  EXPECT_EQ(refreshed.stream.fixed_roots, built.stream.fixed_roots);
}

// The ids are the targets of the writes below. The classes big and loud match no element until a
// change sets one.
constexpr const char* kCards = R"html(<html><body style="margin:0">
  <header id="bar" style="position:fixed;top:0;height:20px;width:100%;background:#eee">bar</header>
  <main id="grid" style="display:grid;grid-template-columns:repeat(2,200px)">
    <article id="a" class="card" style="width:200px;height:120px;overflow:hidden;background:#fff">
      <h2 id="ah">First</h2><p id="ap">a short paragraph</p></article>
    <article id="b" class="card" style="width:200px;height:120px;overflow:hidden;position:relative">
      <h2>Second</h2><p id="bp" style="color:#333">another paragraph of text</p>
      <span id="badge" style="position:absolute;top:4px;left:4px;z-index:1;background:red">new</span>
      <span id="under" style="position:absolute;top:4px;left:4px;background:blue">old</span></article>
    <article id="c" class="card" style="width:200px;height:120px"><p id="cp" style="display:none">hidden</p>
      <div id="sticky-box" style="height:60px;overflow:auto"><div id="stick" style="position:sticky;top:0">s</div>
        <div style="height:200px">tall</div></div></article>
    <article id="d" class="card" style="width:200px;height:120px"><ul id="list"><li id="first">one</li><li>two</li></ul>
      <div id="fade" style="opacity:0.5"><span>faded</span></div></article>
  </main>
  <style>.big{height:300px} .loud{font-size:30px}</style>
</body></html>)html";

struct Change {
  const char* name;
  std::function<void(Page&)> write;
  bool partial;  // whether the commit's extent is known well enough to refresh in place
};

TEST(PaintRefreshTest, RefreshingTheChangedNodesPaintsWhatAWholeBuildPaints) {
  const std::vector<Change> changes = {
      {"text of one paragraph, fewer lines", [](Page& p) { p.set_text(p.by_id("bp"), "x"); }, true},
      {"text of one paragraph, more lines",
       [](Page& p) { p.set_text(p.by_id("ap"), "a much longer paragraph that wraps onto several more lines"); }, true},
      {"text of one paragraph after many nodes were made: its new text node's id is far from the paragraph's",
       [](Page& p) {
         // Never inserted, so these elements add nothing to paint; they exist to use up ids.
         for (int i = 0; i < 300; ++i) (void)p.document.borrow_mut()->create_element("div");
         p.set_text(p.by_id("ap"), "a paragraph whose text node is new");
       },
       true},
      {"colour", [](Page& p) { p.layer.set_attribute(p.by_id("bp"), "style", "color:#c00"); }, true},
      {"class that changes the size of a card's text",
       [](Page& p) { p.layer.set_attribute(p.by_id("ah"), "class", "loud"); }, true},
      {"class that changes the size of a card", [](Page& p) { p.layer.set_attribute(p.by_id("a"), "class", "big"); },
       true},
      {"insert",
       [](Page& p) {
         // The mutable borrow is a temporary that ends with this statement, so it is not held
         // while the layer inserts the item.
         const NodeId item = p.document.borrow_mut()->create_element("li");
         p.layer.insert_child_before(p.by_id("list"), item, p.by_id("first"));
         p.set_text(item, "zero");
       },
       true},
      {"remove", [](Page& p) { p.layer.remove_from_parent(p.by_id("first")); }, true},
      {"display none to block", [](Page& p) { p.layer.set_attribute(p.by_id("cp"), "style", "display:block"); },
       true},
      {"block to display none", [](Page& p) { p.layer.set_attribute(p.by_id("ap"), "style", "display:none"); }, true},
      {"z-index that reorders two stacked boxes",
       [](Page& p) {
         // Setting the attribute replaces the whole style, so the unchanged declarations are
         // repeated. The badge starts on top with its z-index of 1; 2 lifts this box over it.
         p.layer.set_attribute(p.by_id("under"), "style",
                               "position:absolute;top:4px;left:4px;z-index:2;background:blue");
       },
       true},
      {"opacity", [](Page& p) { p.layer.set_attribute(p.by_id("fade"), "style", "opacity:1"); }, true},
      {"opacity that opens a stacking context",
       [](Page& p) { p.layer.set_attribute(p.by_id("bp"), "style", "opacity:0.3;color:#333"); }, true},
      {"sticky box's scroller grows",
       [](Page& p) { p.layer.set_attribute(p.by_id("sticky-box"), "style", "height:80px;overflow:auto"); }, true},
      {"a fixed element appears above the page",
       [](Page& p) { p.layer.set_attribute(p.by_id("badge"), "style", "position:fixed;top:0"); }, false},
      {"text of the fixed bar", [](Page& p) { p.set_text(p.by_id("bar"), "a new title"); }, true},
  };
  // Each case gets its own page, output and index, so no write builds on another. The output is
  // built before the write to be out of date afterwards, and the tick comes before the refresh,
  // which needs the commit's changed nodes.
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Page page(kCards);
    PaintOutput output = build(page);
    PaintCommandIndex index;
    change.write(page);
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    // A commit that marks the whole document is not a case for a partial refresh, so it would
    // prove nothing here.
    ASSERT_FALSE(outcome->node_sets.whole_document) << "the change needs a whole build";
    const std::vector<NodeId> changed = outcome->node_sets.changed.sorted();
    const bool refreshed = refresh_paint_output_subtrees(output, index, *page.document.borrow(),
                                                         *page.paint.borrow(), {}, changed);
    EXPECT_EQ(refreshed, change.partial);
    if (refreshed) expect_same_output(output, build(page));
  }
}

// Carries one output and one index through five commits. What the index learned in an early round
// must be corrected as commands come and go, and an error left in it can surface in a later
// round's comparison.
TEST(PaintRefreshTest, RefreshesInARowKeepTheIndexInStep) {
  Page page(kCards);
  PaintOutput output = build(page);
  PaintCommandIndex index;
  const std::vector<std::function<void(Page&)>> writes = {
      [](Page& p) { p.set_text(p.by_id("ap"), "a much longer paragraph that wraps onto several more lines"); },
      [](Page& p) { p.set_text(p.by_id("bp"), "y"); },
      [](Page& p) { p.layer.remove_from_parent(p.by_id("first")); },
      [](Page& p) { p.set_text(p.by_id("ap"), "short"); },
      [](Page& p) { p.layer.set_attribute(p.by_id("cp"), "style", "display:block"); },
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE(i);
    writes[i](page);
    const std::optional<CommitOutcome> outcome = page.tick();
    ASSERT_TRUE(outcome.has_value());
    // Stops on a refusal, because the next round starts from this output and it would be out of
    // date.
    ASSERT_TRUE(refresh_paint_output_subtrees(output, index, *page.document.borrow(), *page.paint.borrow(), {},
                                              outcome->node_sets.changed.sorted()));
    expect_same_output(output, build(page));
  }
}

// The shared list is tried with a text change of the kind refreshed in place above, so the sharing
// is what causes the refusal.
TEST(PaintRefreshTest, ASharedListOrAChangedRootIsBuiltWhole) {
  Page page(kCards);
  PaintOutput output = build(page);
  PaintCommandIndex index;
  page.set_text(page.by_id("ap"), "changed");
  ASSERT_TRUE(page.tick().has_value());
  const NodeId ap = page.by_id("ap");
  {
    // A reader still holds the list: patching it would change what that reader sees.
    const std::shared_ptr<const std::vector<WebPaintCommand>> held = output.stream.commands;
    EXPECT_FALSE(refresh_paint_output_subtrees(output, index, *page.document.borrow(), *page.paint.borrow(), {},
                                               std::vector<NodeId>{ap}));
  }
  // The extra reference is gone by here, so this refusal comes from the root being in the list.
  const NodeId root = page.document.borrow()->root;
  EXPECT_FALSE(refresh_paint_output_subtrees(output, index, *page.document.borrow(), *page.paint.borrow(), {},
                                             std::vector<NodeId>{root}));
}

// A box that sticks inside another box that sticks moves by both translations: one node's commands, built
// alone, walk the whole chain of its ancestors as the whole build does.
TEST(PaintRefreshTest, ANestedStickyBoxBuiltAloneMovesWithItsStickyAncestor) {
  // The scroller is 100 px high over 60 + 400 = 460 px of content, so there is room to scroll. The
  // red background gives the inner box a fill command to compare.
  Page page(R"(<body style="margin:0"><div style="height:100px;overflow:auto">
    <div id="outer" style="position:sticky;top:0;height:60px"><div id="inner" style="position:sticky;top:0;
      height:20px;background:red"></div></div><div style="height:400px"></div></div></body>)");
  PaintOutput output = build(page);
  PaintCommandIndex index;
  const NodeId outer = page.by_id("outer");
  const NodeId inner = page.by_id("inner");
  {
    // As a scroll of the container leaves them: the outer box held 30 px down, the inner 10 px more.
    auto document = page.document.borrow_mut();
    // Written straight into the geometry with no commit, so the test names the changed nodes
    // itself. The block ends the mutable borrow before the refresh borrows the document.
    mutable_geometry(*document, outer).sticky_translate_y = 30.0f;
    mutable_geometry(*document, inner).sticky_translate_y = 10.0f;
  }
  ASSERT_TRUE(refresh_paint_output_nodes(output, index, *page.document.borrow(), *page.paint.borrow(), {},
                                         std::vector<NodeId>{outer, inner}));
  const PaintOutput built = build(page);
  const std::vector<WebPaintCommand>& a = *output.stream.commands;
  const std::vector<WebPaintCommand>& b = *built.stream.commands;
  ASSERT_EQ(a.size(), b.size());
  bool compared = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto* fill = command_as<paint_command::BackgroundColor>(a[i]);
    if (fill == nullptr || a[i].node_id != inner) continue;
    // The inner fill has to lie 30 + 10 = 40 px below its unshifted place; with its own
    // translation alone it would be 30 px too high.
    EXPECT_EQ(fill->get(), command_as<paint_command::BackgroundColor>(b[i])->get());
    compared = true;
  }
  // Without this the test would pass even if no fill for the inner box were found.
  EXPECT_TRUE(compared);
}

}  // namespace
}  // namespace morva::web
