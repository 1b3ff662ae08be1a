/*
 * Checks a date field from text to geometry: parsing, labels and weekday arithmetic come first,
 * then the paint result that date_picker_paint builds from a DatePickerInputs. The paint tests
 * rest on the earlier ones, since a day's column in the popup is the weekday of that date. Most
 * popup cases start from open_at, so their expected coordinates derive from its one fixed box.
 */
#include "morva-web/paint/date_picker.h"

#include <gtest/gtest.h>

namespace morva::web {
namespace {

TEST(ParseIsoDate, AcceptsOnlyRealCalendarDates) {
  EXPECT_EQ(parse_iso_date("2024-02-29"), (CalendarDate{2024, 2, 29}));
  EXPECT_EQ(parse_iso_date("2024-2-3"), (CalendarDate{2024, 2, 3}));
  // Padding is optional and a leading plus is read as part of a number. 2000 is a leap year
  // because 400 divides it, while 1900 below is not.
  EXPECT_EQ(parse_iso_date("+2000-+02-29"), (CalendarDate{2000, 2, 29}));
  for (const char* bad : {"2023-02-29", "1900-02-29", "2024-13-01", "2024-04-31", "2024-00-10", "2024-1-1-1",
                          " 2024-01-01", "2024-01-01 ", "", "2024--01", "-2024-01-01", "99999999999-01-01",
                          "2024-01-0"}) {
    EXPECT_EQ(parse_iso_date(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(DateLabels, ShowsParsedDatesDayFirstAndOtherTextUnchanged) {
  EXPECT_EQ(date_value_label("2024-02-29"), "29/02/2024");
  // The year is padded back to four digits, so 99 prints as 0099. Text that is no real date, such
  // as 29 February 2023, passes through as typed.
  EXPECT_EQ(date_value_label("0099-3-5"), "05/03/0099");
  EXPECT_EQ(date_value_label("2023-02-29"), "2023-02-29");
  EXPECT_EQ(date_value_label(""), "");
  EXPECT_EQ(year_label(-12), "-12");
}

TEST(Weekday, FloorDivisionKeepsEarlyYearsRight) {
  EXPECT_EQ(weekday_of(2024, 3, 1), 5u);   // Friday
  EXPECT_EQ(weekday_of(2015, 2, 1), 0u);   // Sunday
  EXPECT_EQ(weekday_of(2000, 1, 1), 6u);   // Saturday
  EXPECT_EQ(weekday_of(1, 1, 1), 1u);      // Monday, proleptic Gregorian
  // January 1 of year 0 is a Saturday (6). With 29 days in February, March 1 comes 60 days later,
  // and (6 + 60) mod 7 = 3.
  EXPECT_EQ(weekday_of(0, 3, 1), 3u);      // Wednesday; year 0 is leap
  // Before year 0 the rounding direction matters: -1 / 4 is -1 when floored but 0 in C++ integer
  // division, which would shift the weekday.
  EXPECT_EQ(weekday_of(-1, 12, 31), 5u);   // Friday, the day before 0-01-01 (a Saturday)
}

// The box ends at y = 50 and the popup starts 4 below it, hence the 20 + 30 + 4 = 54 in later
// expectations. Picker year and month stay unset, so the value decides the view.
DatePickerInputs open_at(std::string_view value, DateTimePickerMode mode = DateTimePickerMode::Days) {
  DatePickerInputs in;
  in.box = Rect{10, 20, 200, 30};
  in.value_text = value;
  in.popup_open = true;
  in.picker_mode = mode;
  return in;
}

TEST(DatePickerPaint, ClosedFieldHasIndicatorAndNoPopup) {
  DatePickerInputs in;
  in.box = Rect{0, 0, 100, 10};
  in.value_text = "2024-02-29";
  const auto paint = date_picker_paint(in);
  EXPECT_EQ(paint.value_label, "29/02/2024");
  EXPECT_EQ(paint.picker_indicator_rect, (Rect{80, 0, 10, 10}));
  EXPECT_FALSE(paint.popup.has_value());
}

TEST(DatePickerPaint, DaysViewPlacesEachDayInItsWeekdayColumn) {
  const auto march = date_picker_paint(open_at("2024-03-15")).popup.value();
  EXPECT_EQ(march.title_label, "March 2024");
  ASSERT_EQ(march.days.size(), 31u);
  const float top = 20 + 30 + 4;
  // March 1, 2024 is a Friday, so the first cell is in column 5: x = 24 + 180 = 204.
  EXPECT_EQ(march.days[0].rect, (Rect{10 + 14 + 36 * 5, top + 75, 36, 36}));   // column 5 row 0
  // Index 30 plus the offset 5 is 35, which is row 5, column 0.
  EXPECT_EQ(march.days[30].rect, (Rect{10 + 14, top + 75 + 36 * 5, 36, 36}));  // column 0 row 5
  EXPECT_EQ(march.days[14].value, "2024-03-15");
  for (const auto& day : march.days) EXPECT_EQ(day.selected, day.value == "2024-03-15") << day.value;
  EXPECT_EQ(march.rect, (Rect{10, top, 280, 334}));
  EXPECT_TRUE(march.today_rect && march.clear_rect);
  EXPECT_TRUE(march.months.empty() && march.years.empty());

  // With no value, the stored year and month choose the view. February 2015 starts on a Sunday and
  // has 28 days, filling exactly four rows.
  auto in = open_at("");
  in.picker_year = 2015;
  in.picker_month = 2;
  const auto february = date_picker_paint(in).popup.value();
  ASSERT_EQ(february.days.size(), 28u);
  EXPECT_EQ(february.days.front().rect.x, 24.0f);
  EXPECT_EQ(february.days.back().rect.y, top + 75 + 36 * 3);  // four rows
}

TEST(DatePickerPaint, ViewFallsBackAndClampsMonth) {
  const auto empty = date_picker_paint(open_at("")).popup.value();
  EXPECT_EQ(empty.view_year, 1970);
  EXPECT_EQ(empty.view_month, 1u);
  for (const auto& day : empty.days) EXPECT_FALSE(day.selected);

  // Out-of-range months are clamped, not wrapped: 15 shows December rather than March.
  for (auto [stored, shown] : {std::pair{0u, 1u}, std::pair{15u, 12u}}) {
    auto in = open_at("2024-05-05");
    in.picker_month = stored;
    EXPECT_EQ(date_picker_paint(in).popup->view_month, shown);
  }
}

TEST(DatePickerPaint, MonthAndYearGrids) {
  const auto months = date_picker_paint(open_at("2024-03-01", DateTimePickerMode::Months)).popup.value();
  EXPECT_EQ(months.title_label, "2024");
  ASSERT_EQ(months.months.size(), 12u);
  EXPECT_EQ(months.months[4].label, "May");
  EXPECT_TRUE(months.months[2].selected);
  EXPECT_FALSE(months.today_rect.has_value());
  EXPECT_EQ(months.rect.height, 280.0f);

  const auto years = date_picker_paint(open_at("2024-03-01", DateTimePickerMode::Years)).popup.value();
  // Nine years are shown with 2024 in the middle, four on each side.
  EXPECT_EQ(years.title_label, "2020 - 2028");
  ASSERT_EQ(years.years.size(), 9u);
  EXPECT_EQ(years.years.front().value, 2020);
  EXPECT_EQ(years.years[4].value, 2024);
  EXPECT_TRUE(years.years[4].selected);
  // Index 8 is the last cell of the third row, so its y is 54 + 56 + 112 = 222.
  EXPECT_EQ(years.years[8].rect.y, 20 + 30 + 4 + 56 + 2 * 56.0f);
  EXPECT_EQ(years.rect.height, 240.0f);
  EXPECT_TRUE(years.days.empty());
}

}  // namespace
}  // namespace morva::web
