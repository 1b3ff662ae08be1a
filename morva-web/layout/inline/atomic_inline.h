// Atomic inline boxes: replaced elements, form controls, elements with an intrinsic size, and inline-block,
// inline-flex and inline-grid boxes. Each is sized for the paragraph's width, its content laid out into
// results of its own, and its baseline placed by its vertical-align, so line flow can place it as one piece.
#pragma once

#include <cstdint>

#include <memory>
#include <optional>
#include <vector>

#include "morva-web/layout/inline/text_lines.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

struct AtomicInlineItem {
  std::vector<NodeId> inline_ids;  // the enclosing inline elements
  // The box's content laid out with the border box at the origin; empty without children.
  std::unique_ptr<LayoutMaps> results;
  NodeId node_id = 0;
  float width = 0.0f;  // border box
  float height = 0.0f;
  float left_offset = 0.0f;  // the left and right margins
  float right_offset = 0.0f;
  float vertical_offset = 0.0f;  // the top margin
  float ascent = 0.0f;           // from the baseline up to the top margin edge
  float descent = 0.0f;          // from the baseline down to the bottom margin edge
  float line_gap = 0.0f;
  LineEdge line_edge = LineEdge::None;
};

// Sizes an atomic inline box for the paragraph's `available_width`. `memo` holds the pass's intrinsic widths.
[[nodiscard]] std::optional<AtomicInlineItem> measure_atomic_inline(const LayoutHost& host, NodeId id,
                                                                    std::vector<NodeId> inline_ids,
                                                                    float available_width,
                                                                    const TextMeasurer& measurer,
                                                                    LayoutMaps* memo = nullptr);

// Lays out the content of an atomic box whose border box sits at the origin, `content_width` wide; returns its
// content height.
[[nodiscard]] float layout_atomic_content(const LayoutHost& host, NodeId id, float content_x, float content_y,
                                          float content_width, std::optional<float> definite_height,
                                          const TextMeasurer& measurer, LayoutMaps& results);

// Moves every rectangle of `maps` that is in layout coordinates by (dx, dy): box rectangles and fragments.
// Positions relative to a parent, text fragments among them, stay as they are.
void translate_layout_maps(LayoutMaps& maps, float dx, float dy);

// Moves every entry of `from` into `into`, replacing the entries of the same nodes.
void merge_layout_maps(LayoutMaps& into, LayoutMaps&& from);

}  // namespace morva::web
