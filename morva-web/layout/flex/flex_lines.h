// What row and column flex layout share: the sizing record of each item, filled before anything is placed, the
// breaking of items into flex lines, the resolution of flexible lengths within one line, and an item's
// intrinsic widths. All sizes are CSS px; main sizes are border boxes.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// One item as its container sized it, before its line was flexed.
struct FlexItemSizing {
  BoxMetrics metrics;
  bool cross_definite = false;
  float cross_content_size = 0.0f;  // the definite cross size, content box
  NodeId node = 0;
  float main_frame = 0.0f;  // padding plus border along each axis
  float cross_frame = 0.0f;
  float main_start_margin = 0.0f;  // resolved; an auto margin counts 0
  float main_end_margin = 0.0f;
  float cross_start_margin = 0.0f;
  float cross_end_margin = 0.0f;
  float flex_base_size = 0.0f;  // border box, as are the limits
  float min_main_size = 0.0f;
  float max_main_size = std::numeric_limits<float>::infinity();
  float grow = 0.0f;
  float shrink = 0.0f;
  bool main_start_auto = false;
  bool main_end_auto = false;
  bool cross_start_auto = false;
  bool cross_end_auto = false;
  css::AlignItems align = css::AlignItems::Stretch;

  // The flex base size clamped by the limits, the minimum winning.
  [[nodiscard]] float hypothetical_main_size() const;
  [[nodiscard]] float outer_hypothetical_main_size() const {
    return hypothetical_main_size() + main_start_margin + main_end_margin;
  }
};

// The items of each line, as indices into the sizing list, in order. Without wrapping, or without a definite
// available main size, every item is on one line; otherwise a line ends before an item that would overflow it by
// more than half a pixel, and an item wider than the line on its own gets a line to itself.
[[nodiscard]] std::vector<std::vector<std::size_t>> collect_flex_lines(bool main_size_definite,
                                                                       float available_main_size,
                                                                       const std::vector<FlexItemSizing>& items,
                                                                       float main_gap, bool wraps);

// The main size of every item of one line (border boxes, in item order). With free space the items grow in one
// pass, each clamped by itself; short of space they shrink, freezing at their limits until none froze. Without
// `may_flex` every item keeps its hypothetical main size when there is free space, and shrinking is skipped.
[[nodiscard]] std::vector<float> resolve_flexible_lengths(const std::vector<FlexItemSizing>& line,
                                                          float available_main_size, float main_gap, bool may_flex);

struct FlexIntrinsicWidths {
  float max_content = 0.0f;  // border boxes
  float min_content = 0.0f;
};

// A flex item's max-content and min-content widths for an available width.
[[nodiscard]] FlexIntrinsicWidths flex_item_intrinsic_widths(const LayoutHost& host, NodeId id,
                                                             float available_width, const TextMeasurer& measurer,
                                                             LayoutMaps& maps);

}  // namespace morva::web
