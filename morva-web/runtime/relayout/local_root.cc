#include "morva-web/runtime/relayout/local_root.h"

#include <algorithm>
#include <optional>

#include "morva-web/dom/element_kind.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/placement.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/text_preparation.h"
#include "morva-web/runtime/style_damage.h"
#include "morva-web/runtime/relayout/style_reads.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using Kind = css::LengthPercentageAuto::Kind;
using relayout::clips;
using relayout::reads_height;

bool is_block(const css::ComputedStyle& style) {
  return style.display == css::Display::Block || style.display == css::Display::ListItem;
}

bool is_inline_level(const css::ComputedStyle& style) {
  using css::Display;
  return style.display == Display::Inline || style.display == Display::InlineBlock ||
         style.display == Display::InlineFlex || style.display == Display::InlineGrid ||
         style.display == Display::InlineTable;
}

// Auto, or a value that does not read the container's height.
bool fixed_or_auto(const std::optional<css::LengthPercentageAuto>& value) {
  return !value || value->kind == Kind::Auto || value->kind == Kind::Length;
}

// Auto, or a value the container's width decides; the content keywords size to the content.
bool from_container(const std::optional<css::LengthPercentageAuto>& value) {
  return !value || value->kind == Kind::Auto || value->kind == Kind::Length || value->kind == Kind::Percentage ||
         value->kind == Kind::Calc;
}

// A block whose lines and boxes are laid out like its parent's: no columns, no line clamp, horizontal lines.
bool plain_flow(const css::ComputedStyle& style) {
  return !style.column_count && !style.line_clamp && style.writing_mode == css::WritingMode::HorizontalTb;
}

// Whether the margins of `node`'s children cannot collapse through its edges: a padding or border on both, a
// formatting context of its own, or children that are all inline-level.
bool edges_hold_margins(const ViewDocument& document, const ViewNode& node, float width) {
  const css::ComputedStyle& style = node.computed_style;
  if (clips(style)) return true;
  const ResolvedSides padding = resolved_padding(style);
  const bool top = padding[0].resolve(width) > 0.0f || visible_border_width(style.border.top) > 0.0f;
  const bool bottom = padding[2].resolve(width) > 0.0f || visible_border_width(style.border.bottom) > 0.0f;
  if (top && bottom) return true;
  return std::ranges::all_of(node.children, [&](NodeId id) {
    const ViewNode* child = document.node(id);
    if (child == nullptr || !child->kind.is_element()) return true;
    const css::ComputedStyle& own = child->computed_style;
    return own.display == css::Display::None || is_inline_level(own);
  });
}

bool is_zero(const css::LengthPercentageAuto& value) {
  return (value.kind == Kind::Length && value.length == css::Length::zero()) ||
         (value.kind == Kind::Percentage && value.percentage == 0.0f);
}

// Whether a padding, a border, a formatting context of its own or a line of its content keeps the margins of
// `node`'s children from crossing its top (or bottom) edge; otherwise `edge_child` is the in-flow block child
// that meets that edge (none when nothing does).
bool edge_holds(const ViewDocument& document, const ViewNode& node, bool top, const ViewNode*& edge_child) {
  edge_child = nullptr;
  const css::ComputedStyle& style = node.computed_style;
  if (!is_block(style) || clips(style) || is_replaced_tag(node) || !plain_flow(style)) return true;
  const float width = geometry(document, node.node_id).width;
  const ResolvedSides padding = resolved_padding(style);
  if (padding[top ? 0 : 2].resolve(width) > 0.0f ||
      visible_border_width(top ? style.border.top : style.border.bottom) > 0.0f) {
    return true;
  }
  bool line = false;  // the edge meets a line of inline content
  const auto visit = [&](NodeId id) {
    const ViewNode* child = document.node(id);
    if (child == nullptr || child->kind.is_comment()) return false;
    if (child->kind.is_text()) {
      line = preserves_spaces(child->computed_style->text.white_space) || !is_blank(child->kind.text);
      return line;
    }
    const css::ComputedStyle& own = child->computed_style;
    if (own.display == css::Display::None || own.float_ != css::Float::None || is_out_of_flow(own)) return false;
    if (!is_block(own) && own.display != css::Display::Flex && own.display != css::Display::Grid &&
        own.display != css::Display::Table) {
      line = geometry(document, id).height > 0.0f;  // an empty inline box makes no line
      return true;
    }
    edge_child = child;
    return true;
  };
  if (top) {
    for (const NodeId id : node.children) {
      if (visit(id)) break;
    }
  } else {
    for (auto id = node.children.rbegin(); id != node.children.rend(); ++id) {
      if (visit(*id)) break;
    }
  }
  return line;
}

// Whether the margins that meet one edge of `node` are all 0, as styled and as laid out, on children that have
// a height (an empty child would let the margins after it through).
bool zero_margins_at_edge(const ViewDocument& document, const ViewNode& node, bool top) {
  const ViewNode* at = &node;
  for (std::size_t depth = 0; depth <= document.nodes.size(); ++depth) {
    const ViewNode* child = nullptr;
    if (edge_holds(document, *at, top, child)) return true;
    if (child == nullptr) return false;  // an empty box: its own margins meet
    const NodeGeometry& placed = geometry(document, child->node_id);
    if (!placed.layout_fragment || !(placed.height > 0.0f)) return false;
    if (!is_zero(top ? child->computed_style->margin.top : child->computed_style->margin.bottom)) return false;
    const Rect& m = placed.layout_fragment->margin_rect;
    const Rect& b = placed.layout_fragment->border_rect;
    if (top ? m.y != b.y : m.y + m.height != b.y + b.height) return false;
    at = child;
  }
  return false;
}

// Whether the subtree below `id` (itself included when `self`) holds a box that floats, a box positioned out of
// flow or sticking, or a height that reads its container's.
bool holds_loose_box(const ViewDocument& document, NodeId id, bool self, bool heights_too) {
  std::vector<NodeId> pending;
  if (self) {
    pending.push_back(id);
  } else if (const ViewNode* node = document.node(id)) {
    pending.assign(node->children.begin(), node->children.end());
  }
  std::size_t visited = 0;
  while (!pending.empty()) {
    const ViewNode* node = document.node(pending.back());
    pending.pop_back();
    if (node == nullptr || !node->kind.is_element()) continue;
    const css::ComputedStyle& style = node->computed_style;
    if (style.display == css::Display::None) continue;
    if (style.float_ != css::Float::None || is_out_of_flow(style) || style.position == css::PositionKind::Sticky) {
      return true;
    }
    if (heights_too && (reads_height(style.height) || reads_height(style.min_height) || reads_height(style.max_height))) {
      return true;
    }
    if (++visited > document.nodes.size()) break;  // children lists in a cycle
    pending.insert(pending.end(), node->children.begin(), node->children.end());
  }
  return false;
}

// Whether a float placed before `node` in its block formatting context could reach into its lines: one among
// the earlier siblings' subtrees of `node` and of each ancestor up to the box that holds the context.
bool float_before(const ViewDocument& document, NodeId node, NodeId boundary) {
  NodeId child = node;
  for (const NodeId up : document.ancestors(node)) {
    const ViewNode* parent = document.node(up);
    if (parent == nullptr) return true;
    for (const NodeId sibling : parent->children) {
      if (sibling == child) break;
      if (holds_loose_box(document, sibling, true, false)) return true;
    }
    if (up == boundary || clips(parent->computed_style)) return false;
    child = up;
  }
  return true;
}

bool is_length(const std::optional<css::LengthPercentageAuto>& value) {
  return value && value->kind == Kind::Length;
}

// Whether a flex item's size may be other than its own: a basis of its own replaces it, and an item that may
// shrink stops at its content's automatic minimum.
bool flexes_with_content(const css::ComputedStyle& style, const std::optional<css::LengthPercentageAuto>& min_size) {
  const bool own_basis = style.flex_basis && style.flex_basis->kind != Kind::Auto;
  return own_basis || (style.flex_shrink != 0.0f && !is_length(min_size));
}

bool is_flex(const css::ComputedStyle& style) {
  return style.display == css::Display::Flex || style.display == css::Display::InlineFlex;
}

// A block container whose children its block flow lays out.
bool lays_out_blocks(const css::ComputedStyle& style) {
  return is_block(style) || style.display == css::Display::InlineBlock;
}

// A box of fixed width that its container keeps at that width whatever its content.
bool width_is_fixed(const css::ComputedStyle& style, const css::ComputedStyle* parent) {
  // A table is as wide as its columns need, whatever its width says.
  if (!is_length(style.width) || !from_container(style.min_width) || !from_container(style.max_width) ||
      style.display == css::Display::Table || style.display == css::Display::InlineTable) {
    return false;
  }
  return parent == nullptr || !is_flex(*parent) || !flexes_with_content(style, style.min_width);
}

}  // namespace

bool container_gives_box(const ViewDocument& document, NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr || !node->kind.is_element() || is_replaced_tag(*node) || is_form_control(node->tag.kind())) {
    return false;
  }
  const css::ComputedStyle& style = node->computed_style;
  const std::optional<NodeId> parent_id = document.parent(id);
  const ViewNode* parent = parent_id ? document.node(*parent_id) : nullptr;
  if (parent == nullptr || style.float_ != css::Float::None || is_out_of_flow(style) || !plain_flow(style)) {
    return false;
  }
  const css::ComputedStyle& around = parent->computed_style;
  if (around.display == css::Display::Contents) return false;  // its container is further up

  // Height: fixed, or its content's in its container's block flow.
  const bool fixed_height = is_length(style.height) && fixed_or_auto(style.min_height) &&
                            fixed_or_auto(style.max_height) &&
                            (!is_flex(around) || !flexes_with_content(style, style.min_height));
  const bool content_height = (!style.height || style.height->kind == Kind::Auto) && fixed_or_auto(style.min_height) &&
                              fixed_or_auto(style.max_height) && !style.aspect_ratio && lays_out_blocks(around);
  if (!fixed_height && !content_height) return false;

  // Width: fixed, or its container's, up blocks that take their width from theirs.
  if (width_is_fixed(style, &around)) return true;
  const bool fills_container = style.display == css::Display::Block || style.display == css::Display::ListItem ||
                               style.display == css::Display::Flex || style.display == css::Display::Grid;
  if (!fills_container || !lays_out_blocks(around) || !from_container(style.width) ||
      !from_container(style.min_width) || !from_container(style.max_width)) {
    return false;
  }
  for (const NodeId up : document.ancestors(id)) {
    if (up == document.root) return true;
    const ViewNode* ancestor = document.node(up);
    if (ancestor == nullptr) return false;
    const css::ComputedStyle& own = ancestor->computed_style;
    const std::optional<NodeId> above = document.parent(up);
    const ViewNode* outer = above ? document.node(*above) : nullptr;
    if (width_is_fixed(own, outer != nullptr ? &*outer->computed_style : nullptr)) return true;
    if (!is_block(own) || !plain_flow(own) || own.float_ != css::Float::None || is_out_of_flow(own) ||
        !from_container(own.width) || !from_container(own.min_width) || !from_container(own.max_width)) {
      return false;
    }
    // A block whose container is not a block flow may be stretched or shrunk to what its content asks.
    if (outer == nullptr || !lays_out_blocks(outer->computed_style)) return false;
  }
  return false;
}

bool margins_stay_inside(const ViewDocument& document, NodeId id) {
  const ViewNode* node = document.node(id);
  if (node == nullptr) return false;
  return edges_hold_margins(document, *node, geometry(document, id).width) ||
         (zero_margins_at_edge(document, *node, true) && zero_margins_at_edge(document, *node, false));
}

bool lays_out_alone(const ViewDocument& document, NodeId id, NodeId boundary, bool child_lists_changed) {
  const ViewNode* node = document.node(id);
  if (node == nullptr || id == boundary || !node->kind.is_element() || is_replaced_tag(*node) ||
      is_form_control(node->tag.kind())) {
    return false;
  }
  const css::ComputedStyle& style = node->computed_style;
  if (!is_block(style) || style.position != css::PositionKind::Static || style.float_ != css::Float::None ||
      !plain_flow(style)) {
    return false;
  }
  if (!fixed_or_auto(style.height) || !fixed_or_auto(style.min_height) || !fixed_or_auto(style.max_height) ||
      !from_container(style.width) || !from_container(style.min_width) || !from_container(style.max_width)) {
    return false;
  }
  const NodeGeometry& placed = geometry(document, id);
  if (!placed.layout_fragment || !(placed.width > 0.0f) || !(placed.height > 0.0f)) return false;
  if (child_lists_changed ? !edges_hold_margins(document, *node, placed.width) : !margins_stay_inside(document, id)) {
    return false;
  }

  // The way up to the boundary: blocks in normal flow, the boundary a block container of its own width.
  bool reached = false;
  for (const NodeId up : document.ancestors(id)) {
    const ViewNode* ancestor = document.node(up);
    if (ancestor == nullptr) return false;
    const css::ComputedStyle& own = ancestor->computed_style;
    if (!is_block(own) || !plain_flow(own)) return false;
    if (up == boundary) {
      const bool shrinks = (own.float_ != css::Float::None || is_out_of_flow(own)) &&
                           (!own.width || own.width->kind == Kind::Auto || !from_container(own.width));
      if (shrinks) return false;
      reached = true;
      break;
    }
    if (own.float_ != css::Float::None || is_out_of_flow(own) || own.position == css::PositionKind::Sticky) {
      return false;
    }
  }
  return reached && !holds_loose_box(document, id, false, true) && !float_before(document, id, boundary);
}

std::vector<NodeId> local_roots(const ViewDocument& document, std::span<const LayoutSource> sources,
                                NodeId boundary) {
  // `path` runs from the nearest node holding every source seen so far up to the boundary, the boundary last.
  std::vector<NodeId> path;
  std::vector<NodeId> own;
  for (const LayoutSource& source : sources) {
    own.clear();
    own.push_back(source.node);
    bool inside = source.node == boundary;
    if (!inside) {
      for (const NodeId up : document.ancestors(source.node)) {
        own.push_back(up);
        if (up == boundary) {
          inside = true;
          break;
        }
      }
    }
    if (!inside) continue;
    // A text node is no box of its own, and a box whose own size changed cannot be the one compared.
    const ViewNode* node = document.node(source.node);
    if (source.own_box || node == nullptr || !node->kind.is_element()) own.erase(own.begin());
    if (own.empty() || own.front() == boundary) return {};
    if (path.empty()) {
      path = own;
      continue;
    }
    const auto shared = std::ranges::find_if(own, [&](NodeId id) { return std::ranges::find(path, id) != path.end(); });
    if (shared == own.end() || *shared == boundary) return {};
    path.erase(path.begin(), std::ranges::find(path, *shared));
  }
  const bool child_lists_changed = std::ranges::any_of(sources, &LayoutSource::child_list);
  std::vector<NodeId> roots;
  for (const NodeId id : path) {
    if (id == boundary) break;
    if (lays_out_alone(document, id, boundary, child_lists_changed)) roots.push_back(id);
  }
  return roots;
}

}  // namespace morva::web
