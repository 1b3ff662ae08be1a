#include "morva-base/geometry.h"

#include <charconv>

namespace morva::base {

namespace {
// The shortest decimal form that reads back as the same float, always with a fractional part.
std::string float_text(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".na") == std::string::npos) text += ".0";  // "nan" and "inf" stay as they are
  return text;
}
}  // namespace

std::string Rect::debug_form() const {
  return "Rect { x: " + float_text(x) + ", y: " + float_text(y) + ", w: " + float_text(width) +
         ", h: " + float_text(height) + " }";
}

}  // namespace morva::base
