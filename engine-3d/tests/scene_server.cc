/*
 * Runs a WebSocket server for tests on a single io thread that drives coroutines: one accepts
 * sockets, one serves each connection and one writes queued frames. Test threads never touch a
 * socket. Sends are posted to the io thread, while results come back through fields guarded by one
 * mutex, with a condition variable waking the wait calls. Session objects and the pointer to the
 * newest one belong to the io thread and therefore have no lock.
 */
#include "scene_server.h"

// Boost 1.74's coroutine support uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace engine3d::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

struct Outgoing {
  std::string bytes;
  bool text = true;
  bool close = false;
};

// Kept alive by the coroutines that hold it and by `newest`; the socket closes when the last of
// them lets go.
struct Session {
  explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
  websocket::stream<beast::tcp_stream> ws;
  std::deque<Outgoing> queue;
  bool writing = false;
};

}  // namespace

// Members are destroyed in reverse order, so `io` goes last, after the acceptor and the session
// pointer that depend on it.
struct SceneServer::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::string> redirects;
  // Text and binary messages are stored alike; the frame type is not kept.
  std::vector<std::string> received;
  std::vector<std::string> paths;
  std::size_t connections = 0;
  std::size_t closes = 0;
  std::optional<bool> close_had_code;
  std::shared_ptr<Session> newest;  // io thread only

  // Call this without holding the mutex: it takes the lock itself, and std::mutex cannot be locked
  // twice by one thread.
  void notify() {
    { std::lock_guard lock(mutex); }
    changed.notify_all();
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      boost::system::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      // A failed accept ends the loop, so no further clients are taken.
      if (ec) co_return;
      asio::co_spawn(io, serve(std::make_shared<Session>(std::move(socket))), asio::detached);
    }
  }

  asio::awaitable<void> serve(std::shared_ptr<Session> session) {
    boost::system::error_code ec;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    // The upgrade request is read as plain HTTP first, because its path decides between a redirect
    // and a WebSocket handshake.
    co_await http::async_read(session->ws.next_layer(), buffer, request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    const std::string path(request.target());
    std::optional<std::string> location;
    {
      // The location is copied out so that the lock is released before the next co_await; holding
      // it there would block test threads while the coroutine is suspended.
      std::lock_guard lock(mutex);
      paths.push_back(path);
      if (const auto found = redirects.find(path); found != redirects.end()) location = found->second;
    }
    if (location) {
      http::response<http::string_body> response{http::status::found, request.version()};
      response.set(http::field::location, *location);
      response.keep_alive(false);
      response.prepare_payload();
      co_await http::async_write(session->ws.next_layer(), response, asio::redirect_error(asio::use_awaitable, ec));
      notify();
      co_return;
    }
    // The request has already been taken off the socket, so it is passed in rather than read
    // again.
    co_await session->ws.async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // Nothing suspends between here and the notify, so a test woken by wait_for_connections can
    // send at once and reach this session.
    newest = session;
    {
      std::lock_guard lock(mutex);
      ++connections;
    }
    notify();
    for (;;) {
      beast::flat_buffer message;
      co_await session->ws.async_read(message, asio::redirect_error(asio::use_awaitable, ec));
      if (ec) {
        std::lock_guard lock(mutex);
        // Only a WebSocket close counts; a connection that just drops ends the loop without
        // raising `closes`.
        if (ec == websocket::error::closed) {
          ++closes;
          close_had_code = session->ws.reason().code != websocket::close_code::none;
        }
        break;
      }
      {
        std::lock_guard lock(mutex);
        received.push_back(beast::buffers_to_string(message.data()));
      }
      notify();
    }
    // An older connection may end after a newer one has arrived. If A connects, then B, and A
    // ends, `newest` must still be B.
    if (newest == session) newest.reset();
    notify();
  }

  // Writes the session's queue in order; one drain runs at a time (`writing` is set by whoever starts it).
  asio::awaitable<void> drain(std::shared_ptr<Session> session) {
    while (!session->queue.empty()) {
      // The entry moves into the coroutine frame because asio::buffer only refers to the bytes,
      // which must outlive the write.
      Outgoing next = std::move(session->queue.front());
      session->queue.pop_front();
      boost::system::error_code ec;
      if (next.close) {
        co_await session->ws.async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
        // Entries queued after a close are still taken out, and their write errors are ignored, so
        // the queue always empties.
        continue;
      }
      session->ws.text(next.text);
      co_await session->ws.async_write(asio::buffer(next.bytes), asio::redirect_error(asio::use_awaitable, ec));
    }
    // No suspension separates the empty check from this reset, so an entry cannot slip in between
    // and be left unsent.
    session->writing = false;
  }

  void enqueue(Outgoing outgoing) {
    // Posting keeps the queue on the io thread. The target is chosen when the handler runs, and
    // with no connection at that moment the message is dropped.
    asio::post(io, [this, outgoing = std::move(outgoing)]() mutable {
      if (!newest) return;
      newest->queue.push_back(std::move(outgoing));
      // The running drain will reach the new entry; a second one would start overlapping writes on
      // the same stream.
      if (newest->writing) return;
      newest->writing = true;
      asio::co_spawn(io, drain(newest), asio::detached);
    });
  }

  template <class Ready>
  bool wait(std::chrono::milliseconds timeout, Ready ready) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, ready);
  }
};

SceneServer::SceneServer(std::uint16_t port) : state_(std::make_shared<State>()) {
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(asio::socket_base::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  // Queued before the thread starts, because run() returns as soon as it has no work; the pending
  // accept keeps it going.
  asio::co_spawn(state_->io, state_->accept_loop(), asio::detached);
  state_->thread = std::thread([state = state_] { state->io.run(); });
}

SceneServer::~SceneServer() {
  // Stopping abandons pending operations, and the join ensures that no coroutine is still running
  // when the state is released.
  state_->io.stop();
  state_->thread.join();
}

std::uint16_t SceneServer::port() const { return state_->acceptor.local_endpoint().port(); }

std::string SceneServer::url(std::string_view path) const {
  return "ws://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

void SceneServer::redirect(const std::string& path, const std::string& location) {
  std::lock_guard lock(state_->mutex);
  state_->redirects[path] = location;
}

void SceneServer::send_text(std::string text) { state_->enqueue({std::move(text), true, false}); }
void SceneServer::send_binary(std::string bytes) { state_->enqueue({std::move(bytes), false, false}); }
// The close travels through the same queue, so messages sent earlier go out first.
void SceneServer::close_connection() { state_->enqueue({{}, true, true}); }

// Counts completed WebSocket handshakes since the start and never falls, so a reconnect is awaited
// with 2. Redirected requests do not count.
bool SceneServer::wait_for_connections(std::size_t count, std::chrono::milliseconds timeout) {
  return state_->wait(timeout, [&] { return state_->connections >= count; });
}

bool SceneServer::wait_for_received(std::size_t count, std::chrono::milliseconds timeout) {
  return state_->wait(timeout, [&] { return state_->received.size() >= count; });
}

// Stays true after the first close; it cannot wait for a second one.
bool SceneServer::wait_for_close(std::chrono::milliseconds timeout) {
  return state_->wait(timeout, [&] { return state_->closes > 0; });
}

std::optional<bool> SceneServer::last_close_had_code() const {
  std::lock_guard lock(state_->mutex);
  return state_->close_had_code;
}

std::vector<std::string> SceneServer::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::size_t SceneServer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

// Includes paths that were redirected or whose handshake then failed.
std::vector<std::string> SceneServer::handshake_paths() const {
  std::lock_guard lock(state_->mutex);
  return state_->paths;
}

std::uint16_t unused_port() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

}  // namespace engine3d::testing
