// The node set the document commit and incremental relayout gather touched nodes in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "morva-web/runtime/node_id_set.h"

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

TEST(NodeIdSetTest, EraseKeepsEveryOtherIdOfACollidingRunReachable) {
  NodeIdSet set;
  // Ids a table size apart share a home slot and form one probe run; erase from its middle and its start.
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < 40; ++i) ids.push_back(i * 1024 + (i % 3));
  for (std::uint32_t id : ids) set.insert(id);
  for (std::size_t i = 0; i < ids.size(); i += 2) EXPECT_TRUE(set.erase(ids[i])) << ids[i];
  EXPECT_FALSE(set.erase(ids[0]));
  EXPECT_FALSE(set.erase(123456));
  EXPECT_EQ(set.size(), ids.size() / 2);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(set.contains(ids[i]), i % 2 == 1) << ids[i];
  EXPECT_FALSE(set.insert(0xFFFF'FFFFu));
  EXPECT_TRUE(set.erase(0xFFFF'FFFFu));
  EXPECT_FALSE(set.contains(0xFFFF'FFFFu));

  NodeIdSet into;
  into.insert(ids[1]);
  into.insert(7);
  into.extend(std::move(set));
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(into.size(), ids.size() / 2 + 1);
  EXPECT_TRUE(into.contains(7) && into.contains(ids[39]));
}

}  // namespace
}  // namespace morva::web
