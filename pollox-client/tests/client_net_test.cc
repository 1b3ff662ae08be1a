// The client and its session against the fake Pollox server: sending, fallback, delivery with cursor keeping,
// answers to the server's Ping, reconnection with back-off and its limits, the event stream's acknowledgements
// and resumption, keep-alive on a half-open link, and a disconnect that a silent server cannot hold up.
#include <gtest/gtest.h>

#include <mutex>

#include "pollox-client/client.h"
#include "pollox-client/tests/fake_pollox_server.h"
#include "pollox-client/tests/test_support.h"

namespace pollox {
namespace {

using namespace std::chrono_literals;
using testing::AuthAnswer;
using testing::run_on;

// What a channel's handler received.
struct Inbox {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<Frame> frames;

  FrameHandler handler() {
    return [this](Frame frame) {
      {
        std::lock_guard lock(mutex);
        frames.push_back(std::move(frame));
      }
      changed.notify_all();
    };
  }
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return frames.size() >= count; });
  }
  std::vector<std::string> payloads() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& frame : frames) out.push_back(frame.payload.dump());
    return out;
  }
};

class PushClientTest : public ::testing::Test {
 protected:
  void TearDown() override { destroy(); }

  PushClient& make(TransportPreference transport, std::string url = "") {
    PushClientConfig config;
    config.server_url = url.empty() ? server_.base_url() : url;
    config.token = "tok";
    config.client_id = Uuid::new_v4();
    config.transport = transport;
    config.reconnect = policy_;
    config.limits = limits_;
    client_ = std::make_unique<PushClient>(std::move(config));
    return *client_;
  }
  std::string connect() {
    return run_on(runtime_, [&]() -> Task<std::string> {
      auto connected = co_await client_->connect();
      co_return connected ? "connected" : connected.error().text();
    });
  }
  std::string send(PushChannel channel, Json payload) {
    return run_on(runtime_, [&]() -> Task<std::string> {
      auto sent = co_await client_->send(channel, payload);
      co_return sent ? "sent" : std::string(send_error_text(sent.error()));
    });
  }
  void disconnect() {
    run_on(runtime_, [&]() -> Task<void> { co_await client_->disconnect(); });
  }
  // The client goes on the runtime's thread, where its tasks run.
  void destroy() {
    if (!client_) return;
    run_on(runtime_, [&]() -> Task<void> {
      client_.reset();
      co_return;
    });
  }

  testing::FakePolloxServer server_;
  Runtime runtime_{"test-client"};
  testing::LogLines logs_{{"pollox_client::session", "pollox_client::connection"}};
  ReconnectPolicy policy_;
  TimeLimits limits_;
  std::unique_ptr<PushClient> client_;
};

TEST_F(PushClientTest, SendsOnlyWhileConnectedOverAWebSocket) {
  PushClient& client = make(TransportPreference::WebSocketOnly);
  EXPECT_EQ(send(PushChannel::Speech, Json(1)), "not connected");
  client.subscribe({PushChannel::Speech, PushChannel::Speech});
  ASSERT_EQ(connect(), "connected");
  EXPECT_EQ(client.state(), ConnectionState::Connected);
  EXPECT_EQ(send(PushChannel::Speech, Json::parse(R"({"b":1,"a":2})")), "sent");
  client.subscribe({PushChannel::Speech, PushChannel::Ui});
  ASSERT_TRUE(server_.wait_for_texts(3));
  const auto texts = server_.texts();
  EXPECT_NE(texts[0].find(R"("capabilities":["speech"])"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], R"({"channel":"speech","payload":{"b":1,"a":2}})");
  EXPECT_EQ(texts[2], R"({"op":"subscribe","channels":["ui"]})");
  EXPECT_TRUE(logs_.wait_for("connected client_id=" + client.config().client_id.to_string()));

  // Goodbye, then the close message, and the server sees the connection end.
  disconnect();
  ASSERT_TRUE(server_.wait_for_texts(4));
  EXPECT_EQ(server_.texts()[3], R"({"op":"goodbye"})");
  EXPECT_TRUE(server_.wait_for_no_open_websockets());
  EXPECT_EQ(client.state(), ConnectionState::Disconnected);
  EXPECT_EQ(send(PushChannel::Speech, Json(1)), "not connected");
  EXPECT_EQ(logs_.count("disconnected client_id="), 1u);
}

TEST_F(PushClientTest, DisconnectReturnsPromptlyFromASilentServer) {
  server_.script_auth({{AuthAnswer::Kind::Text, R"({"op":"auth_ok"})", /*then_deaf=*/true}});
  make(TransportPreference::WebSocketOnly);
  ASSERT_EQ(connect(), "connected");
  const auto started = std::chrono::steady_clock::now();
  disconnect();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 200ms);
}

TEST_F(PushClientTest, WebSocketFirstReportsTheEventStreamsErrorWhenBothFail) {
  server_.refuse_websockets(1);
  server_.script_sse({401, {}, true});
  make(TransportPreference::WebSocketFirst);
  EXPECT_EQ(connect(), "auth rejected: SSE returned 401 Unauthorized");
  EXPECT_EQ(logs_.count("WS failed, falling back to SSE ws_err=transport error: WebSocket connect failed"), 1u);
  EXPECT_EQ(client_->state(), ConnectionState::Disconnected);
}

TEST_F(PushClientTest, DeliversFramesKeepsCursorsAndAnswersPings) {
  Inbox speech;
  PushClient& client = make(TransportPreference::WebSocketOnly);
  client.set_handler(PushChannel::Speech, speech.handler());
  ASSERT_EQ(connect(), "connected");
  ASSERT_TRUE(server_.wait_for_texts(1));
  server_.send_text("neither a frame nor an operation");
  for (int cursor : {1, 2, 5, 4}) {
    server_.send_text(R"({"channel":"speech","cursor":)" + std::to_string(cursor) + R"(,"payload":)" +
                      std::to_string(cursor) + "}");
  }
  server_.send_text(R"({"channel":"ui","cursor":8,"payload":"nobody listens"})");
  server_.send_text(R"({"op":"ping"})");
  ASSERT_TRUE(speech.wait_for(4));
  EXPECT_EQ(speech.payloads(), (std::vector<std::string>{"1", "2", "5", "4"}));
  ASSERT_TRUE(server_.wait_for_texts(2));
  EXPECT_EQ(server_.texts()[1], R"({"op":"pong"})");
  EXPECT_EQ(logs_.count("failed to parse inbound WS message"), 1u);
  EXPECT_EQ(logs_.count("cursor gap detected channel=speech expected=3 got=5"), 1u);
  EXPECT_EQ(logs_.count("cursor gap"), 1u);
  EXPECT_EQ(client.cursors(), (CursorMap{{PushChannel::Ui, 8}, {PushChannel::Speech, 5}}));
  // The server may ask for a resynchronisation: the channel's cursor goes back to where it says.
  server_.send_text(R"({"op":"resume_required","channel":"speech","from_cursor":2})");
  EXPECT_TRUE(logs_.wait_for("server requires full resync from cursor channel=speech from_cursor=2"));
  EXPECT_EQ(client.cursors().at(PushChannel::Speech), 2u);
}

TEST_F(PushClientTest, ReconnectsWithGrowingDelaysAndResumesFromItsCursors) {
  Inbox speech;
  PushClient& client = make(TransportPreference::WebSocketOnly);
  client.subscribe({PushChannel::Speech});
  client.set_handler(PushChannel::Speech, speech.handler());
  ASSERT_EQ(connect(), "connected");
  server_.send_text(R"({"channel":"speech","cursor":6,"payload":null})");
  ASSERT_TRUE(speech.wait_for(1));
  server_.refuse_websockets(3);
  server_.drop_connections();
  ASSERT_TRUE(logs_.wait_for("reconnected successfully", 1, 10s));
  const std::pair<int, int> bounds[] = {{75, 125}, {150, 250}, {300, 500}, {600, 1000}};
  for (int attempt = 1; attempt <= 4; ++attempt) {
    const std::string prefix = "reconnecting attempt=" + std::to_string(attempt) + " delay_ms=";
    bool found = false;
    for (const auto& line : logs_.lines()) {
      if (const auto at = line.find(prefix); at != std::string::npos) {
        const int delay = std::stoi(line.substr(at + prefix.size()));
        EXPECT_GE(delay, bounds[attempt - 1].first) << line;
        EXPECT_LT(delay, bounds[attempt - 1].second) << line;
        found = true;
      }
    }
    EXPECT_TRUE(found) << prefix;
  }
  EXPECT_EQ(logs_.count("reconnect failed e=transport error: WebSocket connect failed"), 3u);
  EXPECT_EQ(client.state(), ConnectionState::Connected);
  // The new auth operation resumes from the cursor the first connection reached.
  const auto texts = server_.texts();
  EXPECT_NE(texts.back().find(R"("resume_cursor":6,"resume_cursors":{"speech":6})"), std::string::npos)
      << texts.back();
  // Sends go through the new connection, and a new outage starts again at the first delay.
  EXPECT_EQ(send(PushChannel::Speech, Json("again")), "sent");
  ASSERT_TRUE(server_.wait_for_texts(texts.size() + 1));
  server_.drop_connections();
  EXPECT_TRUE(logs_.wait_for("reconnected successfully", 2, 10s));
  EXPECT_EQ(logs_.count("reconnecting attempt=1 "), 2u);
}

TEST_F(PushClientTest, GivesUpWhenThePolicySays) {
  policy_.max_attempts = 0;
  make(TransportPreference::WebSocketOnly);
  ASSERT_EQ(connect(), "connected");
  server_.drop_connections();
  ASSERT_TRUE(logs_.wait_for("reconnect exhausted, staying disconnected"));
  EXPECT_EQ(logs_.count("transport closed"), 1u);
  EXPECT_EQ(client_->state(), ConnectionState::Disconnected);
  EXPECT_EQ(server_.websocket_count(), 1u);
}

TEST_F(PushClientTest, AHalfOpenLinkEndsAfterUnansweredKeepAlivePings) {
  limits_.websocket_idle = 400ms;
  policy_.enabled = false;
  server_.script_auth({{AuthAnswer::Kind::Text, R"({"op":"auth_ok"})", /*then_deaf=*/true}});
  make(TransportPreference::WebSocketOnly);
  ASSERT_EQ(connect(), "connected");
  EXPECT_TRUE(logs_.wait_for("WS read error e=timeout", 1, 3s));
  EXPECT_TRUE(logs_.wait_for("transport closed"));
}

TEST_F(PushClientTest, EventStreamDeliversWholeFramesAcknowledgesAndResumesFromTheSmallestCursor) {
  // Pieces end inside a line, inside "é" and between "\r" and "\n"; a named event of another kind is dropped.
  const std::string first = "data:  {\"channel\":\"ui\",\"cursor\":3,\"payload\":\"caf\xC3";
  const std::string second = "\xA9\"}\r";
  const std::string third =
      "\n\r\nevent: other\ndata: {\"channel\":\"ui\",\"payload\":0}\n\n"
      "event: frame\ndata: {\"channel\":\"speech\",\"cursor\":9,\n"
      "data: \"payload\":[1]}\n\n";
  server_.script_sse({200, {first, second, third}, false});
  Inbox ui, speech;
  PushClient& client = make(TransportPreference::SseOnly);
  client.subscribe({PushChannel::Ui, PushChannel::Speech});
  client.set_handler(PushChannel::Ui, ui.handler());
  client.set_handler(PushChannel::Speech, speech.handler());
  ASSERT_EQ(connect(), "connected");
  ASSERT_TRUE(speech.wait_for(1));
  EXPECT_EQ(ui.payloads(), (std::vector<std::string>{"\"caf\xC3\xA9\""}));
  EXPECT_EQ(speech.payloads(), (std::vector<std::string>{"[1]"}));
  EXPECT_EQ(send(PushChannel::Ui, Json(1)), "not connected");

  run_on(runtime_, [&]() -> Task<void> { co_await client.send_system(op::Ack{PushChannel::Speech, 9}); });
  const auto ack = server_.requests().back();
  EXPECT_EQ(ack.method, "POST");
  EXPECT_EQ(ack.target, "/rps/ack");
  EXPECT_EQ(ack.headers.at("authorization"), "Bearer tok");
  EXPECT_EQ(ack.body, R"({"client_id":")" + client.config().client_id.to_string() +
                          R"(","channel":"speech","cursor":9})");
  run_on(runtime_, [&]() -> Task<void> { co_await client.send_system(op::Ping{}); });
  EXPECT_EQ(logs_.count("system op not supported in SSE mode, dropping"), 1u);

  // Every channel resumes from the smallest cursor, so the lagging one misses nothing.
  server_.script_sse({200, {}, false});
  const std::size_t before = server_.requests().size();
  server_.drop_connections();
  ASSERT_TRUE(logs_.wait_for("reconnected successfully")) << ::testing::PrintToString(logs_.lines());
  const auto again = server_.requests().at(before);
  EXPECT_NE(again.target.find("&resume_cursor=3"), std::string::npos) << again.target;
  EXPECT_EQ(again.target.find("tok"), std::string::npos) << again.target;
}

TEST_F(PushClientTest, AStalledEventStreamIsClosedAndReopened) {
  limits_.sse_stall = 300ms;
  server_.script_sse({200, {}, false});
  make(TransportPreference::SseOnly);
  ASSERT_EQ(connect(), "connected");
  EXPECT_TRUE(logs_.wait_for("SSE stream error", 1, 3s));
  EXPECT_TRUE(logs_.wait_for("reconnected successfully", 1, 3s));
}

}  // namespace
}  // namespace pollox
