// Line flow: an inline run of a block container turned into inline items, broken into lines that narrow
// beside floats, sized with the paragraph's strut, cut by line-clamp, reordered for bidirectional text,
// aligned by text-align, and recorded as boxes and text fragments into the container's maps.
#pragma once

#include <span>
#include <unordered_map>
#include <vector>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/inline/text_lines.h"

namespace morva::web {

// A run placed on its line: the run record with its x and its y within the line set. Lines keep their runs in
// place when they are positioned, so no run is moved or copied for it.
using PositionedRun = LineRun;

// A positioned box (`node_id`) met on a line, before the line's run `before` (after the last one when it is the
// count of runs), at `x`. Once the runs are in visual order, `x` is where it stands among them, and `right_to_left` says
// whether it stands in right-to-left text, where the box ends at `x` rather than starts there.
struct LineMark {
  std::size_t before = 0;
  float x = 0.0f;
  bool right_to_left = false;
  NodeId node_id = 0;
  // It marks only where the pen stood when a block-level positioned box was met: the box stands below the line.
  bool pen_only = false;
  // A pen-only mark's entry among the paragraph's anchors, so that its pen is set without a search.
  std::size_t anchor = 0;
};

struct PositionedLine {
  std::vector<PositionedRun> runs;
  std::vector<LineMark> marks;
  float y = 0.0f;  // from the top of the first line
  float height = 0.0f;
  float width = 0.0f;
  float baseline = 0.0f;  // from the line's top
};

// The boxes of one run's nodes, in the order they were first seen.
struct NodeBoxes {
  struct Box {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
  };
  NodeIdMap<Box> boxes;  // in the order the nodes were met

  void clear() { boxes.clear(); }
};

// Stores a new node's box, or grows a known one to cover `box` (a NaN side keeps the stored value).
void union_node_rect(NodeBoxes& boxes, NodeId id, const NodeBoxes::Box& box);

// Sizes and places the floats line flow meets among a run's items, for the block container that keeps the
// float list line flow reads (CSS 2, "Floats": a float goes on the line it is met on when that line leaves it
// room, else below the line).
class InlineFloatPlacer {
 public:
  virtual ~InlineFloatPlacer() = default;
  // The width of the float's margin box.
  [[nodiscard]] virtual float margin_box_width(NodeId id) = 0;
  // Places the float beside the floats already placed, its top no higher than `top` (in the container's content
  // box), and records its box; it joins the container's float list.
  virtual void place(NodeId id, float top) = 0;
};

// What a block container gives one inline run besides its entries.
struct InlineRunFrame {
  // The text-indent of the run's first line, when that line is the container's first formatted line.
  float first_line_indent = 0.0f;
  // Places the floats among the entries; without it they are passed over.
  InlineFloatPlacer* floats = nullptr;
};

// Lays out one inline run whose container's content box starts at (origin_x, origin_y) in layout coordinates:
// `cursor` (in the content box, advanced past the lines) is where the run starts, `floats` the container's
// floats so far. Within one call a text node's first fragment replaces what an earlier layout recorded for it.
// Returns whether the run made any line.
bool flow_inline_run(const LayoutHost& host, std::span<const InlineEntry> entries, float origin_x, float origin_y,
                     float available_width, const TextMeasurer& measurer, LayoutMaps& maps, float& cursor,
                     const std::vector<PlacedFloat>& floats, const InlineRunFrame& frame = {});

}  // namespace morva::web
