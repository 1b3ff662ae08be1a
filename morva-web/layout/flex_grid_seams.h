// The least of the flex and grid layouts that block flow, tables and out-of-flow boxes call: until their own
// layouts replace these, flex and grid containers are laid out as blocks.
#pragma once

#include <optional>
#include <vector>

#include "morva-web/elements/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// Where a container's content box is and what it lays out against.
struct ContainerFrame {
  NodeId id = 0;
  float x = 0.0f;  // content-box origin
  float y = 0.0f;
  float available_width = 0.0f;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
};

// The definite content height of a flex container: a length height, or a percentage or calc one against a
// known basis, less the vertical frame under border-box sizing; none otherwise.
[[nodiscard]] std::optional<float> flex_definite_height(const css::ComputedStyle& style, float cb_width,
                                                        std::optional<float> height_basis);

// The container's in-flow children: not display none, not absolutely or fixed positioned.
[[nodiscard]] std::vector<NodeId> flex_in_flow_items(const LayoutHost& host, NodeId id);

// Lays out a flex container's items; returns its content height.
[[nodiscard]] float layout_flex_container(const LayoutHost& host, const ContainerFrame& frame,
                                          const TextMeasurer& measurer, LayoutMaps& maps,
                                          std::optional<float> definite_height);

}  // namespace morva::web
