// The runtime host a scene handler reaches the window through: document edits and hit tests, and a live web page's
// hit geometry and nodes behind it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "morva-scene/input/page_geometry.h"
#include "morva-scene/page/navigation/runtime_host.h"
#include "morva-scene/window/input/scene_page_host.h"
#include "page_input_fixture.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {
namespace {

ir::IrViewDocument view_named(const std::string& id) {
  ir::IrViewDocument view;
  view.view_id = id;
  return view;
}

TEST(RuntimeHostTest, AnEditForAnotherDocumentChangesNothing) {
  LiveViewDocument view(view_named("a"));
  LiveDataDocument data(ir::DataDocument{"data-a", {}, {}, {}});
  RuntimeHost::Parts parts;
  parts.document_key = "https://b.test/";
  parts.live_view = &view;
  parts.live_data = &data;
  RuntimeHost host(parts);
  const auto stale = host.apply_document_edit("https://a.test/", view_named("edited"), ir::DataDocument{});
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error().message(), "The active document changed before the edit was applied");
  EXPECT_EQ(view.borrow()->view_id, "a");
  EXPECT_EQ(data.borrow()->document_id, "data-a");
  EXPECT_FALSE(host.documents_replaced());

  ASSERT_TRUE(host.apply_document_edit("https://b.test/", view_named("edited"), ir::DataDocument{"d2", {}, {}, {}}));
  EXPECT_EQ(view.borrow()->view_id, "edited");
  EXPECT_EQ(data.borrow()->document_id, "d2");
  EXPECT_TRUE(host.documents_replaced());
  EXPECT_TRUE(host.documents().has_value());

  RuntimeHost no_key(RuntimeHost::Parts{});
  EXPECT_FALSE(no_key.apply_document_edit("", view_named("x"), {}).has_value()) << "no current URL differs from all";
}

TEST(RuntimeHostTest, MissingDocumentsGiveNoneAndTheirOwnErrors) {
  LiveViewDocument view(view_named("a"));
  RuntimeHost::Parts parts;
  parts.document_key = "k";
  parts.live_view = &view;
  RuntimeHost host(parts);
  EXPECT_FALSE(host.documents().has_value());
  EXPECT_EQ(host.apply_document_edit("k", {}, {}).error().message(), "This host has no live web data");
  parts.live_view = nullptr;
  RuntimeHost bare(parts);
  EXPECT_EQ(bare.apply_document_edit("k", {}, {}).error().message(), "This host has no live web document");
  // Borrows end with the answer: the documents can be written afterwards.
  (void)host.documents();
  *view.borrow_mut() = view_named("b");
  EXPECT_FALSE(host.changed());
  (void)host.scene_context_mut();
  EXPECT_TRUE(host.changed());
}

TEST(RuntimeHostTest, HitTestsAreInTheHostRectangleAndComeBackInWindowCoordinates) {
  std::vector<std::pair<float, float>> asked;
  const std::unordered_map<std::string, ElementRect> rects{{"band", ElementRect{0, 300, 40, 20, 0}}};
  RuntimeHost::Parts parts;
  parts.viewport.rect = HostRect{100, 50, 200, 400};
  parts.viewport.scroll_y = 300;
  parts.element_rects = &rects;
  parts.page_hit_test = [&](float x, float y) -> std::optional<PageHit> {
    asked.emplace_back(x, y);
    if (y < 320) return std::nullopt;
    return PageHit{"7", std::uint32_t{7}, HostRect{0, 320, 80, 20}};
  };
  RuntimeHost host(parts);
  EXPECT_FALSE(host.web_hit_test(300, 60).has_value()) << "the right edge is outside";
  EXPECT_FALSE(host.web_hit_test(150, 450).has_value()) << "the bottom edge is outside";
  EXPECT_FALSE(host.web_hit_test(99, 60).has_value());

  // 10 px below the host's top with the page scrolled by 300: the document at y = 310, not a page hit, so the
  // topmost rectangle-table entry holding the point.
  const auto from_table = host.web_hit_test(100, 60);
  ASSERT_TRUE(from_table.has_value()) << "the left and top edges are inside";
  EXPECT_EQ(asked.back(), (std::pair<float, float>{0, 310}));
  EXPECT_EQ(from_table->id, "band");
  EXPECT_EQ(from_table->rect, (HostRect{100, 50, 40, 20}));
  const auto page_hit = host.web_hit_test(110, 80);
  ASSERT_TRUE(page_hit.has_value());
  EXPECT_EQ(page_hit->id, "7");
  EXPECT_EQ(std::get<std::uint32_t>(page_hit->node), 7u);
  EXPECT_EQ(page_hit->rect, (HostRect{100, 70, 80, 20})) << "300 px higher than in the document";
}

TEST(RuntimeHostTest, TheRectangleTableGivesTheHighestStackingOrder) {
  const std::unordered_map<std::string, ElementRect> rects{
      {"low", ElementRect{0, 0, 50, 50, 1}}, {"high", ElementRect{10, 10, 20, 20, 5}}};
  RuntimeHost::Parts parts;
  parts.viewport.rect = HostRect{0, 0, 100, 100};
  parts.element_rects = &rects;
  RuntimeHost host(parts);
  EXPECT_EQ(host.web_hit_test(15, 15)->id, "high");
  EXPECT_EQ(std::get<std::string>(host.web_hit_test(15, 15)->node), "high");
  EXPECT_EQ(host.web_hit_test(40, 40)->id, "low");
  EXPECT_EQ(host.web_hit_test(30, 30)->id, "low") << "right and bottom edges of an entry are outside it";
  EXPECT_FALSE(host.web_hit_test(60, 60).has_value());
}

// A window point over a laid-out page: to the document with the page's scroll, through its scroll containers'
// offsets, to the topmost element there, whose record carries its computed style.
TEST(RuntimeHostTest, APagesHitGeometryAnswersWithItsNodeAndTheNodesRecord) {
  const auto page = testing::page_from_html(
      "<body style='margin:0'>"
      "<div id=top style='height:200px;background-color:#ff0000'></div>"
      "<div id=box style='width:300px;height:100px;overflow:auto'>"
      "<div id=spacer style='height:150px'></div><div id=inner style='height:40px;opacity:0.5'></div>"
      "<div style='height:300px'></div></div>"
      "<div id=ghost style='height:50px;pointer-events:none'></div>"
      "</body>");
  PageGeometry geometry;
  geometry.rebuild(*page->document().borrow(), *page->paint().borrow(), {});
  geometry.set_container_offset(testing::node_id(*page, "box"), {0, 120});
  RuntimeHost::Parts parts;
  parts.viewport.rect = HostRect{0, 40, 800, 560};  // the page viewport below a 40 px band of the window
  parts.viewport.scroll_y = 150;
  parts.page_hit_test = [&](float x, float y) { return page_hit_at(geometry.hit(), geometry.scroll(), x, y); };
  parts.page_node = [&](std::string_view id) { return page_node_record(*page->document().borrow(), id); };
  RuntimeHost host(parts);

  // Window y 50 is the document's 160: the first block.
  const auto top = host.web_hit_test(10, 50);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->id, testing::node_text(*page, "top"));
  EXPECT_EQ(std::get<std::uint32_t>(top->node), testing::node_id(*page, "top"));
  EXPECT_EQ(top->rect, (HostRect{0, -110, 800, 200})) << "document y 0, 150 px scrolled, 40 px down the window";
  // Window y 100 is the document's 210, inside the container scrolled by 120: its content's 130, still in the
  // spacer; the inner block (150 to 190 in the content) shows from window y 200 + 150 - 120 - 150 + 40 = 120.
  EXPECT_EQ(host.web_hit_test(10, 100)->id, testing::node_text(*page, "spacer"));
  const auto inner = host.web_hit_test(10, 130);
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->id, testing::node_text(*page, "inner"));
  EXPECT_EQ(inner->rect.y, 120);
  EXPECT_EQ(inner->rect.height, 40);
  // A box without pointer input is never the hit (window y 200 is the document's 310, in it).
  const auto behind = host.web_hit_test(10, 200);
  ASSERT_TRUE(behind.has_value());
  EXPECT_NE(behind->id, testing::node_text(*page, "ghost"));

  const std::optional<ir::IrViewNode> record = host.web_node(inner->id);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->id, inner->id);
  EXPECT_EQ(record->kind, ir::ViewNodeKind::FlexContainer);
  EXPECT_EQ(record->server_props.at("html_id"), "inner");
  EXPECT_FLOAT_EQ(record->computed_style.opacity, 0.5f);
  EXPECT_EQ(host.web_node(top->id)->computed_style.background_color, css::Color::rgba(255, 0, 0));
  for (const std::string_view id : {"", "top", "999999", "+1", "01"}) {
    EXPECT_FALSE(host.web_node(id).has_value()) << id;
  }
  EXPECT_FALSE(RuntimeHost(RuntimeHost::Parts{}).web_node(inner->id).has_value()) << "no page";
}

// A page node's box as the picker highlights it: where the window shows it, as the page's own layout reads see
// it (getBoundingClientRect is in viewport coordinates), with the page scrolled, a container inside it scrolled
// and a fixed box that stays put; the layout's box of the scrolled one is elsewhere.
TEST(RuntimeHostTest, APageNodesBoxIsWhereTheWindowShowsIt) {
  auto runner = testing::runner_showing(
      "<body style='margin:0'>"
      "<div id=bar style='position:fixed;left:300px;top:20px;width:100px;height:30px'></div>"
      "<div style='height:100px'></div>"
      "<div id=box style='width:200px;height:100px;overflow:auto'>"
      "<div style='height:150px'></div><div id=inner style='height:40px'></div><div style='height:300px'></div>"
      "</div><div style='height:2000px'></div>"
      "<script>window.box_of = (id) => { const r = document.getElementById(id).getBoundingClientRect();"
      " return [r.x, r.y, r.width, r.height].join(' '); };</script></body>");
  RunnerState& state = *runner->state;
  const auto settle = [&] {
    for (int i = 0; i < 3; ++i) {
      state.about_to_wait_js_tick();
      state.frame_needed = true;
      state.handle_redraw();
    }
  };
  settle();
  ASSERT_NE(testing::eval(*runner, "document.getElementById('box').scrollTo(0, 120); scrollTo(0, 60); 'ok'"),
            "threw");
  settle();
  ASSERT_EQ(testing::eval(*runner, "String(scrollY)"), "60");
  // The page's own hit test finds the fixed bar where it shows, over the block scrolled under it.
  EXPECT_EQ(testing::eval(*runner, "document.elementFromPoint(310, 30).id"), "bar");

  RuntimeHost host(state.scene_host_parts());
  const HostRect viewport = host.viewport().rect;
  for (const std::string id : {"inner", "bar", "box"}) {
    SCOPED_TRACE(id);
    const std::optional<HostRect> box = host.web_node_box(testing::node_text(*state.page, id));
    ASSERT_TRUE(box.has_value());
    // Back in viewport coordinates, to compare with the page's own reading.
    std::string shown = testing::eval(*runner, "box_of('" + id + "')");
    const HostRect in_viewport{box->x - viewport.x, box->y - viewport.y, box->width, box->height};
    EXPECT_EQ(fmt::format("{} {} {} {}", in_viewport.x, in_viewport.y, in_viewport.width, in_viewport.height),
              shown);
  }
  // Inside the container scrolled by 120 and the page scrolled by 60: 100 + 150 - 120 - 60 down the viewport,
  // not where its layout put it in the page.
  const std::string inner = testing::node_text(*state.page, "inner");
  EXPECT_FLOAT_EQ(host.web_node_box(inner)->y - viewport.y, 70);
  for (const std::string_view id : {"", "inner", "999999", "01"}) {
    EXPECT_FALSE(host.web_node_box(id).has_value()) << id;
  }
  EXPECT_FALSE(RuntimeHost(RuntimeHost::Parts{}).web_node_box(inner).has_value()) << "no page";
}

// The page's element snapshot: the element tree without text, each element's view kind and its node's own style
// record, and border boxes in document coordinates.
TEST(RuntimeHostTest, APagesElementSnapshotHoldsItsElementTreeStylesAndBoxes) {
  const auto page = testing::page_from_html(
      "<body style='margin:0'>"
      "<div id=a style='height:50px;padding:8px'>text<input id=field></div>"
      "<svg id=pic width=20 height=20><rect width=5 height=5></rect></svg>"
      "</body>");
  const auto document = page->document().borrow();
  const PageSnapshot snapshot = snapshot_page_elements(*document);
  EXPECT_EQ(snapshot.root, std::to_string(document->root));
  const std::string a = testing::node_text(*page, "a");
  const std::string field = testing::node_text(*page, "field");
  const std::string pic = testing::node_text(*page, "pic");
  ASSERT_TRUE(snapshot.elements.contains(a));
  const PageElement& block = snapshot.elements.at(a);
  EXPECT_EQ(block.kind, ir::ViewNodeKind::FlexContainer);
  EXPECT_EQ(block.children, std::vector<std::string>{field}) << "text nodes are not rows";
  EXPECT_TRUE(block.style.shares_record_with(document->node(testing::node_id(*page, "a"))->computed_style))
      << "the style is shared, not copied";
  EXPECT_EQ(block.style->padding.top, css::LengthPercentage::px(8));
  EXPECT_EQ(snapshot.elements.at(field).kind, ir::ViewNodeKind::InputBox);
  EXPECT_EQ(snapshot.elements.at(pic).kind, ir::ViewNodeKind::Image);
  EXPECT_TRUE(snapshot.elements.at(pic).children.empty()) << "an svg's shapes are its picture, not its children";
  const ElementRect& box = snapshot.rects.at(a);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.height, 66) << "the border box, padding included";
  EXPECT_GE(snapshot.rects.at(pic).y, 66) << "below the block";
  // Every element down from the document node is reachable through the children lists.
  std::size_t reached = 0;
  std::vector<std::string> pending{snapshot.root};
  while (!pending.empty()) {
    const std::string id = pending.back();
    pending.pop_back();
    ++reached;
    for (const std::string& child : snapshot.elements.at(id).children) pending.push_back(child);
  }
  EXPECT_EQ(reached, snapshot.elements.size());
}

}  // namespace
}  // namespace morva::scene
