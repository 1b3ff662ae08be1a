// The size pass of layout: lays a host's tree out once in layout coordinates, deciding which boxes keep a
// scroll-bar gutter, and returns everything it learned for the position pass.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

class ViewDocument;

[[nodiscard]] SizePassOutput compute_sizes(const LayoutHost& host, float viewport_width,
                                           std::optional<float> viewport_height, const TextMeasurer& measurer);
// The same pass, its result left in `tables.output` and its working maps in `tables`, both refilled in place.
void compute_sizes(const LayoutHost& host, float viewport_width, std::optional<float> viewport_height,
                   const TextMeasurer& measurer, SizePassTables& tables);

// Each select's widest option label, measured in the select's own style (none for a select without options),
// by select id: what its select paint record shows (`write_option_label_widths`).
using OptionLabelWidths = std::vector<std::pair<NodeId, std::optional<float>>>;

// After the position pass: the widths of every live select, in its order of `live_elements`.
[[nodiscard]] OptionLabelWidths measure_select_option_widths(const ViewDocument& document,
                                                             const TextMeasurer& measurer);
// The same through a host the caller already built over the document.
[[nodiscard]] OptionLabelWidths measure_select_option_widths(const ViewDocument& document, const LayoutHost& host,
                                                             const TextMeasurer& measurer);
// The same for the listed selects only (ids that are not live selects are passed over), at the cost of their
// own subtrees: what a subtree relayout needs.
[[nodiscard]] OptionLabelWidths measure_select_option_widths_of(const ViewDocument& document,
                                                                std::span<const NodeId> selects,
                                                                const TextMeasurer& measurer);

}  // namespace morva::web
