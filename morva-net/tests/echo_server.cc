/*
 * Runs a small server on a background thread that accepts loopback connections and answers them
 * one at a time. The constructor sets up the optional TLS context and the listening socket before
 * it starts the thread, so the port is known and connections can queue once it returns. The thread
 * polls for a connection, hands it to the answering code, closes it and looks at the stop flag
 * again. That flag is atomic because the destructor sets it from another thread; the other members
 * are written before the thread starts and then only read until it has been joined.
 */
#include "morva-net/tests/echo_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace morva::net::testing {
namespace {

// A throw-away self-signed certificate for the test host names.
SSL_CTX* make_tls_context() {
  // The same key is the certificate's public key and its signer, and the issuer name is copied
  // from the subject: that makes it self-signed.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // X.509 versions are encoded as the number minus one, so 2 means v3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour ago until one day ahead, so a small clock difference does not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("app.test"), -1, -1,
                             0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1) {
    throw std::runtime_error("cannot set up the test TLS server");
  }
  // The context holds its own references to both objects, so the local ones can go.
  X509_free(cert);
  EVP_PKEY_free(key);
  return ctx;
}

// The values of every request header named `wanted` (in any letter case), in order.
std::vector<std::string> header_values(std::string_view request, std::string_view wanted) {
  std::vector<std::string> values;
  // Starting at the first line break skips the request line. The blank line that ends the headers
  // has no colon and is passed over.
  std::size_t pos = request.find("\r\n");
  while (pos != std::string_view::npos && pos + 2 < request.size()) {
    const std::size_t start = pos + 2;
    const std::size_t end = request.find("\r\n", start);
    const std::string_view line = request.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon == wanted.size()) {
      bool same = true;
      for (std::size_t i = 0; i < colon; ++i) same = same && std::tolower(line[i]) == std::tolower(wanted[i]);
      if (same) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        values.emplace_back(value);
      }
    }
    pos = end;
  }
  return values;
}

}  // namespace

EchoServer::EchoServer(Kind kind) {
  if (kind == Kind::Tls) tls_ = make_tls_context();
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  // The checks run in this order: a bound port 0 becomes a real port, which getsockname then
  // writes back into addr.
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 8) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

EchoServer::~EchoServer() {
  stopping_ = true;
  // Joining before the close keeps the loop from polling a descriptor that is already closed.
  thread_.join();
  ::close(listen_fd_);
  if (tls_) SSL_CTX_free(tls_);
}

void EchoServer::serve() {
  while (!stopping_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Waking after 50 ms without a client lets the loop notice the stop flag.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    answer(fd);
    ::close(fd);
  }
}

void EchoServer::answer(int fd) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  auto receive = [&](char* buffer, int size) { return ssl ? SSL_read(ssl, buffer, size) : ::recv(fd, buffer, size, 0); };
  auto send_all = [&](const std::string& data) {
    if (ssl) {
      SSL_write(ssl, data.data(), static_cast<int>(data.size()));
    } else {
      ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    }
  };
  std::string request;
  char buffer[4096];
  // Reads up to the blank line only. A close, an error or the 5-second timeout ends the loop too,
  // and whatever arrived is still answered.
  while (request.find("\r\n\r\n") == std::string::npos) {
    const auto n = receive(buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const auto cookie = header_values(request, "Cookie");
  const std::string body = cookie.empty() ? "" : cookie.front();
  // For "GET /set HTTP/1.1" the space is at 3 and the path starts at 4. Without a space, npos + 1
  // wraps to 0, which is still a valid start for compare.
  const std::size_t path_start = request.find(' ') + 1;
  const bool set = request.compare(path_start, 4, "/set") == 0;
  std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
  if (set) response += "Set-Cookie: fromserver=1; Path=/\r\n";
  for (const std::string& value : header_values(request, "X-Set-Cookie")) {
    response += "Set-Cookie: " + value + "\r\n";
  }
  response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  send_all(response);
  if (ssl) {
    // Sends the TLS close notice while the socket is still open; serve() closes the descriptor
    // itself.
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

}  // namespace morva::net::testing
