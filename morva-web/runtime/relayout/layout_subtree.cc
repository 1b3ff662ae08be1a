#include "morva-web/runtime/relayout/layout_subtree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "morva-base/utf8.h"
#include "morva-web/dom/node_slots.h"
#include "morva-web/layout/absolute_box.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/paint_order.h"
#include "morva-web/layout/placement.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/text_preparation.h"
#include "morva-web/paint/render_payloads.h"

namespace morva::web {
namespace {

// Rect components closer than this count as unchanged.
constexpr float kCloseEnough = 1e-4f;
constexpr std::uint32_t kNotInSubtree = std::numeric_limits<std::uint32_t>::max();

const css::ComputedStyle& style_of(const ViewNode& node) { return node.computed_style; }

bool is_absolutely_positioned(const css::ComputedStyle& style) {
  return style.position == css::PositionKind::Absolute || style.position == css::PositionKind::Fixed;
}

// Within the tolerance; a NaN on either side is never close.
bool near(float a, float b) { return std::fabs(a - b) <= kCloseEnough; }
bool close(const Rect& a, const Rect& b) {
  return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}

Rect border_box(const NodeGeometry& node) { return {node.x, node.y, node.width, node.height}; }
void set_border_box(NodeGeometry& node, const Rect& r) {
  node.x = r.x;
  node.y = r.y;
  node.width = r.width;
  node.height = r.height;
}

Rect moved(const Rect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }
Fragment moved(const Fragment& f, float dx, float dy) {
  Fragment out = f;
  out.border_rect = moved(f.border_rect, dx, dy);
  out.content_rect = moved(f.content_rect, dx, dy);
  out.padding_rect = moved(f.padding_rect, dx, dy);
  out.margin_rect = moved(f.margin_rect, dx, dy);
  out.scrollable_overflow = moved(f.scrollable_overflow, dx, dy);
  return out;
}

bool is_zero(const Rect& r) { return r.x == 0.0f && r.y == 0.0f && r.width == 0.0f && r.height == 0.0f; }

// A size value resolved against `basis` when it is a length, a percentage or a calc sum.
std::optional<float> definite(const std::optional<css::LengthPercentageAuto>& value, float basis, float font_size) {
  using Kind = css::LengthPercentageAuto::Kind;
  if (!value || (value->kind != Kind::Length && value->kind != Kind::Percentage && value->kind != Kind::Calc)) {
    return std::nullopt;
  }
  return definite_size(value, basis, font_size);
}

// A node's fields as they were before the pass, for the records that the pass rewrites before comparing them.
// (Text fragments, paint order and the sticky record are compared with the node itself: nothing writes them
// before their own step. Text paint runs follow the text fragments.)
struct RelayoutSnapshot {
  Rect rect;
  std::optional<Fragment> layout_fragment;
  OverflowPair overflow;
  Boxed<ReplacedPaintGeometry> replaced_paint;
  std::optional<std::string> replaced_paint_source;
  Boxed<TextGradientArea> text_gradient_paint_area;
};

class SubtreePass {
 public:
  SubtreePass(ViewDocument& document, PaintTable& paint, NodeId root, const Rect& given, float viewport_width,
              float viewport_height, const SizePassOutput& results, PayloadScope payload_scope,
              PaintOrderInputs order_inputs)
      : document_(document), geometry_(geometry_table(document)), paint_(paint), root_(root), given_(given),
        viewport_width_(viewport_width), viewport_height_(viewport_height), results_(results),
        payload_scope_(payload_scope), order_inputs_(order_inputs) {}

  SubtreeLayoutOutcome run() {
    // Geometry.
    collect_subtree();
    refresh_resolved_offsets();
    take_snapshot();
    decide_root_box();
    write_rects();
    write_fragments();
    if (new_box_) {
      position_descendants();
      check_geometry();
    } else {
      settle_text_at_border_edges();
    }
    // Paint records.
    refresh_text_fragments();
    if (order_inputs_ == PaintOrderInputs::MayHaveChanged || !ranking_holds_members()) refresh_paint_orders();
    refresh_overflow();
    refresh_sticky();
    rebuild_payloads();
    check_payloads();
    return {std::move(changed_), root_size_changed_};
  }

 private:
  // ---- working data, by node id ----

  [[nodiscard]] std::uint32_t slot(NodeId id) const {
    const std::optional<std::size_t> at = slots_.slot(id);
    return at ? member_at_[*at] : kNotInSubtree;
  }
  [[nodiscard]] bool in_subtree(NodeId id) const { return slot(id) != kNotInSubtree; }
  [[nodiscard]] const RelayoutSnapshot* snapshot(NodeId id) const {
    const std::uint32_t at = slot(id);
    return at == kNotInSubtree || !snapshots_[at] ? nullptr : &*snapshots_[at];
  }
  void mark(NodeId id) { changed_.insert(id); }
  // A node's geometry as stored, and for writing (only live nodes are written).
  [[nodiscard]] const NodeGeometry& stored(NodeId id) const { return std::as_const(geometry_)[id]; }
  [[nodiscard]] NodeGeometry& placed(NodeId id) { return geometry_.at(id); }

  // S: the root and every node reachable through children lists, each once, parents before children. An id
  // without a node is a member that adds no children.
  void collect_subtree() {
    // First the ids the children lists reach (a node listed twice is reached twice, a cycle is cut off), to
    // give each a slot; then the walk that numbers them.
    std::vector<NodeId> reached{root_};
    for (std::size_t next = 0; next < reached.size() && reached.size() <= document_.nodes.size(); ++next) {
      if (const ViewNode* node = document_.node(reached[next])) {
        reached.insert(reached.end(), node->children.begin(), node->children.end());
      }
    }
    if (reached.size() <= document_.nodes.size()) {
      slots_ = NodeSlots::covering(std::move(reached));
    } else {
      // Children lists that list nodes again and again: a slot for every id any of them lists.
      NodeId largest = std::max(root_, document_.next_node_id);
      for (const auto& [id, node] : document_.nodes) {
        largest = std::max(largest, id);
        for (NodeId child : node.children) largest = std::max(largest, child);
      }
      slots_ = NodeSlots::range(0, largest);
    }
    member_at_.assign(slots_.size(), kNotInSubtree);
    const auto enter = [&](NodeId id) {
      const std::optional<std::size_t> at = slots_.slot(id);
      if (!at || member_at_[*at] != kNotInSubtree) return false;
      member_at_[*at] = static_cast<std::uint32_t>(members_.size());
      members_.push_back(id);
      return true;
    };
    enter(root_);
    std::vector<NodeId> pending{root_};
    while (!pending.empty()) {
      const ViewNode* node = document_.node(pending.back());
      pending.pop_back();
      if (node == nullptr) continue;
      for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
        if (enter(*child)) pending.push_back(*child);
      }
    }
    // `members_` is in walk order: every node comes after its parent.
    changed_.reserve(members_.size());
  }

  void refresh_resolved_offsets() {
    for (NodeId id : members_) document_.resolved_offsets.erase(id);
    for (const auto& [id, o] : results_.relative_offsets) {
      if (in_subtree(id)) document_.resolved_offsets.insert_or_assign(id, std::array{o.top, o.right, o.bottom, o.left});
    }
  }

  void take_snapshot() {
    snapshots_.resize(members_.size());
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (!document_.contains(members_[i])) continue;
      const NodeGeometry& node = stored(members_[i]);
      static const NodePaint kNoPaint;
      const NodePaint* found = paint_.find(members_[i]);
      const NodePaint& paint = found != nullptr ? *found : kNoPaint;
      snapshots_[i] = RelayoutSnapshot{border_box(node),
                                       node.layout_fragment,
                                       {node.overflow_x, node.overflow_y},
                                       paint.replaced_paint,
                                       paint.replaced_paint_source,
                                       paint.text_gradient_paint_area};
    }
  }

  // ---- the root's new box ----

  // The viewport as a containing block, never smaller than 1 × 1.
  [[nodiscard]] Rect viewport_box() const {
    return {0.0f, 0.0f, max_length(viewport_width_, 1.0f), max_length(viewport_height_, 1.0f)};
  }

  // The padding box of the nearest ancestor that contains absolutely positioned boxes, else the viewport. A grid
  // container gives its positioned child the area the child's grid lines name instead: the one the child's last
  // layout was resolved against, as its used insets record it.
  [[nodiscard]] Rect containing_block(const ViewNode& node) const {
    if (style_of(node).position == css::PositionKind::Fixed) return viewport_box();
    for (std::optional<NodeId> up = node.parent; up;) {
      const ViewNode* ancestor = document_.node(*up);
      if (ancestor == nullptr) break;
      const css::Display display = style_of(*ancestor).display;
      const bool grid = display == css::Display::Grid || display == css::Display::InlineGrid;
      if (grid && up == node.parent && establishes_containing_block(style_of(*ancestor))) {
        if (const auto insets = document_.resolved_offsets.find(node.node_id);
            insets != document_.resolved_offsets.end()) {
          const auto [top, right, bottom, left] = insets->second;
          const Rect last = border_box(stored(node.node_id));
          return {last.x - left, last.y - top, left + last.width + right, top + last.height + bottom};
        }
      }
      if (establishes_containing_block(style_of(*ancestor))) {
        const NodeGeometry& above = stored(*up);
        return above.layout_fragment ? above.layout_fragment->padding_rect : border_box(above);
      }
      up = ancestor->parent;
    }
    return viewport_box();
  }

  // A size from the root's own `width` or `height` against the given size, as a border-box length; none for
  // auto, the content keywords and an absent value.
  static std::optional<float> own_size(const std::optional<css::LengthPercentageAuto>& value, float basis,
                                       const css::ComputedStyle& style, float frame) {
    const std::optional<float> size = definite(value, basis, style.font.size);
    if (!size) return std::nullopt;
    return style.box_sizing == css::BoxSizing::ContentBox ? *size + frame : *size;
  }

  void decide_root_box() {
    const auto found = results_.box_rects.find(root_);
    if (found == results_.box_rects.end()) {
      dx_ = given_.x;
      dy_ = given_.y;
      return;
    }
    new_box_ = true;
    const Rect& r = found->second;
    Rect box = r;
    const ViewNode* node = document_.node(root_);
    const bool absolute = node != nullptr && is_absolutely_positioned(style_of(*node));
    if (absolute) {
      const css::ComputedStyle& style = style_of(*node);
      const Rect cb = containing_block(*node);
      // The static position is the margin box's corner: starting from the border box would move the box by
      // its margin on every relayout.
      const NodeGeometry& own = stored(root_);
      const Rect& from = own.layout_fragment ? own.layout_fragment->margin_rect : border_box(own);
      box = resolve_absolute_box(style, from.x - cb.x, from.y - cb.y, r.width, r.height, cb, std::nullopt);
      // Its used insets, as the size pass records them for the positioned boxes it places itself.
      const float left = box.x - cb.x;
      const float top = box.y - cb.y;
      document_.resolved_offsets.insert_or_assign(
          root_, std::array{top, cb.width - left - box.width, cb.height - top - box.height, left});
    } else if (node != nullptr) {
      const css::ComputedStyle& style = style_of(*node);
      const ResolvedSides padding = resolved_padding(style);
      const float h_frame = visible_border_width(style.border.left) + visible_border_width(style.border.right) +
                            padding[3].resolve(given_.width) + padding[1].resolve(given_.width);
      const float v_frame = visible_border_width(style.border.top) + visible_border_width(style.border.bottom) +
                            padding[0].resolve(given_.width) + padding[2].resolve(given_.width);
      box.width = own_size(style.width, given_.width, style, h_frame).value_or(r.width);
      box.height = own_size(style.height, given_.height, style, v_frame).value_or(r.height);
    }
    if (!absolute) {
      dx_ = given_.x - box.x;
      dy_ = given_.y - box.y;
    }
    root_box_ = moved(box, dx_, dy_);
    root_size_changed_ = !near(box.width, given_.width) || !near(box.height, given_.height);
  }

  // ---- geometry ----

  // Rects of the results, moved into document coordinates; the root takes its final box.
  void write_rects() {
    for (const auto& [id, rect] : results_.box_rects) {
      if (!in_subtree(id)) continue;
      const Rect next = new_box_ && id == root_ ? root_box_ : moved(rect, dx_, dy_);
      const RelayoutSnapshot* before = snapshot(id);
      if (before != nullptr && close(before->rect, next)) continue;
      if (document_.contains(id)) set_border_box(placed(id), next);
      if (!new_box_) mark(id);  // otherwise the geometry check below marks what really moved
    }
  }

  void write_fragments() {
    for (NodeId id : members_) {
      const auto found = results_.fragments.find(id);
      std::optional<Fragment> next;
      if (found != results_.fragments.end()) next = moved(found->second, dx_, dy_);
      const RelayoutSnapshot* before = snapshot(id);
      if (before != nullptr ? before->layout_fragment == next : !next) continue;
      if (document_.contains(id)) placed(id).layout_fragment = std::move(next);
      if (!new_box_) mark(id);
    }
  }

  // A text node whose box sits on its parent's border edge, outside the content box, moves into the content box.
  void settle_text_at_border_edges() {
    for (NodeId id : members_) {
      const ViewNode* live = document_.node(id);
      if (live == nullptr || !live->kind.is_text() || !stored(id).layout_fragment) continue;
      NodeGeometry* node = &placed(id);
      const ViewNode* parent = live->parent ? document_.node(*live->parent) : nullptr;
      const NodeGeometry* above = parent != nullptr ? &stored(*live->parent) : nullptr;
      if (above != nullptr && above->layout_fragment) {
        const Rect& b = node->layout_fragment->border_rect;
        const Rect& p = above->layout_fragment->border_rect;
        const Rect& c = above->layout_fragment->content_rect;
        const float shift_x = b.x <= p.x + kCloseEnough && b.x < c.x - kCloseEnough ? c.x - b.x : 0.0f;
        const float shift_y = b.y <= p.y + kCloseEnough && b.y < c.y - kCloseEnough ? c.y - b.y : 0.0f;
        if (std::fabs(shift_x) > kCloseEnough || std::fabs(shift_y) > kCloseEnough) {
          node->layout_fragment = moved(*node->layout_fragment, shift_x, shift_y);
          if (!new_box_) mark(id);
        }
      }
      const Rect& b = node->layout_fragment->border_rect;
      if (!close(border_box(*node), b)) {
        set_border_box(*node, b);
        if (!new_box_) mark(id);
      }
    }
  }

  // The root at its final box, and every descendant placed from the size pass's box records as the
  // whole-document position pass places them: boxes with a record by the placement walk, the others (text runs,
  // boxes the walk does not reach) moved with their nearest placed ancestor.
  void position_descendants() {
    const auto record = results_.boxes.boxes.find(results_.placement_root);
    const ViewNode* root = document_.node(root_);
    if (record == results_.boxes.boxes.end() || root == nullptr) {
      settle_text_at_border_edges();
      return;
    }
    const LayoutBox& box = record->second;
    NodeGeometry& root_geometry = placed(root_);
    set_border_box(root_geometry, root_box_);
    root_geometry.layout_fragment = fragment_from_box(root_box_, box, results_.scroll_extents, root_,
                                                      root_geometry.layout_fragment, is_replaced_tag(*root));
    if (box.overflow_x != css::OverflowKind::Visible || box.overflow_y != css::OverflowKind::Visible) {
      root_geometry.overflow_x = box.overflow_x;
      root_geometry.overflow_y = box.overflow_y;
    }
    const Vec2 translation{root_box_.x - box.x, root_box_.y - box.y};
    const Vec2 out_of_flow = establishes_containing_block(style_of(*root)) ? translation : Vec2{};
    // Descendants start unplaced, so the walk below can tell which boxes the placement reached.
    for (std::size_t i = 1; i < members_.size(); ++i) {
      if (document_.contains(members_[i])) set_border_box(placed(members_[i]), {});
    }
    const Vec2 content{root_box_.x + box.border.left + box.padding.left, root_box_.y + box.border.top + box.padding.top};
    place_children(PlacementContext{document_.nodes, geometry_, results_.boxes, results_.scroll_extents}, root_,
                   content, {root_box_.width, root_box_.height}, translation, out_of_flow);
    place_unreached(translation);
    settle_text_at_border_edges();
    for (NodeId id : members_) {
      if (!document_.contains(id)) continue;
      NodeGeometry& node = placed(id);
      if (clips_overflow(node) && node.layout_fragment) {
        node.layout_fragment->scrollable_overflow = scroll_container_extent(document_, id);
      }
    }
  }

  // How far a placed node moved from where the size pass put it; none for a node the walk did not place.
  [[nodiscard]] std::optional<Vec2> displacement(NodeId id) const {
    const NodeGeometry& node = stored(id);
    const auto fragment = results_.fragments.find(id);
    if (!document_.contains(id) || is_zero(border_box(node)) || fragment == results_.fragments.end() ||
        is_zero(fragment->second.border_rect)) {
      return std::nullopt;
    }
    return Vec2{node.x - fragment->second.border_rect.x, node.y - fragment->second.border_rect.y};
  }

  // Nodes with a fragment that the placement walk did not reach, parents first: positioned ones against their
  // containing block, the others moved with their nearest placed ancestor (the root at worst).
  void place_unreached(Vec2 translation) {
    for (std::size_t i = 1; i < members_.size(); ++i) {
      const NodeId id = members_[i];
      const ViewNode* node = document_.node(id);
      if (node == nullptr || !is_zero(border_box(stored(id)))) continue;
      const auto found = results_.fragments.find(id);
      if (found == results_.fragments.end() || is_zero(found->second.border_rect)) continue;
      const Fragment& f = found->second;
      Rect border;
      if (is_absolutely_positioned(style_of(*node))) {
        const Rect cb = containing_block(*node);
        const Rect at = moved(f.border_rect, translation.x, translation.y);
        border = resolve_absolute_box(style_of(*node), at.x - cb.x, at.y - cb.y, at.width, at.height, cb,
                                      std::nullopt);
      } else {
        Vec2 shift = translation;
        for (std::optional<NodeId> up = node->parent; up && in_subtree(*up);) {
          if (const std::optional<Vec2> moved_by = displacement(*up)) {
            shift = *moved_by;
            break;
          }
          const ViewNode* ancestor = document_.node(*up);
          up = ancestor != nullptr ? ancestor->parent : std::nullopt;
        }
        border = moved(f.border_rect, shift.x, shift.y);
      }
      NodeGeometry& written = placed(id);
      set_border_box(written, border);
      written.layout_fragment = moved(f, border.x - f.border_rect.x, border.y - f.border_rect.y);
    }
  }

  void check_geometry() {
    for (NodeId id : members_) {
      const RelayoutSnapshot* before = snapshot(id);
      if (!document_.contains(id) || before == nullptr) continue;
      const NodeGeometry& node = stored(id);
      if (!close(border_box(node), before->rect) || node.layout_fragment != before->layout_fragment) mark(id);
    }
  }

  // ---- paint records ----

  void refresh_text_fragments() {
    for (NodeId id : members_) {
      const bool live = document_.contains(id);
      // The size pass's fragments are copied over the stored ones only when they differ, into their storage.
      if (const auto found = results_.text_fragments.find(id); found != results_.text_fragments.end()) {
        if (live ? stored(id).text_fragments == found->second : found->second.empty()) continue;
        if (live) placed(id).text_fragments = found->second;
        mark(id);
        continue;
      }
      std::optional<std::vector<PositionedTextFragment>> next = node_text_fragments(document_, results_, id);
      if (next) {
        if (live ? stored(id).text_fragments == *next : next->empty()) continue;
        set_text_fragments(document_, id, std::move(*next));
        mark(id);
      } else if (live && !stored(id).text_fragments.empty()) {
        placed(id).text_fragments.clear();
        mark(id);
      }
    }
  }

  // Paint order is a rank over the whole document: the subtree is ranked again on its own where the last
  // ranking allows it, else the whole document is. A subtree that grows or shrinks shifts the nodes painted
  // after it, which are marked too.
  void refresh_paint_orders() {
    std::vector<NodeId> moved;
    if (!assign_subtree_paint_order(document_, root_, members_, moved)) {
      moved.clear();
      assign_paint_order(document_, &moved);
    }
    for (NodeId id : moved) mark(id);
  }

  // Whether the document's ranking holds the subtree as it stands: it holds every node of the document, the
  // root's unit counts the members, and each member was ranked (ids are never reused, so a node put in since
  // has no rank).
  [[nodiscard]] bool ranking_holds_members() const {
    const PaintOrderIndex& index = document_.paint_order_index;
    if (index.ranked != document_.nodes.size() || members_.empty() || members_.front() != root_ ||
        index.by_id[root_].count != members_.size()) {
      return false;
    }
    return std::ranges::all_of(members_, [&](NodeId id) { return index.by_id[id].count != 0; });
  }

  void refresh_overflow() {
    for (NodeId id : members_) {
      const auto found = results_.overflow.find(id);
      const OverflowPair next = found != results_.overflow.end() ? found->second : OverflowPair{};
      const RelayoutSnapshot* before = snapshot(id);
      if (document_.contains(id)) {
        NodeGeometry& node = placed(id);
        node.overflow_x = next.x;
        node.overflow_y = next.y;
      }
      if (before == nullptr || before->overflow != next) mark(id);
    }
  }

  void refresh_sticky() {
    std::unordered_map<NodeId, StickyRecord> entries;
    for (const StickyEntry& entry : results_.sticky_entries) {
      if (in_subtree(entry.node_id)) {
        entries.insert_or_assign(entry.node_id,
                                 StickyRecord{entry.scroll_container, entry.top, entry.right, entry.bottom, entry.left});
      }
    }
    for (NodeId id : members_) {
      const auto found = entries.find(id);
      const Boxed<StickyRecord> next = found != entries.end() ? Boxed<StickyRecord>(found->second) : std::nullopt;
      const bool live = document_.contains(id);
      if (live && stored(id).sticky == next) continue;
      if (live) {
        NodeGeometry* node = &placed(id);
        node->sticky = next;
        node->sticky_translate_x = node->sticky_translate_y = 0.0f;
      }
      mark(id);
    }
  }

  // Relative offsets and render payloads from the geometry now stored.
  void rebuild_payloads() {
    if (payload_scope_ == PayloadScope::WholeDocument) {
      apply_relative_offsets(document_);
      check_render_payloads(document_, paint_, nullptr);
      return;
    }
    // Ancestors first, as a walk from the document root would meet them. A root in flow that changed size
    // leaves them to what must follow: the carry of its height change or a larger layout, each of which
    // rebuilds them from the ancestors' new boxes.
    std::vector<NodeId> scope;
    const ViewNode* top = document_.node(root_);
    const bool ancestors_follow = root_size_changed_ && top != nullptr && !is_absolutely_positioned(style_of(*top));
    for (std::optional<NodeId> up = document_.parent(root_); up && !ancestors_follow; up = document_.parent(*up)) {
      if (in_subtree(*up) || scope.size() > document_.nodes.size()) break;  // parent links in a cycle
      scope.push_back(*up);
    }
    std::ranges::reverse(scope);
    scope.insert(scope.end(), members_.begin(), members_.end());
    apply_relative_offsets(document_, members_);
    // The subtree's replaced geometry follows the boxes just written; the rebuild below gives it anew.
    for (NodeId id : members_) {
      if (paint_.find(id) != nullptr) paint_.records(id).replaced_paint.reset();
    }
    check_render_payloads(document_, paint_, scope);
  }

  void check_payloads() {
    for (NodeId id : members_) {
      const ViewNode* node = document_.node(id);
      const RelayoutSnapshot* before = snapshot(id);
      if (node == nullptr || before == nullptr) continue;
      static const NodePaint kNoPaint;
      const NodePaint* found = paint_.find(id);
      const NodePaint& paint = found != nullptr ? *found : kNoPaint;
      if (paint.replaced_paint != before->replaced_paint || paint.replaced_paint_source != before->replaced_paint_source ||
          paint.text_gradient_paint_area != before->text_gradient_paint_area) {
        mark(id);
      }
    }
  }

  ViewDocument& document_;
  GeometryTable& geometry_;
  PaintTable& paint_;
  const NodeId root_;
  const Rect given_;
  const float viewport_width_;
  const float viewport_height_;
  const SizePassOutput& results_;
  const PayloadScope payload_scope_;
  const PaintOrderInputs order_inputs_;

  std::vector<NodeId> members_;
  NodeSlots slots_;
  std::vector<std::uint32_t> member_at_;  // by slot
  std::vector<std::optional<RelayoutSnapshot>> snapshots_;
  NodeIdSet changed_;
  bool new_box_ = false;
  Rect root_box_;
  float dx_ = 0.0f;
  float dy_ = 0.0f;
  bool root_size_changed_ = false;
};

}  // namespace

std::optional<std::vector<PositionedTextFragment>> node_text_fragments(const ViewDocument& document,
                                                                       const SizePassOutput& results, NodeId id) {
  if (const auto found = results.text_fragments.find(id); found != results.text_fragments.end()) return found->second;
  const ViewNode* node = document.node(id);
  if (node == nullptr || !node->kind.is_text()) return std::nullopt;
  const std::optional<Fragment>& fragment = geometry(document, id).layout_fragment;
  if (!fragment) return std::vector<PositionedTextFragment>{};
  const css::ComputedStyle& style = style_of(*node);
  std::string text = apply_text_transform(node->kind.text, style.text.transform);
  if (!preserves_spaces(style.text.white_space)) text = std::string(base::trim_white_space(collapse_whitespace(text)));
  const float width = fragment->border_rect.width;
  if (!(width > kCloseEnough) || text.empty()) return std::vector<PositionedTextFragment>{};
  return std::vector<PositionedTextFragment>{{0.0f, 0.0f, width, 0.0f, std::move(text)}};
}

SubtreeLayoutOutcome layout_subtree(ViewDocument& document, PaintTable& paint, NodeId root, const Rect& given,
                                    float viewport_width, float viewport_height, const SizePassOutput& results,
                                    PayloadScope payload_scope, PaintOrderInputs order_inputs) {
  return SubtreePass(document, paint, root, given, viewport_width, viewport_height, results, payload_scope,
                     order_inputs)
      .run();
}

}  // namespace morva::web
