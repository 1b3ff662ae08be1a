/*
 * Runs a small HTTP/1.1 server on one background thread that the constructor starts and the
 * destructor joins. serve() accepts connections one at a time and hands each to answer(), which
 * reads a request up to the end of its headers, records it, looks up a route and writes the reply.
 * The route table and the request log are shared with the test's thread, so both are touched under
 * mutex_. Since requests are handled in turn, a delayed route also holds up the requests behind
 * it.
 */
#include "zuno-shell/tests/package_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "morva-base/text.h"

namespace zuno::shell::testing {

PackageServer::PackageServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname reads back below, so several
  // servers can run side by side.
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0) {
    throw std::runtime_error("bind failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the listening socket at once.
  thread_ = std::thread([this] { serve(); });
}

PackageServer::~PackageServer() {
  stopping_ = true;
  // Joined before the socket is closed, because serve() still polls it; an idle loop sees
  // stopping_ within one 50 ms poll.
  thread_.join();
  ::close(listen_fd_);
}

std::string PackageServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void PackageServer::route(const std::string& method, const std::string& path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[{method, path}] = std::move(route);
}

std::vector<ReceivedRequest> PackageServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void PackageServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void PackageServer::serve() {
  auto idle_since = std::chrono::steady_clock::now();
  while (!stopping_) {
    if (std::chrono::steady_clock::now() - idle_since > std::chrono::minutes(1)) return;
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    answer(fd);
    ::close(fd);
    idle_since = std::chrono::steady_clock::now();
  }
}

void PackageServer::answer(int fd) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers; a peer silent for five seconds, or one that
  // closes early, gets no answer and is not recorded.
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  ReceivedRequest received;
  const std::size_t line_end = request.find("\r\n");
  const std::string line = request.substr(0, line_end);
  const std::size_t first = line.find(' ');
  const std::size_t second = line.find(' ', first + 1);
  received.method = line.substr(0, first);
  received.path = line.substr(first + 1, second - first - 1);
  std::size_t at = line_end + 2;
  while (at < request.size()) {
    const std::size_t end = request.find("\r\n", at);
    const std::string header = request.substr(at, end - at);
    if (header.empty()) break;
    const std::size_t colon = header.find(':');
    if (colon != std::string::npos &&
        morva::base::equals_ignoring_ascii_case(header.substr(0, colon), "accept")) {
      received.accept = header.substr(colon + 2);
    }
    at = end + 2;
  }

  Route route{404, {}, "not found"};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(received);
    // An exact method wins over "*". The route is copied out, so the delay and the sending run
    // without the lock and the test can still change routes or read requests.
    if (auto it = routes_.find({received.method, received.path}); it != routes_.end()) {
      route = it->second;
    } else if (auto any = routes_.find({"*", received.path}); any != routes_.end()) {
      route = any->second;
    }
  }
  if (route.delay.count() > 0) {
    // Sleeps in slices so that a stopping server does not hang its test.
    const auto until = std::chrono::steady_clock::now() + route.delay;
    while (!stopping_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string response = "HTTP/1.1 " + std::to_string(route.status) + " Answer\r\n";
  // A route that sets its own Content-Length keeps it, so a test can announce a length that
  // differs from the body.
  bool has_length = false;
  for (const auto& [name, value] : route.headers) {
    response += name + ": " + value + "\r\n";
    if (morva::base::equals_ignoring_ascii_case(name, "content-length")) has_length = true;
  }
  if (!has_length) response += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
  response += "Connection: close\r\n\r\n";
  // HEAD gets the length of the body but not the body itself.
  if (received.method != "HEAD") response += route.body;
  std::string_view rest = response;
  while (!rest.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test process. send may take only part of the data, hence the loop.
    const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace zuno::shell::testing
