/*
 * Pins down how a DirtySet merges, defers and hands over mutation notes. note_mutation files a
 * note as pending and adds its flags to a per-node map and to a union for the whole set.
 * take_batch moves all of that into a MutationBatch and opens a commit; until clear ends it, new
 * notes collect on a separate deferred side, which clear then promotes to pending. The order
 * take_batch, then clear, therefore decides which batch a note lands in. The closing tests reach
 * the set through RuntimeMutationLayer, which shares it in a SharedCell.
 */
#include "morva-web/dom/dirty_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "morva-web/runtime/runtime_mutations.h"

namespace morva::web {
namespace {

namespace flags = mutation_flags;

// The note's node is the parent and the child sits inside the kind, so per-node flags and the
// merging of child changes are keyed by the parent.
MutationNote child_note(NodeId parent, std::uint32_t sub_kind, NodeId child, MutationFlags f = flags::kChildList) {
  return MutationNote{.kind = {MutationKind::ChildList{sub_kind, child}}, .node = parent, .flags = f};
}

// The StyleProperty payload is the same in every call, so tests tell style notes apart by node and
// flags alone.
MutationNote style_note(NodeId node, MutationFlags f) {
  return MutationNote{.kind = {MutationKind::StyleProperty{3, 0, 1}}, .node = node, .flags = f};
}

// The tests compare the raw numbers: 0 is an addition, 1 a removal, 2 a replacement. Notes of
// other kinds on the node are skipped, and the order of recording is kept.
std::vector<std::uint32_t> child_sub_kinds(const std::vector<MutationNote>& notes, NodeId node) {
  std::vector<std::uint32_t> kinds;
  for (const MutationNote& note : notes) {
    if (note.node == node && note.kind.child_list() != nullptr) kinds.push_back(note.kind.child_list()->sub_kind);
  }
  return kinds;
}

TEST(DirtySetTest, RemoveAndAddUnderOneParentBecomeReplacements) {
  // Starts the live node count at 10, so the three notes below give 10 - 1 + 1 + 1 = 11. Turning a
  // removal and an addition into replacements must not change what they already counted.
  DirtySet set(10);
  set.note_mutation(child_note(1, child_list::kRemoved, 5));
  set.note_mutation(child_note(2, child_list::kAdded, 6));  // another parent: untouched
  set.note_mutation(child_note(1, child_list::kAdded, 5));
  EXPECT_EQ(child_sub_kinds(set.pending(), 1), (std::vector<std::uint32_t>{2, 2}));
  EXPECT_EQ(set.pending()[2].kind.child_list()->child, 0u);  // the new note's child is cleared
  EXPECT_EQ(set.pending()[0].kind.child_list()->child, 5u);
  EXPECT_EQ(child_sub_kinds(set.pending(), 2), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(set.live_node_count(), 11u);  // counted from the notes as offered: -1, +1, +1
  EXPECT_EQ(set.notes_recorded(), 3u);

  // A later addition under the same parent finds no pending removal and stays an addition.
  set.note_mutation(child_note(1, child_list::kAdded, 7));
  EXPECT_EQ(child_sub_kinds(set.pending(), 1), (std::vector<std::uint32_t>{2, 2, 0}));

  // The children the replacements no longer name reach the batch, and only that batch.
  const std::vector<ReplacedChild> replaced{{.parent = 1, .child = 5}, {.parent = 1, .child = 5}};
  // The same pair appears twice because both collapsed notes, the removal and the addition, named
  // child 5; the list is not reduced to distinct children.
  EXPECT_EQ(set.replaced_children(), replaced);
  EXPECT_EQ(set.take_batch().replaced_children, replaced);
  // Ends the commit that take_batch opened, so the next batch shows that the replaced children
  // were not carried over.
  set.clear();
  EXPECT_TRUE(set.take_batch().replaced_children.empty());
}

// The count is unsigned, so a removal at zero has to stop there; a plain decrement would wrap to a
// huge number.
TEST(DirtySetTest, LiveNodeCountNeverGoesBelowZero) {
  DirtySet set;
  set.note_mutation(child_note(1, child_list::kRemoved, 2));
  set.note_mutation(child_note(3, child_list::kRemoved, 4));
  EXPECT_EQ(set.live_node_count(), 0u);
}

TEST(DirtySetTest, SeventeenthNoteOnOneNodeCollapsesItsNotes) {
  DirtySet set;
  set.note_mutation(style_note(7, flags::kStyle));
  // Sixteen notes on one node are still kept one by one: 1 for node 7, 16 for node 1 and 1 for
  // node 8 make 18.
  for (int i = 0; i < 16; ++i) set.note_mutation(style_note(1, flags::kRepaint));
  set.note_mutation(style_note(8, flags::kStyle));
  EXPECT_EQ(set.pending().size(), 18u);

  // The seventeenth note for node 1 drops its sixteen earlier ones and leaves a single overflow
  // note at the end, so 18 become 3. The node's flags still gather everything noted, plus the
  // document bit.
  set.note_mutation(style_note(1, flags::kInheritedStyle));
  ASSERT_EQ(set.pending().size(), 3u);
  EXPECT_EQ(set.pending()[0].node, 7u);  // the other nodes' notes keep their order
  EXPECT_EQ(set.pending()[1].node, 8u);
  const MutationNote& overflow = set.pending()[2];
  EXPECT_EQ(overflow.node, 1u);
  EXPECT_EQ(overflow.flags, flags::kDocument);
  EXPECT_EQ(overflow.kind, (MutationKind{MutationKind::ChildList{child_list::kSubtreeOverflow, 0}}));
  EXPECT_EQ(set.node_flags().at(1), flags::kRepaint | flags::kInheritedStyle | flags::kDocument);
  // The per-node overflow does not invalidate the whole document.
  EXPECT_EQ(set.flags() & flags::kDocument, 0u);

  // The node starts counting again from its one overflow note.
  for (int i = 0; i < 15; ++i) set.note_mutation(style_note(1, flags::kRepaint));
  // The overflow note counts as the node's first, so 15 more reach the limit of 16 without a
  // collapse: 2 other notes + 1 + 15 = 18. One further note collapses them again.
  EXPECT_EQ(set.pending().size(), 18u);
  set.note_mutation(style_note(1, flags::kRepaint));
  EXPECT_EQ(set.pending().size(), 3u);
}

TEST(DirtySetTest, WholeDocumentInvalidationEmptiesPending) {
  DirtySet set;
  set.note_mutation(style_note(1, flags::kStyle));
  set.note_mutation(child_note(2, child_list::kAdded, 3));
  // A note carrying the document flag outdates the per-node detail, so pending notes and node
  // flags are emptied, while the union still holds what came before.
  set.note_mutation(MutationNote{.kind = {MutationKind::Labelled{"stylesheet-text", 1}}, .node = 4, .flags = flags::kDocument});
  EXPECT_TRUE(set.pending().empty());
  EXPECT_TRUE(set.node_flags().empty());
  EXPECT_EQ(set.flags(), flags::kStyle | flags::kChildList | flags::kDocument);

  set.note_mutation(style_note(5, flags::kRepaint));  // dropped, only its flags count
  EXPECT_TRUE(set.pending().empty());
  EXPECT_EQ(set.flags() & flags::kRepaint, flags::kRepaint);

  // Notes flagged for relayout or for keeping layout alive are still recorded after a
  // whole-document invalidation, unlike the repaint note above.
  for (MutationFlags kept : {flags::kRelayout, flags::kLayoutAlive}) {
    set.note_mutation(MutationNote{.kind = {MutationKind::RelayoutDocument{}}, .node = 6, .flags = kept});
  }
  ASSERT_EQ(set.pending().size(), 2u);
  EXPECT_EQ(set.pending()[0].kind.form(), 9u);
  EXPECT_EQ(set.node_flags().at(6), flags::kRelayout | flags::kLayoutAlive);
}

TEST(DirtySetTest, InheritedStyleWriteClearsTheNodesPlainStyleBit) {
  DirtySet set;
  set.note_mutation(style_note(1, flags::kStyle | flags::kRepaint));
  // The inherited-style write covers the plain one, so only the node's own kStyle bit goes; its
  // repaint bit stays.
  set.note_mutation(style_note(1, flags::kInheritedStyle));
  EXPECT_EQ(set.node_flags().at(1), flags::kRepaint | flags::kInheritedStyle);
  EXPECT_EQ(set.flags(), flags::kStyle | flags::kRepaint | flags::kInheritedStyle);  // the union keeps it
}

TEST(DirtySetTest, NotesDuringACommitBecomeTheNextPending) {
  DirtySet set;
  set.note_mutation(style_note(1, flags::kStyle));
  // Taking the batch empties the pending side and moves the commit state to 1, which sends later
  // notes to the deferred side.
  MutationBatch batch = set.take_batch();
  EXPECT_EQ(batch.sequence, 1u);
  EXPECT_EQ(batch.notes.size(), 1u);
  EXPECT_EQ(batch.flags, flags::kStyle);
  EXPECT_EQ(batch.node_flags.at(1), flags::kStyle);
  EXPECT_EQ(set.commit_state(), 1);
  EXPECT_TRUE(set.pending().empty());
  EXPECT_EQ(set.flags(), 0u);

  // During the commit: no collapse and no style merge on the deferred side, and nothing reaches the batch.
  set.note_mutation(child_note(2, child_list::kRemoved, 3));
  set.note_mutation(child_note(2, child_list::kAdded, 3));
  set.note_mutation(style_note(4, flags::kStyle));
  set.note_mutation(style_note(4, flags::kInheritedStyle));
  EXPECT_EQ(batch.notes.size(), 1u);
  EXPECT_TRUE(set.pending().empty());
  EXPECT_EQ(set.deferred().size(), 4u);
  // Deferred notes are not counted here; the 1 is the note recorded before the commit.
  EXPECT_EQ(set.notes_recorded(), 1u);
  EXPECT_EQ(set.deferred_node_flags().at(4), flags::kStyle | flags::kInheritedStyle);

  // State 2 is still inside the commit: any state but 0 defers.
  set.set_commit_state(2);
  set.note_mutation(style_note(9, flags::kRepaint));  // still deferred while the commit finishes
  // Promotes the four notes from state 1 and the one from state 2, giving 5 pending. They move
  // over as they are, so node 2 still shows a removal and an addition side by side.
  set.clear();
  EXPECT_EQ(set.commit_state(), 0);
  ASSERT_EQ(set.pending().size(), 5u);
  EXPECT_EQ(child_sub_kinds(set.pending(), 2), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_TRUE(set.deferred().empty());
  EXPECT_TRUE(set.deferred_node_flags().empty());
  EXPECT_EQ(set.deferred_flags(), 0u);
  EXPECT_EQ(set.flags(), flags::kChildList | flags::kStyle | flags::kInheritedStyle | flags::kRepaint);
  const NodeFlagsMap expected_flags(
      {{2, flags::kChildList}, {4, flags::kStyle | flags::kInheritedStyle}, {9, flags::kRepaint}}, 0,
      SeededNodeHash{});
  // Equal sizes plus a matching value for every expected node prove the maps equal, whatever their
  // iteration order.
  EXPECT_EQ(set.node_flags().size(), expected_flags.size());
  for (const auto& [node, f] : expected_flags) EXPECT_EQ(set.node_flags().at(node), f) << node;

  // The promoted notes are pending again: a new removal under node 2 now collapses with them.
  set.note_mutation(child_note(2, child_list::kRemoved, 8));
  // Here a removal meets a pending addition, and the older removal under the same parent is
  // rewritten too, so 1, 0 and the new note all become 2.
  EXPECT_EQ(child_sub_kinds(set.pending(), 2), (std::vector<std::uint32_t>{2, 2, 2}));
  EXPECT_EQ(set.take_batch().sequence, 2u);
}

TEST(DirtySetTest, WholeDocumentNoteDuringACommitOnlyEmptiesTheDeferredSide) {
  DirtySet set;
  set.note_mutation(style_note(1, flags::kStyle));
  const MutationBatch batch = set.take_batch();
  set.note_mutation(style_note(2, flags::kStyle));
  // Clears only what was deferred so far; the batch already taken keeps its note. The repaint note
  // after it leaves just its flag, and clear carries the collected flags into the next pending
  // state.
  set.note_mutation(MutationNote{.kind = {MutationKind::Labelled{"stylesheet-rule", 1}}, .node = 3, .flags = flags::kDocument});
  set.note_mutation(style_note(4, flags::kRepaint));
  EXPECT_TRUE(set.deferred().empty());
  EXPECT_EQ(set.deferred_flags(), flags::kStyle | flags::kDocument | flags::kRepaint);
  EXPECT_EQ(batch.notes.size(), 1u);
  set.clear();
  EXPECT_TRUE(set.pending().empty());
  EXPECT_EQ(set.flags(), flags::kStyle | flags::kDocument | flags::kRepaint);
}

TEST(RuntimeMutationLayerTest, RecordsEachRecordAsANoteInOrder) {
  auto document = base::SharedCell<ViewDocument>::make();
  auto controls = base::SharedCell<FormControlStates>::make();
  auto dirty = base::SharedCell<DirtySet>::make(3);
  RuntimeMutationLayer layer(document, controls, base::SharedCell<PaintTable>::make(), dirty,
                             std::make_shared<std::uint64_t>(0));

  layer.record_mutations({
      MutationRecord{.kind = {MutationKind::Labelled{"class", 1}}, .target = 4, .flags = flags::kRepaint},
      MutationRecord{.kind = {MutationKind::TextChange{}}, .target = 5, .flags = flags::kRelayout | flags::kText},
      MutationRecord{.kind = {MutationKind::PassThrough<8>{}}, .target = 6, .flags = flags::kRepaint},
  });
  // The test holds the same cell as the layer, so it reads the notes directly, without taking a
  // batch.
  const auto set = dirty.borrow();
  ASSERT_EQ(set->pending().size(), 3u);
  EXPECT_EQ(set->pending()[0].kind, (MutationKind{MutationKind::Labelled{"class", 1}}));
  EXPECT_EQ(set->pending()[0].kind.form(), std::nullopt);
  EXPECT_EQ(set->pending()[1].node, 5u);
  // Pins the numeric value of kRelayout | kText, not just the names.
  EXPECT_EQ(set->pending()[1].flags, 0x140u);
  EXPECT_EQ(set->pending()[2].kind.form(), 8u);  // forms nothing produces pass through untouched
  for (const MutationNote& note : set->pending()) EXPECT_EQ(note.stamp, 0u);
}

// Recording needs exclusive access to the set, so a live reader must stop the program rather than
// see notes change under it. The borrow is made inside EXPECT_DEATH, in the child process, and
// does not outlive it in the parent.
TEST(RuntimeMutationLayerDeathTest, RecordingWhileTheDirtySetIsBorrowedStops) {
  auto dirty = base::SharedCell<DirtySet>::make();
  RuntimeMutationLayer layer(base::SharedCell<ViewDocument>::make(), base::SharedCell<FormControlStates>::make(),
                             base::SharedCell<PaintTable>::make(), dirty, std::make_shared<std::uint64_t>(0));
  EXPECT_DEATH(
      {
        const auto reader = dirty.borrow();
        layer.record_mutations({MutationRecord{.kind = {MutationKind::TextChange{}}, .target = 1}});
      },
      "SharedCell: already borrowed");
}

}  // namespace
}  // namespace morva::web
