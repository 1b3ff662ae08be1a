/*
 * Computes month lengths and starting weekdays, reads day-first labels and takes the current date
 * from the system clock. The functions share no state and need no call order. Parsing checks only
 * a label's shape, so 99/99/2024 is accepted.
 */
#include "morva-scene/paint/controls/calendar.h"

#include <charconv>
#include <chrono>
#include <limits>

namespace morva::scene {
namespace {

// For positive b the result lies in 0 to b - 1 even when a is negative: floor_mod(-1, 100) is 99,
// where % gives -1. January of year 0 needs this, as its y becomes -1.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return (a - floor_mod(a, b)) / b; }

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first non-digit, so comparing stop with end rejects "12a"; a number
  // too large for 32 bits sets error.
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::uint32_t days_in_month(std::int32_t year, std::uint32_t month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 2: return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default: return 30;
  }
}

std::uint32_t first_weekday_of_month(std::int32_t year, std::uint32_t month) {
  // Zeller's congruence for day 1, January and February counted as months 13 and 14 of the year before.
  std::int64_t y = year;
  std::int64_t m = month;
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  const std::int64_t k = floor_mod(y, 100);
  const std::int64_t j = floor_div(y, 100);
  // For March 2024, k is 24 and j is 20: 1 + 10 + 24 + 6 + 5 + 100 = 146, so h is 6 and the result
  // 5, Friday.
  const std::int64_t h = floor_mod(1 + floor_div(13 * (m + 1), 5) + k + floor_div(k, 4) + floor_div(j, 4) + 5 * j, 7);
  return static_cast<std::uint32_t>((h + 6) % 7);  // Zeller's 0 is Saturday
}

std::optional<CivilDate> parse_date_label(std::string_view text) {
  std::optional<std::uint32_t> pieces[3];
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = text.find('/', start);
    const std::string_view piece = text.substr(start, slash == std::string_view::npos ? slash : slash - start);
    // Tested before storing, so a fourth piece fails instead of writing past the array.
    if (count == 3) return std::nullopt;
    pieces[count++] = parse_u32(piece);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (count != 3 || !pieces[0] || !pieces[1] || !pieces[2]) return std::nullopt;
  // The year is a 32-bit unsigned number; kept as written, wrapping only beyond what a signed year holds.
  return CivilDate{static_cast<std::int32_t>(*pieces[2]), *pieces[1], *pieces[0]};
}

CivilDate today_utc() {
  const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  if (now.time_since_epoch().count() < 0) return {1970, 1, 1};
  const std::chrono::year_month_day ymd{now};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day())};
}

}  // namespace morva::scene
