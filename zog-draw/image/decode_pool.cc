/*
 * Runs queued jobs on a few threads that live until the pool is destroyed. submit puts a job on
 * the queue and may start a thread; each thread loops in work, sleeping on work_ready_ and running
 * one job at a time with the mutex released. The mutex guards the queue and the counters, and
 * idle_ wakes wait_idle.
 */
#include "zog-draw/image/decode_pool.h"

#include <algorithm>
#include <system_error>

namespace zog::draw {

namespace {

std::optional<std::thread> start_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace

std::size_t DecodePool::default_workers() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
}

DecodePool::DecodePool(std::size_t max_workers, Spawner spawner)
    : max_workers_(std::max<std::size_t>(max_workers, 1)),
      spawner_(spawner ? std::move(spawner) : Spawner(start_thread)) {}

DecodePool::~DecodePool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  // The lock must be free by now: a waking worker has to take it to see stopping_ and return.
  for (std::thread& thread : threads_) thread.join();
}

bool DecodePool::submit(Job job) {
  std::unique_lock lock(mutex_);
  // Jobs already queued count against the idle workers: with one idle worker and one job waiting,
  // 1 <= 1 holds and another thread is started if the bound allows.
  if (idle_workers_ <= queue_.size() && threads_.size() < max_workers_) {
    // The new thread waits for the lock before it looks at the queue.
    if (auto thread = spawner_([this] { work(); })) threads_.push_back(std::move(*thread));
  }
  if (threads_.empty()) return false;
  queue_.push_back(std::move(job));
  lock.unlock();
  work_ready_.notify_one();
  return true;
}

void DecodePool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

std::size_t DecodePool::workers() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void DecodePool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_workers_;
    work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_workers_;
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    job();
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace zog::draw
