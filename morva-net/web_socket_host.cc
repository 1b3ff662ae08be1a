/*
 * Runs one page WebSocket on a detached thread of its own. The worker parses the URL, passes the
 * request through guard_page_request, connects, adds TLS for wss and shakes hands, all with
 * blocking calls. A failure on that path becomes an error event and an unclean close. Session then
 * continues with asynchronous calls on the same io_context: a timer polls the page's commands,
 * writes go out one at a time, and frames come back as events through EventPort. Session's
 * handlers all run on the worker's thread, so its state needs no lock.
 */
#include "morva-net/web_socket_host.h"

#include <openssl/ssl.h>
#include <pthread.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <system_error>
#include <thread>

#include "morva-base/overloaded.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-net/wake.h"

namespace morva::net {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::seconds(30);
// The command channel cannot wake the io_context, so the session looks into it at this interval.
// It sets roughly how long a command waits on an idle socket.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

using Payload = decltype(WebSocketEvent::payload);

// Event sends: each one is counted before it is queued and wakes the event loop; false when the page is gone.
class EventPort {
 public:
  EventPort(WebSocketEventSink sink, std::uint64_t id) : sink_(std::move(sink)), id_(id) {}
  bool send(Payload payload) {
    // Counting comes first because the reader may take the event and subtract at once, which would
    // push the count below zero. A failed send takes its one back.
    if (sink_.pending) sink_.pending->fetch_add(1);
    if (!sink_.sender.send(WebSocketEvent{id_, std::move(payload)})) {
      if (sink_.pending) sink_.pending->fetch_sub(1);
      return false;
    }
    // Comes after the send, so the woken loop finds the event in the channel.
    try_wake_event_loop();
    return true;
  }
  // Error then an unclean close.
  void fail(std::string message) {
    // When the error cannot be delivered the page is gone, and the close event is not tried.
    if (send(WebSocketError{std::move(message)})) (void)send(WebSocketClosed{kWebSocketAbnormalClose, "", false});
  }

 private:
  WebSocketEventSink sink_;
  std::uint64_t id_;
};

struct Endpoint {
  bool secure = false;
  std::string host;         // without brackets
  std::string host_header;  // host, with ":port" when it is not the scheme's default
  std::string port;
  std::string target;       // path and query
};

base::Result<Endpoint> parse_endpoint(const std::string& text) {
  const auto url = base::Url::parse(text);
  if (!url) return base::fail("URL error: " + url.error().one_line());
  if (url->scheme() != "ws" && url->scheme() != "wss") return base::fail("URL error: unsupported URL scheme");
  if (!url->has_host() || url->hostname().empty()) return base::fail("URL error: no host name in the URL");
  Endpoint endpoint;
  endpoint.secure = url->scheme() == "wss";
  std::string host = url->hostname();
  endpoint.host_header = host;
  // The brackets belong in the Host header, which is already set, but not in the name used for
  // TLS.
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  endpoint.host = host;
  const std::uint16_t port = url->port_number().value_or(endpoint.secure ? 443 : 80);
  endpoint.port = std::to_string(port);
  if (url->port_number()) endpoint.host_header += ":" + endpoint.port;
  endpoint.target = url->pathname() + url->search();
  if (endpoint.target.empty()) endpoint.target = "/";
  return endpoint;
}

// Refuses line breaks and other control characters except tab, so a protocol name or origin cannot
// start a header line of its own. Bytes from 0x80 up pass; the cast matters because they are
// negative where char is signed.
bool is_header_value(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
  });
}

// Stricter than is_header_value: bytes from 0x80 up fail here, whether char is signed or not.
bool visible_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

// The subprotocol the server chose, or why the handshake fails.
base::Result<std::string> chosen_protocol(const websocket::response_type& response,
                                          const std::vector<std::string>& requested) {
  const auto found = response.find(http::field::sec_websocket_protocol);
  if (found == response.end()) {
    // An offer needs an answer, and an answer needs an offer: either one alone fails the
    // handshake.
    if (!requested.empty()) return base::fail("server sent no subprotocol");
    return std::string();
  }
  const std::string value(found->value());
  if (requested.empty()) return base::fail("server sent a subprotocol but none was requested");
  // The comparison is exact, so "A" does not match an offered "a", and a list such as "a, b"
  // matches neither name.
  if (std::find(requested.begin(), requested.end(), value) == requested.end()) {
    return base::fail("server sent an unknown subprotocol");
  }
  // A matching name with other characters still opens the socket, but is reported as empty.
  return visible_ascii(value) ? value : std::string();
}

// One connected socket's pump: commands in, frames out, frames in, events out, on the worker's own io_context.
template <typename Stream>
class Session {
 public:
  // Keeps references only, so the context, stream, job and event port must outlive the session.
  // The handlers capture `this`, which stays valid because run() does not return before the
  // context stops.
  Session(asio::io_context& io, Stream& ws, WebSocketJob& job, EventPort& events)
      : io_(io), ws_(ws), job_(job), events_(events), tick_(io) {}

  // Steps after a successful handshake: a close the page asked for while connecting goes out before any Open.
  void run(const std::string& protocol) {
    WebSocketCommand* early = nullptr;
    auto first = job_.commands.try_recv();
    if (first) early = &*first;
    const bool closing_early = early != nullptr && std::holds_alternative<WebSocketCloseRequest>(*early);
    if (closing_early) {
      queue_.push_back(*early);
    } else if (!events_.send(WebSocketOpen{protocol, ""})) {
      // The page is gone before the socket opened. The context is never run, and the caller's
      // stream closes the connection when it is destroyed.
      return;
    }
    read();
    poll();
    pump_writes();
    // Blocks until finish() stops the context. The timer that poll() sets again each time keeps it
    // from running out of work.
    io_.run();
  }

 private:
  void finish() {
    // Several paths can end the session, and one may call this right after another already has, so
    // only the first call acts.
    if (done_) return;
    done_ = true;
    tick_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    io_.stop();
  }

  void fail(const std::string& message) {
    if (done_) return;
    if (!silent_) events_.fail(message);
    finish();
  }

  // The server's close frame (its own, or its answer to ours) ends the socket cleanly.
  void report_server_close() {
    const websocket::close_reason& reason = ws_.reason();
    // A close frame may come without a code, which the page sees as kWebSocketNoStatus.
    const std::uint16_t code = reason.code == websocket::close_code::none ? kWebSocketNoStatus : reason.code;
    if (!silent_) send_or_finish(WebSocketClosed{code, std::string(reason.reason.c_str()), true});
    finish();
  }

  // An event that cannot be delivered means that nobody reads any more, so the whole session ends.
  void send_or_finish(Payload payload) {
    if (!events_.send(std::move(payload))) finish();
  }

  // One read is outstanding at a time; on_read starts the next when it has handed over the
  // message.
  void read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) { on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (done_) return;
    // A close of our own takes over reading until the server's answer arrives; its handler reports it.
    if (ec == asio::error::operation_aborted && close_sent_) return;
    if (ec == websocket::error::closed) {
      report_server_close();
      return;
    }
    if (ec) {
      fail(ec.message());
      return;
    }
    std::string data = beast::buffers_to_string(buffer_.data());
    // async_read appends to the buffer, so without this the next message would begin with the old
    // one.
    buffer_.consume(buffer_.size());
    if (ws_.got_text()) {
      send_or_finish(WebSocketText{std::move(data)});
    } else {
      send_or_finish(WebSocketBinary{std::move(data)});
    }
    // Sending the event may have ended the session, and then no new read may start.
    if (!done_) read();
  }

  // Takes every waiting command, then starts writing what they queued.
  void poll() {
    if (done_) return;
    base::RecvStatus status = base::RecvStatus::Ok;
    while (auto command = job_.commands.try_recv(&status)) queue_.push_back(std::move(*command));
    // Commands taken by the loop above are already in queue_, so they go out ahead of the close.
    // silent_ makes this happen once, although the poll repeats.
    if (status == base::RecvStatus::Disconnected && !silent_) {
      // The page dropped the socket: say goodbye to the server, tell nobody.
      silent_ = true;
      queue_.push_back(WebSocketCloseRequest{});
    }
    pump_writes();
    tick_.expires_after(kPollInterval);
    tick_.async_wait([this](beast::error_code ec) {
      if (!ec) poll();
    });
  }

  void pump_writes() {
    // The stream allows one write at a time, so a running one must finish first; its handler calls
    // this again. After a close frame nothing more may be sent, and later commands stay in the
    // queue.
    if (done_ || writing_ || queue_.empty() || close_sent_) return;
    WebSocketCommand command = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    std::visit(base::Overloaded{
                   [&](WebSocketSendText& text) { write(std::move(text.text), true); },
                   [&](WebSocketSendBinary& binary) { write(std::move(binary.bytes), false); },
                   [&](WebSocketCloseRequest& close) {
                     // The page keeps reasons within 123 bytes, the most a close frame carries.
                     websocket::close_reason reason;
                     // A control frame holds 125 bytes and the code takes two, which leaves 123
                     // for the text. Without a code and reason the frame goes out empty.
                     if (close.code_and_reason) {
                       const std::string& text = close.code_and_reason->second;
                       reason = websocket::close_reason(static_cast<websocket::close_code>(close.code_and_reason->first),
                                                        beast::string_view(text.data(), std::min<std::size_t>(text.size(), 123)));
                     }
                     // Set before the call because async_close interrupts the outstanding read,
                     // and on_read must recognise that as expected.
                     close_sent_ = true;
                     ws_.async_close(reason, [this](beast::error_code ec) {
                       writing_ = false;
                       // on_read may have met the server's close frame first and reported it; a
                       // second close event must not follow.
                       if (done_) return;
                       if (ec && ec != websocket::error::closed) {
                         fail(ec.message());
                         return;
                       }
                       report_server_close();
                     });
                   },
               },
               command);
  }

  void write(std::string bytes, bool text) {
    // The write refers to these bytes without copying them, so the handler holds the string until
    // the write is done.
    auto message = std::make_shared<std::string>(std::move(bytes));
    ws_.text(text);
    ws_.async_write(asio::buffer(*message), [this, message](beast::error_code ec, std::size_t) {
      writing_ = false;
      if (ec) {
        fail(ec.message());
        return;
      }
      // With 3 and 5 bytes queued together, the first write leaves 3 here and reports nothing, and
      // the second reports 8. If the second is queued only after the first is out, the reports are
      // 3 and 5.
      written_ += message->size();
      // Everything queued so far is out: one report for all of it.
      if (queue_.empty()) {
        const std::uint64_t bytes = std::exchange(written_, 0);
        send_or_finish(WebSocketBuffered{bytes});
      }
      pump_writes();
    });
  }

  asio::io_context& io_;
  Stream& ws_;
  WebSocketJob& job_;
  EventPort& events_;
  asio::steady_timer tick_;
  beast::flat_buffer buffer_;
  std::deque<WebSocketCommand> queue_;
  // Bytes written but not yet reported to the page.
  std::uint64_t written_ = 0;
  // True during a close as well as during a data write.
  bool writing_ = false;
  bool close_sent_ = false;
  bool silent_ = false;
  bool done_ = false;
};

// Serves both plain and TLS streams. The stream must already be connected, and for TLS the inner
// handshake must be done.
template <typename Stream>
void handshake_and_run(asio::io_context& io, Stream& ws, const Endpoint& endpoint, WebSocketJob& job,
                       EventPort& events) {
  std::string protocols;
  for (const std::string& protocol : job.protocols) {
    if (!protocols.empty()) protocols += ",";
    protocols += protocol;
  }
  // Checked before anything is sent on the WebSocket layer, since both strings go into the
  // request's headers unchanged.
  if (!is_header_value(protocols) || !is_header_value(job.origin)) {
    events.fail("failed to parse header value");
    return;
  }
  // Capturing by reference is enough, because the blocking handshake below uses the decorator
  // while these variables still live.
  ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& request) {
    request.set(http::field::user_agent, "Morva");
    if (!protocols.empty()) request.set(http::field::sec_websocket_protocol, protocols);
    if (!job.origin.empty()) request.set(http::field::origin, job.origin);
  }));
  websocket::response_type response;
  beast::error_code ec;
  ws.handshake(response, endpoint.host_header, endpoint.target, ec);
  if (ec) {
    // Anything but 101 (a redirect included) declines the upgrade: no redirect is followed.
    events.fail("WebSocket protocol error: " + ec.message());
    return;
  }
  auto protocol = chosen_protocol(response, job.protocols);
  if (!protocol) {
    events.fail("WebSocket protocol error: " + protocol.error().message());
    return;
  }
  // The request offers no extension, so one in the answer was never agreed on. This is also why
  // the Open event reports an empty extension string.
  if (response.find(http::field::sec_websocket_extensions) != response.end()) {
    events.fail("server selected an unsupported WebSocket extension");
    return;
  }
  // The expiry set for connecting would otherwise also apply to the session's reads and writes and
  // cut off an idle socket.
  beast::get_lowest_layer(ws).expires_never();
  // The suggested settings also limit the closing handshake, so a server that never answers a
  // close frame cannot hold the worker forever.
  websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  Session<Stream> session(io, ws, job, events);
  session.run(*protocol);
}

}  // namespace

void web_socket_host_worker(WebSocketJob job) {
  EventPort events(job.events, job.socket_id);
  const auto endpoint = parse_endpoint(job.url);
  if (!endpoint) {
    events.fail(endpoint.error().message());
    return;
  }
  // The connection below uses the addresses returned here and does not look the name up a second
  // time, so it cannot reach an address this call did not return.
  const auto target = guard_page_request(job.url, job.page_url, job.resolver);
  if (!target) {
    events.fail(target.error().one_line());
    return;
  }
  // Declared ahead of the streams so that it is destroyed after them, since they depend on it.
  asio::io_context io;
  beast::error_code ec;
  std::vector<tcp::endpoint> addresses;
  for (const SocketAddress& address : target->addresses) {
    beast::error_code parsed;
    const auto ip = asio::ip::make_address(address.address_text(), parsed);
    // An address that does not parse is skipped; the attempt fails only when none is left.
    if (!parsed) addresses.emplace_back(ip, address.port);
  }
  if (addresses.empty()) {
    events.fail("IO error: no address to connect to");
    return;
  }
  beast::tcp_stream tcp_stream(io);
  tcp_stream.expires_after(kConnectTimeout);
  tcp_stream.connect(addresses, ec);
  if (ec) {
    events.fail("IO error: " + ec.message());
    return;
  }
  if (!endpoint->secure) {
    websocket::stream<beast::tcp_stream> ws(std::move(tcp_stream));
    handshake_and_run(io, ws, *endpoint, job, events);
    return;
  }
  asio::ssl::context tls(asio::ssl::context::tls_client);
  tls.set_default_verify_paths(ec);
  tls.set_verify_mode(asio::ssl::verify_peer);
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(std::move(tcp_stream), tls);
  // verify_peer checks the certificate chain, and this ties the certificate to the host in the
  // URL. Both must be in place before the handshake.
  ws.next_layer().set_verify_callback(asio::ssl::host_name_verification(endpoint->host));
  // The name travels in the first TLS message, so it has to be set before the handshake; a server
  // with several hosts uses it to pick its certificate.
  if (SSL_set_tlsext_host_name(ws.next_layer().native_handle(), endpoint->host.c_str()) != 1) {
    events.fail("TLS error: could not set the server name");
    return;
  }
  ws.next_layer().handshake(asio::ssl::stream_base::client, ec);
  if (ec) {
    events.fail("TLS error: " + ec.message());
    return;
  }
  handshake_and_run(io, ws, *endpoint, job, events);
}

// Success means only that the thread has started. Later failures, a bad URL included, arrive as
// events.
base::Result<void> start_web_socket_worker(WebSocketJob job) {
  try {
    std::thread([job = std::move(job)]() mutable {
      // Thread names are at most 15 bytes on Linux.
      const std::string name = ("web-socket-" + std::to_string(job.socket_id)).substr(0, 15);
      // The prefix takes 11 of the 15 bytes, so four digits fit: id 42 gives "web-socket-42", and
      // id 123456 gives "web-socket-1234".
      pthread_setname_np(pthread_self(), name.c_str());
      web_socket_host_worker(std::move(job));
    }).detach();
  } catch (const std::system_error& error) {
    return base::fail(error.what());
  }
  return {};
}

}  // namespace morva::net
