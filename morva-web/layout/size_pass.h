// The size pass of layout: lays a host's tree out once in layout coordinates, deciding which boxes keep a
// scroll-bar gutter, and returns everything it learned for the position pass.
#pragma once

#include <optional>
#include <span>

#include "morva-web/elements/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

[[nodiscard]] SizePassOutput compute_sizes(const LayoutHost& host, float viewport_width,
                                           std::optional<float> viewport_height, const TextMeasurer& measurer);

// After the position pass: every select's widest option label, measured in the select's own style, written into
// its select paint record (absent for a select without options). Other nodes are left alone.
void measure_select_option_widths(ViewDocument& document, const TextMeasurer& measurer);
// The same through a host the caller already built over the document.
void measure_select_option_widths(ViewDocument& document, const LayoutHost& host, const TextMeasurer& measurer);
// The same for the listed selects only (ids that are not live selects are passed over), at the cost of their
// own subtrees: what a subtree relayout needs.
void measure_select_option_widths_of(ViewDocument& document, std::span<const NodeId> selects,
                                     const TextMeasurer& measurer);

}  // namespace morva::web
