// Test support: a one-connection WebSocket server on 127.0.0.1 (Boost.Beast) that echoes every message, or
// answers the opening request with a fixed HTTP reply.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace morva::net::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// One thread serves a single client to its end: accept, read the request, reply or upgrade, then
// echo. Tests ask for results from their own thread meanwhile, so the request is kept under lock_
// and the counters are atomic.
class EchoSocketServer {
 public:
  struct Behaviour {
    std::string protocol;          // answered as Sec-WebSocket-Protocol when not empty
    bool offer_extension = false;  // answers with Sec-WebSocket-Extensions
    std::string raw_reply;         // when set, written instead of a handshake
    bool drop_after_open = false;  // closes the TCP connection without a close frame
  };

  // Port 0 lets the system pick a free port. The acceptor already listens when the constructor
  // returns, so a client may connect at once.
  explicit EchoSocketServer(Behaviour behaviour)
      : behaviour_(std::move(behaviour)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // Started in the constructor's body, when the members that serve() uses have been built.
    thread_ = std::thread([this] { serve(); });
  }
  ~EchoSocketServer() {
    beast::error_code ignored;
    acceptor_.close(ignored);
    // serve() uses this object's members, so they must outlive the thread. A client that stays
    // connected keeps this waiting.
    thread_.join();
  }

  [[nodiscard]] unsigned short port() const { return acceptor_.local_endpoint().port(); }
  [[nodiscard]] std::string url() const { return "ws://127.0.0.1:" + std::to_string(port()) + "/chat"; }
  // An empty result means that the header was absent or that no request has been read yet.
  [[nodiscard]] std::string request_header(http::field field) const {
    const std::scoped_lock guard(lock_);
    const auto found = request_.find(field);
    return found == request_.end() ? "" : std::string(found->value());
  }
  [[nodiscard]] int connections() const { return connections_; }
  [[nodiscard]] bool closed_by_client() const { return closed_by_client_; }

 private:
  void serve() {
    beast::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (ec) return;
    ++connections_;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(socket, buffer, request, ec);
    // Input that is not HTTP, such as a TLS greeting, ends here with request_ still empty.
    if (ec) return;
    {
      const std::scoped_lock guard(lock_);
      request_ = request;
    }
    if (!behaviour_.raw_reply.empty()) {
      asio::write(socket, asio::buffer(behaviour_.raw_reply), ec);
      return;
    }
    websocket::stream<tcp::socket> ws(std::move(socket));
    // These headers are sent whatever the client asked for, which lets a test provoke a handshake
    // that the client must refuse.
    ws.set_option(websocket::stream_base::decorator([this](websocket::response_type& response) {
      if (!behaviour_.protocol.empty()) response.set(http::field::sec_websocket_protocol, behaviour_.protocol);
      if (behaviour_.offer_extension) response.set(http::field::sec_websocket_extensions, "permessage-deflate");
    }));
    // The request was already taken off the socket above, so it is handed over here instead of
    // being read again.
    ws.accept(request, ec);
    // Returning destroys the stream and its socket, so the client sees the connection end without
    // a close frame.
    if (ec || behaviour_.drop_after_open) return;
    for (;;) {
      beast::flat_buffer message;
      ws.read(message, ec);
      // This error means that a close frame arrived. A connection that merely breaks gives another
      // error and leaves the flag false.
      if (ec == websocket::error::closed) closed_by_client_ = true;
      if (ec) return;  // a close frame is answered by the stream itself
      // Echoes text as text and binary as binary.
      ws.text(ws.got_text());
      ws.write(message.data(), ec);
      if (ec) return;
    }
  }

  Behaviour behaviour_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  mutable std::mutex lock_;
  http::request<http::string_body> request_;
  std::atomic<int> connections_{0};
  std::atomic<bool> closed_by_client_{false};
  std::thread thread_;
};

}  // namespace morva::net::testing
