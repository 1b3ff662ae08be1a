/*
 * Converts colours between four 8-bit channels and hex text. Both readers, one over a parsed JSON
 * value and one over a text reader, go through parse_hex and assign the output only on success, so
 * a failed read leaves the caller's colour unchanged.
 */
#include "morva-css/values/color.h"

#include <optional>

#include "morva-base/text.h"
#include "morva-css/values/json_codec.h"
#include "morva-css/values/json_text.h"

namespace morva::css {

base::Result<Color> Color::parse_hex(std::string_view text) {
  if (!text.starts_with('#')) return base::fail("color must start with '#' (e.g. \"#rrggbb\" or \"#rrggbbaa\")");
  const std::string_view digits = text.substr(1);
  // Lengths are counted in bytes; a multi-byte character simply fails as a bad digit below.
  if (digits.size() != 6 && digits.size() != 8) {
    return base::fail("color hex must be 6 or 8 digits (e.g. \"#rrggbb\" or \"#rrggbbaa\")");
  }
  // Alpha starts at 255, so six digits give an opaque colour.
  std::uint8_t channels[4] = {0, 0, 0, 255};
  // Each digit pair fills one channel: "#ff8000" gives 255, 128, 0, while eight digits run a
  // fourth pass that replaces the alpha.
  for (std::size_t i = 0; i * 2 < digits.size(); ++i) {
    const auto high = base::hex_digit_value(digits[i * 2]);
    const auto low = base::hex_digit_value(digits[i * 2 + 1]);
    if (!high || !low) return base::fail("invalid digit found in string");
    channels[i] = static_cast<std::uint8_t>(*high * 16 + *low);
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::string Color::to_hex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  auto put = [&](std::uint8_t v) {
    out += kDigits[v >> 4];
    out += kDigits[v & 0x0F];
  };
  put(r);
  put(g);
  put(b);
  // An opaque alpha is dropped; parse_hex restores it, so the text reads back to the same colour.
  if (a != 255) put(a);
  return out;
}

base::Result<void> read_json(const Json& value, Color& out) {
  if (!value.is_string()) return std::unexpected(base::json::invalid_type(value, "a string"));
  auto color = Color::parse_hex(value.get_ref<const std::string&>());
  if (!color) return std::unexpected(std::move(color.error()));
  out = *color;
  return {};
}

Json write_json(const Color& value) { return Json(value.to_hex()); }

base::Result<void> read_text_form(base::json::TextReader& reader, Color& out) {
  if (reader.peek() != '"') return std::unexpected(reader.invalid_type("a string"));
  // Saved before read_string moves on, so a malformed colour is reported where the string begins.
  const std::size_t start = reader.position();
  std::string text;
  MORVA_TRY(reader.read_string(text));
  auto color = Color::parse_hex(text);
  if (!color) return std::unexpected(reader.fail_at(start, std::move(color.error())));
  out = *color;
  return {};
}

}  // namespace morva::css
