// The generational slot table under the GPU resource table and the WebGPU handle table.
#include "morva-base/slot_table.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::base {
namespace {

TEST(SlotTableTest, RemovedSlotIsReusedWithTheNextGenerationAndTheOldHandleStaysStale) {
  // The constructor argument is the table's identity and becomes the first field of its handles.
  // The first insert therefore gives {7, 0, 0}: table 7, index 0, generation 0.
  SlotTable<std::string> table(7);
  const SlotHandle first = table.insert("a");
  EXPECT_EQ(first, (SlotHandle{7, 0, 0}));
  ASSERT_TRUE(table.remove(first));
  EXPECT_EQ(table.get(first), nullptr);
  EXPECT_FALSE(table.remove(first)) << "a second removal of the same handle does nothing";

  const SlotHandle second = table.insert("b");
  EXPECT_EQ(second.index, first.index);
  EXPECT_EQ(second.generation, first.generation + 1);
  ASSERT_NE(table.get(second), nullptr);
  EXPECT_EQ(*table.get(second), "b");
  EXPECT_EQ(table.get(first), nullptr);
}

TEST(SlotTableTest, TheLastRemovedIndexIsReusedFirst) {
  SlotTable<int> table(1);
  const SlotHandle a = table.insert(1);
  const SlotHandle b = table.insert(2);
  (void)table.insert(3);
  ASSERT_TRUE(table.remove(a));
  ASSERT_TRUE(table.remove(b));
  // Index 0 was freed before index 1, so 1 comes back first and 0 second. Index 2 is still
  // occupied, which makes 3 the next new one.
  EXPECT_EQ(table.insert(4).index, b.index);
  EXPECT_EQ(table.insert(5).index, a.index);
  EXPECT_EQ(table.insert(6).index, 3u) << "the free stack is empty: the array grows";
}

TEST(SlotTableTest, AHandleOfAnotherTableNeverResolves) {
  SlotTable<int> mine(1);
  SlotTable<int> theirs(2);
  const SlotHandle live = mine.insert(10);
  (void)theirs.insert(20);
  SlotHandle foreign = live;
  // Both tables hold a value at index 0 with generation 0, so a check of index and generation
  // alone would accept this handle.
  foreign.table = 2;
  EXPECT_EQ(mine.get(foreign), nullptr) << "same index and generation, other identity";
  EXPECT_FALSE(mine.remove(foreign));
  EXPECT_NE(mine.get(live), nullptr);
  EXPECT_EQ(mine.get(SlotHandle{1, 5, 0}), nullptr) << "an index past the array";
}

TEST(SlotTableTest, ClearStalesEveryHandleAndHandsOutIndicesFromTheTop) {
  SlotTable<int> table(3);
  const SlotHandle a = table.insert(1);
  const SlotHandle b = table.insert(2);
  const SlotHandle c = table.insert(3);
  ASSERT_TRUE(table.remove(b));  // b's slot is free before the clear: its generation stays
  // Clearing raises the generation of the occupied slots only: a and c go from 0 to 1 here, while
  // b's slot reached 1 when it was removed. Afterwards the indices come out as 2, 1, 0, although 1
  // was the first to be freed.
  table.clear();
  for (const SlotHandle& handle : {a, b, c}) EXPECT_EQ(table.get(handle), nullptr);
  EXPECT_EQ(table.occupied_count(), 0u);
  const SlotHandle x = table.insert(4);
  const SlotHandle y = table.insert(5);
  const SlotHandle z = table.insert(6);
  EXPECT_EQ(x, (SlotHandle{3, 2, c.generation + 1}));
  EXPECT_EQ(y, (SlotHandle{3, 1, b.generation + 1})) << "raised once, by its removal only";
  EXPECT_EQ(z, (SlotHandle{3, 0, a.generation + 1}));
}

}  // namespace
}  // namespace morva::base
