// The set of changes waiting for the next commit of a page. Script writes (through the mutation layer) and
// other parts of the page note their changes here; the commit takes them as one batch and clears the set
// afterwards. Notes that arrive while a commit runs wait on a side list and become the next batch.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morva-web/dom/mutation_record.h"

namespace morva::web {

// A node-id hash with a seed of its own for each map, so that no page can choose ids that collide.
struct SeededNodeHash {
  std::uint64_t seed = 0;
  [[nodiscard]] std::size_t operator()(NodeId id) const noexcept;
};

using NodeFlagsMap = std::unordered_map<NodeId, MutationFlags, SeededNodeHash>;

// An empty map with a fresh random seed.
[[nodiscard]] NodeFlagsMap make_node_flags_map();

// A child named by an addition or removal note that collapsed into a replacement: the notes no longer tell
// whether it came or went, so the commit asks the tree where the child ended up.
struct ReplacedChild {
  NodeId parent = 0;
  NodeId child = 0;
  friend bool operator==(const ReplacedChild&, const ReplacedChild&) = default;
};

struct MutationBatch {
  std::vector<MutationNote> notes;
  std::vector<ReplacedChild> replaced_children;  // in the order their notes collapsed
  NodeFlagsMap node_flags;  // union of the flags of the notes, per node
  std::uint64_t sequence = 0;
  MutationFlags flags = 0;  // union of the flags of every note offered since the previous batch
};

class DirtySet {
 public:
  // The count is the number of live nodes of the page's freshly built document (0 for other creators).
  explicit DirtySet(std::uint64_t initial_live_node_count = 0);

  // Records one note: on the deferred side while a commit runs, else on the pending side.
  void note_mutation(MutationNote note);

  // Starts a commit: hands over the pending notes with their per-node and accumulated flags.
  [[nodiscard]] MutationBatch take_batch();

  // Ends a commit: the notes deferred during it become the pending ones.
  void clear();

  // The commit may mark that it is about to clear (state 2); notes keep going to the deferred side.
  void set_commit_state(std::uint8_t state) { commit_state_ = state; }

  [[nodiscard]] const std::vector<MutationNote>& pending() const { return pending_; }
  [[nodiscard]] const std::vector<MutationNote>& deferred() const { return deferred_; }
  [[nodiscard]] const NodeFlagsMap& node_flags() const { return node_flags_; }
  [[nodiscard]] const std::vector<ReplacedChild>& replaced_children() const { return replaced_children_; }
  [[nodiscard]] const NodeFlagsMap& deferred_node_flags() const { return deferred_node_flags_; }
  [[nodiscard]] std::uint64_t batches_taken() const { return batches_taken_; }
  [[nodiscard]] std::uint64_t notes_recorded() const { return notes_recorded_; }
  [[nodiscard]] std::uint64_t live_node_count() const { return live_node_count_; }
  [[nodiscard]] MutationFlags flags() const { return flags_; }
  [[nodiscard]] MutationFlags deferred_flags() const { return deferred_flags_; }
  [[nodiscard]] std::uint8_t commit_state() const { return commit_state_; }

 private:
  // Per node of one side: how many notes it holds, and how many of them are child additions and removals.
  struct Tally {
    std::uint32_t notes = 0;
    std::uint32_t added = 0;
    std::uint32_t removed = 0;
  };
  using TallyMap = std::unordered_map<NodeId, Tally>;

  // One side of the set: the pending side between commits, the deferred side during one.
  struct Side {
    std::vector<MutationNote>& notes;
    NodeFlagsMap& node_flags;
    MutationFlags& flags;
    TallyMap& tally;
    std::vector<ReplacedChild>* replaced;  // set on the pending side only, which alone clears style bits and
                                           // collapses child-list pairs
  };

  void note_on(Side side, MutationNote note);
  static void collapse_child_list_pair(Side side, MutationNote& note);
  static void count_note(TallyMap& tally, const MutationNote& note);

  std::vector<MutationNote> pending_;
  std::vector<MutationNote> deferred_;
  std::vector<ReplacedChild> replaced_children_;
  NodeFlagsMap node_flags_;
  NodeFlagsMap deferred_node_flags_;
  std::uint64_t batches_taken_ = 0;
  std::uint64_t notes_recorded_ = 0;
  std::uint64_t live_node_count_ = 0;
  MutationFlags flags_ = 0;
  MutationFlags deferred_flags_ = 0;
  std::uint8_t commit_state_ = 0;
  TallyMap pending_tally_;
  TallyMap deferred_tally_;
};

}  // namespace morva::web
