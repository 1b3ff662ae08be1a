// The asynchronous plumbing of the push client, on Boost.Asio's C++20 coroutines: tasks are awaitables that run
// on a single-threaded executor (one io_context driven by one thread, see runtime.h). This header gives what
// Asio 1.74 lacks: a bounded multi-producer queue whose senders wait while it is full, a notifier that wakes every
// waiter at once (the shutdown signal), a way to wait for whichever of the two comes first, a time limit around
// one step of a task, and a handle that aborts a task.
//
// Waiting rests on `Wakeup`: a timer that never expires by itself, armed by the waiting task and cancelled,
// through a post to its executor, by whoever rings it. Because the executor runs on one thread, a ring that comes
// between a task's check and its wait is delivered once the task has suspended, so no ring is ever lost; a stale
// ring only makes a waiter look again.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace pollox {

namespace asio = boost::asio;
using Executor = asio::any_io_executor;
template <class T>
using Task = asio::awaitable<T>;

// One waiting task's alarm. Rung from any thread; waited on by one task at a time on the timer's executor.
class Wakeup : public std::enable_shared_from_this<Wakeup> {
 public:
  explicit Wakeup(const Executor& executor) : timer_(executor, asio::steady_timer::time_point::max()) {}

  void ring() {
    {
      std::lock_guard lock(mutex_);
      if (rung_) return;
      rung_ = true;
    }
    asio::post(timer_.get_executor(), [self = shared_from_this()] { self->timer_.cancel(); });
  }

  // Returns once rung since the last wait returned (at once when it already was).
  Task<void> wait() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (rung_) {
          rung_ = false;
          co_return;
        }
      }
      boost::system::error_code ignored;
      timer_.expires_at(asio::steady_timer::time_point::max());
      co_await timer_.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
  }

 private:
  std::mutex mutex_;
  bool rung_ = false;
  asio::steady_timer timer_;
};

// A signal that, once given, stays given and wakes every task waiting on it (the client's shutdown signal).
class Notify {
 public:
  void notify() {
    std::vector<std::weak_ptr<Wakeup>> waiters;
    {
      std::lock_guard lock(mutex_);
      notified_ = true;
      waiters.swap(waiters_);
    }
    for (auto& weak : waiters) {
      if (auto waiter = weak.lock()) waiter->ring();
    }
  }
  [[nodiscard]] bool notified() const {
    std::lock_guard lock(mutex_);
    return notified_;
  }
  // Rings `waiter` when the signal is given, at once when it already was.
  void attach(const std::shared_ptr<Wakeup>& waiter) {
    {
      std::lock_guard lock(mutex_);
      if (!notified_) {
        // Waiters of earlier waits that have ended are dropped here, so the list stays as long as the waits.
        std::erase_if(waiters_, [](const std::weak_ptr<Wakeup>& weak) { return weak.expired(); });
        waiters_.push_back(waiter);
        return;
      }
    }
    waiter->ring();
  }
  Task<void> wait() {
    auto waiter = std::make_shared<Wakeup>(co_await asio::this_coro::executor);
    attach(waiter);
    while (!notified()) co_await waiter->wait();
  }

 private:
  mutable std::mutex mutex_;
  bool notified_ = false;
  std::vector<std::weak_ptr<Wakeup>> waiters_;
};

enum class TrySend : std::uint8_t { Sent, Full, Closed };

template <class T>
class QueueSender;
template <class T>
class QueueReceiver;

namespace detail {
template <class T>
struct QueueState {
  explicit QueueState(std::size_t capacity) : capacity(capacity) {}
  std::mutex mutex;
  std::deque<T> items;
  const std::size_t capacity;
  std::size_t senders = 0;
  bool receiver_open = true;
  std::shared_ptr<Wakeup> receiver_waiter;
  std::vector<std::shared_ptr<Wakeup>> sender_waiters;

  // With the mutex held: the waiters to ring once it is released.
  void take_receiver_waiter(std::vector<std::shared_ptr<Wakeup>>& out) {
    if (receiver_waiter) out.push_back(std::exchange(receiver_waiter, nullptr));
  }
  void take_sender_waiters(std::vector<std::shared_ptr<Wakeup>>& out) {
    for (auto& waiter : sender_waiters) out.push_back(std::move(waiter));
    sender_waiters.clear();
  }
};
inline void ring_all(const std::vector<std::shared_ptr<Wakeup>>& waiters) {
  for (const auto& waiter : waiters) waiter->ring();
}
}  // namespace detail

// A bounded first-in first-out queue: any number of senders (on any thread), one receiver (a task). It ends for
// the receiver when every sender is gone and it is empty; it is closed for the senders when the receiver is gone
// or has closed it.
template <class T>
[[nodiscard]] std::pair<QueueSender<T>, QueueReceiver<T>> make_queue(std::size_t capacity);

template <class T>
class QueueSender {
 public:
  QueueSender() = default;
  QueueSender(const QueueSender& other) : state_(other.state_) { attach(); }
  QueueSender(QueueSender&& other) noexcept : state_(std::move(other.state_)) {}
  QueueSender& operator=(QueueSender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~QueueSender() { release(); }

  [[nodiscard]] explicit operator bool() const { return state_ != nullptr; }

  // Never waits.
  TrySend try_send(T value) const {
    std::vector<std::shared_ptr<Wakeup>> ring;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_open) return TrySend::Closed;
      if (state_->items.size() >= state_->capacity) return TrySend::Full;
      state_->items.push_back(std::move(value));
      state_->take_receiver_waiter(ring);
    }
    detail::ring_all(ring);
    return TrySend::Sent;
  }

  // Waits while the queue is full; false (the value dropped) when it is closed.
  Task<bool> send(T value) const {
    const Executor executor = co_await asio::this_coro::executor;
    std::shared_ptr<Wakeup> waiter;
    for (;;) {
      std::vector<std::shared_ptr<Wakeup>> ring;
      bool sent = false;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_open) co_return false;
        if (state_->items.size() < state_->capacity) {
          state_->items.push_back(std::move(value));
          state_->take_receiver_waiter(ring);
          sent = true;
        } else {
          if (!waiter) waiter = std::make_shared<Wakeup>(executor);
          state_->sender_waiters.push_back(waiter);
        }
      }
      if (sent) {
        detail::ring_all(ring);
        co_return true;
      }
      co_await waiter->wait();
    }
  }

  // Whether the receiver is gone or has closed the queue.
  [[nodiscard]] bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_open;
  }

  // Lets go of this sender now (the receiver sees the queue end once every sender has).
  void release() {
    if (!state_) return;
    std::vector<std::shared_ptr<Wakeup>> ring;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) state_->take_receiver_waiter(ring);
    }
    detail::ring_all(ring);
    state_.reset();
  }

 private:
  template <class U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_queue(std::size_t capacity);
  explicit QueueSender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) { attach(); }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  std::shared_ptr<detail::QueueState<T>> state_;
};

// What a wait on a queue and a signal gave.
template <class T>
struct Received {
  std::optional<T> item;   // the next item, or nothing when the queue has ended
  bool signalled = false;  // the signal was given (checked first)
};

template <class T>
class QueueReceiver {
 public:
  QueueReceiver() = default;
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  QueueReceiver(const QueueReceiver&) = delete;
  QueueReceiver& operator=(const QueueReceiver&) = delete;
  ~QueueReceiver() { close(); }

  [[nodiscard]] explicit operator bool() const { return state_ != nullptr; }

  // The next item, waiting for one; nothing once the queue has ended or been closed.
  Task<std::optional<T>> recv() {
    Received<T> got = co_await recv_or(nullptr);
    co_return std::move(got.item);
  }

  // The next item or the signal, whichever comes first.
  Task<Received<T>> recv_or(Notify* signal) {
    const Executor executor = co_await asio::this_coro::executor;
    std::shared_ptr<Wakeup> waiter;
    for (;;) {
      if (signal && !waiter) {
        waiter = std::make_shared<Wakeup>(executor);
        signal->attach(waiter);
      }
      if (signal && signal->notified()) co_return Received<T>{std::nullopt, true};
      std::vector<std::shared_ptr<Wakeup>> ring;
      std::optional<T> item;
      bool ended = false;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->items.empty()) {
          item = std::move(state_->items.front());
          state_->items.pop_front();
          state_->take_sender_waiters(ring);
        } else if (state_->senders == 0 || !state_->receiver_open) {
          ended = true;
        } else {
          if (!waiter) waiter = std::make_shared<Wakeup>(executor);
          state_->receiver_waiter = waiter;
        }
      }
      detail::ring_all(ring);
      if (item) co_return Received<T>{std::move(item), false};
      if (ended) co_return Received<T>{std::nullopt, false};
      co_await waiter->wait();
    }
  }

  // The next item if one is there.
  std::optional<T> try_recv() {
    std::vector<std::shared_ptr<Wakeup>> ring;
    std::optional<T> item;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->items.empty()) return std::nullopt;
      item = std::move(state_->items.front());
      state_->items.pop_front();
      state_->take_sender_waiters(ring);
    }
    detail::ring_all(ring);
    return item;
  }

  // Closes the queue: queued items are dropped, senders see it closed, a waiting receive ends.
  void close() {
    if (!state_) return;
    std::vector<std::shared_ptr<Wakeup>> ring;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      dropped.swap(state_->items);
      state_->take_sender_waiters(ring);
      state_->take_receiver_waiter(ring);
    }
    detail::ring_all(ring);
  }

 private:
  template <class U>
  friend std::pair<QueueSender<U>, QueueReceiver<U>> make_queue(std::size_t capacity);
  explicit QueueReceiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
std::pair<QueueSender<T>, QueueReceiver<T>> make_queue(std::size_t capacity) {
  auto state = std::make_shared<detail::QueueState<T>>(capacity);
  return {QueueSender<T>(state), QueueReceiver<T>(state)};
}

// A task's abort switch: `abort` (from any thread) marks it and runs its abort action on the task's executor,
// which makes whatever the task waits on finish (a closed socket, a closed queue). The task looks at `aborted`
// after each wait and ends.
class TaskControl : public std::enable_shared_from_this<TaskControl> {
 public:
  explicit TaskControl(Executor executor) : executor_(std::move(executor)) {}

  void set_abort_action(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    action_ = std::move(action);
  }
  void abort() {
    {
      std::lock_guard lock(mutex_);
      if (aborted_) return;
      aborted_ = true;
    }
    asio::post(executor_, [self = shared_from_this()] {
      std::function<void()> action;
      {
        std::lock_guard lock(self->mutex_);
        action = std::move(self->action_);
      }
      if (action) action();
    });
  }
  [[nodiscard]] bool aborted() const {
    std::lock_guard lock(mutex_);
    return aborted_;
  }

 private:
  Executor executor_;
  mutable std::mutex mutex_;
  bool aborted_ = false;
  std::function<void()> action_;
};
using TaskHandle = std::shared_ptr<TaskControl>;

// A time limit around one step of a task: when it runs out before the guard goes, `on_expiry` runs on the
// executor (it closes what the step waits on) and `expired` says so afterwards.
class Deadline {
 public:
  Deadline(const Executor& executor, std::chrono::steady_clock::duration limit, std::function<void()> on_expiry)
      : state_(std::make_shared<State>(executor)) {
    state_->on_expiry = std::move(on_expiry);
    state_->timer.expires_after(limit);
    state_->timer.async_wait([state = state_](const boost::system::error_code& ec) {
      if (ec || !state->armed) return;
      state->expired = true;
      if (state->on_expiry) state->on_expiry();
    });
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() { disarm(); }

  void disarm() {
    state_->armed = false;
    state_->on_expiry = nullptr;
    state_->timer.cancel();
  }
  [[nodiscard]] bool expired() const { return state_->expired; }

 private:
  struct State {
    explicit State(const Executor& executor) : timer(executor) {}
    asio::steady_timer timer;
    std::function<void()> on_expiry;
    bool armed = true;
    bool expired = false;
  };
  std::shared_ptr<State> state_;
};

// Waits `delay` on the task's executor.
inline Task<void> sleep_for(std::chrono::steady_clock::duration delay) {
  asio::steady_timer timer(co_await asio::this_coro::executor, delay);
  boost::system::error_code ignored;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

// Waits `delay` or until `signal` is given, whichever comes first; true when the signal came first.
inline Task<bool> sleep_unless(std::chrono::steady_clock::duration delay, Notify& signal) {
  const Executor executor = co_await asio::this_coro::executor;
  auto waiter = std::make_shared<Wakeup>(executor);
  signal.attach(waiter);
  auto elapsed = std::make_shared<bool>(false);
  asio::steady_timer timer(executor, delay);
  timer.async_wait([waiter, elapsed](const boost::system::error_code& ec) {
    if (!ec) *elapsed = true;
    waiter->ring();
  });
  while (!*elapsed && !signal.notified()) co_await waiter->wait();
  timer.cancel();
  co_return !*elapsed;
}

}  // namespace pollox
