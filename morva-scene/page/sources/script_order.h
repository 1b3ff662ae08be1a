// The order in which a page's deferred and asynchronous scripts run once fetched: by the position recorded for
// each script, scripts without one last, equal positions in list order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace morva::scene {

// Where a script was met: `second` orders first, then `first`.
struct ScriptPosition {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

// The strict order of items `a` and `b`, indexes into `positions`: (second, first, index) compared in that
// order, a missing position counting as the largest. An index past the list is a broken invariant.
[[nodiscard]] bool script_order_before(std::span<const std::optional<ScriptPosition>> positions, std::size_t a,
                                       std::size_t b);

}  // namespace morva::scene
