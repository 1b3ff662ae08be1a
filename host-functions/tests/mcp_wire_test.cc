// The MCP client's wire layer against a loopback server: the event decoder, one exchange's framings and failures,
// and the listening stream's signals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host-functions/mcp/listen.h"
#include "host-functions/mcp/sse.h"
#include "host-functions/mcp/wire.h"
#include "host-functions/tests/mcp_peer.h"
#include "morva-base/testing/log_capture.h"

namespace morva::host {
namespace {

using namespace std::chrono_literals;
using net::testing::LoopbackServer;
using testing::Json;
using testing::Reply;
using testing::SeenRequest;

// Feeds the chunks one after the other and gives every payload they completed.
std::vector<std::string> decode(SseDecoder& decoder, const std::vector<std::string>& chunks) {
  std::vector<std::string> payloads;
  for (const std::string& chunk : chunks) {
    // Holds just the payloads that this chunk completed; an unfinished line or event stays in the
    // decoder for the next one.
    base::Result<std::vector<std::string>> got = parse_sse_event(decoder, chunk);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(got) << got.error().message();
    if (got) payloads.insert(payloads.end(), got->begin(), got->end());
  }
  return payloads;
}

TEST(SseDecoderTest, LinesFieldsAndEvents) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> payloads;
  };
  // In the first case the CR that ends the first chunk is not yet known to stand alone. The LF
  // opening the next chunk belongs to it, and the CR LF after that is the blank line that
  // completes the event x. Taking that LF as a line of its own would already end the event there.
  // In the lone-CR case the last CR waits in the same way until the colon arrives.
  const Case cases[] = {
      {"a CR ending one chunk and the LF starting the next are one line", {"data: x\r", "\n\r\n"}, {"x"}},
      {"data lines join with line feeds", {"data: a\ndata: b\n\n"}, {"a\nb"}},
      {"one space after the colon goes, a second stays", {"data:  x\n\n"}, {" x"}},
      {"no space after the colon keeps the value whole", {"data:x\n\n"}, {"x"}},
      {"a comment gives nothing", {": keep-alive\n\n"}, {}},
      {"lone CRs end lines, once the next byte shows no LF", {"data: a\rdata: b\r\r", ": next\n"}, {"a\nb"}},
      {"a field without a colon is a name with no value", {"data\n\n"}, {""}},
      {"events and ids are ignored", {"event: x\nid: 7\ndata: y\n\n"}, {"y"}},
      {"an unfinished event waits", {"data: a\n", "data: b\n"}, {}},
  };
  for (const Case& c : cases) {
    // A decoder per case, since half-read lines and events stay in it.
    SseDecoder decoder;
    EXPECT_EQ(decode(decoder, c.chunks), c.payloads) << c.name;
  }
}

TEST(SseDecoderTest, RetryKeepsTheLastValidValue) {
  SseDecoder decoder;
  (void)decode(decoder, {"retry: 1500\n"});
  // The value counts as soon as its line ends; no blank line is needed.
  EXPECT_EQ(decoder.retry, 1500ms);
  (void)decode(decoder, {"retry: 10s\n", "retry:\n", "retry: -5\n"});
  // A unit, an empty value and a sign are all refused, and a refused value leaves the earlier one
  // standing instead of clearing it.
  EXPECT_EQ(decoder.retry, 1500ms);
}

TEST(SseDecoderTest, AnEndlessLineOrEventIsRefused) {
  SseDecoder line;
  // One half fits the bound and two do not: 16777216 / 2 + 1 is 8388609, and twice that is
  // 16777218.
  const std::string half(kMaxSseEventBytes / 2 + 1, 'x');
  ASSERT_TRUE(parse_sse_event(line, "data: " + half));
  // No line end has come yet, so the bound must hold for a line still being read, or a peer could
  // make the buffer grow without end.
  const base::Result<std::vector<std::string>> over = parse_sse_event(line, half);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "SSE event exceeds 16777216 bytes");

  // Here the lines do end and either one fits by itself; it is the data collected for the
  // unfinished event that goes over the bound.
  SseDecoder event;
  ASSERT_TRUE(parse_sse_event(event, "data: " + half + "\n"));
  EXPECT_FALSE(parse_sse_event(event, "data: " + half + "\n"));
}

TEST(JsonRpcTest, ARepliesIsRecognisedByItsOwnId) {
  // Looks for the reply to request 7; an empty return means the message is something else.
  const auto reply = [](std::string_view text) { return jsonrpc_reply_result(Json::parse(text), 7); };
  EXPECT_FALSE(reply(R"({"id":"7","result":{}})")) << "a text id is another id";
  EXPECT_FALSE(reply(R"({"id":8,"result":{}})"));
  // The right id is not enough: a reply needs a result or an error.
  EXPECT_FALSE(reply(R"({"id":7})"));
  EXPECT_FALSE(reply(R"({"method":"ping"})"));
  // When both are present the error wins, so a failure is not hidden by an empty result.
  const auto both = reply(R"({"id":7,"result":{},"error":{"code":-32000,"message":"no"}})");
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->is_error);
  EXPECT_EQ(both->code, -32000);
  // An error object without its fields is still the reply to this request. The code becomes 0 and
  // a fixed text stands in for the message, so the caller gets a failure instead of waiting on.
  const auto malformed = reply(R"({"id":7,"error":{}})");
  ASSERT_TRUE(malformed);
  EXPECT_EQ(McpError::server(malformed->code, malformed->message).to_string(),
            "MCP server error 0: server returned a malformed error object");
  // Empty params are written out as {} and not left away; the notification below differs just in
  // having no id.
  EXPECT_EQ(base::json::to_text(jsonrpc_request(3, "tools/list", Json::object())),
            R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{}})");
  EXPECT_EQ(base::json::to_text(jsonrpc_notification("notifications/initialized", Json::object())),
            R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{}})");
}

// Sends one request per post() to a server that answers with whatever reply_ holds at that moment,
// so a test sets reply_ first and then posts. The server's handler reads reply_, which is
// therefore declared first and destroyed last.
class ExchangeTest : public ::testing::Test {
 protected:
  McpResult<ExchangeOutcome> post(bool expects_reply = true, std::optional<McpSession> session = std::nullopt) {
    ExchangeRequest request;
    request.endpoint = server_.url("/mcp");
    request.body = jsonrpc_request(7, "tools/list", Json::object());
    request.expects_reply = expects_reply;
    // The same id as in the body: the body tells the server, this field tells the exchange which
    // reply to wait for.
    request.id = 7;
    request.session = std::move(session);
    request.authorization = "Bearer tok";
    // The server is on loopback, so the request must come from the Local space to pass the egress
    // guard.
    request.egress.document_space = net::AddressSpace::Local;
    return mcp_exchange(request);
  }
  std::string error_of(const McpResult<ExchangeOutcome>& outcome) {
    // A call that succeeds where an error was expected shows up as "<success>" in the failed
    // comparison.
    return outcome ? "<success>" : outcome.error().to_string();
  }

  Reply reply_;
  LoopbackServer server_{[this](const SeenRequest&) { return reply_; }};
};

TEST_F(ExchangeTest, TheRequestCarriesOnlyItsOwnHeadersInOrder) {
  reply_ = testing::json_reply(7, Json::object());
  // The session supplies the last two headers expected below, its id before its version.
  ASSERT_TRUE(post(true, McpSession{"2025-03-26", "abc"}));
  const SeenRequest sent = server_.requests().at(0);
  std::vector<std::string> names;
  for (const auto& [name, value] : sent.headers) {
    // These two belong to HTTP itself. Any other header counts, so one added by the HTTP library
    // would fail the comparison, as would a change of order.
    if (name != "Host" && name != "Content-Length") names.push_back(name + ": " + value);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Accept: application/json, text/event-stream",
                                             "Content-Type: application/json", "Authorization: Bearer tok",
                                             "Mcp-Session-Id: abc", "MCP-Protocol-Version: 2025-03-26"}));
  EXPECT_EQ(sent.body, R"({"jsonrpc":"2.0","id":7,"method":"tools/list","params":{}})");
}

TEST_F(ExchangeTest, FramingsAndStatuses) {
  const Json reply7 = Json::parse(R"({"jsonrpc":"2.0","id":7,"result":{"ok":1}})");
  const Json notice = Json::parse(R"({"jsonrpc":"2.0","method":"notifications/progress","params":{}})");
  // Has an id and a method, so it is a request by the server and must not be taken for the reply.
  const Json server_request = Json::parse(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  // Same id as the real reply but another result: if the exchange read on past the first reply,
  // the outcome would be {"ok":2}.
  const Json later = Json::parse(R"({"jsonrpc":"2.0","id":7,"result":{"ok":2}})");
  struct Case {
    const char* name;
    Reply reply;
    std::string outcome;  // the reply's result as text, or the error
  };
  const std::string json7 = base::json::to_text(reply7);
  // Parameters after the media type are ignored, but its letters must be lower case. For a failing
  // status the text comes from the first source that has one: the message in a JSON error body,
  // then the plain body, then the status's reason phrase, and last "no status text".
  const Case cases[] = {
      {"charset parameter", {200, {{"Content-Type", "application/json; charset=utf-8"}}, json7}, R"({"ok":1})"},
      {"capitals", {200, {{"Content-Type", "APPLICATION/JSON"}}, json7},
       "MCP protocol violation: response framing 'APPLICATION/JSON' is neither JSON nor an event stream"},
      {"no type", {200, {}, json7}, "MCP protocol violation: response framing '' is neither JSON nor an event stream"},
      {"interleaved events", testing::sse_reply({notice, server_request, reply7, later}), R"({"ok":1})"},
      {"stream without the reply", testing::sse_reply({notice}),
       "MCP protocol violation: event stream ended without a reply to request 7"},
      {"event not JSON", {200, {{"Content-Type", "text/event-stream"}}, "data: {\n\n"},
       "MCP protocol violation: SSE event is not JSON-RPC: "},
      {"JSON for another id", {200, {{"Content-Type", "application/json"}}, R"({"id":8,"result":{}})"},
       "MCP protocol violation: JSON response body is not the reply to request 7"},
      {"JSON unreadable", {200, {{"Content-Type", "application/json"}}, "{"},
       "MCP protocol violation: response body is not JSON: "},
      {"error message", {500, {}, R"({"error":{"message":"boom"}})"}, "MCP endpoint returned HTTP 500: boom"},
      {"plain body", {502, {}, "gateway down"}, "MCP endpoint returned HTTP 502: gateway down"},
      {"reason phrase", {503, {}, ""}, "MCP endpoint returned HTTP 503: Service Unavailable"},
      {"no reason phrase", {599, {}, ""}, "MCP endpoint returned HTTP 599: no status text"},
      {"a redirect is not followed", {302, {{"Location", "https://elsewhere.test/"}}, ""},
       "MCP endpoint returned HTTP 302: Found"},
  };
  for (const Case& c : cases) {
    reply_ = c.reply;
    const McpResult<ExchangeOutcome> outcome = post();
    const std::string got = outcome ? base::json::to_text(outcome->reply.result) : error_of(outcome);
    // Compares just the beginning, because the cases that end in a colon are followed by the JSON
    // parser's own wording.
    EXPECT_EQ(got.substr(0, c.outcome.size()), c.outcome) << c.name << ": " << got;
  }
}

TEST_F(ExchangeTest, AnEventStreamSplitAcrossPiecesStillGivesItsReply) {
  reply_ = Reply{200, {{"Content-Type", "text/event-stream"}, {"Mcp-Session-Id", "fresh"}}, ""};
  // The cuts fall inside the JSON and between a CR and its LF. The last piece supplies that LF and
  // the blank line, and only then is the event complete.
  reply_.pieces = {{"data: {\"jsonrpc\":\"2.0\",", 0ms}, {"\"id\":7,\"result\":{\"n\":3}}\r", 30ms}, {"\n\r\n", 30ms}};
  reply_.hold = 10s;  // the reply ends the exchange, not the server
  const McpResult<ExchangeOutcome> outcome = post();
  ASSERT_TRUE(outcome) << error_of(outcome);
  EXPECT_EQ(base::json::to_text(outcome->reply.result), R"({"n":3})");
  // The session id is taken from the headers of an event stream too.
  EXPECT_EQ(outcome->captured_session_id, "fresh");
}

TEST_F(ExchangeTest, ANotificationSucceedsUnreadAndABodyHasABound) {
  // HTML would be refused as the framing of a reply. No reply is expected to a notification, so a
  // success status is enough and neither type nor body matters.
  reply_ = Reply{202, {{"Content-Type", "text/html"}}, "<p>accepted</p>"};
  const McpResult<ExchangeOutcome> accepted = post(false);
  ASSERT_TRUE(accepted) << error_of(accepted);
  // The answer had no session header, so nothing is captured.
  EXPECT_FALSE(accepted->captured_session_id);

  // One byte more than allowed. The error names the size and not bad JSON, so the bound applies
  // before the body is parsed.
  reply_ = Reply{200, {{"Content-Type", "application/json"}}, std::string(kMaxMcpBodyBytes + 1, ' ')};
  EXPECT_EQ(error_of(post()), "MCP protocol violation: response body exceeds 16777216 bytes");
}

TEST(ExchangeEgressTest, TheGuardKeepsRequestsOutOfMorePrivateSpaces) {
  // Would give a valid reply to request 1, so the guard is what makes this exchange fail.
  LoopbackServer server([](const SeenRequest&) { return testing::json_reply(1, Json::object()); });
  ExchangeRequest request;
  request.endpoint = server.url("/mcp");
  request.body = jsonrpc_request(1, "ping", Json::object());
  request.id = 1;
  // A public document asking a loopback address is the move towards a more private space that the
  // guard forbids.
  request.egress.document_space = net::AddressSpace::Public;
  const McpResult<ExchangeOutcome> refused = mcp_exchange(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(),
            "MCP transport failure: fetch from Public to more-private Local address space is forbidden");
  // The refusal comes before anything is sent, not after the answer is in.
  EXPECT_TRUE(server.requests().empty());
}

// Runs one listening stream per listen() call against the peer's GET handler. The call blocks
// until the stream ends or stop_ is set; what the notices meant is then read from signals_, and
// the return value holds the server's retry time or the error.
class ListenTest : public ::testing::Test {
 protected:
  McpResult<std::optional<std::chrono::milliseconds>> listen() {
    // Positional values, so they must follow the order of ListenRequest's fields. The session is
    // made up and handed in ready, so no initialize comes before the GET.
    return mcp_listen(ListenRequest{peer_.url(), 30s, McpSession{"2025-06-18", "s-9"}, "Bearer tok", stop_, "crm",
                                    signals_, McpEgressRule{net::AddressSpace::Local}});
  }
  static Json notice(std::string_view method, const Json& params = Json::object()) {
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["method"] = method;
    message["params"] = params;
    return message;
  }
  static Json updated(const std::string& uri) { return notice("notifications/resources/updated", {{"uri", uri}}); }

  testing::McpPeer peer_;
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<McpSignals> signals_ = std::make_shared<McpSignals>();
};

TEST_F(ListenTest, NoticesBecomeSignalsAndTheRetryComesBack) {
  peer_.on_get = [](const SeenRequest&) {
    std::vector<Json> events = {notice("notifications/tools/list_changed"), notice("notifications/tools/list_changed"),
                                notice("ping"), updated("crm://a"), updated("crm://a"), updated("crm://b")};
    Reply reply = testing::sse_reply(events);
    // Put in front of the first event's data, so the retry line arrives as one more field of that
    // event.
    reply.body = "retry: 1500\n" + reply.body;
    return reply;
  };
  const auto outcome = listen();
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  // The server closing the stream is a normal end, and the retry time it named is handed to the
  // caller.
  EXPECT_EQ(*outcome, 1500ms);
  EXPECT_EQ(signals_->revision(), 2u);
  EXPECT_TRUE(signals_->take_stale("crm"));
  EXPECT_FALSE(signals_->take_stale("crm")) << "stale once";
  EXPECT_EQ(signals_->take_resource_updates(),
            (std::vector<ResourceClaim>{{"crm", "crm://a"}, {"crm", "crm://b"}}));
  EXPECT_TRUE(signals_->take_resource_updates().empty());
  // The GET is the first entry because listening makes no handshake of its own.
  const SeenRequest get = peer_.calls().at(0).request;
  EXPECT_EQ(get.header("Accept"), "text/event-stream");
  EXPECT_EQ(get.header("Authorization"), "Bearer tok");
  EXPECT_EQ(get.header("Mcp-Session-Id"), "s-9");
  EXPECT_EQ(get.header("MCP-Protocol-Version"), "2025-06-18");
}

TEST_F(ListenTest, RefusalsAndFramings) {
  const std::pair<Reply, std::string> cases[] = {
      {Reply{405, {}, ""}, "MCP endpoint returned HTTP 405: Method Not Allowed"},
      {Reply{401, {}, ""}, "MCP endpoint returned HTTP 401: Unauthorized"},
      {Reply{200, {{"Content-Type", "application/json"}}, "{}"},
       "MCP protocol violation: listening stream answered with framing 'application/json', not an event stream"},
      {Reply{200, {{"Content-Type", "text/event-stream"}}, "data: nope\n\n"},
       "MCP protocol violation: SSE event is not JSON-RPC: "},
  };
  for (const auto& [reply, text] : cases) {
    // Copies the reply into the handler, so it does not hang on the loop variable.
    peer_.on_get = [reply = reply](const SeenRequest&) { return reply; };
    const auto outcome = listen();
    ASSERT_FALSE(outcome) << text;
    // The last case ends in the JSON parser's wording, so the beginning alone is compared.
    EXPECT_EQ(outcome.error().to_string().substr(0, text.size()), text);
  }
}

TEST_F(ListenTest, TheStopFlagEndsAnOpenStream) {
  peer_.on_get = [](const SeenRequest&) {
    Reply reply{200, {{"Content-Type", "text/event-stream"}}, ""};
    // Sends the retry time at once and then holds the stream open without data, so a listener that
    // looked at the flag just when data came would wait out the thirty seconds.
    reply.pieces = {{"retry: 700\n\n", 0ms}};
    reply.hold = 30s;
    return reply;
  };
  // Needs a thread of its own, since listen() blocks this one.
  std::thread stopper([this] {
    std::this_thread::sleep_for(200ms);
    stop_->store(true);
  });
  const auto started = std::chrono::steady_clock::now();
  const auto outcome = listen();
  const auto took = std::chrono::steady_clock::now() - started;
  // Joined before the first ASSERT: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole program.
  stopper.join();
  // Being stopped is a success and not an error, and the retry time read so far is still returned.
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_EQ(*outcome, 700ms);
  // Stopped 200 ms in and seen within a quarter second, where the stream itself would have stayed open thirty
  // seconds (the bound leaves room for a loaded machine).
  EXPECT_LT(took, 2s);
}

TEST(McpSignalsTest, EachServerKeepsAtMostSixtyFourClaims) {
  McpSignals signals;
  // Set up before the pushes, since the warning is written during one of them.
  base::testing::LogCapture log("host_functions::mcp::catalog");
  // Queued first and thus the oldest claim overall; it has to survive the overflow of the other
  // server's queue.
  signals.push_resource_update("other", "o://1");
  for (int i = 0; i < 65; ++i) signals.push_resource_update("crm", "crm://" + std::to_string(i));
  // Already waiting, so it adds nothing and pushes nothing out.
  signals.push_resource_update("crm", "crm://64");
  const std::vector<ResourceClaim> claims = signals.take_resource_updates();
  // One claim for other and 64 for crm.
  ASSERT_EQ(claims.size(), 65u);
  EXPECT_EQ(claims.front(), (ResourceClaim{"other", "o://1"}));
  // Of crm's claims, the newest 64 remain in order, starting at 1.
  EXPECT_EQ(claims.at(1), (ResourceClaim{"crm", "crm://1"}));
  EXPECT_EQ(claims.back(), (ResourceClaim{"crm", "crm://64"}));
  EXPECT_NE(log.text().find("MCP: resource-update queue for 'crm' is at its 64 ceiling and nothing is draining it; "
                            "dropped the oldest claim (crm://0)"),
            std::string::npos)
      << log.text();
}

}  // namespace
}  // namespace morva::host
