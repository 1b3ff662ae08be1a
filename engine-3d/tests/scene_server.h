// Test support: a scene server on 127.0.0.1 (a port of its own choosing) that the data-source client connects to.
// It serves WebSocket connections on its own thread, answers chosen paths with redirects, sends what a test gives
// it to the newest connection, and keeps what clients send and how they close.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine3d::testing {

class SceneServer {
 public:
  // Listens on `port`, or on a port of its own choosing when 0.
  explicit SceneServer(std::uint16_t port = 0);
  ~SceneServer();
  SceneServer(const SceneServer&) = delete;
  SceneServer& operator=(const SceneServer&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  // "ws://127.0.0.1:{port}{path}".
  [[nodiscard]] std::string url(std::string_view path = "/") const;

  // A handshake for `path` is answered "302 Found" with the Location given.
  void redirect(const std::string& path, const std::string& location);

  // To the newest connection, in order.
  void send_text(std::string text);
  void send_binary(std::string bytes);
  // A close frame to the newest connection.
  void close_connection();

  [[nodiscard]] bool wait_for_connections(std::size_t count,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
  [[nodiscard]] bool wait_for_received(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Whether a client closed with a close frame, and whether that frame carried a status code.
  [[nodiscard]] bool wait_for_close(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  [[nodiscard]] std::optional<bool> last_close_had_code() const;

  [[nodiscard]] std::vector<std::string> received() const;
  [[nodiscard]] std::size_t connections() const;
  [[nodiscard]] std::vector<std::string> handshake_paths() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
[[nodiscard]] std::uint16_t unused_port();

}  // namespace engine3d::testing
