/*
 * Builds the list of rectangles that pointer hits are tested against, sorted topmost first.
 * `HitTestBuilder` gathers node ids, lets each node add its element boxes, popup and path
 * segments, and sorts the result once at the end. `HitGeometry` supplies what depends on ancestors
 * (sticky shift, transform, depth, clips, paint order), deriving a node's value from its parent's
 * and caching it. It works either on tables indexed by node id for a whole document, or on map
 * lookups for a few nodes. Boxes are first moved by the sticky shift and then mapped through the
 * transform, and clips go through the same two steps, so both end in one coordinate space. The
 * parent map has to match the document before any of this runs.
 */
#include "morva-web/paint/hit_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "morva-base/svg_path.h"
#include "morva-base/text.h"
#include "morva-web/paint/paint_stream.h"
#include "morva-web/paint/paint_subtrees.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// Marks an id without a parent in the table indexed by id; `HitGeometry::parent` turns it into an
// empty optional.
constexpr NodeId kNoParent = std::numeric_limits<NodeId>::max();

[[nodiscard]] Rect moved(const Rect& rect, StickyShift shift) {
  return {rect.x + shift.x, rect.y + shift.y, rect.width, rect.height};
}

// The bounds of two rectangles, width and height not below 0.
[[nodiscard]] Rect bounds(const Rect& a, const Rect& b) {
  const float left = std::min(a.x, b.x);
  const float top = std::min(a.y, b.y);
  const float right = std::max(a.x + a.width, b.x + b.width);
  const float bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
}

[[nodiscard]] Transform2D translation(float x, float y) { return {1.0f, 0.0f, 0.0f, 1.0f, x, y}; }

// The node's own transform about its origin, or identity.
[[nodiscard]] Transform2D local_transform(const ViewNode& node, const NodeGeometry& placed, StickyShift shift) {
  const std::optional<Fragment> fragment = hit_fragment(node, placed);
  if (!fragment) return {};
  // The border box is shifted before the operations are built, so that the transform origin lies
  // in the same shifted space as the boxes that are mapped later.
  const std::optional<TransformItem> ops = build_transform_ops(node, moved(fragment->border_rect, shift));
  if (!ops) return {};
  // `then` applies its argument to a point first, so the closing translation by minus the origin
  // acts first and this one last. With origin (10, 10) and a scale of 2, the point (15, 10) goes
  // to (5, 0), then (10, 0), then (20, 10).
  Transform2D m = translation(ops->origin_x, ops->origin_y);
  for (const TransformOp& op : ops->operations) {
    const auto& v = op.values;
    switch (op.kind) {
      case TransformOpKind::Translate: m = m.then(translation(v[0], v[1])); break;
      case TransformOpKind::Rotate: {
        // The angle is in radians, as `std::cos` and `std::sin` expect.
        const float cos = std::cos(v[0]);
        const float sin = std::sin(v[0]);
        m = m.then({cos, sin, -sin, cos, 0.0f, 0.0f});
        break;
      }
      case TransformOpKind::Scale: m = m.then({v[0], 0.0f, 0.0f, v[1], 0.0f, 0.0f}); break;
      case TransformOpKind::Matrix: m = m.then({v[0], v[1], v[2], v[3], v[4], v[5]}); break;
    }
  }
  return m.then(translation(-ops->origin_x, -ops->origin_y));
}

// Unites a rectangle into the slot of its line, growing the slot list first.
void extend_line_rect(std::vector<std::optional<Rect>>& slots, std::size_t line, const Rect& rect) {
  if (line >= slots.size()) slots.resize(line + 1);
  slots[line] = slots[line] ? bounds(*slots[line], rect) : rect;
}

[[nodiscard]] bool has_view_box(const ViewNode& svg) {
  return std::ranges::any_of(svg.attributes, [](const AttributeMap::Entry& entry) {
    return base::equals_ignoring_ascii_case(entry.first, "viewbox");
  });
}

// The outline of path data as a polyline: curves sampled at twelve points each, closes back to the subpath start.
std::vector<base::PathPoint> path_polyline(std::string_view data) {
  // `current` is the pen position and `start` the beginning of the open subpath. Both are needed
  // because a curve segment holds only its control points and its end, and a close holds no target
  // of its own.
  std::vector<base::PathPoint> points;
  base::PathPoint current;
  base::PathPoint start;
  for (const base::PathSegment& segment : base::parse_svg_path(data)) {
    const auto& p = segment.points;
    switch (segment.kind) {
      case base::PathSegment::Kind::MoveTo:
        start = p[0];
        points.push_back(p[0]);
        break;
      case base::PathSegment::Kind::LineTo: points.push_back(p[0]); break;
      case base::PathSegment::Kind::QuadTo:
        // Sampling starts at k = 1 because the curve's first point is already in the list, and k =
        // 12 lands on its end. From (0, 0) with control point (10, 0) and end (10, 10), k = 6
        // gives (7.5, 2.5).
        for (int k = 1; k <= 12; ++k) {
          const double t = k / 12.0;
          const double u = 1.0 - t;
          points.push_back({u * u * current.x + 2 * u * t * p[0].x + t * t * p[1].x,
                            u * u * current.y + 2 * u * t * p[0].y + t * t * p[1].y});
        }
        break;
      case base::PathSegment::Kind::CubicTo:
        for (int k = 1; k <= 12; ++k) {
          const double t = k / 12.0;
          const double u = 1.0 - t;
          points.push_back(
              {u * u * u * current.x + 3 * u * u * t * p[0].x + 3 * u * t * t * p[1].x + t * t * t * p[2].x,
               u * u * u * current.y + 3 * u * u * t * p[0].y + 3 * u * t * t * p[1].y + t * t * t * p[2].y});
        }
        break;
      case base::PathSegment::Kind::Close: points.push_back(start); break;
    }
    current = segment.kind == base::PathSegment::Kind::Close ? start : segment.end();
  }
  return points;
}

class HitTestBuilder {
 public:
  // Over every node of the document.
  HitTestBuilder(const ViewDocument& document, const PaintTable& paint, const ParentMap& parents)
      : paint_(paint), parents_(parents), geometry_(document, parents_) {
    ids_.reserve(document.nodes.size());
    for (const auto& [id, node] : document.nodes) ids_.push_back(id);
    std::ranges::sort(ids_);
  }
  // Over the live nodes among `nodes`, reading only their ancestor chains.
  HitTestBuilder(const ViewDocument& document, const PaintTable& paint, const ParentMap& parents,
                 std::span<const NodeId> nodes)
      : paint_(paint), parents_(parents), geometry_(document, parents_, false) {
    for (const NodeId id : nodes) {
      // Ids that have left the document are dropped here, because the `add_` methods dereference
      // `node(id)` without a check.
      if (document.contains(id)) ids_.push_back(id);
    }
    std::ranges::sort(ids_);
    // `unique` removes only neighbouring duplicates, so the sort must come first: 5, 3, 5 becomes
    // 3, 5, 5 and then 3, 5. A repeated id would add its rectangles twice.
    const auto [first, last] = std::ranges::unique(ids_);
    ids_.erase(first, last);
  }

  // Moves the result out of the builder, so it is meant to be called once per builder.
  std::vector<HitTestRect> build() {
    // Rectangles of different nodes are ordered by the sort alone; one node's keep this production order.
    for (NodeId id : ids_) {
      add_element(id);
      add_popup(id, FormControlPaintKind::Family::Select);
      add_popup(id, FormControlPaintKind::Family::DateTime);
      add_path_segments(id);
    }
    // Rectangles of one node can compare equal, such as the lines of a wrapped link, and only a
    // stable sort keeps them in line order.
    std::ranges::stable_sort(rects_, hit_rect_above);
    return std::move(rects_);
  }

 private:
  const ViewNode* node(NodeId id) const { return geometry_.node(id); }

  // Whether `id` is `ancestor` or lies under it.
  bool is_within(NodeId id, NodeId ancestor) const {
    std::optional<NodeId> current = id;
    // The step limit ends the walk if the parent map contains a cycle. A chain built from n
    // entries has at most n + 1 nodes, which is why the comparison includes `size()`.
    for (std::size_t steps = 0; current && steps <= parents_.size(); ++steps) {
      if (*current == ancestor) return true;
      current = geometry_.parent(*current);
    }
    return false;
  }

  // The line boxes of a link inside a paragraph, moved by its sticky translation; empty when there are none.
  std::vector<Rect> link_line_rects(NodeId link, StickyShift shift) const {
    const ParagraphFlowPaint* flow = nullptr;
    // The nearest ancestor that has a paragraph flow wins. A parent id without a node ends the
    // search, and the caller then falls back to the border box.
    for (std::optional<NodeId> up = geometry_.parent(link); up; up = geometry_.parent(*up)) {
      const ViewNode* ancestor = node(*up);
      if (ancestor == nullptr) break;
      if ((flow = paint_.paragraph_flow_paint(*up)) != nullptr) break;
    }
    if (flow == nullptr) return {};
    // One slot per line: everything the link has on a line is united there, so a link that wraps
    // yields a separate box per line instead of one box that also covers its neighbours' text.
    std::vector<std::optional<Rect>> slots(std::max<std::size_t>(flow->line_count, 1));
    const Rect& content = flow->content_rect;
    for (const ParagraphTextRunPaint& run : flow->text_runs) {
      const ViewNode* text = node(run.node_id);
      if (text == nullptr || !is_within(run.node_id, link)) continue;
      const PositionedTextFragment& f = run.fragment;
      // Run positions are relative to the paragraph's content box, and the space before a run is
      // left out: content x 100, run x 20 and space 4 start the box at 124.
      extend_line_rect(slots, run.line_index,
                       {content.x + f.x + f.space_before, content.y + f.y, f.width,
                        text_line_height(text->computed_style)});
    }
    for (const ParagraphAtomicPaint& atomic : flow->atomic_items) {
      if (!is_within(atomic.node_id, link)) continue;
      extend_line_rect(slots, atomic.line_index,
                       {content.x + atomic.rect.x, content.y + atomic.rect.y, atomic.rect.width, atomic.rect.height});
    }
    std::vector<Rect> lines;
    // Lines on which the link has nothing leave their slot empty and are skipped, as are boxes
    // without area.
    for (const std::optional<Rect>& slot : slots) {
      if (slot && slot->width > 0.0f && slot->height > 0.0f) lines.push_back(moved(*slot, shift));
    }
    return lines;
  }

  void add_element(NodeId id) {
    const ViewNode& element = *node(id);
    // The contents of a select get no boxes of their own. The select itself does, since
    // `inside_select` looks at ancestors only.
    if (!element.kind.is_element() || geometry_.inside_select(id)) return;
    const std::optional<Fragment> fragment = hit_fragment(element, geometry_.placed(id));
    if (!fragment) return;
    const StickyShift shift = geometry_.sticky_translation(id);
    std::vector<Rect> boxes;
    if (paint_.render_kind(id) == RenderKind::LinkRegion) boxes = link_line_rects(id, shift);
    // Applies to everything but links, and to links for which no line box was found.
    if (boxes.empty()) boxes.push_back(moved(fragment->border_rect, shift));
    const css::ComputedStyle& style = element.computed_style;
    // Column elements have boxes over their columns, but the cells under them take the pointer.
    const bool column_element =
        style.display == css::Display::TableColumn || style.display == css::Display::TableColumnGroup;
    // An element that fails this test still adds its rectangles, with the flag off, so a reader of
    // the list has to check the flag.
    const bool hit_testable = style.pointer_events != css::PointerEvents::None &&
                              style.visibility == css::Visibility::Visible && !column_element;
    const Transform2D transform = geometry_.transform(id);
    const std::uint64_t depth = geometry_.depth(id);
    const std::vector<Rect>& clips = geometry_.clip_rects(id);
    for (const Rect& box : boxes) {
      // The values are positional and must follow the field order of `HitTestRect`; the two
      // neighbouring booleans after `hit_testable` would swap without a compile error.
      rects_.push_back({clips, transform.map_rect(box), depth, id, fragment->z_index, hit_testable,
                        clips_overflow(geometry_.placed(id)), false, geometry_.order_key(id)});
    }
  }

  void add_popup(NodeId id, FormControlPaintKind::Family family) {
    const ViewNode& control = *node(id);
    const FormControlPaint* paint = paint_.form_control_paint(id);
    // `build` calls this once per family for each node, and a control has one family, so at most
    // one of the calls adds a popup.
    if (paint == nullptr || paint->kind.family() != family) return;
    std::optional<Rect> popup;
    if (const auto* select = std::get_if<FormControlPaintKind::Select>(&paint->kind.value)) {
      if (select->paint.popup) popup = select->paint.popup->rect;
    } else if (const auto* date = std::get_if<FormControlPaintKind::DateTime>(&paint->kind.value)) {
      if (date->paint.popup) popup = date->paint.popup->rect;
    }
    if (!popup) return;
    const NodeGeometry& stored = geometry_.placed(id);
    const std::optional<Fragment> fragment = hit_fragment(control, stored);
    if (!fragment) return;
    // The popup is placed from the node's stored position; move it onto the hit box, which it also covers.
    const Rect& border = fragment->border_rect;
    // With a stored position of (100, 100), a border box at (120, 100) and a popup at (100, 130),
    // the popup lands at (120, 130).
    const Rect placed{popup->x + border.x - stored.x, popup->y + border.y - stored.y, popup->width, popup->height};
    const Rect box = moved(bounds(border, placed), geometry_.sticky_translation(id));
    constexpr std::uint64_t kMaxDepth = std::numeric_limits<std::uint64_t>::max();
    constexpr std::int32_t kMaxZ = std::numeric_limits<std::int32_t>::max();
    const std::uint64_t depth = geometry_.depth(id);
    // Tests against the maximum less 1000 before adding, so the sum can neither wrap nor overflow;
    // values too close to the limit are held at the maximum.
    const std::uint64_t popup_depth = depth > kMaxDepth - 1000 ? kMaxDepth : depth + 1000;
    const std::int32_t z = fragment->z_index > kMaxZ - 1000 ? kMaxZ : fragment->z_index + 1000;
    const css::ComputedStyle& style = control.computed_style;
    // The empty clip list lets the popup reach beyond ancestors that clip their overflow. The flag
    // before the order key marks it as a popup, which `hit_rect_above` ranks before every other
    // key.
    rects_.push_back({{}, geometry_.transform(id).map_rect(box), popup_depth, id, z,
                      style.pointer_events != css::PointerEvents::None, false, true, geometry_.order_key(id)});
  }

  void add_path_segments(NodeId id) {
    const ViewNode& path = *node(id);
    if (!path.kind.is_element() || path.tag.as_str() != "path") return;
    const css::ComputedStyle& style = path.computed_style;
    if (style.pointer_events == css::PointerEvents::None) return;
    const std::string* data = path.attributes.find("d");
    if (data == nullptr || is_blank(*data)) return;
    const ViewNode* svg = nullptr;
    // Stops at the nearest svg ancestor. A missing node on the way gives up, since there would be
    // no origin to place the points from.
    for (std::optional<NodeId> up = geometry_.parent(id); up && svg == nullptr; up = geometry_.parent(*up)) {
      const ViewNode* ancestor = node(*up);
      if (ancestor == nullptr) return;
      if (ancestor->kind.is_element() && ancestor->tag == TagKind::Svg) svg = ancestor;
    }
    // Points are used without scaling, which does not fit an svg with a view box, so such paths
    // add no segments and keep only their element box.
    if (svg == nullptr || has_view_box(*svg)) return;
    const std::optional<Fragment> svg_fragment = hit_fragment(*svg, geometry_.placed(svg->node_id));
    if (!svg_fragment) return;

    // A path is at least 12 px wide for hitting. Points are placed from the svg's origin, unscaled.
    const float half = std::max(style.stroke_width, 12.0f) / 2.0f;
    const double ox = svg_fragment->border_rect.x;
    const double oy = svg_fragment->border_rect.y;
    const std::vector<base::PathPoint> points = path_polyline(*data);
    const Transform2D transform = geometry_.transform(id);
    const std::uint64_t depth = geometry_.depth(id);
    const std::int32_t order = geometry_.order_key(id);
    // Each pair of neighbouring points makes one rectangle, so an empty path or a single point
    // adds none.
    for (std::size_t i = 1; i < points.size(); ++i) {
      const float x0 = static_cast<float>(points[i - 1].x + ox);
      const float y0 = static_cast<float>(points[i - 1].y + oy);
      const float x1 = static_cast<float>(points[i].x + ox);
      const float y1 = static_cast<float>(points[i].y + oy);
      // The segment's bounding box grown on all sides: from (0, 0) to (30, 40) with half width 6
      // it is at (-6, -6), 42 wide and 52 high. A slanted segment is therefore hit anywhere in
      // that box, not just near the line.
      const Rect segment{std::min(x0, x1) - half, std::min(y0, y1) - half, std::fabs(x1 - x0) + 2 * half,
                         std::fabs(y1 - y0) + 2 * half};
      rects_.push_back({{}, transform.map_rect(segment), depth, id, 0, true, false, false, order});
    }
  }

  const PaintTable& paint_;
  const ParentMap& parents_;
  // Initialised from `parents_`, so it must stay declared after it: members are set up in
  // declaration order, whatever the constructor's list says.
  HitGeometry geometry_;
  std::vector<NodeId> ids_;
  std::vector<HitTestRect> rects_;
};

}  // namespace

// The matrix product of this and `l`: the result maps a point through `l` first and through this
// transform second. Swapping the operands changes the result as soon as rotation or scale meets a
// translation.
Transform2D Transform2D::then(const Transform2D& l) const {
  return {a * l.a + c * l.b, b * l.a + d * l.b, a * l.c + c * l.d, b * l.c + d * l.d, a * l.e + c * l.f + e,
          b * l.e + d * l.f + f};
}

// Maps all four corners and returns their upright bounds, because a rotated rectangle is no longer
// upright. A box at (0, 0) of 10 by 20 under a quarter turn (a 0, b 1, c -1, d 0) becomes (-20, 0)
// with 20 by 10.
Rect Transform2D::map_rect(const Rect& rect) const {
  const float xs[4] = {rect.x, rect.x + rect.width, rect.x, rect.x + rect.width};
  const float ys[4] = {rect.y, rect.y, rect.y + rect.height, rect.y + rect.height};
  float min_x = 0.0f, max_x = 0.0f, min_y = 0.0f, max_y = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float x = a * xs[i] + c * ys[i] + e;
    const float y = b * xs[i] + d * ys[i] + f;
    // The first corner seeds the extremes; starting from the zeros above would pull the coordinate
    // origin into the bounds.
    min_x = i == 0 ? x : std::min(min_x, x);
    max_x = i == 0 ? x : std::max(max_x, x);
    min_y = i == 0 ? y : std::min(min_y, y);
    max_y = i == 0 ? y : std::max(max_y, y);
  }
  return {min_x, min_y, std::max(max_x - min_x, 0.0f), std::max(max_y - min_y, 0.0f)};
}

// Nodes that no one lists as a child, such as roots, get no entry. A listed child gets one even if
// it has no node itself, so users of the map must cope with ids that lead to no node.
ParentMap collect_parent_map(const NodeMap& nodes) {
  ParentMap parents;
  parents.reserve(nodes.size());
  for (const auto& [id, node] : nodes) {
    for (NodeId child : node.children) parents[child] = id;
  }
  return parents;
}

// Only the touched ids' own entries are checked for removal, so a removed node must itself be
// among them, and a new parent must be touched for its children to be entered. If node 7 moves
// from 2 to 5 and all three are touched, the first loop drops 7 to 2 and the second adds 7 to 5.
void update_parent_map(ParentMap& parents, const NodeMap& nodes, std::span<const NodeId> touched) {
  // Entries that no longer hold go first, so that a node moved between two touched parents ends at the new one.
  for (const NodeId id : touched) {
    const auto entry = parents.find(id);
    if (entry == parents.end()) continue;
    const auto parent = nodes.find(entry->second);
    const bool listed = nodes.contains(id) && parent != nodes.end() &&
                        std::ranges::find(parent->second.children, id) != parent->second.children.end();
    if (!listed) parents.erase(entry);
  }
  for (const NodeId id : touched) {
    const auto node = nodes.find(id);
    if (node == nodes.end()) continue;
    for (const NodeId child : node->second.children) parents[child] = id;
  }
}

void prune_parent_map(ParentMap& parents, const NodeMap& nodes) {
  // Looks at the child side only; an entry whose parent has no node stays.
  std::erase_if(parents, [&](const auto& entry) { return !nodes.contains(entry.first); });
}

// The id as last key leaves only rectangles of the same node equal. Paint order is compared before
// z-index and depth, so those two decide only among equal paint orders.
bool hit_rect_above(const HitTestRect& a, const HitTestRect& b) {
  // Topmost first: every key descends.
  if (a.is_popup != b.is_popup) return a.is_popup;
  if (a.order_key != b.order_key) return a.order_key > b.order_key;
  if (a.z_index != b.z_index) return a.z_index > b.z_index;
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.node_id > b.node_id;
}

std::optional<Fragment> hit_fragment(const ViewNode& node, const NodeGeometry& placed) {
  if (placed.layout_fragment) return placed.layout_fragment;
  // Written as negated comparisons so that a NaN size is refused along with zero and negative
  // ones.
  if (!node.kind.is_element() || !(placed.width > 0.0f) || !(placed.height > 0.0f)) return std::nullopt;
  const Rect box{placed.x, placed.y, placed.width, placed.height};
  const css::ComputedStyle& style = node.computed_style;
  // Without a layout fragment all five boxes are the same, so the padding box used for overflow
  // clipping is then the whole stored box.
  return Fragment{box, box, box, box, box, style.z_index.value_or(0)};
}

Transform2D node_local_transform(const ViewNode& node, const NodeGeometry& placed, StickyShift shift) {
  return local_transform(node, placed, shift);
}

HitGeometry::HitGeometry(const ViewDocument& document, const ParentMap& parents, bool whole_document)
    : document_(&document),
      parents_(&parents),
      geometry_(&geometry_table(document)),
      dense_(whole_document),
      nodes_(whole_document ? node_id_bound(document.nodes) : 0, nullptr),
      parent_(nodes_.size(), kNoParent),
      sticky_(nodes_.size(), whole_document ? 0 : parents.size() + 1),
      transform_(nodes_.size(), whole_document ? 0 : parents.size() + 1),
      depth_(nodes_.size(), whole_document ? 0 : parents.size() + 1),
      clips_(nodes_.size(), whole_document ? 0 : parents.size() + 1),
      order_(nodes_.size(), whole_document ? 0 : parents.size() + 1),
      fixed_chain_(nodes_.size(), whole_document ? 0 : parents.size() + 1),
      select_chain_(nodes_.size(), whole_document ? 0 : parents.size() + 1),
      overflow_clip_(nodes_.size()) {
  // The tables stay empty in the other mode, where lookups go through the maps instead.
  if (!dense_) return;
  for (const auto& [id, node] : document.nodes) nodes_[id] = &node;
  for (const auto& [child, parent] : parents) {
    // The parent map may hold child ids beyond the highest node id, and these have no slot.
    if (child < parent_.size()) parent_[child] = parent;
  }
  // Has to follow the two loops above, since `sticky_translation` climbs through the parent table
  // and reads nodes on the way.
  for (const auto& [id, node] : document.nodes) {
    if (!clips_overflow(placed(id))) continue;
    if (const std::optional<Fragment> fragment = hit_fragment(node, placed(id))) {
      overflow_clip_[id] = moved(fragment->padding_rect, sticky_translation(id));
    }
  }
}

std::optional<NodeId> HitGeometry::parent(NodeId id) const {
  if (!dense_) {
    const auto found = parents_->find(id);
    if (found == parents_->end()) return std::nullopt;
    return found->second;
  }
  if (id >= parent_.size() || parent_[id] == kNoParent) return std::nullopt;
  return parent_[id];
}

const Rect* HitGeometry::overflow_clip(NodeId id) {
  if (dense_) return id < overflow_clip_.size() && overflow_clip_[id] ? &*overflow_clip_[id] : nullptr;
  auto found = overflow_clip_of_.find(id);
  if (found == overflow_clip_of_.end()) {
    std::optional<Rect> clip;
    const ViewNode* own = node(id);
    if (own != nullptr && clips_overflow(placed(id))) {
      if (const std::optional<Fragment> fragment = hit_fragment(*own, placed(id))) {
        clip = moved(fragment->padding_rect, sticky_translation(id));
      }
    }
    // A node that does not clip is stored as an empty entry, so it too is worked out only once.
    found = overflow_clip_of_.emplace(id, clip).first;
  }
  return found->second ? &*found->second : nullptr;
}

StickyShift HitGeometry::sticky_translation(NodeId id) {
  return sticky_.get(
      id, [this](NodeId n) { return parent(n); },
      [this](NodeId n, const StickyShift* above) {
        // Shifts add up along the chain: 10 from the ancestors and 5 of its own give 15. An id
        // without a node passes the inherited shift on.
        StickyShift shift = above ? *above : StickyShift{};
        if (node(n) != nullptr) {
          shift.x += placed(n).sticky_translate_x;
          shift.y += placed(n).sticky_translate_y;
        }
        return shift;
      });
}

const Transform2D& HitGeometry::transform(NodeId id) {
  return transform_.get(
      id, [this](NodeId n) { return parent(n); },
      [this](NodeId n, const Transform2D* above) {
        const Transform2D base = above ? *above : Transform2D{};
        const ViewNode* own = node(n);
        // The node's own transform acts first and the ancestors' after it, so a box in
        // untransformed coordinates ends in those of the root.
        return own ? base.then(local_transform(*own, placed(n), sticky_translation(n))) : base;
      });
}

std::uint64_t HitGeometry::depth(NodeId id) {
  return depth_.get(
      id, [this](NodeId n) { return parent(n); },
      [](NodeId, const std::uint64_t* above) { return above ? *above + 1 : std::uint64_t{0}; });
}

bool HitGeometry::has_fixed_ancestor(NodeId id) {
  // The cached answer for a node includes the node itself, so the query starts at the parent to
  // ask about ancestors alone.
  const std::optional<NodeId> up = parent(id);
  if (!up) return false;
  return fixed_chain_.get(
      *up, [this](NodeId n) { return parent(n); },
      [this](NodeId n, const bool* above) {
        const ViewNode* own = node(n);
        bool fixed = false;
        if (own != nullptr) {
          const css::ComputedStyle& style = own->computed_style;
          fixed = style.position == css::PositionKind::Fixed;
        }
        return fixed || (above != nullptr && *above);
      });
}

bool HitGeometry::inside_select(NodeId id) {
  const std::optional<NodeId> up = parent(id);
  if (!up) return false;
  return select_chain_.get(
      *up, [this](NodeId n) { return parent(n); },
      [this](NodeId n, const bool* above) {
        const ViewNode* own = node(n);
        const bool select = own != nullptr && own->kind.is_element() && own->tag == TagKind::Select;
        return select || (above != nullptr && *above);
      });
}

const std::vector<Rect>& HitGeometry::clip_rects(NodeId id) {
  static const std::vector<Rect> kNone;
  using List = std::shared_ptr<const std::vector<Rect>>;
  const List& list = clips_.get(
      id, [this](NodeId n) { return parent(n); },
      [this](NodeId n, const List* above) -> List {
        // A fixed element escapes every clip of its ancestors, unless it sits inside another fixed element.
        if (const ViewNode* own = node(n)) {
          const css::ComputedStyle& style = own->computed_style;
          if (style.position == css::PositionKind::Fixed && !has_fixed_ancestor(n)) return nullptr;
        }
        const std::optional<NodeId> up = parent(n);
        List inherited = above != nullptr ? *above : nullptr;
        // Takes the parent's clip, not the node's own, because an element's overflow cuts its
        // contents and not its own box.
        const Rect* clip = up ? overflow_clip(*up) : nullptr;
        if (clip == nullptr) return inherited;
        // Lists are shared down the tree and copied only where a clipping parent adds to them.
        auto grown = inherited ? std::make_shared<std::vector<Rect>>(*inherited) : std::make_shared<std::vector<Rect>>();
        // The stored clip is only shifted, so it is mapped through the transform of the parent it
        // belongs to, not through the node's.
        grown->push_back(transform(*up).map_rect(*clip));
        return grown;
      });
  // A null list stands for no clips; the static empty vector gives the returned reference
  // something to refer to.
  return list ? *list : kNone;
}

std::int32_t HitGeometry::order_key(NodeId id) {
  return order_.get(
      id, [this](NodeId n) { return parent(n); },
      [this](NodeId n, const std::int32_t* above) {
        std::int32_t key = above ? *above : std::numeric_limits<std::int32_t>::min();
        // Taking the maximum keeps a node from sorting below its ancestors: own order 2 under an
        // ancestor with 4 gives 4. Starting from the lowest value lets negative orders through
        // unchanged.
        if (node(n) != nullptr) key = std::max(key, placed(n).paint_order);
        return key;
      });
}

std::vector<HitTestRect> build_hit_test_rects(const ViewDocument& document, const PaintTable& paint) {
  const ParentMap parents = collect_parent_map(document.nodes);
  return HitTestBuilder(document, paint, parents).build();
}

std::vector<HitTestRect> build_hit_test_rects(const ViewDocument& document, const PaintTable& paint,
                                              const ParentMap& parents) {
  return HitTestBuilder(document, paint, parents).build();
}

// Yields the rectangles of the given nodes alone, sorted among themselves; a caller that keeps a
// full list can order them into it with `hit_rect_above`.
std::vector<HitTestRect> build_hit_test_rects_of(const ViewDocument& document, const PaintTable& paint,
                                                 const ParentMap& parents, std::span<const NodeId> nodes) {
  return HitTestBuilder(document, paint, parents, nodes).build();
}

}  // namespace morva::web
