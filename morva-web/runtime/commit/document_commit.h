// The document commit: after a script tick, the batch of mutations the page's dirty set gathered is taken
// out and brought into the document in fixed phases: normalize (sort the records), restyle, derive (style
// damage and paint candidates), plan (no layout, some subtrees, or the whole document) and layout. The
// result tells frame painting which nodes to refresh. Each phase is a function of its own, so that the
// window runner's synchronous layout flush runs the same steps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/runtime/commit/commit_node_sets.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/runtime/commit/layout_plan.h"
#include "morva-web/runtime/commit/mutation_sort.h"
#include "morva-web/runtime/commit/style_change.h"
#include "morva-web/runtime/style_damage.h"

namespace morva::web {

// What one commit did.
struct CommitOutcome {
  std::vector<StyleChange> style_changes;    // every node whose computed style changed
  std::optional<LayoutOutput> document_layout;  // present exactly when the whole document was laid out
  CommitNodeSets node_sets;                  // what frame painting must refresh
  std::uint64_t sequence = 0;                // the batch's number
  // The plan, not what finally ran: a subtree layout that falls back to the whole document leaves these.
  std::uint64_t partial_roots = 0;  // subtree roots in the plan; 0 for a whole-document plan
  std::uint64_t paint_only = 0;     // entries of the plan's paint list; 0 for a whole-document plan
  bool full_relayout = false;       // the plan chose the whole document
  bool restyled = false;            // the batch named style roots or asked for a full restyle
};

// The derive phase's result: the layout damage (with the ancestors it reaches) and the paint candidates.
struct DerivedDamage {
  std::vector<LayoutDamage> damage;
  std::vector<RelativeMove> moves;  // relatively positioned boxes whose insets alone changed
  std::vector<NodeId> paint_candidates;  // repaint list, style roots, then style changes that repaint
  std::vector<LayoutSource> sources;     // the damaged nodes and changed child lists the damage climbed from
};

// The layout phase's result.
struct CommitLayout {
  std::optional<LayoutOutput> document_layout;
  CommitNodeSets node_sets;
};

// Sorts the batch into style roots, repaints, measure hints, layout hints and child-list changes.
[[nodiscard]] SortedMutations commit_normalize(const MutationBatch& batch, const ViewDocument& document);

// Restyles the style roots' subtrees, or the whole document; the nodes whose style changed. The compiled
// rules stay with the document between commits. Generated ::before/::after children that the restyle made,
// dropped or rewrote join the child-list changes of `sorted`, so that layout follows them.
[[nodiscard]] std::vector<StyleChange> commit_restyle(ViewDocument& document, PaintTable& paint,
                                                      SortedMutations& sorted, ViewportSize viewport);

// The style changes and hints turned into layout damage and paint candidates.
[[nodiscard]] DerivedDamage commit_derive(std::span<const StyleChange> changes, const SortedMutations& sorted,
                                          const ViewDocument& document);

// No layout, the subtree roots to lay out, or the whole document.
[[nodiscard]] LayoutPlan commit_plan(DerivedDamage derived, const ViewDocument& document);

// Runs the plan. Subtree roots are laid out in order; the document root among them, or a subtree that cannot
// be laid out alone, turns the rest into one whole-document layout. After subtree layouts only the selects
// and static iframes inside the relaid subtrees are redone, and the iframes listed in `changed_iframes`
// (whose source changed in this batch), since nothing outside those subtrees moved. A style change of
// z-index or isolation (in `changes`) repaints without layout but can reorder painting: the stacking
// context around such a node is ranked again, and the nodes that moved count as changed.
[[nodiscard]] CommitLayout commit_layout(const base::SharedCell<ViewDocument>& document,
                                         const base::SharedCell<PaintTable>& paint, const LayoutPlan& plan,
                                         const StructuralMap& structural, std::span<const NodeId> changed_iframes,
                                         ViewportSize viewport, const TextMeasurer& measurer,
                                         std::span<const StyleChange> changes = {});

// The iframes whose source a batch may have changed: live iframes named by an attribute record, or every
// live iframe when the batch invalidated the whole document (its records are then no longer all kept).
[[nodiscard]] std::vector<NodeId> iframes_with_changed_source(const MutationBatch& batch,
                                                              const ViewDocument& document);

// Brings the document and its paint records (`paint`) up to date with the pending batch. Nothing when no
// mutation was pending: the document is then not touched at all. The dirty set stays in its committing state:
// the caller ends it with `DirtySet::clear` once it has used the outcome, and mutations noted meanwhile become
// the next batch.
[[nodiscard]] std::optional<CommitOutcome> document_commit(const base::SharedCell<ViewDocument>& document,
                                                           const base::SharedCell<PaintTable>& paint,
                                                           const base::SharedCell<DirtySet>& dirty,
                                                           ViewportSize viewport, const TextMeasurer& measurer);

}  // namespace morva::web
