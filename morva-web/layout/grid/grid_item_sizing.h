// The last stage of grid layout: items whose height depends on their rows (percentage heights, stretched auto
// heights) sized again against them, and the container's `GridLayout` stored for the position pass.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "morva-web/layout/container_frame.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// What laying out one grid container's items needs. Items are laid out with their border box at the
// container's content origin until the plan places them.
struct GridItemContext {
  const LayoutHost& host;
  const TextMeasurer& measurer;
  LayoutMaps& maps;
  const ContainerFrame& frame;
  std::optional<float> definite_height;  // the container's definite content height, the items' percentage basis
};

// Whether the stretch pass may lay the item out again: its height is a percentage or calc of its area, or it
// stretches with an auto height.
[[nodiscard]] bool may_size_again(const css::ComputedStyle& style, css::AlignItems align_self);

// An item the stretch pass may lay out again is only measured first: an identical earlier layout of it answers,
// which keeps nested grids from laying out each level twice per level above it.
enum class GridItemPass : std::uint8_t { Measure, Final };

// Lays out an item's content for `content_width`: a text item's lines (their fragments recorded), any other
// item through its own layout with `definite_content_height`. Returns the content height.
[[nodiscard]] float lay_out_grid_item_content(const GridItemContext& context, NodeId item, const BoxMetrics& metrics,
                                              float content_width, std::optional<float> definite_content_height,
                                              GridItemPass pass);

// Records an item's border box (width by height) with its metrics, replacing earlier records of the node.
void record_grid_item_box(const GridItemContext& context, NodeId item, float width, float height,
                          const BoxMetrics& metrics);

// Sizes again, against `item_rows` (the rows with the align-content stretch applied), the items whose height
// is a percentage or calc of their area or that stretch with an auto height.
void stretch_grid_items(const GridItemContext& context, const GridLayout& plan, const std::vector<float>& item_rows);

// Stores the plan under the container and each item's placement in its box record.
void store_grid_plan(const GridItemContext& context, GridLayout plan);

}  // namespace morva::web
