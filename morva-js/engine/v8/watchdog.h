// One thread that runs an action when an armed deadline passes: the engine arms it around each outermost script
// entry and terminates the script from here. While an armed span lasts longer than the check interval, a second
// action runs once per interval (the engine asks the running script, through an interrupt, whether it must stop).
//
// Arming and disarming cost one uncontended lock; the thread is woken only when a new deadline falls before the one
// it sleeps towards (after an idle spell, once), not on every entry.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace morva::js {

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;

  // `on_expiry` runs on the watchdog's thread while the watchdog's lock is held, so `disarm` returns only after it
  // has finished.
  explicit Watchdog(std::function<void()> on_expiry, std::function<void()> on_check = {},
                    std::chrono::milliseconds check_every = std::chrono::milliseconds(100));
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void arm(Clock::time_point deadline);
  // Ends the armed span; true when the action ran for it.
  bool disarm();

 private:
  void run();

  std::function<void()> on_expiry_;
  std::function<void()> on_check_;
  std::chrono::milliseconds check_every_;
  Clock::time_point next_check_ = Clock::time_point::max();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Clock::time_point> armed_;
  bool fired_ = false;
  bool stopping_ = false;
  // The instant the thread sleeps towards; the largest time point while it waits for an arming.
  Clock::time_point sleeping_until_ = Clock::time_point::max();
  std::thread thread_;
};

}  // namespace morva::js
