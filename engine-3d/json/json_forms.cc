#include "engine-3d/json/json_forms.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "morva-ir/json_text.h"

namespace engine3d {

morva::base::Result<Json> parse_json_keeping_repeats(std::string_view text) {
  return morva::ir::parse_json_text(text, morva::ir::RepeatedKeys::Keep);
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
