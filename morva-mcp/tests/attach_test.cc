// The attach endpoint: peers on a socket of the test's own, one at a time, their answers kept to their session;
// the writer that lets a stuck peer go; and the window's requests answered through the bridge over a page.
#include "morva-mcp/attach.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-mcp/protocol.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "served_page.h"

namespace morva::mcp {
namespace {

using base::testing::ScopedEnv;
using base::testing::TempDir;
using namespace std::chrono_literals;

template <typename Test>
bool eventually(Test test, std::chrono::milliseconds within = 5s) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!test()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Reads from `stream` until `count` lines came (or the peer closed); the text read.
std::string read_lines(const platform::UserPipeStream& stream, int count) {
  std::string text;
  char buffer[4096];
  while (std::count(text.begin(), text.end(), '\n') < count) {
    base::Result<std::size_t> got = stream.read(buffer, sizeof buffer);
    if (!got || *got == 0) break;
    text.append(buffer, *got);
  }
  return text;
}

// The endpoint served on a socket of its own; the server thread and its state live for the whole test program.
struct Endpoint {
  explicit Endpoint(const std::string& app_id, platform::PeerUidSource uid = platform::kernel_peer_uid)
      : env({{"XDG_RUNTIME_DIR", runtime.path().string()}}) {
    ::chmod(runtime.path().c_str(), 0700);
    base::Result<platform::UserPipeListener> bound = platform::bind_app_pipe(app_id);
    if (!bound) ADD_FAILURE() << bound.error().one_line();
    auto* listener = new platform::UserPipeListener(std::move(*bound));
    name = "morva-zuno-" + app_id + ".sock";
    std::thread([listener, app_id, state = state, wakes = wakes, uid] {
      run_attach_server(*listener, app_id, *state, [wakes] { ++*wakes; }, uid);
    }).detach();
  }
  platform::UserPipeStream connect() {
    base::Result<platform::UserPipeStream> stream = platform::connect_user_pipe(name);
    if (!stream) ADD_FAILURE() << stream.error().one_line();
    return std::move(*stream);
  }
  std::vector<InputLine> take(std::size_t count) {
    std::vector<InputLine> lines;
    EXPECT_TRUE(eventually([&] {
      for (InputLine& line : state->pending.take_all()) lines.push_back(std::move(line));
      return lines.size() >= count;
    })) << lines.size() << " of " << count;
    return lines;
  }

  TempDir runtime;
  ScopedEnv env;
  std::string name;
  AttachState* state = new AttachState();
  std::atomic<int>* wakes = new std::atomic<int>(0);
};

TEST(AttachTest, AnswersReachOnlyTheSessionTheirLineCameFrom) {
  Endpoint endpoint("sessions");
  const base::testing::ShownProgress shown{"mcp-attach"};  // a peer's connection lines are progress
  ::testing::internal::CaptureStderr();
  std::optional<platform::UserPipeStream> a(endpoint.connect());
  ASSERT_TRUE(a->write_all("one\ntwo\r\n"));
  const std::vector<InputLine> first = endpoint.take(2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].text, "two");
  EXPECT_EQ(first[0].session, first[1].session);
  EXPECT_EQ(endpoint.state->attached_session(), first[0].session);
  EXPECT_GE(*endpoint.wakes, 2) << "each line wakes the loop";
  endpoint.state->write_response(first[0].session, "answer");
  EXPECT_EQ(read_lines(*a, 1), "answer\n");

  // A second peer connects at once but is read only after the first leaves.
  platform::UserPipeStream b = endpoint.connect();
  ASSERT_TRUE(b.write_all("from b\n"));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(endpoint.state->pending.empty());
  a.reset();
  const std::vector<InputLine> second = endpoint.take(1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "from b");
  EXPECT_NE(second[0].session, first[0].session);

  // The answer to the first peer's line, finished after it left, is not the second peer's.
  endpoint.state->write_response(first[0].session, "late answer for a");
  endpoint.state->write_response(second[0].session, "for b");
  EXPECT_EQ(read_lines(b, 1), "for b\n");
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("mcp-attach: dropping response; peer no longer attached"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << "two connected lines, one disconnect, one drop: " << log;
}

TEST(AttachTest, PeersOfAnotherUserAndSessionsOfBrokenTextAreClosed) {
  std::atomic<int> checks{0};
  Endpoint endpoint("guard", [&checks](const platform::UserPipeStream&) -> base::Result<uid_t> {
    return ++checks == 1 ? ::geteuid() + 1 : ::geteuid();
  });
  const base::testing::ShownProgress shown{"mcp-attach"};  // a peer's connection lines are progress
  ::testing::internal::CaptureStderr();
  platform::UserPipeStream stranger = endpoint.connect();
  (void)stranger.write_all("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
  EXPECT_EQ(read_lines(stranger, 1), "") << "closed unanswered";
  platform::UserPipeStream friendly = endpoint.connect();
  ASSERT_TRUE(friendly.write_all("ok\n\xff\nafter\n"));
  const std::vector<InputLine> lines = endpoint.take(1);
  EXPECT_EQ(read_lines(friendly, 1), "") << "invalid UTF-8 ends the session";
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "ok");
  ASSERT_TRUE(eventually([&] { return !endpoint.state->attached_session(); }));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("mcp-attach: rejected a peer running as a different OS user\n"), std::string::npos) << log;
  EXPECT_NE(log.find("mcp-attach: peer disconnected app_id=guard\n"), std::string::npos) << log;
}

std::pair<platform::UserPipeStream, platform::UserPipeStream> connected_pair() {
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {platform::UserPipeStream(fds[0]), platform::UserPipeStream(fds[1])};
}

TEST(AttachTest, APeerThatStopsReadingIsDroppedWithoutHoldingTheCaller) {
  ::testing::internal::CaptureStderr();
  auto [ours, theirs] = connected_pair();
  PeerWriter full(std::move(ours), 1024 * 1024, 10s);
  const std::string big(600 * 1024, 'x');
  // The first answer may already be on its way; the queue overflows after a few more.
  bool accepted = true;
  for (int i = 0; i < 8 && accepted; ++i) accepted = full.send(big);
  EXPECT_FALSE(accepted);
  EXPECT_TRUE(full.dropped());
  EXPECT_FALSE(full.send("more")) << "a dropped peer takes nothing";

  auto [ours2, theirs2] = connected_pair();
  const auto start = std::chrono::steady_clock::now();
  PeerWriter stuck(std::move(ours2), kPeerWriteQueueBytes, 200ms);
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(stuck.send(big)) << "queued at once, written by the writer's thread";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(eventually([&] { return stuck.dropped(); }));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("mcp-attach: response write failed; dropping connection"), 0u) << log;
}

// The window's requests over a page, as the runner's script tick serves them.
struct WindowPeer {
  explicit WindowPeer(testing::AgentGrants grants = {}) : page(kPage, grants), bridge(make_attach_bridge(state)) {
    auto [ours, theirs] = connected_pair();
    peer.emplace(std::move(theirs));
    session = state.attach(std::make_shared<PeerWriter>(std::move(ours)));
  }
  // The answers to `lines`, one a line.
  std::string serve(const std::vector<std::string>& lines, int answers) {
    for (const std::string& text : lines) state.pending.push({.session = session, .text = text});
    (void)scene::serve_attach_requests(*bridge, page.runtime(), screenshots);
    return read_lines(*peer, answers);
  }

  static constexpr std::string_view kPage = R"(<!doctype html><body><button id="go">go</button>
<input id="q"><script>
document.getElementById("go").addEventListener("click", function () { window.clicked = (window.clicked || 0) + 1; });
</script></body>)";
  testing::ServedPage page;
  AttachState state;
  std::unique_ptr<scene::AgentBridge> bridge;
  std::optional<platform::UserPipeStream> peer;
  std::uint64_t session = 0;
  std::vector<scene::PendingScreenshot> screenshots;
};

TEST(AttachTest, DirectRequestsNeedTheRuntimesEpochAndJsonRpcGoesToTheServer) {
  WindowPeer window;
  const std::string epoch = std::to_string(window.page.runtime().runtime_id);
  const std::string go = window.page.node("go");
  std::string answers = window.serve({R"({"id":1,"agentUi":"click","arguments":{"nodeId":"5"}})",
                                      R"({"id":2,"agentUi":"snapshot"})",
                                      R"({"id":3,"agentUi":"click","epoch":)" + epoch + R"(,"arguments":{"nodeId":")" +
                                          go + R"("}})",
                                      R"({"jsonrpc":"2.0","id":4,"method":"ping"})",
                                      R"({"id":5,"agentUi":"screenshot","epoch":)" + epoch + "}"},
                                     4);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    std::size_t at = 0;
    while (at < answers.size()) {
      const std::size_t end = answers.find('\n', at);
      split.push_back(answers.substr(at, end - at));
      at = end + 1;
    }
    return split;
  }();
  ASSERT_EQ(lines.size(), 4u) << answers;
  EXPECT_EQ(lines[0],
            R"({"id":1,"ok":false,"error":{"code":"stale_snapshot","message":"take a fresh UI snapshot before acting"}})");
  EXPECT_TRUE(lines[1].starts_with(R"({"id":2,"ok":true,"output":{"focused":)")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(R"(,"epoch":)" + epoch + "}}")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with(R"({"id":3,"ok":true,"output":{"clicked":")" + go)) << lines[2];
  EXPECT_EQ(window.page.js("window.clicked"), "1");
  EXPECT_EQ(lines[3], R"({"jsonrpc":"2.0","id":4,"result":{}})");
  ASSERT_EQ(window.screenshots.size(), 1u) << "held for the next frame";
  EXPECT_EQ(window.screenshots[0].session, window.session);
}

TEST(AttachTest, ASessionWithoutTheOperateScopeIsDeniedTheDirectToolsToo) {
  WindowPeer window({.agent_ui = true, .scopes = std::vector<std::string>{"data.read"}});
  const std::string epoch = std::to_string(window.page.runtime().runtime_id);
  const std::string answers =
      window.serve({R"({"id":1,"agentUi":"snapshot"})", R"({"id":2,"agentUi":"screenshot","epoch":)" + epoch + "}"}, 2);
  const std::string denied = R"(,"ok":false,"error":{"code":"access_denied","message":)" +
                             scene::json_quote(scene::kUiOperateDenied) + "}}";
  EXPECT_EQ(answers, R"({"id":1)" + denied + "\n" + R"({"id":2)" + denied + "\n");
  EXPECT_TRUE(window.screenshots.empty());

  WindowPeer off({.agent_ui = false});
  EXPECT_EQ(off.serve({R"({"id":1,"agentUi":"snapshot"})"}, 1),
            R"({"id":1,"ok":false,"error":{"code":"access_denied","message":"agent UI is disabled for this app session"}})"
            "\n");
}

TEST(AttachTest, AssistiveActionsRunOnThePageAndLogNoValue) {
  WindowPeer window;
  const std::string q = window.page.node("q");
  const base::testing::ShownProgress shown{"a11y"};  // a dispatched action's line is progress
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(scene::serve_at_actions(window.bridge.get(), &window.page.runtime(),
                                      {{scene::AtAction::Kind::SetValue, q, "secret words"},
                                       {scene::AtAction::Kind::Click, window.page.node("go"), ""}}));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("secret"), std::string::npos) << log;
  EXPECT_NE(log.find("[a11y] AT action set_value(" + q + ") dispatched: value set on node " + q), std::string::npos)
      << log;
  EXPECT_EQ(window.page.js("document.getElementById('q').value"), "secret words");
  EXPECT_EQ(window.page.js("window.clicked"), "1");
}

}  // namespace
}  // namespace morva::mcp
