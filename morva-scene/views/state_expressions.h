// State assignments of precompiled views ("state.open=!state.open") and what a state value does to the nodes
// that refer to it: `data_if` conditions show or collapse nodes, `data_bind` bindings (plain or "C ? 'X' : 'Y'")
// set texts and labels, background bindings set colours, and a list value expands the repeat over it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-ir/json_value.h"
#include "morva-ir/view_document.h"

namespace morva::ir {
struct DataDocument;
}

namespace morva::scene {

class StateStore;

// What a state value changed in a view: whether it needs a new layout, and the copies a repeat removed and added
// (a repeat changes the document's nodes).
struct StateChange {
  bool relayout = false;
  bool nodes_changed = false;
  std::vector<std::string> removed;
  std::vector<std::string> added;
  void merge(StateChange other);
};

// An assignment's name and the value of its right side (read against `store`); none when the intent is not an
// assignment of a state name to a right side of a known form.
struct StateAssignment {
  std::string name;
  ir::JsonValue value;
};
[[nodiscard]] std::optional<StateAssignment> parse_state_assignment(std::string_view intent, const StateStore& store);

// The condition pass, the repeat over the name and the binding pass for one state name's new value.
[[nodiscard]] StateChange apply_state_value(ir::IrViewDocument& view, std::string_view name, const ir::Json& value);

// An assignment intent: stored, then applied; none (nothing changed) when it is not one.
[[nodiscard]] std::optional<StateChange> assign_state(ir::IrViewDocument& view, StateStore& store,
                                                      std::string_view intent);

// A view made ready to show: the store seeded from its data document, then every stored name applied once.
[[nodiscard]] StateChange hydrate_view(ir::IrViewDocument& view, const ir::DataDocument& data, StateStore& store);

}  // namespace morva::scene
