/*
 * Exercises a container that maps node ids to records and iterates in ascending id order, whatever
 * the order of insertion. The tests cover stable record addresses, sparse ids, erasing during
 * iteration, the different treatment of existing keys, and ownership across copy, move and clear.
 * Each test builds its own stores, so none depends on another. Iteration order is mostly checked
 * through a helper that lists the ids a range-for loop visits.
 */
#include "morva-web/dom/node_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

namespace morva::web {
namespace {

// Algorithms written for a map's range keep working.
static_assert(std::forward_iterator<NodeStore<std::string>::iterator>);
static_assert(std::forward_iterator<NodeStore<std::string>::const_iterator>);
static_assert(std::ranges::forward_range<const NodeStore<std::string>>);

std::vector<NodeId> ids_of(const NodeStore<std::string>& store) {
  std::vector<NodeId> ids;
  for (const auto& [id, value] : store) ids.push_back(id);
  return ids;
}

TEST(NodeStoreTest, RecordsStayInPlaceWhileOthersComeAndGo) {
  NodeStore<std::string> store;
  store.try_emplace(5, "five");
  // Taken before the bulk inserts and erases, so any relocation of the record would show up as a
  // changed address.
  const std::string* five = &store.at(5);
  for (NodeId id = 6; id < 5000; ++id) store.try_emplace(id, std::to_string(id));
  for (NodeId id = 6; id < 5000; id += 2) store.erase(id);
  EXPECT_EQ(five, &store.at(5));
  EXPECT_EQ(*five, "five");
  // Of the 4,994 ids added after 5, the loop erases the 2,497 even ones. The 2,497 odd ones and id
  // 5 remain.
  EXPECT_EQ(store.size(), 1u + 2497u);
}

TEST(NodeStoreTest, IteratesInIdOrderAcrossGapsAndFarIds) {
  NodeStore<std::string> store;
  // Deliberately unsorted, so the ascending result below cannot come from insertion order.
  const std::vector<NodeId> far{std::numeric_limits<NodeId>::max() - 1, 3'000'000'000u, 70'000, 63, 64, 0, 1};
  for (NodeId id : far) store.emplace(id, std::to_string(id));
  EXPECT_EQ(ids_of(store), (std::vector<NodeId>{0, 1, 63, 64, 70'000, 3'000'000'000u,
                                                std::numeric_limits<NodeId>::max() - 1}));
  EXPECT_EQ(store.at(3'000'000'000u), "3000000000");
  EXPECT_FALSE(store.contains(2'999'999'999u));
  // 65 lies between two present ids, 64 and 70,000. A lookup there must report a miss, not slide
  // to the next record.
  EXPECT_EQ(store.find(65), store.end());
  EXPECT_THROW((void)store.at(65), std::out_of_range);

  // Erasing the far records frees their pages; the rest iterate as before.
  store.erase(std::numeric_limits<NodeId>::max() - 1);
  store.erase(3'000'000'000u);
  EXPECT_EQ(ids_of(store), (std::vector<NodeId>{0, 1, 63, 64, 70'000}));
}

TEST(NodeStoreTest, EraseWhileIteratingVisitsEachRemainingRecordOnce) {
  NodeStore<std::string> store;
  for (NodeId id = 0; id < 300; ++id) store.try_emplace(id, std::to_string(id));
  std::vector<NodeId> kept;
  // The header has no increment: erase returns the iterator to the next record, and advancing
  // again would skip one.
  for (auto it = store.begin(); it != store.end();) {
    if (it->first % 3 != 0) {
      it = store.erase(it);
    } else {
      kept.push_back(it->first);
      ++it;
    }
  }
  // The multiples of 3 from 0 to 297 make 100 ids.
  EXPECT_EQ(kept.size(), 100u);
  EXPECT_EQ(ids_of(store), kept);
  // Emptying a store leaves it reusable.
  for (NodeId id : kept) EXPECT_EQ(store.erase(id), 1u);
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(store.begin(), store.end());
  store.try_emplace(7, "seven");
  EXPECT_EQ(ids_of(store), std::vector<NodeId>{7});
}

TEST(NodeStoreTest, EmplaceKeepsAndAssignReplacesAnExistingRecord) {
  NodeStore<std::string> store;
  EXPECT_TRUE(store.try_emplace(9, "first").second);
  EXPECT_FALSE(store.try_emplace(9, "second").second);
  EXPECT_EQ(store.at(9), "first");
  // The flag tells whether a record was added, not whether the value changed: it is false here
  // although "third" replaces "first".
  EXPECT_FALSE(store.insert_or_assign(9, "third").second);
  EXPECT_EQ(store.at(9), "third");
  EXPECT_EQ(store.size(), 1u);
}

TEST(NodeStoreTest, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
  NodeStore<std::shared_ptr<int>> store;
  // Ids 0, 13, 26 up to 117, ten records in all. The shared pointers' use counts reveal how many
  // stores hold each record.
  for (NodeId id = 0; id < 130; id += 13) store.try_emplace(id, std::make_shared<int>(static_cast<int>(id)));
  NodeStore<std::shared_ptr<int>> copy = store;
  store.erase(26);
  EXPECT_EQ(copy.size(), 10u);
  EXPECT_EQ(*copy.at(26), 26);
  EXPECT_EQ(copy.at(39).use_count(), 2);  // the records were copied, not shared storage

  NodeStore<std::shared_ptr<int>> moved = std::move(copy);
  EXPECT_EQ(moved.size(), 10u);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(copy.begin(), copy.end());
  // The move transferred the second reference to `moved` without adding a third, so clearing it
  // must leave `store` as the sole owner.
  moved.clear();
  EXPECT_EQ(store.at(39).use_count(), 1);  // clearing destroyed the records
}

}  // namespace
}  // namespace morva::web
