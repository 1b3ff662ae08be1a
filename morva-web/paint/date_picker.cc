/*
 * Turns a date control's value text into its field label and, while the popup is open, into a
 * fully laid out picker. `date_picker_paint` drives it: the text is parsed strictly, the view is
 * chosen from the stored picker state, the parsed date or a default, and one grid is filled for
 * the current mode. The calendar helpers keep no state and rely on the month being 1 to 12, which
 * the parser checks and the picker clamps. Rectangles share the coordinate space of the input box,
 * with the popup hanging from its bottom left corner.
 */
#include "morva-web/paint/date_picker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>

namespace morva::web {
namespace {

constexpr std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kFullMonths = {"January", "February", "March",     "April",
                                                     "May",     "June",     "July",      "August",
                                                     "September", "October", "November", "December"};

// An optional "+" then one or more decimal digits, the whole text, within T's range.
template <typename T>
std::optional<T> parse_plain_number(std::string_view text) {
  // `from_chars` does not accept a leading "+", so it is dropped here. Only one is: "++5" fails
  // the digit check below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Without this check `from_chars` would take a "-" for signed types.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  T out{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Digits that overflow T, such as 99999999999 for a 32-bit year, end here as no value.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return out;
}

std::string padded(std::int64_t number, int width) {
  // The width is a minimum: 5 at width 4 gives "0005", while 12024 keeps its five digits. A minus
  // sign counts towards the width.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(number));
  return buffer;
}

// C++ division truncates towards zero, so an inexact quotient of operands with different signs is
// lowered by one: -1 / 100 gives -1, not 0. `floor_mod` then yields 99, never a negative remainder
// for a positive divisor.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// Three columns share the 280 wide popup less 16 on each side: 248 / 3 = 82.67. Cells are 4
// narrower than the pitch, which leaves the gap between them.
constexpr float kGridPitch = 82.666664f;
constexpr float kGridCellWidth = 78.666664f;

}  // namespace

std::uint32_t days_in_month(std::int32_t year, std::uint32_t month) {
  switch (month) {
    case 2: {
      const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    // A month outside 1 to 12 also lands here, so callers must check the range first.
    default:
      return 31;
  }
}

std::optional<CalendarDate> parse_iso_date(std::string_view text) {
  std::array<std::string_view, 3> pieces;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = text.find('-', start);
    // A fourth piece means too many dashes. This also turns down "-5-01-01", whose leading dash
    // makes an empty first piece.
    if (count == pieces.size()) return std::nullopt;
    pieces[count++] = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (count != 3) return std::nullopt;
  const auto year = parse_plain_number<std::int32_t>(pieces[0]);
  const auto month = parse_plain_number<std::uint32_t>(pieces[1]);
  const auto day = parse_plain_number<std::uint32_t>(pieces[2]);
  if (!year || !month || !day || *month < 1 || *month > 12) return std::nullopt;
  // Must follow the month check, since `days_in_month` answers 31 for a month that does not exist.
  if (*day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  return CalendarDate{*year, *month, *day};
}

std::string year_label(std::int32_t year) { return std::to_string(year); }

std::uint32_t weekday_of(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  std::int64_t y = year;
  std::int64_t m = month;
  if (m < 3) {  // January and February count as months 13 and 14 of the year before
    m += 12;
    y -= 1;
  }
  const std::int64_t k = floor_mod(y, 100);
  const std::int64_t j = floor_div(y, 100);
  // For 5 March 2024, k is 24 and j is 20: 5 + 10 + 24 + 6 + 5 + 100 = 150, which is 3 modulo 7,
  // and the shift below makes it 2, Tuesday.
  const std::int64_t h =
      floor_mod(static_cast<std::int64_t>(day) + floor_div(13 * (m + 1), 5) + k + floor_div(k, 4) + floor_div(j, 4) + 5 * j, 7);
  // Zeller counts Saturday as 0; shift so Sunday is 0.
  return static_cast<std::uint32_t>((h + 6) % 7);
}

std::string date_value_label(std::string_view value_text) {
  const auto date = parse_iso_date(value_text);
  if (!date) return std::string(value_text);
  return padded(date->day, 2) + "/" + padded(date->month, 2) + "/" + padded(date->year, 4);
}

ClosedTextControlPaint date_picker_paint(const DatePickerInputs& in) {
  const Rect& box = in.box;
  ClosedTextControlPaint out;
  out.value_label = date_value_label(in.value_text);
  // The indicator is a square of at most 16 that shrinks with a small box; a negative box size
  // counts as 0.
  const float side = std::min({std::max(box.width, 0.0f), 16.0f, std::max(box.height, 0.0f)});
  out.picker_indicator_rect = Rect{box.x + box.width - 10.0f - side, box.y + (box.height - side) / 2.0f, side, side};
  if (!in.popup_open) return out;

  const auto parsed = parse_iso_date(in.value_text);
  // Year and month fall back separately, so a stored year can be paired with the month of the
  // value. With neither source the view is January 1970.
  const std::int32_t view_year = in.picker_year ? *in.picker_year : parsed ? parsed->year : 1970;
  // The clamp keeps the `kFullMonths` index below in bounds, even for a stored month of 0.
  const std::uint32_t view_month =
      std::clamp<std::uint32_t>(in.picker_month ? *in.picker_month : parsed ? parsed->month : 1, 1, 12);

  DateTimePickerPopupPaint popup;
  popup.mode = in.picker_mode;
  popup.view_year = view_year;
  popup.view_month = view_month;
  const float height = in.picker_mode == DateTimePickerMode::Days     ? 334.0f
                       : in.picker_mode == DateTimePickerMode::Months ? 280.0f
                                                                      : 240.0f;
  const float top = box.y + box.height + 4.0f;
  const float x = box.x;
  popup.rect = Rect{x, top, 280.0f, height};
  popup.previous_rect = Rect{x + 12.0f, top + 12.0f, 16.0f, 16.0f};
  popup.next_rect = Rect{x + 252.0f, top + 12.0f, 16.0f, 16.0f};
  popup.title_rect = Rect{x + 40.0f, top, 200.0f, 40.0f};
  popup.weekday_labels = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

  switch (in.picker_mode) {
    case DateTimePickerMode::Days: {
      popup.title_label = std::string(kFullMonths[view_month - 1]) + " " + std::to_string(view_year);
      const std::uint32_t first = weekday_of(view_year, view_month, 1);
      const std::uint32_t length = days_in_month(view_year, view_month);
      for (std::uint32_t d = 1; d <= length; ++d) {
        // Slots count from the Sunday of the first row. March 2024 starts on a Friday, so day 1
        // takes slot 5 and day 3 takes slot 7, the first column of the second row.
        const std::uint32_t slot = first + d - 1;
        const auto column = static_cast<float>(slot % 7);
        const auto row = static_cast<float>(slot / 7);
        DateTimePickerDayPaint cell;
        cell.value = padded(view_year, 4) + "-" + padded(view_month, 2) + "-" + padded(d, 2);
        cell.label = std::to_string(d);
        cell.rect = Rect{x + 14.0f + 36.0f * column, top + 75.0f + 36.0f * row, 36.0f, 36.0f};
        // The whole date is compared, so paging to another month or year shows no selected day.
        cell.selected = parsed && *parsed == CalendarDate{view_year, view_month, d};
        popup.days.push_back(std::move(cell));
      }
      popup.today_rect = Rect{x + 8.0f, top + 290.0f, 128.0f, 36.0f};
      popup.clear_rect = Rect{x + 144.0f, top + 290.0f, 128.0f, 36.0f};
      break;
    }
    case DateTimePickerMode::Months: {
      popup.title_label = year_label(view_year);
      for (std::uint32_t i = 0; i < 12; ++i) {
        DateTimePickerMonthPaint cell;
        cell.value = i + 1;
        cell.label = kShortMonths[i];
        cell.rect = Rect{x + 16.0f + static_cast<float>(i % 3) * kGridPitch,
                         top + 56.0f + static_cast<float>(i / 3) * 45.0f, kGridCellWidth, 41.0f};
        // The mark follows the month in view, not the month of the parsed value.
        cell.selected = i + 1 == view_month;
        popup.months.push_back(std::move(cell));
      }
      break;
    }
    case DateTimePickerMode::Years: {
      // Popup height less 40 and 32, over three rows: 56 each, of which a cell fills 52.
      constexpr float kPitch = (240.0f - 40.0f - 32.0f) / 3.0f;
      // Widened so that the grid around the first and last representable years does not overflow.
      const std::int64_t first_year = static_cast<std::int64_t>(view_year) - 4;
      // The viewed year sits in the middle of the nine: 2024 gives "2020 - 2028".
      popup.title_label = std::to_string(first_year) + " - " + std::to_string(first_year + 8);
      for (int i = 0; i < 9; ++i) {
        const std::int64_t year = first_year + i;
        // A skipped year leaves its place empty; the others keep theirs because position comes
        // from `i`.
        if (year < std::numeric_limits<std::int32_t>::min() || year > std::numeric_limits<std::int32_t>::max()) {
          continue;
        }
        DateTimePickerYearPaint cell;
        cell.value = static_cast<std::int32_t>(year);
        cell.label = year_label(cell.value);
        cell.rect = Rect{x + 16.0f + static_cast<float>(i % 3) * kGridPitch,
                         top + 56.0f + static_cast<float>(i / 3) * kPitch, kGridCellWidth, kPitch - 4.0f};
        cell.selected = year == view_year;
        popup.years.push_back(std::move(cell));
      }
      break;
    }
  }
  out.popup = std::move(popup);
  return out;
}

}  // namespace morva::web
