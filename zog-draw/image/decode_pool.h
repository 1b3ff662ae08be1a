// A bounded pool of decode workers. Jobs queue without limit and never block the caller; at most `max_workers`
// threads run them. Threads start as work arrives, so a process that decodes nothing starts none.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zog::draw {

class DecodePool {
 public:
  using Job = std::function<void()>;
  // Starts a thread running `body`; none when the system refuses one.
  using Spawner = std::function<std::optional<std::thread>(std::function<void()> body)>;

  // The workers a cache gets by default: half the processors, at least one and at most four, so decoding never
  // takes the whole machine from the UI thread.
  [[nodiscard]] static std::size_t default_workers();

  explicit DecodePool(std::size_t max_workers = default_workers(), Spawner spawner = {});
  // Drops the jobs not yet started and waits for the running ones.
  ~DecodePool();
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  // Queues a job, starting a worker when none is free and the bound allows. False, with the job not queued, when
  // no worker runs and none could be started: the caller must treat the work as failed.
  [[nodiscard]] bool submit(Job job);
  // Blocks until every queued job has finished.
  void wait_idle();

  [[nodiscard]] std::size_t workers() const;

 private:
  void work();

  std::size_t max_workers_;
  Spawner spawner_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable idle_;
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_workers_ = 0;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace zog::draw
