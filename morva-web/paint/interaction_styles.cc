/*
 * Works out which nodes paint differently under hover or focus and swaps those styles into the
 * document for a paint. `refresh_paint_for_nodes` reads the rules in the style table and stacks
 * the matching differences in a `PaintStyleOverlay`, leaving the document alone.
 * `StyleOverlayInPlace` then exchanges the overlay's records with the nodes' own, once when built
 * and again when destroyed. The order of the differences decides the result, since a later one
 * overwrites the fields it shares with an earlier one.
 */
#include "morva-web/paint/interaction_styles.h"

#include <algorithm>

#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/style_table.h"

namespace morva::web {

const css::ComputedStyle& PaintStyleOverlay::style_of(const ViewNode& node) const {
  if (const css::ComputedStyle* laid = find(node.node_id)) return *laid;
  return node.computed_style;
}

const css::ComputedStyle* PaintStyleOverlay::find(NodeId id) const {
  if (styles_.empty()) return nullptr;
  const auto found = styles_.find(id);
  if (found == styles_.end()) return nullptr;
  const css::ComputedStyle& style = found->second;
  return &style;
}

// The first difference for a node starts from its own style, later ones from the record already
// held, so they add up. If hover sets two fields and focus one of them, the record keeps focus's
// value for that one and hover's for the other.
void PaintStyleOverlay::apply(const ViewNode& node, const StyleDiff& diff) {
  const auto found = styles_.find(node.node_id);
  if (found != styles_.end()) {
    const css::ComputedStyle& laid = found->second;
    found->second = style_with_animation_overrides(laid, diff);
  } else {
    styles_.emplace(node.node_id, style_with_animation_overrides(node.computed_style, diff));
  }
}

StyleOverlayInPlace::StyleOverlayInPlace(ViewDocument& document, PaintStyleOverlay& overlay)
    : document_(document), overlay_(overlay) {
  trade();
}

StyleOverlayInPlace::~StyleOverlayInPlace() { trade(); }

// The same exchange serves both ways: run twice over the same ids and live nodes, it restores the
// styles. In between, the overlay holds the nodes' original styles, so `find` and `style_of` do
// not give the restyled ones.
void StyleOverlayInPlace::trade() {
  for (auto& [id, style] : overlay_.styles_) {
    if (ViewNode* node = document_.node(id)) std::swap(node->computed_style, style);
  }
}

css::ComputedStyle style_with_animation_overrides(const css::ComputedStyle& style, const StyleDiff& diff) {
  css::ComputedStyle out = style;
// `read` must be an lvalue of `type` written in terms of `s`: the lambda binds `s` to the copy and
// returns a reference to that place for the assignment.
#define MORVA_WEB_STYLE_DIFF_APPLY(field, type, read)                   \
  if (diff.field) {                                                     \
    [](css::ComputedStyle& s) -> type& { return read; }(out) = *diff.field; \
  }
  MORVA_WEB_STYLE_DIFF_FIELDS(MORVA_WEB_STYLE_DIFF_APPLY)
#undef MORVA_WEB_STYLE_DIFF_APPLY
  return out;
}

std::vector<std::pair<NodeId, StyleDiff>> collect_ancestor_hover_diffs(const ViewDocument& document,
                                                                      std::span<const NodeId> hover) {
  std::vector<std::pair<NodeId, StyleDiff>> out;
  if (hover.empty()) return out;
  const StyleTable& table = style_table(document);
  // Only nodes with ancestor-hover entries can take a difference: those the table lists, in id order as the
  // node map keeps them.
  std::vector<NodeId> candidates(table.ancestor_hover_nodes().begin(), table.ancestor_hover_nodes().end());
  std::ranges::sort(candidates);
  for (const NodeId id : candidates) {
    const ViewNode* live = document.node(id);
    const InteractionRules* rules = table.interaction_rules(id);
    if (live == nullptr || rules == nullptr || rules->ancestor_hover.empty()) continue;
    const ViewNode& node = *live;
    // The distance to the nearest hovered ancestor. An ancestor missing from the map is still tested, but
    // the walk ends there.
    std::optional<std::size_t> distance;
    // The walk starts at the parent, so the node's own hover does not count. With 7 hovered and
    // the chain 9, 8, 7, node 9 tests 8 at level 1 and finds 7 at level 2.
    std::size_t level = 1;
    for (std::optional<NodeId> up = node.parent; up; ++level) {
      if (std::ranges::find(hover, *up) != hover.end()) {
        distance = level;
        break;
      }
      const ViewNode* ancestor = document.node(*up);
      if (ancestor == nullptr) break;
      up = ancestor->parent;
    }
    if (!distance) continue;
    for (const auto& [entry_level, diff] : rules->ancestor_hover) {
      // At distance 2, an entry of level 1 is skipped and one of level 3 taken. The break below
      // holds even for an empty difference, so no later entry stands in for it.
      if (entry_level < *distance) continue;
      if (!diff.empty()) out.emplace_back(id, diff);
      break;
    }
  }
  return out;
}

bool focus_needs_restyle(const ViewDocument& document, NodeId focused, std::optional<NodeId> focus_visible) {
  if (document.nodes.empty()) return false;
  const ViewNode* node = document.node(focused);
  if (node == nullptr) return false;
  const StyleTable& table = style_table(document);
  if (const InteractionRules* rules = table.interaction_rules(focused)) {
    if (rules->focus_within || rules->focus) return true;
    if (focus_visible == focused && rules->focus_visible) return true;
  }
  for (std::optional<NodeId> up = node->parent; up;) {
    const ViewNode* ancestor = document.node(*up);
    if (ancestor == nullptr) break;
    if (const InteractionRules* rules = table.interaction_rules(*up); rules != nullptr && rules->focus_within) {
      return true;
    }
    up = ancestor->parent;
  }
  return false;
}

PaintStyleOverlay refresh_paint_for_nodes(const ViewDocument& document, std::span<const NodeId> hover,
                                          std::optional<NodeId> focused, std::optional<NodeId> focus_visible) {
  PaintStyleOverlay out;
  const StyleTable& table = style_table(document);
  for (const auto& [id, diff] : collect_ancestor_hover_diffs(document, hover)) {
    out.apply(document.nodes.at(id), diff);
  }
  // Comes after the ancestor differences, so that a node's own hover wins where both set a field.
  for (NodeId id : hover) {
    const ViewNode* node = document.node(id);
    const InteractionRules* rules = table.interaction_rules(id);
    if (node != nullptr && rules != nullptr && rules->hover) out.apply(*node, *rules->hover);
  }
  if (focused && focus_needs_restyle(document, *focused, focus_visible)) {
    // The focused node and its ancestors up to the root take their focus-within differences.
    for (std::optional<NodeId> at = focused; at;) {
      const ViewNode* node = document.node(*at);
      if (node == nullptr) break;
      if (const InteractionRules* rules = table.interaction_rules(*at); rules != nullptr && rules->focus_within) {
        out.apply(*node, *rules->focus_within);
      }
      at = node->parent;
    }
    const ViewNode* node = document.node(*focused);
    if (const InteractionRules* found = table.interaction_rules(*focused); node != nullptr && found != nullptr) {
      const InteractionRules& rules = *found;
      // Focus-visible replaces the focus difference and is not added to it; a visibly focused node
      // without such a rule falls back to focus.
      if (focus_visible == focused && rules.focus_visible) {
        out.apply(*node, *rules.focus_visible);
      } else if (rules.focus) {
        out.apply(*node, *rules.focus);
      }
    }
  }
  return out;
}

}  // namespace morva::web
