#include "morva-web/runtime/relayout/height_change.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <optional>
#include <span>
#include <vector>

#include "morva-base/log.h"
#include "morva-web/dom/element_kind.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/placement.h"
#include "morva-web/layout/position_pass.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/style_damage.h"
#include "morva-web/runtime/relayout/relayout_subtree.h"
#include "morva-web/runtime/relayout/style_reads.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;
using relayout::clips;
using relayout::reads_height;

constexpr float kCloseEnough = 1e-4f;

bool near(float a, float b) { return std::fabs(a - b) <= kCloseEnough; }

// A box that its parent's block flow stacks, or that sits on the lines of an anonymous block between such
// boxes: the boxes a move can carry whole.
bool stacks_in_block_flow(css::Display display) {
  using css::Display;
  return display == Display::Block || display == Display::ListItem || display == Display::Flex ||
         display == Display::Grid || display == Display::Table || display == Display::Inline ||
         display == Display::InlineBlock || display == Display::InlineFlex || display == Display::InlineGrid ||
         display == Display::InlineTable;
}

// Whether a child's height or its relative offsets resolve against its container's height.
bool reads_container_height(const css::ComputedStyle& style) {
  return reads_height(style.height) || reads_height(style.min_height) || reads_height(style.max_height) ||
         (style.position == css::PositionKind::Relative && (reads_height(style.top) || reads_height(style.bottom)));
}

bool is_auto(const std::optional<css::LengthPercentageAuto>& value) { return !value || value->kind == Kind::Auto; }

// A min-height that can never clamp: absent, auto or 0; a max-height that never clamps: absent or none (auto).
bool min_height_free(const std::optional<css::LengthPercentageAuto>& value) {
  return is_auto(value) || (value->kind == Kind::Length && value->length == css::Length::zero());
}

// How a container's border box answers a change of its content's height.
enum class Answer : std::uint8_t { Grows, Stays, Unknown };

Answer container_answer(const css::ComputedStyle& style) {
  if (!min_height_free(style.min_height) || !is_auto(style.max_height) || style.aspect_ratio ||
      style.contain != css::Contain::None || style.contain_intrinsic_height || style.contain_intrinsic_block_size ||
      style.contain_intrinsic_size) {
    return Answer::Unknown;
  }
  if (is_auto(style.height)) return Answer::Grows;
  return style.height->kind == Kind::Length ? Answer::Stays : Answer::Unknown;
}

// A block container whose children stack in one plain block flow, in normal flow itself.
bool plain_block_container(const ViewNode& node) {
  if (!node.kind.is_element() || is_replaced_tag(node) || is_form_control(node.tag.kind())) return false;
  const css::ComputedStyle& style = node.computed_style;
  return (style.display == css::Display::Block || style.display == css::Display::ListItem) &&
         (style.position == css::PositionKind::Static || style.position == css::PositionKind::Relative) &&
         style.float_ == css::Float::None && !style.column_count && !style.line_clamp &&
         style.writing_mode == css::WritingMode::HorizontalTb;
}

// What the check of one level found: the later siblings to move with every node below them, and how the
// container answers.
struct Level {
  NodeId container = 0;
  std::vector<NodeId> moved_nodes;
  std::vector<std::size_t> subtree_starts;  // where each moved sibling's subtree begins in `moved_nodes`
  std::vector<std::size_t> clipped;         // the nodes of `moved_nodes` inside a box that clips, by position
  bool grows = false;
};

class HeightCarry {
 public:
  HeightCarry(ViewDocument& document, PaintTable& paint, NodeId changed, NodeId boundary)
      : document_(document), paint_(paint), changed_(changed), boundary_(boundary) {}

  bool run(const Rect& before, NodeIdSet& moved) {
    const NodeGeometry& now = geometry(document_, changed_);
    if (!near(now.x, before.x) || !near(now.y, before.y) || !near(now.width, before.width)) return false;
    delta_ = now.height - before.height;
    // A box of no height lets the margins around it collapse through it.
    if (near(delta_, 0.0f) || !(before.height > kCloseEnough) || !(now.height > kCloseEnough)) return false;
    if (!plan()) return false;
    apply(moved);
    return true;
  }

 private:
  // ---- the checks: nothing is written until every level has passed ----

  bool plan() {
    NodeId child = changed_;
    while (true) {
      const std::optional<NodeId> up = document_.parent(child);
      const ViewNode* container = up ? document_.node(*up) : nullptr;
      if (container == nullptr || !plain_block_container(*container)) return false;
      const Answer answer = container_answer(container->computed_style);
      if (answer == Answer::Unknown) return false;
      Level level{.container = *up, .moved_nodes = {}, .grows = answer == Answer::Grows};
      if (!check_children(*container, child, level)) return false;
      const bool grows = level.grows;
      levels_.push_back(std::move(level));
      if (!grows) return true;
      // The boundary is laid out as a whole when its own box changes.
      if (*up == boundary_ || !grown_box_ok(*up)) return false;
      child = *up;
    }
  }

  // A growing box keeps the scroll extent of a box that does not clip only while that extent is its border box.
  [[nodiscard]] bool grown_box_ok(NodeId id) const {
    const NodeGeometry& placed = geometry(document_, id);
    if (!placed.layout_fragment) return false;
    const ViewNode* node = document_.node(id);
    return clips(node->computed_style) || placed.layout_fragment->scrollable_overflow == placed.layout_fragment->border_rect;
  }

  bool check_children(const ViewNode& container, NodeId changed, Level& level) {
    bool after = false;
    level.subtree_starts.reserve(container.children.size());
    for (const NodeId id : container.children) {
      const ViewNode* node = document_.node(id);
      if (id == changed) {
        // Its own subtree was laid out again, or checked one level down.
        if (node == nullptr || (level.grows && reads_container_height(node->computed_style))) return false;
        after = true;
        continue;
      }
      if (node == nullptr || node->kind.is_comment()) continue;
      if (node->kind.is_text()) {
        // Text beside blocks sits on the lines of an anonymous block, which moves whole.
        if (after) {
          level.subtree_starts.push_back(level.moved_nodes.size());
          level.moved_nodes.push_back(id);
        }
        continue;
      }
      if (!node->kind.is_element()) return false;
      const css::ComputedStyle& style = node->computed_style;
      if (style.display == css::Display::None) continue;
      if (!stacks_in_block_flow(style.display) || style.float_ != css::Float::None || is_out_of_flow(style) ||
          style.position == css::PositionKind::Sticky) {
        return false;
      }
      if (after && style.clear != css::Clear::None) return false;
      if (level.grows && reads_container_height(style)) return false;
      // A subtree that holds no float, no sticky or fixed box, and no absolutely positioned box whose containing
      // block lies outside it is the same wherever it stands, and one beside a moving box does not reach into it.
      // A later sibling's walk lists the nodes that move, so that the move need not walk the subtree again.
      if (after) {
        level.subtree_starts.push_back(level.moved_nodes.size());
        level.moved_nodes.push_back(id);
      }
      if (holds_box_placed_outside(document_, *node, true, pending_, after ? &level.moved_nodes : nullptr,
                                   after ? &level.clipped : nullptr)) {
        return false;
      }
    }
    return after;
  }

  // ---- the writes ----

  void apply(NodeIdSet& moved) {
    // The set grows once for what moves, not by doubling as the moves come.
    std::size_t moving = levels_.size();
    for (const Level& level : levels_) moving += level.moved_nodes.size();
    moved.reserve(moved.size() + moving);
    // The reach of each moved subtree is taken on the way, so that a scroll extent need not walk it again.
    std::vector<SubtreeReach> reaches;
    std::size_t subtrees = 0;
    for (const Level& level : levels_) subtrees += level.subtree_starts.size();
    reaches.reserve(subtrees);
    for (const Level& level : levels_) {
      move_nodes(level, moved, reaches);
    }
    std::ranges::sort(reaches, {}, &SubtreeReach::root);
    GeometryTable& rows = geometry_table(document_);
    std::vector<NodeId> extents;
    for (const Level& level : levels_) {
      const ViewNode* container = document_.node(level.container);
      if (level.grows) {
        NodeGeometry& placed = rows.at(level.container);
        placed.height += delta_;
        Fragment& f = *placed.layout_fragment;
        f.border_rect.height += delta_;
        f.padding_rect.height += delta_;
        f.content_rect.height += delta_;
        f.margin_rect.height += delta_;
        f.scrollable_overflow = f.border_rect;
        moved.insert(level.container);
      }
      if (clips(container->computed_style)) extents.push_back(level.container);
    }
    for (const NodeId id : extents) {
      NodeGeometry& placed = rows.at(id);
      if (!placed.layout_fragment) continue;
      const Rect extent = scroll_container_extent(document_, id, reaches);
      if (placed.layout_fragment->scrollable_overflow == extent) continue;
      placed.layout_fragment->scrollable_overflow = extent;
      moved.insert(id);
    }
    // The paint records of the boxes that changed size, and of every ancestor (a paragraph's flow holds the text
    // of its descendants), as a subtree layout rebuilds them; then those of moved nodes that read other boxes.
    std::vector<NodeId> scope;
    for (std::optional<NodeId> up = document_.parent(changed_); up; up = document_.parent(*up)) {
      scope.push_back(*up);
      if (scope.size() > document_.nodes.size()) break;  // parent links in a cycle
    }
    std::ranges::reverse(scope);
    scope.insert(scope.end(), rebuild_.begin(), rebuild_.end());
    check_render_payloads(document_, paint_, scope);

    base::logger(kRelayoutLogger)
        .debug("relayout_subtree: NodeId({}) changed height by {}: moved {} nodes after it, up to NodeId({})",
               changed_, delta_, moved_count_, levels_.back().container);
  }

  // Moves the nodes of a level (whole subtrees) down by the height change, with the paint records that hold
  // positions; records that other boxes decide are rebuilt afterwards. Appends the reach of each subtree moved
  // as a scroll extent counts it, from the boxes where they now are.
  void move_nodes(const Level& level, NodeIdSet& moved, std::vector<SubtreeReach>& reaches) {
    GeometryTable& rows = geometry_table(document_);
    auto next_start = level.subtree_starts.begin();
    auto next_clipped = level.clipped.begin();
    for (std::size_t at = 0; at < level.moved_nodes.size(); ++at) {
      const NodeId id = level.moved_nodes[at];
      if (next_start != level.subtree_starts.end() && *next_start == at) {
        reaches.push_back({.root = id, .right = std::nullopt, .bottom = std::nullopt});
        ++next_start;
      }
      const bool counted = next_clipped == level.clipped.end() || *next_clipped != at;
      if (!counted) ++next_clipped;
      NodeGeometry& placed = rows.at(id);
      const bool has_rect = placed.x != 0.0f || placed.y != 0.0f || placed.width != 0.0f || placed.height != 0.0f;
      if (!has_rect && !placed.layout_fragment) continue;
      if (has_rect) placed.y += delta_;
      if (placed.layout_fragment) {
        move_fragment(*placed.layout_fragment, 0.0f, delta_);
        if (counted && !reaches.empty()) {
          const Rect& m = placed.layout_fragment->margin_rect;
          SubtreeReach& reach = reaches.back();
          reach.right = reach.right ? max_length(*reach.right, m.x + m.width) : m.x + m.width;
          reach.bottom = reach.bottom ? max_length(*reach.bottom, m.y + m.height) : m.y + m.height;
        }
      }
      moved.insert(id);
      ++moved_count_;
      move_paint_records(id);
    }
  }

  void move_paint_records(NodeId id) {
    const NodePaint* found = paint_.find(id);
    if (found == nullptr) return;
    if (found->replaced_paint || found->text_gradient_paint_area ||
        (found->paragraph_flow_paint && !found->paragraph_flow_paint->atomic_items.empty())) {
      rebuild_.push_back(id);
      return;
    }
    NodePaint& records = paint_.records(id);
    // A control's widget moves with its box, but for an open popup, which is placed by the room around it.
    if (records.form_control_paint && !move_form_control_paint(*records.form_control_paint, delta_)) {
      rebuild_.push_back(id);
      return;
    }
    if (records.paragraph_flow_paint) records.paragraph_flow_paint->content_rect.y += delta_;
    if (records.list_item_marker_paint) records.list_item_marker_paint->rect.y += delta_;
  }

  ViewDocument& document_;
  PaintTable& paint_;
  const NodeId changed_;
  const NodeId boundary_;
  float delta_ = 0.0f;
  std::vector<Level> levels_;
  std::vector<NodeId> pending_;
  std::vector<NodeId> rebuild_;
  std::size_t moved_count_ = 0;
};

}  // namespace

bool carry_height_change(ViewDocument& document, PaintTable& paint, NodeId changed, const Rect& before,
                         NodeId boundary, NodeIdSet& moved) {
  return HeightCarry(document, paint, changed, boundary).run(before, moved);
}

}  // namespace morva::web
