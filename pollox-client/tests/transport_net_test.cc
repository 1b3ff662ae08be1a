// The two transports against the fake Pollox server on the loopback interface: the WebSocket auth handshake
// and each way it can fail, the event stream's request and its refusal, and the refusal of plain text to any
// other host.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "pollox-client/client.h"
#include "pollox-client/sse_transport.h"
#include "pollox-client/tests/fake_pollox_server.h"
#include "pollox-client/tests/test_support.h"
#include "pollox-client/websocket_transport.h"

namespace pollox {
namespace {

using testing::AuthAnswer;
using testing::run_on;

// Gives each test a fresh server and a client runtime, so records and scripts do not carry over
// between tests.
class PushTransportTest : public ::testing::Test {
 protected:
  ConnectParams params(std::string server_url) {
    ConnectParams p;
    p.server_url = std::move(server_url);
    // A fixed id, so the expected URLs and auth texts can be written out as literals.
    p.client_id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    return p;
  }
  // The attempt's error text, or "connected" (the connection is closed again at once).
  std::string websocket_outcome(const ConnectParams& p) {
    return run_on(runtime_, [&]() -> Task<std::string> {
      auto connection = co_await connect_websocket(p);
      if (!connection) co_return connection.error().text();
      abort_transport(connection->transport);
      co_return "connected";
    });
  }
  std::string sse_outcome(const ConnectParams& p, std::optional<std::uint64_t> resume = std::nullopt) {
    return run_on(runtime_, [&]() -> Task<std::string> {
      auto connection = co_await connect_sse(p, resume);
      if (!connection) co_return connection.error().text();
      abort_transport(connection->transport);
      co_return "connected";
    });
  }

  // Declared before the client's runtime and so destroyed after it: the server outlasts the
  // client's coroutines.
  testing::FakePolloxServer server_;
  Runtime runtime_{"test-transport"};
};

TEST_F(PushTransportTest, WebSocketAuthenticatesUnderThePathPrefix) {
  ConnectParams p = params(server_.base_url() + "/p");
  p.token = "tok";
  p.channels = {PushChannel::Speech};
  // Two cursors but one channel: the expected text lists only speech as a capability, yet carries
  // both cursors, with the larger, 4, as `resume_cursor`. The map's order puts ui first, whatever
  // the order here.
  p.cursors = {{PushChannel::Speech, 4}, {PushChannel::Ui, 2}};
  EXPECT_EQ(websocket_outcome(p), "connected");
  ASSERT_TRUE(server_.wait_for_texts(1));
  EXPECT_EQ(server_.requests().at(0).target, "/p/rps");
  EXPECT_EQ(server_.texts().at(0),
            R"({"op":"auth","client_id":"0f8fad5b-d9cb-469f-a165-70867728950e","token":"tok",)"
            R"("capabilities":["speech"],"resume_cursor":4,"resume_cursors":{"ui":2,"speech":4}})");
}

TEST_F(PushTransportTest, EachUnwelcomeAuthReplyHasItsError) {
  ConnectParams p = params(server_.base_url());
  // Shortened so that the Silence case, which has to run into this limit, costs about a second.
  p.limits.auth_reply = std::chrono::seconds(1);
  const std::pair<AuthAnswer, std::string> cases[] = {
      {{AuthAnswer::Kind::Close, "bad"}, "auth rejected: bad"},
      {{AuthAnswer::Kind::CloseWithoutCode, ""}, "auth rejected: unknown"},
      {{AuthAnswer::Kind::Text, R"({"op":"pong"})"}, "auth rejected: expected AuthOk, got Pong"},
      {{AuthAnswer::Kind::Text, R"({"op":"error","message":"token expired"})"}, "auth rejected: token expired"},
      {{AuthAnswer::Kind::Text, R"({"op":"ack","channel":"ui","cursor":1})"},
       "auth rejected: expected AuthOk, got Ack { channel: Ui, cursor: 1 }"},
      {{AuthAnswer::Kind::Binary, ""}, "transport error: unexpected auth reply type: Binary(2 bytes)"},
      {{AuthAnswer::Kind::Drop, ""}, "transport error: connection closed before auth reply"},
      {{AuthAnswer::Kind::Silence, ""}, "timeout"},
  };
  for (const auto& [answer, expected] : cases) {
    // One answer for the one attempt that follows, so no case can receive the answer of another.
    server_.script_auth({answer});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(websocket_outcome(p), expected);
    if (answer.kind == AuthAnswer::Kind::Silence) {
      // Shows that the client really waited for a reply. The bound is slightly below the
      // one-second limit to allow for timer tolerance.
      EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    }
  }
  server_.script_auth({{AuthAnswer::Kind::Text, "not json"}});
  // Only the beginning is compared, because the rest describes the parse failure in detail.
  EXPECT_TRUE(websocket_outcome(p).starts_with("auth rejected: invalid auth reply: ")) << websocket_outcome(p);
}

TEST_F(PushTransportTest, PlainTextGoesOnlyToLoopbackHosts) {
  // The last address begins with "localhost" but names another host, so a check by prefix would
  // wrongly let it through.
  for (const char* url : {"http://10.0.0.1/api", "ws://example.com", "http://localhost.example:1"}) {
    EXPECT_EQ(websocket_outcome(params(url)), "transport error: refusing plain-text push to a non-loopback host")
        << url;
    EXPECT_EQ(sse_outcome(params(url)), "transport error: refusing plain-text push to a non-loopback host") << url;
  }
  // A loopback host with nothing listening is a plain connect failure.
  std::string url;
  {
    // Borrows a port the system has just handed out and frees it at the end of the block, so that
    // nothing should be listening there.
    testing::FakePolloxServer gone;
    url = gone.base_url();
  }
  EXPECT_TRUE(websocket_outcome(params(url)).starts_with("transport error: WebSocket connect failed: "));
  EXPECT_TRUE(sse_outcome(params(url)).starts_with("transport error: SSE connect failed: "));
}

TEST_F(PushTransportTest, AServerThatNeverAnswersTheOpeningTimesOut) {
  // A listening socket that nobody accepts from: the connection is made, the handshake never answered.
  asio::io_context io;
  // The system completes TCP connections for a listening socket by itself, up to its backlog, so
  // the client connects even though accept is never called and `io` never runs.
  asio::ip::tcp::acceptor silent(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  ConnectParams p = params("http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()));
  p.limits.connect = std::chrono::milliseconds(300);
  for (const bool websocket : {true, false}) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(websocket ? websocket_outcome(p) : sse_outcome(p), "timeout") << websocket;
    const auto took = std::chrono::steady_clock::now() - started;
    // The window shows that the 300 ms limit set above ended the attempt: it neither failed early
    // nor ran on to some much longer limit.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(3));
  }
}

TEST_F(PushTransportTest, EventStreamAsksWithABearerHeaderAndNothingSecretInTheUrl) {
  ConnectParams p = params(server_.base_url());
  EXPECT_EQ(sse_outcome(p), "connected");
  ASSERT_TRUE(server_.wait_for_requests(1));
  EXPECT_EQ(server_.requests().at(0).target, "/rps/sse?client_id=0f8fad5b-d9cb-469f-a165-70867728950e");
  // Without a token the header is absent altogether, not sent empty.
  EXPECT_EQ(server_.requests().at(0).headers.count("authorization"), 0u);

  p.token = "s3cret token";
  p.channels = {PushChannel::Ui, PushChannel::Speech};
  p.cursors = {{PushChannel::Ui, 3}, {PushChannel::Speech, 9}};
  // The smaller of cursors 3 and 9 is passed on, which gives `resume_cursor=3` in the URL below.
  EXPECT_EQ(sse_outcome(p, min_resume_cursor(p.cursors)), "connected");
  ASSERT_TRUE(server_.wait_for_requests(2));
  // Requests accumulate over the test, so index 1 is this second attempt.
  const auto request = server_.requests().at(1);
  EXPECT_EQ(request.target,
            "/rps/sse?client_id=0f8fad5b-d9cb-469f-a165-70867728950e&capabilities=ui,speech&channels=ui,speech"
            "&resume_cursor=3");
  // The token's space arrives unchanged, as a header value needs no URL escaping.
  EXPECT_EQ(request.headers.at("authorization"), "Bearer s3cret token");

  // A status other than 200 makes the server refuse before it looks at chunks or the end flag, so
  // only the 401 matters here.
  server_.script_sse({401, {}, true});
  EXPECT_EQ(sse_outcome(p), "auth rejected: SSE returned 401 Unauthorized");
}

}  // namespace
}  // namespace pollox
