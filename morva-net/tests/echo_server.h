// A local HTTP or HTTPS server on 127.0.0.1 (port chosen by the system) that answers every request with the
// request's Cookie header as its body. A request path starting with "/set" also gets a Set-Cookie header, and
// each "X-Set-Cookie" header of the request comes back as a Set-Cookie header with its value.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

struct ssl_ctx_st;

namespace morva::net::testing {

class EchoServer {
 public:
  enum class Kind { Plain, Tls };
  explicit EchoServer(Kind kind);
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  void serve();
  void answer(int fd);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  ssl_ctx_st* tls_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace morva::net::testing
