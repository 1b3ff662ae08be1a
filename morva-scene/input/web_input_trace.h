// The web input trace's descriptions of what pointer input reached: the hover line of a pointer move, the wheel
// line of a wheel step, and the paint probe that shows an open context menu (its node, its outermost ancestors,
// the paint records and hit regions of its subtree) as a freshly built paint stream has them. Everything here
// only reads; the lines are built only while the trace is on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "morva-css/values/keywords.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/paint/paint_commands.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

struct ScrollState;

// "node=<id> tag=<tag> attrs=[id=... data-slot=... role=... ...]": the node's identifying and menu-state
// attributes, in a fixed order, those it has.
[[nodiscard]] std::string describe_trace_node(std::string_view id_text, const web::ViewNode& node);

// The first node, in the node map's order, that is an open context menu: `role` exactly "menu", or
// `data-probe-context-menu-content` exactly "true".
[[nodiscard]] std::optional<web::NodeId> find_context_menu_node(const web::ViewDocument& document);

// "Static", "Relative", "Absolute", "Fixed", "Sticky".
[[nodiscard]] std::string_view position_name(css::PositionKind position);
// "Visible", "Hidden", "Clip", "Scroll", "Auto".
[[nodiscard]] std::string_view overflow_name(css::OverflowKind overflow);
// "[Translate { x: 1.0, y: 2.0 }, Rotate { radians: 0.5 }, Matrix { m: [1.0, ...] }]".
[[nodiscard]] std::string format_transform_steps(std::span<const web::TransformOp> steps);

using TraceNodeSet = std::unordered_set<web::NodeId>;

// The menu's ancestors (parent first, up to the root), the five outermost written root first.
[[nodiscard]] std::vector<std::string> trace_menu_ancestors(std::span<const web::NodeId> ancestors,
                                                            const web::ViewDocument& document);
// The first 18 paint records, in paint order, that scope or draw the menu's subtree (scopes of its ancestors too).
[[nodiscard]] std::vector<std::string> trace_menu_paint_commands(std::span<const web::WebPaintCommand> commands,
                                                                 const TraceNodeSet& subtree,
                                                                 const TraceNodeSet& ancestors,
                                                                 const web::ViewDocument& document);
// The first 8 hit regions of the menu's subtree.
[[nodiscard]] std::vector<std::string> trace_menu_hits(std::span<const web::HitTestRect> hits,
                                                       const TraceNodeSet& subtree, const web::ViewDocument& document);

// The paint probe of the input flush: each context menu as "menu=<node> ancestors=[...] commands=[...] hits=[...]",
// "no-menu-nodes" without one, "no-web-view-doc" without a document. The document must be laid out.
[[nodiscard]] std::string menu_paint_probe(const web::ViewDocument* document,
                                           std::span<const web::WebPaintCommand> commands,
                                           std::span<const web::HitTestRect> hits);

// What the page runtime's element geometry cache holds for a node, as the hover line reports it.
struct TraceElementGeometry {
  bool runtime = false;                // false: the page has no script runtime
  std::optional<js::LayoutRect> rect;  // none: the cache has no record of the node
};

// The hit part of the hover line: "no-hit", "no-runtime", "node=N gbcr=missing" or the record with the point.
[[nodiscard]] std::string hover_hit_part(std::optional<web::NodeId> entry, const TraceElementGeometry& geometry,
                                         zog::draw::Vec2 viewport_point);
// "hover scene=(x,y) <hit part> topmost=<topmost>".
[[nodiscard]] std::string hover_trace_line(zog::draw::Vec2 document_point, std::string_view hit_part,
                                           std::string_view topmost);

// One page scroll container as the wheel line lists it.
struct TraceScrollContainer {
  std::string key;  // the node id in decimal
  const ScrollState* state = nullptr;
  zog::draw::Vec2 ancestor_scroll;  // the offsets of its scroll-container ancestors, summed
  std::size_t depth = 0;            // how many of them there are
};
// The containers of the registry in its order, each with the scroll of the containers around it in the document.
[[nodiscard]] std::vector<TraceScrollContainer> trace_scroll_containers(
    const std::map<std::string, const ScrollState*>& containers, const web::ViewDocument* document);
// "wheel scene=(x,y) delta=(dx,dy) target=<hovered container> candidates=[<each container> || ...]".
[[nodiscard]] std::string wheel_trace_line(zog::draw::Vec2 document_point, zog::draw::Vec2 delta,
                                           std::span<const TraceScrollContainer> containers);

}  // namespace morva::scene
