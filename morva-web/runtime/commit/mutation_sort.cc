/*
 * Sorts a mutation batch along one of three paths: a batch with the document flag restyles
 * everything, a batch of exactly one note is copied over without looking at the document, and the
 * rest goes by the merged flags per node. All three paths feed every note through the same two
 * helpers, which gather resized nodes and child-list changes. The per-node path first thins its
 * style roots and then filters the repaint and measure lists against them, so that order matters.
 * Changes from replaced children are added last, on the two paths that do not restyle the whole
 * document.
 */
#include "morva-web/runtime/commit/mutation_sort.h"

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

#include "morva-web/runtime/commit/commit_node_sets.h"
#include "morva-web/runtime/node_id_set.h"

namespace morva::web {
namespace {

constexpr std::uint32_t kOwnBox = 0x10000;
// Contains the kOwnBox bit, so a test against kOwnBox also matches groups that carry this hint.
constexpr std::uint32_t kBoxAndContents = 0x30000;

// The layout hint of each property group below 42, by group number.
constexpr std::array<std::uint32_t, kUnknownPropertyGroup> kGroupHints = {
    kBoxAndContents,  // 0 display
    kBoxAndContents,  // 1 position
    kOwnBox,          // 2 insets
    kOwnBox,          // 3 float
    kOwnBox,          // 4 width
    kOwnBox,          // 5 height
    kOwnBox,          // 6 min-width
    kOwnBox,          // 7 max-width
    kOwnBox,          // 8 min-height
    kOwnBox,          // 9 max-height
    kOwnBox,          // 10 margin
    kOwnBox,          // 11 padding
    kOwnBox,          // 12 border widths
    0,                // 13 color
    0,                // 14 background-color
    0,                // 15 opacity
    0,                // 16 visibility
    0,                // 17 pointer-events
    0,                // 18 z-index
    0,                // 19 transform
    0,                // 20 box-shadow
    0,                // 21 outline
    kOwnBox,          // 22 font-size
    kOwnBox,          // 23 font-family
    kOwnBox,          // 24 font-weight
    kOwnBox,          // 25 line-height
    kOwnBox,          // 26 text-align
    0,                // 27 text-decoration
    kOwnBox,          // 28 white-space
    kOwnBox,          // 29 overflow
    kBoxAndContents,  // 30 flex-direction
    kOwnBox,          // 31 flex-grow
    kOwnBox,          // 32 flex-shrink
    kOwnBox,          // 33 flex, flex-basis
    kBoxAndContents,  // 34 align-items
    kOwnBox,          // 35 align-self
    kBoxAndContents,  // 36 justify-content
    kBoxAndContents,  // 37 grid-template-columns
    kBoxAndContents,  // 38 grid-template-rows
    kBoxAndContents,  // 39 gaps
    kOwnBox,          // 40 order
    kBoxAndContents,  // 41 flex-wrap
};

// The text of a node was replaced by one text node: its own box and its text content.
constexpr std::uint32_t kTextContentHint = 0x410000;

// The child-list change a note carries, if it is one.
std::optional<StructuralChange> structural_change_of(const MutationKind& kind) {
  const MutationKind::ChildList* list = kind.child_list();
  if (list == nullptr) return std::nullopt;
  // A note names one child at most, so the second node stays 0.
  return StructuralChange{.kind = list->sub_kind, .a = list->child, .b = 0};
}

void add_structural_of(StructuralMap& structural, const MutationNote& note) {
  if (const std::optional<StructuralChange> change = structural_change_of(note.kind)) {
    add_structural_change(structural, note.node, *change);
  }
}

bool restyles(MutationFlags flags) { return (flags & kRestyleFlagMask) != 0; }
bool measures(MutationFlags flags) { return (flags & mutation_flags::kRelayout) != 0; }

// Lists the note's node among the resized ones unless it is a text change or asks for no new own box.
void note_resized(SortedMutations& sorted, const MutationNote& note) {
  // This early return is needed because kTextContentHint (0x410000) contains the kOwnBox bit
  // (0x10000): without it every text change would pass the test below.
  if (std::holds_alternative<MutationKind::TextChange>(note.kind.value)) return;
  // One entry is added per qualifying note, so a node with two such notes is listed twice; users
  // of the list must tolerate repeats.
  if (measures(note.flags) || (layout_hint_of(note.kind) & kOwnBox) != 0) sorted.resized.push_back(note.node);
}

// The whole document restyles; only measure hints and child-list changes are kept.
SortedMutations sort_whole_document(const MutationBatch& batch) {
  SortedMutations sorted{.sequence = batch.sequence, .full_restyle = true, .sheets_changed = true};
  for (const MutationNote& note : batch.notes) {
    if (measures(note.flags)) sorted.measure_hints.push_back(note.node);
    note_resized(sorted, note);
    add_structural_of(sorted.structural, note);
  }
  // Sorting comes first because unique drops only neighbouring repeats: 7, 3, 7 becomes 3, 7, 7
  // and then 3, 7. The order here is by id alone, since this path is not given the document and
  // cannot tell depths.
  std::ranges::sort(sorted.measure_hints);
  const auto repeats = std::ranges::unique(sorted.measure_hints);
  sorted.measure_hints.erase(repeats.begin(), repeats.end());
  return sorted;
}

// One note is taken as it stands, with nothing to sort or filter.
SortedMutations sort_single_note(const MutationBatch& batch) {
  SortedMutations sorted{.sequence = batch.sequence};
  const MutationNote& note = batch.notes.front();
  // An exact comparison, not a mask test: a note that joins the repaint bit with a restyle or
  // relayout bit takes the other branch and is listed only under those.
  if (note.flags == mutation_flags::kRepaint) {
    sorted.repaint.push_back(note.node);
  } else if (note.flags != mutation_flags::kLayoutAlive) {
    if (restyles(note.flags)) sorted.style_roots.push_back(note.node);
    if (measures(note.flags)) sorted.measure_hints.push_back(note.node);
  }
  // Stands outside the flag branches, so a note that is only a repaint or only kLayoutAlive still
  // delivers the hint of its kind.
  if (const std::uint32_t hint = layout_hint_of(note.kind); hint != 0) {
    sorted.layout_hints.push_back(LayoutHint{.node = note.node, .bits = hint});
  }
  note_resized(sorted, note);
  add_structural_of(sorted.structural, note);
  return sorted;
}

// The walk starts at the parent, so a node that is itself in the set does not count as its own
// ancestor. With 3 and 7 in the set and 7 below 3, the answer is true for 7 and false for 3.
bool has_strict_ancestor_in(NodeId id, const NodeIdSet& set, const ViewDocument& document) {
  for (std::optional<NodeId> up = live_parent(document, id); up; up = live_parent(document, *up)) {
    if (set.contains(*up)) return true;
  }
  return false;
}

SortedMutations sort_by_node_flags(const MutationBatch& batch, const ViewDocument& document) {
  SortedMutations sorted{.sequence = batch.sequence};
  std::vector<NodeId> candidates;
  std::vector<NodeId> repaint;
  std::vector<NodeId> measure;
  // Uses the same exact tests as the single-note path, but on the flags gathered per node rather
  // than on each note.
  for (const auto& [node, flags] : batch.node_flags) {
    if (flags == mutation_flags::kRepaint) {
      repaint.push_back(node);
    } else if (flags != mutation_flags::kLayoutAlive) {
      if (restyles(flags)) candidates.push_back(node);
      if (measures(flags)) measure.push_back(node);
    }
  }

  std::unordered_map<NodeId, std::uint32_t> hint_bits;
  for (const MutationNote& note : batch.notes) {
    // Hints of several notes on one node are merged bit by bit: a width write (0x10000) and a
    // display write (0x30000) give 0x30000, and a text change (0x410000) on top gives 0x430000.
    if (const std::uint32_t hint = layout_hint_of(note.kind); hint != 0) hint_bits[note.node] |= hint;
    note_resized(sorted, note);
    add_structural_of(sorted.structural, note);
  }

  NodeIdSet candidate_set;
  candidate_set.reserve(candidates.size());
  for (NodeId id : candidates) candidate_set.insert(id);
  // Checking against all candidates, not only the roots kept so far, makes the result independent
  // of their order. A dropped candidate still lies under a kept one, because the topmost candidate
  // above it has no candidate ancestor.
  for (NodeId id : candidates) {
    if (!has_strict_ancestor_in(id, candidate_set, document)) sorted.style_roots.push_back(id);
  }
  // Needs the finished style roots. Only strict descendants of a root are dropped, so a node that
  // is both a style root and due for measuring stays in the measure hints.
  sorted.repaint = filter_covered_by_roots(repaint, sorted.style_roots, document);
  sorted.measure_hints = filter_covered_by_roots(measure, sorted.style_roots, document);

  DepthMemo memo;
  sort_by_depth_then_id(sorted.style_roots, document, memo);
  sort_by_depth_then_id(sorted.repaint, document, memo);
  sort_by_depth_then_id(sorted.measure_hints, document, memo);
  // Iterating an unordered_map has no fixed order, so the ids are sorted first and the merged bits
  // are then looked up for each.
  std::vector<NodeId> hinted;
  hinted.reserve(hint_bits.size());
  for (const auto& [node, bits] : hint_bits) hinted.push_back(node);
  sort_by_depth_then_id(hinted, document, memo);
  sorted.layout_hints.reserve(hinted.size());
  for (NodeId node : hinted) sorted.layout_hints.push_back(LayoutHint{.node = node, .bits = hint_bits.at(node)});

  const std::size_t node_count = document.nodes.size();
  // Counts the roots left after covered ones were dropped, and the comparison is strict: with 100
  // nodes, 25 roots stay a partial restyle and 26 make it a full one. The test for a count above 0
  // comes first and keeps the division from running on an empty document.
  sorted.full_restyle = node_count > 0 && static_cast<float>(sorted.style_roots.size()) /
                                                  static_cast<float>(node_count) >
                                              0.25f;
  return sorted;
}

}  // namespace

void add_structural_change(StructuralMap& structural, NodeId parent, const StructuralChange& change) {
  // Indexing creates the list for a parent not seen before; the change is then always added, so no
  // empty list is left behind.
  std::vector<StructuralChange>& changes = structural[parent];
  if (std::ranges::none_of(changes, [&](const StructuralChange& kept) { return kept.same_as(change); })) {
    changes.push_back(change);
  }
}

// Looser than operator==: fields that a kind does not use are ignored, so two kAdded changes of
// child 5 match even if their second nodes differ.
bool StructuralChange::same_as(const StructuralChange& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case child_list::kAdded:
    case child_list::kRemoved: return a == other.a;
    case child_list::kTwoNodes: return a == other.a && b == other.b;
    // The nodes are not compared, so a parent keeps only the first change of each of these kinds.
    case child_list::kReplaced:
    case child_list::kNoPayload:
    case child_list::kSubtreeOverflow: return true;
    // Here a change does not even match itself, so every such change is appended; use operator==
    // where real equality is meant.
    default: return false;
  }
}

std::uint32_t property_group_hint(std::uint32_t group) {
  // The table is indexed by position and holds groups 0 to 41, so its entries must stay in group
  // order; the bound check gives kUnknownPropertyGroup (42) its 0.
  return group < kGroupHints.size() ? kGroupHints[group] : 0;
}

std::uint32_t layout_hint_of(const MutationKind& kind) {
  if (const auto* inline_style = std::get_if<MutationKind::StyleProperty>(&kind.value)) {
    // A write whose layout field is 0 yields no hint, even for a group that has one in the table.
    return inline_style->layout != 0 ? property_group_hint(inline_style->property) : 0;
  }
  if (const auto* group = std::get_if<MutationKind::PropertyNumber>(&kind.value)) {
    return property_group_hint(group->property);
  }
  if (const auto* bits = std::get_if<MutationKind::StyleText>(&kind.value)) {
    // Moves the note's own layout bits up to bit 16 and above: 0x1 becomes 0x10000 (kOwnBox) and
    // 0x3 becomes 0x30000 (kBoxAndContents).
    return static_cast<std::uint32_t>(bits->layout) << 16;
  }
  if (std::holds_alternative<MutationKind::TextChange>(kind.value)) return kTextContentHint;
  return 0;
}

SortedMutations sort_mutation_records(const MutationBatch& batch, const ViewDocument& document) {
  if ((batch.flags & mutation_flags::kDocument) != 0) return sort_whole_document(batch);
  // A batch without notes also goes by node flags, so flags set there still count.
  SortedMutations sorted = batch.notes.size() == 1 ? sort_single_note(batch) : sort_by_node_flags(batch, document);
  // A child whose note collapsed into a replacement came if it now sits under that parent, and went otherwise.
  for (const ReplacedChild& replaced : batch.replaced_children) {
    // An id of 0 names no child, so there is nothing to record.
    if (replaced.child == 0) continue;
    const bool stayed = document.contains(replaced.child) && document.parent(replaced.child) == replaced.parent;
    // Runs after the notes were sorted, so a change already listed by a note is not added again.
    // If child 9 was replaced under parent 4 and now sits under 6, parent 4 gets a kRemoved for 9.
    add_structural_change(sorted.structural, replaced.parent,
                          {.kind = stayed ? child_list::kAdded : child_list::kRemoved, .a = replaced.child});
  }
  return sorted;
}

std::vector<NodeId> filter_covered_by_roots(std::span<const NodeId> ids, std::span<const NodeId> roots,
                                            const ViewDocument& document) {
  // Without roots nothing can be covered, so the ids are returned as they came, repeats included.
  if (roots.empty() || ids.empty()) return {ids.begin(), ids.end()};
  NodeIdSet root_set;
  root_set.reserve(roots.size());
  for (NodeId root : roots) root_set.insert(root);
  std::vector<NodeId> kept;
  kept.reserve(ids.size());
  for (NodeId id : ids) {
    if (!has_strict_ancestor_in(id, root_set, document)) kept.push_back(id);
  }
  return kept;
}

}  // namespace morva::web
