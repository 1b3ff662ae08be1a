/*
 * Works out which vertical margins meet at a box's top and bottom edges, and whether the box lets
 * them pass right through it. Each edge carries its largest positive and its most negative margin
 * apart, so margins from further boxes can still be merged in before the two are added. The cached
 * entry point and the uncached worker call each other down the tree: a box's result is built from
 * those of its block children, taken at its own content width. Nothing is placed or recorded here
 * except the cache entries in the layout maps.
 */
#include "morva-web/layout/block/collapsible_margins.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/replaced/intrinsic_size.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {
namespace {

bool has_edge(float border, float padding) { return border > kLayoutEpsilon || padding > kLayoutEpsilon; }

// Declared ahead because it and collapsible_margins recurse into each other.
CollapsibleMargins margins_through(const LayoutHost& host, NodeId id, float available_width, LayoutMaps* maps);

}  // namespace

// Text counts as ignorable only when it is non-empty, all white space and in a style that
// collapses spaces; an empty text node is not. A node that is neither text nor an element is
// ignorable.
bool is_ignorable_child(const LayoutHost& host, NodeId id) {
  const css::ComputedStyle& style = host.computed_style(id);
  if (style.display == css::Display::None) return true;
  const std::optional<std::string_view> text = host.node_text(id);
  if (!text) return !host.element_kind(id).is_element();
  if (text->empty() || preserves_spaces(style.text.white_space)) return false;
  return std::ranges::all_of(*text, is_layout_white_space);
}

ResolvedLength min_height_length(const css::ComputedStyle& style) {
  if (!style.min_height) return ResolvedLength{};
  return resolved_length(*style.min_height, style.font.size);
}

CollapsibleMargins collapsible_margins(const LayoutHost& host, NodeId id, float available_width, LayoutMaps* maps) {
  // The key holds the width's exact bits, so widths differing by the smallest step get separate
  // entries. With null maps every call walks the subtree again.
  const IntrinsicWidthKey key{id, std::bit_cast<std::uint32_t>(available_width), false};
  if (maps != nullptr) {
    if (const auto found = maps->collapsible_margins.find(key); found != maps->collapsible_margins.end()) {
      return found->second;
    }
  }
  CollapsibleMargins result = margins_through(host, id, available_width, maps);
  if (maps != nullptr) maps->collapsible_margins.emplace(key, result);
  return result;
}

namespace {

CollapsibleMargins margins_through(const LayoutHost& host, NodeId id, float available_width, LayoutMaps* maps) {
  const css::ComputedStyle& style = host.computed_style(id);
  const BoxMetrics metrics = resolve_box_metrics(style, available_width);
  // With 300 available, margins of 20 and a frame of 10 in total, an auto width gives the children
  // 270; it never drops below 0.
  const float content_width = metrics.width.value_or(
      max_length(available_width - metrics.margin.horizontal() - metrics.horizontal_frame(), 0.0f));
  // Margins do not cross the edges of a root box or of a box that forms a formatting context.
  const bool root = is_root_box(host, id) || forms_formatting_context(style);

  CollapsibleMargins result;
  result.top_positive = max_length(metrics.margin.top, 0.0f);
  result.top_negative = min_length(metrics.margin.top, 0.0f);
  result.bottom_positive = max_length(metrics.margin.bottom, 0.0f);
  result.bottom_negative = min_length(metrics.margin.bottom, 0.0f);
  // These containers report only their own margins.
  switch (style.display) {
    case css::Display::Flex:
    case css::Display::InlineFlex:
    case css::Display::Grid:
    case css::Display::InlineGrid:
    case css::Display::Table:
    case css::Display::InlineTable: return result;  // their children do not take part
    default: break;
  }

  bool has_content = false;
  // A box with an intrinsic height, such as an image, holds its top and bottom margins apart even
  // without children.
  if (const std::optional<ContentSize> size = intrinsic_box_size(host, id, available_width, style, metrics, nullptr)) {
    has_content = size->height > kLayoutEpsilon;
  }
  // The block children in order; an inline run between them that makes a line is kept as an empty entry, as
  // margins do not pass it. One that makes none is nothing to the flow, and nothing here.
  std::vector<std::optional<CollapsibleMargins>> sequence;
  bool children_collapse = true;
  LayoutScratch<std::vector<FlowItem>> groups;
  collect_flow_items(host, id, *groups);
  // Floats and out-of-flow boxes add no entry, so the margins on either side of them still meet.
  for (const FlowItem& group : *groups) {
    if (group.kind == FlowItem::Kind::Block) {
      if (is_ignorable_child(host, group.node_id)) continue;
      sequence.emplace_back(collapsible_margins(host, group.node_id, content_width, maps));
      children_collapse = children_collapse && sequence.back()->collapses_through;
    } else if (group.kind == FlowItem::Kind::InlineRun && run_makes_lines(host, group.entries, content_width)) {
      has_content = true;
      sequence.emplace_back(std::nullopt);
    }
  }

  // The first block child's top margins pass the top edge, and through each child its margins collapse
  // through, those of the child after it too (CSS 2, "Collapsing margins": such margins adjoin); likewise
  // upwards from the last child at the bottom edge.
  const bool top_edge = has_edge(metrics.border.top, metrics.padding.top);
  const bool bottom_edge = has_edge(metrics.border.bottom, metrics.padding.bottom);
  // A child that collapses through already has its bottom margin merged into its top values, so
  // reading the top ones is enough. With an own margin of 10, an empty child of 30 and a next
  // child of 40, the result is 40; a line between the children would leave it at 30.
  if (!top_edge && !root) {
    for (const std::optional<CollapsibleMargins>& child : sequence) {
      if (!child) break;
      result.top_positive = max_length(result.top_positive, child->top_positive);
      result.top_negative = min_length(result.top_negative, child->top_negative);
      if (!child->collapses_through) break;
    }
  }
  const float min_height = min_height_length(style).resolve(available_width);
  const bool has_height = style.height.has_value();
  // A specified height or a non-zero min-height keeps the last child's margin inside, since the
  // box's bottom edge no longer follows that child.
  if (!bottom_edge && !root && !has_height && min_height == 0.0f) {
    for (auto child = sequence.rbegin(); child != sequence.rend(); ++child) {
      if (!*child) break;
      result.bottom_positive = max_length(result.bottom_positive, (*child)->bottom_positive);
      result.bottom_negative = min_length(result.bottom_negative, (*child)->bottom_negative);
      if (!(*child)->collapses_through) break;
    }
  }
  // Keeps the top margins as they stand before the bottom ones are merged in. For an empty box
  // with margins 10 and 30, the sealed top stays 10 while top and bottom both become 30.
  result.sealed_top_positive = result.top_positive;
  result.sealed_top_negative = result.top_negative;
  const bool has_ratio = style.aspect_ratio && *style.aspect_ratio > 0.0f;
  if (!top_edge && !bottom_edge && !has_content && !root && !has_height && !has_ratio && min_height == 0.0f &&
      children_collapse) {
    result.collapses_through = true;
    result.top_positive = result.bottom_positive = max_length(result.top_positive, result.bottom_positive);
    result.top_negative = result.bottom_negative = min_length(result.top_negative, result.bottom_negative);
  }
  return result;
}

}  // namespace

bool forms_formatting_context(const css::ComputedStyle& style) {
  return style.overflow.x != css::OverflowKind::Visible || style.overflow.y != css::OverflowKind::Visible ||
         style.display == css::Display::FlowRoot || style.contain == css::Contain::Layout ||
         style.contain == css::Contain::Paint || style.contain == css::Contain::Strict ||
         style.contain == css::Contain::Content;
}

bool is_root_box(const LayoutHost& host, NodeId id) {
  const ElementKind kind = host.element_kind(id);
  return kind.is(TagKind::Html) || kind.is(TagKind::Body);
}

}  // namespace morva::web
