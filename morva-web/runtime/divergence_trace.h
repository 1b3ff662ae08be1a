// The divergence trace: a debugging aid that prints the geometry and a few computed-style values of chosen
// elements after a layout, under a stage label, so that a whole-document layout ("layout-post") and an
// incremental one ("relayout-post root=N") can be compared line by line. MORVA_DEBUG_DIVERGE chooses the
// elements: a comma-separated list of ids, names or class tokens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::web {

// The items of a MORVA_DEBUG_DIVERGE value: split at commas, each trimmed of Unicode white space, empty ones
// dropped, in order.
[[nodiscard]] std::vector<std::string> divergence_selection(std::string_view value);

// The first item of `selection` that the node's id, else its name, else one of its class tokens equals byte
// for byte; nothing when none does.
[[nodiscard]] std::optional<std::string_view> divergence_match(const ViewNode& node,
                                                               const std::vector<std::string>& selection);

// The trace line of one matched node and its geometry, without its line feed.
[[nodiscard]] std::string divergence_line(std::string_view stage_label, NodeId id, std::string_view match,
                                          const ViewNode& node, const NodeGeometry& placed);

// Reads MORVA_DEBUG_DIVERGE (afresh on every call) and writes one line on standard error for every live node
// that the selection names. Unset, not valid UTF-8 or an empty selection: nothing is written.
void check_layout_divergence(const ViewDocument& document, std::string_view stage_label);

}  // namespace morva::web
