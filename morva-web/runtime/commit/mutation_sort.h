// The first step of a document commit: a batch of mutation notes sorted into the nodes to restyle, repaint
// and measure again, the layout hints the notes carry and the child-list changes per parent.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {

// The note flags that make a node a style root: child list, inner markup, style, inherited style and text.
inline constexpr MutationFlags kRestyleFlagMask = 0x10F;

// The property group of a style write that names no group with a layout hint.
inline constexpr std::uint32_t kUnknownPropertyGroup = 42;

// One change of a parent's child list: the child-list sub-kind (`child_list::k...`), the child and, for
// changes that name two nodes, the second one.
struct StructuralChange {
  std::uint32_t kind = child_list::kAdded;
  NodeId a = 0;
  NodeId b = 0;

  // Whether `other` repeats this change and need not be kept again: an insertion or a removal of the same
  // child, a two-node change naming the same pair, any other replaced, payload-free or subtree-overflow
  // change; children changed as a whole are never a repeat.
  [[nodiscard]] bool same_as(const StructuralChange& other) const;
  friend bool operator==(const StructuralChange&, const StructuralChange&) = default;
};

// Child-list changes by parent id, each list without repeats.
using StructuralMap = std::unordered_map<NodeId, std::vector<StructuralChange>>;

// Adds a change to the parent's list unless it repeats one kept there.
void add_structural_change(StructuralMap& structural, NodeId parent, const StructuralChange& change);

// Layout damage bits (16 to 23) a note asks for on one node.
struct LayoutHint {
  NodeId node = 0;
  std::uint32_t bits = 0;
  friend bool operator==(const LayoutHint&, const LayoutHint&) = default;
};

struct SortedMutations {
  std::vector<NodeId> style_roots;    // nodes to restyle with their subtrees, none inside another's subtree
  std::vector<NodeId> repaint;        // nodes flagged only for a repaint
  std::vector<NodeId> measure_hints;  // nodes to measure again
  std::vector<LayoutHint> layout_hints;
  StructuralMap structural;
  // Nodes whose own box a note other than a text change may have resized (a measure or an own-box hint): a
  // text change alone changes what a box holds, not the box's own sizing.
  std::vector<NodeId> resized;
  std::uint64_t sequence = 0;
  bool full_restyle = false;  // restyle the whole document
  bool sheets_changed = false;  // the batch was flagged 0x80: the style sheets may differ, compile them anew
};

// The layout hint of a style write of one property group: 0 for groups that only change paint and for
// groups of 42 and above.
[[nodiscard]] std::uint32_t property_group_hint(std::uint32_t group);

// The layout hint bits of one note, 0 when its kind carries none.
[[nodiscard]] std::uint32_t layout_hint_of(const MutationKind& kind);

// Sorts the batch. A batch flagged 0x80 restyles the whole document with its sheets compiled anew and keeps
// only its measure hints and child-list changes; a single note is taken as it stands; otherwise the flags per
// node decide, style roots covered by another root are dropped, and more roots than a quarter of the
// document's nodes restyle the whole document. Sorted lists are ordered by (depth, id).
[[nodiscard]] SortedMutations sort_mutation_records(const MutationBatch& batch, const ViewDocument& document);

// The ids of `ids`, in their order, that have no strict ancestor among `roots`.
[[nodiscard]] std::vector<NodeId> filter_covered_by_roots(std::span<const NodeId> ids, std::span<const NodeId> roots,
                                                          const ViewDocument& document);

}  // namespace morva::web
