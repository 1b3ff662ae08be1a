/*
 * Runs a small HTTP/1.1 server on a loopback socket and builds the scripted replies and compressed
 * bodies for it. The constructor binds and listens before it starts the accepting thread, so the
 * port is known and connections can queue as soon as it returns. serve() gives each connection to
 * a worker thread, where answer() reads one request, records it, calls the handler and writes the
 * reply. The threads share seen_ and workers_ under mutex_, while the atomic stopping_ ends the
 * accept loop and the paced replies.
 */
#include "morva-net/tests/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "morva-base/env.h"
#include "morva-base/text.h"

namespace morva::net::testing {

std::string SeenRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (base::equals_ignoring_ascii_case(n, name)) return v;
  }
  return {};
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_fd_, 64) != 0) {
    throw std::runtime_error("bind failed");
  }
  // Port 0 was bound, so the real port has to be read back from the socket. It comes in network
  // byte order, hence ntohs.
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because serve() uses the listening socket at once.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // The order matters. The flag is set before the accepting thread is joined, the socket is closed
  // only when that thread no longer uses it, and the workers are collected last, when no new one
  // can be added.
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
  // The threads are moved out under the lock and joined without it. A worker takes mutex_ to
  // record its request, so joining it with the lock held could deadlock.
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<SeenRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can read it while workers go on adding requests.
  return seen_;
}

std::size_t LoopbackServer::count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& request : seen_) n += request.path == path ? 1 : 0;
  return n;
}

void LoopbackServer::serve() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Waits at most 100 ms at a time, so the loop looks at stopping_ regularly even when nobody
    // connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] {
      answer(fd);
      ::close(fd);
    });
  }
}

namespace {

// send may take only part of the data, so the rest is sent again until nothing is left.
// MSG_NOSIGNAL turns a client that hung up into a false result instead of a SIGPIPE that would end
// the test process.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void LoopbackServer::answer(int fd) {
  std::string received;
  char buffer[4096];
  // The head may arrive in several parts, or together with the start of the body. A client that is
  // silent for 5 seconds or closes early is dropped without being recorded.
  while (received.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  SeenRequest request;
  const auto head = received.substr(0, received.find("\r\n\r\n"));
  auto lines = base::split_at(head, '\n');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (i == 0) {
      // For "GET /x?y=1 HTTP/1.1" the spaces are at 3 and 10, so the path is the 6 characters from
      // 4 on.
      const auto first = line.find(' ');
      const auto second = line.find(' ', first + 1);
      request.method = std::string(line.substr(0, first));
      request.path = std::string(line.substr(first + 1, second - first - 1));
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(base::trim_ascii(line.substr(colon + 1))));
  }
  // A body announced by Content-Length is read whole.
  request.body = received.substr(received.find("\r\n\r\n") + 4);
  // Without the header the text is empty and strtoull gives 0, so the loop below does not run.
  const std::size_t length = std::strtoull(request.header("Content-Length").c_str(), nullptr, 10);
  while (request.body.size() < length) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  {
    // Recorded before the handler and the delay, so a test finds the request even when its client
    // timed out waiting for the reply. The lock ends before the handler is called, so handlers can
    // run at the same time on different workers.
    std::lock_guard lock(mutex_);
    seen_.push_back(request);
  }
  const Reply reply = handler_(request);
  // This sleep does not look at stopping_, so the destructor waits until it is over.
  if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  // Pieces come first: when they are set, body, stall and trickle are ignored.
  if (!reply.pieces.empty()) {
    out += "Connection: close\r\n\r\n";
    if (!send_all(fd, out)) return;
    for (const auto& [piece, pause] : reply.pieces) {
      std::this_thread::sleep_for(pause);
      if (stopping_ || !send_all(fd, piece)) return;
    }
    const auto until = std::chrono::steady_clock::now() + reply.hold;
    while (std::chrono::steady_clock::now() < until && !stopping_) {
      pollfd p{fd, POLLIN, 0};
      // Readable with a result of 0 or less means that the client has closed or the connection
      // failed. The wait of 50 ms also bounds how long a stop goes unnoticed.
      if (::poll(&p, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
    return;
  }
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (reply.stall.count() > 0) {
    out += reply.body.substr(0, reply.body.size() / 2);
    send_all(fd, out);
    // Silent until the client gives up (it closes the connection) or the stall ends.
    const auto until = std::chrono::steady_clock::now() + reply.stall;
    while (std::chrono::steady_clock::now() < until && !stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
    return;
  }
  if (reply.trickle.count() > 0) {
    if (!send_all(fd, out)) return;
    for (const char byte : reply.body) {
      std::this_thread::sleep_for(reply.trickle);
      if (stopping_ || !send_all(fd, std::string_view(&byte, 1))) return;
    }
    return;
  }
  out += reply.body;
  send_all(fd, out);
}

std::string gzip_of_zeros(std::size_t decoded_bytes) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  const std::string zeros(kBlock, '\0');
  z_stream stream{};
  // Window bits 15 + 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  std::string chunk(kBlock, '\0');
  // Compresses one block of zeros, or no input for Z_FINISH, and returns the bytes that come out.
  // The loop goes on while the output buffer was filled completely, since more may then be waiting
  // in the stream.
  const auto deflate_block = [&](int flush) {
    std::string produced;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = flush == Z_FINISH ? 0 : static_cast<uInt>(kBlock);
    do {
      stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
      stream.avail_out = static_cast<uInt>(chunk.size());
      deflate(&stream, flush);
      produced.append(chunk.data(), chunk.size() - stream.avail_out);
    } while (stream.avail_out == 0);
    return produced;
  };
  const std::size_t blocks = decoded_bytes / kBlock;
  // After a full flush the compressor starts afresh, so every further block of zeros comes out as the same
  // bytes: one is made and repeated, and the trailer's CRC and length are made to match the whole.
  out += deflate_block(Z_FULL_FLUSH);
  // The first block cannot be the one repeated, because its output begins with the gzip header.
  // For 64 MiB, two blocks are compressed and the second is written 63 times.
  const std::string repeated = blocks > 1 ? deflate_block(Z_FULL_FLUSH) : std::string();
  for (std::size_t i = 1; i < blocks; ++i) out += repeated;
  const std::string ending = deflate_block(Z_FINISH);
  deflateEnd(&stream);
  // The ending holds the final empty block, then the CRC-32 and the length (mod 2^32) the deflater counted for
  // the blocks it saw; the repeated ones are added here.
  const uLong block_crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(zeros.data()), kBlock);
  uLong crc = crc32(0L, Z_NULL, 0);
  // crc32_combine works out the checksum of the joined data from the two checksums and the length
  // of the second part, so the zeros are not read again for each block.
  for (std::size_t i = 0; i < blocks; ++i) crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(kBlock));
  const auto length = static_cast<std::uint32_t>(decoded_bytes);
  // Cuts off the last 8 bytes, which are the CRC and length for at most two blocks, and writes
  // those of the whole instead, lowest byte first as gzip requires.
  out += ending.substr(0, ending.size() - 8);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((crc >> shift) & 0xFF));
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
  return out;
}

LoopbackServer::Handler route_table(std::map<std::string, Reply> routes) {
  // The handler owns the table and only reads it, so several workers can use it at once. The path
  // is matched whole, including any query.
  return [routes = std::move(routes)](const SeenRequest& request) {
    const auto found = routes.find(request.path);
    if (found == routes.end()) return Reply{404, {}, "not found"};
    return found->second;
  };
}

}  // namespace morva::net::testing
