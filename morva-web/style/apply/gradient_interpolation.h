// Gradient stops interpolated in OkLab, stored as sRGB stops. Painting blends neighbouring stops linearly in
// sRGB; between two OkLab stops the segment is subdivided until that linear blend stays within half an 8-bit step
// of the OkLab blend (premultiplied by alpha), at most ten levels deep.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "morva-css/values/background.h"

namespace morva::web {

// The levelled logger of gradient interpolation-space warnings.
inline constexpr std::string_view kGradientInterpolationLogger =
    "morva_web::pipeline::resolve::apply::gradient_interpolation";

// A colour in OkLab premultiplied by its alpha: L·α, a·α, b·α, α.
using PremultipliedOklab = std::array<float, 4>;

// One segment between two stops, as it is subdivided.
struct OklabSegment {
  PremultipliedOklab start{};
  PremultipliedOklab end{};
  float start_position = 0.0f;
  float end_position = 0.0f;
};

// sRGB bytes to premultiplied OkLab (the sRGB transfer function undone, then the published OkLab matrices).
[[nodiscard]] PremultipliedOklab oklab_premultiplied(css::Color color);

// The colour at `t` (0 to 1) along the segment, blended in premultiplied OkLab; a blend with no alpha is
// transparent black.
[[nodiscard]] css::Color oklab_segment_color(const OklabSegment& segment, float t);

// Appends, in increasing position order, the stops needed between the segment's ends (colours `c0` at t0 and
// `c1` at t1) for a linear sRGB blend to follow the OkLab one; start with (0, c0, 1, c1, 0).
void subdivide_oklab_segment(const OklabSegment& segment, float t0, css::Color c0, float t1, css::Color c1,
                             int depth, std::vector<css::GradientStop>& out);

// A stop list interpolated in OkLab rewritten for sRGB painting: positions completed (a missing first 0, a
// missing last 1, each raised to the largest before it, runs without position spread evenly), then every
// segment whose start lies before its end gets its intermediate stops. Every stop of the result has a position.
[[nodiscard]] std::vector<css::GradientStop> expand_oklab_stops(std::vector<css::GradientStop> stops);

}  // namespace morva::web
