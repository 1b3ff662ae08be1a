// Test support: reading what one logger of the levelled log writes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

}  // namespace morva::base::testing
