// The scene data source client against a local scene server: messages in and out, sequence gaps, reconnection,
// redirects, stopping, and the bounds that keep a server from filling memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "engine-3d/source/data_source.h"
#include "log_lines.h"
#include "scene_server.h"

namespace engine3d {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;
using testing::LogLines;
using testing::SceneServer;

// Drives a DataSourceRegistry against a local SceneServer and judges it by the messages it hands
// over, by what the server saw and by the captured log lines. The test thread plays the UI thread
// and alone calls the registry; workers run beside it, so results are awaited or polled with a
// time limit. Fixture tests share a registry, a log capture and a wake counter, and TearDown ends
// leftover workers. Tests needing another registry make a local one, whose lines land in the same
// capture. The spawn test runs in a child process, and the URL tests need neither server nor
// thread.
constexpr std::string_view kSourceLog = "morva_scene::canvas3d_data_source";

std::string update(std::uint64_t seq) { return R"({"type": "Update", "seq": )" + std::to_string(seq) + "}"; }
const std::string kSetup = R"({"type": "Setup", "version": 1})";

// Drains the registry until `count` messages came for the canvas, or the time is up.
std::vector<SceneMessage> drain_until(DataSourceRegistry& sources, std::size_t count,
                                      std::chrono::milliseconds timeout = 10s) {
  // Canvas ids are dropped and whole drains are appended, so the result can exceed `count`; on a
  // timeout it falls short, so callers check the size.
  std::vector<SceneMessage> out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (auto& [id, messages] : sources.drain()) {
      for (auto& message : messages) out.push_back(std::move(message));
    }
    std::this_thread::sleep_for(2ms);
  }
  return out;
}

// Stops every source and waits for the worker's thread to end; how long that took.
std::chrono::milliseconds stop_and_wait(DataSourceRegistry& sources, const std::string& id) {
  // Taken before stop_all, which forgets the record this lookup needs. The weak pointer keeps
  // nothing alive, so watching does not delay the end.
  const auto worker = sources.watch_worker(id);
  const auto start = std::chrono::steady_clock::now();
  sources.stop_all();
  while (!worker.expired() && std::chrono::steady_clock::now() - start < 5s) std::this_thread::sleep_for(1ms);
  // The loop gives up after 5 s, so a stuck worker fails here instead of hanging the run.
  EXPECT_TRUE(worker.expired());
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

class DataSourceTest : public ::testing::Test {
 protected:
  LogLines log_{kSourceLog};
  std::atomic<int> wakes_{0};
  // Declared last and so destroyed first: the callback touches wakes_ from worker threads, which
  // is also why that counter is atomic.
  DataSourceRegistry sources_{[this] { ++wakes_; }};
  void TearDown() override {
    // One stop_and_wait empties the whole registry, so later ids are no longer contained; a test
    // that stopped its own source passes straight through.
    for (const std::string id : {"canvas", "other"}) {
      if (sources_.contains(id)) stop_and_wait(sources_, id);
    }
  }
};

TEST_F(DataSourceTest, MessagesArriveInOrderAndGapsAreOnlyReported) {
  SceneServer server;
  sources_.start("canvas", server.url(), true);
  sources_.start("canvas", "ws://127.0.0.1:1/ignored", true);  // a second canvas of the same id shares the source
  ASSERT_TRUE(server.wait_for_connections(1));
  // Only the step from 6 to 8 is a gap. The first number, 5, has no predecessor, and the Setup
  // between 8 and 20 starts the counting anew, so 20 is accepted as it comes.
  for (const std::string& text : {update(5), update(6), update(8), kSetup, update(20), update(21)}) {
    server.send_text(text);
  }
  const auto messages = drain_until(sources_, 6);
  ASSERT_EQ(messages.size(), 6u);
  // The update behind the gap is still delivered, in its place.
  EXPECT_EQ(std::get<SceneUpdate>(messages[2].payload).seq, 8u);
  EXPECT_TRUE(std::holds_alternative<SceneSetup>(messages[3].payload));
  const auto gaps = log_.matching("seq gap");
  ASSERT_EQ(gaps.size(), 1u);
  EXPECT_EQ(gaps[0].text, "canvas3d data source: seq gap (expected 7, got 8)");
  EXPECT_EQ(gaps[0].level, spdlog::level::debug);
  EXPECT_GE(wakes_.load(), 1);
  EXPECT_TRUE(log_.wait_for("connected to " + server.url(), 1, 5s));
}

TEST_F(DataSourceTest, FramesThatCannotBeReadAreSkippedAndTheConnectionKept) {
  SceneServer server;
  sources_.start("canvas", server.url(), true);
  ASSERT_TRUE(server.wait_for_connections(1));
  server.send_text(R"({"type": "setup"})");
  server.send_binary(std::string("\xff\xfe", 2));
  server.send_text(R"({"type": "Setup", "version": 2})");
  server.send_binary(kSetup);
  // The one readable frame was sent last and frames are handled in order, so once it arrives the
  // three before it have been logged and the checks below need no wait.
  const auto messages = drain_until(sources_, 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<SceneSetup>(messages[0].payload));
  const auto decode_errors = log_.matching("canvas3d data source: decode error: ");
  // Two, not three: the bytes ff fe are no UTF-8, so they never reach the decoder and are logged
  // under a text of their own.
  ASSERT_EQ(decode_errors.size(), 2u);
  EXPECT_THAT(decode_errors[0].text, HasSubstr("deserialization error: unknown variant `setup`"));
  EXPECT_EQ(decode_errors[1].text, "canvas3d data source: decode error: unsupported protocol version 2 (expected 1)");
  EXPECT_EQ(log_.matching("binary not valid UTF-8").size(), 1u);
  EXPECT_EQ(server.connections(), 1u);
}

TEST_F(DataSourceTest, CommandsSentWhileDownArriveInOrderOnceConnected) {
  const std::uint16_t port = testing::unused_port();
  sources_.start("canvas", "ws://127.0.0.1:" + std::to_string(port) + "/", true);
  // A failed attempt shows that nothing listens yet, so the commands below have to be kept until a
  // later attempt succeeds.
  ASSERT_TRUE(log_.wait_for("connect failed", 1, 5s));
  sources_.send_to_all(SceneMessage{SceneCommand{CommandAction{PauseAction{}}}});
  sources_.send_to_all(SceneMessage{SceneCommand{CommandAction{PlayAction{}}}});
  sources_.send_to_all(SceneMessage{SceneCommand{CommandAction{SetSpeedAction{2.0}}}});
  // Opens on the very port the worker keeps retrying.
  SceneServer server(port);
  ASSERT_TRUE(server.wait_for_received(3));
  EXPECT_THAT(server.received(), ElementsAre(R"({"type":"Command","action":{"type":"Pause"}})",
                                             R"({"type":"Command","action":{"type":"Play"}})",
                                             R"({"type":"Command","action":{"type":"SetSpeed","speed":2.0}})"));
}

TEST_F(DataSourceTest, StoppingEndsWaitingAndConnectedWorkers) {
  sources_.start("canvas", "ws://127.0.0.1:" + std::to_string(testing::unused_port()) + "/", true);
  ASSERT_TRUE(log_.wait_for("reconnecting in", 1, 5s));
  // The wait just announced lasts at least 100 ms, so ending within 50 ms shows that stopping cuts
  // it short.
  EXPECT_LE(stop_and_wait(sources_, "canvas"), 50ms);

  SceneServer server;
  // The id can start again because stop_all forgot its record; with the record still there this
  // call would be ignored.
  sources_.start("canvas", server.url(), true);
  // Stopped while opening, a worker just drops the attempt; once connected it says goodbye.
  ASSERT_TRUE(log_.wait_for("connected to", 1, 5s));
  stop_and_wait(sources_, "canvas");
  ASSERT_TRUE(server.wait_for_close());
  // The worker's close frame carries no status code.
  EXPECT_EQ(server.last_close_had_code(), false);
}

TEST_F(DataSourceTest, AClosedConnectionIsOpenedAgainAfterTheShortestWait) {
  SceneServer server;
  sources_.start("canvas", server.url(), true);
  ASSERT_TRUE(server.wait_for_connections(1));
  server.close_connection();
  ASSERT_TRUE(server.wait_for_connections(2));
  EXPECT_EQ(log_.matching("canvas3d data source: server closed connection").size(), 1u);
  const auto waits = log_.matching("reconnecting in");
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0].text, "canvas3d data source: reconnecting in 100ms...");

  // Without reconnecting, a closed connection ends the worker.
  DataSourceRegistry once(nullptr);
  once.start("other", server.url(), false);
  // The server counts over its whole life: two connections came from the fixture's source, the
  // third is this one.
  ASSERT_TRUE(server.wait_for_connections(3));
  const auto worker = once.watch_worker("other");
  server.close_connection();
  const auto start = std::chrono::steady_clock::now();
  while (!worker.expired() && std::chrono::steady_clock::now() - start < 5s) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(worker.expired());
}

TEST_F(DataSourceTest, AnUndrainedCanvasHoldsABoundedQueueAndLosesNothing) {
  SceneServer server;
  sources_.start("canvas", server.url(), true);
  ASSERT_TRUE(server.wait_for_connections(1));
  constexpr std::uint64_t kMessages = 10000;
  for (std::uint64_t seq = 1; seq <= kMessages; ++seq) server.send_text(update(seq));
  const auto start = std::chrono::steady_clock::now();
  // Waits until the queue is full; the pause after it gives a worker that ignored the bound time
  // to overshoot. At 1024 queued, 8976 of the 10000 updates are still outside the queue.
  while (sources_.queued("canvas") < kIncomingCapacity && std::chrono::steady_clock::now() - start < 10s) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sources_.queued("canvas"), kIncomingCapacity);
  // Taking messages lets the waiting worker go on, so repeated drains bring the rest.
  const auto messages = drain_until(sources_, kMessages, 30s);
  ASSERT_EQ(messages.size(), kMessages);
  for (std::uint64_t i = 0; i < kMessages; ++i) ASSERT_EQ(std::get<SceneUpdate>(messages[i].payload).seq, i + 1);
  EXPECT_TRUE(log_.matching("seq gap").empty());
}

TEST_F(DataSourceTest, OversizedMessagesEndTheConnection) {
  SceneServer server;
  sources_.start("canvas", server.url(), true);
  ASSERT_TRUE(server.wait_for_connections(1));
  // One byte over the limit, 16777217 spaces. The length alone gets it refused, so it shows up as
  // a read error with a new connection, not as a decode error on a connection that is kept.
  server.send_text(std::string(kMaxMessageBytes + 1, ' '));
  ASSERT_TRUE(server.wait_for_connections(2));
  EXPECT_EQ(log_.matching("canvas3d data source: read error: ").size(), 1u);
  server.send_text(kSetup);
  EXPECT_EQ(drain_until(sources_, 1).size(), 1u);
}

TEST_F(DataSourceTest, RedirectsAreFollowedThreeTimes) {
  SceneServer server;
  // One target is a bare path and one a full URL; the query has to survive into the next
  // handshake.
  server.redirect("/start", "/next?x=1");
  server.redirect("/next?x=1", server.url("/scene"));
  sources_.start("canvas", server.url("/start"), true);
  // Redirect answers do not count as connections, so the first one counted is at /scene.
  ASSERT_TRUE(server.wait_for_connections(1));
  EXPECT_THAT(server.handshake_paths(), ElementsAre("/start", "/next?x=1", "/scene"));
  EXPECT_TRUE(log_.wait_for("connected to " + server.url("/scene"), 1, 5s));

  SceneServer loop;
  // Four redirects, one more than kMaxRedirects. /r0 is requested, then /r1, /r2 and /r3 are
  // followed, which makes four handshakes; the answer from /r3 fails the attempt, and /r4 is not
  // requested.
  for (int i = 0; i < 4; ++i) loop.redirect("/r" + std::to_string(i), "/r" + std::to_string(i + 1));
  DataSourceRegistry once(nullptr);
  // With reconnecting on, further attempts would add to the handshake count checked below.
  once.start("other", loop.url("/r0"), false);
  ASSERT_TRUE(log_.wait_for("more than 3 redirects", 1, 5s));
  EXPECT_EQ(loop.connections(), 0u);
  EXPECT_EQ(loop.handshake_paths().size(), 4u);
}

TEST_F(DataSourceTest, WorkersAreNamedAndSecureUrlsNeedATlsServer) {
  SceneServer server;
  sources_.start("canvas", server.url(), true);
  ASSERT_TRUE(log_.wait_for("connected to", 1, 5s));
  // The system keeps 15 bytes of a thread's name.
  bool named = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // A thread may end between the listing and this read; the name then stays empty and matches
    // nothing.
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    named = named || name == "canvas3d-data-s";
  }
  EXPECT_TRUE(named);

  // A wss URL opens TLS first, which a plain server does not speak.
  DataSourceRegistry secure(nullptr);
  secure.start("other", "wss://127.0.0.1:" + std::to_string(server.port()) + "/", false);
  ASSERT_TRUE(log_.wait_for("connect failed", 1, 5s));
  // The capture sees both registries, so the single line belongs to the plain source.
  EXPECT_EQ(log_.matching("connected to").size(), 1u);
  stop_and_wait(secure, "other");
}

// Starts a source with no address space left for a thread's stack and ends the process with 0 when the failure
// was logged and the registry went on without that source.
[[noreturn]] void start_without_room_for_a_thread() {
  LogLines log(kSourceLog);
  long pages = 0;
  // The first number in statm is the size of the process's address space in pages.
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t in_use = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  // Leaves 1 MiB to grow: enough for small allocations, less than a usual thread stack. The limit
  // binds the whole process, so this must not run inside the test process itself.
  const rlimit limit{in_use + (1 << 20), in_use + (1 << 20)};
  setrlimit(RLIMIT_AS, &limit);
  DataSourceRegistry sources(nullptr);
  sources.start("canvas", "ws://127.0.0.1:9/", true);
  // The record now has a null worker, and sending, draining and counting all have to cope with it.
  sources.send_to_all(SceneMessage{SceneCommand{CommandAction{PauseAction{}}}});
  const bool logged = log.matching("failed to spawn canvas3d data source thread: ").size() == 1;
  const bool kept = sources.contains("canvas") && sources.drain().empty() && sources.queued("canvas") == 0;
  // Leaves without running destructors or exit handlers, which would still be under the tight
  // limit.
  std::_Exit(logged && kept ? 0 : 1);
}

TEST(DataSourceSpawnTest, AThreadThatCannotStartIsLoggedAndTheProgramGoesOn) {
  // This style runs the test binary afresh for the child instead of only forking, so threads of
  // the parent cannot leave it with locks held.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_without_room_for_a_thread(), ::testing::ExitedWithCode(0), "");
}

TEST(DataSourceUrlTest, RedirectTargets) {
  EXPECT_EQ(next_redirect_url("ws://a.test/x", "/y").value(), "ws://a.test/y");
  EXPECT_EQ(next_redirect_url("ws://a.test/x", "https://b.test/z").value(), "wss://b.test/z");
  EXPECT_EQ(next_redirect_url("wss://a.test/x", "wss://b.test/").value(), "wss://b.test/");
  EXPECT_FALSE(next_redirect_url("wss://a.test/x", "ws://a.test/x"));
  // http maps to ws, so coming from wss this is a step down to a plain connection, like the case
  // above. The opposite step, from ws to https, is accepted.
  EXPECT_FALSE(next_redirect_url("wss://a.test/x", "http://a.test/x"));
  EXPECT_FALSE(next_redirect_url("ws://a.test/x", "ftp://a.test/x"));
}

TEST(DataSourceUrlTest, ReconnectDelaysDoubleUpToFiveSeconds) {
  std::vector<long> delays;
  // Nine values reach past the cap: 3200 doubled is 6400 and is cut to 5000, and from there the
  // delay stays put.
  for (auto delay = kFirstReconnectDelay; delays.size() < 9; delay = next_reconnect_delay(delay)) {
    delays.push_back(static_cast<long>(delay.count()));
  }
  EXPECT_THAT(delays, ElementsAre(100, 200, 400, 800, 1600, 3200, 5000, 5000, 5000));
}

}  // namespace
}  // namespace engine3d
