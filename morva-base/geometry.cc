#include "morva-base/geometry.h"

#include <charconv>

namespace morva::base {

std::string float_debug_text(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".na") == std::string::npos) text += ".0";  // "nan" and "inf" stay as they are
  return text;
}

std::string Rect::debug_form() const {
  return "Rect { x: " + float_debug_text(x) + ", y: " + float_debug_text(y) + ", w: " + float_debug_text(width) +
         ", h: " + float_debug_text(height) + " }";
}

}  // namespace morva::base
