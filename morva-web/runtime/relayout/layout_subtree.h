// The position pass of an incremental relayout. The size pass has laid one subtree out on its own, its root at
// the origin of its own layout coordinates; `layout_subtree` places the root (where it was, or in its containing
// block when it is absolutely positioned), moves every result into document coordinates, writes the geometry and
// the paint records into the subtree's nodes and reports which nodes really changed. Every write is compared
// with the node's value before the pass, so a relayout that moves nothing reports nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/node_id_set.h"

namespace morva::web {

struct SubtreeLayoutOutcome {
  NodeIdSet changed_nodes;         // every node whose geometry or paint records changed
  bool root_size_changed = false;  // the root's width or height moved more than 1e-4 from the given box
};

// Which nodes get their render payloads and relative offsets rebuilt once the geometry is written. Only the
// subtree and the root's ancestors can see a change (an ancestor paragraph's flow holds the subtree's text), so
// that is the default; the whole document gives the same records at the cost of every node. The ancestors are
// left out when the root is in flow and changed size: its caller then carries the height change or lays out a
// larger box, which rebuilds them from their new boxes.
enum class PayloadScope : std::uint8_t { SubtreeAndAncestors, WholeDocument };

// Whether what paint order is ranked from (the tree, and each node's position, z-index, isolation, display and
// order) may have changed inside the subtree since the document was last ranked. A caller that knows none of
// its styles did and no child list changed passes `StylesAndChildListsKept`: the subtree then keeps its ranks
// without being ranked again, provided the ranking already holds each of its nodes (a node put in by any other
// way, such as a text replaced, has no rank yet and has the subtree ranked).
enum class PaintOrderInputs : std::uint8_t { MayHaveChanged, StylesAndChildListsKept };

// `given` holds the root's previous position and the width and height the relayout chose for it; `results` is
// the size pass over the subtree, left unchanged. Writes only the subtree's nodes, their entries of the
// document's resolved offsets, the paint order of any node whose rank moved (see `PaintOrderInputs`), and the
// payloads of `payload_scope` in `paint`.
[[nodiscard]] SubtreeLayoutOutcome layout_subtree(ViewDocument& document, PaintTable& paint, NodeId root,
                                                  const Rect& given,
                                                  float viewport_width, float viewport_height,
                                                  const SizePassOutput& results,
                                                  PayloadScope payload_scope = PayloadScope::SubtreeAndAncestors,
                                                  PaintOrderInputs order_inputs = PaintOrderInputs::MayHaveChanged);

// The positioned text of a node after a relayout: the size pass's fragments when it left some; otherwise, for a
// laid-out text node, its whole text (transformed, then collapsed and trimmed unless white space is preserved)
// as one piece at the node's corner, or an empty list when that text or the node's width is empty. None for a
// node that is not a live text node and has no fragments in the results.
[[nodiscard]] std::optional<std::vector<PositionedTextFragment>> node_text_fragments(const ViewDocument& document,
                                                                                     const SizePassOutput& results,
                                                                                     NodeId id);

}  // namespace morva::web
