// The flat node-id map of layout's working tables: lookups through growth, references that survive growth,
// the order of iteration, clearing that keeps the room, and equality that ignores order.
#include "morva-web/layout/node_id_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/layout/layout_scratch.h"

namespace morva::web {
namespace {

TEST(NodeIdMapTest, FindsEveryIdThroughGrowthAndKeepsReferences) {
  NodeIdMap<std::string> map;
  map[7] = "seven";
  std::string& seven = map.at(7);
  // Ids spread far apart and close together, many times the first chunk and the first index.
  for (NodeId id = 0; id < 5000; ++id) map.try_emplace(id * 37 + 1, std::to_string(id));
  EXPECT_EQ(&seven, &map.at(7));
  EXPECT_EQ(seven, "seven");
  EXPECT_EQ(map.size(), 5001u);
  for (NodeId id = 0; id < 5000; ++id) {
    const auto found = map.find(id * 37 + 1);
    ASSERT_NE(found, map.end()) << id;
    EXPECT_EQ(found->second, std::to_string(id));
  }
  EXPECT_FALSE(map.contains(2));
  EXPECT_EQ(map.count(38), 1u);
  EXPECT_EQ(map.find(0xFFFF'FFFEu), map.end());
}

TEST(NodeIdMapTest, AddsOnceAndIteratesInTheOrderOfInsertion) {
  NodeIdMap<int> map;
  EXPECT_TRUE(map.emplace(30, 1).second);
  EXPECT_TRUE(map.try_emplace(10, 2).second);
  EXPECT_FALSE(map.emplace(30, 9).second);  // an existing entry is kept
  EXPECT_FALSE(map.insert_or_assign(10, 5).second);
  map[20] += 3;
  std::vector<std::pair<NodeId, int>> seen;
  for (const auto& [id, value] : map) seen.emplace_back(id, value);
  EXPECT_EQ(seen, (std::vector<std::pair<NodeId, int>>{{30, 1}, {10, 5}, {20, 3}}));
}

TEST(NodeIdMapTest, ClearingEmptiesSmallAndLargeMapsAlike) {
  // A large map cleared wholesale, then a small one in the large index cleared slot by slot.
  NodeIdMap<int> map;
  for (NodeId id = 0; id < 1000; ++id) map[id] = static_cast<int>(id);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(5), map.end());
  for (const NodeId id : {3u, 1003u, 2003u}) map[id] = 1;
  map.clear();
  for (NodeId id = 0; id < 3000; ++id) ASSERT_FALSE(map.contains(id)) << id;
  map[1003] = 2;
  EXPECT_EQ(map.at(1003), 2);
  EXPECT_EQ(map.size(), 1u);
}

TEST(NodeIdMapTest, CopiesMovesAndComparesWithoutRegardToOrder) {
  const NodeIdMap<int> a{{1, 10}, {2, 20}};
  const NodeIdMap<int> b{{2, 20}, {1, 10}};
  EXPECT_EQ(a, b);
  EXPECT_NE(a, (NodeIdMap<int>{{1, 10}, {2, 21}}));
  EXPECT_NE(a, (NodeIdMap<int>{{1, 10}}));
  NodeIdMap<int> copy = a;
  copy[3] = 30;
  EXPECT_EQ(a.size(), 2u);
  NodeIdMap<int> moved = std::move(copy);
  EXPECT_EQ(moved.at(3), 30);
  EXPECT_EQ(moved.size(), 3u);
}

TEST(LayoutScratchTest, NestedBorrowsGetTheirOwnObjectsAndGetThemBackEmpty) {
  const std::vector<int>* first = nullptr;
  {
    LayoutScratch<std::vector<int>> outer;
    outer->assign(100, 1);
    first = &*outer;
    LayoutScratch<std::vector<int>> inner;
    EXPECT_NE(&*inner, first);
    EXPECT_TRUE(inner->empty());
  }
  LayoutScratch<std::vector<int>> again;
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 100u) << "the storage of an earlier borrow is reused";
}

}  // namespace
}  // namespace morva::web
