/*
 * Reads decimal text into numbers and narrows floating-point values to integers with saturation.
 * parse_f32 scans the parts of the text itself, rebuilds them in one spelling for std::from_chars,
 * and asks is_large_magnitude when the result does not fit. The integer parsers strip the sign and
 * share decimal_magnitude, whose limit catches overflow. The conversions test NaN and the bounds
 * before casting, because casting an out-of-range value is undefined behaviour.
 */
#include "morva-web/util/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "morva-web/util/text.h"

namespace morva::web {
namespace {

std::size_t count_digits(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && base::is_ascii_digit(text[i])) ++i;
  return i - from;
}

// Whether a finite decimal that the float range cannot hold is large (rather than tiny): its decimal
// exponent, counted from the first significant digit, is positive.
bool is_large_magnitude(std::string_view int_digits, std::string_view frac_digits, std::string_view exponent) {
  long long exp10 = 0;
  bool negative_exp = false;
  std::size_t i = 0;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    negative_exp = exponent[0] == '-';
    i = 1;
  }
  // Stopping early also keeps the multiplication from overflowing on a very long exponent.
  for (; i < exponent.size(); ++i) {
    exp10 = exp10 * 10 + (exponent[i] - '0');
    if (exp10 > 1'000'000'000LL) break;  // far beyond any float; the direction is all that matters
  }
  if (negative_exp) exp10 = -exp10;
  // Leading zeros do not count. "1e39" gives 39 + 1 = 40, so large; "0.001e-50" gives -50 - 2 =
  // -52, so tiny.
  const std::size_t first_int = int_digits.find_first_not_of('0');
  if (first_int != std::string_view::npos) {
    exp10 += static_cast<long long>(int_digits.size() - first_int);
  } else {
    const std::size_t first_frac = frac_digits.find_first_not_of('0');
    if (first_frac == std::string_view::npos) return false;  // zero
    exp10 -= static_cast<long long>(first_frac);
  }
  return exp10 > 0;
}

}  // namespace

std::optional<float> parse_f32(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::string_view body = text.substr(i);
  const float sign = negative ? -1.0f : 1.0f;
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
    return sign * std::numeric_limits<float>::infinity();
  }
  // The sign is dropped here: "-nan" gives the same NaN as "nan".
  if (equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<float>::quiet_NaN();

  const std::size_t int_len = count_digits(text, i);
  const std::string_view int_digits = text.substr(i, int_len);
  i += int_len;
  std::string_view frac_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::size_t frac_len = count_digits(text, i);
    frac_digits = text.substr(i, frac_len);
    i += frac_len;
  }
  // "5." and ".5" pass, a lone "." does not.
  if (int_digits.empty() && frac_digits.empty()) return std::nullopt;
  std::string_view exponent;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    const std::size_t exp_start = ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exp_len = count_digits(text, i);
    // "1e" and "1e+" are refused as a whole, not read as 1.
    if (exp_len == 0) return std::nullopt;
    i += exp_len;
    exponent = text.substr(exp_start, i - exp_start);
  }
  if (i != text.size()) return std::nullopt;

  // One canonical spelling for the converter, whatever optional parts the text left out.
  std::string canonical;
  canonical.reserve(text.size() + 3);
  // std::from_chars takes no leading "+", so the sign stays out and is applied at the end. "+.5E3"
  // becomes "0.5e3" and "5." becomes "5".
  canonical.append(int_digits.empty() ? std::string_view("0") : int_digits);
  if (!frac_digits.empty()) {
    canonical.push_back('.');
    canonical.append(frac_digits);
  }
  if (!exponent.empty()) {
    canonical.push_back('e');
    canonical.append(exponent);
  }
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  // This error covers both too large and too small and leaves value untouched, so the direction
  // must be worked out from the digits.
  if (ec == std::errc::result_out_of_range) {
    value = is_large_magnitude(int_digits, frac_digits, exponent) ? std::numeric_limits<float>::infinity() : 0.0f;
  } else if (ec != std::errc() || end != canonical.data() + canonical.size()) {
    return std::nullopt;
  }
  // Applied last, so "-0" keeps its negative zero and an overflowing negative becomes minus
  // infinity.
  return sign * value;
}

std::uint32_t float_to_count(float value) {
  if (std::isnan(value) || value <= 0.0f) return 0;
  // The bound is 2^32 because 4294967295 has no exact float; the largest float below it,
  // 4294967040, still fits the cast.
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

std::uint64_t double_to_u64_count(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  // Likewise 2^64, which a double holds exactly while 2^64 - 1 would round up to it.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

std::int32_t float_to_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

namespace {

// ASCII digits only, at least one, as a magnitude; nothing once it passes `limit`.
std::optional<std::uint64_t> decimal_magnitude(std::string_view digits, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!is_ascii_digit(c)) return std::nullopt;
    // Cannot wrap: value is at most the limit here, and both callers' limits lie far below a tenth
    // of the 64-bit range.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> parse_i32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is not.
  const auto magnitude = decimal_magnitude(text, negative ? 2147483648ULL : 2147483647ULL);
  if (!magnitude) return std::nullopt;
  // Negated in 64 bits, since 2147483648 itself does not fit in 32 signed bits.
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  // A "-" is left in place and fails as a non-digit, so even "-0" gives nothing.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  const auto magnitude = decimal_magnitude(text, 4294967295ULL);
  if (!magnitude) return std::nullopt;
  return static_cast<std::uint32_t>(*magnitude);
}

}  // namespace morva::web
