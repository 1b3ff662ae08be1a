// What a run of a page's scripts reports: a record of the sources' side, so that a boot prints it before the page
// has a runtime.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morva::scene {

// The outcome of one script run. `succeeded` is `total` less the scripts pending, failed and skipped, and one more
// when the budget ran out.
struct PageScriptRunReport {
  std::optional<std::string> first_error;
  std::uint32_t total = 0;
  std::uint32_t succeeded = 0;
  std::uint32_t pending_module_evaluations = 0;
  std::uint32_t failed = 0;
  std::uint32_t skipped = 0;
  bool timed_out = false;

  friend bool operator==(const PageScriptRunReport&, const PageScriptRunReport&) = default;
};

}  // namespace morva::scene
