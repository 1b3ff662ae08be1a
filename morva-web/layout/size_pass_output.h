// What the size pass of layout learns, and hands to the position pass: per-node box rectangles, fragments,
// overflow, text fragments, the box records with flex and grid plans and child placements, relative offsets,
// scroll extents and sticky entries. All lengths are CSS px in layout coordinates.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "morva-base/geometry.h"
#include "morva-css/computed_style.h"
#include "morva-web/dom/node_id.h"
#include "morva-web/layout/fragment.h"
#include "morva-web/layout/node_id_map.h"
#include "morva-web/layout/subtree_layout_cache.h"

namespace morva::web {

// Four lengths in the order top, right, bottom, left.
struct EdgeSizes {
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;

  [[nodiscard]] float horizontal() const { return left + right; }
  [[nodiscard]] float vertical() const { return top + bottom; }

  friend bool operator==(const EdgeSizes&, const EdgeSizes&) = default;
};

// The used width, margins, borders and paddings of a box against its containing block width.
struct BoxMetrics {
  std::optional<float> width;          // the used content width, when definite
  std::optional<float> aspect_height;  // content height from aspect-ratio, when height is auto
  EdgeSizes margin;
  EdgeSizes border;
  EdgeSizes padding;  // right and left include the scrollbar gutters

  [[nodiscard]] float horizontal_frame() const { return border.horizontal() + padding.horizontal(); }
  [[nodiscard]] float vertical_frame() const { return border.vertical() + padding.vertical(); }

  friend bool operator==(const BoxMetrics&, const BoxMetrics&) = default;
};

// An optional length in the float's own four bytes, for records the size pass keeps for every box: "none" is one
// signalling-NaN pattern, which no arithmetic yields (an operation on a signalling NaN gives a quiet one), so any
// length a computation gives, NaN included, is held as it is. It reads and compares as `std::optional<float>`.
class OptionalLength {
 public:
  constexpr OptionalLength() = default;
  constexpr OptionalLength(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
  constexpr OptionalLength(float value) : bits_(std::bit_cast<std::uint32_t>(value)) {}  // NOLINT(google-explicit-constructor)
  constexpr OptionalLength(const std::optional<float>& value)  // NOLINT(google-explicit-constructor)
      : bits_(value ? std::bit_cast<std::uint32_t>(*value) : kNone) {}

  [[nodiscard]] constexpr bool has_value() const { return bits_ != kNone; }
  constexpr explicit operator bool() const { return has_value(); }
  [[nodiscard]] constexpr float operator*() const { return std::bit_cast<float>(bits_); }
  [[nodiscard]] constexpr float value_or(float fallback) const { return has_value() ? **this : fallback; }
  constexpr operator std::optional<float>() const {  // NOLINT(google-explicit-constructor)
    return has_value() ? std::optional<float>(**this) : std::nullopt;
  }

  friend constexpr bool operator==(const OptionalLength& a, const OptionalLength& b) {
    return std::optional<float>(a) == std::optional<float>(b);
  }

 private:
  static constexpr std::uint32_t kNone = 0x7FA5'5A5Au;  // exponent all ones, quiet bit clear: a signalling NaN
  std::uint32_t bits_ = kNone;
};

// The size pass's record of one box. One is kept for every box of the document while the passes run, so the
// optional lengths take four bytes each.
struct LayoutBox {
  OptionalLength used_width;
  OptionalLength aspect_height;
  EdgeSizes margin;
  EdgeSizes border;
  EdgeSizes padding;
  std::int32_t z_index = 0;  // the box's fragment's: auto counts as 0
  OptionalLength marker_width;  // list items: max(1.75 × font size, 12)
  // In flow: the border box's corner relative to the parent's content origin; absolutely and fixed positioned
  // boxes: their corner in layout coordinates.
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;  // border box
  float height = 0.0f;
  css::OverflowKind overflow_x = css::OverflowKind::Visible;
  css::OverflowKind overflow_y = css::OverflowKind::Visible;

  friend bool operator==(const LayoutBox&, const LayoutBox&) = default;
};

// Where a container puts one child, relative to the container's content box.
struct ChildPlacement {
  NodeId node_id = 0;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  friend bool operator==(const ChildPlacement&, const ChildPlacement&) = default;
};
using ItemPlacement = ChildPlacement;

struct FlexItem {
  NodeId node_id = 0;
  float main_size = 0.0f;  // border box along each axis
  float cross_size = 0.0f;
  float margin_main_start = 0.0f;
  float margin_main_end = 0.0f;
  float margin_cross_start = 0.0f;
  float margin_cross_end = 0.0f;
  css::AlignItems align = css::AlignItems::Stretch;
  bool auto_main_start = false;
  bool auto_main_end = false;
  bool auto_cross_start = false;
  bool auto_cross_end = false;
  bool stretch = false;
  // The limits of the border box along the cross axis, which a stretched item keeps to when its line grows.
  float min_cross_size = 0.0f;
  float max_cross_size = std::numeric_limits<float>::infinity();

  friend bool operator==(const FlexItem&, const FlexItem&) = default;
};

struct FlexLine {
  std::vector<FlexItem> items;
  float cross_size = 0.0f;

  friend bool operator==(const FlexLine&, const FlexLine&) = default;
};

// The flex lines of one flex container, as the size pass left them.
struct FlexLayout {
  std::vector<FlexLine> lines;  // in cross-axis order
  bool percent_height_definite = false;
  float percent_height = 0.0f;
  float main_gap = 0.0f;
  float cross_gap = 0.0f;
  float main_size = 0.0f;  // the container's content size along each axis
  float cross_size = 0.0f;
  css::FlexWrap wrap = css::FlexWrap::Nowrap;
  css::FlexDirection direction = css::FlexDirection::Row;
  css::JustifyContent justify_content = css::JustifyContent::FlexStart;
  css::AlignContent align_content = css::AlignContent::Stretch;

  friend bool operator==(const FlexLayout&, const FlexLayout&) = default;
};

// One placed child of a grid container: its area (0-based first track and track count per axis), margins,
// baseline, the bounds of a stretched height and its self-alignment (flex_start and flex_end stand for start and
// end).
struct GridItem {
  std::uint64_t column_start = 0;
  std::uint64_t row_start = 0;
  std::uint64_t column_span = 1;
  std::uint64_t row_span = 1;
  NodeId node_id = 0;
  float margin_left = 0.0f;  // ignored where the matching auto flag is set
  float margin_right = 0.0f;
  float margin_top = 0.0f;
  float margin_bottom = 0.0f;
  float baseline = 0.0f;
  float min_height = 0.0f;
  float max_height = std::numeric_limits<float>::infinity();
  css::AlignItems justify_self = css::AlignItems::Stretch;
  css::AlignItems align_self = css::AlignItems::Stretch;
  bool stretch_width = false;  // the size along that axis is auto and may stretch
  bool stretch_height = false;
  bool auto_margin_left = false;
  bool auto_margin_right = false;
  bool auto_margin_top = false;
  bool auto_margin_bottom = false;

  friend bool operator==(const GridItem&, const GridItem&) = default;
};

// The tracks and items of one grid container, as the size pass left them.
struct GridLayout {
  std::vector<float> column_sizes;
  std::vector<float> row_sizes;
  std::vector<css::GridTrackSize> row_tracks;
  std::vector<GridItem> items;
  std::optional<float> definite_height;
  float width = 0.0f;  // the container's content size
  float height = 0.0f;
  float column_gap = 0.0f;
  float row_gap = 0.0f;
  css::JustifyContent justify_content = css::JustifyContent::FlexStart;
  css::AlignContent align_content = css::AlignContent::Stretch;

  friend bool operator==(const GridLayout&, const GridLayout&) = default;
};

// The box tree the size pass built.
struct LayoutBoxes {
  NodeIdMap<LayoutBox> boxes;
  NodeIdMap<FlexLayout> flex;
  NodeIdMap<GridLayout> grid;
  NodeIdMap<std::vector<ChildPlacement>> placements;
};

// The used offsets of a positioned box, always complete: an unset side holds the negation of its opposite.
struct RelativeOffsets {
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float left = 0.0f;

  friend bool operator==(const RelativeOffsets&, const RelativeOffsets&) = default;
};

struct OverflowPair {
  css::OverflowKind x = css::OverflowKind::Visible;
  css::OverflowKind y = css::OverflowKind::Visible;

  friend bool operator==(const OverflowPair&, const OverflowPair&) = default;
};

struct StickyEntry {
  std::optional<float> top;
  std::optional<float> right;
  std::optional<float> bottom;
  std::optional<float> left;
  NodeId node_id = 0;
  Rect rect;  // the border box from the size pass
  NodeId scroll_container = 0;

  friend bool operator==(const StickyEntry&, const StickyEntry&) = default;
};

struct ScrollExtent {
  float client_width = 0.0f;  // the padding box
  float client_height = 0.0f;
  float content_width = 0.0f;
  float content_height = 0.0f;
  float scroll_left = 0.0f;  // not set by the size pass
  float scroll_top = 0.0f;

  friend bool operator==(const ScrollExtent&, const ScrollExtent&) = default;
};

// Which intrinsic width of a node, for which available width (its bits), one pass has already answered.
struct IntrinsicWidthKey {
  NodeId node_id = 0;
  std::uint32_t available_bits = 0;
  bool max_content = false;

  friend bool operator==(const IntrinsicWidthKey&, const IntrinsicWidthKey&) = default;
};
struct IntrinsicWidthKeyHash {
  [[nodiscard]] std::uint64_t operator()(const IntrinsicWidthKey& key) const {
    return (static_cast<std::uint64_t>(key.node_id) << 33) ^ (static_cast<std::uint64_t>(key.available_bits) << 1) ^
           static_cast<std::uint64_t>(key.max_content);
  }
};

// The margins that pass through a box's top and bottom edges for margin collapsing, kept apart by sign.
struct CollapsibleMargins {
  float top_positive = 0.0f;
  float top_negative = 0.0f;
  float bottom_positive = 0.0f;
  float bottom_negative = 0.0f;
  bool collapses_through = false;  // empty in the block direction: its top and bottom margins meet
  // The margins that would reach the top edge were the box's bottom edge sealed: where a box its margins
  // collapse through stands (its own top margin and those of the empty boxes inside it, not its bottom one).
  float sealed_top_positive = 0.0f;
  float sealed_top_negative = 0.0f;

  friend bool operator==(const CollapsibleMargins&, const CollapsibleMargins&) = default;
};

// Where an absolutely or fixed positioned box would stand in its parent's flow, were it an empty block there:
// its offset from the parent's content box.
struct StaticPosition {
  float x = 0.0f;
  float y = 0.0f;
  // It stands in right-to-left text: the box's margin box ends at x, unless an inset places it.
  bool right_to_left = false;

  friend bool operator==(const StaticPosition&, const StaticPosition&) = default;
};

struct LayoutMaps;

// Table cells' content widths being worked out on other threads while a pass lays out the page.
class CellWidthSource {
 public:
  virtual ~CellWidthSource() = default;
  // Leaves the cell's min- and max-content widths at an available width of 0 in `maps`' memo, when the cell is
  // one of the source's.
  virtual void provide(NodeId cell, LayoutMaps& maps) = 0;
};

// The maps one size pass fills.
struct LayoutMaps {
  NodeIdMap<Rect> box_rects;
  NodeIdMap<Fragment> fragments;
  NodeIdMap<OverflowPair> overflow;  // only boxes where either axis is not visible
  NodeIdMap<std::vector<PositionedTextFragment>> text_fragments;
  LayoutBoxes boxes;
  NodeIdMap<RelativeOffsets> relative_offsets;
  // The static positions block flow gives the positioned boxes it passes between its blocks, and line flow
  // those it meets on its lines.
  NodeIdMap<StaticPosition> static_positions;
  // Min- and max-content widths are pure within a pass: each is worked out once per node and available width.
  ChunkedMap<IntrinsicWidthKey, float, IntrinsicWidthKeyHash> intrinsic_widths;
  // Likewise the margins passing through each box's edges, per node and available width (`max_content` unused).
  ChunkedMap<IntrinsicWidthKey, CollapsibleMargins, IntrinsicWidthKeyHash> collapsible_margins;
  SubtreeLayoutCache subtree_layouts;
  // Where a table takes its cells' content widths from before it measures them itself; none for most passes.
  CellWidthSource* cell_widths = nullptr;

  // Room for `nodes` entries in the maps every box writes, so one pass does not rehash them as it grows.
  void reserve(std::size_t nodes) {
    box_rects.reserve(nodes);
    fragments.reserve(nodes);
    boxes.boxes.reserve(nodes);
  }
  // Empties every map, keeping what room the maps have for the next pass.
  void clear() {
    box_rects.clear();
    fragments.clear();
    overflow.clear();
    text_fragments.clear();
    boxes.boxes.clear();
    boxes.flex.clear();
    boxes.grid.clear();
    boxes.placements.clear();
    relative_offsets.clear();
    static_positions.clear();
    intrinsic_widths.clear();
    collapsible_margins.clear();
    subtree_layouts.clear();
    // The source lives only as long as the pass that set it.
    cell_widths = nullptr;
  }
};

// The result of one size pass, owned by its caller.
struct SizePassOutput {
  std::vector<StickyEntry> sticky_entries;  // by node id, ascending
  NodeIdMap<Rect> box_rects;
  NodeIdMap<OverflowPair> overflow;
  NodeIdMap<Fragment> fragments;
  NodeIdMap<ScrollExtent> scroll_extents;
  NodeIdMap<RelativeOffsets> relative_offsets;
  NodeIdMap<std::vector<PositionedTextFragment>> text_fragments;
  LayoutBoxes boxes;
  NodeId placement_root = 0;
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;  // the caller's, else `root_outer_height`
  float root_outer_height = 0.0f;
  float content_bottom = 0.0f;
  // How many table cells' content widths the last pass took from worker threads.
  std::size_t cells_measured_ahead = 0;
};

// The working tables of size passes that run one after another, kept by a caller that lays out again and
// again (the commit's subtree layouts): a pass refills the maps the last one left rather than building new
// ones. `output` holds the latest pass's result.
struct SizePassTables {
  LayoutMaps maps;
  SizePassOutput output;
};

}  // namespace morva::web
