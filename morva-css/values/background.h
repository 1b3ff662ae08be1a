// Background layers: images and gradients, sizes, positions. Gradient angles are degrees clockwise
// from up; centres and stop positions are fractions of the box.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-css/values/color.h"
#include "morva-css/values/keywords.h"
#include "morva-css/values/length.h"

namespace morva::css {

struct GradientStop {
  Color color;
  // Along the gradient, 0 the start and 1 the end; absent when the stop has no position of its own.
  std::optional<float> position;
  // The position is a length in px from the start of the gradient line, which painting resolves against the
  // line's length; the line depends on the box, so it cannot be turned into a fraction before then.
  bool position_in_px = false;

  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct LinearGradient {
  float angle = 180.0f;  // degrees clockwise from up: 0 up, 90 right, 180 down
  std::vector<GradientStop> stops;

  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct RadialGradient {
  RadialShape shape = RadialShape::Ellipse;
  std::pair<float, float> position{0.5f, 0.5f};  // the centre, as fractions of width and height
  std::vector<GradientStop> stops;

  friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

struct ConicGradient {
  float angle = 0.0f;  // the starting angle, measured as for LinearGradient
  std::pair<float, float> position{0.5f, 0.5f};
  std::vector<GradientStop> stops;

  friend bool operator==(const ConicGradient&, const ConicGradient&) = default;
};

#define MORVA_CSS_BACKGROUND_IMAGE_KIND(KW)                                                     \
  KW(None, "none") KW(Url, "url") KW(LinearGradient, "linear_gradient")                         \
  KW(RadialGradient, "radial_gradient") KW(ConicGradient, "conic_gradient")

// One background layer's image.
struct BackgroundImage {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_BACKGROUND_IMAGE_KIND)

  Kind kind = Kind::None;
  std::string url;        // Url
  LinearGradient linear;  // LinearGradient
  RadialGradient radial;  // RadialGradient
  ConicGradient conic;    // ConicGradient

  [[nodiscard]] static BackgroundImage of_url(std::string u) {
    BackgroundImage image;
    image.kind = Kind::Url;
    image.url = std::move(u);
    return image;
  }
  [[nodiscard]] static BackgroundImage of(LinearGradient g) {
    BackgroundImage image;
    image.kind = Kind::LinearGradient;
    image.linear = std::move(g);
    return image;
  }
  [[nodiscard]] static BackgroundImage of(RadialGradient g) {
    BackgroundImage image;
    image.kind = Kind::RadialGradient;
    image.radial = std::move(g);
    return image;
  }
  [[nodiscard]] static BackgroundImage of(ConicGradient g) {
    BackgroundImage image;
    image.kind = Kind::ConicGradient;
    image.conic = std::move(g);
    return image;
  }

  friend bool operator==(const BackgroundImage& a, const BackgroundImage& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::None: return true;
      case Kind::Url: return a.url == b.url;
      case Kind::LinearGradient: return a.linear == b.linear;
      case Kind::RadialGradient: return a.radial == b.radial;
      case Kind::ConicGradient: return a.conic == b.conic;
    }
    return false;
  }
};

#define MORVA_CSS_BACKGROUND_SIZE_KIND(KW) KW(Auto, "auto") KW(Cover, "cover") KW(Contain, "contain") KW(Explicit, "explicit")

struct BackgroundSize {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_BACKGROUND_SIZE_KIND)

  Kind kind = Kind::Auto;
  std::optional<LengthPercentage> width;   // Explicit: absent means auto in that direction
  std::optional<LengthPercentage> height;  // Explicit

  [[nodiscard]] static BackgroundSize explicit_size(std::optional<LengthPercentage> w,
                                                    std::optional<LengthPercentage> h) {
    return BackgroundSize{Kind::Explicit, w, h};
  }

  friend bool operator==(const BackgroundSize& a, const BackgroundSize& b) {
    return a.kind == b.kind && (a.kind != Kind::Explicit || (a.width == b.width && a.height == b.height));
  }
};

struct BackgroundPosition {
  LengthPercentage x = LengthPercentage::percent(0);
  LengthPercentage y = LengthPercentage::percent(0);

  friend constexpr bool operator==(const BackgroundPosition&, const BackgroundPosition&) = default;
};

MORVA_CSS_VARIANT_KIND_TRAITS(BackgroundImage, MORVA_CSS_BACKGROUND_IMAGE_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(BackgroundSize, MORVA_CSS_BACKGROUND_SIZE_KIND)

}  // namespace morva::css
