// Sorting a batch of mutation notes into style roots, repaints, measure and layout hints and child-list
// changes, and the node sets a commit gives frame painting.
#include "morva-web/runtime/commit/mutation_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "hand_built_document.h"
#include "morva-web/runtime/commit/commit_node_sets.h"

namespace morva::web {
namespace {

using Ids = std::vector<NodeId>;

// The flags are passed apart from the kind and nothing here checks that they agree. The default
// kind serves tests in which only the flags matter.
MutationNote note(NodeId node, MutationFlags flags, MutationKind kind = {MutationKind::PassThrough<3>{}}) {
  return MutationNote{.kind = std::move(kind), .node = node, .flags = flags};
}

// Shares its name with the namespace child_list. A call such as child_list(0, child_list::kAdded,
// 5) still works, because a name in front of :: is looked up among namespaces and types, not
// functions.
MutationNote child_list(NodeId parent, std::uint32_t sub_kind, NodeId child) {
  return note(parent, mutation_flags::kChildList, {MutationKind::ChildList{.sub_kind = sub_kind, .child = child}});
}

// A batch as the dirty set hands it over: the per-node flags and the batch flags are the unions of the notes'.
MutationBatch batch_of(std::vector<MutationNote> notes, MutationFlags extra_batch_flags = 0) {
  // The sequence of 7 is an arbitrary mark that a test can look for in the sorted result. The
  // extra flags let a test set a batch flag that no note carries, as the whole-document test does.
  MutationBatch batch{.node_flags = make_node_flags_map(), .sequence = 7, .flags = extra_batch_flags};
  for (const MutationNote& n : notes) {
    batch.node_flags[n.node] |= n.flags;
    batch.flags |= n.flags;
  }
  // Moved only now, since the loop above still reads the notes.
  batch.notes = std::move(notes);
  return batch;
}

// root(0) with children 1..7 flat: eight nodes in all.
struct FlatPage {
  // Ids are handed out from 0 in order of creation, so children[i] has id i + 1 and tests may
  // write literal ids such as 3. With eight nodes in all, a quarter of the page is exactly two.
  FlatPage() {
    const NodeId root = page.element(std::nullopt, "body");
    for (int i = 0; i < 7; ++i) children.push_back(page.element(root, "div"));
  }
  testing::HandBuiltDocument page;
  Ids children;
};

TEST(SortMutationRecordsTest, ASingleNoteIsTakenAsItStands) {
  FlatPage flat;
  // One note with the style flag gives both a root and a layout hint: the flags decide the first,
  // the note's kind the second.
  const SortedMutations one = sort_mutation_records(
      batch_of({note(3, mutation_flags::kStyle, {MutationKind::StyleProperty{.property = 4, .layout = 1}})}),
      flat.page.document);
  EXPECT_EQ(one.style_roots, Ids{3});
  EXPECT_EQ(one.layout_hints, (std::vector<LayoutHint>{{.node = 3, .bits = 0x10000}}));
  EXPECT_FALSE(one.full_restyle);
  EXPECT_EQ(one.sequence, 7u);

  // On the path for a single note, 0x010 alone means a repaint, while 0x020 alone puts the node in
  // none of the lists checked below.
  EXPECT_EQ(sort_mutation_records(batch_of({note(3, 0x010)}), flat.page.document).repaint, Ids{3});
  const SortedMutations layout_alive = sort_mutation_records(batch_of({note(3, 0x020)}), flat.page.document);
  EXPECT_TRUE(layout_alive.style_roots.empty() && layout_alive.repaint.empty() && layout_alive.measure_hints.empty());
}

TEST(SortMutationRecordsTest, MoreThanAQuarterOfTheNodesAsRootsRestylesTheWholeDocument) {
  FlatPage flat;
  const auto sorted_with_roots = [&](std::size_t count) {
    std::vector<MutationNote> notes;
    // The nodes are siblings, so no root covers another and the number of notes is the number of
    // roots. Three roots out of eight nodes pass the quarter, as 3 times 4 is more than 8.
    for (std::size_t i = 0; i < count; ++i) notes.push_back(note(flat.children[i], mutation_flags::kStyle));
    return sort_mutation_records(batch_of(std::move(notes)), flat.page.document);
  };
  // 2 of 8 is exactly a quarter, not more.
  EXPECT_FALSE(sorted_with_roots(2).full_restyle);
  EXPECT_EQ(sorted_with_roots(2).style_roots.size(), 2u);
  EXPECT_TRUE(sorted_with_roots(3).full_restyle);

  // A document without nodes makes the quarter zero, which two notes would exceed. The expected
  // result is still no full restyle.
  const ViewDocument empty;
  EXPECT_FALSE(sort_mutation_records(batch_of({note(1, 0x004), note(2, 0x004)}), empty).full_restyle);
}

TEST(SortMutationRecordsTest, NodeFlagsDecideTheListsOfASeveralNoteBatch) {
  struct Case {
    MutationFlags flags;
    bool style_root;
    bool repaint;
    bool measure;
  };
  // The flags are unions of single bits: 0x050 is 0x040 for measure with 0x010 for repaint, and
  // 0x140 is 0x100 with 0x040, which makes the node a style root and a measure hint at once. A
  // repaint is listed only when no other bit of these rows comes with it.
  const Case cases[] = {
      {0x050, false, false, true},  // repaint with measure: measured, not repainted
      {0x030, false, false, false}, // repaint with layout-alive: nowhere
      {0x011, true, false, false},  // a style root is not also a repaint
      {0x010, false, true, false},
      {0x020, false, false, false},
      {0x140, true, false, true},
  };
  for (const Case& c : cases) {
    FlatPage flat;
    const NodeId subject = flat.children[0];
    // A second note on another node keeps the batch off the single-note path.
    const SortedMutations sorted =
        sort_mutation_records(batch_of({note(subject, c.flags), note(flat.children[6], 0x020)}), flat.page.document);
    const auto holds = [&](const Ids& ids) { return std::ranges::find(ids, subject) != ids.end(); };
    EXPECT_EQ(holds(sorted.style_roots), c.style_root) << std::hex << c.flags;
    EXPECT_EQ(holds(sorted.repaint), c.repaint) << std::hex << c.flags;
    EXPECT_EQ(holds(sorted.measure_hints), c.measure) << std::hex << c.flags;
  }
}

TEST(SortMutationRecordsTest, RootsCoverTheirSubtreesAndListsAreOrderedByDepthThenId) {
  testing::HandBuiltDocument page;
  const NodeId root = page.element(std::nullopt, "body");
  const NodeId a = page.element(root, "div");
  const NodeId a1 = page.element(a, "p");
  const NodeId a2 = page.element(a, "p");
  const NodeId b = page.element(root, "div");
  const NodeId b1 = page.element(b, "p");
  const NodeId b11 = page.element(b1, "span");
  // Together with the seven nodes above this makes 17, so neither the three nodes with style flags
  // nor the two roots left after covering reach a quarter.
  for (int i = 0; i < 10; ++i) page.element(root, "i");  // keeps the roots under a quarter

  // The notes come in mixed order, and a has two whose flags must be joined. b and b1 carry only a
  // repaint, so they are not roots and do not cover b11 below them.
  const SortedMutations sorted = sort_mutation_records(
      batch_of({note(a1, 0x001), note(a, 0x002), note(a2, 0x040), note(a, 0x040), note(b11, 0x004), note(b1, 0x010),
                note(b, 0x010)}),
      page.document);
  // a1 lies under a; b11 is a root of its own, deeper than a.
  EXPECT_EQ(sorted.style_roots, (Ids{a, b11}));
  // The measure hint under root a is dropped, the one on a itself stays.
  EXPECT_EQ(sorted.measure_hints, Ids{a});
  // b1 was noted before b, yet b comes first because it is one level higher.
  EXPECT_EQ(sorted.repaint, (Ids{b, b1}));
  EXPECT_FALSE(sorted.full_restyle);

  // One memo serves the sort and the depth lookups after it, which is valid because the document
  // does not change in between.
  DepthMemo memo;
  Ids ids = {b11, root, a2, b, a1};
  sort_by_depth_then_id(ids, page.document, memo);
  // b (depth 1) comes before a1 (depth 2) although its id is larger.
  EXPECT_EQ(ids, (Ids{root, b, a1, a2, b11}));
  EXPECT_EQ(node_depth_cached(b11, page.document, memo), 3u);
  // An id that the document does not hold gets depth 0, the same as the root, instead of failing.
  EXPECT_EQ(node_depth_cached(12345, page.document, memo), 0u);
}

TEST(SortMutationRecordsTest, LayoutHintsComeFromTheNoteKinds) {
  struct Case {
    MutationKind kind;
    std::uint32_t hint;
  };
  // A StyleProperty needs both its layout flag and a property that affects layout: 4 without the
  // flag gives 0, and so does 13 with it. A PropertyNumber is judged by its number alone. The
  // layout value of a StyleText moves up 16 bits, so 3 becomes 0x30000.
  const Case cases[] = {
      {{MutationKind::StyleProperty{.property = 0, .layout = 1}}, 0x30000},   // display
      {{MutationKind::StyleProperty{.property = 4, .layout = 0}}, 0},         // no layout flag
      {{MutationKind::StyleProperty{.property = 13, .layout = 1}}, 0},        // color
      {{MutationKind::StyleProperty{.property = 42, .layout = 1}}, 0},        // unknown group
      {{MutationKind::PropertyNumber{.property = 41}}, 0x30000},              // flex-wrap
      {{MutationKind::PropertyNumber{.property = 22}}, 0x10000},              // font-size
      {{MutationKind::StyleText{.layout = 3}}, 0x30000},
      {{MutationKind::StyleText{.layout = 0}}, 0},
      {{MutationKind::TextChange{}}, 0x410000},
      {{MutationKind::Labelled{.label = "stylesheet-rule"}}, 0},
  };
  // The printed variant index tells which kind of note failed.
  for (const Case& c : cases) EXPECT_EQ(layout_hint_of(c.kind), c.hint) << c.kind.value.index();

  // Hints of several notes on one node are joined.
  FlatPage flat;
  const SortedMutations sorted = sort_mutation_records(
      batch_of({note(2, 0x004, {MutationKind::PropertyNumber{.property = 4}}),
                note(2, 0x004, {MutationKind::PropertyNumber{.property = 30}})}),
      flat.page.document);
  // Node 2 gets one entry with the union of the bits, not one entry for each note.
  EXPECT_EQ(sorted.layout_hints, (std::vector<LayoutHint>{{.node = 2, .bits = 0x30000}}));
}

TEST(SortMutationRecordsTest, ChildListChangesAreKeptPerParentWithoutRepeats) {
  FlatPage flat;
  // For parent 0 the second kAdded of node 5 is dropped, while the kRemoved of the same node stays
  // as a different change. For parent 1 both kChildrenChanged notes stay. For parent 2 the two
  // kReplaced notes collapse into one although they name different children.
  const SortedMutations sorted = sort_mutation_records(
      batch_of({child_list(0, child_list::kAdded, 5), child_list(0, child_list::kAdded, 5),
                child_list(0, child_list::kRemoved, 5), child_list(1, child_list::kChildrenChanged, 0),
                child_list(1, child_list::kChildrenChanged, 0), child_list(2, child_list::kReplaced, 3),
                child_list(2, child_list::kReplaced, 4)}),
      flat.page.document);
  EXPECT_EQ(sorted.structural.at(0), (std::vector<StructuralChange>{{child_list::kAdded, 5, 0},
                                                                    {child_list::kRemoved, 5, 0}}));
  EXPECT_EQ(sorted.structural.at(1).size(), 2u);
  EXPECT_EQ(sorted.structural.at(2).size(), 1u);
}

TEST(StructuralChangeTest, WhatCountsAsARepeatDependsOnTheKind) {
  using namespace child_list;
  // How much is compared depends on the kind. kAdded looks at a and ignores b, so {5, 0} and {5,
  // 9} are repeats; kTwoNodes looks at both; kReplaced and kNoPayload are repeats whatever they
  // carry. kChildrenChanged is not a repeat even of an identical change.
  const struct {
    StructuralChange kept, offered;
    bool repeat;
  } cases[] = {
      {{kAdded, 5, 0}, {kAdded, 5, 9}, true},
      {{kAdded, 5, 0}, {kAdded, 6, 0}, false},
      {{kAdded, 5, 0}, {kRemoved, 5, 0}, false},
      {{kRemoved, 5, 0}, {kRemoved, 5, 0}, true},
      {{kTwoNodes, 5, 6}, {kTwoNodes, 5, 6}, true},
      {{kTwoNodes, 5, 6}, {kTwoNodes, 5, 7}, false},
      {{kReplaced, 3, 0}, {kReplaced, 4, 0}, true},
      {{kNoPayload, 0, 0}, {kNoPayload, 8, 1}, true},
      {{kSubtreeOverflow, 0, 0}, {kSubtreeOverflow, 0, 0}, true},
      {{kChildrenChanged, 0, 0}, {kChildrenChanged, 0, 0}, false},
  };
  for (const auto& [kept, offered, repeat] : cases) {
    EXPECT_EQ(kept.same_as(offered), repeat) << "kind " << kept.kind << " a " << offered.a << " b " << offered.b;
  }
}

TEST(SortMutationRecordsTest, AWholeDocumentBatchKeepsOnlyMeasureHintsAndChildLists) {
  testing::HandBuiltDocument page;
  const NodeId root = page.element(std::nullopt, "body");
  const NodeId shallow = page.element(root, "div");
  const NodeId deep = page.element(page.element(root, "div"), "p");
  // A shallow node with a larger id than the deep one.
  const NodeId late_shallow = page.element(root, "div");
  // kDocument comes in as a batch flag only, with no note carrying it. The 0x044 on deep asks for
  // a restyle and a measure, and just the measure survives, since restyling the whole document
  // makes single roots, repaints and layout hints needless.
  const SortedMutations sorted = sort_mutation_records(
      batch_of({note(late_shallow, 0x040), note(deep, 0x044, {MutationKind::PropertyNumber{.property = 4}}),
                note(shallow, 0x010), child_list(root, child_list::kAdded, shallow)},
               mutation_flags::kDocument),
      page.document);
  EXPECT_TRUE(sorted.full_restyle);
  // Sorting by depth would put late_shallow first, as it lies one level above deep.
  EXPECT_TRUE(sorted.style_roots.empty() && sorted.repaint.empty() && sorted.layout_hints.empty());
  // By id, not by depth.
  EXPECT_EQ(sorted.measure_hints, (Ids{deep, late_shallow}));
  EXPECT_EQ(sorted.structural.size(), 1u);
}

TEST(CommitNodeSetsTest, MergeKeepsChangedNodesOutOfTheOtherSetsAndWholeDocumentAbsorbs) {
  CommitNodeSets into;
  into.ancestors.insert(5);
  into.removed.insert(5);
  into.removed.insert(6);
  CommitNodeSets other;
  other.changed.insert(5);
  // Node 5 is changed in one set and an ancestor and removed in the other. Changed wins, so the
  // merge has to take 5 out of both other sets, while 6 stays removed.
  into.merge(std::move(other));
  EXPECT_EQ(into.changed.sorted(), Ids{5});
  EXPECT_TRUE(into.ancestors.empty());
  EXPECT_EQ(into.removed.sorted(), Ids{6});

  // Whole document wins from either side of a merge, and the changed set ends up empty both times,
  // so a reader must look at whole_document before the sets.
  CommitNodeSets whole = CommitNodeSets::for_whole_document();
  whole.merge(std::move(into));
  EXPECT_TRUE(whole.whole_document);
  EXPECT_TRUE(whole.changed.empty());

  CommitNodeSets partial;
  partial.changed.insert(1);
  partial.merge(CommitNodeSets::for_whole_document());
  EXPECT_TRUE(partial.whole_document);
  EXPECT_TRUE(partial.changed.empty());
}

TEST(CommitNodeSetsTest, AncestorsClimbToTheRootOnceAndExcludeTheNodes) {
  testing::HandBuiltDocument page;
  const NodeId root = page.element(std::nullopt, "body");
  const NodeId main = page.element(root, "main");
  const NodeId left = page.element(main, "p");
  const NodeId right = page.element(main, "p");
  const auto ancestors = [&](Ids ids) {
    NodeIdSet set;
    for (NodeId id : ids) set.insert(id);
    return collect_ancestor_ids(set, page.document).sorted();
  };
  EXPECT_EQ(ancestors({root}), Ids{});
  EXPECT_EQ(ancestors({main}), Ids{root});
  // left and right share both ancestors, and each is listed once.
  EXPECT_EQ(ancestors({left, right}), (Ids{root, main}));
  // main is an ancestor of left but also in the given set, so it is left out. The climb still has
  // to go on past it to reach root.
  EXPECT_EQ(ancestors({left, main}), Ids{root});
}

}  // namespace
}  // namespace morva::web
