// A window's attach endpoint: the demo app launched as a built app under Xvfb, driven by peers on its local socket.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "platform/user_pipe/user_pipe.h"
#include "zuno-shell/tests/test_support.h"

namespace zuno::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::ChildProcess;
using testing::TempDir;

const fs::path kShell = ZUNO_SHELL_EXE;
const fs::path kAgentApp = fs::path(MORVA_SOURCE_DIR) / "zuno-shell/tests/data/agent_app";

// A peer of the endpoint: lines out, answer lines in, each read waiting at most `within`.
class Peer {
 public:
  explicit Peer(platform::UserPipeStream stream) : stream_(std::move(stream)) {}
  // Looks for the socket through this process's own environment, so the test has to set
  // XDG_RUNTIME_DIR here as well as in the shell.
  static std::optional<Peer> connect() {
    auto stream = platform::connect_user_pipe("morva-zuno-demo.sock");
    if (!stream) return std::nullopt;
    return Peer(std::move(*stream));
  }
  // Bytes go out exactly as given, so the caller supplies the line ending. A failed write is
  // recorded, but the test goes on.
  void send(const std::string& bytes) { EXPECT_TRUE(stream_.write_all(bytes)); }
  // The next answer line (the tool-list notifications the app's registrations send are passed over); none when
  // nothing came within `within`, or the connection ended.
  std::optional<std::string> line(std::chrono::milliseconds within = 30s) {
    // One deadline covers the whole call, so notifications that are passed over do not extend the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (true) {
      // The buffer is searched before the socket, because one read can bring several lines. After
      // "A\nB\n" arrives, this call returns "A" and the next returns "B" without reading again.
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string text = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (text == R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})") continue;
        return text;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{.fd = stream_.fd(), .events = POLLIN, .revents = 0};
      // The remaining time is checked first, since poll() takes a negative timeout as "wait
      // forever". A timeout or a poll error returns none without marking the connection as ended.
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char chunk[65536];
      auto got = stream_.read(chunk, sizeof chunk);
      // Zero bytes means that the other side closed. An unfinished line stays in the buffer and is
      // not returned.
      if (!got || *got == 0) {
        ended_ = true;
        return std::nullopt;
      }
      buffer_.append(chunk, *got);
    }
  }
  // Turns true only once line() has read the end of the stream, so call line() first; it tells a
  // closed connection from a mere timeout.
  [[nodiscard]] bool ended() const { return ended_; }

 private:
  platform::UserPipeStream stream_;
  std::string buffer_;
  bool ended_ = false;
};

// Nodes without an htmlId compare as an empty string. ADD_FAILURE is used because the ASSERT
// macros cannot return from a function with a result; the test goes on with "0".
std::string node_with_html_id(const json& snapshot, const std::string& html_id) {
  for (const json& node : snapshot["output"]["nodes"]) {
    if (node.value("htmlId", "") == html_id) return std::to_string(node["id"].get<std::uint64_t>());
  }
  ADD_FAILURE() << "no #" << html_id;
  return "0";
}

TEST(WindowAttachTest, PeersDriveTheWindowOneAtATimeAndOnlyGetTheirOwnAnswers) {
  morva::base::testing::XvfbDisplay x;
  ASSERT_TRUE(x.ok()) << x.error();
  TempDir dir;
  const fs::path runtime = dir.mkdir("runtime");
  ::chmod(runtime.c_str(), 0700);
  const fs::path app = dir.path() / "app";
  // The shell runs on a copy, which leaves the source tree untouched and gives the serving line
  // below a path of this test's own.
  fs::copy(kAgentApp, app, fs::copy_options::recursive);
  // Changes the test's own environment for as long as this object lives, so that Peer::connect()
  // and the shell use the same runtime folder.
  morva::base::testing::ScopedEnv ours({{"XDG_RUNTIME_DIR", runtime.string()}});
  auto env = testing::clean_launch_env();
  env["MORVA_WINDOW_WIDTH"] = "480";
  env["MORVA_WINDOW_HEIGHT"] = "320";
  env["HOME"] = dir.mkdir("home").string();
  env["MORVA_LOG"] = "mcp-attach=info";  // the attach endpoint's lines are progress
  ChildProcess shell(kShell, {app.string()}, env);

  const std::string serving = "[mcp-attach] serving MCP for demo from " + (app / "zuno-package.json").string() + "\n";
  // Waits at most 3000 × 20 ms, or 60 s. Connecting before this line is printed could find no
  // socket yet.
  for (int i = 0; i < 3000 && shell.running() && shell.err_so_far().find(serving) == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_NE(shell.err_so_far().find(serving), std::string::npos) << shell.err_so_far();
  std::optional<Peer> a = Peer::connect();
  ASSERT_TRUE(a);

  // No snapshot has been taken, so the click has no epoch to name and is refused. This request
  // ends in CRLF and the later ones in LF, so both endings are covered.
  a->send(R"({"id":1,"agentUi":"click","arguments":{"nodeId":"5"}})" "\r\n");
  EXPECT_EQ(a->line(),
            R"({"id":1,"ok":false,"error":{"code":"stale_snapshot","message":"take a fresh UI snapshot before acting"}})");
  a->send(R"({"id":2,"agentUi":"snapshot"})" "\n");
  const std::optional<std::string> snapshot_line = a->line();
  ASSERT_TRUE(snapshot_line) << shell.err_so_far();
  const json snapshot = json::parse(*snapshot_line);
  ASSERT_TRUE(snapshot["ok"].get<bool>()) << *snapshot_line;
  const std::string epoch = std::to_string(snapshot["output"]["epoch"].get<std::uint64_t>());
  const std::string go = node_with_html_id(snapshot, "go");

  // Returns the image data, or an empty string when the answer is missing or has no output. The
  // "{}" fallback keeps a missing answer from throwing in the parser.
  const auto screenshot = [&](int id) {
    a->send(R"({"id":)" + std::to_string(id) + R"(,"agentUi":"screenshot","epoch":)" + epoch + "}\n");
    const std::optional<std::string> text = a->line();
    EXPECT_TRUE(text) << shell.err_so_far();
    const json answer = json::parse(text.value_or("{}"));
    EXPECT_EQ(answer.value("ok", false), true) << text.value_or("");
    return answer.contains("output") ? answer["output"].value("data", "") : std::string();
  };
  const std::string before = screenshot(3);
  a->send(R"({"id":4,"agentUi":"click","epoch":)" + epoch + R"(,"arguments":{"nodeId":")" + go + "\"}}\n");
  const std::optional<std::string> clicked = a->line();
  ASSERT_TRUE(clicked);
  EXPECT_EQ(json::parse(*clicked).value("ok", false), true) << *clicked;
  std::string after;
  // The click is answered before its repaint is sure to show, so up to 50 screenshots are taken,
  // with ids 5 to 54, until one differs from the first.
  for (int i = 0; i < 50 && (after.empty() || after == before); ++i) after = screenshot(5 + i);
  EXPECT_FALSE(before.empty());
  EXPECT_NE(after, before) << "the click's green background shows in the next screenshot";

  // A second peer connects at once but is read only after the first leaves; the answer to the first peer's slow
  // call, finished after it left, is not the second peer's.
  std::optional<Peer> b = Peer::connect();
  ASSERT_TRUE(b);
  b->send(R"({"jsonrpc":"2.0","id":"b-ping","method":"ping"})" "\n");
  EXPECT_FALSE(b->line(300ms)) << "nothing until the first peer leaves";
  a->send(R"({"jsonrpc":"2.0","id":"a-busy","method":"tools/call","params":{"name":"demo:busy"}})" "\n");
  // Gives the shell time to start the busy call before its peer leaves, so that the answer comes
  // when nobody is there to take it.
  std::this_thread::sleep_for(50ms);
  a.reset();
  // The ping sent while the first peer was attached is answered now; it was held, not lost.
  EXPECT_EQ(b->line(), R"({"jsonrpc":"2.0","id":"b-ping","result":{}})");
  EXPECT_FALSE(b->line(1s)) << "the busy call's answer went nowhere";

  // Text that is not UTF-8 ends the session.
  b->send("\xff\xfe\n");
  EXPECT_FALSE(b->line());
  // The empty result above could also be a timeout, so this checks that the connection really
  // closed.
  EXPECT_TRUE(b->ended());
  for (int i = 0; i < 500 && shell.err_so_far().find("mcp-attach: peer disconnected") == std::string::npos; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(shell.err_so_far().find("mcp-attach: dropping response; peer no longer attached"), std::string::npos);

  // A peer that never reads while it asks for 200 screenshots is let go; the window goes on serving.
  std::optional<Peer> c = Peer::connect();
  ASSERT_TRUE(c);
  std::string many;
  // The epoch of the first snapshot is used again. Since c never calls line(), the answers pile up
  // unread until the shell's write fails.
  for (int i = 0; i < 200; ++i) many += R"({"id":)" + std::to_string(i) + R"(,"agentUi":"screenshot","epoch":)" + epoch + "}\n";
  c->send(many);
  const std::string dropped = "mcp-attach: response write failed; dropping connection";
  for (int i = 0; i < 3000 && shell.err_so_far().find(dropped) == std::string::npos; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_NE(shell.err_so_far().find(dropped), std::string::npos) << shell.err_so_far();
  c.reset();
  // A new peer that gets its ping answered shows that dropping the last one did not stop the
  // endpoint.
  std::optional<Peer> d = Peer::connect();
  ASSERT_TRUE(d);
  d->send(R"({"jsonrpc":"2.0","id":7,"method":"ping"})" "\n");
  EXPECT_EQ(d->line(), R"({"jsonrpc":"2.0","id":7,"result":{}})") << shell.err_so_far();
  EXPECT_TRUE(shell.running());
}

}  // namespace
}  // namespace zuno::shell
