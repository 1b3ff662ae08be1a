// The font group of a computed style.
#pragma once

#include <optional>
#include <string>

#include "morva-css/values/keywords.h"

namespace morva::css {

// A numeric font weight (400 is regular); in JSON the bare number.
struct FontWeight {
  float value = 400.0f;

  friend constexpr bool operator==(const FontWeight&, const FontWeight&) = default;
};

struct FontProperties {
  std::optional<std::string> family = std::string("serif");  // the family text the style sheet gave
  float size = 16.0f;                                         // CSS pixels
  FontWeight weight;
  FontStyle style = FontStyle::Normal;
  float stretch = 100.0f;  // percent
  FontVariant variant = FontVariant::Normal;
  FontKerning kerning = FontKerning::Auto;
  std::optional<float> size_adjust;
  std::optional<std::string> feature_settings;
  std::optional<std::string> variation_settings;

  // The record every reader starts from and the computed-style default holds: family "serif",
  // size 16, weight 400, stretch 100, the first enumerator of each enumeration, no optional value.
  [[nodiscard]] static FontProperties default_value() { return FontProperties{}; }

  friend bool operator==(const FontProperties&, const FontProperties&) = default;
};

}  // namespace morva::css
