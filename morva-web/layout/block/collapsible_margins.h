// Collapsing vertical margins: which children take part in block layout at all, and which margins pass through
// a box's top and bottom edges once its own are merged with those of its first and last block children. The
// largest positive and the most negative margin on each edge are kept apart, so the caller collapses them with
// the adjoining sibling margins by the usual rule (largest positive plus most negative).
#pragma once

#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/resolved_length.h"
#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

// Display none, a comment, or text of collapsible white space alone.
[[nodiscard]] bool is_ignorable_child(const LayoutHost& host, NodeId id);

// The html and body elements, which margins do not collapse through: the engine lays them out as root boxes.
[[nodiscard]] bool is_root_box(const LayoutHost& host, NodeId id);

// Whether a block container forms a block formatting context of its own by its style (CSS 2, "Block formatting
// contexts"; CSS Display, flow-root; CSS Containment): overflow other than visible, display flow-root, or layout
// or paint containment. No margin crosses its edges, and its auto height holds its floats.
[[nodiscard]] bool forms_formatting_context(const css::ComputedStyle& style);

// The margins reaching the box's edges for a containing block `available_width` wide.
// With `maps`, each box's answer for one available width is worked out once per pass and kept there: without
// it, every level of block layout would walk the whole subtree below it again.
[[nodiscard]] CollapsibleMargins collapsible_margins(const LayoutHost& host, NodeId id, float available_width,
                                                     LayoutMaps* maps = nullptr);

// The min-height as a resolvable length; an absent one is 0 px.
[[nodiscard]] ResolvedLength min_height_length(const css::ComputedStyle& style);

}  // namespace morva::web
