// Box values: the overflow pair, object placement and will-change.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "morva-css/values/keywords.h"
#include "morva-css/values/length.h"

namespace morva::css {

// Key lookup of the two-axis records (Overflow2D, ObjectPosition, TransformOrigin,
// BackgroundPosition): "x" is field 0, "y" field 1, anything else 2 (no field).
[[nodiscard]] constexpr std::size_t xy_field_from_name(std::string_view name) {
  if (name == "x") return 0;
  if (name == "y") return 1;
  return 2;
}

// Overflow per axis; an axis that a document leaves out is visible.
struct Overflow2D {
  OverflowKind x = OverflowKind::Visible;
  OverflowKind y = OverflowKind::Visible;

  friend constexpr bool operator==(const Overflow2D&, const Overflow2D&) = default;
};

struct ObjectPosition {
  LengthPercentage x = LengthPercentage::percent(50);
  LengthPercentage y = LengthPercentage::percent(50);

  friend constexpr bool operator==(const ObjectPosition&, const ObjectPosition&) = default;
};

#define MORVA_CSS_WILL_CHANGE_KIND(KW) KW(Auto, "auto") KW(Properties, "properties")

struct WillChange {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_WILL_CHANGE_KIND)

  Kind kind = Kind::Auto;
  std::vector<std::string> properties;  // Properties: the property names the style sheet announced

  friend bool operator==(const WillChange& a, const WillChange& b) {
    return a.kind == b.kind && (a.kind == Kind::Auto || a.properties == b.properties);
  }
};

MORVA_CSS_VARIANT_KIND_TRAITS(WillChange, MORVA_CSS_WILL_CHANGE_KIND)

}  // namespace morva::css
