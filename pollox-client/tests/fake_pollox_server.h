// Test support: a Pollox push server on 127.0.0.1 with a port of its own, driven by the test. It answers the
// WebSocket auth operation as scripted, records every text a client sends, sends texts and drops connections
// when told; it serves "/rps/sse" as a scripted event stream (chunked, so the test decides where pieces end)
// and records the acknowledgements posted to "/rps/ack". It runs on a runtime thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pollox-client/runtime.h"

namespace pollox::testing {

// How the server answers a WebSocket client's first message.
struct AuthAnswer {
  enum class Kind : std::uint8_t {
    Text,              // sends `text` (`{"op":"auth_ok"}` by default)
    Close,             // a close message with code 4001 and `text` as reason
    CloseWithoutCode,  // a close message without code or reason
    Binary,            // a binary message
    Silence,           // nothing at all
    Drop,              // closes the socket
  };
  Kind kind = Kind::Text;
  std::string text = R"({"op":"auth_ok"})";
  bool then_deaf = false;  // stops reading after the answer: no close reply, no pong to a ping
};

// How the server answers GET /rps/sse.
struct SseScript {
  unsigned status = 200;
  std::vector<std::string> chunks;  // sent one HTTP chunk each, a short pause between them
  bool end_after_chunks = false;    // otherwise the stream stays open for `send_sse_chunk`
};

// A request the server recorded.
struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class FakePolloxServer {
 public:
  FakePolloxServer();
  ~FakePolloxServer();
  FakePolloxServer(const FakePolloxServer&) = delete;
  FakePolloxServer& operator=(const FakePolloxServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>".
  [[nodiscard]] std::string base_url() const;

  // The answers for the next WebSocket connections, in order; once they run out, `{"op":"auth_ok"}`.
  void script_auth(std::vector<AuthAnswer> answers);
  void script_sse(SseScript script);
  // Answers the next `count` WebSocket opening handshakes by closing the socket (a refused connection).
  void refuse_websockets(int count);

  // Sends a text message, or a close message, to every open WebSocket connection.
  void send_text(const std::string& text);
  void send_close(const std::string& reason);
  // Sends a chunk on every open event stream.
  void send_sse_chunk(const std::string& chunk);
  // Closes every open connection's socket without a close message.
  void drop_connections();

  // Every text the WebSocket clients sent (auth operations included), in arrival order.
  [[nodiscard]] std::vector<std::string> texts() const;
  // Waits until at least `count` texts have come; false when `timeout` passes first.
  bool wait_for_texts(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Every HTTP request: WebSocket opening handshakes, event streams, acknowledgements.
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // WebSocket connections that completed their opening handshake.
  [[nodiscard]] std::size_t websocket_count() const;
  bool wait_for_websockets(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
  // Whether every WebSocket connection has ended (the client closed, dropped or was dropped).
  bool wait_for_no_open_websockets(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace pollox::testing
