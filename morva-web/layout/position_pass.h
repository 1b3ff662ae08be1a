// The position pass: turns what the size pass measured into the final geometry of every node of the document
// (border box, fragment, overflow, sticky fields, text fragments), then paint order and the offsets of
// relatively positioned nodes. The paint step (`build_paint_records`) runs after it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

void compute_positions(ViewDocument& document, const SizePassOutput& sizes);
// The same, `sizes` used up: the text fragments are moved onto their nodes rather than copied, and the tables
// only this pass reads are given back before paint order is ranked: fragments, text fragments, flex and grid
// plans and child placements are left empty, and of the box records only list items' stay (their marker widths
// are what the paint step reads). Box rectangles, overflow, scroll extents, offsets and sticky entries stay.
void compute_positions_taking_texts(ViewDocument& document, SizePassOutput& sizes);

// The number of parent links from the node up to the top (0 for a node that is not live or has no parent); a
// parent that is not live ends the walk, its link counted.
[[nodiscard]] std::uint64_t node_depth(const ViewDocument& document, NodeId id);

// Text fragments on one line that touch (within half a pixel) joined into runs, as text is painted; a joined
// fragment with space before it adds one space unless the run already ends in white space. A run of one
// fragment shares its text.
[[nodiscard]] std::vector<PositionedTextFragment> merge_text_runs(std::span<const PositionedTextFragment> fragments);
// The same written over `runs`, whose room is reused: rewriting runs that join nothing allocates nothing.
void merge_text_runs(std::span<const PositionedTextFragment> fragments, std::vector<PositionedTextFragment>& runs);

// Empties the text fragments of every node, their room given back: a layout of the whole document is about to
// write them all again.
void drop_text_fragments(ViewDocument& document);

// Replaces a live node's text fragments in the geometry table; nothing for an id without a live node.
void set_text_fragments(ViewDocument& document, NodeId id, std::vector<PositionedTextFragment> fragments);

// The scrollable overflow of a scroll container from its placed descendants: its padding box grown by every
// descendant's margin box and the container's end paddings, not looking inside nested scroll containers.
[[nodiscard]] Rect scroll_container_extent(const ViewDocument& document, NodeId id);

// How far the margin boxes that the extent's walk meets in one subtree reach (the root's own included), for a
// caller that has just been through the subtree: its furthest right and bottom edges; none when it met none.
struct SubtreeReach {
  NodeId root = 0;
  std::optional<float> right;
  std::optional<float> bottom;
};
// The same extent, each subtree of `known` (sorted by root) counted by its reach instead of walked.
[[nodiscard]] Rect scroll_container_extent(const ViewDocument& document, NodeId id,
                                           std::span<const SubtreeReach> known);

// Records the offsets of every relatively positioned node against its nearest ancestor's content box (its own
// when no ancestor has a fragment) into the document's resolved offsets.
void apply_relative_offsets(ViewDocument& document);
// The same for the nodes of `ids` alone.
void apply_relative_offsets(ViewDocument& document, std::span<const NodeId> ids);

}  // namespace morva::web
