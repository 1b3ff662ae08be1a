// Incremental relayout of one subtree: its fallbacks, the sizes it gives the root, what it reports as changed,
// and that the document it leaves is the one a whole-document layout gives.
#include "morva-web/runtime/relayout/relayout_subtree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-web/dom/build.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/relayout/layout_subtree.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/style_stage.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;

// The viewport for styling, layout and relayout alike. Some expected numbers below are worked out
// from this width.
constexpr float kWidth = 800.0f;
constexpr float kHeight = 600.0f;

// A page styled by its style attributes and laid out whole.
struct Page {
  // Styles are computed once, before the first layout, which reads them. lay_out() does not run
  // the style stage again, so a test can edit a computed style and lay out anew without losing the
  // edit.
  explicit Page(std::string_view html) : document(build_view_document(html, FetchedTexts{}).document) {
    (void)run_style_stage(document, kWidth, kHeight);
    lay_out();
  }

  // The whole document laid out again and given its paint records.
  void lay_out() {
    const testing::FixedAdvanceTextMeasurer measurer;
    ViewDocumentLayoutHost host = build_whole_document_host(document.nodes, document.root);
    // The shown texts come from the paint table as the previous layout left it, so they are read
    // before this pass rebuilds the records.
    host.set_shown_texts(shown_texts(paint));
    const SizePassOutput sizes = compute_sizes(host, kWidth, kHeight, measurer);
    // The order is fixed: positions are worked out from the sizes, and the paint records read the
    // positioned document and the same size boxes.
    compute_positions(document, sizes);
    build_paint_records(document, paint, &sizes.boxes.boxes);
  }

  NodeId id(std::string_view element_id) const { return document.id_index.at(std::string(element_id)); }
  ViewNode& node(std::string_view element_id) { return document.nodes.at(id(element_id)); }
  NodeGeometry& geometry(std::string_view element_id) { return mutable_geometry(document, id(element_id)); }
  // Gives a computed style to edit in place. The change reaches the geometry only with the next
  // lay_out() or relayout.
  css::ComputedStyle& style(std::string_view element_id) { return node(element_id).computed_style.make_mut(); }

  SubtreeRelayoutOutcome relayout(std::string_view element_id) { return relayout(id(element_id)); }
  SubtreeRelayoutOutcome relayout(NodeId root) {
    const testing::FixedAdvanceTextMeasurer measurer;
    return relayout_subtree(document, paint, root, kWidth, kHeight, measurer);
  }

  // Copying a Page copies both members, so a test can keep one page as it was and compare a
  // relaid-out copy against it.
  ViewDocument document;
  PaintTable paint;
};

// NaN never compares close to anything, not even itself, so two NaN values are accepted as equal
// by their own test.
bool near(float a, float b) { return std::fabs(a - b) <= 1e-3f || (std::isnan(a) && std::isnan(b)); }
bool near(const Rect& a, const Rect& b) {
  return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}
bool near(const std::optional<Fragment>& a, const std::optional<Fragment>& b) {
  // Two missing fragments are equal; one missing and one present are not. The early return also
  // guards the dereferences below.
  if (!a || !b) return !a && !b;
  return near(a->border_rect, b->border_rect) && near(a->content_rect, b->content_rect) &&
         near(a->padding_rect, b->padding_rect) && near(a->margin_rect, b->margin_rect) &&
         near(a->scrollable_overflow, b->scrollable_overflow) && a->z_index == b->z_index;
}

// A node's paint records; the empty records when it has none.
const NodePaint& records_of(const PaintTable& paint, NodeId id) {
  // Static because a reference to it is returned and must outlive the call.
  static const NodePaint kNone;
  const NodePaint* row = paint.find(id);
  return row != nullptr ? *row : kNone;
}

// Every difference in the geometry and paint records of two pages of the same nodes, one line each.
std::string layout_differences(const Page& first, const Page& second) {
  const ViewDocument& a = first.document;
  const ViewDocument& b = second.document;
  std::ostringstream out;
  // Walking the first page's nodes is enough, as the pages compared are copies that started from
  // the same markup.
  for (const auto& [id, live] : a.nodes) {
    const NodeGeometry& x = geometry(a, id);
    const NodeGeometry& y = geometry(b, id);
    const NodePaint& px = records_of(first.paint, id);
    const NodePaint& py = records_of(second.paint, id);
    // Writes a line only when something differs, so an empty result means equal pages and a
    // failure names the node and the aspect.
    const auto note = [&](bool same, std::string_view what) {
      if (!same) out << "NodeId(" << id << ") " << what << "\n";
    };
    note(near(Rect{x.x, x.y, x.width, x.height}, Rect{y.x, y.y, y.width, y.height}), "rect");
    note(near(x.layout_fragment, y.layout_fragment), "fragment");
    note(x.text_fragments == y.text_fragments, "text fragments");
    note(first.paint.text_paint_runs(id) == second.paint.text_paint_runs(id), "text paint runs");
    note(x.paint_order == y.paint_order, "paint order");
    note(x.overflow_x == y.overflow_x && x.overflow_y == y.overflow_y, "overflow");
    note(x.sticky == y.sticky, "sticky");
    note(first.paint.render_kind(id) == second.paint.render_kind(id), "render kind");
    note(px.replaced_paint == py.replaced_paint && px.replaced_paint_source == py.replaced_paint_source, "replaced");
    note(px.text_gradient_paint_area == py.text_gradient_paint_area, "text gradient");
    note(px.paragraph_flow_paint == py.paragraph_flow_paint, "paragraph flow");
    note(px.list_item_marker_paint == py.list_item_marker_paint, "list marker");
    note(px.form_control_paint == py.form_control_paint && px.element_text_paint == py.element_text_paint,
         "form control");
    // Resolved offsets live in a map beside the geometry. The check first requires the entry to be
    // present in both or in neither, and only then compares values, so an end iterator is never
    // dereferenced.
    const auto xo = a.resolved_offsets.find(id);
    const auto yo = b.resolved_offsets.find(id);
    note((xo == a.resolved_offsets.end()) == (yo == b.resolved_offsets.end()) &&
             (xo == a.resolved_offsets.end() || xo->second == yo->second),
         "resolved offsets");
  }
  return out.str();
}

std::string ids_of(const NodeIdSet& set) {
  std::string text;
  // Sorted, so that a failure message lists the ids in a stable order.
  for (std::uint32_t id : set.sorted()) text += "NodeId(" + std::to_string(id) + ") ";
  return text;
}

// The page gives one root for each situation the tests need. "fixedh" and "scroller" have set
// heights, so their content can change without resizing them; "static-abs" has no insets, so its
// place depends on the flow around it; "flex" shares 300px between a growing item and a fixed one.
constexpr std::string_view kPage = R"(<!doctype html><html><body style="margin:8px">
<div id="main" style="padding:4px;border:2px solid black;margin:0 12px">
  <p id="para">Hello <em id="em">big</em> world with quite a few words in it to wrap</p>
  <div id="box" style="height:30px;margin-left:20px"></div>
  <ul id="list"><li>one</li><li id="two">two <b>bold</b></li></ul>
  <div id="flex" style="display:flex;width:300px;height:40px"><span id="grow" style="flex-grow:1">a</span><span id="fixedw" style="width:100px">b</span></div>
  <div id="rel" style="position:relative;top:5px;left:3px">moved text</div>
  <div id="scroller" style="position:relative;overflow:auto;height:100px;width:200px"><div id="abs" style="position:absolute;left:10px;top:10px;width:50px;height:20px">x</div><div id="static-abs" style="position:absolute;margin:5px;width:30px;height:10px"></div><div id="tall" style="height:300px">tall</div></div>
  <div id="fixedh" style="height:60px"><div id="first" style="height:10px"></div><div id="second">second</div></div>
  <div id="after">after text</div>
</div></body></html>)";

TEST(RelayoutSubtreeTest, RelayingOutAnUnchangedSubtreeMarksNothingAndMatchesTheWholeLayout) {
  const Page page(kPage);
  // (An inline element is no layout root: its lines belong to its block container; nor is a stretched flex
  // item, whose height its line decides.)
  for (std::string_view root : {"main", "para", "box", "list", "two", "flex", "rel", "scroller", "abs",
                                "static-abs", "tall", "fixedh", "after"}) {
    SCOPED_TRACE(root);
    // A fresh copy for each root, so one relayout cannot hide or cause a difference in the next.
    Page copy = page;
    const SubtreeRelayoutOutcome first = copy.relayout(root);
    EXPECT_FALSE(first.needs_full_layout);
    EXPECT_TRUE(first.changed_nodes.empty()) << ids_of(first.changed_nodes);
    EXPECT_EQ(layout_differences(page, copy), "");
    // The second run starts from what the first one wrote, so a small drift that builds up over
    // repeated relayouts would show here.
    const SubtreeRelayoutOutcome again = copy.relayout(root);
    EXPECT_TRUE(again.changed_nodes.empty()) << ids_of(again.changed_nodes);
    EXPECT_EQ(layout_differences(page, copy), "");
  }
}

TEST(RelayoutSubtreeTest, AChangeInsideASubtreeGivesTheWholeLayoutsResultAndMarksWhatMoved) {
  // One edit below a layout root, with the ids that must and must not be reported as changed.
  struct Case {
    std::string_view name;
    std::string_view root;
    std::string_view changed;  // the element whose height or width changes
    bool width;
    float value;
    std::vector<std::string_view> expect_marked;
    std::vector<std::string_view> expect_unmarked;
  };
  // In the first case the scroller's box stays 200 by 100, but its content range shrinks with
  // "tall", so it is marked too. In the second, narrowing the fixed item from 100 to 50 lets
  // "grow" go from 200 to 250 within the 300px container, which itself stays unmarked. In the
  // third, "first" grows from 10 to 25 and pushes "second" down by 15, while the parent keeps its
  // 60.
  const std::vector<Case> cases{
      {"scroll content shrinks", "scroller", "tall", false, 200.0f, {"tall", "scroller"}, {"abs", "after", "main"}},
      {"flex item narrows", "flex", "fixedw", true, 50.0f, {"fixedw", "grow"}, {"flex", "after"}},
      {"a block grows inside a fixed height", "fixedh", "first", false, 25.0f, {"first", "second"},
       {"fixedh", "after", "main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(kPage);
    (c.width ? page.style(c.changed).width : page.style(c.changed).height) = LengthPercentageAuto::px(c.value);
    // Copied after the style edit, so both pages carry the same change and differ only in how they
    // are laid out.
    Page whole = page;
    whole.lay_out();

    const SubtreeRelayoutOutcome outcome = page.relayout(c.root);
    EXPECT_FALSE(outcome.needs_full_layout);
    EXPECT_EQ(layout_differences(whole, page), "");
    for (std::string_view id : c.expect_marked) EXPECT_TRUE(outcome.changed_nodes.contains(page.id(id))) << id;
    for (std::string_view id : c.expect_unmarked) EXPECT_FALSE(outcome.changed_nodes.contains(page.id(id))) << id;
  }
}

TEST(RelayoutSubtreeTest, RebuildingPayloadsForTheSubtreeAndItsAncestorsEqualsRebuildingThemAll) {
  // Each change is inside the subtree relaid out; a change inside a paragraph shows in the paragraph's flow, so
  // the ancestors' payloads must follow.
  struct Case {
    std::string_view root;
    std::function<void(Page&)> change;
  };
  // The first two edits touch nodes rather than styles. Clearing the children of "em" unlinks its
  // text but leaves the text node in the document's node map, so the comparison still visits it.
  const std::vector<Case> cases{
      {"para", [](Page& page) { page.node("em").children.clear(); }},
      {"two", [](Page& page) { page.document.nodes.at(page.node("two").children.at(0)).kind.text = "2"; }},
      {"scroller", [](Page& page) { page.style("tall").height = LengthPercentageAuto::px(150.0f); }},
      {"fixedh", [](Page& page) { page.style("first").height = LengthPercentageAuto::px(5.0f); }},
      {"main", [](Page& page) { page.style("fixedw").width = LengthPercentageAuto::px(60.0f); }},
  };
  for (const Case& c : cases) {
    const std::string_view root = c.root;
    SCOPED_TRACE(root);
    Page page(kPage);
    c.change(page);
    // Copied after the change but before any relayout, so both payload scopes start from the same
    // stale records.
    Page whole_payloads = page;

    const testing::FixedAdvanceTextMeasurer measurer;
    const NodeId id = page.id(root);
    const NodeGeometry& node = geometry(page.document, id);
    // The root keeps the box it already has, and only its content is laid out again.
    const Rect given{node.x, node.y, node.width, node.height};
    const SizePassOutput results = [&] {
      const ViewDocumentLayoutHost host = build_subtree_host(page.document.nodes, id);
      const float margins = node.layout_fragment->margin_rect.width - node.layout_fragment->border_rect.width;
      // The size pass is given the room including the root's horizontal margins, since it takes
      // them off again. For "main", with 12 on each side, that adds 24 to the border width. The
      // fragment exists because the page was laid out whole before.
      return compute_sizes(host, given.width + margins, given.height, measurer);
    }();
    // Both calls get the same sizes and the same rectangle, so the payload scope is the one thing
    // that varies. This one uses the default scope.
    const SubtreeLayoutOutcome narrow =
        layout_subtree(page.document, page.paint, id, given, kWidth, kHeight, results);
    const SubtreeLayoutOutcome wide = layout_subtree(whole_payloads.document, whole_payloads.paint, id, given, kWidth,
                                                     kHeight, results, PayloadScope::WholeDocument);
    EXPECT_EQ(layout_differences(whole_payloads, page), "");
    // The wider rebuild must not report more nodes as changed than the narrow one.
    EXPECT_EQ(narrow.changed_nodes, wide.changed_nodes);
  }
}

TEST(RelayoutSubtreeTest, FallbacksLeaveTheDocumentAsItWas) {
  // Held const and copied in each block below, so it stays the reference for what the document
  // looked like before a refusal.
  const Page page(R"(<body><div id="outer" style="height:50px"><div><p id="pin" style="position:fixed;top:0">pinned</p></div></div>
    <div id="never"></div><div id="fixed-root" style="position:fixed;top:5px;left:5px;width:40px"><span>in</span></div>
    <div id="loose" style="height:40px"><div><span style="position:absolute;bottom:0">a</span></div></div>
    <div id="held" style="height:40px"><div style="position:relative"><span style="position:absolute;bottom:0">a</span></div></div></body>)");

  {
    Page copy = page;
    // The capture has to exist before the relayout, or the warning would be missed.
    const base::testing::LogCapture capture(kRelayoutLogger);
    const SubtreeRelayoutOutcome outcome = copy.relayout(NodeId{99});
    EXPECT_TRUE(outcome.needs_full_layout);
    EXPECT_TRUE(outcome.changed_nodes.empty());
    std::istringstream lines(capture.text());
    std::vector<std::string> warnings;
    // Other log lines may appear in the capture; just the ones with this message are counted, and
    // there must be exactly one.
    for (std::string line; std::getline(lines, line);) {
      if (line.find("relayout_subtree: layout root NodeId(99) not in ViewDocument") != std::string::npos) {
        warnings.push_back(line);
      }
    }
    ASSERT_EQ(warnings.size(), 1u) << capture.text();
    EXPECT_NE(warnings[0].find("warn"), std::string::npos);
    EXPECT_EQ(layout_differences(page, copy), "");
  }
  {
    // A fixed-positioned grandchild: refused before anything is written, even with a changed style below.
    Page copy = page;
    // The comparison looks at geometry and paint, not at styles, so this edit is not a difference
    // in itself; a written height of 77 would be.
    copy.style("pin").height = LengthPercentageAuto::px(77.0f);
    const SubtreeRelayoutOutcome outcome = copy.relayout("outer");
    EXPECT_TRUE(outcome.needs_full_layout);
    EXPECT_TRUE(outcome.changed_nodes.empty());
    EXPECT_EQ(layout_differences(page, copy), "");
  }
  {
    // An absolutely positioned grandchild against a containing block outside the subtree: refused, as laid out
    // alone it would be placed against the root. One that a box inside contains is laid out.
    Page copy = page;
    EXPECT_TRUE(copy.relayout("loose").needs_full_layout);
    EXPECT_EQ(layout_differences(page, copy), "");
    // The same copy serves for the second root, as the refusal before it was just shown to leave
    // the layout unchanged.
    EXPECT_FALSE(copy.relayout("held").needs_full_layout);
    EXPECT_EQ(layout_differences(page, copy), "");
  }
  {
    // A root never given a size.
    Page copy = page;
    NodeGeometry& never = copy.geometry("never");
    // An all-zero rectangle is what marks a root as never sized. The whole layout did give this
    // block a width, so it is cleared by hand.
    never.x = never.y = never.width = never.height = 0.0f;
    // Taken after the clearing; compared with the untouched page, the zeroed rectangle itself
    // would count as a difference.
    const Page before = copy;
    const SubtreeRelayoutOutcome outcome = copy.relayout("never");
    EXPECT_TRUE(outcome.needs_full_layout);
    EXPECT_EQ(layout_differences(before, copy), "");
  }
  {
    // A root that is itself fixed, with no fixed descendant, is laid out in place.
    Page copy = page;
    // The refusal for fixed boxes concerns descendants, because the root's own rectangle can be
    // worked out without laying out its ancestors.
    const SubtreeRelayoutOutcome outcome = copy.relayout("fixed-root");
    EXPECT_FALSE(outcome.needs_full_layout);
    EXPECT_EQ(layout_differences(page, copy), "");
  }
}

// A root in normal flow affects what surrounds it, so a new size cannot be settled inside the
// subtree alone.
TEST(RelayoutSubtreeTest, AStaticRootThatChangesSizeAsksForTheWholeLayout) {
  struct Case {
    float width;
    bool needs_full_layout;
  };
  // The middle case falls within the tolerance. It is still a real change: near 300 a float can
  // tell steps of about 0.00003 apart, so 300.00005 does not round to 300.
  for (const Case& c : {Case{300.5f, true}, Case{300.00005f, false}, Case{300.0f, false}}) {
    SCOPED_TRACE(c.width);
    Page page(R"(<body><div id="root" style="width:300px;height:20px;margin:0 7px"><div id="in">x</div></div></body>)");
    page.style("root").width = LengthPercentageAuto::px(c.width);
    const SubtreeRelayoutOutcome outcome = page.relayout("root");
    EXPECT_EQ(outcome.needs_full_layout, c.needs_full_layout);
    // The exact comparison is sound, because the value is the same literal as in the case. An
    // empty set is required for the unchanged width alone.
    if (c.width == 300.0f) {
      EXPECT_TRUE(outcome.changed_nodes.empty()) << ids_of(outcome.changed_nodes);
    }
  }
}

TEST(RelayoutSubtreeTest, AnAbsoluteRootBetweenBothInsetsTakesTheRoomTheyLeave) {
  Page page(R"(<body><div id="abs" style="position:absolute;left:10px;right:10%;margin:5px"><div id="in" style="height:10px"></div></div></body>)");
  NodeGeometry& abs = page.geometry("abs");
  abs.width = 123.0f;  // a stale width: the insets decide, not the previous box
  const SubtreeRelayoutOutcome outcome = page.relayout("abs");
  EXPECT_FALSE(outcome.needs_full_layout);
  EXPECT_FLOAT_EQ(page.geometry("abs").width, 700.0f);  // 800 - 10 - 80 - 5 - 5
  // The left inset of 10 plus the margin of 5.
  EXPECT_FLOAT_EQ(page.geometry("abs").x, 15.0f);
  // The content is laid out at the root's own width, not narrowed by its margins.
  EXPECT_FLOAT_EQ(page.geometry("in").width, 700.0f);
  // The box went from the stale 123 to 700, so the root itself has to be reported along with its
  // content.
  EXPECT_TRUE(outcome.changed_nodes.contains(page.id("abs")));
}

// The scroller is 100 high and "abs" starts 10 below its top. A height of 30 ends at 40, inside; a
// height of 200 ends at 210, outside. The limit is the padding box and not the present scroll
// range: "tall" already reaches 300, yet 210 still asks for the whole layout.
TEST(RelayoutSubtreeTest, AnAbsoluteRootThatOutgrowsItsScrollContainerAsksForTheWholeLayout) {
  struct Case {
    std::string_view name;
    float height;
    bool needs_full_layout;
  };
  for (const Case& c : {Case{"grows inside", 30.0f, false}, Case{"grows past the padding box", 200.0f, true},
                        Case{"unchanged", 20.0f, false}}) {
    SCOPED_TRACE(c.name);
    Page page(kPage);
    page.style("abs").height = LengthPercentageAuto::px(c.height);
    const SubtreeRelayoutOutcome outcome = page.relayout("abs");
    EXPECT_EQ(outcome.needs_full_layout, c.needs_full_layout);
    // Holds in every case: unlike the early refusals, this request comes after the root has been
    // laid out, so its new height is already written.
    EXPECT_FLOAT_EQ(page.geometry("abs").height, c.height);
  }
  // Shrinking back inside from outside leaves the old, larger range stale too.
  Page page(kPage);
  page.style("abs").height = LengthPercentageAuto::px(200.0f);
  // Makes the taller box the laid-out state, ending at 210, so that the relayout below sees a root
  // that was outside and is now inside.
  page.lay_out();
  page.style("abs").height = LengthPercentageAuto::px(20.0f);
  EXPECT_TRUE(page.relayout("abs").needs_full_layout);
}

TEST(RelayoutSubtreeTest, PositionedRootWidthFromStyleContentAndLimits) {
  // Makes an absolute block with 5 of padding on each side, a frame of 10. The edit runs last, so
  // a case can also override these defaults.
  const auto style_with = [](auto&& edit) {
    css::ComputedStyle style = css::ComputedStyle::default_value();
    style.display = css::Display::Block;
    style.position = css::PositionKind::Absolute;
    style.padding.left = style.padding.right = css::LengthPercentage::px(5.0f);
    edit(style);
    return style;
  };
  struct Case {
    std::string_view name;
    css::ComputedStyle style;
    float available;
    float expected;
  };
  // Worked through with the frame of 10: 100 gives 110; 50% of 400 is 200 and gives 210; 300 is
  // cut to 120 and gives 130. A width of 10 passes the maximum of 50, is raised to the minimum of
  // 90 and gives 100. 900 would give 910 but is cut to the 500 available. With no width, content
  // or padding the result would be 0, and it is raised to 1.
  const std::vector<Case> cases{
      {"content-box width gets its frame", style_with([](auto& s) { s.width = LengthPercentageAuto::px(100.0f); }),
       500.0f, 110.0f},
      {"border-box width is the border box",
       style_with([](auto& s) {
         s.width = LengthPercentageAuto::px(100.0f);
         s.box_sizing = css::BoxSizing::BorderBox;
       }),
       500.0f, 100.0f},
      {"percentage of the available width", style_with([](auto& s) { s.width = LengthPercentageAuto::percent(50.0f); }),
       400.0f, 210.0f},
      {"max-width limits, with the frame under content-box",
       style_with([](auto& s) {
         s.width = LengthPercentageAuto::px(300.0f);
         s.max_width = LengthPercentageAuto::px(120.0f);
       }),
       500.0f, 130.0f},
      {"min-width wins over max-width",
       style_with([](auto& s) {
         s.width = LengthPercentageAuto::px(10.0f);
         s.min_width = LengthPercentageAuto::px(90.0f);
         s.max_width = LengthPercentageAuto::px(50.0f);
       }),
       500.0f, 100.0f},
      {"never wider than the room", style_with([](auto& s) { s.width = LengthPercentageAuto::px(900.0f); }), 500.0f,
       500.0f},
      {"never below 1", style_with([](auto& s) { s.padding.left = s.padding.right = css::LengthPercentage::px(0.0f); }),
       500.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewDocument document;
    // A document of one node built by hand. The style stage never runs on it, so the node's style
    // is exactly the one in the case.
    document.root = document.allocate_node_id();
    document.emplace_node(document.root, NodeKind::element(), ElementTag(TagKind::Div)).computed_style = c.style;
    const ViewDocumentLayoutHost host = build_subtree_host(document.nodes, document.root);
    const testing::FixedAdvanceTextMeasurer measurer;
    EXPECT_FLOAT_EQ(positioned_root_width(host, document.root, c.available, measurer), c.expected);
  }

  // Without a width the root shrinks to its text, plus the frame.
  Page page(R"(<body><div id="abs" style="position:absolute;padding:0 5px">wide words</div></body>)");
  const ViewDocumentLayoutHost host = build_subtree_host(page.document.nodes, page.id("abs"));
  const testing::FixedAdvanceTextMeasurer measurer;
  const float shrunk = positioned_root_width(host, page.id("abs"), 500.0f, measurer);
  // More than 10 means the text adds to the padding, and less than 500 means the root did not
  // simply take the room offered.
  EXPECT_GT(shrunk, 10.0f);
  EXPECT_LT(shrunk, 500.0f);
  // The whole layout must agree with the function called on its own, or a relayout would resize an
  // unchanged root.
  EXPECT_FLOAT_EQ(shrunk, page.geometry("abs").width);
}

TEST(NodeTextFragmentsTest, ATextNodeWithoutMeasuredFragmentsIsOnePieceOfItsCollapsedText) {
  Page page(R"(<body><div id="d">x</div></body>)");
  ViewNode& text = page.document.nodes.at(page.node("d").children.at(0));
  // Spaces at the start, in the middle and at the end, so that collapsing and keeping them give
  // different texts.
  text.kind.text = "  two   words ";
  // An empty size result holds no measured fragments for the node, which forces the single-piece
  // answer.
  const SizePassOutput none;
  struct Case {
    css::WhiteSpace white_space;
    float width;
    std::vector<PositionedTextFragment> expected;
  };
  // The piece takes its width from the node's border box. Under Normal the text becomes "two
  // words", and under Pre its spaces stay. A width of 0.00005 counts as none and gives an empty
  // list.
  const std::vector<Case> cases{
      {css::WhiteSpace::Normal, 80.0f, {{0.0f, 0.0f, 80.0f, 0.0f, "two words"}}},
      {css::WhiteSpace::Pre, 80.0f, {{0.0f, 0.0f, 80.0f, 0.0f, "  two   words "}}},
      {css::WhiteSpace::Normal, 0.00005f, {}},
  };
  for (const Case& c : cases) {
    text.computed_style.make_mut().text.white_space = c.white_space;
    // The fragment is there to write to because the page was laid out in the constructor.
    mutable_geometry(page.document, text.node_id).layout_fragment->border_rect.width = c.width;
    EXPECT_EQ(node_text_fragments(page.document, none, text.node_id), c.expected);
  }
  mutable_geometry(page.document, text.node_id).layout_fragment.reset();
  // A text node without a layout fragment has an empty list, whereas an element or an unknown id
  // gives no value. Callers can thus tell "no text shown" from "not a text node".
  EXPECT_EQ(node_text_fragments(page.document, none, text.node_id), std::vector<PositionedTextFragment>{});
  EXPECT_EQ(node_text_fragments(page.document, none, page.id("d")), std::nullopt);
  EXPECT_EQ(node_text_fragments(page.document, none, NodeId{999}), std::nullopt);
}

}  // namespace
}  // namespace morva::web
