// The flat list of inline items that line flow breaks into lines: the text of text nodes, atomic boxes, forced
// line breaks, and the start and end edges (margin, border and padding) of inline elements, in document order.
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "morva-web/layout/block/block_flow.h"
#include "morva-web/layout/inline/atomic_inline.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {

struct InlineEdge {
  float width = 0.0f;
  bool is_start = false;

  friend bool operator==(const InlineEdge&, const InlineEdge&) = default;
};

// A forced line break (br): it ends its line, and it stands on that line as an empty piece with its own line
// metrics, so a break on an empty line still makes a line.
struct InlineLineBreak {
  NodeId node_id = 0;
  std::vector<NodeId> inline_ids;
  LineMetrics metrics;
};

// A float met among the items: the block container sizes it and places it beside the line it is met on, or
// below that line when the line leaves it no room.
struct InlineFloat {
  NodeId node_id = 0;
};

// An absolutely or fixed positioned box met among the items: it takes no room, and its static position is where
// line flow meets it. One that was inline-level before it was blockified stands on its line at the pen; a
// block-level one below the line when content comes before it there, else at the line's start.
struct InlineOutOfFlow {
  NodeId node_id = 0;
  bool block_level = false;
};

// An inline element with nothing on its lines but the margin, border or padding at its start or end: it stands
// on its line as an empty piece as wide as those edges, with its own line metrics, so the line it is on is kept
// (a line holding such an element is not empty).
struct InlineEmptyBox {
  NodeId node_id = 0;
  std::vector<NodeId> inline_ids;
  float width = 0.0f;
  LineMetrics metrics;
};

using InlineItem = std::variant<PreparedText, AtomicInlineItem, InlineLineBreak, InlineEdge, InlineEmptyBox,
                                InlineFloat, InlineOutOfFlow>;

// Whether an inline element's margin, border or padding at its start or end takes room on its line, percentages
// resolved against `available_width` as the line's items resolve them.
[[nodiscard]] bool has_inline_edges(const css::ComputedStyle& style, float available_width);

// Whether a child of an inline element leaves its lines: an absolutely or fixed positioned element, sized and
// placed by the out-of-flow walk alone, takes no room on them.
[[nodiscard]] bool leaves_the_line(const LayoutHost& host, NodeId id, const css::ComputedStyle& style);

// How a child of an inline element takes part in its line: a positioned box out of the flow, a break, a float,
// an atomic box, a text or an inline element to descend into.
[[nodiscard]] InlineKind child_kind(const LayoutHost& host, NodeId id, const css::ComputedStyle& style);

// Appends the items of one inline-run entry: a text node's text item, an atomic box, a line break, a float, a
// positioned box's place, or an inline element's edges around the items of its children, collected recursively
// (one that has edges but nothing on its lines stands as an empty piece). `inline_ids` are the elements that
// enclose the entry; `baseline_shift` is how far their vertical-align raises the entry's baseline above the
// paragraph's (negative: lowers it), carried into the items' ascents and descents.
void collect_inline_items(const LayoutHost& host, InlineKind kind, NodeId id, const std::vector<NodeId>& inline_ids,
                          float available_width, const TextMeasurer& measurer, std::vector<InlineItem>& items,
                          LayoutMaps* memo = nullptr, float baseline_shift = 0.0f);

// How far an inline element's vertical-align raises its baseline above its parent's (negative: lowers it): sub
// and super by a fifth and a third of the parent's font size plus 1 px, a length by itself, middle puts the
// middle of its line box half the parent's x-height above the baseline, text-top and text-bottom line its line
// box up with the parent's font. Top and bottom, which align with the line box itself, shift nothing.
[[nodiscard]] float inline_baseline_shift(const css::ComputedStyle& style, const css::ComputedStyle& parent,
                                          const TextMeasurer& measurer);

// The entries of a run that are not inside an inline element of the same run: an inline element's items come
// from its own subtree, so entries the grouping listed below it are left to it.
[[nodiscard]] std::vector<InlineEntry> outermost_entries(const LayoutHost& host, std::span<const InlineEntry> entries);
// The same into `outermost`, emptied first, whose storage is reused.
void outermost_entries(const LayoutHost& host, std::span<const InlineEntry> entries,
                       std::vector<InlineEntry>& outermost);

}  // namespace morva::web
