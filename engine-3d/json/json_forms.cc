#include "engine-3d/json/json_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "morva-base/json/text.h"

namespace engine3d {

namespace {

// Objects and arrays nest at most this deep, the outermost value counting as the first level.
constexpr std::size_t kMaxDepth = 127;

std::size_t depth_of(const Json& value, std::size_t limit) {
  if (!value.is_structured() || limit == 0) return value.is_structured() ? 1 : 0;
  std::size_t deepest = 0;
  for (const Json& child : value) deepest = std::max(deepest, depth_of(child, limit - 1));
  return deepest + 1;
}

}  // namespace

morva::base::Result<Json> parse_json_keeping_repeats(std::string_view text) {
  MORVA_TRY_ASSIGN(Json value, morva::base::json::parse_json_text(text, morva::base::json::RepeatedKeys::Keep));
  // The parser stops one level deeper than these formats allow.
  if (depth_of(value, kMaxDepth + 1) > kMaxDepth) return morva::base::fail("recursion limit exceeded");
  return value;
}

Json shortest_float_json(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  // The float's shortest text read as a double is a double whose own shortest text is the same digits, so the
  // writer prints what a 32-bit reader needs and no more.
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
  *written.ptr = '\0';
  return Json(std::strtod(buffer, nullptr));
}

}  // namespace engine3d
