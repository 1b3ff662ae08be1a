// The restyle phase of a document commit: the subtrees a batch of script mutations named (or the whole
// document) styled again with the cascade's own per-node work, and the list of nodes whose computed style
// changed, with their styles before and after.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "morva-css/shared_style.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/commit/mutation_sort.h"
#include "morva-web/runtime/node_id_set.h"
#include "morva-web/runtime/commit/style_change.h"
#include "morva-web/style/cascade/cascade_pass.h"
#include "morva-web/style/cascade/restyle_rules.h"

namespace morva::web {

// What one restyle call reads and leaves behind: the rule set it used, the nodes it reached, the child-list
// changes it made, and two fields that belong to the commit (a second node set and the batch's sequence
// number), left alone here.
struct RestyleRecord {
  std::shared_ptr<const RestyleRuleSet> rules;
  NodeIdSet visited;
  // Generated ::before/::after children made, dropped or given a new text, under their element: layout must
  // follow them as it follows a script's child-list changes.
  StructuralMap generated;
  NodeIdSet second;
  std::uint64_t sequence = 0;
};

// What the walk over one restyle root reads and writes.
struct RestyleContext {
  ViewDocument& document;
  // Where a restyled text node's gradient area from `background-clip: text` is kept.
  PaintTable& paint;
  const RestyleRuleSet& rules;
  LiveTreeStyler& styler;
  NodeIdSet& visited;
  std::vector<StyleChange>& changes;
  StructuralMap& generated;
  // The records nodes held before the call, kept alive for its span: the styler's memo names parent styles
  // by address, which must not be handed to a new record meanwhile.
  std::vector<css::SharedStyle> kept;
};

// The text decoration that `id`'s ancestors hand down to it, walked from the topmost ancestor to the parent:
// an ancestor's own line replaces it, an atomic inline box (inline-block, inline-flex, inline-grid) without a
// line of its own stops it. None for a node without parent or not in the document.
[[nodiscard]] DecorationCarry propagated_decoration(const ViewDocument& document, NodeId id);

// Restyles the node `id` and its subtree, each node at most once per context (a node already visited is
// skipped with its subtree); generated ::before/::after children are restyled through their element and
// reused, not made anew. Appends a change for every node whose style now differs, and for every generated
// child dropped (its style against the default record); the generated children made, dropped or given a
// new text go to the context's child-list changes.
void restyle_pass(NodeId id, RestyleContext& context, DecorationCarry decoration);

// Appends (old, current, id, their `diff_styles`) when the node's current style differs from `old_style`. A
// node missing from the document stops the program ("node present after restyle"). With `differences`, the
// bits of a pair of records compared before are taken from it, and those worked out are kept there.
void record_style_change(const ViewDocument& document, NodeId id, const css::SharedStyle& old_style,
                         std::vector<StyleChange>& changes, StylePairMemo* differences = nullptr);

// The restyle roots a change set needs under `rules`: every style root, or its parent when some selector
// depends on siblings, or the document root when some selector uses :has(); ordered by depth, then id, none
// inside another's subtree, nodes missing from the document dropped.
[[nodiscard]] std::vector<NodeId> widen_restyle_roots(const ViewDocument& document, std::span<const NodeId> roots,
                                                      const RestyleRuleSet& rules);

// Restyles the style roots' subtrees, or the whole document when `full_restyle` is set (the document's
// animations are then rebuilt from its keyframes). The rule set is the document's kept one, compiled anew when
// `sheets_changed` is set or the viewport differs from the one it was compiled for, and is stored in `record`.
// Returns the changes in walk order; nothing when there are no roots and no full restyle.
[[nodiscard]] std::vector<StyleChange> restyle_document(ViewDocument& document, PaintTable& paint,
                                                        std::span<const NodeId> style_roots, bool full_restyle,
                                                        bool sheets_changed, Viewport viewport,
                                                        RestyleRecord& record);

// The same for a commit's sorted mutations, of which it reads `style_roots`, `full_restyle` and
// `sheets_changed`.
template <class SortedMutations>
  requires requires(const SortedMutations& sorted) {
    std::span<const NodeId>(sorted.style_roots);
    static_cast<bool>(sorted.full_restyle);
    static_cast<bool>(sorted.sheets_changed);
  }
[[nodiscard]] std::vector<StyleChange> restyle_document(ViewDocument& document, PaintTable& paint,
                                                        const SortedMutations& sorted, Viewport viewport,
                                                        RestyleRecord& record) {
  return restyle_document(document, paint, std::span<const NodeId>(sorted.style_roots), sorted.full_restyle,
                          sorted.sheets_changed, viewport, record);
}

}  // namespace morva::web
