// Test support: the lines one logger writes, with the time each was written, kept while worker threads write
// them. Stop those workers before the capture ends: the logger's own sinks come back then.
#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/log.h"

namespace engine3d::testing {

struct LogLine {
  std::chrono::steady_clock::time_point time;
  spdlog::level::level_enum level;
  std::string text;
};

class LogLines {
 public:
  // Saves the logger's sinks and level before replacing them. Swapping the sink list isn't
  // synchronised with logging, so workers should start after this. Trace level lets every message
  // through.
  explicit LogLines(std::string_view logger_name) : logger_(morva::base::logger(logger_name)) {
    previous_sinks_ = logger_.sinks();
    previous_level_ = logger_.level();
    logger_.sinks() = {std::make_shared<Sink>(*this)};
    logger_.set_level(spdlog::level::trace);
  }
  ~LogLines() {
    logger_.sinks() = previous_sinks_;
    logger_.set_level(previous_level_);
  }
  // The sink refers to this very object, so a copy would not receive any lines.
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  [[nodiscard]] std::vector<LogLine> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines holding `part`.
  [[nodiscard]] std::vector<LogLine> matching(std::string_view part) const {
    std::vector<LogLine> out;
    // lines() returns a copy that lives as long as the loop, so moving out of it leaves the stored
    // lines intact.
    for (LogLine& line : lines()) {
      if (line.text.find(part) != std::string::npos) out.push_back(std::move(line));
    }
    return out;
  }
  // Waits until `count` lines hold `part`.
  bool wait_for(std::string_view part, std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Recounts all lines on each wake, so those written before the call count too. Returns false
    // if the timeout passes with fewer than `count`.
    return changed_.wait_for(lock, timeout, [&] {
      std::size_t found = 0;
      for (const LogLine& line : lines_) found += line.text.find(part) != std::string::npos ? 1 : 0;
      return found >= count;
    });
  }

 private:
  class Sink : public spdlog::sinks::base_sink<std::mutex> {
   public:
    explicit Sink(LogLines& owner) : owner_(owner) {}

   protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
      {
        // The base class's mutex only orders writers; this one also guards against readers. It is
        // released before the notify, so a woken waiter can take it at once.
        std::lock_guard lock(owner_.mutex_);
        // The payload is a view valid only during this call, hence the copy. It is the bare
        // message, without the pattern's time or level.
        owner_.lines_.push_back({std::chrono::steady_clock::now(), message.level,
                                 std::string(message.payload.data(), message.payload.size())});
      }
      owner_.changed_.notify_all();
    }
    void flush_() override {}

   private:
    LogLines& owner_;
  };

  spdlog::logger& logger_;
  std::vector<spdlog::sink_ptr> previous_sinks_;
  spdlog::level::level_enum previous_level_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<LogLine> lines_;
};

}  // namespace engine3d::testing
