// Test support: reading what one logger of the levelled log writes.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morva::base::testing {

// While alive, the named logger (`morva::base::logger`) writes every level, formatted as usual, to this capture
// instead of standard error; its sinks and level come back when the capture ends. Not for loggers that other
// threads write to meanwhile.
class LogCapture {
 public:
  explicit LogCapture(std::string_view logger_name);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] std::string text() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// While alive, the engine's progress lines of the named areas ("web-rendering", "wake") are written to standard
// error as MORVA_LOG=info would have them; each area's level comes back when it ends.
class ShownProgress {
 public:
  explicit ShownProgress(std::initializer_list<std::string_view> areas);
  ~ShownProgress();
  ShownProgress(const ShownProgress&) = delete;
  ShownProgress& operator=(const ShownProgress&) = delete;

 private:
  std::vector<std::pair<std::string, int>> previous_;  // each area with its spdlog level before
};

}  // namespace morva::base::testing
