// Incremental relayout: after a commit of script mutations, one subtree is laid out again in place and the rest
// of the document is left alone. Whenever the subtree cannot be laid out on its own, nothing changes and the
// caller is told to lay out the whole document instead.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/layout_host.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/node_id_set.h"
#include "morva-web/runtime/relayout/layout_subtree.h"

namespace morva::web {

// The logger of incremental relayout.
inline constexpr std::string_view kRelayoutLogger = "morva_web::runtime::relayout_subtree";

struct SubtreeRelayoutOutcome {
  NodeIdSet changed_nodes;         // the nodes whose geometry or paint records changed; empty on a fallback
  bool needs_full_layout = false;  // the caller must lay out the whole document
};

// Lays out the subtree of `root` again for a page viewport of the size given (CSS px). It falls back, leaving the
// document exactly as it was, for a root that is not live (logged at warn level), a root that is not absolutely
// positioned and was never given a size, and a subtree holding a box positioned against a containing block
// outside it (a fixed-positioned descendant, or an absolutely positioned one that nothing in the subtree
// contains). A root that is not absolutely positioned gets its old height as definite only when its height is
// a fixed length; one that changed size is written and asks for the fallback all the same, and so does an
// absolutely positioned root that changed size while its old or new box reaches outside the padding box of its
// nearest scroll container (or of the document root), whose scroll range would otherwise go stale. The
// subtree's paint records in `paint` are rebuilt with it. A root that is not absolutely positioned is laid out
// where it was, moved by (`shift_x`, `shift_y`). `order_inputs` goes to the position pass (layout_subtree.h).
[[nodiscard]] SubtreeRelayoutOutcome relayout_subtree(ViewDocument& document, PaintTable& paint, NodeId root,
                                                      float viewport_width, float viewport_height,
                                                      const TextMeasurer& measurer, float shift_x = 0.0f,
                                                      float shift_y = 0.0f,
                                                      PaintOrderInputs order_inputs = PaintOrderInputs::MayHaveChanged);

// Whether the subtree below `root` holds a box positioned against something outside it: a fixed-positioned one,
// or an absolutely positioned one with no box between it and `root` (`root` included) that contains it. Laid
// out alone, such a box would be placed against the root. With `floats_and_sticky`, a floating or sticky box
// counts too: what sits beside or scrolls around the subtree reaches into it.
[[nodiscard]] bool holds_box_placed_outside(const ViewDocument& document, const ViewNode& root,
                                            bool floats_and_sticky);
// The same, walking with `pending` as its working list, so that a caller asking of many subtrees allocates once.
// With `walked`, the ids of the live nodes below `root` that the walk met are appended to it: every one of them
// when the answer is false, each after its parent. With `clipped` too, the positions in `walked` of those that
// lie inside a box that clips its overflow (`root` included) are appended to it, in order.
[[nodiscard]] bool holds_box_placed_outside(const ViewDocument& document, const ViewNode& root, bool floats_and_sticky,
                                            std::vector<NodeId>& pending,
                                            std::vector<NodeId>* walked = nullptr,
                                            std::vector<std::size_t>* clipped = nullptr);

// The border-box width an absolutely positioned root gets when its width must be derived from an available
// width: its specified width (or its shrink-to-fit width) with the frame, clamped by min- and max-width, then
// to the available width and to at least 1.
[[nodiscard]] float positioned_root_width(const LayoutHost& host, NodeId root, float available_width,
                                          const TextMeasurer& measurer);

}  // namespace morva::web
