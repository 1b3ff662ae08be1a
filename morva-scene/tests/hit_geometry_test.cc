// The page's hit geometry between layouts (boxes moved by the scrolling since the build, fixed and sticky boxes,
// boxes that take no pointer input), the hit target read from the layout records, and the layout-read records
// and style texts one layout leaves for scripts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <map>
#include <string>
#include <vector>

#include "morva-scene/input/hit_target.h"
#include "morva-scene/input/page_geometry.h"
#include "morva-scene/page/services/document_geometry.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/sticky_position.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/runtime/commit/commit_node_sets.h"
#include "page_input_fixture.h"

namespace morva::scene {
namespace {

using testing::node_id;
using zog::draw::Vec2;

struct Laid {
  std::unique_ptr<Page> page;
  PageGeometry geometry;
};

std::unique_ptr<Laid> lay_out(const std::string& html) {
  auto laid = std::make_unique<Laid>();
  laid->page = testing::page_from_html(html);
  laid->geometry.rebuild(*laid->page->document().borrow(), *laid->page->paint().borrow(), {});
  return laid;
}

std::optional<web::NodeId> hit_node(const PageGeometry& geometry, Vec2 point, const WebScrollContext& scroll) {
  const std::optional<WebHit> hit = first_hit(geometry.hit(), point, scroll);
  if (!hit) return std::nullopt;
  return hit->rect.node_id;
}

// ---- Hit geometry moved by scrolling ----

constexpr const char* kScrolled =
    "<body style='margin:0'>"
    "<div id=box style='width:300px;height:200px;overflow:auto'>"
    "<div style='height:150px'></div><div id=child style='width:100px;height:40px'></div>"
    "<div style='height:400px'></div></div>"
    "<div id=fixed style='position:fixed;left:400px;top:150px;width:50px;height:50px'></div>"
    "<div id=ghost style='position:fixed;left:500px;top:0;width:50px;height:50px;pointer-events:none'></div>"
    "</body>";

TEST(HitGeometryTest, AScrolledContainerMovesItsChildrenWithoutARebuildAndFixedBoxesStay) {
  auto laid = lay_out(kScrolled);
  PageGeometry& geometry = laid->geometry;
  const web::NodeId box = node_id(*laid->page, "box");
  const web::NodeId child = node_id(*laid->page, "child");
  const web::NodeId fixed = node_id(*laid->page, "fixed");
  EXPECT_EQ(hit_node(geometry, {10, 160}, geometry.scroll()), child);
  const std::uint64_t epoch = geometry.epoch();

  geometry.set_container_offset(box, {0, 100});
  EXPECT_EQ(geometry.epoch(), epoch);  // nothing was built again
  EXPECT_EQ(hit_node(geometry, {10, 60}, geometry.scroll()), child);
  EXPECT_NE(hit_node(geometry, {10, 160}, geometry.scroll()), child);
  // The child's rectangle in the viewport and its layout record moved with it.
  EXPECT_FLOAT_EQ(node_hit(geometry.hit(), child, geometry.scroll())->rect.rect.y, 50);
  EXPECT_FLOAT_EQ(geometry.rects().at(child).y, 50);

  // A fixed box moves neither with the container nor with the amount added to every other entry.
  WebScrollContext scroll = geometry.scroll();
  scroll.extra = {0, 30};
  EXPECT_EQ(hit_node(geometry, {410, 160}, scroll), fixed);
  EXPECT_EQ(hit_node(geometry, {10, 30}, scroll), child);  // 30 + 30 + 100 = 160 in the document

  // The page scrolled by 300: queries take document points, and the fixed box is where the viewport holds it.
  geometry.set_viewport_scroll({0, 300});
  EXPECT_EQ(hit_node(geometry, {410, 160 + 300}, geometry.scroll()), fixed);
  EXPECT_NE(hit_node(geometry, {410, 160}, geometry.scroll()), fixed);
  EXPECT_FLOAT_EQ(node_hit(geometry.hit(), fixed, geometry.scroll())->rect.rect.y, 150 + 300);
  EXPECT_EQ(hit_node(geometry, {10, 60}, geometry.scroll()), child) << "the container's child does not follow";
}

// The shared hit geometry is the one builds change in place, and a copy of the whole has one of its own.
TEST(HitGeometryTest, TheSharedHitsFollowEveryBuildAndACopyKeepsItsOwn) {
  auto laid = lay_out(kScrolled);
  auto other = lay_out("<body style='margin:0'><div id=only style='width:10px;height:10px'></div></body>");
  PageGeometry& geometry = laid->geometry;
  const std::shared_ptr<const WebHitGeometry> shared = geometry.shared_hit();
  const std::size_t entries = shared->size();

  PageGeometry copy = geometry;
  copy.rebuild(*other->page->document().borrow(), *other->page->paint().borrow(), {});
  EXPECT_EQ(geometry.hit().size(), entries) << "the copy's build reached the original";
  EXPECT_NE(copy.hit().size(), entries);

  geometry.rebuild(*other->page->document().borrow(), *other->page->paint().borrow(), {});
  EXPECT_EQ(shared.get(), geometry.shared_hit().get());
  EXPECT_EQ(shared->size(), copy.hit().size()) << "the holder reads the last build";
}

TEST(HitGeometryTest, ABoxWithoutPointerInputIsNeverHitAndEdgesCount) {
  auto laid = lay_out(kScrolled);
  const PageGeometry& geometry = laid->geometry;
  const web::NodeId ghost = node_id(*laid->page, "ghost");
  ASSERT_TRUE(node_hit(geometry.hit(), ghost, geometry.scroll()));  // it has a box, on top at that point
  EXPECT_NE(hit_node(geometry, {510, 10}, geometry.scroll()), ghost);
  const web::NodeId fixed = node_id(*laid->page, "fixed");
  // All four edges of a box are inside it.
  EXPECT_EQ(hit_node(geometry, {450, 200}, geometry.scroll()), fixed);
  EXPECT_EQ(hit_node(geometry, {400, 150}, geometry.scroll()), fixed);
  for (const WebHit& hit : all_hits(geometry.hit(), {510, 10}, geometry.scroll())) EXPECT_NE(hit.rect.node_id, ghost);
}

TEST(HitGeometryTest, AStickyBoxWhoseTranslationGrewIsHitThatMuchLower) {
  auto laid = lay_out(
      "<body style='margin:0'><div id=box style='width:300px;height:200px;overflow:auto'>"
      "<div id=bar style='position:sticky;top:0;width:100px;height:20px'></div>"
      "<div style='height:600px'></div></div></body>");
  const PageGeometry& geometry = laid->geometry;
  const web::NodeId bar = node_id(*laid->page, "bar");
  EXPECT_EQ(hit_node(geometry, {10, 10}, geometry.scroll()), bar);

  // The container scrolled 20 px and the bar stuck: its translation grew by the same amount.
  WebScrollContext scroll = geometry.scroll();
  scroll.set_offset(node_id(*laid->page, "box"), {0, 20});
  web::NodeOffsetMap now = web::collect_node_offsets(*laid->page->document().borrow());
  const auto base = now.contains(bar) ? now[bar] : std::pair<float, float>{0, 0};
  now[bar] = {base.first, base.second + 20};
  scroll.sticky_now = &now;
  EXPECT_EQ(hit_node(geometry, {10, 10}, scroll), bar);
  // Without the container's scroll, only the translation moves it: 20 px lower.
  scroll.set_offset(node_id(*laid->page, "box"), {0, 0});
  EXPECT_NE(hit_node(geometry, {10, 10}, scroll), bar);
  EXPECT_EQ(hit_node(geometry, {10, 30}, scroll), bar);
}

// ---- Hit targets from the layout records ----

js::LayoutRect rect_at(float x, float y, float w, float h) {
  js::LayoutRect rect;
  rect.x = x;
  rect.y = y;
  rect.width = w;
  rect.height = h;
  return rect;
}

TEST(HitTargetTest, AButtonInAFixedDialogBeatsALargerPageElementWithAHigherZIndex) {
  auto laid = lay_out(
      "<body style='margin:0'>"
      "<button id=page style='position:relative;z-index:50;width:400px;height:300px'>page</button>"
      "<div id=dialog style='position:fixed;left:50px;top:50px;width:200px;height:100px;z-index:1'>"
      "<button id=ok style='width:60px;height:30px'>ok</button></div></body>");
  const auto document = laid->page->document().borrow();
  const js::DenseNodeCache<js::LayoutRect>& rects = laid->geometry.rects();
  const std::optional<HitTarget> hit = resolve_hit_target(&*document, rects, 60, 60);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->target, std::to_string(node_id(*laid->page, "ok")));
  EXPECT_FLOAT_EQ(hit->local.x, 60 - rects.at(node_id(*laid->page, "ok")).x);
  // Outside the dialog the page's button is the target; the right and bottom edges are outside a box.
  EXPECT_EQ(resolve_hit_target(&*document, rects, 300, 200)->target, std::to_string(node_id(*laid->page, "page")));
  const js::LayoutRect& ok = rects.at(node_id(*laid->page, "ok"));
  EXPECT_NE(resolve_hit_target(&*document, rects, ok.x + ok.width, ok.y)->target,
            std::to_string(node_id(*laid->page, "ok")));
}

TEST(HitTargetTest, EqualBoxesTieOnTheIdTextWithoutALayerAndOnTheIdNumberInOne) {
  // Without a document only the smallest-box pass runs: "9" is after "10" in byte order.
  js::DenseNodeCache<js::LayoutRect> rects;
  rects.set(9, rect_at(0, 0, 50, 50));
  rects.set(10, rect_at(0, 0, 50, 50));
  rects.set(11, rect_at(0, 0, 80, 80));
  EXPECT_EQ(resolve_hit_target(nullptr, rects, 10, 10)->target, "9");
  EXPECT_EQ(resolve_hit_target(nullptr, rects, 60, 60)->target, "11");
  EXPECT_EQ(resolve_hit_target(nullptr, rects, 90, 10), std::nullopt);

  // Two buttons of a fixed layer with equal ranks, layers and boxes: the larger node id wins.
  auto laid = lay_out(
      "<body style='margin:0'><div style='position:fixed;left:0;top:0'><button id=a>a</button>"
      "<p></p><p></p><p></p><p></p><p></p><p></p><button id=b>b</button></div></body>");
  const web::NodeId a = node_id(*laid->page, "a");
  const web::NodeId b = node_id(*laid->page, "b");
  ASSERT_LT(a, 10u);
  ASSERT_GE(b, 10u);
  js::DenseNodeCache<js::LayoutRect> same;
  same.set(a, rect_at(0, 0, 50, 50));
  same.set(b, rect_at(0, 0, 50, 50));
  const auto document = laid->page->document().borrow();
  EXPECT_EQ(resolve_hit_target(&*document, same, 10, 10)->target, std::to_string(b));
}

TEST(HitTargetTest, MarkedDisabledAndHiddenElementsAreSkippedAndRootHitsLookForAControl) {
  auto laid = lay_out(
      "<html id=h><body id=b style='margin:0'>"
      "<div id=layer role=button style='position:fixed;left:0;top:0;width:400px;height:100px'>"
      "<button id=off class='big pointer-events-none' style='width:100px;height:50px'>x</button>"
      "<button id=styled style='width:100px;height:50px;POINTER-EVENTS : NONE'>x</button>"
      "<button id=gone disabled style='width:100px;height:50px'>x</button>"
      "<span id=role role=Button style='display:inline-block;width:100px;height:50px'>x</span>"
      "</div><style>.quiet{pointer-events:none}</style><a id=quiet class=quiet href=x>q</a>"
      "<a id=hushed class='quiet pointer-events-none' href=x>q</a></body>");
  const auto document = laid->page->document().borrow();
  const auto text = [&](const char* id) { return std::to_string(node_id(*laid->page, id)); };
  const js::DenseNodeCache<js::LayoutRect>& rects = laid->geometry.rects();
  // Over a marked, styled or disabled button the fixed layer's own interactive box is the target; over a
  // role written in capitals the smaller box is.
  const struct {
    const char* id;
    const char* target;
  } cases[] = {{"off", "layer"}, {"styled", "layer"}, {"gone", "layer"}, {"role", "role"}};
  for (const auto& c : cases) {
    const js::LayoutRect& box = rects.at(node_id(*laid->page, c.id));
    const std::optional<HitTarget> hit = resolve_hit_target(&*document, rects, box.x + 5, box.y + 5);
    ASSERT_TRUE(hit) << c.id;
    EXPECT_EQ(hit->target, text(c.target)) << c.id;
  }
  EXPECT_TRUE(is_interactive_for_pointer(*document, node_id(*laid->page, "role")));

  // Only the root-like boxes under the point: an interactive box there replaces them, else the smaller stands.
  const web::NodeId body = node_id(*laid->page, "b");
  const web::NodeId html = node_id(*laid->page, "h");
  js::DenseNodeCache<js::LayoutRect> roots;
  roots.set(html, rect_at(0, 0, 800, 600));
  roots.set(body, rect_at(0, 0, 800, 500));
  EXPECT_EQ(resolve_hit_target(&*document, roots, 10, 10)->target, std::to_string(body));
  // A control that takes no pointer input replaces a root answer unless it is marked so.
  roots.set(node_id(*laid->page, "hushed"), rect_at(300, 0, 100, 50));
  EXPECT_EQ(resolve_hit_target(&*document, roots, 310, 10)->target, std::to_string(body));
  roots.set(node_id(*laid->page, "quiet"), rect_at(300, 0, 100, 50));
  EXPECT_EQ(resolve_hit_target(&*document, roots, 310, 10)->target, text("quiet"));
}

// ---- Layout-read records and style texts ----

std::map<std::string, std::string> style_texts(Page& page, const char* id) {
  std::map<std::string, std::string> out;
  for (auto& [key, value] : style_map_entries(*page.document().borrow(), node_id(page, id))) {
    out.emplace(std::string(key), value);
  }
  return out;
}

TEST(DocumentGeometryTest, StyleTextsKeepTheSignOfMarginsAndGiveRelativeLengthsInPixels) {
  auto laid = lay_out(
      "<body style='margin:0'>"
      "<div id=m style='margin:-10px 0 0 0;height:20px;opacity:1;background:rgba(0,0,255,0.502);"
      "overflow-x:hidden;overflow-y:auto;position:relative'></div>"
      "<div id=e style='font-size:20px;width:2em;height:3rem;padding-left:10vw;margin-left:1.5em'></div>"
      "</body>");
  std::map<std::string, std::string> m = style_texts(*laid->page, "m");
  EXPECT_EQ(m["margin-top"], "-10px");
  EXPECT_EQ(m["opacity"], "1");
  EXPECT_EQ(m["background-color"], "rgba(0, 0, 255, 0.502)");
  EXPECT_EQ(m["overflow"], "hidden auto");
  EXPECT_EQ(m["top"], "0px");  // relative without insets
  EXPECT_EQ(m["left"], "0px");

  std::map<std::string, std::string> e = style_texts(*laid->page, "e");
  EXPECT_EQ(e["width"], "40px");
  EXPECT_EQ(e["height"], "48px");  // rem against the 16 px root
  EXPECT_EQ(e["padding-left"], "80px");  // 10% of the 800 px viewport
  EXPECT_EQ(e["margin-left"], "30px");
  EXPECT_EQ(e["position"], "static");
  EXPECT_EQ(e["top"], "auto");
}

TEST(DocumentGeometryTest, ScrollExtentsAndOffsetsCarriedOverAreClampedToTheNewLayout) {
  // Overflow that reaches past the box by less than a hundredth of a pixel is no overflow.
  EXPECT_FLOAT_EQ(scroll_extent(100, 98, 100.005f), 98);
  EXPECT_FLOAT_EQ(scroll_extent(100, 98, 250), 250);
  EXPECT_FLOAT_EQ(scroll_extent(100, 120, 110), 120);

  auto laid = lay_out(
      "<body style='margin:0'><div id=s style='width:100px;height:100px;overflow:auto'>"
      "<div style='height:300px'></div></div><div id=after style='height:10px'></div></body>");
  const web::NodeId s = node_id(*laid->page, "s");
  js::LayoutReadState& state = laid->geometry.layout_read();
  state.rect_cache.at(s).scroll_top = 500;
  state.rect_cache.at(s).scroll_left = 40;  // nothing to scroll sideways
  const auto document = laid->page->document().borrow();
  const WebDocumentGeometry built = build_web_document_geometry(*document, state, 0, -30, 7);
  EXPECT_EQ(built.generation, 7u);
  const js::LayoutRect& rect = state.rect_cache.at(s);
  EXPECT_FLOAT_EQ(rect.scroll_top, 200);
  EXPECT_FLOAT_EQ(rect.scroll_left, 0);
  EXPECT_FLOAT_EQ(rect.scroll_height, 300);
  EXPECT_FLOAT_EQ(rect.client_height, 100);
  EXPECT_FLOAT_EQ(rect.y, -30);  // moved by the window's scroll
  EXPECT_FLOAT_EQ(state.scroll_y, 30);
  EXPECT_TRUE(state.computed_styles.empty());  // style texts wait for their first read
  EXPECT_FLOAT_EQ(state.rect_cache.at(node_id(*laid->page, "after")).y, 70);
}

TEST(DocumentGeometryTest, RecordsWorkedOutAtTheirFirstReadMatchTheWholeDocumentPass) {
  auto laid = lay_out(
      "<body style='margin:0'><div id=s style='width:200px;height:100px;overflow:auto'>"
      "<div style='height:40px'></div><div id=in style='width:50px;height:20px'></div>"
      "<div style='height:300px'></div></div>"
      "<div id=t style='margin-left:30px;width:80px;height:40px;transform:rotate(45deg) scale(1.5)'>"
      "<span id=deep>x</span></div>"
      "<div id=stick style='position:sticky;top:0;height:10px'></div>"
      "<div id=f style='position:fixed;left:300px;top:20px;width:10px;height:10px'></div>"
      "<p id=after>text</p></body>");
  const web::NodeId s = node_id(*laid->page, "s");
  const web::NodeId in = node_id(*laid->page, "in");
  js::LayoutReadState& state = laid->geometry.layout_read();
  state.rect_cache.at(s).scroll_top = 25;
  (void)build_web_document_geometry(*laid->page->document().borrow(), state, 0, -30, 1);
  std::map<web::NodeId, js::LayoutRect> whole;
  for (const auto& [id, record] : state.rect_cache) whole.emplace(id, record);

  refill_layout_reads_on_demand(laid->page->document(), state, 0, -30);
  // Only the scrolled container keeps a record; every other one waits for its read and equals the pass's.
  std::vector<web::NodeId> kept;
  for (const auto& entry : state.rect_cache) kept.push_back(entry.first);
  EXPECT_EQ(kept, std::vector<web::NodeId>{s});
  ASSERT_GT(whole.size(), 10u);
  for (const auto& [id, record] : whole) {
    EXPECT_EQ(js::cached_layout_rect(state, id), record) << "node " << id;
  }
  EXPECT_FLOAT_EQ(js::cached_layout_rect(state, in)->y, 40 - 25 - 30);

  // A container nobody read since keeps its offset through the next flush.
  refill_layout_reads_on_demand(laid->page->document(), state, 0, -30);
  EXPECT_EQ(js::cached_layout_rect(state, in), whole.at(in));
  // A full pass afterwards leaves nothing to work out.
  (void)build_web_document_geometry(*laid->page->document().borrow(), state, 0, -30, 2);
  EXPECT_FALSE(state.rect_source);
  EXPECT_EQ(state.rect_cache.at(in), whole.at(in));
}

// A box given a new border-box size where it stands, as a relayout of it alone would leave it.
void resize_box(web::ViewDocument& document, web::NodeId id, float width, float height) {
  web::NodeGeometry& placed = web::geometry_table(document).at(id);
  placed.width = width;
  placed.height = height;
  if (placed.layout_fragment) {
    placed.layout_fragment->border_rect.width = width;
    placed.layout_fragment->border_rect.height = height;
    placed.layout_fragment->padding_rect.width = width;
    placed.layout_fragment->padding_rect.height = height;
  }
}

web::CommitNodeSets changed_sets(const web::ViewDocument& document, std::initializer_list<web::NodeId> ids) {
  web::CommitNodeSets sets;
  for (const web::NodeId id : ids) sets.changed.insert(id);
  sets.ancestors = web::collect_ancestor_ids(sets.changed, document);
  return sets;
}

// Notes a change's sets: the area then is the one a walk of the whole document gives, moved from `before` or not
// as `moves` says, and the change was followed, the document walked whole once only, at the start.
void expect_followed(DocumentScrollingArea& area, const web::ViewDocument& document, const web::CommitNodeSets& sets,
                     std::pair<float, float> before, bool moves) {
  area.note_changes(sets, {});
  const std::pair<float, float> after = area.area(document);
  EXPECT_EQ(after, document_scrolling_area(document));
  EXPECT_EQ(after != before, moves);
  EXPECT_EQ(area.whole_measures(), 1u) << "followed the change";
}

TEST(DocumentGeometryTest, AScrollingAreaFollowedThroughChangesIsTheOneAWholeWalkGives) {
  auto page = testing::page_from_html(
      "<body style='margin:0;height:100px'><div id=a style='width:1200px;height:10px'></div>"
      "<div id=b style='width:1200px;height:10px'></div>"
      "<div id=clip style='width:300px;height:50px;overflow:hidden'>"
      "<div id=in style='width:900px;height:900px'></div></div>"
      "<div id=last style='width:10px;height:700px'></div></body>");
  const web::NodeId a = node_id(*page, "a");
  const web::NodeId b = node_id(*page, "b");
  const web::NodeId clip = node_id(*page, "clip");
  const web::NodeId in = node_id(*page, "in");
  const web::NodeId last = node_id(*page, "last");
  DocumentScrollingArea area;
  auto document = page->document().borrow_mut();
  ASSERT_EQ(area.area(*document), document_scrolling_area(*document));
  struct Step {
    const char* name;
    web::NodeId node;
    float width;
    float height;
    bool ancestor_only;  // noted as an ancestor of a changed node, its own box alone
    bool moves;          // the step moves the area
  };
  const Step steps[] = {
      {"one of two boxes at the furthest right shrinks", a, 500, 10, false, false},
      {"the other one shrinks: the next furthest takes over", b, 400, 10, false, true},
      {"a box grows past the furthest right", b, 2500, 10, false, true},
      {"the box furthest down shrinks", last, 10, 5, false, true},
      {"a clipping box grows, noted as an ancestor: what it clips shows further", clip, 300, 600, true, true},
      {"a clipped box shrinks inside the box, which still reaches as far", in, 200, 100, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    resize_box(*document, step.node, step.width, step.height);
    web::CommitNodeSets sets = changed_sets(*document, {step.node});
    if (step.ancestor_only) {
      sets.changed = {};
      sets.ancestors.insert(step.node);
    }
    expect_followed(area, *document, sets, area.area(*document), step.moves);
  }
}

TEST(DocumentGeometryTest, AScrollingAreaFollowedThroughScrollsOfStickyBoxesAndRemovalsIsTheOneAWholeWalkGives) {
  // A sticky bar, a sticky box that clips a tall child, and a list whose item holds the box reaching furthest
  // right one level down; the body is short, so the boxes alone set how far the document reaches.
  auto page = testing::page_from_html(
      "<body style='margin:0;height:100px'>"
      "<div id=bar style='position:sticky;top:0;width:1500px;height:20px'></div>"
      "<div id=clip style='position:sticky;top:0;left:0;width:200px;height:30px;overflow:hidden'>"
      "<div style='width:900px;height:2000px'></div></div>"
      "<div id=list style='width:300px'><div id=item style='width:10px;height:10px'>"
      "<div style='width:2500px;height:10px'></div></div></div>"
      "<div id=last style='width:10px;height:700px'></div></body>");
  const web::NodeId clip = node_id(*page, "clip");
  const web::NodeId list = node_id(*page, "list");
  const web::NodeId item = node_id(*page, "item");
  auto document = page->document().borrow_mut();
  const web::NodeId body = *document->parent(list);
  const auto scroll = [](float x, float y) {
    return [x, y](web::ViewDocument& doc, web::CommitNodeSets&) {
      (void)web::set_viewport_window_unscrolled(doc, x, y, 800, 600);
    };
  };
  const auto remove = [](web::NodeId parent, web::NodeId child) {
    return [parent, child](web::ViewDocument& doc, web::CommitNodeSets& sets) {
      ASSERT_TRUE(web::remove_node(doc, parent, child));
      sets = changed_sets(doc, {parent});
      sets.removed.insert(child);
    };
  };
  struct Step {
    const char* name;
    std::function<void(web::ViewDocument&, web::CommitNodeSets&)> change;
    bool moves;  // the step moves the area
  };
  const Step steps[] = {
      {"nothing moved since the last measure", [](web::ViewDocument&, web::CommitNodeSets&) {}, false},
      {"the window scrolls: the sticky boxes reach further down", scroll(0, 3000), true},
      {"the window scrolls sideways: the clipping sticky box carries its clip along", scroll(40, 3000), false},
      {"the window scrolls back", scroll(0, 0), true},
      {"a box whose child reaches furthest right is removed", remove(list, item), true},
      {"scrolled again with the bar the only box left at the furthest right", scroll(0, 1200), true},
      {"the clipping sticky box, furthest down, is removed", remove(body, clip), true},
  };
  DocumentScrollingArea area;
  ASSERT_EQ(area.area(*document), document_scrolling_area(*document));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::pair<float, float> before = area.area(*document);
    web::CommitNodeSets sets;
    step.change(*document, sets);
    expect_followed(area, *document, sets, before, step.moves);
  }
  // Asked again with nothing changed, the area is neither walked nor scanned.
  const std::uint64_t rescans = area.rescans();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(area.area(*document), document_scrolling_area(*document));
  EXPECT_EQ(area.rescans(), rescans);
  EXPECT_EQ(area.whole_measures(), 1u);
}

}  // namespace
}  // namespace morva::scene
