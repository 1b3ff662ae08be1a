// The web input trace's lines: node descriptions and the context-menu search, the hover and wheel lines written by
// pointer moves and wheel steps over a page, and the paint probe of an open menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "morva-scene/input/web_input.h"
#include "morva-scene/input/web_input_trace.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/paint/paint_output.h"
#include "page_input_fixture.h"

namespace morva::scene {
namespace {

// A runner whose trace is on and keeps every line.
class TracingRunner final : public WebInputHost {
 public:
  InputClock::time_point now() override { return {}; }
  // Ticks do nothing here, so the trace lines checked below come from the input calls themselves
  // and not from events delivered to a page.
  TickStats run_tick() override { return {}; }
  bool run_media_control(const std::string&, const MediaControlAction&) override { return false; }
  void refresh_hit_geometry() override {}
  void request_frame() override {}
  void reset_caret_blink() override {}
  bool trace_enabled() override { return true; }
  void trace(std::string_view line) override { lines.emplace_back(line); }
  std::string flush_probes(std::string_view) override { return {}; }
  bool page_scripts() override { return false; }
  // Answers with the same `geometry` whichever node is asked about; a test sets that field to
  // choose what the hover line can report.
  TraceElementGeometry trace_element_geometry(web::NodeId) override { return geometry; }

  TraceElementGeometry geometry;
  std::vector<std::string> lines;

  // Returns copies in the order written, so a list fetched before a further move doesn't grow and
  // has to be fetched again.
  [[nodiscard]] std::vector<std::string> starting(std::string_view head) const {
    std::vector<std::string> out;
    std::ranges::copy_if(lines, std::back_inserter(out), [&](const std::string& l) { return l.starts_with(head); });
    return out;
  }
};

class TraceTest : public ::testing::Test {
 protected:
  // The runner is not replaced, so `lines` and `geometry` carry over from one load to the next.
  // After a second load, tests read the last matching line and not the first.
  void load(const std::string& html) {
    page_ = testing::page_from_html(html);
    input_ = std::make_unique<WebInput>(runner_);
    geometry_.rebuild(*page_->document().borrow(), *page_->paint().borrow(), {});
  }
  WebInputFrame frame() {
    WebInputFrame f{.page = page_.get(), .viewport = {0, 0, 800, 600}, .scale_factor = 1, .scroll = {},
                    .geometry = &geometry_};
    f.viewport_scroll = &page_->scroll;
    // The content is exactly as large as the 800x600 viewport, which leaves the page itself no
    // distance to scroll.
    f.content_size = {800, 600};
    return f;
  }
  std::string probe() {
    // Both borrows are held to the end of the function, because the probe gets a plain pointer to
    // the document.
    const auto document = page_->document().borrow();
    const auto paint = page_->paint().borrow();
    const web::PaintOutput output = web::build_paint_output(*document, *paint, {});
    const std::vector<web::HitTestRect> hits = web::build_hit_test_rects(*document, *paint);
    return menu_paint_probe(&*document, *output.stream.commands, hits);
  }

  // Declared before `input_`, and so destroyed after it, since the input is given a reference to
  // this runner.
  TracingRunner runner_;
  std::unique_ptr<Page> page_;
  std::unique_ptr<WebInput> input_;
  PageGeometry geometry_;
};

TEST_F(TraceTest, NodesAreDescribedByTheirMenuAttributesInOrderAndOnlyExactMenuMarkersCountAsMenus) {
  load("<body><div id=plain></div>"
       "<div id=item role=menuitem data-probe-context-menu-content=TRUE aria-expanded=true data-slot=s"
       " title=ignored></div></body>");
  {
    // The borrow ends before the next load drops the page that owns the document.
    const auto document = page_->document().borrow();
    const web::NodeId plain = testing::node_id(*page_, "plain");
    const web::NodeId item = testing::node_id(*page_, "item");
    // The `id` attribute is among the described ones; nothing else of a bare div is.
    EXPECT_EQ(describe_trace_node("7", *document->node(plain)), "node=7 tag=div attrs=[id=plain]");
    // The attributes come out in the trace's own order, not the markup's: `data-slot` is written
    // last in the HTML but printed second. `title` is not among the described ones and is dropped.
    EXPECT_EQ(describe_trace_node(std::to_string(item), *document->node(item)),
              "node=" + std::to_string(item) +
                  " tag=div attrs=[id=item data-slot=s role=menuitem aria-expanded=true "
                  "data-probe-context-menu-content=TRUE]");
    // Neither marker matches exactly: the role is `menuitem` and not `menu`, and the probe
    // attribute's value is `TRUE` and not `true`.
    EXPECT_EQ(find_context_menu_node(*document), std::nullopt);
  }

  load("<body><div id=a data-probe-context-menu-content=true></div></body>");
  // Either marker is enough alone: the probe attribute here, the role in the next page.
  EXPECT_EQ(find_context_menu_node(*page_->document().borrow()), testing::node_id(*page_, "a"));
  load("<body><ul id=m role=menu></ul></body>");
  EXPECT_EQ(find_context_menu_node(*page_->document().borrow()), testing::node_id(*page_, "m"));
}

TEST_F(TraceTest, AMoveOverEmptySpaceIsANoHitAndAnEntryWithoutARuntimeOrRecordSaysSo) {
  load("<body style='margin:0'><div id=box style='width:100px;height:50px;background:red'></div></body>");
  // The box ends at (100,50), so this point meets nothing that can be hit.
  input_->cursor_moved(frame(), 500.0, 400.0);
  std::vector<std::string> hover = runner_.starting("hover ");
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_EQ(hover[0], "hover scene=(500.0,400.0) no-hit topmost=none");

  // The pointer is now over the box, but `geometry.runtime` is still false, so the line names the
  // element and gives no measurements.
  input_->cursor_moved(frame(), 10.0, 10.0);
  hover = runner_.starting("hover ");
  ASSERT_EQ(hover.size(), 2u);
  const std::string box = testing::node_text(*page_, "box");
  EXPECT_TRUE(hover[1].starts_with("hover scene=(10.0,10.0) no-runtime topmost=<div#box> node=" + box))
      << hover[1];

  // With a runtime but no rect, the line has to say that the rect is missing instead of printing
  // zeros that look like a real one.
  runner_.geometry.runtime = true;
  input_->cursor_moved(frame(), 12.0, 10.0);
  EXPECT_NE(runner_.lines.back().find("node=" + box + " gbcr=missing topmost="), std::string::npos);

  // The rect starts at (0,0), so the position relative to it equals the client position,
  // (20.5,10.0). The vertical scroll of 4 is reported but not added to either.
  runner_.geometry.rect = js::LayoutRect{.x = 0, .y = 0, .width = 100, .height = 50, .scroll_top = 4};
  input_->cursor_moved(frame(), 20.5, 10.0);
  EXPECT_NE(runner_.starting("hover ").back().find("node=" + box +
                                                   " gbcr=(0.0,0.0 100.0x50.0) scroll=(0.0,4.0) client=(20.5,10.0)"
                                                   " recharts_rel=(20.5,10.0)"),
            std::string::npos);
}

TEST_F(TraceTest, AWheelStepListsTheScrollContainersAndWithoutAnyNamesNone) {
  load("<body style='margin:0'><div style='width:100px;height:50px'></div></body>");
  // A wheel step carries no position, so the pointer must be placed first.
  input_->cursor_moved(frame(), 10.0, 10.0);
  (void)input_->mouse_wheel(frame(), wheel_step_from_notches(0, -1));
  std::vector<std::string> wheel = runner_.starting("wheel ");
  ASSERT_EQ(wheel.size(), 1u);
  // One notch down is printed as 100 pixels. The horizontal part is a negative zero, which is why
  // the expected text has "-0.0".
  EXPECT_EQ(wheel[0], "wheel scene=(10.0,10.0) delta=(-0.0,-100.0) target=none candidates=[no-scroll-containers]");

  // Two containers, the inner one scrolled by its parent: its test point moves by the parent's offset.
  load("<body style='margin:0'><div id=outer style='width:200px;height:100px;overflow:auto'>"
       "<div id=inner style='width:100px;height:300px;overflow:auto'><div style='height:900px'></div></div>"
       "</div></body>");
  const std::string outer = testing::node_text(*page_, "outer");
  const std::string inner = testing::node_text(*page_, "inner");
  WebScrollRegistry registry;
  // The last four numbers are client size and content size: 200x100 showing 200x300. That leaves
  // 200 px of vertical travel, enough for the offset of 30 set below.
  ScrollState outer_state = ScrollState::make({0, 0, 200, 100}, {0, 0, 200, 100}, 200, 100, 200, 300);
  outer_state.overflow_x = css::OverflowKind::Hidden;
  outer_state.set_offset(0, 30);
  registry.view_scroll_states[outer].state = outer_state;
  // Equal widths of 100 leave no horizontal travel, while 900 px of content in 300 px leaves 600
  // vertically, hence `can=(false,true)` in the trace.
  registry.view_scroll_states[inner].state = ScrollState::make({0, 0, 100, 300}, {0, 0, 100, 300}, 100, 300, 100, 900);
  WebInputFrame f = frame();
  f.scroll_registry = &registry;
  // Loading the second page made a new input, which has not yet seen a pointer position.
  input_->cursor_moved(f, 10.0, 10.0);
  (void)input_->mouse_wheel(f, wheel_step_from_notches(0, -1));
  const std::string line = runner_.starting("wheel ").back();
  // The outer container is scrolled by 30, so the point (10,10) is tested against the inner one at
  // (10,10+30) = (10,40).
  EXPECT_NE(line.find("node=" + inner + " rect=(0,0 100x300) anc=(0,30) test=(10,40) in=true can=(false,true) "
                      "content=(100x900) client=(100x300)"),
            std::string::npos)
      << line;
  // A container's own offset doesn't count towards its test point, just those of its ancestors:
  // the outer one is scrolled by 30 but still tested at (10,10).
  EXPECT_NE(line.find("node=" + outer + " rect=(0,0 200x100) anc=(0,0) test=(10,10) in=true can=(false,true)"),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" || "), std::string::npos);
  // The innermost container under the point is the hovered one.
  EXPECT_NE(line.find("target=node=" + inner + " client=(100x300) content=(100x900) offset=(0,0)"), std::string::npos)
      << line;
}

TEST_F(TraceTest, TheMenuProbeShowsFiveOutermostAncestorsRootFirstAndCutsLongTextRuns) {
  // The menu has seven ancestors, html, body and a1 to a5, two more than the probe shows.
  load("<body><div id=a1><div id=a2><div id=a3><div id=a4><div id=a5>"
       "<div id=menu role=menu style='position:absolute;z-index:3;background:rgba(0,0,255,0.5);width:80px'>"
       "<span>" + std::string(60, 'x') + "</span></div></div></div></div></div></div></body>");
  const std::string text = probe();
  const std::string menu = testing::node_text(*page_, "menu");
  ASSERT_TRUE(text.starts_with("menu=node=" + menu + " tag=div attrs=[id=menu role=menu] ancestors=[")) << text;
  // Cuts out what stands between the brackets; 11 is the length of "ancestors=[".
  const std::string ancestors = text.substr(text.find("ancestors=[") + 11, text.find("] commands=[") - text.find("ancestors=[") - 11);
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    // Splits at " <- ", four characters long. The last part has no separator after it, so it takes
    // the rest of the string and ends the loop.
    const std::size_t next = ancestors.find(" <- ", at);
    parts.push_back(ancestors.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 4;
  }
  ASSERT_EQ(parts.size(), 5u) << ancestors;
  EXPECT_TRUE(parts[0].find(" tag=html ") != std::string::npos) << parts[0];
  EXPECT_TRUE(parts[1].find(" tag=body ") != std::string::npos) << parts[1];
  // Counting from the root gives html, body, a1, a2, a3. The ones left out, a4 and a5, are those
  // nearest the menu.
  EXPECT_TRUE(parts[4].find("attrs=[id=a3]") != std::string::npos) << parts[4];
  EXPECT_NE(parts[0].find(" pos=Static z=None box=("), std::string::npos);
  EXPECT_NE(parts[0].find(" transform=0 translate=None"), std::string::npos);
  // The menu's own records: its layer and fill (half transparent), then the run cut at 48 bytes.
  EXPECT_NE(text.find("layer node=" + menu + " tag=div"), std::string::npos) << text;
  // An alpha of 0.5 is 127.5 out of 255, which is expected to round up to 128.
  EXPECT_NE(text.find(" a=128"), std::string::npos) << text;
  EXPECT_NE(text.find("'" + std::string(48, 'x') + "...'"), std::string::npos) << text;
  // The menu has no left or top, so it stays where the flow would put it, inside body's default
  // margin of 8 px.
  EXPECT_NE(text.find("hit node=" + menu + " tag=div attrs=[id=menu role=menu] rect=(8.0,8.0 80.0x16.0) z=3"), std::string::npos) << text;

  load("<body><div id=x></div></body>");
  // A page without a menu and a missing document give different answers, so a reader of the trace
  // can tell them apart.
  EXPECT_EQ(probe(), "no-menu-nodes");
  EXPECT_EQ(menu_paint_probe(nullptr, {}, {}), "no-web-view-doc");
}

TEST(TraceFormTest, TransformStepsAndValueNames) {
  const std::vector<web::TransformOp> steps = {
      {web::TransformOpKind::Translate, {10, 0.5f}},
      {web::TransformOpKind::Rotate, {1.5f}},
      {web::TransformOpKind::Scale, {2, 2}},
      {web::TransformOpKind::Matrix, {1, 0, 0, 1, 5, 6}},
  };
  // Whole numbers keep one decimal, and the matrix is printed as a flat list of its six values in
  // the order given.
  EXPECT_EQ(format_transform_steps(steps),
            "[Translate { x: 10.0, y: 0.5 }, Rotate { radians: 1.5 }, Scale { x: 2.0, y: 2.0 }, "
            "Matrix { m: [1.0, 0.0, 0.0, 1.0, 5.0, 6.0] }]");
  EXPECT_EQ(format_transform_steps({}), "[]");
  EXPECT_EQ(position_name(css::PositionKind::Sticky), "Sticky");
  EXPECT_EQ(overflow_name(css::OverflowKind::Clip), "Clip");
}

}  // namespace
}  // namespace morva::scene
