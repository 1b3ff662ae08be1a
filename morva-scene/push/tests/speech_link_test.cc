// The speech link against the fake Pollox server: its argument checks, the event queue's bound, messages out and
// frames in, the one event a failed connect leaves, a second start that closes the first link, and a runtime whose
// thread cannot start.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "morva-scene/push/speech_link.h"
#include "pollox-client/tests/fake_pollox_server.h"

namespace morva::scene {
namespace {

using base::json::Json;
using namespace std::chrono_literals;

std::string error_of(const base::Result<void>& result) { return result ? "ok" : result.error().message(); }

// Takes events until `count` have come (or five seconds pass).
Json wait_for_events(std::size_t count) {
  Json events = Json::array();
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (events.size() < count && std::chrono::steady_clock::now() < until) {
    for (auto& event : take_speech_events()) events.push_back(event);
    std::this_thread::sleep_for(5ms);
  }
  return events;
}

TEST(SpeechLink, ChecksItsArgumentsBeforeAnythingStarts) {
  EXPECT_EQ(speech_base_url("https://h/x/rps/").value(), "https://h/x");
  EXPECT_EQ(speech_base_url("https://h/rps").value(), "https://h");
  EXPECT_EQ(speech_base_url("http://127.0.0.1:9/p/rps").value(), "http://127.0.0.1:9/p");
  const std::pair<const char*, const char*> refused[] = {
      {"not a url", "invalid speech URL"},
      {"ftp://h/rps", "speech URL must use http or https"},
      {"http://10.0.0.1/rps", "speech URL must use https unless its host is loopback"},
      {"https://h/rps?x=1", "speech URL must not contain query or fragment"},
      {"https://h/rps#f", "speech URL must not contain query or fragment"},
      {"https://h/x", "speech URL must end in /rps"},
  };
  for (const auto& [url, message] : refused) EXPECT_EQ(error_of(start_speech_link(url, "t")), message) << url;
  EXPECT_EQ(error_of(start_speech_link("https://h/rps", "   ")), "speech transport token is required");
}

TEST(SpeechLink, TheEventQueueKeepsTheNewest256) {
  (void)take_speech_events();
  int woken = 0;
  set_speech_event_waker([&] { ++woken; });
  for (int i = 0; i < 257; ++i) push_speech_event(Json(i));
  set_speech_event_waker(nullptr);
  const Json events = take_speech_events();
  ASSERT_EQ(events.size(), 256u);
  EXPECT_EQ(events.front(), Json(1));
  EXPECT_EQ(events.back(), Json(256));
  EXPECT_EQ(woken, 257);
  EXPECT_TRUE(take_speech_events().empty());
}

TEST(SpeechLink, CarriesMessagesOutAndFramesInUntilANewerStartClosesIt) {
  pollox::testing::FakePolloxServer server;
  close_speech_link();
  EXPECT_EQ(error_of(send_speech_message(Json(1))), "speech transport is not connected");
  ASSERT_EQ(error_of(start_speech_link(server.base_url() + "/rps", "tok")), "ok");
  EXPECT_EQ(wait_for_events(1), Json::parse(R"([{"type":"transport_connected"}])"));
  ASSERT_TRUE(server.wait_for_texts(1));
  EXPECT_NE(server.texts()[0].find(R"("token":"tok","capabilities":["speech"])"), std::string::npos);

  // 65,536 bytes of JSON text go, one more does not.
  const std::string fill(65536 - 2, 'a');
  EXPECT_EQ(error_of(send_speech_message(Json(fill))), "ok");
  EXPECT_EQ(error_of(send_speech_message(Json(fill + "a"))), "speech message exceeds 65536 bytes");
  ASSERT_TRUE(server.wait_for_texts(2));
  EXPECT_EQ(server.texts()[1].size(), 65536u + std::string(R"({"channel":"speech","payload":})").size());
  server.send_text(R"({"channel":"speech","cursor":1,"payload":{"say":"hi"}})");
  server.send_text(R"({"channel":"ui","cursor":1,"payload":"not for speech"})");
  EXPECT_EQ(wait_for_events(1), Json::parse(R"([{"say":"hi"}])"));

  // A second start: the first link says goodbye and closes; the new one connects and stays.
  ASSERT_EQ(error_of(start_speech_link(server.base_url() + "/rps/", "tok2")), "ok");
  EXPECT_EQ(wait_for_events(1), Json::parse(R"([{"type":"transport_connected"}])"));
  ASSERT_TRUE(server.wait_for_texts(4));
  const auto texts = server.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), R"({"op":"goodbye"})"), texts.end());
  EXPECT_EQ(error_of(send_speech_message(Json("still here"))), "ok");
  ASSERT_TRUE(server.wait_for_texts(texts.size() + 1));
  EXPECT_EQ(server.texts().back(), R"({"channel":"speech","payload":"still here"})");
  close_speech_link();
  EXPECT_TRUE(server.wait_for_no_open_websockets());
  EXPECT_EQ(error_of(send_speech_message(Json(1))), "speech transport is not connected");
}

TEST(SpeechLink, AFailedConnectLeavesOneEventAndNoLink) {
  std::string url;
  {
    pollox::testing::FakePolloxServer gone;
    url = gone.base_url() + "/rps";
  }
  ASSERT_EQ(error_of(start_speech_link(url, "tok")), "ok");
  const Json events = wait_for_events(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["type"], "error");
  EXPECT_EQ(events[0]["code"], "transport_connect_failed");
  EXPECT_TRUE(events[0]["message"].get<std::string>().starts_with("transport error: WebSocket connect failed: "));
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(take_speech_events().empty());
  EXPECT_EQ(error_of(send_speech_message(Json(1))), "speech transport is not connected");
}

// In a child of its own, with address space for little more than what the process holds, so no thread stack
// fits: the start must fail, not stop the program.
[[noreturn]] void start_without_room_for_a_thread() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (4u << 20);
  const rlimit cap{limit, limit};
  ::setrlimit(RLIMIT_AS, &cap);
  const auto started = start_speech_link("https://h/rps", "tok");
  std::fprintf(stderr, "%s\n", started ? "started" : started.error().message().c_str());
  std::_Exit(started ? 1 : 0);
}

TEST(SpeechLinkDeathTest, ARuntimeThatCannotStartFailsTheStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_without_room_for_a_thread(), ::testing::ExitedWithCode(0), "speech Pollox runtime failed to start");
}

}  // namespace
}  // namespace morva::scene
