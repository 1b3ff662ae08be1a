// The min-content and max-content widths of a node: how narrow its content can get without overflow, and how
// wide it wants to be. Flex, grid and table layout size items, tracks and columns with them, atomic inline
// boxes shrink to fit with them. They are pure within a size pass, so `memo` (the pass's maps) keeps each
// answer per node and available width: containers ask for the same nodes again and again, and nesting would
// otherwise cost time exponential in the depth.
#pragma once

#include <span>

#include "morva-css/computed_style.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// Of the content box. `available_width` resolves percentages and limits contributions; 0 when there is none.
[[nodiscard]] float min_content_width(const LayoutHost& host, NodeId id, float available_width,
                                      const TextMeasurer& measurer, LayoutMaps* memo = nullptr);
[[nodiscard]] float max_content_width(const LayoutHost& host, NodeId id, float available_width,
                                      const TextMeasurer& measurer, LayoutMaps* memo = nullptr);

// The outer widths a child contributes: its border box plus its horizontal margins, clamped by its limits.
[[nodiscard]] float min_content_contribution(const LayoutHost& host, NodeId id, float available_width,
                                             const TextMeasurer& measurer, LayoutMaps* memo = nullptr);
[[nodiscard]] float max_content_contribution(const LayoutHost& host, NodeId id, float available_width,
                                             const TextMeasurer& measurer, LayoutMaps* memo = nullptr);

// The min-content and max-content widths of an anonymous block box holding `children` (some of one
// container's children), as a table's anonymous cell holds them.
struct RunContentWidths {
  float min = 0.0f;
  float max = 0.0f;
};
[[nodiscard]] RunContentWidths run_content_widths(const LayoutHost& host, std::span<const NodeId> children,
                                                  const TextMeasurer& measurer, LayoutMaps* memo = nullptr);

// The widest unbreakable piece of the node's own text (a replaced element or control: its minimum width).
[[nodiscard]] float text_min_content_width(const LayoutHost& host, NodeId id, float available_width,
                                           const TextMeasurer& measurer);

// The widest piece of `text` that cannot be cut: its words (split at Unicode White_Space) cut at line-break
// opportunities.
[[nodiscard]] float widest_word_segment(std::string_view text, const css::ComputedStyle& style,
                                        const TextMeasurer& measurer);

// The widths of a replaced element or form control; none for any other node.
[[nodiscard]] std::optional<float> control_max_content_width(const LayoutHost& host, NodeId id,
                                                             float available_width, const TextMeasurer& measurer);
[[nodiscard]] std::optional<float> control_min_content_width(const LayoutHost& host, NodeId id,
                                                             float available_width, const TextMeasurer& measurer);

// A min-content width `content` clamped as a contribution with horizontal frame `frame`: limited to the room
// when the box clips or its min-width resolves to 0 or less, then held between its fixed min- and max-width.
[[nodiscard]] float clamp_min_content_contribution(const css::ComputedStyle& style, float content,
                                                   float available_width, float frame);

}  // namespace morva::web
