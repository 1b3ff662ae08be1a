// Block boxes in normal flow during the size pass: a container's children grouped into block children, inline
// runs, floats and out-of-flow boxes; vertical margins collapsed; floats placed beside the flow; every placed
// box recorded into the layout maps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morva-web/layout/container_frame.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// How an entry of an inline run takes part in its lines. A float among a run's entries (block flow puts it there
// when inline content surrounds it) is placed by the container at the line where line flow meets it. An
// absolutely or fixed positioned box among them takes no room: line flow notes its static position on the line
// where it meets it.
enum class InlineKind : std::uint8_t { Text, InlineBox, Atomic, ForcedBreak, Float, OutOfFlow };

struct InlineEntry {
  NodeId node_id = 0;
  InlineKind kind = InlineKind::Text;

  friend bool operator==(const InlineEntry&, const InlineEntry&) = default;
};

struct FlowItem {
  enum class Kind : std::uint8_t { Block, InlineRun, Float, OutOfFlow };
  Kind kind = Kind::Block;
  NodeId node_id = 0;                // Block, Float, OutOfFlow
  std::vector<InlineEntry> entries;  // InlineRun

  friend bool operator==(const FlowItem&, const FlowItem&) = default;
};

enum class FloatSide : std::uint8_t { Left, Right };

// A float placed in its container, in the container's content-box coordinates (its margin box).
struct PlacedFloat {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  FloatSide side = FloatSide::Left;
};

// The container's layout children as flow items: blocks, runs and floats in document order; an out-of-flow box
// is an item of its own between blocks and an entry of its run inside inline content. Display contents children
// are replaced by their own children.
[[nodiscard]] std::vector<FlowItem> collect_flow_items(const LayoutHost& host, NodeId id);
// Whether an inline run makes any line: it holds visible text, a forced break or an atomic box. White space that
// collapses away, inline boxes with nothing of that in them, and positioned boxes make none, and such a run
// leaves the flow as it was. `available_width` is the width the run's lines would have.
[[nodiscard]] bool run_makes_lines(const LayoutHost& host, std::span<const InlineEntry> entries,
                                   float available_width);
// The same into `items`, emptied first, whose storage is reused.
void collect_flow_items(const LayoutHost& host, NodeId id, std::vector<FlowItem>& items);
// The flow items of some of a container's children, as an anonymous block box holding just them has them.
void collect_flow_items(const LayoutHost& host, std::span<const NodeId> children, std::vector<FlowItem>& items);

// Writes a finished box: its border box, its `LayoutBox`, its `Fragment` and, when either axis clips, its
// overflow. `parent_origin` is the parent's content-box origin.
void record_box(LayoutMaps& maps, NodeId id, float parent_origin_x, float parent_origin_y, const Rect& border_box,
                const BoxMetrics& metrics, const css::ComputedStyle& style);

// Whether the vertical margins of a box's first and last children may collapse with the box's own. A box in
// normal flow lets them through its edges (unless a border, padding or height stands between), and its parent
// places it by the merged margins; a box laid out on its own (a table cell or caption, a float, an inline-block,
// an absolutely positioned box) keeps its children's margins inside its content height.
enum class ChildMargins : std::uint8_t { CollapseThrough, Contained };

// Sizes the node's subtree in normal flow with its content box at (x, y) and `available_width` wide; records
// every child box it places and returns the node's content height. `containing_width` is the width of the
// node's own containing block, which its percentage paddings resolve against when deciding whether the
// children's margins pass its edges; without it they resolve against `available_width`.
[[nodiscard]] float compute_node_size(const LayoutHost& host, NodeId id, float x, float y, float available_width,
                                      float viewport_width, float viewport_height, const TextMeasurer& measurer,
                                      LayoutMaps& maps, std::optional<float> definite_height,
                                      ChildMargins child_margins = ChildMargins::CollapseThrough,
                                      std::optional<float> containing_width = std::nullopt);

// A box's specified content height: a length, a percentage of a known basis or calc (its length alone when its
// percentage is 0), less the vertical frame under border-box sizing; none when it is auto or has no basis.
[[nodiscard]] std::optional<float> specified_content_height(const css::ComputedStyle& style,
                                                            const BoxMetrics& metrics, std::optional<float> basis);

// The border-box height of a box: its specified height, else its aspect height, else its content height,
// clamped by min- and max-height, plus its vertical frame.
[[nodiscard]] float resolve_used_height(const css::ComputedStyle& style, const BoxMetrics& metrics,
                                        float content_height, std::optional<float> basis);

// Lays out `children`, a run of `container`'s children, in normal flow as the content of an anonymous block box
// (a table's anonymous cell) whose content box starts at (x, y), `available_width` wide, and which inherits the
// container's style; returns the content height. The children's boxes are recorded relative to (x, y).
[[nodiscard]] float lay_out_anonymous_block(const LayoutHost& host, NodeId container,
                                            std::span<const NodeId> children, float x, float y, float available_width,
                                            float viewport_width, float viewport_height,
                                            const TextMeasurer& measurer, LayoutMaps& maps);

// Lays out a box's content: flex, grid and table containers through their own layouts, every other box in
// normal flow. Returns the content height.
[[nodiscard]] float lay_out_box_content(const LayoutHost& host, NodeId id, float x, float y, float available_width,
                                        float viewport_width, float viewport_height, const TextMeasurer& measurer,
                                        LayoutMaps& maps, std::optional<float> definite_height,
                                        ChildMargins child_margins = ChildMargins::CollapseThrough,
                                        std::optional<float> containing_width = std::nullopt);

}  // namespace morva::web
