/*
 * Keeps the per-node records sparse: reading a node without a row yields one shared empty row
 * instead of making one, and a restyle gives back a row it has emptied.
 */
#include "morva-web/style/cascade/style_table.h"

#include "morva-web/dom/stage_table_access.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

// Static, because the getters return references into it that outlive the call.
const NodeCascadeExtras& no_extras() {
  static const NodeCascadeExtras extras;
  return extras;
}

}  // namespace

const ResponsiveOverrides& StyleTable::responsive_overrides(NodeId id) const {
  const NodeCascadeExtras* row = find(id);
  return (row != nullptr ? *row : no_extras()).responsive_overrides;
}

const css::SharedBox<css::ComputedStyle>& StyleTable::list_item_marker_style(NodeId id) const {
  const NodeCascadeExtras* row = find(id);
  return (row != nullptr ? *row : no_extras()).list_item_marker_style;
}

const OptionalString& StyleTable::list_item_marker_text(NodeId id) const {
  const NodeCascadeExtras* row = find(id);
  return (row != nullptr ? *row : no_extras()).list_item_marker_text;
}

void StyleTable::drop_restyled(NodeId id, bool marker) {
  // extras() below would make a row, so a node without one leaves first.
  if (find(id) == nullptr) return;
  NodeCascadeExtras& row = extras(id);
  row.interaction_rules.reset();
  ancestor_hover_.erase(id);
  row.responsive_overrides.clear();
  if (marker) {
    row.list_item_marker_style.reset();
    row.list_item_marker_text = std::nullopt;
  }
  // A row kept by its marker alone survives a call without `marker`.
  if (row.empty()) extras_.reset(id);
}

void StyleTable::set_animated_layout(NodeId id, AnimatedLayoutValues values, const css::SharedStyle& current) {
  Boxed<AnimatedLayoutRow>& row = animated_layout_.at(id);
  // Only the first call stores `current`; on later ones the node's style may already include
  // animated values, so the stored base stays.
  if (row) {
    row->values = std::move(values);
  } else {
    row.emplace(AnimatedLayoutRow{std::move(values), current});
  }
}

const StyleTable& style_table(const ViewDocument& document) {
  return stage_table_or_empty<StyleTable>(document.style_records);
}

StyleTable& style_table(ViewDocument& document) { return stage_table_made<StyleTable>(document.style_records); }

}  // namespace morva::web
