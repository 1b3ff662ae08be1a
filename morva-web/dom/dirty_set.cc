/*
 * Collects change notes between commits and folds them, so that a commit gets one compact batch.
 * note_mutation chooses a side by commit_state_, and note_on applies the same folding to either
 * side through references. take_batch moves the pending side out and raises the state, so notes
 * made during the commit land on the deferred side. clear then promotes those and lowers the state
 * again; until it runs, new notes keep piling up as deferred ones.
 */
#include "morva-web/dom/dirty_set.h"

#include <algorithm>
#include <random>
#include <utility>

namespace morva::web {
namespace {

// A node that already holds this many notes on one side collapses them into one subtree-overflow note.
constexpr std::uint32_t kNotesPerNodeLimit = 16;

// Each step is invertible on 64 bits, so different inputs never give the same output.
std::uint64_t splitmix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::uint64_t fresh_seed() {
  // The random device is read once per thread, as two 32-bit halves; later seeds come from mixing
  // the state again, so they need neither a lock nor another device read.
  thread_local std::uint64_t state = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  state = splitmix64(state);
  return state;
}

bool keeps_after_document_invalidation(MutationFlags flags) {
  return (flags & (mutation_flags::kLayoutAlive | mutation_flags::kRelayout)) != 0;
}

}  // namespace

std::size_t SeededNodeHash::operator()(NodeId id) const noexcept {
  return static_cast<std::size_t>(splitmix64(seed ^ id));
}

NodeFlagsMap make_node_flags_map() { return NodeFlagsMap(0, SeededNodeHash{fresh_seed()}); }

DirtySet::DirtySet(std::uint64_t initial_live_node_count)
    : node_flags_(make_node_flags_map()),
      deferred_node_flags_(make_node_flags_map()),
      live_node_count_(initial_live_node_count) {}

void DirtySet::note_mutation(MutationNote note) {
  // State 1 and state 2 both defer. Deferred notes are left out of notes_recorded_, also after
  // clear has promoted them.
  if (commit_state_ == 0) {
    ++notes_recorded_;
    note_on(Side{pending_, node_flags_, flags_, pending_tally_, &replaced_children_}, std::move(note));
  } else {
    note_on(Side{deferred_, deferred_node_flags_, deferred_flags_, deferred_tally_, nullptr}, std::move(note));
  }
}

// Side is passed by value but holds references, so writes reach the set's own members.
void DirtySet::note_on(Side side, MutationNote note) {
  // The live count is updated before the early returns below, so a note that is dropped still
  // counts. It stops at 0 instead of wrapping.
  if (const auto* change = note.kind.child_list()) {
    if (change->sub_kind == child_list::kAdded) ++live_node_count_;
    if (change->sub_kind == child_list::kRemoved && live_node_count_ > 0) --live_node_count_;
  }
  // After a whole-document invalidation only notes that must survive it are kept.
  if ((side.flags & mutation_flags::kDocument) != 0 && !keeps_after_document_invalidation(note.flags)) {
    side.flags |= note.flags;
    return;
  }
  // The document note itself is not stored: the side ends up with no notes and only its flags tell
  // of the invalidation. Relayout notes held from before go too; those that come later are kept.
  if ((note.flags & mutation_flags::kDocument) != 0) {
    side.notes.clear();
    side.node_flags.clear();
    side.tally.clear();
    if (side.replaced != nullptr) side.replaced->clear();
    side.flags |= note.flags;
    return;
  }
  if (side.replaced != nullptr) {
    // A later inherited-style write supersedes the node's pending non-inherited one.
    auto entry = side.node_flags.find(note.node);
    // This runs before the new flags are merged, so a note that carries both style bits still
    // leaves kStyle set. Only the per-node entry loses the bit, not the note already held.
    if (entry != side.node_flags.end() && (note.flags & mutation_flags::kInheritedStyle) != 0) {
      entry->second &= ~mutation_flags::kStyle;
    }
    collapse_child_list_pair(side, note);
  }
  side.flags |= note.flags;
  MutationFlags& node_entry = side.node_flags[note.node];
  node_entry |= note.flags;

  Tally& tally = side.tally[note.node];
  // Notes 1 to 16 of a node are stored; the 17th finds a tally of 16, and all of them give way to
  // one overflow note. The tally restarts at 1, so 15 more fit before the next collapse. Its added
  // and removed counts return to 0 because the notes they counted are gone.
  if (tally.notes >= kNotesPerNodeLimit) {
    const NodeId node = note.node;
    std::erase_if(side.notes, [node](const MutationNote& held) { return held.node == node; });
    side.notes.push_back(MutationNote{
        .kind = {MutationKind::ChildList{child_list::kSubtreeOverflow, 0}},
        .stamp = note.stamp,
        .node = node,
        .flags = mutation_flags::kDocument,
    });
    node_entry |= mutation_flags::kDocument;
    tally = Tally{.notes = 1};
    return;
  }
  // Counting comes before the move, which empties the note, and after the pair collapse, so a
  // replacement raises only the note count.
  count_note(side.tally, note);
  side.notes.push_back(std::move(note));
}

// A removal and an addition under one parent in the same batch become replacements: every pending addition
// or removal of that parent turns into sub-kind 2, and so does the new note (its child cleared). The children
// of the notes that turn are kept aside, so that a child replaced away is still known to have left.
void DirtySet::collapse_child_list_pair(Side side, MutationNote& note) {
  auto* change = note.kind.child_list();
  if (change == nullptr) return;
  auto tally = side.tally.find(note.node);
  if (tally == side.tally.end()) return;
  // The tallies spare a scan of all notes when there is no opposite change. With child 5 added
  // under parent 3, removing child 7 turns both notes into replacements and keeps {3, 5} and {3,
  // 7} aside.
  const bool pairs = (change->sub_kind == child_list::kRemoved && tally->second.added > 0) ||
                     (change->sub_kind == child_list::kAdded && tally->second.removed > 0);
  if (!pairs) return;
  for (MutationNote& held : side.notes) {
    if (held.node != note.node) continue;
    auto* held_change = held.kind.child_list();
    if (held_change != nullptr &&
        (held_change->sub_kind == child_list::kAdded || held_change->sub_kind == child_list::kRemoved)) {
      held_change->sub_kind = child_list::kReplaced;
      side.replaced->push_back(ReplacedChild{.parent = note.node, .child = held_change->child});
    }
  }
  side.replaced->push_back(ReplacedChild{.parent = note.node, .child = change->child});
  // The opposite changes are used up, so a later lone addition stays an addition until a removal
  // follows it.
  tally->second.added = 0;
  tally->second.removed = 0;
  change->sub_kind = child_list::kReplaced;
  change->child = 0;
}

void DirtySet::count_note(TallyMap& tally, const MutationNote& note) {
  Tally& entry = tally[note.node];
  ++entry.notes;
  if (const auto* change = note.kind.child_list()) {
    if (change->sub_kind == child_list::kAdded) ++entry.added;
    if (change->sub_kind == child_list::kRemoved) ++entry.removed;
  }
}

MutationBatch DirtySet::take_batch() {
  commit_state_ = 1;
  ++batches_taken_;
  MutationBatch batch;
  batch.notes = std::exchange(pending_, {});
  batch.replaced_children = std::exchange(replaced_children_, {});
  // The replacement map gets a new seed, so hash order does not carry over from batch to batch.
  batch.node_flags = std::exchange(node_flags_, make_node_flags_map());
  batch.flags = std::exchange(flags_, 0);
  batch.sequence = batches_taken_;
  pending_tally_.clear();
  return batch;
}

void DirtySet::clear() {
  commit_state_ = 0;
  // This overwrites whatever is pending, which take_batch has already emptied in a normal commit.
  // Without a take_batch first, the pending notes would be lost.
  pending_ = std::exchange(deferred_, {});
  pending_tally_ = std::exchange(deferred_tally_, {});
  flags_ = std::exchange(deferred_flags_, 0);
  deferred_node_flags_.clear();
  node_flags_.clear();
  // The per-node flags are rebuilt from the promoted notes, in a map that keeps the pending side's
  // own seed.
  for (const MutationNote& note : pending_) node_flags_[note.node] |= note.flags;
}

}  // namespace morva::web
