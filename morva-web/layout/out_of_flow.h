// Out-of-flow boxes in the size pass: once the flow is laid out, a walk down the recorded box tree resolves
// every absolutely and fixed positioned box against its containing block, lays out its content, records it and
// its used insets, and walks on inside it.
#pragma once

#include <utility>

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// Walks the children of `id`, whose content box starts at (x, y), with `containing_block` the box that
// absolutely positioned descendants resolve against until a nearer one is met.
void resolve_out_of_flow_boxes(const LayoutHost& host, NodeId id, float x, float y, const Rect& containing_block,
                               float viewport_width, float viewport_height, const TextMeasurer& measurer,
                               LayoutMaps& maps);

// The static position of an absolutely positioned child of `parent` relative to the containing block's corner:
// the parent's content origin, moved along a flex container's cross axis by the child's alignment.
[[nodiscard]] std::pair<float, float> static_position_in_flex(const LayoutHost& host, NodeId parent, NodeId child,
                                                              float x, float y, const Rect& containing_block,
                                                              float width, float height, const LayoutMaps& maps);

}  // namespace morva::web
