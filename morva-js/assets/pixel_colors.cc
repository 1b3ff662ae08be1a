/*
 * Converts colours between transfer functions and gamuts, applies or removes alpha, and codes half
 * floats. Buffers go through convert_pixel_colors: 8-bit sRGB takes a table lookup that copies
 * opaque runs, and the rest is decoded to double, converted, clamped and rounded pixel by pixel.
 * Both ways give the same bytes for 8-bit sRGB, because the table is filled with the loop's own
 * formula. Single colours also have float functions with their own constants, so their results can
 * differ slightly from the double ones.
 */
#include "morva-js/assets/pixel_colors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace morva::js {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kP3ToSrgb = {{{1.224940176, -0.224940176, 0.0},
                               {-0.042056955, 1.042056955, 0.0},
                               {-0.019637555, -0.078636046, 1.098273601}}};
constexpr Matrix kSrgbToP3 = {{{0.822461969, 0.177538031, 0.0},
                               {0.033194199, 0.966805801, 0.0},
                               {0.017082631, 0.072397441, 0.910519928}}};

using MatrixF = std::array<std::array<float, 3>, 3>;
// Not the double table rounded: the first entry is 0.8225929 against 0.822461969, so swapping one
// for the other changes results.
constexpr MatrixF kSrgbToP3F = {{{0.8225929f, 0.177534f, 0.0f},
                                 {0.0331995f, 0.9667835f, 0.0f},
                                 {0.0170853f, 0.0723957f, 0.9103015f}}};
constexpr MatrixF kP3ToSrgbF = {{{1.2249402f, -0.2249402f, 0.0f},
                                 {-0.042057f, 1.042057f, 0.0f},
                                 {-0.0196376f, -0.078636f, 1.0982736f}}};

// Works on the magnitude and puts the sign back, since pow of a negative base with this exponent
// is NaN; channels outside the gamut can be negative.
double decode_srgb(double x) {
  const double magnitude = std::fabs(x);
  if (magnitude <= 0.04045) return x / 12.92;
  return std::copysign(std::pow((magnitude + 0.055) / 1.055, 2.4), x);
}

// The inverse of decode_srgb, with 1 / 2.4 as the exponent.
double encode_srgb(double x) {
  const double magnitude = std::fabs(x);
  if (magnitude <= 0.0031308) return x * 12.92;
  return std::copysign(1.055 * std::pow(magnitude, 0.4166666666666667) - 0.055, x);
}

template <typename T, typename M>
std::array<T, 3> multiply(const M& m, const std::array<T, 3>& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// std::clamp lets a NaN through, and converting NaN to an integer is undefined. NaN can arise from
// a half-float infinity times a zero of the matrix.
double clamp_unit(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

std::uint8_t to_byte(double x) { return static_cast<std::uint8_t>(std::clamp(std::round(x), 0.0, 255.0)); }

}  // namespace

void set_premultiplied(std::span<std::uint8_t> rgba, bool premultiply) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const float alpha = static_cast<float>(rgba[i + 3]) / 255.0f;
    for (std::size_t c = 0; c < 3; ++c) {
      float value = 0.0f;
      if (premultiply) {
        value = static_cast<float>(rgba[i + c]) * alpha;
      } else if (alpha > 0.0f) {
        // 200 at alpha 128 gives 398.4, which the clamp below makes 255; at alpha 0 the channels
        // become 0 instead of dividing by zero.
        value = static_cast<float>(rgba[i + c]) / alpha;
      }
      rgba[i + c] = static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
    }
  }
}

std::array<double, 3> convert_color_space(std::array<double, 3> value, std::string_view from, std::string_view to) {
  if (from == to) return value;
  // The order matters: the matrices need linear values, so decoding comes first and encoding last.
  // A name that does not start with "display-p3" is treated as having sRGB primaries.
  if (!from.ends_with("-linear")) {
    for (double& channel : value) channel = decode_srgb(channel);
  }
  const bool from_p3 = from.starts_with("display-p3");
  const bool to_p3 = to.starts_with("display-p3");
  if (from_p3 != to_p3) value = multiply(from_p3 ? kP3ToSrgb : kSrgbToP3, value);
  if (!to.ends_with("-linear")) {
    for (double& channel : value) channel = encode_srgb(channel);
  }
  return value;
}

std::uint16_t float_to_half(double value) {
  const auto sign = static_cast<std::uint16_t>(std::signbit(value) ? 0x8000u : 0u);
  if (std::isnan(value)) return static_cast<std::uint16_t>(sign | 0x7e00u);
  const double magnitude = std::fabs(value);
  // 65520 is halfway between the largest half (65504) and the next step; it and above round to infinity.
  if (magnitude >= 65520.0) return static_cast<std::uint16_t>(sign | 0x7c00u);
  // A normal half keeps 11 significant bits, so its step is 2^(exponent - 11): for 1.0 the
  // exponent is 1, the step 2^-10 and the count 1024.
  int exponent = 0;
  (void)std::frexp(magnitude, &exponent);  // magnitude = m * 2^exponent, m in [0.5, 1)
  // Below 2^-14 the halves are subnormal, in steps of 2^-24.
  const int step_exponent = std::max(exponent - 11, -24);
  const double steps = std::nearbyint(std::ldexp(magnitude, -step_exponent));  // ties to even
  const double rounded = std::ldexp(steps, step_exponent);
  if (rounded == 0) return sign;
  // Rounding can carry into the next power of two, even from the subnormals to 2^-14, so the
  // exponent is taken again from the rounded value. For 1.0 this gives (0 + 15) << 10 with
  // mantissa 0, that is 0x3c00.
  int biased = 0;
  (void)std::frexp(rounded, &biased);
  if (biased - 1 < -14) return static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>(std::ldexp(rounded, 24)));
  const auto mantissa = static_cast<std::uint16_t>(std::ldexp(rounded, 11 - biased) - 1024.0);
  return static_cast<std::uint16_t>(sign | static_cast<std::uint16_t>((biased - 1 + 15) << 10) | mantissa);
}

float half_to_float(std::uint16_t half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1f;
  std::uint32_t mantissa = half & 0x3ffu;
  std::uint32_t bits = 0;
  if (exponent == 0) {
    if (mantissa == 0) {
      bits = sign;
    } else {  // subnormal: normalise
      // Shifts until the hidden bit appears. The smallest subnormal, 1, needs ten shifts and gets
      // exponent 127 - 14 - 10 = 103, which is 2^-24.
      int shift = 0;
      while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        ++shift;
      }
      mantissa &= 0x3ffu;
      bits = sign | static_cast<std::uint32_t>(127 - 15 + 1 - shift) << 23 | mantissa << 13;
    }
  } else if (exponent == 31) {
    bits = sign | 0x7f800000u | mantissa << 13;
  } else {
    bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
  }
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

namespace {

// Every premultiplied channel of 8-bit sRGB by alpha, as the general loop below computes it.
const std::array<std::array<std::uint8_t, 256>, 256>& premultiply_table() {
  // Built once, on the first call. The row for alpha 255 comes out as the identity, which
  // map_pixels_by_alpha needs. 200 at alpha 128 is 100.39, stored as 100.
  static const auto table = [] {
    std::array<std::array<std::uint8_t, 256>, 256> out{};
    for (std::size_t a = 0; a < 256; ++a) {
      for (std::size_t c = 0; c < 256; ++c) {
        out[a][c] = to_byte(clamp_unit(c / 255.0) * clamp_unit(a / 255.0) * 255.0);
      }
    }
    return out;
  }();
  return table;
}

}  // namespace

std::size_t opaque_run_bytes(const std::uint8_t* pixels, std::size_t length) {
  // Covers bytes 3 and 7 of a word loaded on a little-endian machine, the alphas of its two
  // pixels.
  constexpr std::uint64_t kAlphas = 0xff000000ff000000ULL;
  std::size_t at = 0;
  // Sixteen pixels a step while they last: eight words and-ed together say whether every alpha is 255.
  for (; at + 64 <= length; at += 64) {
    std::uint64_t words[8];
    std::memcpy(words, pixels + at, 64);
    const std::uint64_t all =
        words[0] & words[1] & words[2] & words[3] & words[4] & words[5] & words[6] & words[7];
    if ((all & kAlphas) != kAlphas) break;
  }
  // Narrows down a block that failed above, and handles the tail. With 20 opaque pixels and then a
  // clear one, the answer is 64 + 16 = 80 bytes; fewer than four opaque pixels give 0.
  for (; at + 16 <= length; at += 16) {
    std::uint64_t words[2];
    std::memcpy(words, pixels + at, 16);
    if ((words[0] & words[1] & kAlphas) != kAlphas) break;
  }
  return at;
}

void premultiply_srgb_pixels(std::span<const std::uint8_t> from, std::uint8_t* to, bool apply_alpha) {
  const std::size_t length = from.size() / 4 * 4;
  const std::uint8_t* in = from.data();
  if (!apply_alpha) {
    // Opaque: the colour bytes as they are, every alpha 255.
    if (length != 0) std::memcpy(to, in, length);
    for (std::size_t p = 3; p < length; p += 4) to[p] = 255;
    return;
  }
  map_pixels_by_alpha(in, to, length, premultiply_table());
}

void map_pixels_by_alpha(const std::uint8_t* from, std::uint8_t* to, std::size_t length,
                         const std::array<std::array<std::uint8_t, 256>, 256>& table) {
  std::size_t p = 0;
  while (p < length) {
    if (const std::size_t run = opaque_run_bytes(from + p, length - p); run != 0) {
      // A run of opaque pixels reads the same premultiplied and straight.
      std::memcpy(to + p, from + p, run);
      p += run;
      continue;
    }
    // No opaque group of four starts here, so up to four pixels go through the table before
    // looking again. This also guarantees progress on a tail too short for a run.
    const std::size_t stop = std::min(length, p + 16);
    for (; p < stop; p += 4) {
      const std::uint8_t a = from[p + 3];
      const auto& row = table[a];
      to[p] = row[from[p]];
      to[p + 1] = row[from[p + 1]];
      to[p + 2] = row[from[p + 2]];
      to[p + 3] = a;
    }
  }
}

std::vector<std::uint8_t> convert_pixel_colors(std::span<const std::uint8_t> pixels, std::string_view color_space,
                                               bool half_float, bool apply_alpha) {
  const std::size_t stride = half_float ? 8 : 4;
  const std::size_t count = pixels.size() / stride;
  std::vector<std::uint8_t> out(count * 4);
  // 8-bit sRGB needs no conversion, only its alpha applied: a table of the products.
  if (!half_float && color_space == "srgb") {
    premultiply_srgb_pixels(pixels.first(count * 4), out.data(), apply_alpha);
    return out;
  }
  for (std::size_t p = 0; p < count; ++p) {
    std::array<double, 4> channel{};
    for (std::size_t c = 0; c < 4; ++c) {
      if (half_float) {
        const std::size_t at = p * 8 + c * 2;
        const auto bits = static_cast<std::uint16_t>(pixels[at] | pixels[at + 1] << 8);
        channel[c] = half_to_float(bits);
      } else {
        channel[c] = pixels[p * 4 + c] / 255.0;
      }
    }
    const auto rgb = convert_color_space({channel[0], channel[1], channel[2]}, color_space, "srgb");
    const double alpha = apply_alpha ? clamp_unit(channel[3]) : 1.0;
    // Alpha multiplies the encoded sRGB value, not the linear one. An opaque "srgb-linear" byte of
    // 128 is 0.502, encodes to about 0.737 and is stored as 188.
    for (std::size_t c = 0; c < 3; ++c) out[p * 4 + c] = to_byte(clamp_unit(rgb[c]) * alpha * 255.0);
    out[p * 4 + 3] = to_byte(alpha * 255.0);
  }
  return out;
}

// Expects linear values; encoded ones need srgb_to_linear before and linear_to_srgb after.
std::array<float, 3> convert_linear_gamut(std::array<float, 3> value, bool source_p3, bool destination_p3) {
  if (source_p3 == destination_p3) return value;
  return multiply(source_p3 ? kP3ToSrgbF : kSrgbToP3F, value);
}

std::array<float, 3> linear_to_srgb(std::array<float, 3> value) {
  for (float& x : value) {
    const float magnitude = std::fabs(x);
    x = magnitude <= 0.0031308f ? 12.92f * x : std::copysign(1.055f * std::pow(magnitude, 0.41666666f) - 0.055f, x);
  }
  return value;
}

std::array<float, 3> srgb_to_linear(std::array<float, 3> value) {
  for (float& x : value) {
    const float magnitude = std::fabs(x);
    x = magnitude <= 0.04045f ? x / 12.92f : std::copysign(std::pow((magnitude + 0.055f) / 1.055f, 2.4f), x);
  }
  return value;
}

std::optional<std::array<std::uint32_t, 3>> read_u32_triple(const nlohmann::json& object, std::string_view member,
                                                            std::array<std::uint32_t, 3> defaults) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(std::string(member));
  if (found == object.end() || !found->is_array()) return std::nullopt;
  // A short array keeps the remaining defaults, so [8, 4] over {1, 1, 1} gives {8, 4, 1}, and
  // elements past the third are not looked at. A float such as 3.0 is refused, and one bad element
  // rejects the whole member.
  for (std::size_t i = 0; i < 3 && i < found->size(); ++i) {
    const nlohmann::json& element = (*found)[i];
    if (!element.is_number_integer() || (!element.is_number_unsigned() && element.get<std::int64_t>() < 0) ||
        element.get<std::uint64_t>() > 0xffffffffull) {
      return std::nullopt;
    }
    defaults[i] = static_cast<std::uint32_t>(element.get<std::uint64_t>());
  }
  return defaults;
}

}  // namespace morva::js
