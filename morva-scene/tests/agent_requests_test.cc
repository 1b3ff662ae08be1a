/*
 * Feeds hand-written request lines, accessibility actions and synthetic images through the scene's
 * agent request code and compares the exact answers. A queued line is either answered at once
 * through write_response or turned into a PendingScreenshot, which gets its answer only once an
 * image of the page exists. The fake bridge is both source and sink of this path: tests fill its
 * queue, serve it, then read back which tools ran, what was written and to which session. The
 * later tests cover the second half, from a captured image to reply texts, through a whole redraw,
 * and into encoded image files.
 */
#include "morva-scene/window/snapshots/agent_requests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "morva-base/json/text.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-scene/page/agent/agent_tools.h"
#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/window/snapshots/image_files.h"
#include "morva-scene/window/snapshots/snapshot.h"

namespace morva::scene {
namespace {

using base::json::Json;

// An attach endpoint over a page whose tools are recorded; its answers are kept with their sessions.
class FakeBridge final : public AgentBridge {
 public:
  // Tests also edit this directly, after queue(), to give one request another session or the
  // oversized flag.
  std::vector<AgentRequest> queued;
  std::vector<std::string> written;
  // Runs parallel to written: sessions[i] is the receiver of written[i], so both are pushed
  // together in write_response.
  std::vector<uint64_t> sessions;  // of each answer written
  std::vector<std::string> tools;  // actions run, and the MCP texts handled
  // Epoch 4 is the current snapshot for these tests, so a request with epoch 4 passes the check
  // and one with epoch 3 is stale.
  AgentUiState state{.enabled = true, .snapshot_epoch = 4, .operate_allowed = true};
  std::optional<std::string> revision;
  std::optional<uint64_t> attached = 1;

  // Lines of session 1.
  void queue(std::vector<std::string> texts) {
    for (std::string& text : texts) queued.push_back({.session = 1, .text = std::move(text)});
  }
  // Leaves the queue empty, so has_requests() turns false and a second serve does not answer the
  // same lines again.
  std::vector<AgentRequest> take_requests() override { return std::exchange(queued, {}); }
  bool has_requests() const override { return !queued.empty(); }
  std::optional<uint64_t> attached_session() const override { return attached; }
  void write_response(uint64_t session, const std::string& text) override {
    sessions.push_back(session);
    written.push_back(text);
  }
  std::optional<std::string> handle_mcp_request(PageRuntimeDriver&, const AgentRequest& request) override {
    tools.push_back("mcp " + (request.oversized ? "<oversized>" : request.text));
    return "mcp-answer";
  }
  AgentUiState ui_state(PageRuntimeDriver&) override { return state; }
  std::expected<Json, AgentToolError> run_ui_tool(PageRuntimeDriver&, std::string_view action,
                                                  const Json& arguments) override {
    // Recorded before the outcome is chosen, so an action that fails still shows up in tools; only
    // a request turned down before it reached the bridge is missing there.
    tools.push_back(std::string(action) + " " + base::json::to_text(arguments));
    if (action == "snapshot") return Json{{"tree", "..."}};
    if (action == "fail") return std::unexpected(AgentToolError{"not_found", "no such node"});
    return Json("done");
  }
  std::optional<std::string> poll_tool_list_revision(PageRuntimeDriver&) override {
    // Hands the revision out once and clears it. A caller that polls with nobody to send to would
    // lose the text, which the test with no attached session relies on.
    return std::exchange(revision, std::nullopt);
  }
  base::Result<std::string> focus(PageRuntimeDriver&, uint32_t node) override { return "focused " + std::to_string(node); }
  base::Result<std::string> click(PageRuntimeDriver&, uint32_t node) override {
    // Node 9 is the one click target that fails; other nodes succeed and echo their number, so a
    // log line shows which node was reached.
    if (node == 9) return base::fail("node 9 is gone");
    return "clicked " + std::to_string(node);
  }
  base::Result<std::string> set_value(PageRuntimeDriver&, uint32_t node, const std::string&) override {
    return "set " + std::to_string(node);
  }
};

// A page runtime the fake bridge is handed (it reads nothing of it).
testing::FakeRuntime& page() {
  static testing::FakeRuntime runtime("page", std::make_shared<std::vector<std::string>>());
  return runtime;
}

// For texts that parse only: the result is dereferenced with no check in between.
Json reply(const std::string& text) { return *base::json::parse_json_text(text); }

TEST(AgentRequestsTest, InWindowRequestsCheckTheirEpochBeforeRunning) {
  FakeBridge bridge;
  std::vector<PendingScreenshot> screenshots;
  // One request for each outcome: a stale click, a snapshot that needs no epoch, a current click,
  // a tool that fails, a current and a stale screenshot, and an agentUi value that is a number
  // instead of an action name.
  bridge.queue({
      R"({"agentUi":"click","id":1,"epoch":3})",
      R"({"agentUi":"snapshot","id":2})",
      R"({"agentUi":"click","id":3,"epoch":4,"arguments":{"node":7}})",
      R"({"agentUi":"fail","id":4,"epoch":4})",
      R"({"agentUi":"screenshot","id":5,"epoch":4})",
      R"({"agentUi":"screenshot","id":6,"epoch":3})",
      R"({"agentUi":7,"epoch":4})",
  });
  // Index 4 is the screenshot with id 5, the one request that is queued and not answered here. The
  // other session number must therefore turn up in screenshots and nowhere in bridge.sessions.
  bridge.queued[4].session = 3;
  EXPECT_TRUE(serve_attach_requests(bridge, page(), screenshots));
  // The click with id 1 is absent because its epoch was refused before the tool ran. Requests
  // without arguments reach the tool as an empty object.
  EXPECT_EQ(bridge.tools, (std::vector<std::string>{"snapshot {}", R"(click {"node":7})", "fail {}"}));
  // Seven requests went in and one became a pending screenshot, which leaves six immediate answers
  // in request order.
  ASSERT_EQ(bridge.written.size(), 6u);
  EXPECT_EQ(bridge.written[0],
            R"({"id":1,"ok":false,"error":{"code":"stale_snapshot","message":"take a fresh UI snapshot before acting"}})");
  // The fake tool returns the tree alone; the epoch 4 in the output is merged in from the bridge's
  // state, so the peer can send it back with its next action.
  EXPECT_EQ(bridge.written[1], R"({"id":2,"ok":true,"output":{"tree":"...","epoch":4}})")
      << "the runtime's epoch";
  EXPECT_EQ(bridge.written[2], R"({"id":3,"ok":true,"output":"done"})");
  EXPECT_EQ(reply(bridge.written[3])["error"]["code"], "not_found");
  EXPECT_EQ(reply(bridge.written[4])["error"]["code"], "stale_snapshot") << "a screenshot of an old snapshot";
  EXPECT_EQ(reply(bridge.written[5])["error"]["code"], "invalid_request");
  EXPECT_EQ(reply(bridge.written[5])["id"], Json(nullptr));
  ASSERT_EQ(screenshots.size(), 1u);
  // Just the id and the agentUi mark are kept, which is enough to choose the reply's shape once
  // the image is there.
  EXPECT_EQ(screenshots[0].request, R"({"agentUi":true,"id":5})");
  EXPECT_EQ(screenshots[0].session, 3u) << "answered to the session that asked";
  EXPECT_EQ(bridge.sessions, std::vector<uint64_t>(6, 1));
}

TEST(AgentRequestsTest, AgentUiOffOrWithoutTheOperateScopeDeniesEverything) {
  for (const bool enabled : {false, true}) {
    FakeBridge bridge;
    bridge.state.enabled = enabled;
    bridge.state.operate_allowed = false;  // off, or on without the "ui.operate" scope
    std::vector<PendingScreenshot> screenshots;
    // The screenshot carries the current epoch, so the missing permission is the one reason left
    // to refuse it.
    bridge.queue({R"({"agentUi":"snapshot","id":1})", R"({"agentUi":"screenshot","id":2,"epoch":4})"});
    (void)serve_attach_requests(bridge, page(), screenshots);
    ASSERT_EQ(bridge.written.size(), 2u);
    for (const std::string& text : bridge.written) EXPECT_EQ(reply(text)["error"]["code"], "access_denied") << text;
    EXPECT_EQ(reply(bridge.written[0])["error"]["message"],
              enabled ? std::string(kUiOperateDenied) : "agent UI is disabled for this app session");
    EXPECT_TRUE(bridge.tools.empty());
    EXPECT_TRUE(screenshots.empty());
  }
}

TEST(AgentRequestsTest, JsonRpcScreenshotsQueueOnlyWhenOperatingIsAllowed) {
  // The call has no id on purpose: the pending entry then holds the JSON text null in place of an
  // id.
  const std::string call = R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"ui:screenshot"}})";
  FakeBridge bridge;
  std::vector<PendingScreenshot> screenshots;
  bridge.queue({call, "not json", R"({"jsonrpc":"2.0","id":8,"method":"tools/list"})"});
  // Pushed by hand since queue() sets only session and text. Its text is empty, and the fake logs
  // a marker for it instead.
  bridge.queued.push_back({.session = 1, .text = "", .oversized = true});
  (void)serve_attach_requests(bridge, page(), screenshots);
  ASSERT_EQ(screenshots.size(), 1u);
  EXPECT_EQ(screenshots[0].request, "null") << "a request without id";
  EXPECT_EQ(bridge.tools.size(), 3u) << "the other texts go to the MCP server, unparsable ones included";
  EXPECT_EQ(bridge.tools.back(), "mcp <oversized>");
  EXPECT_EQ(bridge.written, (std::vector<std::string>{"mcp-answer", "mcp-answer", "mcp-answer"}));

  FakeBridge denied;
  denied.state.operate_allowed = false;
  // Without the permission the same call is not queued for a frame but goes to the MCP handler
  // like other JSON-RPC texts, so the refusal is left to that side.
  denied.queue({call});
  std::vector<PendingScreenshot> none;
  (void)serve_attach_requests(denied, page(), none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(denied.tools, (std::vector<std::string>{"mcp " + call}));

  FakeBridge idle;
  EXPECT_FALSE(serve_attach_requests(idle, page(), none)) << "an empty queue needs no frame";
  idle.revision = "revised";
  idle.attached = 5;
  serve_tool_list_revision(idle, page());
  // The second call finds the revision already taken, so it must write nothing and the list below
  // stays at one entry.
  serve_tool_list_revision(idle, page());
  EXPECT_EQ(idle.written, (std::vector<std::string>{"revised"}));
  EXPECT_EQ(idle.sessions, (std::vector<uint64_t>{5}));
  idle.attached.reset();
  idle.revision = "unsent";
  serve_tool_list_revision(idle, page());
  // The attached session has to be looked up before the revision is polled, because polling
  // empties it.
  EXPECT_EQ(idle.revision, "unsent") << "nobody attached: the revision is left for the next peer";
}

TEST(AgentRequestsTest, AccessibilityActionsAreDispatchedOrLogged) {
  FakeBridge bridge;
  // In order: an action that works, one the bridge refuses, one that carries a value, and one
  // whose key is not a number and so cannot name a node.
  const std::vector<AtAction> actions = {
      {AtAction::Kind::Focus, "12", ""},
      {AtAction::Kind::Click, "9", ""},
      {AtAction::Kind::SetValue, "3", "hi"},
      {AtAction::Kind::Click, "x1", ""},
  };
  {
    // Lines for dispatched actions are written only while this object lives, so the block's end
    // also ends them for the checks that follow.
    const base::testing::ShownProgress shown{"a11y"};
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(serve_at_actions(&bridge, &page(), actions));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[a11y] AT action focus(12) dispatched: focused 12\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[a11y] AT action click(9) not dispatched: node 9 is gone\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dispatched: set 3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[a11y] AT action click(x1) not dispatched: invalid node key"), std::string::npos) << log;
  }
  // A dispatched action's line is progress: by default only the actions that failed are written.
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(serve_at_actions(&bridge, &page(), {actions[0], actions[1]}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[a11y] AT action click(9) not dispatched: node 9 is gone\n");

  ::testing::internal::CaptureStderr();
  // A bridge without a page: the action is dropped with a log line and the call reports false.
  EXPECT_FALSE(serve_at_actions(&bridge, nullptr, {actions[0]}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[a11y] dropping AT action focus(12): no live web document to dispatch into\n");
}

RgbaImage checker(uint32_t width, uint32_t height) {
  RgbaImage image{width, height, {}};
  // i counts pixels row by row. Red is 0 for even and 255 for odd pixels, green is i * 7, blue 40
  // and alpha 255; pixel 10, for example, is 0, 70, 40, 255. The buffer ends up with width *
  // height * 4 bytes.
  for (uint32_t i = 0; i < width * height; ++i) {
    const uint8_t v = (i % 2) ? 255 : 0;
    image.pixels.insert(image.pixels.end(), {v, static_cast<uint8_t>(i * 7), 40, 255});
  }
  return image;
}

TEST(AgentRequestsTest, ScreenshotRepliesShareOneCaptureAndKeepTheirShapes) {
  // The stored text decides the shape of the reply: an object with the agentUi mark gets the agent
  // UI form, a bare id or null gets a JSON-RPC response.
  const std::vector<PendingScreenshot> requests = {
      {1, R"({"agentUi":true,"id":"a"})"}, {1, "7"}, {1, "null"}, {1, R"({"agentUi":true})"}};
  const std::vector<std::string> replies = screenshot_replies(requests, checker(3, 2));
  ASSERT_EQ(replies.size(), 4u);
  const Json ui = reply(replies[0]);
  EXPECT_EQ(ui["id"], "a");
  EXPECT_EQ(ui["ok"], true);
  EXPECT_EQ(ui["output"]["width"], 3);
  const std::optional<std::string> png = base::decode_base64_strict(ui["output"]["data"].get<std::string>());
  ASSERT_TRUE(png.has_value());
  // A PNG file starts with the byte 0x89 and has its letters at offsets 1 to 3.
  EXPECT_EQ(png->substr(1, 3), "PNG");
  const Json rpc = reply(replies[1]);
  EXPECT_EQ(rpc["jsonrpc"], "2.0");
  EXPECT_EQ(rpc["id"], 7);
  EXPECT_EQ(rpc["result"]["content"][0]["data"], ui["output"]["data"]);
  EXPECT_EQ(reply(replies[2])["id"], Json(nullptr));
  EXPECT_EQ(reply(replies[3])["id"], Json(nullptr)) << "an agent UI entry without id";

  // A failed capture still answers each request, in the shape it asked for, so no peer is left
  // waiting.
  const std::vector<std::string> failed = screenshot_replies(requests, base::fail("no frame"));
  EXPECT_EQ(failed[0], R"({"id":"a","ok":false,"error":{"code":"screenshot_failed","message":"no frame"}})");
  EXPECT_EQ(failed[1], R"({"jsonrpc":"2.0","id":7,"error":{"code":-32603,"message":"screenshot failed: no frame"}})");
  RgbaImage short_buffer = checker(3, 2);
  // 3 x 2 pixels need 24 bytes and this leaves 23. The size is checked before encoding, and the
  // mismatch comes back as an ordinary error reply.
  short_buffer.pixels.pop_back();
  EXPECT_EQ(reply(screenshot_replies({{1, "1"}}, short_buffer)[0])["error"]["message"],
            "screenshot failed: pixel buffer size mismatch for 3x2");
}

TEST(AgentRequestsTest, APaintedFrameAnswersEveryPendingScreenshotFromOneGrab) {
  testing::FakeRunner runner;
  auto bridge = std::make_unique<FakeBridge>();
  // The state owns the bridge after the move; this plain pointer stays valid as long as
  // runner.state keeps it.
  FakeBridge* endpoint = bridge.get();
  runner.state->agent_bridge = std::move(bridge);
  runner.renderer->last_frame = checker(4, 4);
  endpoint->queue({R"({"agentUi":"screenshot","id":1,"epoch":4})", R"({"agentUi":"screenshot","id":2,"epoch":4})"});
  endpoint->queued[1].session = 2;
  runner.state->serve_agent_requests(&page());
  EXPECT_TRUE(endpoint->written.empty()) << "screenshots wait for the frame";
  runner.state->frame_needed = true;
  runner.state->handle_redraw();
  // Two requests from two sessions share this single grab, and each answer still goes to its own
  // session.
  EXPECT_EQ(runner.renderer->grabs, 1);
  ASSERT_EQ(endpoint->written.size(), 2u);
  EXPECT_EQ(reply(endpoint->written[0])["id"], 1);
  EXPECT_EQ(reply(endpoint->written[1])["id"], 2);
  EXPECT_EQ(endpoint->sessions, (std::vector<uint64_t>{1, 2}));
  // The list has to be emptied with the answers, or the next frame would send them again.
  EXPECT_TRUE(runner.state->pending_screenshots.empty());
}

TEST(ImageFilesTest, EachExtensionWritesItsFormat) {
  const RgbaImage image = checker(5, 3);
  // Each format is recognised by its leading bytes. The ".JPG" entry shows that a leading dot and
  // upper case are accepted.
  const std::pair<const char*, std::string> cases[] = {
      {"png", "\x89PNG"}, {".JPG", "\xFF\xD8\xFF"}, {"jpeg", "\xFF\xD8\xFF"},
      {"gif", "GIF8"},    {"webp", "RIFF"},         {"bmp", "BM"},
  };
  for (const auto& [extension, magic] : cases) {
    auto bytes = encode_image(extension, image);
    ASSERT_TRUE(bytes.has_value()) << extension << ": " << bytes.error().one_line();
    ASSERT_GE(bytes->size(), magic.size());
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(magic.size())), magic)
        << extension;
  }
  auto bmp = encode_image("bmp", image);
  // 54 bytes of headers come before the pixels. A row of 5 pixels takes 15 bytes and is padded to
  // a multiple of 4, so three rows make 48 and the file has 102 bytes.
  EXPECT_EQ(bmp->size(), 54u + 16u * 3u) << "rows of 15 bytes padded to 16";
  // Pixel 10 opens the last row and is stored as blue 40, green 70, red 0, so offset 56 holds 0;
  // in RGB order it would hold 40.
  EXPECT_EQ((*bmp)[54 + 2], 0) << "the bottom row comes first, in BGR order: pixel 10 is even, red 0";
  EXPECT_FALSE(encode_image("txt", image).has_value());

  base::testing::TempDir dir;
  const std::string path = (dir.path() / "x.jpg").string();
  ASSERT_TRUE(write_image_file(path, image).has_value());
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_FALSE(write_image_file((dir.path() / "x.txt").string(), image).has_value());
}

}  // namespace
}  // namespace morva::scene
