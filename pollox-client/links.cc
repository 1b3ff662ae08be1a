/*
 * Turns a URL into an endpoint and opens either a WebSocket link or a single HTTP exchange to it.
 * Both paths run through the same coroutine for name lookup, socket and TLS, written once as a
 * template over the plain and the TLS stream type. A Deadline callback closes the socket to break
 * off a step that takes too long, so after each step the code asks the deadline first and the
 * error code second. An HTTP exchange reads the head up front, then hands itself to a callback
 * that either collects the body or keeps the exchange as a stream of pieces.
 */
#include "pollox-client/links.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "morva-base/loopback.h"
#include "morva-base/url.h"

namespace pollox {

namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;
using Duration = std::chrono::steady_clock::duration;

morva::base::Result<Endpoint> parse_endpoint(std::string_view url) {
  MORVA_TRY_ASSIGN(const morva::base::Url parsed, morva::base::Url::parse(url));
  const std::string& scheme = parsed.scheme();
  Endpoint endpoint;
  if (scheme == "https" || scheme == "wss") {
    endpoint.tls = true;
  } else if (scheme != "http" && scheme != "ws") {
    return morva::base::fail("unsupported URL scheme \"" + scheme + "\"");
  }
  endpoint.host = parsed.hostname();
  if (endpoint.host.empty()) return morva::base::fail("URL has no host");
  // The resolver and the certificate check want the bare address: "[::1]" has 5 characters, so 3
  // are taken from index 1, giving "::1". The Host header keeps the brackets.
  if (endpoint.host.front() == '[') endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
  // A port written in the URL wins, then the scheme's default; 0 remains when neither exists.
  endpoint.port = parsed.port_number().value_or(morva::base::default_port(scheme).value_or(0));
  endpoint.host_header = parsed.host();
  endpoint.target = parsed.pathname() + parsed.search();
  endpoint.loopback = morva::base::is_loopback_host(parsed);
  return endpoint;
}

namespace {

// For errors the network reported itself. Running out of time is reported separately with the flag
// set, by callers that have asked their deadline first.
LinkFailure failure(const error_code& ec) { return LinkFailure{false, ec.message()}; }

// One client context for the process: the system's root certificates, peers always verified.
ssl::context& tls_context() {
  // Built by the first caller, which the language makes safe between threads. The context is never
  // deleted, so streams still alive while the process exits do not lose it.
  static ssl::context* const context = [] {
    auto* made = new ssl::context(ssl::context::tls_client);
    error_code ignored;  // without system roots every handshake fails its verification, which is reported there
    made->set_default_verify_paths(ignored);
    made->set_verify_mode(ssl::verify_peer);
    return made;
  }();
  return *context;
}

// Picks the TLS steps at compile time: a plain tcp_stream has no native_handle or async_handshake,
// so that branch must not even be instantiated for it.
template <class Stream>
inline constexpr bool kIsTls = !std::is_same_v<Stream, beast::tcp_stream>;

// Resolves and connects the stream's socket, then makes TLS with the name check when the stream has it.
template <class Stream>
Task<LinkResult<void>> establish(Stream& stream, tcp::resolver& resolver, const Endpoint& endpoint) {
  error_code ec;
  const auto results = co_await resolver.async_resolve(endpoint.host, std::to_string(endpoint.port),
                                                       asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(failure(ec));
  // A name may resolve to several addresses; they are tried in turn until one accepts, and the
  // error is set when none does.
  co_await beast::get_lowest_layer(stream).async_connect(results, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(failure(ec));
  if constexpr (kIsTls<Stream>) {
    error_code address_check;
    asio::ip::make_address(endpoint.host, address_check);
    // Server name indication is for names only; the certificate is checked against names and addresses alike.
    if (address_check && !SSL_set_tlsext_host_name(stream.native_handle(), endpoint.host.c_str())) {
      co_return std::unexpected(LinkFailure{false, "could not set the TLS server name"});
    }
    // Must be set before the handshake, which is when the callback runs. Verifying the chain alone
    // would accept a valid certificate issued for some other host.
    stream.set_verify_callback(ssl::host_name_verification(endpoint.host));
    co_await stream.async_handshake(ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::unexpected(failure(ec));
  }
  co_return LinkResult<void>{};
}

// The three ways a peer's hang-up shows: a plain TCP close, a TCP close without TLS's own closing
// message, and a close where the next HTTP message would begin.
bool is_end_of_stream(const error_code& ec) {
  return ec == asio::error::eof || ec == ssl::error::stream_truncated || ec == http::error::end_of_stream;
}

// ---- WebSocket ----

template <class Next>
class WsLinkImpl final : public WsLink {
 public:
  template <class... Args>
  explicit WsLinkImpl(Args&&... args) : ws_(std::forward<Args>(args)...) {}

  Task<LinkResult<void>> open(const Endpoint& endpoint, Duration limit) {
    const Executor executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    // One deadline spans lookup, connect, TLS and the opening handshake, so a slow lookup leaves
    // less time for the rest. The callback refers to the resolver, which is declared first and
    // therefore destroyed after the deadline.
    Deadline deadline(executor, limit, [&] {
      resolver.cancel();
      beast::get_lowest_layer(ws_).close();
    });
    auto established = co_await establish(ws_.next_layer(), resolver, endpoint);
    // Asked before the result: the callback closes the socket, so a timeout also arrives as an
    // ordinary error and would otherwise be reported as a network failure.
    if (deadline.expired()) co_return std::unexpected(LinkFailure{true, "timed out"});
    if (!established) co_return std::unexpected(established.error());
    // The closing handshake gets the same limit; reads have none until the caller sets one.
    websocket::stream_base::timeout timeouts{};
    // This timer starts later than the deadline with the same length, so during the opening
    // handshake the deadline runs out first.
    timeouts.handshake_timeout = limit;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    error_code ec;
    co_await ws_.async_handshake(endpoint.host_header, endpoint.target, asio::redirect_error(asio::use_awaitable, ec));
    if (deadline.expired()) co_return std::unexpected(LinkFailure{true, "timed out"});
    if (ec) co_return std::unexpected(failure(ec));
    co_return LinkResult<void>{};
  }

  Task<WsRead> read() override {
    beast::flat_buffer buffer;
    error_code ec;
    co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    WsRead got;
    // A close message arrives as an error code from the read, so it has to be told apart before
    // the general error case below, as do the timeout and the plain end.
    if (ec == websocket::error::closed) {
      got.kind = WsRead::Kind::Close;
      got.close_code = static_cast<std::uint16_t>(ws_.reason().code);
      got.close_reason = std::string(ws_.reason().reason.data(), ws_.reason().reason.size());
    } else if (ec == beast::error::timeout) {
      got.kind = WsRead::Kind::TimedOut;
    } else if (is_end_of_stream(ec)) {
      got.kind = WsRead::Kind::End;
    } else if (ec) {
      got.kind = WsRead::Kind::Error;
      got.error = ec.message();
    } else {
      // The message type is known once a read has completed; it belongs to the message just read.
      got.kind = ws_.got_text() ? WsRead::Kind::Text : WsRead::Kind::Binary;
      got.data = beast::buffers_to_string(buffer.data());
    }
    co_return got;
  }

  Task<morva::base::Result<void>> write_text(std::string text) override {
    // Sets the type of the messages written from here on, so it must come before the write.
    ws_.text(true);
    error_code ec;
    // The buffer only points at the text. Taking `text` by value keeps it in the coroutine's frame
    // until the write has finished.
    co_await ws_.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return morva::base::fail(ec.message());
    co_return morva::base::Result<void>{};
  }

  Task<morva::base::Result<void>> close() override {
    error_code ec;
    co_await ws_.async_close(websocket::close_reason{}, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return morva::base::fail(ec.message());
    co_return morva::base::Result<void>{};
  }

  void abort() override { beast::get_lowest_layer(ws_).close(); }

  void set_read_limit(Duration limit, bool keep_alive) override {
    websocket::stream_base::timeout timeouts{};
    // set_option replaces all the timeouts together, so the current ones are read first; otherwise
    // the handshake limit set in open() would be lost.
    ws_.get_option(timeouts);
    timeouts.idle_timeout = limit;
    timeouts.keep_alive_pings = keep_alive;
    ws_.set_option(timeouts);
  }

 private:
  websocket::stream<Next> ws_;
};

template <class Next, class... Args>
Task<LinkResult<std::shared_ptr<WsLink>>> open_websocket_over(const Endpoint& endpoint, Duration limit,
                                                              Args&&... args) {
  // Held here while opening; when that fails, the link is destroyed with this frame and its socket
  // closes with it.
  auto link = std::make_shared<WsLinkImpl<Next>>(std::forward<Args>(args)...);
  auto opened = co_await link->open(endpoint, limit);
  if (!opened) co_return std::unexpected(opened.error());
  co_return std::shared_ptr<WsLink>(std::move(link));
}

// ---- HTTP ----

std::optional<http::verb> verb_of(std::string_view method) {
  // Method names are case-sensitive: "GET" is known, "get" is not and yields nothing.
  const http::verb verb = http::string_to_verb(beast::string_view(method.data(), method.size()));
  if (verb == http::verb::unknown) return std::nullopt;
  return verb;
}

http::request<http::string_body> build_request(const HttpRequest& request, const Endpoint& endpoint,
                                               http::verb verb) {
  http::request<http::string_body> out{verb, endpoint.target, 11};
  out.set(http::field::host, endpoint.host_header);
  // set() replaces a field of the same name, so of two equal headers the last one stays, and a
  // caller's Host header would displace the one above.
  for (const auto& [name, value] : request.headers) out.set(name, value);
  if (request.body) {
    out.body() = *request.body;
    // Works out the Content-Length from the body, so it must follow the body's assignment.
    out.prepare_payload();
  }
  return out;
}

// A 404 whose status line carries no phrase gives "Not Found".
std::string reason_of(const http::response_header<>& head) {
  if (!head.reason().empty()) return std::string(head.reason());
  return std::string(http::obsolete_reason(head.result()));
}

// One connection used for one request. The stream, buffer and parser live together because reading
// the body continues from the state that reading the head left behind.
template <class Stream>
class HttpExchange final : public HttpBodyStream {
 public:
  template <class... Args>
  explicit HttpExchange(Args&&... args) : stream_(std::forward<Args>(args)...) {}

  // Connects, sends the request and reads the response's head, all within `limit`.
  Task<LinkResult<void>> start(const HttpRequest& request, const Endpoint& endpoint, http::verb verb, Duration limit) {
    const Executor executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    Deadline deadline(executor, limit, [&] {
      resolver.cancel();
      beast::get_lowest_layer(stream_).close();
    });
    auto established = co_await establish(stream_, resolver, endpoint);
    if (deadline.expired()) co_return std::unexpected(LinkFailure{true, "timed out"});
    if (!established) co_return std::unexpected(established.error());
    auto message = build_request(request, endpoint, verb);
    error_code ec;
    // The write refers to `message` and does not copy it, so it must stay a local of this
    // coroutine until the write is done.
    co_await http::async_write(stream_, message, asio::redirect_error(asio::use_awaitable, ec));
    // May read past the head: the first bytes of the body then wait in buffer_, and later reads
    // must use the same buffer and parser or those bytes are lost.
    if (!ec) co_await http::async_read_header(stream_, buffer_, parser_, asio::redirect_error(asio::use_awaitable, ec));
    if (deadline.expired()) co_return std::unexpected(LinkFailure{true, "timed out"});
    if (ec) co_return std::unexpected(failure(ec));
    co_return LinkResult<void>{};
  }

  // Reads the rest of the body within what is left of the time the caller gives.
  Task<LinkResult<std::string>> read_whole_body(Duration limit) {
    const Executor executor = co_await asio::this_coro::executor;
    Deadline deadline(executor, limit, [&] { beast::get_lowest_layer(stream_).close(); });
    error_code ec;
    co_await http::async_read(stream_, buffer_, parser_, asio::redirect_error(asio::use_awaitable, ec));
    if (deadline.expired()) co_return std::unexpected(LinkFailure{true, "timed out"});
    if (ec) co_return std::unexpected(failure(ec));
    // The body is moved out of the parser, so this can be called once per exchange.
    co_return std::move(parser_.get().body());
  }

  void set_stall_limit(Duration stall) { stall_ = stall; }
  void set_body_limit(std::optional<std::uint64_t> limit) {
    if (limit) {
      parser_.body_limit(*limit);
    } else {
      parser_.body_limit(boost::none);
    }
  }
  [[nodiscard]] const http::response_header<>& head() const { return parser_.get().base(); }

  Task<morva::base::Result<std::optional<std::string>>> next_chunk() override {
    // A response without a body is already done after its head, so the first call returns nothing
    // without touching the socket.
    while (!parser_.is_done()) {
      // Set anew before each read, so the limit measures one wait for data; the time a caller
      // spends between two calls does not count.
      beast::get_lowest_layer(stream_).expires_after(stall_);
      error_code ec;
      co_await http::async_read_some(stream_, buffer_, parser_, asio::redirect_error(asio::use_awaitable, ec));
      if (ec == beast::error::timeout) co_return morva::base::fail("no data within the stall limit");
      // A hang-up is a proper end only when the parser agrees the message is complete, as for a
      // body that runs until the connection closes. Cut off in the middle of a chunk, it is an
      // error.
      if (ec && !(is_end_of_stream(ec) && parser_.is_done())) co_return morva::base::fail(ec.message());
      // The body grows as the parser reads; what it holds is handed out and the parser goes on appending
      // from the start.
      std::string piece = std::move(parser_.get().body());
      // A moved-from string has an unspecified value; clearing it ensures no old bytes come out
      // again with the next piece.
      parser_.get().body().clear();
      // A read may bring framing only, such as part of a chunk's size line; the loop then reads
      // on, because an empty piece is never handed out.
      if (!piece.empty()) co_return std::optional<std::string>(std::move(piece));
    }
    co_return std::optional<std::string>();
  }

  void abort() override { beast::get_lowest_layer(stream_).close(); }

 private:
  Stream stream_;
  beast::flat_buffer buffer_;
  http::response_parser<http::string_body> parser_;
  Duration stall_ = std::chrono::hours(24);
};

// The exchange over the endpoint's kind of stream.
template <class Body>
Task<LinkResult<Body>> with_exchange(const HttpRequest& request, Duration limit, auto use) {
  // A bad URL or method fails here, before any connection is made.
  auto endpoint = parse_endpoint(request.url);
  if (!endpoint) co_return std::unexpected(LinkFailure{false, endpoint.error().one_line()});
  const auto verb = verb_of(request.method);
  if (!verb) co_return std::unexpected(LinkFailure{false, "unknown HTTP method " + request.method});
  const Executor executor = co_await asio::this_coro::executor;
  if (endpoint->tls) {
    // The stream type is fixed at compile time, so the two branches build different exchange
    // types, and `use` must be generic to take either.
    auto exchange = std::make_unique<HttpExchange<beast::ssl_stream<beast::tcp_stream>>>(executor, tls_context());
    auto started = co_await exchange->start(request, *endpoint, *verb, limit);
    if (!started) co_return std::unexpected(started.error());
    // Ownership passes to `use`, which decides how long the connection lives. `use` is a coroutine
    // lambda whose captures stay in the lambda object, so it is held by value here and awaited
    // before this frame ends.
    co_return co_await use(std::move(exchange));
  }
  auto exchange = std::make_unique<HttpExchange<beast::tcp_stream>>(executor);
  auto started = co_await exchange->start(request, *endpoint, *verb, limit);
  if (!started) co_return std::unexpected(started.error());
  co_return co_await use(std::move(exchange));
}

}  // namespace

// `endpoint` is held by reference through every wait, so the caller must keep it alive until the
// task completes.
Task<LinkResult<std::shared_ptr<WsLink>>> open_websocket(const Endpoint& endpoint, Duration limit) {
  const Executor executor = co_await asio::this_coro::executor;
  if (endpoint.tls) {
    co_return co_await open_websocket_over<beast::ssl_stream<beast::tcp_stream>>(endpoint, limit, executor,
                                                                                  tls_context());
  }
  co_return co_await open_websocket_over<beast::tcp_stream>(endpoint, limit, executor);
}

Task<LinkResult<HttpStreamResponse>> open_http_stream(HttpRequest request, Duration limit, Duration stall) {
  co_return co_await with_exchange<HttpStreamResponse>(
      request, limit, [stall](auto exchange) -> Task<LinkResult<HttpStreamResponse>> {
        exchange->set_stall_limit(stall);
        exchange->set_body_limit(std::nullopt);  // an event stream has no end of its own
        HttpStreamResponse response;
        // The plain number, which keeps a status code the library has no name for.
        response.status = exchange->head().result_int();
        response.reason = reason_of(exchange->head());
        // Comes last because the lines above still read the head through `exchange`. From here the
        // response owns the connection, and destroying its body closes it.
        response.body = std::move(exchange);
        co_return response;
      });
}

Task<LinkResult<HttpResponse>> http_request(HttpRequest request, Duration limit) {
  // Only the head counts against the limit once; the body gets the same limit again at most.
  co_return co_await with_exchange<HttpResponse>(
      request, limit, [limit](auto exchange) -> Task<LinkResult<HttpResponse>> {
        exchange->set_body_limit(1u << 20);
        HttpResponse response;
        response.status = exchange->head().result_int();
        response.reason = reason_of(exchange->head());
        auto body = co_await exchange->read_whole_body(limit);
        if (!body) co_return std::unexpected(body.error());
        // The exchange ends with this coroutine, so its connection is closed and not reused for
        // another request.
        response.body = std::move(*body);
        co_return response;
      });
}

}  // namespace pollox
