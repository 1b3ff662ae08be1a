// The node set the document commit and incremental relayout gather touched nodes in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "morva-web/runtime/commit/node_id_set.h"

namespace morva::web {
namespace {

TEST(NodeIdSetTest, InsertReportsWhetherTheIdWasPresent) {
  NodeIdSet set;
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains(7));
  EXPECT_FALSE(set.insert(7));
  EXPECT_TRUE(set.insert(7));
  // The id that marks a free slot inside the table is a member like any other.
  EXPECT_FALSE(set.contains(0xFFFF'FFFFu));
  EXPECT_FALSE(set.insert(0xFFFF'FFFFu));
  EXPECT_TRUE(set.insert(0xFFFF'FFFFu));
  EXPECT_FALSE(set.insert(0));
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(set.sorted(), (std::vector<std::uint32_t>{0, 7, 0xFFFF'FFFFu}));
}

TEST(NodeIdSetTest, GrowingKeepsEveryIdAndAddsNoOther) {
  NodeIdSet set;
  // Ids a table size apart collide in the same home slot.
  for (std::uint32_t id = 0; id < 5000; ++id) EXPECT_FALSE(set.insert(id * 1024));
  EXPECT_EQ(set.size(), 5000u);
  for (std::uint32_t id = 0; id < 5000; ++id) {
    ASSERT_TRUE(set.contains(id * 1024)) << id;
    ASSERT_FALSE(set.contains(id * 1024 + 1)) << id;
  }
  std::size_t visited = 0;
  set.for_each([&](std::uint32_t id) { visited += id % 1024 == 0 ? 1 : 100000; });
  EXPECT_EQ(visited, 5000u);

  NodeIdSet other;
  other.insert(1);
  other.insert(2048);
  set.insert_all(other);
  EXPECT_EQ(set.size(), 5001u);
  EXPECT_TRUE(set.contains(1));

  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains(2048));
  EXPECT_FALSE(set.insert(2048));
}

TEST(NodeIdSetTest, SetsWithTheSameIdsAreEqualWhateverTheirHistory) {
  NodeIdSet a;
  NodeIdSet b;
  b.reserve(1000);
  for (std::uint32_t id : {5u, 3u, 9u}) a.insert(id);
  for (std::uint32_t id : {9u, 5u, 3u, 5u}) b.insert(id);
  EXPECT_EQ(a, b);
  b.insert(4);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace morva::web
