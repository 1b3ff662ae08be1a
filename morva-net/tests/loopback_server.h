// A scriptable HTTP/1.1 server on 127.0.0.1 (port chosen by the system) for the page loader's tests: each
// request is answered by the test's handler, on a thread of its own, then the connection closes. The server
// keeps every request it saw.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morva::net::testing {

struct SeenRequest {
  std::string method;
  std::string path;  // with the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // as announced by Content-Length

  // The first header of that name (ASCII case ignored); empty when absent.
  [[nodiscard]] std::string header(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};  // before anything is sent
  // When set, the headers announce the whole body but only its first half is sent, then the connection stays
  // silent for this long.
  std::chrono::milliseconds stall{0};
  // When set, the body goes out one byte at a time with this pause before each (until the client hangs up).
  std::chrono::milliseconds trickle{0};
  // When set, the body is these pieces instead, each sent after its pause and with no Content-Length (the end of
  // the connection ends the body); then the connection stays open for `hold`, or until the client hangs up.
  std::vector<std::pair<std::string, std::chrono::milliseconds>> pieces;
  std::chrono::milliseconds hold{0};
};

// A gzip stream (RFC 1952) that inflates to `decoded_bytes` zero bytes, a whole number of mebibytes: about a
// thousandth of that size, built without compressing the whole.
[[nodiscard]] std::string gzip_of_zeros(std::size_t decoded_bytes);

class LoopbackServer {
 public:
  using Handler = std::function<Reply(const SeenRequest&)>;
  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  [[nodiscard]] std::string url(const std::string& path) const;
  [[nodiscard]] std::vector<SeenRequest> requests() const;
  [[nodiscard]] std::size_t count(const std::string& path) const;

 private:
  void serve();
  void answer(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

// A handler from a table of paths: each path's reply; anything else is a 404.
[[nodiscard]] LoopbackServer::Handler route_table(std::map<std::string, Reply> routes);

}  // namespace morva::net::testing
