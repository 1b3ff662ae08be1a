// Test support: running a task on a runtime from the test's thread, and reading what the client logs.
#pragma once

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/log.h"
#include "pollox-client/runtime.h"

namespace pollox::testing {

// Runs `make()`'s task on the runtime and waits for its result.
template <class Make>
auto run_on(Runtime& runtime, Make make) {
  using Result = typename decltype(make())::value_type;
  // Stays on this stack and is passed by reference, which works because future.get() blocks until
  // the coroutine has set it. Calling run_on() from the runtime's own thread would therefore never
  // return.
  std::promise<Result> promise;
  auto future = promise.get_future();
  // `make` is passed as a parameter, not captured, so it lives in the coroutine's frame for as
  // long as the task it made may refer to it.
  runtime.spawn([](Make make, std::promise<Result>& promise) -> Task<void> {
    if constexpr (std::is_void_v<Result>) {
      co_await make();
      promise.set_value();
    } else {
      promise.set_value(co_await make());
    }
  }(std::move(make), promise));
  return future.get();
}

// The lines the named loggers write, at every level, while it lives; safe to read while other threads write.
class LogLines {
 public:
  explicit LogLines(std::vector<std::string_view> logger_names) {
    sink_ = std::make_shared<Sink>();
    for (const std::string_view name : logger_names) {
      spdlog::logger& logger = morva::base::logger(name);
      // Saved before the two changes below, so the destructor can put back both sinks and level.
      saved_.push_back(Saved{&logger, logger.sinks(), logger.level()});
      // Replaces the sinks, so while this object lives the lines reach the capture and not the
      // logger's usual outputs.
      logger.sinks() = {sink_};
      logger.set_level(spdlog::level::trace);
    }
  }
  ~LogLines() {
    for (auto& saved : saved_) {
      saved.logger->sinks() = saved.sinks;
      saved.logger->set_level(saved.level);
    }
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  [[nodiscard]] std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->lines_mutex);
    return sink_->lines;
  }
  // How many lines hold `text`.
  [[nodiscard]] std::size_t count(std::string_view text) const {
    std::size_t found = 0;
    // Counts lines, not occurrences: a line holding `text` twice adds one.
    for (const auto& line : lines()) found += line.find(text) != std::string::npos;
    return found;
  }
  // Waits until `count` lines hold `text`.
  bool wait_for(std::string_view text, std::size_t wanted = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(5)) const {
    // Counts afresh at each wake-up, so lines written before the call count too.
    std::unique_lock lock(sink_->lines_mutex);
    return sink_->changed.wait_for(lock, timeout, [&] {
      std::size_t found = 0;
      for (const auto& line : sink_->lines) found += line.find(text) != std::string::npos;
      return found >= wanted;
    });
  }

 private:
  struct Sink final : spdlog::sinks::base_sink<std::mutex> {
    // Separate from base_sink's own mutex, so readers can wait on `changed` with it.
    mutable std::mutex lines_mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;

   protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
      // Builds "level [logger] message", for instance "info [push] hello", from the raw payload,
      // so no timestamp gets in the way of comparisons. The payload is a view without a
      // terminating zero, hence the explicit size.
      std::string line = std::string(spdlog::level::to_string_view(message.level).data()) + " [" +
                         std::string(message.logger_name.data(), message.logger_name.size()) + "] " +
                         std::string(message.payload.data(), message.payload.size());
      {
        std::lock_guard lock(lines_mutex);
        lines.push_back(std::move(line));
      }
      changed.notify_all();
    }
    void flush_() override {}
  };
  struct Saved {
    spdlog::logger* logger;
    std::vector<spdlog::sink_ptr> sinks;
    spdlog::level::level_enum level;
  };
  std::shared_ptr<Sink> sink_;
  std::vector<Saved> saved_;
};

}  // namespace pollox::testing
