// A first-in-first-out channel of bounded size from one worker to the UI thread: the worker waits while it is
// full (so a fast server cannot fill memory while the UI does not drain), and still honours its stop flag.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace engine3d {

template <class T>
class BoundedChannel {
 public:
  enum class PushResult { Queued, Closed, Stopped };

  explicit BoundedChannel(std::size_t capacity) : capacity_(capacity) {}

  // Queues the value, waiting while the channel is full; Stopped once `stop` is set (it is read whenever the
  // waiter wakes, see `wake`), Closed once the receiving side has closed.
  PushResult push_wait(T value, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return closed_ || stop.load() || queue_.size() < capacity_; });
    if (closed_) return PushResult::Closed;
    if (stop.load()) return PushResult::Stopped;
    queue_.push_back(std::move(value));
    return PushResult::Queued;
  }

  // Never blocks.
  std::optional<T> try_pop() {
    std::optional<T> value;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return std::nullopt;
      value = std::move(queue_.front());
      queue_.pop_front();
    }
    not_full_.notify_one();
    return value;
  }

  // The receiver is gone: what is queued is dropped and every push fails.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      queue_.clear();
    }
    not_full_.notify_all();
  }

  // Wakes a waiting push so that it reads its stop flag again.
  void wake() {
    { std::lock_guard lock(mutex_); }
    not_full_.notify_all();
  }

  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable not_full_;
  std::deque<T> queue_;
  bool closed_ = false;
};

}  // namespace engine3d
