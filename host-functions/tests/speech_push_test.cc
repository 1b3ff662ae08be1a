// host.speech over the process's speech link, and host.push with and without the hub feed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host-functions/dispatch.h"
#include "host-functions/tests/host_test_support.h"
#include "host-functions/modules/push/push.h"
#include "morva-base/json/text.h"
#include "morva-scene/push/speech_link.h"

namespace morva::host {
namespace {

using testing::context_with;
using testing::error_of;

using base::json::Json;

// A loopback port whose connections the kernel accepts and nobody ever answers: a link to it stays connecting.
class SilentPort {
 public:
  // The address is zeroed, so bind gets port 0 and the kernel picks a free one. That keeps test
  // runs side by side from colliding on a fixed number.
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The order matters: listen needs the bound address, and getsockname can tell the chosen port
    // only after bind. Nothing here calls accept, so a client gets its TCP connection and then
    // waits for a reply without end.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback port";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  // A copy would close the same descriptor a second time, so copying is ruled out.
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  [[nodiscard]] int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The speech link belongs to the process and not to the context, so it is closed on both sides of
// each test; a link left open would make the next test's "not connected" checks fail.
class SpeechModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { scene::close_speech_link(); }
  void TearDown() override { scene::close_speech_link(); }
  HostResult call(std::string_view method, const Json& args) {
    return dispatch_host_method(*context_, "speech", method, args.dump());
  }
  std::shared_ptr<HostCallContext> context_ = context_with({"host.speech"});
};

TEST_F(SpeechModuleTest, ConnectChecksItsArguments) {
  // A blank token is present but refused by the transport, under the module's label; a token left
  // out fails earlier, while the fields are read, and has no label.
  EXPECT_EQ(error_of(call("connect", {{"url", "https://h.test/rps"}, {"token", "  "}})),
            "host.speech failed: speech transport token is required");
  EXPECT_EQ(error_of(call("connect", {{"url", "https://h.test/rps?x=1"}, {"token", "t"}})),
            "host.speech failed: speech URL must not contain query or fragment");
  EXPECT_EQ(error_of(call("connect", {{"url", "ftp://h.test/rps"}, {"token", "t"}})),
            "host.speech failed: speech URL must use http or https");
  EXPECT_EQ(error_of(call("connect", {{"url", "https://h.test/rps"}})), "missing string field: token");
  EXPECT_EQ(error_of(call("connect", {{"token", "t"}})), "missing string field: url");
  // The arguments are broken JSON too, yet the answer is about the capability: the grant is
  // checked before the arguments are parsed.
  EXPECT_EQ(error_of(dispatch_host_method(*context_with({}), "speech", "connect", "{")),
            "capability 'host.speech' is not granted");
  EXPECT_EQ(error_of(call("speak", Json::object())), "unknown host.speech method: speak");
}

TEST_F(SpeechModuleTest, SendsWaitForAConnectionAndAreBoundedWhileItConnects) {
  EXPECT_EQ(error_of(call("send", {{"message", {{"a", 1}}}})), "host.speech failed: speech transport is not connected");
  EXPECT_EQ(error_of(call("send", Json::object())), "host.speech.send requires message");

  SilentPort port;
  // The null answer comes while the link is still connecting, so connect does not wait for the
  // server. The trailing slashes of the path are accepted.
  ASSERT_EQ(call("connect", {{"url", "http://127.0.0.1:" + std::to_string(port.port()) + "/a/rps///"}, {"token", "t"}}),
            Json(nullptr));
  // The text alone is one byte over 65536 before its JSON quotes are counted. The refused message
  // takes no place in the queue, as the 64 sends after it show.
  EXPECT_EQ(error_of(call("send", {{"message", std::string(65537, 'x')}})),
            "host.speech failed: speech message exceeds 65536 bytes");
  // Messages 0 to 63 fill the queue, since nothing can leave it before the link is up; message 64
  // is the first one refused.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(call("send", {{"message", i}}), Json(nullptr)) << i;
  EXPECT_EQ(error_of(call("send", {{"message", 64}})), "host.speech failed: speech transport queue is full or closed");
  EXPECT_EQ(call("close", Json::object()), Json(nullptr));
  // After close the answer is "not connected" again and no longer "queue is full", so the full
  // queue went with the link.
  EXPECT_EQ(error_of(call("send", {{"message", 1}})), "host.speech failed: speech transport is not connected");
}

TEST_F(SpeechModuleTest, AudioAnswersThatNothingPlaysAndEventsDrain) {
  EXPECT_EQ(error_of(call("playAudio", Json::object())), "missing string field: pcm");
  // With the field present the call succeeds and answers false: having no playback is a result
  // here, not an error.
  EXPECT_EQ(call("playAudio", {{"pcm", "AAAA"}}), Json(false));
  EXPECT_EQ(call("interruptAudio", Json::object()), Json(false));
  EXPECT_EQ(call("finishAudio", Json::object()), Json(false));
  EXPECT_EQ(call("pendingAudioMs", Json::object()), Json(0));
  scene::set_speech_event_waker([] {});
  (void)scene::take_speech_events();
  // The event is pushed straight into the process's queue, with no link open. The first takeEvents
  // hands it over and empties the queue, so the second gets an empty array.
  scene::push_speech_event(Json{{"type", "connected"}});
  EXPECT_EQ(call("takeEvents", Json::object()), Json::parse(R"([{"type":"connected"}])"));
  EXPECT_EQ(call("takeEvents", Json::object()), Json::array());
  // The waker is shared by the process, so it is taken out again for the tests that follow.
  scene::set_speech_event_waker(nullptr);
}

TEST(PushModuleTest, ConnectHandsTheTrimmedIdToTheHubFeed) {
  auto context = context_with({"host.push"});
  auto connect = [&](std::string_view args) { return dispatch_host_method(*context, "push", "connect", args); };
  EXPECT_EQ(error_of(dispatch_host_method(*context_with({}), "push", "connect", "{")),
            "capability 'host.push' is not granted");
  EXPECT_EQ(error_of(connect(R"({"clientId":"   "})")), "host.push.connect requires a non-empty clientId");
  // Only the start of the message is compared; what follows it is left open.
  EXPECT_EQ(error_of(connect(R"({"clientId":5})")).rfind("invalid type: integer `5`", 0), 0u);
  // The id is valid and no starter is set yet, so the call gets past the argument checks and fails
  // at the feed itself.
  EXPECT_EQ(error_of(connect(R"({"clientId":" c1 "})")),
            "host.push failed: host.push.connect: the hub feed is not available in this build");

  std::vector<std::string> started;
  // The starter holds a reference to the local list, so it has to be unset before this test
  // returns.
  set_hub_feed_starter([&](const std::string& id) { started.push_back(id); });
  EXPECT_EQ(connect(R"({"clientId":" c1 "})"), Json(nullptr));
  // The arguments may also come as an array, whose first element is then the client id.
  EXPECT_EQ(connect(R"(["c2"])"), Json(nullptr));
  set_hub_feed_starter(nullptr);
  EXPECT_EQ(started, (std::vector<std::string>{"c1", "c2"}));
}

}  // namespace
}  // namespace morva::host
