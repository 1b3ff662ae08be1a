// The MCP client against the stock MCP TypeScript SDK's server over Streamable HTTP: a real peer's sessions,
// event-stream answers and listening stream. The SDK is installed from its lock file into the build on first use.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host-functions/dispatch.h"
#include "host-functions/mcp/catalog.h"
#include "host-functions/mcp/module.h"
#include "host-functions/tests/mcp_peer.h"
#include "morva-base/testing/child_process.h"

namespace morva::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::testing::ChildProcess;
using base::testing::ChildResult;
using base::testing::run_child;
using testing::Json;

// Starts a Node server from the build folder and calls the host.mcp methods on it through
// host_call_envelope, without a script engine. The server script and package files are copied over
// first, the SDK is installed if its folder is missing, and the server then tells its port through
// a file that the test polls. One context serves the calls that follow, so the listing, the tool
// call, the read and the subscription share its MCP state, and the notices are awaited after
// subscribing.
TEST(McpSdkPeerTest, SessionsToolsResourcesAndTheListeningStream) {
  const fs::path folder = fs::path(MORVA_BUILD_DIR) / "mcp-sdk-peer";
  fs::create_directories(folder);
  const fs::path sdk = fs::path(MORVA_SOURCE_DIR) / "morva-mcp/tests/mcp-sdk";
  for (const char* name : {"package.json", "package-lock.json"}) {
    // Overwrites on each run, so an edit in the source tree reaches the build folder.
    fs::copy_file(sdk / name, folder / name, fs::copy_options::overwrite_existing);
  }
  fs::copy_file(fs::path(MORVA_SOURCE_DIR) / "host-functions/tests/sdk_server.mjs", folder / "sdk_server.mjs",
                fs::copy_options::overwrite_existing);
  // The SDK's folder being there counts as installed, so later runs start without npm.
  if (!fs::is_directory(folder / "node_modules/@modelcontextprotocol/sdk")) {
    const ChildResult installed = run_child("npm", {"ci", "--no-audit", "--no-fund", "--silent"}, {}, folder);
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
  }
  // Declared before the server and so destroyed after it: the folder outlasts the process that
  // writes into it.
  base::testing::TempDir scratch;
  const fs::path port_file = scratch.path() / "port";
  ChildProcess server("node", {"sdk_server.mjs", port_file.string()}, {}, folder);
  std::string port;
  // Up to 1000 rounds of 10 ms, so at least ten seconds before giving up.
  for (int i = 0; i < 1000 && port.empty(); ++i) {
    std::this_thread::sleep_for(10ms);
    // While the file is missing or empty the read fails and port stays empty, which keeps the loop
    // going.
    std::ifstream(port_file) >> port;
    // A server that died at start ends the wait at once and shows its error output.
    ASSERT_TRUE(server.running()) << server.err_so_far();
  }
  ASSERT_FALSE(port.empty()) << server.err_so_far();

  HostCallContext context;
  context.granted = std::make_shared<GrantedCapabilities>(GrantedCapabilities{"host.mcp"});
  auto profile = std::make_shared<HostAppProfile>();
  profile->mcp = std::make_shared<const Json>(Json::parse(R"({"sors":[{"id":"notes","endpoint":"http://127.0.0.1:)" +
                                                          port + R"(/mcp","audience":"aud","scopeFamily":"n"}]})"));
  context.profile = profile;
  install_mcp_slot(context, "file:///apps/notes/index.html");
  auto session = std::make_shared<testing::ScriptedSession>();
  session->tokens = {{"aud", "tok"}};
  context.session = session;
  const auto call = [&](std::string_view method, std::string_view args) {
    return Json::parse(host_call_envelope(context, "mcp", method, args));
  };

  const Json tools = call("toolsList", R"({"sorId":"notes"})");
  ASSERT_TRUE(tools["ok"]) << tools.dump();
  ASSERT_EQ(tools["value"].size(), 1u) << tools.dump();
  EXPECT_EQ(tools["value"][0]["name"], "echo");
  // Looks past the bridge into the client kept for this row. The session is copied out, so the
  // lock is held for this statement alone.
  const std::optional<McpSession> negotiated = *egress_client(*context.mcp.state, context.mcp.state->sors[0])->session.lock();
  ASSERT_TRUE(negotiated && negotiated->session_id) << "the SDK hands out a session id";
  EXPECT_EQ(negotiated->protocol_version, "2025-06-18");

  EXPECT_EQ(call("toolsCall", R"({"sorId":"notes","name":"echo","arguments":{}})")["value"]["content"][0]["text"],
            "echoed");
  EXPECT_EQ(call("resourceRead", R"({"sorId":"notes","uri":"note://1"})")["value"]["contents"][0]["text"],
            "first note");
  const Json subscribed = call("resourceSubscribe", R"({"sorId":"notes","uri":"note://1"})");
  ASSERT_TRUE(subscribed["ok"]) << subscribed.dump();

  // The listener's stream carries the SDK's notices.
  Json claims = Json::array();
  // Waits until both signals are in: a resource claim and a revision other than 0. They may come
  // in different rounds, and a claim is handed out once, so claims are gathered across rounds, for
  // about five seconds at least.
  for (int i = 0; i < 500 && (claims.empty() || call("catalogRevision", "{}")["value"] == 0); ++i) {
    std::this_thread::sleep_for(10ms);
    const Json taken = call("takeResourceUpdates", "{}");
    for (const Json& claim : taken["value"]) claims.push_back(claim);
  }
  // One change gives one claim; a duplicate would show up here as a second row.
  EXPECT_EQ(claims.dump(), R"([{"sorId":"notes","uri":"note://1"}])") << server.err_so_far();
  EXPECT_EQ(call("catalogRevision", "{}")["value"], 1) << server.err_so_far();
  const Json catalog = call("catalog", "{}");
  EXPECT_EQ(catalog["value"]["entries"].size(), 2u) << catalog.dump();
}

}  // namespace
}  // namespace morva::host
