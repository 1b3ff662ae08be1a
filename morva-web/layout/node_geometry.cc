#include "morva-web/layout/node_geometry.h"

#include "morva-web/dom/view_document.h"

namespace morva::web {
namespace {

const StageTable::Operations kGeometryTableOperations{
    .copy = [](const void* table) -> void* { return new GeometryTable(*static_cast<const GeometryTable*>(table)); },
    .destroy = [](void* table) { delete static_cast<GeometryTable*>(table); },
    .forget = [](void* table, NodeId id) { static_cast<GeometryTable*>(table)->forget(id); },
};

}  // namespace

const GeometryTable& geometry_table(const ViewDocument& document) {
  static const GeometryTable kEmpty;
  const void* table = document.layout_records.find(kGeometryTableOperations);
  return table != nullptr ? *static_cast<const GeometryTable*>(table) : kEmpty;
}

GeometryTable& geometry_table(ViewDocument& document) {
  if (void* table = document.layout_records.find(kGeometryTableOperations)) return *static_cast<GeometryTable*>(table);
  auto* made = new GeometryTable;
  document.layout_records.adopt(made, kGeometryTableOperations);
  return *made;
}

}  // namespace morva::web
