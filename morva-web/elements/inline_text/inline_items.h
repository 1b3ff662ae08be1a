// The flat list of inline items that line flow breaks into lines: the text of text nodes, atomic boxes, forced
// line breaks, and the start and end edges (margin, border and padding) of inline elements, in document order.
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "morva-web/elements/atomic_inline.h"
#include "morva-web/layout/block_flow.h"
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

using InlineItem = std::variant<PreparedText, AtomicInlineItem, InlineLineBreak, InlineEdge>;

// Appends the items of one inline-run entry: a text node's text item, an atomic box, a line break, or an inline
// element's edges around the items of its children, collected recursively. `inline_ids` are the elements that
// enclose the entry.
void collect_inline_items(const LayoutHost& host, InlineKind kind, NodeId id, const std::vector<NodeId>& inline_ids,
                          float available_width, const TextMeasurer& measurer, std::vector<InlineItem>& items,
                          LayoutMaps* memo = nullptr);

// The entries of a run that are not inside an inline element of the same run: an inline element's items come
// from its own subtree, so entries the grouping listed below it are left to it.
[[nodiscard]] std::vector<InlineEntry> outermost_entries(const LayoutHost& host, std::span<const InlineEntry> entries);

}  // namespace morva::web
