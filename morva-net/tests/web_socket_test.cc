/*
 * Checks the page's WebSocket worker from end to end against a server on the loopback address.
 * start() queues early commands, launches the detached worker and returns a Client with the
 * command sender, the event receiver and the count of pending events. Tests then send commands,
 * read events with next() or until_close(), and ask the EchoSocketServer what arrived on its side.
 * Worker and server run on their own threads, so waits for events have a time limit.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <mutex>
#include <thread>

#include "morva-net/tests/socket_echo_server.h"
#include "morva-net/web_socket_host.h"

namespace morva::net {
namespace {

using testing::EchoSocketServer;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The page's end of one socket. Destroying `commands` is a signal in itself: the worker sees the
// channel as disconnected and closes the connection.
struct Client {
  base::Sender<WebSocketCommand> commands;
  base::Receiver<WebSocketEvent> events;
  // Shared with the worker's event sink, which adds one before it queues an event. The reading
  // methods below subtract one for an event they take.
  std::shared_ptr<std::atomic<std::int64_t>> pending = std::make_shared<std::atomic<std::int64_t>>(0);

  // Events up to and including the close event (or until five seconds pass).
  std::vector<WebSocketEvent> until_close() {
    std::vector<WebSocketEvent> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // Short waits let the loop look at its deadline again. An empty result only means that
      // nothing came in this slice.
      auto event = events.recv_timeout(std::chrono::milliseconds(100));
      if (!event) continue;
      pending->fetch_sub(1);
      seen.push_back(std::move(*event));
      if (std::holds_alternative<WebSocketClosed>(seen.back().payload)) break;
    }
    return seen;
  }
  // A time-out is recorded as a failure, and the caller gets a default event rather than an empty
  // optional being read.
  WebSocketEvent next() {
    auto event = events.recv_timeout(std::chrono::seconds(5));
    EXPECT_TRUE(event.has_value());
    pending->fetch_sub(1);
    return event ? std::move(*event) : WebSocketEvent{};
  }
};

// Starts a worker for the URL; `before_start` may queue commands that it finds when it has connected.
Client start(const std::string& url, std::vector<std::string> protocols,
             const std::vector<WebSocketCommand>& before_start = {}) {
  auto [command_sender, command_receiver] = base::channel<WebSocketCommand>();
  auto [event_sender, event_receiver] = base::channel<WebSocketEvent>();
  // The client keeps its own sender, and the local one goes away on return. The test that drops
  // the sender relies on no other being left.
  Client client{command_sender, std::move(event_receiver)};
  // Queued before the worker exists, so its first look at the channel after the handshake finds
  // them.
  for (const auto& command : before_start) command_sender.send(command);
  EXPECT_TRUE(start_web_socket_worker(WebSocketJob{std::move(command_receiver), WebSocketEventSink{event_sender, client.pending},
                                       url, std::move(protocols), "http://page.example", 42,
                                       "http://127.0.0.1/"}));
  return client;
}

// Gives nullptr when the event carries another payload, so one pointer check also tests the kind
// of event.
template <typename T>
const T* as(const WebSocketEvent& event) {
  return std::get_if<T>(&event.payload);
}

// Expects exactly what EventPort::fail sends, an error and then an unclean close, with no Open
// before them. 1006 is the code for a connection that ended without a close frame. An empty
// message_part matches any message. A failed ASSERT leaves this helper but not the calling test.
void expect_failed_with(const std::vector<WebSocketEvent>& events, const std::string& message_part) {
  ASSERT_EQ(events.size(), 2u);
  const auto* error = as<WebSocketError>(events[0]);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(error->message.find(message_part), std::string::npos) << error->message << " / " << message_part;
  const auto* closed = as<WebSocketClosed>(events[1]);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->code, 1006);
  EXPECT_FALSE(closed->was_clean);
}

// The server picks the second of two offered names, so the result cannot come from simply
// reporting the first.
TEST(PageWebSocket, ChosenSubprotocolOpensAndOriginIsSent) {
  EchoSocketServer server({.protocol = "b"});
  Client client = start(server.url(), {"a", "b"});
  const WebSocketEvent open = client.next();
  EXPECT_EQ(open.socket_id, 42u);
  ASSERT_NE(as<WebSocketOpen>(open), nullptr);
  EXPECT_EQ(as<WebSocketOpen>(open)->protocol, "b");
  EXPECT_EQ(as<WebSocketOpen>(open)->extensions, "");
  // The server stores the request before it answers, so these headers are there once the Open
  // event has arrived. The offered names are joined in order, without a space.
  EXPECT_EQ(server.request_header(http::field::sec_websocket_protocol), "a,b");
  EXPECT_EQ(server.request_header(http::field::origin), "http://page.example");
  EXPECT_EQ(server.request_header(http::field::sec_websocket_extensions), "");
}

// Each block that needs a server makes its own, because a server takes only one connection. The
// first two blocks cover a name that was not offered and a missing answer to an offer.
TEST(PageWebSocket, HandshakeFailures) {
  {
    EchoSocketServer server({.protocol = "c"});
    expect_failed_with(start(server.url(), {"a", "b"}).until_close(), "subprotocol");
  }
  {
    EchoSocketServer server({});
    expect_failed_with(start(server.url(), {"a"}).until_close(), "subprotocol");
  }
  {
    EchoSocketServer server({.offer_extension = true});
    expect_failed_with(start(server.url(), {}).until_close(), "server selected an unsupported WebSocket extension");
  }
  {
    // No redirect is followed, so a wss:// socket can never be led to ws://.
    EchoSocketServer server({.raw_reply = "HTTP/1.1 301 Moved Permanently\r\nLocation: ws://127.0.0.1:1/\r\n"
                                          "Content-Length: 0\r\n\r\n"});
    expect_failed_with(start(server.url(), {}).until_close(), "declined");
    EXPECT_EQ(server.connections(), 1);
  }
  // The scheme is refused while the URL is parsed, before a connection is tried, so nothing has to
  // listen on that port.
  expect_failed_with(start("http://127.0.0.1:1/", {}).until_close(), "URL error");
  {
    // A wss:// socket speaks TLS or nothing: a plain server gets no WebSocket request.
    EchoSocketServer server({});
    std::string url = server.url();
    url.replace(0, 2, "wss");
    expect_failed_with(start(url, {}).until_close(), "TLS error");
    // The TLS greeting cannot be read as an HTTP request, so the server has stored no headers.
    EXPECT_EQ(server.request_header(http::field::upgrade), "");
  }
}

TEST(PageWebSocket, MessagesBufferedBytesAndCleanClose) {
  EchoSocketServer server({});
  Client client = start(server.url(), {});
  ASSERT_NE(as<WebSocketOpen>(client.next()), nullptr);
  client.commands.send(WebSocketSendText{"abc"});
  // The length is given because the first byte is zero: without it the string would end there and
  // be empty.
  client.commands.send(WebSocketSendBinary{std::string("\x00\x01\x02\x03\x04", 5)});
  // Every byte sent is reported written, in one report or in one for each send, depending on whether the first
  // write was out before the second was queued.
  std::uint64_t buffered = 0;
  std::vector<std::string> texts;
  std::vector<std::string> binaries;
  // 8 is 3 bytes of "abc" plus 5 binary ones. Reports and echoes may arrive in different orders,
  // so the loop waits for both. The limit of 16 events ends it when something is missing.
  for (int seen = 0; (buffered < 8 || texts.empty() || binaries.empty()) && seen < 16; ++seen) {
    const WebSocketEvent event = client.next();
    if (const auto* b = as<WebSocketBuffered>(event)) buffered += b->bytes;
    if (const auto* t = as<WebSocketText>(event)) texts.push_back(t->text);
    if (const auto* b = as<WebSocketBinary>(event)) binaries.push_back(b->bytes);
    ASSERT_EQ(as<WebSocketError>(event), nullptr) << as<WebSocketError>(event)->message;
    ASSERT_EQ(as<WebSocketClosed>(event), nullptr);
  }
  EXPECT_EQ(buffered, 8u);
  EXPECT_EQ(texts, std::vector<std::string>{"abc"});
  EXPECT_EQ(binaries, std::vector<std::string>{std::string("\x00\x01\x02\x03\x04", 5)});

  client.commands.send(WebSocketCloseRequest{std::pair<std::uint16_t, std::string>{1000, "bye"}});
  const auto rest = client.until_close();
  ASSERT_FALSE(rest.empty());
  const auto* closed = as<WebSocketClosed>(rest.back());
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->code, 1000);
  EXPECT_TRUE(closed->was_clean);
  for (const auto& event : rest) {
    EXPECT_EQ(as<WebSocketError>(event), nullptr) << as<WebSocketError>(event)->message;
  }
  // Zero shows that the worker counted exactly the events that were read, the close event
  // included.
  EXPECT_EQ(client.pending->load(), 0);
}

// The close request is waiting when the session starts, so Session::run skips the Open event and
// the close is the only event left.
TEST(PageWebSocket, CloseBeforeOpenSendsNoOpen) {
  EchoSocketServer server({});
  Client client = start(server.url(), {}, {WebSocketCloseRequest{}});
  const auto events = client.until_close();
  ASSERT_EQ(events.size(), 1u) << (as<WebSocketError>(events[0]) ? as<WebSocketError>(events[0])->message : "");
  const auto* closed = as<WebSocketClosed>(events[0]);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(closed->code, 1000);  // the echo server answers a close without a code with 1000
  EXPECT_TRUE(closed->was_clean);
}

TEST(PageWebSocket, DroppedConnectionIsAnAbnormalClose) {
  EchoSocketServer server({.drop_after_open = true});
  Client client = start(server.url(), {});
  auto events = client.until_close();
  ASSERT_FALSE(events.empty());
  EXPECT_NE(as<WebSocketOpen>(events.front()), nullptr);
  // With the Open event removed, the rest must be the usual failure pair. The error text comes
  // from the system or the library, so no part of it is required.
  events.erase(events.begin());
  expect_failed_with(events, "");
}

TEST(PageWebSocket, DroppedSocketSaysGoodbyeToTheServerOnly) {
  EchoSocketServer server({});
  Client client = start(server.url(), {});
  ASSERT_NE(as<WebSocketOpen>(client.next()), nullptr);
  { const auto dropped = std::move(client.commands); }
  // The scope above has destroyed the only command sender. The worker notices at its next poll and
  // the server sets its flag on its own thread, hence the wait of up to five seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server.closed_by_client() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(server.closed_by_client());
  // Nothing may follow the Open event: the worker reports neither the close nor an error to a page
  // that dropped the socket.
  EXPECT_FALSE(client.events.recv_timeout(std::chrono::milliseconds(200)).has_value());
}

}  // namespace
}  // namespace morva::net
