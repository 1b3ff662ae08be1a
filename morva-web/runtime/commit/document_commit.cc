#include "morva-web/runtime/commit/document_commit.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <utility>

#include "morva-base/log.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/relative_insets.h"
#include "morva-web/layout/paint_order.h"
#include "morva-web/layout/size_pass.h"
#include "morva-web/paint/render_payloads.h"
#include "morva-web/runtime/commit/iframe_documents.h"
#include "morva-web/runtime/commit/restyle_pass.h"
#include "morva-web/runtime/relayout/height_change.h"
#include "morva-web/runtime/relayout/local_root.h"
#include "morva-web/runtime/relayout/relayout_subtree.h"

namespace morva::web {
namespace {

// The selects and iframes of a live subtree, the root included.
struct SubtreeControls {
  std::vector<NodeId> selects;
  std::vector<NodeId> iframes;
};

void collect_subtree_controls(const ViewDocument& document, NodeId root, SubtreeControls& out) {
  document.visit_live_subtree(root, true, [&](NodeId id, const ViewNode& node) {
    if (!node.kind.is_element()) return;
    if (node.tag == TagKind::Select) out.selects.push_back(id);
    if (node.tag == TagKind::Iframe) out.iframes.push_back(id);
  });
}

LayoutOutput lay_out_whole_document(const base::SharedCell<ViewDocument>& document,
                                    const base::SharedCell<PaintTable>& paint, ViewportSize viewport,
                                    const TextMeasurer& measurer) {
  auto doc = document.borrow_mut();
  return relayout_document(*doc, *paint.borrow_mut(), viewport, measurer);
}

// One subtree layout with what must follow it inside the subtree; false when the subtree could not be laid
// out on its own and a larger layout must follow. A root in flow whose height alone changed (a local root
// inside `boundary`, or a boundary itself) is kept where what follows it can move by the difference.
bool lay_out_subtree(ViewDocument& document, PaintTable& paint, NodeId root, std::optional<NodeId> boundary,
                     std::span<const NodeId> changed_iframes, ViewportSize viewport, const TextMeasurer& measurer,
                     PaintOrderInputs order_inputs, NodeIdSet& relaid) {
  const NodeGeometry& placed = geometry(document, root);
  const Rect before{placed.x, placed.y, placed.width, placed.height};
  const ViewNode* node = document.node(root);
  SubtreeRelayoutOutcome outcome =
      relayout_subtree(document, paint, root, viewport.width, viewport.height, measurer, 0.0f, 0.0f, order_inputs);
  // A root whose size changed has written its subtree all the same: what it moved counts, whichever larger
  // layout follows. So does a local root whose new content lets a child's margin through its edges.
  if (boundary && !outcome.needs_full_layout && !margins_stay_inside(document, root)) {
    relaid.extend(std::move(outcome.changed_nodes));
    return false;
  }
  if (outcome.needs_full_layout) {
    relaid.extend(std::move(outcome.changed_nodes));
    // A boundary in flow whose height alone changed moves what follows it as a local root does, up to a box
    // that stays the same below the document's root.
    const bool in_flow = boundary || (node != nullptr && !is_out_of_flow(node->computed_style));
    if (!in_flow || !margins_stay_inside(document, root) ||
        !carry_height_change(document, paint, root, before, boundary.value_or(document.root), relaid)) {
      return false;
    }
  }
  const ViewportWindow previous = document.viewport_window.value_or(ViewportWindow{});
  document.viewport_window =
      ViewportWindow{.scroll_x = previous.scroll_x, .scroll_y = previous.scroll_y, .width = viewport.width,
                     .height = viewport.height};
  SubtreeControls controls;
  collect_subtree_controls(document, root, controls);
  write_option_label_widths(paint, measure_select_option_widths_of(document, controls.selects, measurer));
  for (const NodeId id : changed_iframes) {
    if (std::ranges::find(controls.iframes, id) == controls.iframes.end()) controls.iframes.push_back(id);
  }
  resolve_iframe_documents_of(document, paint, controls.iframes, measurer, 0);
  relaid.extend(std::move(outcome.changed_nodes));
  return true;
}

// The layout boundary to lay out alone for a change inside `boundary`: the boundary itself, or where its size
// is its container's to decide from its content, the nearest boundary above it whose size is not; none when
// only the whole document will do.
std::optional<NodeId> own_layout_root(const ViewDocument& document, NodeId boundary) {
  NodeId root = boundary;
  while (true) {
    const ViewNode* node = document.node(root);
    if (node == nullptr || root == document.root) return std::nullopt;
    if (is_out_of_flow(node->computed_style) || container_gives_box(document, root)) return root;
    base::logger(kRelayoutLogger).debug("relayout_subtree: NodeId({}) takes its size from its container", root);
    std::optional<NodeId> up = document.parent(root);
    for (const ViewNode* above = up ? document.node(*up) : nullptr;
         above != nullptr && *up != document.root && !is_layout_boundary(above->computed_style);
         above = up ? document.node(*up) : nullptr) {
      up = document.parent(*up);
    }
    if (!up) return std::nullopt;
    root = *up;
  }
}

// Whether a style change touches what paint order is ranked from.
bool changes_paint_order_inputs(const StyleChange& change) {
  const css::ComputedStyle& before = *change.old_style;
  const css::ComputedStyle& after = *change.new_style;
  return before.position != after.position || before.z_index != after.z_index ||
         before.isolation != after.isolation || before.display != after.display || before.order != after.order;
}

// A change that can move the node in paint order without asking for layout.
bool reorders_painting(const StyleChange& change) {
  return change.old_style->z_index != change.new_style->z_index ||
         change.old_style->isolation != change.new_style->isolation;
}

// Ranks again the stacking context around each node whose z-index or isolation changed (the whole document
// when that cannot be done alone) and adds the nodes that moved to `moved_out`.
void rank_reordered_contexts(ViewDocument& document, std::span<const StyleChange> changes, NodeIdSet& moved_out) {
  std::vector<NodeId> moved;
  for (const StyleChange& change : changes) {
    if (!reorders_painting(change) || !document.contains(change.node)) continue;
    NodeId context = document.root;
    for (const NodeId up : document.ancestors(change.node)) {
      if (const ViewNode* node = document.node(up); node != nullptr && forms_stacking_context(*node)) {
        context = up;
        break;
      }
    }
    std::vector<NodeId> members;
    document.visit_live_subtree(context, true, [&](NodeId id, const ViewNode&) { members.push_back(id); });
    if (!assign_subtree_paint_order(document, context, members, moved)) {
      moved.clear();
      assign_paint_order(document, &moved);
      break;
    }
  }
  for (const NodeId id : moved) moved_out.insert(id);
}

// The move of a relatively positioned box whose style changed in its insets alone (its paint may have changed
// too): the change of its offset against the content box of its parent, as layout resolves it.
std::optional<RelativeMove> relative_move(const ViewDocument& document, const StyleChange& change) {
  const css::ComputedStyle& before = *change.old_style;
  const css::ComputedStyle& after = *change.new_style;
  if (before.position != css::PositionKind::Relative || after.position != css::PositionKind::Relative) {
    return std::nullopt;
  }
  // Unchanged insets move nothing: a change of paint alone is a repaint.
  if (before.top == after.top && before.right == after.right && before.bottom == after.bottom &&
      before.left == after.left) {
    return std::nullopt;
  }
  css::ComputedStyle same_insets = after;
  same_insets.top = before.top;
  same_insets.right = before.right;
  same_insets.bottom = before.bottom;
  same_insets.left = before.left;
  if ((diff_styles(before, same_insets) & ~damage::kRepaint) != 0) return std::nullopt;
  const std::optional<NodeId> parent = live_parent(document, change.node);
  const auto used = document.resolved_offsets.find(change.node);
  if (!parent || used == document.resolved_offsets.end()) return std::nullopt;
  // Percentages resolve against what the box was laid out in, which only the parent's content box tells here:
  // the height basis depends on the formatting context (none inside a line, a block's definite height
  // otherwise), and a box inside an inline parent (or one that makes no box) takes its paragraph's width.
  // Such boxes are laid out as any other change is.
  const auto reads_basis = [](const std::optional<css::LengthPercentageAuto>& inset) {
    using Kind = css::LengthPercentageAuto::Kind;
    return inset && (inset->kind == Kind::Percentage || inset->kind == Kind::Calc);
  };
  if (reads_basis(after.top) || reads_basis(after.bottom)) return std::nullopt;
  const css::Display parent_display = document.node(*parent)->computed_style->display;
  if ((reads_basis(after.left) || reads_basis(after.right)) &&
      (parent_display == css::Display::Inline || parent_display == css::Display::Contents)) {
    return std::nullopt;
  }
  const NodeGeometry& container = geometry(document, *parent);
  const float width_basis = container.layout_fragment ? container.layout_fragment->content_rect.width
                                                      : container.width;
  const std::optional<RelativeOffsets> offsets = resolve_relative_insets(after, width_basis, false, 0.0f);
  if (!offsets) return std::nullopt;
  const auto [top, right, bottom, left] = used->second;
  return RelativeMove{.node = change.node,
                      .dx = offsets->left - left,
                      .dy = offsets->top - top,
                      .offsets = {offsets->top, offsets->right, offsets->bottom, offsets->left}};
}

}  // namespace

SortedMutations commit_normalize(const MutationBatch& batch, const ViewDocument& document) {
  return sort_mutation_records(batch, document);
}

std::vector<StyleChange> commit_restyle(ViewDocument& document, PaintTable& paint, SortedMutations& sorted,
                                        ViewportSize viewport) {
  RestyleRecord record;
  record.sequence = sorted.sequence;
  std::vector<StyleChange> changes =
      restyle_document(document, paint, sorted, Viewport{viewport.width, viewport.height}, record);
  for (const auto& [element, list] : record.generated) {
    for (const StructuralChange& change : list) add_structural_change(sorted.structural, element, change);
  }
  return changes;
}

DerivedDamage commit_derive(std::span<const StyleChange> all_changes, const SortedMutations& sorted,
                            const ViewDocument& document) {
  DerivedDamage derived;
  // Each change's style difference, worked out once for the damage, the repaints and the resized boxes.
  const std::vector<std::uint32_t> all_bits = style_change_damage(all_changes);
  // Boxes that only moved by their insets are laid out where they now are; the rest of the changes give damage.
  // The other changes (and their differences) are copied only once a move is found, those before it included.
  std::vector<StyleChange> laid_out;
  std::vector<std::uint32_t> laid_out_bits;
  for (std::size_t i = 0; i < all_changes.size(); ++i) {
    if (std::optional<RelativeMove> move = relative_move(document, all_changes[i])) {
      if (derived.moves.empty()) {
        laid_out.assign(all_changes.begin(), all_changes.begin() + i);
        laid_out_bits.assign(all_bits.begin(), all_bits.begin() + i);
      }
      derived.moves.push_back(*move);
    } else if (!derived.moves.empty()) {
      laid_out.push_back(all_changes[i]);
      laid_out_bits.push_back(all_bits[i]);
    }
  }
  const std::span<const StyleChange> changes =
      derived.moves.empty() ? all_changes : std::span<const StyleChange>(laid_out);
  const std::span<const std::uint32_t> bits = derived.moves.empty() ? all_bits : laid_out_bits;
  derived.damage =
      compute_style_damage(changes, bits, sorted.structural, sorted.measure_hints, sorted.layout_hints, document);
  derived.paint_candidates = sorted.repaint;
  derived.paint_candidates.insert(derived.paint_candidates.end(), sorted.style_roots.begin(),
                                  sorted.style_roots.end());
  const std::vector<NodeId> repainted = paint_candidates(all_changes, all_bits);
  derived.paint_candidates.insert(derived.paint_candidates.end(), repainted.begin(), repainted.end());
  // A node's own box counts as changed when its style resized it or a note other than a text change did. A box
  // that keeps its place can be laid out again where it stands, and tells by its new size what else changes.
  NodeIdSet resized;
  for (const NodeId id : sorted.resized) resized.insert(id);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (!keeps_its_place(*changes[i].old_style, *changes[i].new_style, bits[i])) resized.insert(changes[i].node);
  }
  for (const LayoutDamage& entry : derived.damage) {
    if ((entry.bits & (damage::kOwnBox | damage::kContents | damage::kText)) == 0) continue;
    derived.sources.push_back({.node = entry.node, .own_box = resized.contains(entry.node)});
  }
  for (const auto& [parent, list] : sorted.structural) {
    if (!list.empty()) derived.sources.push_back({.node = parent, .own_box = false, .child_list = true});
  }
  propagate_layout_damage(derived.damage, sorted.structural, document);
  return derived;
}

LayoutPlan commit_plan(DerivedDamage derived, const ViewDocument& document) {
  LayoutPlan plan = layout_plan(derived.damage, std::move(derived.paint_candidates), document);
  if (!plan.roots.empty()) plan.sources = std::move(derived.sources);
  if (!plan.full_relayout) plan.moves = std::move(derived.moves);
  return plan;
}

CommitLayout commit_layout(const base::SharedCell<ViewDocument>& document, const base::SharedCell<PaintTable>& paint,
                           const LayoutPlan& plan, const StructuralMap& structural,
                           std::span<const NodeId> changed_iframes, ViewportSize viewport,
                           const TextMeasurer& measurer, std::span<const StyleChange> changes) {
  const auto whole = [&] {
    return CommitLayout{lay_out_whole_document(document, paint, viewport, measurer),
                        CommitNodeSets::for_whole_document()};
  };
  if (plan.full_relayout) return whole();
  NodeIdSet relaid;
  for (const RelativeMove& move : plan.moves) {
    bool moved = true;
    {
      auto doc = document.borrow_mut();
      if (!doc->contains(move.node)) continue;
      SubtreeRelayoutOutcome outcome = relayout_subtree(*doc, *paint.borrow_mut(), move.node, viewport.width,
                                                        viewport.height, measurer, move.dx, move.dy);
      moved = !outcome.needs_full_layout;
      if (moved) {
        doc->resolved_offsets.insert_or_assign(move.node, move.offsets);
        relaid.extend(std::move(outcome.changed_nodes));
      }
    }
    if (!moved) return whole();
  }
  if (!plan.roots.empty()) {
    const NodeId document_root = document.borrow()->root;
    const bool child_lists_kept =
        std::ranges::all_of(structural, [](const auto& entry) { return entry.second.empty(); });
    const PaintOrderInputs order_inputs = child_lists_kept && std::ranges::none_of(changes, changes_paint_order_inputs)
                                              ? PaintOrderInputs::StylesAndChildListsKept
                                              : PaintOrderInputs::MayHaveChanged;
    for (const NodeId root : plan.roots) {
      if (root == document_root) return whole();
      bool laid_out = false;
      {
        auto doc = document.borrow_mut();
        auto rows = paint.borrow_mut();
        // The smallest block around the change whose box comes out as it was keeps the rest of the subtree.
        for (const NodeId local : local_roots(*doc, plan.sources, root)) {
          laid_out =
              lay_out_subtree(*doc, *rows, local, root, changed_iframes, viewport, measurer, order_inputs, relaid);
          if (laid_out) break;
        }
        if (!laid_out) {
          const std::optional<NodeId> from = own_layout_root(*doc, root);
          laid_out = from && lay_out_subtree(*doc, *rows, *from, std::nullopt, changed_iframes, viewport, measurer,
                                             order_inputs, relaid);
        }
      }
      if (!laid_out) return whole();
    }
  }
  auto doc = document.borrow_mut();
  rank_reordered_contexts(*doc, changes, relaid);
  return CommitLayout{std::nullopt, build_commit_node_sets(std::move(relaid), structural, plan.paint, *doc)};
}

std::vector<NodeId> iframes_with_changed_source(const MutationBatch& batch, const ViewDocument& document) {
  const std::span<const NodeId> live = document.live_elements(TagKind::Iframe);
  if (live.empty()) return {};
  if ((batch.flags & mutation_flags::kDocument) != 0) return {live.begin(), live.end()};
  std::vector<NodeId> iframes;
  for (const MutationNote& note : batch.notes) {
    if (!std::holds_alternative<MutationKind::Labelled>(note.kind.value)) continue;
    if (!std::ranges::binary_search(live, note.node)) continue;
    if (std::ranges::find(iframes, note.node) == iframes.end()) iframes.push_back(note.node);
  }
  return iframes;
}

std::optional<CommitOutcome> document_commit(const base::SharedCell<ViewDocument>& document,
                                             const base::SharedCell<PaintTable>& paint,
                                             const base::SharedCell<DirtySet>& dirty, ViewportSize viewport,
                                             const TextMeasurer& measurer) {
  // Take the batch: the dirty set enters its committing state and counts the batch, empty or not.
  MutationBatch batch = dirty.borrow_mut()->take_batch();
  if (batch.flags == 0 && batch.notes.empty()) return std::nullopt;

  CommitOutcome outcome;
  outcome.sequence = batch.sequence;
  SortedMutations sorted;
  std::vector<NodeId> changed_iframes;
  {
    auto doc = document.borrow();
    sorted = commit_normalize(batch, *doc);
    changed_iframes = iframes_with_changed_source(batch, *doc);
  }
  batch = MutationBatch{};
  outcome.restyled = sorted.full_restyle || !sorted.style_roots.empty();

  {
    auto doc = document.borrow_mut();
    outcome.style_changes = commit_restyle(*doc, *paint.borrow_mut(), sorted, viewport);
  }

  LayoutPlan plan;
  {
    auto doc = document.borrow();
    plan = commit_plan(commit_derive(outcome.style_changes, sorted, *doc), *doc);
  }
  outcome.full_relayout = plan.full_relayout;
  outcome.partial_roots = plan.roots.size();
  outcome.paint_only = plan.paint.size();

  CommitLayout layout = commit_layout(document, paint, plan, sorted.structural, changed_iframes, viewport, measurer,
                                      outcome.style_changes);
  outcome.document_layout = std::move(layout.document_layout);
  outcome.node_sets = std::move(layout.node_sets);
  return outcome;
}

}  // namespace morva::web
