/*
 * Reaches a document's geometry table through its `layout_records`, with separate lookups for
 * reading and writing.
 */
#include "morva-web/layout/node_geometry.h"

#include "morva-web/dom/stage_table_access.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {

const GeometryTable& geometry_table(const ViewDocument& document) {
  return stage_table_or_empty<GeometryTable>(document.layout_records);
}

// Constness picks the overload: even a mere read through a non-const document lands here and makes
// a missing table.
GeometryTable& geometry_table(ViewDocument& document) {
  return stage_table_made<GeometryTable>(document.layout_records);
}

}  // namespace morva::web
