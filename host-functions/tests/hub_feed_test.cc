// The assistant hub's feed: which events nudge the app, how the stream is cut into events, and the subscription
// against a loopback hub: its URL, its nudges, its reconnection waits and its one subscription per client id.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "host-functions/hub_feed/hub_feed.h"
#include "host-functions/modules/intent/pending_intents.h"
#include "morva-base/testing/log_capture.h"
#include "morva-net/tests/loopback_server.h"

namespace morva::host {
namespace {

using namespace std::chrono_literals;
using net::testing::LoopbackServer;
using net::testing::Reply;
using net::testing::SeenRequest;

TEST(HubFeedEventsTest, OnlyTheTwoChangeKindsNudge) {
  struct Case {
    std::string event;
    bool nudges;
  };
  const std::vector<Case> cases = {
      {R"(data: {"type":"po_decision"})", true},
      {R"(data: {"payload":{"type":"maker_notification"}})", true},
      {R"(data: {"payload":{},"type":"po_decision"})", false},  // the kind is read from the payload only
      {"data: {\"type\":\r\ndata: \"po_decision\"}", true},       // data lines join with nothing between
      {"event: po_decision\nid: 4", false},
      {R"(data: {"type":"other"})", false},
      {"data: po_decision", false},
      {R"(data:{"type":"maker_notification"})", true},
  };
  for (const Case& test : cases) EXPECT_EQ(hub_event_nudges(test.event), test.nudges) << test.event;
}

TEST(HubFeedEventsTest, TheBufferCutsAtBlankLinesAndIsBounded) {
  HubFeedBuffer buffer;
  EXPECT_EQ(buffer.feed("data: a\n").value(), std::vector<std::string>{});
  EXPECT_EQ(buffer.feed("\ndata: b\r\n\r\n").value(), (std::vector<std::string>{"data: a", "data: b"}));
  // A line feed pair anywhere wins over an earlier carriage-return pair.
  EXPECT_EQ(buffer.feed("data: c\r\n\r\ndata: d\n\n").value(), std::vector<std::string>{"data: c\r\n\r\ndata: d"});
  EXPECT_EQ(buffer.feed("\xff\n\n").value(), std::vector<std::string>{"\xEF\xBF\xBD"});

  HubFeedBuffer full;
  EXPECT_TRUE(full.feed(std::string(kHubFeedBufferLimit, 'x')));
  EXPECT_EQ(full.feed("x").error().one_line(), "SSE frame exceeded 1048576 bytes without a terminator");
}

TEST(HubFeedEventsTest, TheClientIdCannotAddQueryParameters) {
  EXPECT_EQ(hub_feed_url("http://h/rps/sse", "a b&x=1"), "http://h/rps/sse?client_id=a+b%26x%3D1&channels=events");
}

class HubFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    with_pending_intents([](std::deque<PendingIntent>& queue) { queue.clear(); });
    set_hub_feed_wait([this](std::chrono::seconds delay) {
      std::scoped_lock lock(mutex_);
      waits_.push_back(static_cast<int>(delay.count()));
      return 5ms;
    });
  }
  void TearDown() override {
    stop_hub_feed_for_testing();
    set_hub_feed_wait(nullptr);
    ::unsetenv("MORVA_LUMO_HUB_SSE_URL");
  }

  void serve(LoopbackServer& hub) { ::setenv("MORVA_LUMO_HUB_SSE_URL", hub.url("/rps/sse").c_str(), 1); }

  std::vector<int> waits() const {
    std::scoped_lock lock(mutex_);
    return waits_;
  }
  bool wait_until(const std::function<bool()>& done) const {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
  }
  static std::vector<std::string> intents() {
    std::vector<std::string> urls;
    with_pending_intents([&](std::deque<PendingIntent>& queue) {
      for (const PendingIntent& intent : queue) urls.push_back(intent.url);
    });
    return urls;
  }

  mutable std::mutex mutex_;
  std::vector<int> waits_;
};

TEST_F(HubFeedTest, EventsNudgeTheAppAndAnEndedStreamReconnectsAfterTheFirstWait) {
  LoopbackServer hub([](const SeenRequest&) {
    Reply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    reply.pieces = {{"data: {\"type\":\"po_decision\"}\n\n", 0ms},
                    {"data: {\"payload\":{},\"type\":\"po_decision\"}\n\ndata: {\"payload\":", 10ms},
                    {"{\"type\":\"maker_notification\"}}\n\n", 10ms}};
    return reply;
  });
  serve(hub);
  base::testing::LogCapture log("morva_scene::lumo_push_sync");
  start_hub_feed("a b&x=1");
  ASSERT_TRUE(wait_until([&] { return waits().size() >= 2; })) << log.text();
  stop_hub_feed_for_testing();
  EXPECT_EQ(hub.requests()[0].path, "/rps/sse?client_id=a+b%26x%3D1&channels=events");
  EXPECT_EQ(hub.requests()[0].header("Accept"), "text/event-stream");
  EXPECT_EQ(waits()[0], 3);
  EXPECT_EQ(waits()[1], 3) << "an ended stream starts the waits over";
  const std::vector<std::string> nudges = intents();
  ASSERT_GE(nudges.size(), 2u) << "two nudges per connection";
  EXPECT_EQ(nudges[0], kHubNudgeLink);
  EXPECT_EQ(nudges[1], kHubNudgeLink);
  EXPECT_NE(log.text().find("lumo push-sync: SSE stream ended; reconnecting in 3s"), std::string::npos) << log.text();
}

TEST_F(HubFeedTest, FailuresWaitTwiceAsLongEachTimeUpToAMinute) {
  LoopbackServer hub([](const SeenRequest&) { return Reply{404, {}, "no"}; });
  serve(hub);
  base::testing::LogCapture log("morva_scene::lumo_push_sync");
  start_hub_feed("c1");
  ASSERT_TRUE(wait_until([&] { return waits().size() >= 8; }));
  stop_hub_feed_for_testing();
  std::vector<int> seen = waits();
  seen.resize(8);
  EXPECT_EQ(seen, (std::vector<int>{3, 6, 12, 24, 48, 60, 60, 60}));
  EXPECT_NE(log.text().find("lumo push-sync: SSE error: HTTP 404 Not Found; reconnecting in 3s"), std::string::npos)
      << log.text();
  EXPECT_TRUE(intents().empty());
}

TEST_F(HubFeedTest, AnUnterminatedFrameIsRefusedPastItsLimit) {
  LoopbackServer hub([](const SeenRequest&) {
    Reply reply;
    reply.pieces = {{std::string(kHubFeedBufferLimit + 1, 'x'), 0ms}};
    reply.hold = 10s;
    return reply;
  });
  serve(hub);
  base::testing::LogCapture log("morva_scene::lumo_push_sync");
  start_hub_feed("c1");
  ASSERT_TRUE(wait_until([&] { return !waits().empty(); }));
  stop_hub_feed_for_testing();
  EXPECT_NE(log.text().find("lumo push-sync: SSE error: SSE frame exceeded 1048576 bytes without a terminator; "
                            "reconnecting in 3s"),
            std::string::npos);
}

TEST_F(HubFeedTest, OneSubscriptionPerClientId) {
  LoopbackServer hub([](const SeenRequest&) {
    Reply reply;
    reply.pieces = {{": open\n\n", 0ms}};
    reply.hold = 20s;
    return reply;
  });
  serve(hub);
  base::testing::LogCapture log("morva_scene::lumo_push_sync");
  start_hub_feed("one");
  ASSERT_TRUE(wait_until([&] { return hub.requests().size() == 1; }));
  start_hub_feed("one");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(hub.requests().size(), 1u);
  start_hub_feed("two");
  ASSERT_TRUE(wait_until([&] { return hub.requests().size() == 2; }));
  EXPECT_EQ(hub.requests()[1].path, "/rps/sse?client_id=two&channels=events");
  ASSERT_TRUE(wait_until([&] { return log.text().find("subscribed to hub at " + hub.url("/rps/sse?client_id=two")) != std::string::npos; }))
      << log.text();
  EXPECT_TRUE(waits().empty()) << "the cancelled subscription does not reconnect";
}

}  // namespace
}  // namespace morva::host
