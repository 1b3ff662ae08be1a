/*
 * Checks that a channel delivers each value once, keeps a sender's order, and tells either side
 * when the other is gone. Moving an end into a scoped local destroys it at the closing brace,
 * which is how the tests hang up.
 */
#include "morva-base/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace morva::base {
namespace {

using namespace std::chrono_literals;

TEST(ChannelTest, ManySendersDeliverEveryValueOnceThenDisconnect) {
  auto [tx, rx] = channel<int>();
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([w, sender = tx] {
      // The workers' ranges do not overlap and together cover 0 to 3999; worker 3 sends 3000 to
      // 3999. After sorting, a lost or repeated value would break the match between index and
      // value.
      for (int i = 0; i < 1000; ++i) sender.send(w * 1000 + i);
    });
  }
  { auto drop = std::move(tx); }  // only the workers' copies remain
  std::vector<int> got;
  while (auto v = rx.recv()) got.push_back(*v);  // ends when the last sender is gone
  for (auto& t : workers) t.join();
  ASSERT_EQ(got.size(), 4000u);
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(got[i], i);
}

TEST(ChannelTest, EachSenderKeepsItsOrder) {
  auto [tx, rx] = channel<int>();
  std::thread t([s = tx] { for (int i = 0; i < 500; ++i) s.send(i); });
  // Joining first means all 500 values are queued, so try_recv never finds the channel empty.
  t.join();
  for (int i = 0; i < 500; ++i) ASSERT_EQ(rx.try_recv(), i);
}

TEST(ChannelTest, TryAndTimedReceiveReportWhyNothingCame) {
  auto [tx, rx] = channel<std::string>();
  RecvStatus status{};
  EXPECT_EQ(rx.try_recv(&status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Empty);
  EXPECT_EQ(rx.recv_timeout(20ms, &status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Timeout);

  std::thread late([s = tx] {
    std::this_thread::sleep_for(30ms);
    s.send("late");
  });
  EXPECT_EQ(rx.recv_timeout(5s, &status), std::optional<std::string>("late"));
  EXPECT_EQ(status, RecvStatus::Ok);
  late.join();

  { auto drop = std::move(tx); }
  // The joined thread's copy and tx are both gone, so the status is Disconnected, not Timeout.
  EXPECT_EQ(rx.recv_timeout(5s, &status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Disconnected);
  EXPECT_EQ(rx.try_recv(&status), std::nullopt);
  EXPECT_EQ(status, RecvStatus::Disconnected);
}

TEST(ChannelTest, SendFailsOnceTheReceiverIsGone) {
  auto pair = channel<int>();
  Sender<int> tx = pair.first;
  EXPECT_TRUE(tx.send(1));
  { auto drop = std::move(pair.second); }
  EXPECT_FALSE(tx.send(2));
}

}  // namespace
}  // namespace morva::base
