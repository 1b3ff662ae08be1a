// Partial views of a package: a slot and a partial named by a click, read from the package's files into a slot
// mount, and slot mounts applied to the shown view and data documents.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-ir/data_document.h"
#include "morva-ir/json_value.h"
#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-ir/view_document.h"
#include "morva-scene/views/state_expressions.h"

namespace morva::scene {

// The server prop that marks a node as added by a slot mount, holding the slot node's id.
inline constexpr std::string_view kPartialSlotProp = "__partial_slot";

// `text` trimmed of white space at both ends and of every leading "/", joined onto `root`. The result is lexical:
// reading it checks that it lies inside the root.
[[nodiscard]] std::filesystem::path resolve_package_path(const std::filesystem::path& root, std::string_view text);

// A partial's slot mount from a click's payload ("slot_id", "partial_url", optional "data_url") and the active
// package's root (none while no package is active). The view is read before the data; a missing data file leaves
// the mount without data. Each failure's message is the outer one; file and text errors keep their cause.
[[nodiscard]] base::Result<ir::SlotFill> read_partial_mount(const ir::JsonValue& payload,
                                                            const std::optional<std::filesystem::path>& root);

// Whether `fill` can be applied to `view`: its slot is there and none of its node ids is taken by a node other
// than those an earlier mount into that slot added. `label` names the partial in the repeated-id message.
[[nodiscard]] base::Result<void> check_slot_fill(const ir::IrViewDocument& view, const ir::SlotFill& fill,
                                                 std::string_view label);

// Applies each slot mount in order: the slot is the first container whose `id` (else `node_id`) is the slot id;
// what an earlier mount into it added goes, the partial's root becomes its only child, the partial's nodes are
// appended, and its data nodes and animations join `data` (when given) and the view. Every mount is checked before
// anything changes; the result lists the removed and added node ids.
[[nodiscard]] base::Result<StateChange> apply_slot_mounts(ir::IrViewDocument& view, ir::DataDocument* data,
                                                          const ir::mutation::SetSlots& mounts);

}  // namespace morva::scene
