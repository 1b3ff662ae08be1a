#include "morva-web/style/cascade/style_table.h"

#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

const NodeCascadeExtras& no_extras() {
  static const NodeCascadeExtras extras;
  return extras;
}

const StageTable::Operations kStyleTableOperations{
    .copy = [](const void* table) -> void* { return new StyleTable(*static_cast<const StyleTable*>(table)); },
    .destroy = [](void* table) { delete static_cast<StyleTable*>(table); },
    .forget = [](void* table, NodeId id) { static_cast<StyleTable*>(table)->forget(id); },
};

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
  if (find(id) == nullptr) return;
  NodeCascadeExtras& row = extras(id);
  row.interaction_rules.reset();
  row.responsive_overrides.clear();
  if (marker) {
    row.list_item_marker_style.reset();
    row.list_item_marker_text = std::nullopt;
  }
  if (row.empty()) extras_.reset(id);
}

const StyleTable& style_table(const ViewDocument& document) {
  static const StyleTable kEmpty;
  const void* table = document.style_records.find(kStyleTableOperations);
  return table != nullptr ? *static_cast<const StyleTable*>(table) : kEmpty;
}

StyleTable& style_table(ViewDocument& document) {
  if (void* table = document.style_records.find(kStyleTableOperations)) return *static_cast<StyleTable*>(table);
  auto* made = new StyleTable;
  document.style_records.adopt(made, kStyleTableOperations);
  return *made;
}

}  // namespace morva::web
