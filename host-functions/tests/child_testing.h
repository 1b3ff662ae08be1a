// What the tests of the file-backed modules share: an answer's error text, and whether a process group has gone.
#pragma once

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "host-functions/host_call.h"

namespace morva::host::testing {

inline std::string error_of(const HostResult& result) {
  return result ? "<no error: " + result->dump() + ">" : result.error().to_string();
}

// Whether no process of the group `leader` led is left, waiting up to 3 s for the system to reap what was left.
inline bool group_gone(pid_t leader) {
  for (int tries = 0; tries < 300; ++tries) {
    if (::killpg(leader, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace morva::host::testing
