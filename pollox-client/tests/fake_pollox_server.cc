/*
 * Runs a scripted HTTP and WebSocket server on a loopback port, so that client code can be tested
 * over real sockets. An accept loop starts one serve() coroutine per connection, which records the
 * request and then picks a WebSocket session, an event stream or a short reply by the end of the
 * path. The test's thread and the server's runtime thread meet in Impl: scripts, records and
 * counters sit behind one mutex, and update() wakes the waiting test after a change. Sends reach a
 * connection through its queue in `live`, while closing sockets is posted to the runtime thread.
 * Scripts count from the moment a connection reads them, so set them before the client connects.
 */
#include "pollox-client/tests/fake_pollox_server.h"

#include <future>
#include <variant>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace pollox::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using boost::system::error_code;
using tcp = asio::ip::tcp;

namespace {

// SendText and SendClose are carried out by the WebSocket writer loop, SendChunk by the event
// stream's loop; each loop ignores kinds that are not its own.
struct SendText {
  std::string text;
};
struct SendClose {
  std::string reason;
};
struct SendChunk {
  std::string chunk;
};
using Action = std::variant<SendText, SendClose, SendChunk>;

// One open connection, as the test reaches it.
struct Live {
  // Lets to_live() tell the two sorts of connection apart, as both share one list.
  bool websocket = false;
  QueueSender<Action> actions;
  // Closes the socket without any farewell. It touches objects of the runtime's loop, so it is
  // called only from work posted there.
  std::function<void()> drop;
};

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// State shared by the test's thread and the server's coroutines. The mutex guards the scripts,
// records, counters and `live`; `stop_accepting` is set before the accept loop starts and
// afterwards used on the runtime thread.
struct FakePolloxServer::Impl {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<AuthAnswer> auth_answers;
  SseScript sse;
  int refuse = 0;
  std::vector<std::string> texts;
  std::vector<RecordedRequest> requests;
  std::size_t websockets = 0;
  std::size_t open_websockets = 0;
  std::vector<std::shared_ptr<Live>> live;
  std::function<void()> stop_accepting;
  Notify deaf_until_drop;  // given when the test drops the connections

  // Runs `f` under the lock and notifies after releasing it, so a woken waiter can take the mutex
  // at once. `f` must not call update(), wait() or forget(), since the mutex is not recursive.
  template <class F>
  void update(F&& f) {
    {
      std::lock_guard lock(mutex);
      f();
    }
    changed.notify_all();
  }
  // The predicate is tested under the lock before the first sleep, so a state reached before the
  // call returns true without waiting. On timeout the result is the predicate's last value.
  template <class P>
  bool wait(std::chrono::milliseconds timeout, P&& predicate) const {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, predicate);
  }
  // The connection leaves the list, and with it the test's way of queueing actions for it.
  void forget(const std::shared_ptr<Live>& connection) {
    update([&] {
      std::erase(live, connection);
      connection->actions.release();
    });
  }

  Task<void> serve_websocket(beast::tcp_stream stream, http::request<http::string_body> request);
  Task<void> serve_sse(beast::tcp_stream stream, std::shared_ptr<Live> connection);
  Task<void> serve(tcp::socket socket);
};

Task<void> FakePolloxServer::Impl::serve_websocket(beast::tcp_stream stream, http::request<http::string_body> request) {
  auto ws = std::make_shared<websocket::stream<beast::tcp_stream>>(std::move(stream));
  error_code ec;
  // The opening request was already read from the socket by serve(), so it is handed over here
  // instead of being read again.
  co_await ws->async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  auto [sender, actions] = make_queue<Action>(64);
  // `drop` shares ownership of the stream, so it stays callable after this coroutine has ended. It
  // closes the TCP layer directly, and the client therefore sees no close message.
  auto connection = std::make_shared<Live>(Live{true, sender, [ws] { beast::get_lowest_layer(*ws).close(); }});
  // The default value is the `auth_ok` text, which is what a connection gets once the script has
  // run out.
  AuthAnswer answer;
  // A scripted answer is used up by a completed handshake, not by a refused one. Counting, listing
  // and taking the answer happen under one lock, so a test that sees the new count can already
  // send to this connection.
  update([&] {
    ++websockets;
    ++open_websockets;
    live.push_back(connection);
    if (!auth_answers.empty()) {
      answer = auth_answers.front();
      auth_answers.pop_front();
    }
  });

  // Reads every text into the record until the connection ends; the first one gets the scripted answer.
  auto reader = [](Impl* self, std::shared_ptr<websocket::stream<beast::tcp_stream>> ws, AuthAnswer answer,
                   QueueSender<Action> to_writer, std::shared_ptr<Live> connection) -> Task<void> {
    bool first = true;
    for (;;) {
      beast::flat_buffer buffer;
      error_code read_error;
      co_await ws->async_read(buffer, asio::redirect_error(asio::use_awaitable, read_error));
      if (read_error) break;
      self->update([&] { self->texts.push_back(beast::buffers_to_string(buffer.data())); });
      // std::exchange yields true for the first message alone; later ones are recorded and the
      // loop goes back to reading.
      if (!std::exchange(first, false)) continue;
      error_code answer_error;
      switch (answer.kind) {
        // Passes through the same queue as the test's own texts, so the writer loop sends them in
        // the order they were queued.
        case AuthAnswer::Kind::Text: to_writer.try_send(SendText{answer.text}); break;
        case AuthAnswer::Kind::Close:
          co_await ws->async_close(websocket::close_reason(static_cast<websocket::close_code>(4001), answer.text),
                                   asio::redirect_error(asio::use_awaitable, answer_error));
          break;
        case AuthAnswer::Kind::CloseWithoutCode:
          co_await ws->async_close(websocket::close_reason{}, asio::redirect_error(asio::use_awaitable, answer_error));
          break;
        case AuthAnswer::Kind::Binary:
          // Switches the stream's message type until it is set again, which is why the writer loop
          // calls text(true) before each text.
          ws->binary(true);
          co_await ws->async_write(asio::buffer(std::string("\x01\x02")),
                                   asio::redirect_error(asio::use_awaitable, answer_error));
          break;
        case AuthAnswer::Kind::Silence: break;
        // The closed socket makes the next async_read fail, and that ends the loop.
        case AuthAnswer::Kind::Drop: beast::get_lowest_layer(*ws).close(); break;
      }
      // Beast handles pings and close messages only while a read is in progress, so a reader that
      // stops reading also stops answering them.
      if (answer.then_deaf) {
        // Waits without reading until the test drops the connection or the server goes.
        (void)co_await sleep_unless(std::chrono::hours(1), self->deaf_until_drop);
        break;
      }
    }
    // Once no sender is left the writer below ends too.
    self->forget(connection);
    to_writer.release();
  };
  // The reader runs on the same executor as the writer below. Moving `sender` matters: a copy kept
  // in this frame would hold the queue open, and recv() would not report its end.
  asio::co_spawn(co_await asio::this_coro::executor, reader(this, ws, answer, std::move(sender), connection),
                 asio::detached);

  // Sends what the test asks for until the connection ends.
  for (;;) {
    auto action = co_await actions.recv();
    // An empty result means the queue has ended, normally because the reader stopped and released
    // the senders.
    if (!action) break;
    error_code write_error;
    if (const auto* text = std::get_if<SendText>(&*action)) {
      ws->text(true);
      co_await ws->async_write(asio::buffer(text->text), asio::redirect_error(asio::use_awaitable, write_error));
    } else if (const auto* close = std::get_if<SendClose>(&*action)) {
      co_await ws->async_close(websocket::close_reason(websocket::close_code::normal, close->reason),
                               asio::redirect_error(asio::use_awaitable, write_error));
    }
    if (write_error) break;
  }
  actions.close();
  // After a failed write the reader may still be waiting in async_read; closing the socket makes
  // that read fail, so the reader can take the connection off the list.
  beast::get_lowest_layer(*ws).close();
  // Falls only after the socket is closed, so a test that waits for zero knows this side has
  // finished. `websockets` is a running total and does not fall.
  update([&] { --open_websockets; });
}

Task<void> FakePolloxServer::Impl::serve_sse(beast::tcp_stream stream, std::shared_ptr<Live> connection) {
  // Copied under the lock, so a later script_sse() affects later requests and not a stream already
  // running.
  SseScript script;
  {
    std::lock_guard lock(mutex);
    script = sse;
  }
  error_code ec;
  // A refused stream never enters `live`, and returning destroys the stream, which closes the
  // socket.
  if (script.status != 200) {
    http::response<http::string_body> refusal{static_cast<http::status>(script.status), 11};
    refusal.body() = "refused";
    refusal.prepare_payload();
    co_await http::async_write(stream, refusal, asio::redirect_error(asio::use_awaitable, ec));
    co_return;
  }
  http::response<http::empty_body> head{http::status::ok, 11};
  head.set(http::field::content_type, "text/event-stream");
  // Only the header goes through the serializer; the body is written by hand with make_chunk(), so
  // the chunk boundaries are exactly those the test chose.
  head.chunked(true);
  http::response_serializer<http::empty_body> serializer{head};
  co_await http::async_write_header(stream, serializer, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  // Reachable by the test from the moment the head is out.
  auto [sender, actions] = make_queue<Action>(64);
  // Captures this coroutine's locals by reference, so it may be called only while the coroutine
  // lives. That holds because forget() runs before the frame ends, and drops run on the same
  // runtime thread.
  connection->drop = [&stream, &actions] {
    stream.close();
    actions.close();
  };
  // to_live() reads `actions` under the mutex from the test's thread, so it is set under the mutex
  // too.
  update([&] {
    connection->actions = sender;
    live.push_back(connection);
  });
  // Leaves the copy in `connection` as the only sender.
  sender.release();
  for (const std::string& chunk : script.chunks) {
    co_await asio::async_write(stream, http::make_chunk(asio::buffer(chunk)), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    // A pause, so that each chunk reaches the client in a read of its own.
    co_await sleep_for(std::chrono::milliseconds(20));
  }
  // Nothing is read from the client here, so a client that has left is noticed when a write fails.
  while (!ec && !script.end_after_chunks) {
    auto action = co_await actions.recv();
    if (!action) break;
    if (const auto* chunk = std::get_if<SendChunk>(&*action)) {
      co_await asio::async_write(stream, http::make_chunk(asio::buffer(chunk->chunk)),
                                 asio::redirect_error(asio::use_awaitable, ec));
    }
  }
  if (!ec && script.end_after_chunks) {
    // The zero-length chunk marks a complete body. It is left out after an error, so the client
    // can tell a finished stream from a broken one.
    co_await asio::async_write(stream, http::make_chunk_last(), asio::redirect_error(asio::use_awaitable, ec));
  }
  forget(connection);
}

Task<void> FakePolloxServer::Impl::serve(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  http::request<http::string_body> request;
  error_code ec;
  co_await http::async_read(stream, buffer, request, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  RecordedRequest record;
  record.method = std::string(request.method_string());
  record.target = std::string(request.target());
  // A header that occurs twice keeps its last value.
  for (const auto& field : request) record.headers[lower(std::string(field.name_string()))] = std::string(field.value());
  record.body = request.body();
  // Recorded before any routing, so refused handshakes and unknown paths show up in requests()
  // too.
  update([&] { requests.push_back(record); });

  // Drops the query: "/p/rps/sse?client_id=1" becomes "/p/rps/sse". Comparing only the end lets a
  // test put any prefix before it.
  const std::string path = record.target.substr(0, record.target.find('?'));
  if (websocket::is_upgrade(request)) {
    bool refused = false;
    // With `refuse` at 2, two handshakes are turned away and the count stops at 0. An upgrade on
    // another path uses up a refusal as well.
    update([&] { refused = refuse > 0 && refuse-- > 0; });
    // Returning without a reply destroys the stream, so the client sees the socket close in the
    // middle of its handshake.
    if (refused || !path.ends_with("/rps")) co_return;
    co_await serve_websocket(std::move(stream), std::move(request));
    co_return;
  }
  if (path.ends_with("/rps/sse")) {
    co_await serve_sse(std::move(stream), std::make_shared<Live>());
    co_return;
  }
  http::response<http::string_body> answer{path.ends_with("/rps/ack") ? http::status::ok : http::status::not_found, 11};
  answer.keep_alive(false);
  answer.prepare_payload();
  co_await http::async_write(stream, answer, asio::redirect_error(asio::use_awaitable, ec));
}

FakePolloxServer::FakePolloxServer() : impl_(std::make_shared<Impl>()), runtime_(std::make_unique<Runtime>("fake-pollox")) {
  // Port 0 lets the system choose a free one. The acceptor is already listening when the
  // constructor returns, so a client can connect at once.
  auto acceptor = std::make_shared<tcp::acceptor>(runtime_->executor(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  port_ = acceptor->local_endpoint().port();
  impl_->stop_accepting = [acceptor] {
    error_code ignored;
    acceptor->close(ignored);
  };
  runtime_->spawn([](std::shared_ptr<Impl> impl, std::shared_ptr<tcp::acceptor> acceptor) -> Task<void> {
    for (;;) {
      error_code ec;
      tcp::socket socket = co_await acceptor->async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec) co_return;
      // Each connection gets its own coroutine, so a silent or deaf one does not hold up the next
      // accept.
      asio::co_spawn(acceptor->get_executor(), impl->serve(std::move(socket)), asio::detached);
    }
  }(impl_, acceptor));
}

FakePolloxServer::~FakePolloxServer() {
  // Everything bound to the runtime's loop goes on the loop's own thread, before the loop itself goes.
  std::promise<void> done;
  asio::post(runtime_->executor(), [&] {
    impl_->stop_accepting();
    // Gives up this reference to the acceptor on the loop's thread.
    impl_->stop_accepting = nullptr;
    std::vector<std::shared_ptr<Live>> live;
    {
      std::lock_guard lock(impl_->mutex);
      // Takes the list over under the lock, so the drops below run without holding it.
      live.swap(impl_->live);
    }
    for (const auto& connection : live) {
      if (connection->drop) connection->drop();
    }
    done.set_value();
  });
  // The posted work refers to `done` on this stack, so the wait is required. Destroying the server
  // on its own runtime thread would block here for ever.
  done.get_future().wait();
  runtime_.reset();
}

std::string FakePolloxServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakePolloxServer::script_auth(std::vector<AuthAnswer> answers) {
  // Replaces answers that are still unused instead of adding to them.
  impl_->update([&] { impl_->auth_answers.assign(answers.begin(), answers.end()); });
}
void FakePolloxServer::script_sse(SseScript script) {
  impl_->update([&] { impl_->sse = std::move(script); });
}
void FakePolloxServer::refuse_websockets(int count) {
  impl_->update([&] { impl_->refuse = count; });
}

namespace {
// Runs on the caller's thread and never waits: try_send() either queues the action or returns.
// Returning says nothing about whether the client has received it.
void to_live(FakePolloxServer::Impl& impl, bool websocket, const Action& action) {
  std::lock_guard lock(impl.mutex);
  for (const auto& connection : impl.live) {
    if (connection->websocket == websocket && connection->actions) connection->actions.try_send(action);
  }
}
}  // namespace

void FakePolloxServer::send_text(const std::string& text) { to_live(*impl_, true, SendText{text}); }
void FakePolloxServer::send_close(const std::string& reason) { to_live(*impl_, true, SendClose{reason}); }
void FakePolloxServer::send_sse_chunk(const std::string& chunk) { to_live(*impl_, false, SendChunk{chunk}); }

// Works on a copy of the list, as each connection removes itself through forget(). On return the
// sockets are closed, but the counters may still lag, so follow with
// wait_for_no_open_websockets(). Not to be called from the server's own runtime thread.
void FakePolloxServer::drop_connections() {
  std::promise<void> done;
  asio::post(runtime_->executor(), [&] {
    std::vector<std::shared_ptr<Live>> live;
    {
      std::lock_guard lock(impl_->mutex);
      live = impl_->live;
    }
    for (const auto& connection : live) {
      if (connection->drop) connection->drop();
    }
    impl_->deaf_until_drop.notify();
    done.set_value();
  });
  done.get_future().wait();
}

std::vector<std::string> FakePolloxServer::texts() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->texts;
}
bool FakePolloxServer::wait_for_texts(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->wait(timeout, [&] { return impl_->texts.size() >= count; });
}
std::vector<RecordedRequest> FakePolloxServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}
bool FakePolloxServer::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->wait(timeout, [&] { return impl_->requests.size() >= count; });
}
std::size_t FakePolloxServer::websocket_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->websockets;
}
bool FakePolloxServer::wait_for_websockets(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->wait(timeout, [&] { return impl_->websockets >= count; });
}
// Also true when no client has connected yet, so wait for the expected connection first.
bool FakePolloxServer::wait_for_no_open_websockets(std::chrono::milliseconds timeout) const {
  return impl_->wait(timeout, [&] { return impl_->open_websockets == 0; });
}

}  // namespace pollox::testing
