/*
 * One thread sleeps until the earlier of the armed deadline and the next check, then runs the
 * matching action. Everything it shares with arm and disarm is guarded by one mutex. Both actions
 * run with that mutex held, so they must not call arm or disarm.
 */
#include "morva-js/engine/v8/watchdog.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

namespace morva::js {

Watchdog::Watchdog(std::function<void()> on_expiry, std::function<void()> on_check,
                   std::chrono::milliseconds check_every)
    : on_expiry_(std::move(on_expiry)), on_check_(std::move(on_check)), check_every_(check_every) {
  thread_ = std::thread([this] { run(); });
  pthread_setname_np(thread_.native_handle(), "morva-watchdog");
}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Watchdog::arm(Clock::time_point deadline) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    armed_ = deadline;
    fired_ = false;
    next_check_ = on_check_ ? Clock::now() + check_every_ : Clock::time_point::max();
    // With the thread asleep until 100 ms, an arming whose next check is at 120 ms needs no wake:
    // the thread wakes at 100, finds nothing due and sleeps on to 120.
    wake = std::min(deadline, next_check_) < sleeping_until_;
  }
  if (wake) wake_.notify_one();
}

bool Watchdog::disarm() {
  std::lock_guard lock(mutex_);
  armed_.reset();
  return std::exchange(fired_, false);
}

void Watchdog::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // fired_ stays set until the next arm or disarm, so on_expiry_ runs at most once per arming.
    if (!armed_ || fired_) {
      sleeping_until_ = Clock::time_point::max();
      wake_.wait(lock);
      continue;
    }
    const Clock::time_point deadline = *armed_;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      fired_ = true;
      on_expiry_();
      continue;
    }
    if (now >= next_check_) {
      on_check_();
      next_check_ = now + check_every_;
    }
    sleeping_until_ = std::min(deadline, next_check_);
    wake_.wait_until(lock, sleeping_until_);
  }
}

}  // namespace morva::js
