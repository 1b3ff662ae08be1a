// Typed access to a stage's table held in a `StageTable`: the table of operations for a table type, and the
// accessors each stage gives for its own table (an empty one for reading before the stage ran, made on first
// write). Kept apart from stage_table.h, which the document's header includes.
#pragma once

#include "morva-web/dom/node_id.h"
#include "morva-web/dom/stage_table.h"

namespace morva::web {

// The operations of a table type that is copyable, default-constructible and has `forget(NodeId)`; one
// instance per type.
template <class Table>
[[nodiscard]] const StageTable::Operations& stage_table_operations() {
  static constexpr StageTable::Operations kOperations{
      .copy = [](const void* table) -> void* { return new Table(*static_cast<const Table*>(table)); },
      .destroy = [](void* table) { delete static_cast<Table*>(table); },
      .forget = [](void* table, NodeId id) { static_cast<Table*>(table)->forget(id); },
  };
  return kOperations;
}

// The table `held` holds; an empty one when none was made.
template <class Table>
[[nodiscard]] const Table& stage_table_or_empty(const StageTable& held) {
  static const Table kEmpty;
  const void* table = held.find(stage_table_operations<Table>());
  return table != nullptr ? *static_cast<const Table*>(table) : kEmpty;
}

// The same for writing, made on first use.
template <class Table>
[[nodiscard]] Table& stage_table_made(StageTable& held) {
  if (void* table = held.find(stage_table_operations<Table>())) return *static_cast<Table*>(table);
  auto* made = new Table;
  held.adopt(made, stage_table_operations<Table>());
  return *made;
}

}  // namespace morva::web
