#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

namespace morva::web {

// How many worker threads a stage may start beside the calling thread: at most `wanted`, and never more than the
// machine's cores less the one the caller runs on, so none on a single core (or when the count is unknown).
[[nodiscard]] inline std::size_t worker_threads_for(std::size_t wanted) {
  // Asked once: the count is read from the system's files, and every layout pass asks.
  static const std::size_t cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(wanted, cores - 1);
}

}  // namespace morva::web
