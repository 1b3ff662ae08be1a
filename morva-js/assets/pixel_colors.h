// Colour conversion between the predefined colour spaces ("srgb", "srgb-linear", "display-p3",
// "display-p3-linear") and alpha premultiplication of RGBA8 pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morva::js {

// Premultiplies (true) or un-premultiplies (false) the colour channels in place, in single precision, rounding
// half away from zero; alpha bytes are kept.
void set_premultiplied(std::span<std::uint8_t> rgba, bool premultiply);

// One colour from one named space to another, in double precision: the sRGB transfer function (Display P3
// shares it) unless a name ends in "-linear", and the gamut matrix when exactly one name starts with
// "display-p3". Values are not clamped.
[[nodiscard]] std::array<double, 3> convert_color_space(std::array<double, 3> value, std::string_view from,
                                                        std::string_view to);

// A buffer of RGBA pixels (8-bit, or little-endian half floats) in a named space to sRGB RGBA8, premultiplied
// by alpha when `apply_alpha` (opaque otherwise). A trailing partial pixel is ignored.
[[nodiscard]] std::vector<std::uint8_t> convert_pixel_colors(std::span<const std::uint8_t> pixels,
                                                             std::string_view color_space, bool half_float,
                                                             bool apply_alpha);

// Straight 8-bit sRGB pixels premultiplied into `to` (room for as many bytes as `from` has), as
// `convert_pixel_colors` does for 8-bit sRGB; runs of opaque pixels are copied as they are.
void premultiply_srgb_pixels(std::span<const std::uint8_t> from, std::uint8_t* to, bool apply_alpha);

// RGBA8 pixels (`length` bytes, whole pixels) written into `to` with each colour byte looked up in its alpha's row of
// `table`, alpha kept; runs of opaque pixels are copied as they are, so the table's opaque row must be the identity.
void map_pixels_by_alpha(const std::uint8_t* from, std::uint8_t* to, std::size_t length,
                         const std::array<std::array<std::uint8_t, 256>, 256>& table);

// How many bytes from `pixels` (RGBA8, `length` bytes) are opaque pixels, counted in whole groups of four pixels:
// such a run reads the same premultiplied and straight.
[[nodiscard]] std::size_t opaque_run_bytes(const std::uint8_t* pixels, std::size_t length);

// A value as an IEEE 754 half-precision number, rounded to nearest with ties to even: past the half range an
// infinity, NaN a NaN.
[[nodiscard]] std::uint16_t float_to_half(double value);
// An IEEE 754 half-precision number as a float, exactly.
[[nodiscard]] float half_to_float(std::uint16_t half);

// Linear values between the sRGB and Display P3 gamuts, in single precision.
[[nodiscard]] std::array<float, 3> convert_linear_gamut(std::array<float, 3> value, bool source_p3,
                                                        bool destination_p3);
[[nodiscard]] std::array<float, 3> linear_to_srgb(std::array<float, 3> value);
// The sRGB transfer function undone, per channel on the magnitude with the sign kept.
[[nodiscard]] std::array<float, 3> srgb_to_linear(std::array<float, 3> value);

// Up to three unsigned 32-bit values of an array member over defaults; nothing when the member is not an array
// or an element is not such a value.
[[nodiscard]] std::optional<std::array<std::uint32_t, 3>> read_u32_triple(const nlohmann::json& object,
                                                                          std::string_view member,
                                                                          std::array<std::uint32_t, 3> defaults);

}  // namespace morva::js
