// The calendar arithmetic of the date picker: month lengths, the weekday a month starts on, today's date and
// the day-first label a date control shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morva::scene {

struct CivilDate {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;

  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// 31 for months 1, 3, 5, 7, 8, 10 and 12; 28 or 29 for February by the Gregorian leap rule; 30 for every other
// value, 0 and values above 12 included.
[[nodiscard]] std::uint32_t days_in_month(std::int32_t year, std::uint32_t month);

// The weekday of the month's first day, 0 Sunday to 6 Saturday.
[[nodiscard]] std::uint32_t first_weekday_of_month(std::int32_t year, std::uint32_t month);

// "day/month/year": exactly three "/"-separated unsigned decimal numbers; no range check.
[[nodiscard]] std::optional<CivilDate> parse_date_label(std::string_view text);

// The system clock's date in UTC; a clock before 1970 gives 1970-01-01.
[[nodiscard]] CivilDate today_utc();

}  // namespace morva::scene
