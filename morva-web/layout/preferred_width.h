// The width a box would take if nothing constrained it: floats, shrink-to-fit boxes and out-of-flow boxes
// without a width are as wide as their content wants, within the containing block.
#pragma once

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// The preferred width of a node's content box against a containing block `cb_width` wide: its intrinsic
// width, its specified width clamped by min- and max-width, its text's width on one line, or the widest of its
// block children, floats and inline runs (a run being as wide as its items side by side).
[[nodiscard]] float preferred_width(const LayoutHost& host, NodeId id, float cb_width, const TextMeasurer& measurer,
                                    LayoutMaps& maps);

// The preferred width of the node's margin box.
[[nodiscard]] float outer_preferred_width(const LayoutHost& host, NodeId id, float cb_width,
                                          const TextMeasurer& measurer, LayoutMaps& maps);

}  // namespace morva::web
