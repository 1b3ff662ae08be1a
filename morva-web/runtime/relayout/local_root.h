// The smallest root a commit's relayout can start from. Inside a layout boundary, a block in normal flow whose
// size cannot depend on its content can be laid out alone at its old place and width: when its border box
// comes out the same, nothing around it moves. When it does not, the next such ancestor is tried, up to the
// boundary itself.
#pragma once

#include <span>
#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {

// A node whose layout inputs a commit changed; `own_box` when its own box changed, not just what it holds, and
// `child_list` when its list of children changed.
struct LayoutSource {
  NodeId node = 0;
  bool own_box = false;
  bool child_list = false;
  friend bool operator==(const LayoutSource&, const LayoutSource&) = default;
};

// The nodes from which a relayout inside `boundary` may start, nearest first: the element holding every source
// inside the boundary (its parent where that element's own box changed) and its ancestors below the boundary
// that `lays_out_alone` accepts. Empty when no source lies strictly inside the boundary.
[[nodiscard]] std::vector<NodeId> local_roots(const ViewDocument& document, std::span<const LayoutSource> sources,
                                              NodeId boundary);

// Whether `node`, a descendant of `boundary`, can be laid out alone and its old border box compared: a
// non-replaced block in normal flow (static, not floating) of auto or fixed height and a width its container
// gives, with laid-out size; no margin of a child collapsing through its edges (a padding or border on both,
// its own formatting context, or only inline content; or, unless `child_lists_changed`, margins of 0 on the
// children at its edges, see `margins_stay_inside`); nothing floating or positioned out of flow inside it
// and no percentage height below it; between it and the boundary only static or relative blocks, the boundary
// itself a block (not a flex, grid or table container) whose width does not shrink to its content; and no
// float placed before it in its formatting context that could reach into its lines.
[[nodiscard]] bool lays_out_alone(const ViewDocument& document, NodeId node, NodeId boundary,
                                  bool child_lists_changed = true);

// Whether no margin crosses the top or bottom edge of `node` as it is styled and laid out now: a padding or
// border on both, its own formatting context or only inline content hold them, or else at each edge a padding,
// a border or a line does, or the in-flow children that meet the edge (and theirs, down to one that holds)
// have a margin of 0 on that side, as styled and as laid out, and a height. Checked again after a layout of
// `node` alone, since new content can leave such a child empty.
[[nodiscard]] bool margins_stay_inside(const ViewDocument& document, NodeId node);

// Whether a layout boundary in normal flow, laid out alone at its old place and width, gets the box its
// container's layout would give it, so that comparing that box with the old one tells whether anything outside
// must follow. Its width is a fixed length, or its container's, up a chain of blocks to one of fixed width or
// the document root; its height is a fixed length, or follows its content in a block flow. A table (as wide
// as its columns need, whatever its width says), a box that shrinks to its content, and a flex or grid item
// whose size its container decides from the content fail.
[[nodiscard]] bool container_gives_box(const ViewDocument& document, NodeId node);

}  // namespace morva::web
