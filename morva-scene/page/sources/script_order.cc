/*
 * Compares scripts through a lexicographic key built for each list index, so a sort that uses it
 * gives the same result on every run.
 */
#include "morva-scene/page/sources/script_order.h"

#include <limits>
#include <tuple>

#include "morva-base/error.h"

namespace morva::scene {

namespace {

std::tuple<std::uint64_t, std::uint64_t, std::size_t> order_key(std::span<const std::optional<ScriptPosition>> positions,
                                                                std::size_t index) {
  if (index >= positions.size()) base::invariant_failed("script order index out of range");
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  const std::optional<ScriptPosition>& position = positions[index];
  // The index breaks ties, so two different items never rank as equal: {first 9, second 1} comes
  // before {first 0, second 2}.
  return {position ? position->second : kLast, position ? position->first : kLast, index};
}

}  // namespace

bool script_order_before(std::span<const std::optional<ScriptPosition>> positions, std::size_t a, std::size_t b) {
  return order_key(positions, a) < order_key(positions, b);
}

}  // namespace morva::scene
