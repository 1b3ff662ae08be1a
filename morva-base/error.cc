/*
 * Renders an error with its causes as text, and ends the program on a broken invariant.
 */
#include "morva-base/error.h"

#include "morva-base/log.h"

#include <cstdlib>

namespace morva::base {

std::string Error::render() const {
  std::string out = message_;
  if (causes_.empty()) return out;
  out += "\n\nCaused by:";
  // A lone cause gets no number; two are numbered "0: " and "1: ".
  if (causes_.size() == 1) {
    out += "\n    " + causes_.front();
    return out;
  }
  for (size_t i = 0; i < causes_.size(); ++i) {
    out += "\n    " + std::to_string(i) + ": " + causes_[i];
  }
  return out;
}

std::string Error::one_line() const {
  std::string out = message_;
  for (const auto& c : causes_) out += ": " + c;
  return out;
}

void invariant_failed(std::string_view message) {
  // Written first, because abort does not return.
  write_stderr_line(message);
  std::abort();
}

}  // namespace morva::base
