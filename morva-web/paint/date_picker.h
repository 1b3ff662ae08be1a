// The closed field and calendar popup of an input of type "date": the label shown in the field, the picker
// indicator at its right edge and, while the popup is open, the day, month or year grid of the view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/paint/paint_records.h"

namespace morva::web {

// A proleptic Gregorian calendar date.
struct CalendarDate {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The date "year-month-day" spells: three "-"-separated decimal numbers, each with an optional "+" and
// leading zeros, a month 1 to 12 and a day within that month. No white space; negative years do not parse.
[[nodiscard]] std::optional<CalendarDate> parse_iso_date(std::string_view text);

// The year in plain decimal, with a leading "-" for negatives.
[[nodiscard]] std::string year_label(std::int32_t year);

// Days in a month of the proleptic Gregorian calendar (month 1 to 12).
[[nodiscard]] std::uint32_t days_in_month(std::int32_t year, std::uint32_t month);

// The weekday of a date, Sunday 0 to Saturday 6, by Zeller's congruence with floor division so that years
// before 1 come out right too.
[[nodiscard]] std::uint32_t weekday_of(std::int32_t year, std::uint32_t month, std::uint32_t day);

// What the closed field shows: a parsed date as day/month/year ("05/03/2024"), any other text unchanged.
[[nodiscard]] std::string date_value_label(std::string_view value_text);

// What a date control shows and, while open, its picker, from the control's box, its value text and the
// picker's stored view.
struct DatePickerInputs {
  Rect box;
  std::string_view value_text;
  std::optional<std::int32_t> picker_year;
  std::optional<std::uint32_t> picker_month;
  bool popup_open = false;
  DateTimePickerMode picker_mode = DateTimePickerMode::Days;
};
[[nodiscard]] ClosedTextControlPaint date_picker_paint(const DatePickerInputs& inputs);

}  // namespace morva::web
