// What the cascade leaves beside each node's computed style, kept by node id: the custom properties it
// inherits to its children (on every element), and the records only some elements have (the rules kept apart
// per interaction state, its computed style under each media condition, a list item's marker style and text).
// The table travels with the document (`ViewDocument::style_records`); paint reads the interaction rules and
// the marker.
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-css/shared_style.h"
#include "morva-web/dom/node_id.h"
#include "morva-web/dom/node_table.h"
#include "morva-web/dom/optional_string.h"
#include "morva-web/style/cascade/animated_layout.h"
#include "morva-web/style/cascade/interaction_rules.h"
#include "morva-web/style/values/var_resolve.h"
#include "morva-web/util/boxed.h"

namespace morva::web {

class ViewDocument;

// The node's computed style under each media condition that its rules name.
using ResponsiveOverrides = std::vector<std::pair<MediaCondition, css::SharedStyle>>;

// The cascade's records that only some elements have; each stays empty unless the cascade fills it.
struct NodeCascadeExtras {
  Boxed<InteractionRules> interaction_rules;
  ResponsiveOverrides responsive_overrides;
  css::SharedBox<css::ComputedStyle> list_item_marker_style;
  OptionalString list_item_marker_text;

  [[nodiscard]] bool empty() const {
    return !interaction_rules && responsive_overrides.empty() && !list_item_marker_style && !list_item_marker_text;
  }
};

class StyleTable {
 public:
  // Shared with every node whose map is equal where the cascade could tell (copy on write); empty for nodes
  // the cascade has not styled.
  [[nodiscard]] const css::SharedBox<CustomPropertyMap>& custom_properties(NodeId id) const {
    return custom_properties_[id];
  }
  void set_custom_properties(NodeId id, css::SharedBox<CustomPropertyMap> map) {
    if (map || id < custom_properties_.size()) custom_properties_.at(id) = std::move(map);
  }

  // The node's records; null when it has none.
  [[nodiscard]] const NodeCascadeExtras* find(NodeId id) const { return extras_[id].get(); }
  // The node's records for writing, made empty when it had none.
  [[nodiscard]] NodeCascadeExtras& extras(NodeId id) {
    Boxed<NodeCascadeExtras>& row = extras_.at(id);
    return row ? *row : row.emplace();
  }

  // Gives the node the interaction rules its styling found.
  void set_interaction_rules(NodeId id, InteractionRules rules) {
    if (!rules.ancestor_hover.empty()) ancestor_hover_.insert(id);
    extras(id).interaction_rules = std::move(rules);
  }
  // The node's interaction rules for writing in place, made empty when it has none.
  [[nodiscard]] InteractionRules& edit_interaction_rules(NodeId id) {
    ancestor_hover_.insert(id);  // they may be given ancestor-hover entries
    Boxed<InteractionRules>& rules = extras(id).interaction_rules;
    return rules ? *rules : rules.emplace();
  }
  // The nodes whose interaction rules may hold differences a hovered ancestor makes active (every one that
  // does), in no order: what a change of the hovered nodes looks at, rather than every node of the page.
  [[nodiscard]] const std::unordered_set<NodeId>& ancestor_hover_nodes() const { return ancestor_hover_; }

  // Null when the node has none.
  [[nodiscard]] const InteractionRules* interaction_rules(NodeId id) const {
    const NodeCascadeExtras* row = find(id);
    return row != nullptr ? row->interaction_rules.get() : nullptr;
  }
  [[nodiscard]] const ResponsiveOverrides& responsive_overrides(NodeId id) const;
  [[nodiscard]] const css::SharedBox<css::ComputedStyle>& list_item_marker_style(NodeId id) const;
  [[nodiscard]] const OptionalString& list_item_marker_text(NodeId id) const;

  // Drops what an earlier styling of the node stored, before the cascade styles it again: its interaction
  // rules and responsive overrides, and with `marker` its marker too.
  void drop_restyled(NodeId id, bool marker);
  // The layout values running animations give the node, which the cascade lays over what it computes; null
  // when the node has none. A restyle keeps them.
  [[nodiscard]] const AnimatedLayoutRow* animated_layout(NodeId id) const { return animated_layout_[id].get(); }
  [[nodiscard]] AnimatedLayoutRow* animated_layout(NodeId id) {
    return id < animated_layout_.size() ? animated_layout_.at(id).get() : nullptr;
  }
  // Gives the node these values; the node must be styled again for them to take effect. The node's current
  // style stands as the style without them until the cascade computes one.
  void set_animated_layout(NodeId id, AnimatedLayoutValues values, const css::SharedStyle& current);
  void clear_animated_layout(NodeId id) { animated_layout_.reset(id); }

  // Empties every record of `id`.
  void forget(NodeId id) {
    ancestor_hover_.erase(id);
    custom_properties_.reset(id);
    extras_.reset(id);
    animated_layout_.reset(id);
  }
  // Room for the ids below `ids` in every column.
  void reserve(std::size_t ids) {
    custom_properties_.reserve(ids);
    extras_.reserve(ids);
  }

 private:
  NodeTable<css::SharedBox<CustomPropertyMap>> custom_properties_;
  NodeTable<Boxed<NodeCascadeExtras>> extras_;
  NodeTable<Boxed<AnimatedLayoutRow>> animated_layout_;
  std::unordered_set<NodeId> ancestor_hover_;
};

// The document's table; an empty one when the cascade has not run.
[[nodiscard]] const StyleTable& style_table(const ViewDocument& document);
// The same for writing, made on first use.
[[nodiscard]] StyleTable& style_table(ViewDocument& document);

}  // namespace morva::web
