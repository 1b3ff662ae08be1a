// Flex container layout in the size pass: every item sized along both axes, broken into lines and flexed, its
// subtree laid out at its final size, and the container's `FlexLayout` stored for the position pass, which
// distributes lines and items and aligns them from it.
#pragma once

#include <optional>
#include <vector>

#include "morva-web/layout/container_frame.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// Lays out the container's `items` (its in-flow children in document order) with its content height
// `definite_height` when that is known; returns its content height. Row and reversed row containers size
// their items' widths by flexing and their heights by content or stretching; column containers the other way
// round, growing items into free height but never shrinking them.
[[nodiscard]] float layout_flex_container(const LayoutHost& host, const ContainerFrame& frame,
                                          const TextMeasurer& measurer, LayoutMaps& maps,
                                          const std::vector<NodeId>& items, std::optional<float> definite_height);

// The content height of a flex container: `definite_height` when the caller knows it, else its own height when
// its style fixes one. When it has neither, its items are laid out, and laid out again with the height its
// style makes of their result (min- and max-height) as definite when that differs by more than 0.01 px.
[[nodiscard]] float flex_content_height(const LayoutHost& host, const ContainerFrame& frame,
                                        const TextMeasurer& measurer, LayoutMaps& maps,
                                        std::optional<float> definite_height);

}  // namespace morva::web
