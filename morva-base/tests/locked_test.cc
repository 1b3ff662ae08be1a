/*
 * Exercises Locked through a callback given to with() and through the handle from lock(), with
 * several threads at work. It also checks that a held handle keeps get() waiting and that
 * replace() gives up the previous value.
 */
#include "morva-base/locked.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace morva::base {
namespace {

TEST(LockedTest, WritersOnManyThreadsLoseNothing) {
  Locked<std::vector<int>> values;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&values, t] {
      for (int i = 0; i < 1000; ++i) {
        // Alternating the two ways in shows that they exclude each other: 4 threads of 1000 steps
        // must leave 4000 elements.
        if (i % 2 == 0) {
          values.with([&](std::vector<int>& v) { v.push_back(t); });
        } else {
          values.lock()->push_back(t);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(values.lock()->size(), 4000u);
}

TEST(LockedTest, HandleHoldsTheLockUntilItGoes) {
  Locked<int> value(1);
  // The optional lets reset() end the handle before the join; joining while it is held would wait
  // for ever.
  std::optional<Locked<int>::Handle> held(value.lock());
  **held = 2;
  std::atomic<bool> reader_done = false;
  std::thread reader([&] {
    EXPECT_EQ(value.get(), 3);  // waits for the handle to go, so it sees the last write
    reader_done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(reader_done);
  **held = 3;
  held.reset();
  reader.join();
  EXPECT_TRUE(reader_done);
}

TEST(LockedTest, ReplaceHandsBackTheOldValue) {
  Locked<std::shared_ptr<int>> slot(std::make_shared<int>(1));
  const std::shared_ptr<int> old = slot.replace(std::make_shared<int>(2));
  EXPECT_EQ(*old, 1);
  EXPECT_EQ(*slot.get(), 2);
  EXPECT_EQ(old.use_count(), 1);  // the slot kept no reference
}

}  // namespace
}  // namespace morva::base
