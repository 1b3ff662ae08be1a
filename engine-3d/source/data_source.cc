/*
 * Exchanges scene messages with WebSocket servers, using one thread and one io_context per source.
 * The UI thread calls the registry, which keeps a worker per canvas id; outgoing messages and the
 * stop are posted to the worker's io_context, while decoded messages come back through a bounded
 * channel, each followed by a wake call. Inside a worker, main_loop repeats attempt, which follows
 * redirects around connect_and_serve, and an open connection runs a read loop beside a write loop.
 * The connection's state is touched on the io thread alone and needs no lock; the stop flag and
 * the channel are shared by both threads.
 */
#include "engine-3d/source/data_source.h"

// Boost 1.74's coroutine support uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <pthread.h>
#include <spdlog/logger.h>

#include <deque>
#include <exception>
#include <optional>
#include <thread>

#include "engine-3d/source/bounded_channel.h"
#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"

namespace engine3d {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

using morva::base::fail;
using morva::base::Result;

spdlog::logger& log() { return morva::base::logger("morva_scene::canvas3d_data_source"); }

// Where a ws or wss URL leads.
struct Endpoint {
  bool secure = false;
  std::string host;  // for the resolver: an IPv6 address without its brackets
  std::string port;
  std::string host_header;  // host[:port] as the URL gives it
  std::string target;       // path and query
};

// Splits the URL into what each later step needs: host and port for the resolver, host_header and
// target for the WebSocket handshake. Any scheme but ws and wss is an error.
Result<Endpoint> endpoint_of(const std::string& text) {
  auto url = morva::base::Url::parse(text);
  if (!url) return fail("invalid data source URL '" + text + "': " + url.error().message());
  const std::string& scheme = url->scheme();
  if (scheme != "ws" && scheme != "wss") return fail("unsupported URL scheme '" + scheme + "': expected ws or wss");
  Endpoint out;
  out.secure = scheme == "wss";
  out.host = url->hostname();
  // The resolver takes the bare address: "[::1]" has size 5, and substr(1, 3) leaves "::1".
  // host_header keeps the brackets, as a Host header needs them.
  if (out.host.size() >= 2 && out.host.front() == '[' && out.host.back() == ']') {
    out.host = out.host.substr(1, out.host.size() - 2);
  }
  out.port = url->port().empty() ? (out.secure ? "443" : "80") : url->port();
  out.host_header = url->host();
  out.target = url->pathname() + url->search();
  if (out.target.empty()) out.target = "/";
  return out;
}

}  // namespace

// Resolves `location` against `from`, so a relative one keeps the current server. Servers usually
// redirect an upgrade request to an http or https URL; these are rewritten to ws and wss before
// the scheme check, which would otherwise refuse them.
Result<std::string> next_redirect_url(const std::string& from, std::string_view location) {
  auto url = morva::base::Url::parse(location, from);
  if (!url) return fail("invalid redirect location '" + std::string(location) + "'");
  if (url->scheme() == "http") url->set_protocol("ws");
  if (url->scheme() == "https") url->set_protocol("wss");
  if (url->scheme() != "ws" && url->scheme() != "wss") {
    return fail("redirect to an unsupported URL scheme '" + url->scheme() + "'");
  }
  if (from.starts_with("wss:") && url->scheme() == "ws") return fail("redirect from wss to ws refused");
  return url->href();
}

namespace {

// Other 3xx answers, such as 304, are not followed and end the attempt as a failed connection.
bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// How one connection attempt ended.
struct Redirect {
  std::string location;
};
struct ConnectFailed {
  std::string error;
};
// A connection was opened and has ended since, for whatever reason; main_loop resets its delay on
// this outcome.
struct Served {};
using AttemptEnd = std::variant<Redirect, ConnectFailed, Served>;

}  // namespace

// The worker of one source. Its asynchronous work runs on its own io_context on its own thread; the UI thread only
// posts to it (messages to send, the stop) and takes decoded messages from its bounded channel.
class DataSourceWorker {
 public:
  // `wake` is called on the worker's thread, so it must be callable from there.
  DataSourceWorker(std::string url, bool reconnect, std::function<void()> wake)
      : url_(std::move(url)), reconnect_(reconnect), wake_(std::move(wake)) {}

  // The thread body: connects, serves and reconnects until it ends or is stopped.
  void run() {
    set_current_thread_name("canvas3d-data-source");
    try {
      // An exception that leaves main_loop arrives in this completion handler, not in io_.run();
      // the outer catch is for what else throws while the context is set up or run.
      asio::co_spawn(io_, main_loop(), [](std::exception_ptr failure) {
        if (!failure) return;
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          log().error("canvas3d data source: worker failed: {}", e.what());
        }
      });
      // Returns once main_loop has ended and no work is left. A message posted after that is never
      // sent, since nothing runs the context again.
      io_.run();
    } catch (const std::exception& e) {
      log().error("canvas3d data source: worker failed: {}", e.what());
    }
  }

  // UI thread.
  void send(SceneMessage message) {
    // Posted because outgoing_ and the timer belong to the io thread. Messages sent while there is
    // no connection wait in outgoing_ for the next one; cancelling the timer makes an idle writer
    // look at the queue again.
    asio::post(io_, [this, message = std::move(message)]() mutable {
      outgoing_.push_back(std::move(message));
      writer_signal_.cancel();
    });
  }

  // UI thread: the worker ends within one step wherever it is; a connected worker sends a close frame first.
  void request_stop() {
    // The flag has to be set before the wake. The io thread may be blocked in push_wait, where no
    // posted handler can run; woken, it reads the flag and leaves, and only then can the cancels
    // below run.
    stop_.store(true);
    incoming_.wake();
    // Posting also closes a gap: if the io thread has just tested stopped() and is about to wait,
    // the cancel runs after that wait has begun and ends it. Cancelled directly from here, the
    // timer could be hit too early and the wait would go on.
    asio::post(io_, [this] {
      wait_timer_.cancel();
      writer_signal_.cancel();
      if (cancel_attempt_) cancel_attempt_();
    });
  }

  // UI thread.
  std::optional<SceneMessage> take() { return incoming_.try_pop(); }
  void close_incoming() { incoming_.close(); }
  [[nodiscard]] std::size_t queued() const { return incoming_.size(); }

 private:
  [[nodiscard]] bool stopped() const { return stop_.load(); }

  // Without reconnect_ there is a single attempt, whether it fails or serves. With it, the first
  // wait is kFirstReconnectDelay and each failed attempt in a row lengthens or keeps the wait as
  // next_reconnect_delay decides.
  asio::awaitable<void> main_loop() {
    auto delay = kFirstReconnectDelay;
    while (!stopped()) {
      const bool served = co_await attempt();
      // An established connection that ended starts the waits again from the shortest.
      if (served) delay = kFirstReconnectDelay;
      if (!reconnect_ || stopped()) co_return;
      log().info("canvas3d data source: reconnecting in {}ms...", delay.count());
      wait_timer_.expires_after(delay);
      boost::system::error_code ignored;
      co_await wait_timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
      if (stopped()) co_return;
      delay = next_reconnect_delay(delay);
    }
  }

  // One attempt, following redirects: whether a connection was established (and has ended since).
  asio::awaitable<bool> attempt() {
    std::string url = url_;
    // Each attempt starts from url_, so a redirect target is not remembered for the next
    // reconnect.
    for (int redirects = 0;; ++redirects) {
      auto endpoint = endpoint_of(url);
      if (!endpoint) {
        log().warn("canvas3d data source: connect failed: {}", endpoint.error().message());
        co_return false;
      }
      // Each co_await stands in a statement of its own: GCC 12 destroys the result of one inside a conditional
      // expression twice.
      AttemptEnd end;
      if (endpoint->secure) {
        end = co_await connect_and_serve<Secure>(*endpoint, url);
      } else {
        end = co_await connect_and_serve<Plain>(*endpoint, url);
      }
      if (std::holds_alternative<Served>(end)) co_return true;
      if (const auto* failed = std::get_if<ConnectFailed>(&end)) {
        if (!stopped()) log().warn("canvas3d data source: connect failed: {}", failed->error);
        co_return false;
      }
      // Tested before following: kMaxRedirects redirects are followed and the one after them
      // fails, which makes at most kMaxRedirects + 1 connections in an attempt.
      if (redirects == kMaxRedirects) {
        log().warn("canvas3d data source: connect failed: more than {} redirects", kMaxRedirects);
        co_return false;
      }
      auto next = next_redirect_url(url, std::get<Redirect>(end).location);
      if (!next) {
        log().warn("canvas3d data source: connect failed: {}", next.error().message());
        co_return false;
      }
      url = std::move(*next);
    }
  }

  using Plain = websocket::stream<beast::tcp_stream>;
  using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

  template <class Ws>
  Ws make_stream() {
    if constexpr (std::is_same_v<Ws, Secure>) {
      // Built at the first wss connection and kept for later ones. The stream refers to the
      // context without owning it, so it has to stay a member that outlives every stream.
      if (!tls_) {
        tls_.emplace(ssl::context::tls_client);
        tls_->set_default_verify_paths();
        tls_->set_verify_mode(ssl::verify_peer);
      }
      return Ws(io_, *tls_);
    } else {
      return Ws(io_);
    }
  }

  // Whatever is in flight when a stop arrives is cancelled through this, for as long as it lives.
  class CancelWhileAlive {
   public:
    // The guard must be declared after the object its cancel refers to, in the same or an inner
    // scope, so that the slot is emptied before that object dies.
    CancelWhileAlive(std::function<void()>& slot, std::function<void()> cancel) : slot_(slot) {
      slot_ = std::move(cancel);
    }
    ~CancelWhileAlive() { slot_ = nullptr; }
    CancelWhileAlive(const CancelWhileAlive&) = delete;
    CancelWhileAlive& operator=(const CancelWhileAlive&) = delete;

   private:
    std::function<void()>& slot_;
  };

  template <class Ws>
  asio::awaitable<AttemptEnd> connect_and_serve(const Endpoint& endpoint, const std::string& url) {
    boost::system::error_code ec;
    tcp::resolver resolver(io_);
    tcp::resolver::results_type addresses;
    {
      CancelWhileAlive guard(cancel_attempt_, [&resolver] { resolver.cancel(); });
      addresses =
          co_await resolver.async_resolve(endpoint.host, endpoint.port, asio::redirect_error(asio::use_awaitable, ec));
    }
    // The flag is tested beside the error because the stop can arrive when the operation has
    // already succeeded and only its completion is pending; the cancel then has nothing to end.
    // The later checks do the same.
    if (ec || stopped()) co_return ConnectFailed{ec ? ec.message() : "stopped"};

    Ws ws = make_stream<Ws>();
    {
      // Only the opening is cancelled: a websocket stream is not usable after one of its operations was, so a
      // connected worker stops with a close frame instead.
      CancelWhileAlive guard(cancel_attempt_, [&ws] { beast::get_lowest_layer(ws).cancel(); });
      // One deadline for the TCP connect and the TLS handshake together; it is not renewed between
      // them.
      beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
      co_await beast::get_lowest_layer(ws).async_connect(addresses, asio::redirect_error(asio::use_awaitable, ec));
      if (ec || stopped()) co_return ConnectFailed{ec ? ec.message() : "stopped"};
      if constexpr (std::is_same_v<Ws, Secure>) {
        // Server name indication, and a certificate that names the host.
        if (!SSL_set_tlsext_host_name(ws.next_layer().native_handle(), endpoint.host.c_str())) {
          co_return ConnectFailed{"cannot set the TLS server name"};
        }
        // Peer verification alone accepts any certificate that chains to a known authority; this
        // also ties it to the host asked for. It must be set before the handshake, which runs the
        // check.
        ws.next_layer().set_verify_callback(ssl::host_name_verification(endpoint.host));
        co_await ws.next_layer().async_handshake(ssl::stream_base::client,
                                                 asio::redirect_error(asio::use_awaitable, ec));
        if (ec || stopped()) co_return ConnectFailed{ec ? ec.message() : "stopped"};
      }
      // From here the websocket stream's own timeouts apply; the TCP stream's deadline has to be
      // off, or it would cut the connection after 30 seconds.
      beast::get_lowest_layer(ws).expires_never();
      ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
      // A larger message makes the read fail, which ends the connection.
      ws.read_message_max(kMaxMessageBytes);
      websocket::response_type response;
      co_await ws.async_handshake(response, endpoint.host_header, endpoint.target,
                                  asio::redirect_error(asio::use_awaitable, ec));
      // The declined upgrade still fills in the response, which is where the status and the
      // location come from.
      if (ec == websocket::error::upgrade_declined && is_redirect(response.result_int())) {
        const auto location = response.find(beast::http::field::location);
        if (location == response.end()) co_return ConnectFailed{"redirect without a location"};
        co_return Redirect{std::string(location->value())};
      }
      if (ec || stopped()) co_return ConnectFailed{ec ? ec.message() : "stopped"};
    }

    log().info("canvas3d data source: connected to {}", url);
    co_await serve(ws);
    co_return Served{};
  }

  // The connection's life: a reader here and a writer beside it, until the server closes, a read fails or the
  // worker stops.
  template <class Ws>
  asio::awaitable<void> serve(Ws& ws) {
    // Set before the writer is spawned, since the writer returns as soon as it finds it false.
    connected_ = true;
    bool writer_done = false;
    // Never expires by itself: it serves as a signal that the writer's completion handler gives by
    // cancelling it.
    asio::steady_timer writer_finished(io_, asio::steady_timer::time_point::max());
    asio::co_spawn(io_, write_loop(ws), [&](std::exception_ptr) {
      writer_done = true;
      writer_finished.cancel();
    });
    co_await read_loop(ws);
    connected_ = false;
    writer_signal_.cancel();
    // The writer uses `ws`, and its handler uses the locals above, so this frame must outlive
    // both. Testing writer_done first covers a writer that finished before the wait, whose cancel
    // would have gone unnoticed.
    while (!writer_done) {
      boost::system::error_code ignored;
      co_await writer_finished.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
  }

  template <class Ws>
  asio::awaitable<void> read_loop(Ws& ws) {
    for (;;) {
      beast::flat_buffer buffer;
      boost::system::error_code ec;
      co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
      // Tested before the error, so the read that ends because of our own close is not logged as a
      // failure.
      if (stopped()) co_return;
      if (ec == websocket::error::closed) {
        log().info("canvas3d data source: server closed connection");
        co_return;
      }
      if (ec) {
        log().warn("canvas3d data source: read error: {}", ec.message());
        co_return;
      }
      std::string text = beast::buffers_to_string(buffer.data());
      // Beast itself checks text messages for UTF-8, so only binary ones are checked here. A
      // message that fails this or the decoding is skipped and the connection goes on.
      if (!ws.got_text() && !morva::base::is_valid_utf8(text)) {
        log().warn("canvas3d data source: binary not valid UTF-8: {}", "invalid UTF-8 sequence");
        continue;
      }
      auto message = decode_scene_message(text);
      if (!message) {
        log().warn("canvas3d data source: decode error: {}", message.error().text());
        continue;
      }
      // Blocks the whole io thread while the channel is full, the writer and the timers included.
      // Nothing more is read meanwhile, so the server is slowed down in turn; a drain on the UI
      // thread frees a place.
      switch (incoming_.push_wait(std::move(*message), stop_)) {
        case BoundedChannel<SceneMessage>::PushResult::Queued:
          if (wake_) wake_();
          break;
        case BoundedChannel<SceneMessage>::PushResult::Closed:
          // Nobody takes this canvas's messages any more: the worker ends as if stopped.
          stop_.store(true);
          writer_signal_.cancel();
          co_return;
        case BoundedChannel<SceneMessage>::PushResult::Stopped: writer_signal_.cancel(); co_return;
      }
    }
  }

  // The one place that writes to the stream, as Beast permits a single write at a time. Each round
  // looks at the stop first, then the lost connection, then the queue, so messages still queued at
  // a stop are not sent, while those left by a lost connection wait for the next.
  template <class Ws>
  asio::awaitable<void> write_loop(Ws& ws) {
    for (;;) {
      boost::system::error_code ec;
      if (stopped()) {
        // A close frame without a status code; the pending read then ends.
        if (ws.is_open())
          co_await ws.async_close(websocket::close_code::none, asio::redirect_error(asio::use_awaitable, ec));
        co_return;
      }
      if (!connected_) co_return;
      if (!outgoing_.empty()) {
        const SceneMessage message = std::move(outgoing_.front());
        outgoing_.pop_front();
        // A message that cannot be encoded, or whose send fails, is dropped.
        const auto text = encode_scene_message(message);
        if (!text) continue;
        ws.text(true);
        // The buffer only points at `text`, which lives in the coroutine's frame until the write
        // completes.
        co_await ws.async_write(asio::buffer(*text), asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      // No wake is lost between the checks above and this wait, because the handlers that change
      // the state run on this same thread. A cancel during a write needs no waiter either: the
      // next round reads the state anew.
      writer_signal_.expires_at(asio::steady_timer::time_point::max());
      co_await writer_signal_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }

  // Declared ahead of the timers, which are built on it and must be destroyed before it.
  asio::io_context io_;
  const std::string url_;
  const bool reconnect_;
  const std::function<void()> wake_;
  std::atomic<bool> stop_{false};
  BoundedChannel<SceneMessage> incoming_{kIncomingCapacity};
  // The io thread's own state.
  std::optional<ssl::context> tls_;
  std::deque<SceneMessage> outgoing_;
  bool connected_ = false;
  asio::steady_timer wait_timer_{io_};
  asio::steady_timer writer_signal_{io_};
  std::function<void()> cancel_attempt_;
};

// Linux allows 15 bytes and a terminating null, and refuses a longer name outright.
// "canvas3d-data-source" has 20 characters and becomes "canvas3d-data-s".
void set_current_thread_name(std::string_view name) {
  constexpr std::size_t kMaxThreadName = 15;
  const std::string cut(name.substr(0, kMaxThreadName));
  pthread_setname_np(pthread_self(), cut.c_str());
}

DataSourceRegistry::DataSourceRegistry(std::function<void()> wake) : wake_(std::move(wake)) {}

DataSourceRegistry::~DataSourceRegistry() { stop_all(); }

// A second start for a known id does nothing, even with another URL. The thread is detached and
// shares ownership of the worker, so stop_all can drop its record without joining and the UI
// thread never waits for the network.
void DataSourceRegistry::start(const std::string& canvas_id, const std::string& url, bool reconnect) {
  if (sources_.contains(canvas_id)) return;
  auto worker = std::make_shared<DataSourceWorker>(url, reconnect, wake_);
  // Held by the thread until it ends.
  auto running = std::make_shared<char>(0);
  try {
    std::thread([worker, running] { worker->run(); }).detach();
  } catch (const std::system_error& e) {
    log().error("failed to spawn canvas3d data source thread: {}", e.what());
    worker.reset();
    running.reset();
  }
  // Recorded even when the thread could not start, with a null worker: the id then counts as known
  // and the spawn is not tried again on every frame. Other methods must therefore test the worker
  // for null.
  sources_.emplace(canvas_id, Record{std::move(worker), running});
  order_.push_back(canvas_id);
}

// Lists the canvases in the order they were started, leaving out those without messages. order_
// and sources_ hold the same ids, which at() relies on.
std::vector<std::pair<std::string, std::vector<SceneMessage>>> DataSourceRegistry::drain() {
  std::vector<std::pair<std::string, std::vector<SceneMessage>>> out;
  for (const std::string& id : order_) {
    Record& record = sources_.at(id);
    if (!record.worker) continue;
    std::vector<SceneMessage> messages;
    // One channel's worth a pass, so a server that sends without pause cannot hold the UI thread here.
    for (std::size_t i = 0; i < kIncomingCapacity; ++i) {
      auto message = record.worker->take();
      if (!message) break;
      if (std::holds_alternative<SceneSetup>(message->payload)) {
        record.seq_known = false;
      } else if (const auto* update = std::get_if<SceneUpdate>(&message->payload)) {
        // A gap is only logged and the update is still handed on. With last_seq 7, an update
        // numbered 9 logs "expected 8, got 9", and 9 becomes the new base. A setup clears
        // seq_known, so the first update after it may carry any number.
        if (record.seq_known && update->seq != record.last_seq + 1) {
          log().debug("canvas3d data source: seq gap (expected {}, got {})", record.last_seq + 1, update->seq);
        }
        record.seq_known = true;
        record.last_seq = update->seq;
      }
      messages.push_back(std::move(*message));
    }
    if (!messages.empty()) out.emplace_back(id, std::move(messages));
  }
  return out;
}

// Each worker gets its own copy, queued even while it is not connected.
void DataSourceRegistry::send_to_all(const SceneMessage& message) {
  for (const std::string& id : order_) {
    if (const auto& worker = sources_.at(id).worker) worker->send(message);
  }
}

// 0 stands for an empty channel, an unknown id and a source whose thread did not start.
std::size_t DataSourceRegistry::queued(const std::string& canvas_id) const {
  const auto found = sources_.find(canvas_id);
  return found == sources_.end() || !found->second.worker ? 0 : found->second.worker->queued();
}

// Keeps nothing alive. Take it before stop_all: afterwards the id is unknown and the result is
// already expired, whether or not the thread still runs.
std::weak_ptr<const void> DataSourceRegistry::watch_worker(const std::string& canvas_id) const {
  const auto found = sources_.find(canvas_id);
  if (found == sources_.end()) return {};
  return found->second.running;
}

// Returns without waiting for the threads, each of which keeps its worker alive until it has
// finished. Closing the channel drops undelivered messages and makes a later push fail. Both
// containers are emptied together, so the same ids can be started anew.
void DataSourceRegistry::stop_all() {
  for (auto& [id, record] : sources_) {
    if (!record.worker) continue;
    record.worker->request_stop();
    record.worker->close_incoming();
  }
  sources_.clear();
  order_.clear();
}

}  // namespace engine3d
