/*
 * Checks that block_on runs an asynchronous operation on the thread that calls it and returns the
 * value passed to `done`. The operation starts its work on the context it is handed;
 * wait_and_answer does so with a timer. The cases cover the calling thread, two calls at once, and
 * work still pending when the result arrives.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <memory>
#include <thread>

#include "host-functions/blocking.h"

namespace morva::host {
namespace {

using namespace std::chrono_literals;

// A timer of `delay` whose expiry hands over `value`.
base::Result<int> wait_and_answer(std::chrono::milliseconds delay, int value) {
  return block_on<int>([delay, value](boost::asio::io_context& context, auto done) {
    auto timer = std::make_shared<boost::asio::steady_timer>(context, delay);
    // The handler holds the timer, which would otherwise be destroyed, and its wait cancelled, as
    // soon as the outer lambda returns.
    timer->async_wait([timer, done, value](const boost::system::error_code&) { done(value); });
  });
}

TEST(BlockOnTest, RunsTheOperationToItsOutputOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  base::Result<std::string> out = block_on<std::string>([&](boost::asio::io_context& context, auto done) {
    boost::asio::post(context, [&ran_on, done] {
      ran_on = std::this_thread::get_id();
      done("answered");
    });
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "answered");
  EXPECT_EQ(ran_on, caller);
}

TEST(BlockOnTest, ConcurrentCallsOnTwoThreadsCompleteIndependently) {
  // Starts as a failure, so the test cannot pass unless the other thread stores its answer.
  base::Result<int> slow = base::fail("not run");
  std::thread other([&] { slow = wait_and_answer(80ms, 2); });
  // The short wait here ends while the other thread's context still waits: nothing is shared between them.
  const base::Result<int> fast = wait_and_answer(1ms, 1);
  other.join();
  ASSERT_TRUE(fast);
  ASSERT_TRUE(slow);
  EXPECT_EQ(*fast, 1);
  EXPECT_EQ(*slow, 2);
}

TEST(BlockOnTest, WorkLeftBehindIsDroppedUnrun) {
  auto left_behind = std::make_shared<int>(0);
  std::weak_ptr<int> watch = left_behind;
  bool background_ran = false;
  base::Result<int> out = block_on<int>([&](boost::asio::io_context& context, auto done) {
    auto timer = std::make_shared<boost::asio::steady_timer>(context, std::chrono::hours(1));
    // After the move this handler owns the only strong reference, so `watch` expires only once the
    // unrun handler itself is destroyed.
    timer->async_wait([timer, held = std::move(left_behind), &background_ran](const boost::system::error_code&) {
      background_ran = true;
    });
    boost::asio::post(context, [done] { done(7); });
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, 7);
  EXPECT_FALSE(background_ran);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace morva::host
