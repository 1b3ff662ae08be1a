// A local HTTP server for the package loader's tests: on 127.0.0.1 with a port the system picks, it answers
// each request from a table of routes (status, headers, body, an optional delay before answering) and records
// every request it receives. It stops when destroyed, and on its own after a minute without requests.
#pragma once

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zuno::shell::testing {

struct Route {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};
};

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::string accept;
};

class PackageServer {
 public:
  PackageServer();
  ~PackageServer();
  PackageServer(const PackageServer&) = delete;
  PackageServer& operator=(const PackageServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}" followed by `path`.
  [[nodiscard]] std::string url(const std::string& path = "/") const;

  // Answers `method` requests for `path` (the request target, query included); "*" matches every method.
  void route(const std::string& method, const std::string& path, Route route);
  [[nodiscard]] std::vector<ReceivedRequest> requests() const;
  void clear_requests();

 private:
  void serve();
  void answer(int fd);

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::vector<ReceivedRequest> requests_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace zuno::shell::testing
