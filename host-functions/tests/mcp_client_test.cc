// The MCP client's sessions and methods against the scripted peer: negotiation, renewal of a forgotten session
// with its subscriptions, paging with its guards, and the checks on a tool call's result.
#include <gtest/gtest.h>

#include "host-functions/mcp/client.h"
#include "host-functions/tests/mcp_peer.h"
#include "morva-base/testing/log_capture.h"

namespace morva::host {
namespace {

using testing::Json;
using testing::PeerCall;
using testing::Reply;

// Calls the client's free functions against a scripted peer and judges them by the returned result
// and by the peer's log of what arrived. GoogleTest builds a new fixture per test, so a test's
// first call opens the session with initialize and the initialized notification, and session ids
// start at s-1. Tests steer the peer through on_request, which does not see initialize or
// notifications, so a handshake still works while other requests are made to fail. The session and
// the recorded subscriptions live in the client behind locks, and some tests read them there
// directly.
class McpClientTest : public ::testing::Test {
 protected:
  testing::McpPeer peer_;
  // Built from the peer's address, so peer_ has to stay declared above it. The rule names the
  // Local space because the peer listens on loopback.
  McpClient client_{peer_.url(), McpEgressRule{net::AddressSpace::Local}};
  Bearer bearer_ = std::string("tok");
};

TEST_F(McpClientTest, TheNegotiatedVersionAndSessionGoWithEveryLaterRequest) {
  peer_.protocol_version = "2025-03-26";
  // No initialize is asked for here: the first call made without a session runs the handshake
  // itself, which is why three requests arrive.
  ASSERT_TRUE(call_with_session(client_, "resources/read", Json::object(), bearer_));
  const std::vector<PeerCall> calls = peer_.calls();
  ASSERT_EQ(peer_.log(), (std::vector<std::string>{"initialize", "notifications/initialized", "resources/read"}));
  EXPECT_EQ(calls[0].id, 1);
  EXPECT_EQ(base::json::to_text(calls[0].params),
            R"({"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"host-functions","version":"0.1.0"}})");
  // Nothing is negotiated yet when initialize goes out, so it carries neither header.
  EXPECT_EQ(calls[0].request.header("Mcp-Session-Id"), "");
  EXPECT_EQ(calls[0].request.header("MCP-Protocol-Version"), "");
  EXPECT_FALSE(calls[1].request.body.find("\"id\"") != std::string::npos) << "a notification carries no id";
  // The notification used up no id, so the request after initialize (1) gets 2.
  EXPECT_EQ(calls[2].id, 2);
  for (const PeerCall& call : {calls[1], calls[2]}) {
    // The client offered 2025-06-18 in initialize; what counts afterwards is the server's answer,
    // here an older version the client also accepts.
    EXPECT_EQ(call.request.header("MCP-Protocol-Version"), "2025-03-26");
    EXPECT_EQ(call.request.header("Mcp-Session-Id"), "s-1");
    EXPECT_EQ(call.request.header("Authorization"), "Bearer tok");
  }
}

TEST_F(McpClientTest, AnUnsupportedVersionStoresNoSession) {
  peer_.protocol_version = "2024-11-05";
  const McpResult<McpSession> session = mcp_initialize(client_, bearer_);
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().to_string(),
            "MCP protocol violation: server negotiated unsupported protocol version '2024-11-05'");
  // lock() gives access to an optional session, and the star reaches that optional. It has to be
  // empty, or later calls would run on a version the client refused.
  EXPECT_FALSE(*client_.session.lock());
  // The version is checked before the initialized notification, so the handshake stops after one
  // request.
  EXPECT_EQ(peer_.log(), std::vector<std::string>{"initialize"});
}

TEST_F(McpClientTest, AForgottenSessionIsRenewedOnceWithItsSubscriptions) {
  ASSERT_TRUE(mcp_resources_subscribe(client_, "crm://a", bearer_));
  ASSERT_TRUE(mcp_resources_subscribe(client_, "crm://b", bearer_));
  // A failed subscription is not recorded.
  peer_.on_request = [](const PeerCall&) { return Reply{500, {}, ""}; };
  // The 500 keeps this uri out of the record, so the renewal below must replay two subscriptions
  // and not three.
  ASSERT_FALSE(mcp_resources_subscribe(client_, "crm://never", bearer_));
  EXPECT_EQ(client_.subscriptions.lock()->size(), 2u);

  // The server forgets s-1; the retried request on s-2 succeeds.
  peer_.on_request = [](const PeerCall& call) {
    // The header tells the two sessions apart. The peer answers the second initialize itself and
    // counts its id up to s-2, so requests on the new session take the other branch.
    if (call.request.header("Mcp-Session-Id") == "s-1") return Reply{404, {}, ""};
    return testing::json_reply(call.id, Json::object({{"contents", Json::array()}}));
  };
  // Marks the end of the log so far, so the comparison below sees just what the one read caused.
  const std::size_t before = peer_.log().size();
  const McpResult<Json> read = mcp_resources_read(client_, "crm://a", bearer_);
  ASSERT_TRUE(read) << read.error().to_string();
  const std::vector<std::string> log = peer_.log();
  // The order matters: the refused read, a new handshake, both subscriptions on the new session,
  // and last the read again.
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
            (std::vector<std::string>{"resources/read", "initialize", "notifications/initialized", "resources/subscribe",
                                      "resources/subscribe", "resources/read"}));

  // A second 404 reaches the caller.
  peer_.on_request = [](const PeerCall&) { return Reply{404, {}, ""}; };
  // Must exist before the read, since the warning is written while the session is being renewed.
  base::testing::LogCapture warnings("host_functions::mcp::client");
  // The handshake succeeds once more, but the replayed subscriptions and the repeated read meet
  // 404. The failed replays are just logged; the error returned is that of the read.
  const McpResult<Json> again = mcp_resources_read(client_, "crm://a", bearer_);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is_http(404));
  EXPECT_NE(warnings.text().find("MCP: could not restore subscription to 'crm://a' on the new session (MCP endpoint "
                                 "returned HTTP 404: Not Found); updates for it will not arrive"),
            std::string::npos)
      << warnings.text();
}

TEST_F(McpClientTest, WithoutASessionIdA404IsNotRenewed) {
  // The peer now leaves the Mcp-Session-Id header out of its initialize reply.
  peer_.sessions = false;
  peer_.on_request = [](const PeerCall&) { return Reply{404, {}, ""}; };
  const McpResult<Json> read = mcp_resources_read(client_, "crm://a", bearer_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "MCP endpoint returned HTTP 404: Not Found");
  // A 404 means a forgotten session just when an id was sent. Without one it is an ordinary
  // failure, so no second handshake follows.
  EXPECT_EQ(peer_.count("initialize"), 1u);
  EXPECT_EQ(peer_.calls().back().request.header("Mcp-Session-Id"), "");
}

TEST_F(McpClientTest, ToolListPaging) {
  struct Case {
    const char* name;
    std::vector<Json> next_cursors;  // what each page answers; its tool is named after the page
    std::string outcome;
  };
  // In the third case the requests carry no cursor, then a, then b. The answer to b names a again,
  // and since earlier cursors are remembered, not just the last one, the listing fails there
  // instead of circling.
  const Case cases[] = {
      {"cursors a, b, then none", {"a", "b", nullptr}, R"(["p0","p1","p2"])"},
      {"a null cursor ends too", {"a", nullptr}, R"(["p0","p1"])"},
      {"a cursor seen two pages back", {"a", "b", "a"}, "MCP protocol violation: tools/list pagination repeats cursor 'a'"},
      {"a cursor that is no text", {5}, "MCP protocol violation: tools/list nextCursor is not a string: 5"},
  };
  for (const Case& c : cases) {
    // A client per case keeps the cases apart, though they share the peer.
    McpClient client(peer_.url(), McpEgressRule{net::AddressSpace::Local});
    std::vector<Json> sent_cursors;
    peer_.on_request = [&](const PeerCall& call) {
      // Taken before the push, so the first request is page 0 and its tool is p0.
      const std::size_t page = sent_cursors.size();
      // A request without a cursor is noted as null, which the check on the first page relies on.
      sent_cursors.push_back(call.params.contains("cursor") ? call.params["cursor"] : Json());
      Json result = Json::object({{"tools", Json::array({Json::object({{"name", "p" + std::to_string(page)}})})}});
      if (page < c.next_cursors.size() && !c.next_cursors[page].is_null()) result["nextCursor"] = c.next_cursors[page];
      // A null entry is sent as an explicit JSON null, which is not the same on the wire as
      // leaving the key out.
      if (page < c.next_cursors.size() && c.next_cursors[page].is_null()) result["nextCursor"] = nullptr;
      return testing::json_reply(call.id, result);
    };
    const McpResult<std::vector<Json>> tools = mcp_tools_list(client, bearer_);
    std::string got;
    if (tools) {
      Json names = Json::array();
      for (const Json& tool : *tools) names.push_back(tool["name"]);
      got = base::json::to_text(names);
    } else {
      got = tools.error().to_string();
    }
    EXPECT_EQ(got, c.outcome) << c.name;
    EXPECT_TRUE(sent_cursors.at(0).is_null()) << "the first page asks without a cursor";
    // The numeric cursor fails the listing after one request, so that case has no second one to
    // look at.
    if (sent_cursors.size() > 1) {
      EXPECT_EQ(sent_cursors.at(1), "a") << c.name;
    }
  }
}

TEST_F(McpClientTest, AServerWhoseCursorsNeverRepeatIsCutOff) {
  int page = 0;
  peer_.on_request = [&](const PeerCall& call) {
    ++page;
    // The cursors run "1", "2", "3" and so on, so the check for repeats cannot end this listing
    // and the page limit has to.
    return testing::json_reply(call.id, Json::object({{"tools", Json::array()}, {"nextCursor", std::to_string(page)}}));
  };
  const McpResult<std::vector<Json>> tools = mcp_tools_list(client_, bearer_);
  ASSERT_FALSE(tools);
  EXPECT_EQ(tools.error().to_string(), "MCP protocol violation: tools/list pagination exceeds 100 pages");
  // The limit falls before a request: 100 pages are fetched and a 101st is not asked for.
  EXPECT_EQ(page, 100);
}

TEST_F(McpClientTest, AToolCallsResultIsChecked) {
  struct Case {
    const char* result;
    std::string outcome;  // "error=<bool>" or the failure
  };
  // A missing isError counts as false, but one that is present must be a boolean: neither the text
  // "true" nor null is read as a value.
  const Case cases[] = {
      {R"({"content":[{"type":"text","text":"x"}],"isError":true})", "error=true"},
      {R"({"content":[],"structuredContent":{"n":1}})", "error=false"},
      {R"({"content":[],"isError":"true"})", "MCP protocol violation: tools/call isError is not a boolean"},
      {R"({"content":[],"isError":null})", "MCP protocol violation: tools/call isError is not a boolean"},
      {R"({"content":{}})", "MCP protocol violation: tools/call result has no content array"},
  };
  for (const Case& c : cases) {
    peer_.on_request = [&](const PeerCall& call) { return testing::json_reply(call.id, Json::parse(c.result)); };
    const McpResult<ToolCallResult> called = mcp_tools_call(client_, "echo", Json::object({{"a", 1}}), bearer_);
    EXPECT_EQ(called ? "error=" + std::string(called->is_error ? "true" : "false") : called.error().to_string(),
              c.outcome)
        << c.result;
    if (called) {
      // The result is handed on whole, structuredContent included, and with its keys in the
      // server's order: "type" stays ahead of "text".
      EXPECT_EQ(base::json::to_text(called->result), c.result);
    }
  }
  EXPECT_EQ(base::json::to_text(peer_.calls().back().params), R"({"name":"echo","arguments":{"a":1}})");
}

TEST_F(McpClientTest, AJsonRpcErrorIsAServerError) {
  peer_.on_request = [](const PeerCall& call) {
    // Written by hand because json_reply can only build a result. The id is echoed, as a reply
    // with another id would not be taken as the answer, and the HTTP status is 200, so the failure
    // lies in the body alone.
    return Reply{200, {{"Content-Type", "application/json"}},
                 R"({"jsonrpc":"2.0","id":)" + base::json::to_text(call.id) +
                     R"(,"error":{"code":-32601,"message":"no such method"}})"};
  };
  const McpResult<Json> read = mcp_resources_read(client_, "crm://a", bearer_);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "MCP server error -32601: no such method");
  EXPECT_TRUE(*client_.session.lock()) << "a server error leaves the session";
}

}  // namespace
}  // namespace morva::host
