// The size of one grid track. Lengths are CSS pixels, already resolved from their units.
#pragma once

#include <string_view>

#include "morva-css/values/keywords.h"

namespace morva::css {

#define MORVA_CSS_GRID_TRACK_SIZE_KIND(KW)                                                       \
  KW(Auto, "auto") KW(MinContent, "min_content") KW(MaxContent, "max_content") KW(Fr, "fr")      \
  KW(Px, "px") KW(MinmaxPxFr, "minmax_px_fr") KW(MinmaxPxPx, "minmax_px_px")                     \
  KW(MinmaxAutoMax, "minmax_auto_max") KW(MinmaxPxAuto, "minmax_px_auto")

struct GridTrackSize {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_GRID_TRACK_SIZE_KIND)

  Kind kind = Kind::Auto;
  float value = 0.0f;      // Fr: a share of the free space; Px: CSS pixels
  float min = 0.0f;        // MinmaxPxFr, MinmaxPxPx, MinmaxPxAuto: the minimum in CSS pixels
  float max = 0.0f;        // the minmax alternatives: the maximum (fr or pixels, as the kind says)
  bool max_is_fr = false;  // MinmaxAutoMax: whether `max` is in fr units

  [[nodiscard]] static constexpr GridTrackSize fr(float v) { return {.kind = Kind::Fr, .value = v}; }
  [[nodiscard]] static constexpr GridTrackSize px(float v) { return {.kind = Kind::Px, .value = v}; }
  [[nodiscard]] static constexpr GridTrackSize minmax_px_fr(float min_px, float max_fr) {
    return {.kind = Kind::MinmaxPxFr, .min = min_px, .max = max_fr};
  }
  [[nodiscard]] static constexpr GridTrackSize minmax_px_px(float min_px, float max_px) {
    return {.kind = Kind::MinmaxPxPx, .min = min_px, .max = max_px};
  }
  // Sized by its content as an auto track is, never below `min_px`.
  [[nodiscard]] static constexpr GridTrackSize minmax_px_auto(float min_px) {
    return {.kind = Kind::MinmaxPxAuto, .min = min_px};
  }
  [[nodiscard]] static constexpr GridTrackSize minmax_auto_max(float max, bool max_is_fr) {
    return {.kind = Kind::MinmaxAutoMax, .max = max, .max_is_fr = max_is_fr};
  }

  friend constexpr bool operator==(const GridTrackSize& a, const GridTrackSize& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::Fr:
      case Kind::Px: return a.value == b.value;
      case Kind::MinmaxPxFr:
      case Kind::MinmaxPxPx: return a.min == b.min && a.max == b.max;
      case Kind::MinmaxAutoMax: return a.max == b.max && a.max_is_fr == b.max_is_fr;
      case Kind::MinmaxPxAuto: return a.min == b.min;
      default: return true;
    }
  }
};

MORVA_CSS_VARIANT_KIND_TRAITS(GridTrackSize, MORVA_CSS_GRID_TRACK_SIZE_KIND)

}  // namespace morva::css
