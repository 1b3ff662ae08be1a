// Attribute writes of the mutation layer: how one attribute change is described for the next commit.
#pragma once

#include <string_view>

#include "morva-web/dom/mutation_record.h"

namespace morva::web {

// The record of one attribute change on node `id`. The name is kept as written. Names that can change which
// rules match or how the element is styled are marked (the record's flag byte is 1) and ask for a restyle;
// names that size replaced content or tables also ask for the node to be measured again; any other name asks
// only for a repaint. "open" (any case) is recorded as a write of the display property instead, since it
// shows or hides a details element's content.
[[nodiscard]] MutationRecord attribute_mutation_record(NodeId id, std::string_view name);
// A restyle of control `id` whose live state (a value, checkedness) changed what its pseudo-classes answer.
[[nodiscard]] MutationRecord control_state_mutation_record(NodeId id);

// The record that tells the commit a canvas's backing must be repainted at its new size.
[[nodiscard]] MutationRecord canvas_repaint_record(NodeId id);

}  // namespace morva::web
