// The colour readers: CSS Color 4 forms as read (parse_color4) and as 8-bit sRGB with color-mix()
// (parse_color). What must hold: every component read lies in the range its kind gives it, and a colour
// written as "#rrggbbaa" reads back as the same colour.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-css/syntax/color4.h"
#include "morva-web/style/values/color_parse.h"

namespace {

using morva::css::ParsedColor;
using morva::fuzz::check;

// An absent component passes, since there is no value to bound. NaN fails, because both
// comparisons are false for it.
bool within(const std::optional<float>& value, float low, float high) {
  return !value || (*value >= low && *value <= high);
}

void check_ranges(const ParsedColor& color) {
  check(within(color.alpha, 0.0f, 1.0f), "alpha lies in [0, 1]");
  const auto& c = color.channels;
  switch (color.kind) {
    case ParsedColor::Kind::Rgb:
      for (const auto& channel : c) {
        // The range alone would let 127.5 through; comparing with the rounded value rejects it.
        check(within(channel, 0.0f, 255.0f) && (!channel || *channel == std::round(*channel)),
              "an sRGB channel is a whole number in [0, 255]");
      }
      break;
    case ParsedColor::Kind::Hsl:
    case ParsedColor::Kind::Hwb:
      // The upper end is open, so a hue of exactly 360 fails; within() includes both ends and
      // cannot express this.
      check(!c[0] || (*c[0] >= 0.0f && *c[0] < 360.0f), "a hue lies in [0, 360)");
      check(within(c[1], 0.0f, 1.0f) && within(c[2], 0.0f, 1.0f), "hsl and hwb fractions lie in [0, 1]");
      break;
    case ParsedColor::Kind::Lab:
      // Only lightness is bounded here; the other two channels go unchecked, as they do for oklab.
      check(within(c[0], 0.0f, 100.0f), "lab lightness lies in [0, 100]");
      break;
    case ParsedColor::Kind::Lch:
      // Chroma has a floor of 0 but no ceiling, and the hue channel is not checked.
      check(within(c[0], 0.0f, 100.0f) && (!c[1] || *c[1] >= 0.0f), "lch lightness and chroma are in range");
      break;
    case ParsedColor::Kind::Oklab:
      check(within(c[0], 0.0f, 1.0f), "oklab lightness lies in [0, 1]");
      break;
    case ParsedColor::Kind::Oklch:
      check(within(c[0], 0.0f, 1.0f) && (!c[1] || *c[1] >= 0.0f), "oklch lightness and chroma are in range");
      break;
    // These kinds have no channel limits to test, so alpha, checked before the switch, is their
    // only range check.
    case ParsedColor::Kind::ColorFunction:
    case ParsedColor::Kind::CurrentColor:
      break;
  }
}

std::string hex_text(const morva::css::Color& color) {
  // Ten bytes hold "#", eight hex digits and the terminating NUL. Red 255, green 0, blue 128,
  // alpha 255 gives "#ff0080ff".
  char text[10];
  std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.r, color.g, color.b, color.a);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = morva::fuzz::as_text(data, size);
  // The two readers are tried independently on the same input, and one that returns no colour is
  // not a failure. Ranges are checked before the conversion, so a bad component is reported at its
  // source.
  if (const auto parsed = morva::css::parse_color4(input)) {
    check_ranges(*parsed);
    (void)morva::web::color_from_parsed(*parsed);
  }
  if (const auto color = morva::web::parse_color(input)) {
    const std::string written = hex_text(*color);
    const auto again = morva::web::parse_color(written);
    // The failure texts are built on every call, even when the check holds, so the last argument
    // tests `again` before reading it.
    check(again && *again == *color, "a colour written as #rrggbbaa reads back", written,
          again ? hex_text(*again) : "(no colour)");
  }
  (void)morva::web::parse_mix_component(input);
  return 0;
}
