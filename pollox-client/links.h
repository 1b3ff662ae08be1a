// The network under the transports: a WebSocket link and HTTP requests over Boost.Beast, plain or over TLS
// (OpenSSL with the system's root certificates and a check of the server's name), each step under a time limit.
// Beast stays in links.cc; the transports see only these interfaces.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "pollox-client/async.h"

namespace pollox {

// Where a request goes, from an http, https, ws or wss URL.
struct Endpoint {
  bool tls = false;
  std::string host;         // as resolved and as the TLS name check sees it (an IPv6 address without brackets)
  std::uint16_t port = 0;
  std::string host_header;  // the Host header: host, and the port when it is not the scheme's default
  std::string target;       // path and query
  bool loopback = false;    // the host is this machine
};
[[nodiscard]] morva::base::Result<Endpoint> parse_endpoint(std::string_view url);

using Header = std::pair<std::string, std::string>;

// Why a link or a request could not be made.
struct LinkFailure {
  bool timed_out = false;
  std::string message;  // the client's error text
};
template <class T>
using LinkResult = std::expected<T, LinkFailure>;

// One read from a WebSocket link.
struct WsRead {
  enum class Kind : std::uint8_t {
    Text,
    Binary,
    Close,     // the peer's close message; `close_code` is 0 and `close_reason` empty when it carried none
    End,       // the connection ended without a close message
    Error,     // `error` holds the client's text
    TimedOut,  // nothing arrived within the read limit (or keep-alive pings went unanswered)
  };
  Kind kind = Kind::End;
  std::string data;
  std::uint16_t close_code = 0;
  std::string close_reason;
  std::string error;
};

// A WebSocket link after its opening handshake. One read and one write may be under way at once, from two tasks
// on the link's executor.
class WsLink {
 public:
  virtual ~WsLink() = default;
  virtual Task<WsRead> read() = 0;
  virtual Task<morva::base::Result<void>> write_text(std::string text) = 0;
  // Sends a close message without code or reason.
  virtual Task<morva::base::Result<void>> close() = 0;
  // Closes the socket at once: every read or write under way ends.
  virtual void abort() = 0;
  // Reads give up after `limit` of silence; with `keep_alive`, a ping goes out after half of it first.
  virtual void set_read_limit(std::chrono::steady_clock::duration limit, bool keep_alive) = 0;
};

// Resolves, connects, makes TLS for wss and runs the opening handshake, all within `limit`.
[[nodiscard]] Task<LinkResult<std::shared_ptr<WsLink>>> open_websocket(const Endpoint& endpoint,
                                                                      std::chrono::steady_clock::duration limit);

// An HTTP response's body read as it comes.
class HttpBodyStream {
 public:
  virtual ~HttpBodyStream() = default;
  // The next piece of the body (never empty), nothing at its end, or the error (a stall beyond the limit too).
  virtual Task<morva::base::Result<std::optional<std::string>>> next_chunk() = 0;
  // Closes the connection at once: a read under way ends.
  virtual void abort() = 0;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;  // values never appear in a log line or an error text
  std::optional<std::string> body;
};

struct HttpStreamResponse {
  unsigned status = 0;
  std::string reason;  // the status line's reason phrase, or the standard one when the server sent none
  std::unique_ptr<HttpBodyStream> body;
};

// Sends the request and reads the response's head within `limit`; the body then streams with `stall` as the
// longest silence allowed between two reads.
[[nodiscard]] Task<LinkResult<HttpStreamResponse>> open_http_stream(HttpRequest request,
                                                                   std::chrono::steady_clock::duration limit,
                                                                   std::chrono::steady_clock::duration stall);

struct HttpResponse {
  unsigned status = 0;
  std::string reason;
  std::string body;
};

// One whole request and response within `limit`; redirects are not followed.
[[nodiscard]] Task<LinkResult<HttpResponse>> http_request(HttpRequest request,
                                                         std::chrono::steady_clock::duration limit);

}  // namespace pollox
