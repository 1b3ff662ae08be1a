/*
 * Reduces a block of samples to an RMS and a peak, each capped at 1, with NaN samples left out of
 * both.
 */
#include <algorithm>
#include <cmath>

#include "morva-media/backend.h"

namespace morva::media {

SampleLevel measure_level(std::span<const float> samples) {
  double squares = 0;
  float peak = 0;
  std::size_t counted = 0;
  for (const float x : samples) {
    if (std::isnan(x)) continue;
    squares += double{x} * double{x};
    peak = std::max(peak, std::fabs(x));
    ++counted;
  }
  // Empty or all-NaN input would otherwise divide zero by zero.
  if (counted == 0) return {};
  const auto rms = static_cast<float>(std::sqrt(squares / static_cast<double>(counted)));
  return {std::min(1.0f, rms), std::min(1.0f, peak)};
}

}  // namespace morva::media
