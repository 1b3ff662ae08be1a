// A program run for what it prints: started from an argument list (looked up on PATH, no shell in between), its
// standard output read up to a bound, the program killed when it outlives its time, and always reaped.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"

namespace platform {

struct ProgramRequest {
  std::vector<std::string> argv;  // the program, then its arguments
  // Bytes of standard output kept; whatever comes after is read and dropped, so the program never blocks on it.
  std::size_t output_limit = 64 * 1024;
  // None: wait for as long as the program runs (a dialog the user answers).
  std::optional<std::chrono::milliseconds> timeout;
  // Standard error to /dev/null instead of the caller's own.
  bool discard_stderr = false;
};

struct ProgramOutput {
  std::string output;
  bool truncated = false;  // the program printed more than the limit
  bool timed_out = false;  // killed when its time was up
  std::optional<int> exit_code;  // none when a signal ended it

  [[nodiscard]] bool succeeded() const { return !timed_out && exit_code == 0; }
};

// Runs the program to its end (or its time limit). Fails only when it cannot be started: "<program> could not be
// started: <reason>".
[[nodiscard]] morva::base::Result<ProgramOutput> run_program_for_output(const ProgramRequest& request);

}  // namespace platform
