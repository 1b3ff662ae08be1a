/*
 * Redirects a logger for a scope by swapping its sink list and level, and puts both back in the
 * destructor. LogCapture's sink writes into the stream inside State, so the destructor detaches it
 * before state_ is freed. ShownProgress leaves sinks alone and changes levels only.
 */
#include "morva-base/testing/log_capture.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <vector>

#include "morva-base/log.h"

namespace morva::base::testing {

struct LogCapture::State {
  spdlog::logger& logger;
  std::vector<spdlog::sink_ptr> previous_sinks;
  spdlog::level::level_enum previous_level;
  std::ostringstream out;
};

LogCapture::LogCapture(std::string_view logger_name) {
  spdlog::logger& target = morva::base::logger(logger_name);
  state_.reset(new State{target, target.sinks(), target.level(), {}});
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(state_->out);
  // An info message "hi" from the logger "wake" reads "info [wake] hi".
  sink->set_pattern("%l [%n] %v");
  target.sinks() = {sink};
  target.set_level(spdlog::level::trace);
}

LogCapture::~LogCapture() {
  state_->logger.sinks() = state_->previous_sinks;
  state_->logger.set_level(state_->previous_level);
}

std::string LogCapture::text() const { return state_->out.str(); }

ShownProgress::ShownProgress(std::initializer_list<std::string_view> areas) {
  for (const std::string_view area : areas) {
    spdlog::logger& log = morva::base::logger(area);
    previous_.emplace_back(std::string(area), static_cast<int>(log.level()));
    // A logger already at debug or trace keeps its level, so nothing it showed is lost.
    if (!log.should_log(spdlog::level::info)) log.set_level(spdlog::level::info);
  }
}

ShownProgress::~ShownProgress() {
  for (const auto& [area, level] : previous_) {
    morva::base::logger(area).set_level(static_cast<spdlog::level::level_enum>(level));
  }
}

}  // namespace morva::base::testing
