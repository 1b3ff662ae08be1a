// The engine's own control look: the calendar and the date picker, the form-control painter, the select list,
// and the text inside text controls, checked on the commands the painter records.
#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-scene/paint/controls/calendar.h"
#include "morva-scene/paint/controls/control_popup.h"
#include "morva-scene/paint/controls/control_theme.h"
#include "morva-scene/paint/controls/date_picker.h"
#include "morva-scene/paint/controls/drag_ghost.h"
#include "morva-scene/paint/controls/overlay_order.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/controls/form_controls.h"
#include "morva-scene/paint/controls/text_control.h"
#include "morva-scene/tests/paint_commands_fixture.h"

namespace morva::scene {
namespace {

using testing::all_of;
using testing::FixedTextProvider;
using zog::draw::DrawText;
using zog::draw::FillEllipse;
using zog::draw::FillRect;
using zog::draw::FillRoundedRect;
using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::SolidBrush;
using zog::draw::StrokeRoundedRect;

constexpr std::int32_t kMaxZ = std::numeric_limits<std::int32_t>::max();

// Solid brushes only: `std::get` throws for any other kind, which fails the test that asked.
zog::draw::PaintColor color_of(const zog::draw::Brush& brush) { return std::get<SolidBrush>(brush).color; }

// Colours are compared channel by channel with a small tolerance, since converting from 8-bit
// values leaves rounding differences that an exact comparison would trip over.
bool near(const zog::draw::PaintColor& a, const zog::draw::PaintColor& b) {
  return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
         std::fabs(a.a - b.a) < 1e-4f;
}

// Many tests tell the layers of a control apart by their order key, so this picks the fills of one
// layer. The pointers lead into `painter.commands`: the painter must outlive them and record
// nothing more while they are in use.
std::vector<const FillRect*> fills_at(const Painter& painter, std::int32_t z) {
  std::vector<const FillRect*> out;
  for (const FillRect* fill : all_of<FillRect>(painter.commands)) {
    if (fill->z == z) out.push_back(fill);
  }
  return out;
}

// ---- Calendar.

TEST(Calendar, MonthLengthsFollowTheGregorianLeapRule) {
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::uint32_t days;
  };
  // 1900 divides by 100 but not by 400, so it is a common year, while 2000 divides by 400 and is a
  // leap year. Months 0 and 13 do not exist and yield 30 instead of failing.
  for (const Case c : {Case{2000, 2, 29}, Case{1900, 2, 28}, Case{2024, 2, 29}, Case{2023, 2, 28}, Case{2024, 4, 30},
                       Case{2024, 12, 31}, Case{2024, 0, 30}, Case{2024, 13, 30}}) {
    EXPECT_EQ(days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
}

// The result doubles as the grid slot of the month's first day: 6 for March 2025 puts the 1st in
// the last column of the first row.
TEST(Calendar, FirstWeekdaysCountFromSunday) {
  EXPECT_EQ(first_weekday_of_month(2000, 3), 3u);  // Wednesday
  EXPECT_EQ(first_weekday_of_month(2014, 6), 0u);  // Sunday
  EXPECT_EQ(first_weekday_of_month(2025, 3), 6u);  // Saturday
  EXPECT_EQ(first_weekday_of_month(2024, 1), 1u);  // Monday, counted as month 13 of 2023
  EXPECT_EQ(first_weekday_of_month(1900, 2), 4u);  // Thursday
}

TEST(Calendar, DateLabelsAreDayMonthYearInThreeSlashPieces) {
  // The order is day, month, year, and no padding is required: "1/2/3" is 1 February of year 3.
  EXPECT_EQ(parse_date_label("15/03/2024"), (CivilDate{2024, 3, 15}));
  EXPECT_EQ(parse_date_label("1/2/3"), (CivilDate{3, 2, 1}));
  // These fail for the wrong separator, too few or too many pieces, a piece that is not a number
  // or has nothing in it, and a trailing space.
  for (const char* bad : {"2024-03-15", "15/03", "1/2/3/4", "a/03/2024", "15//2024", "", "15/03/2024 "}) {
    EXPECT_FALSE(parse_date_label(bad)) << bad;
  }
}

// ---- Date picker.

DatePicker picker_at(float y, float viewport_height) {
  // The field is 30 px high at x 10 and holds 15 March 2025. `create` takes no viewport height, so
  // it is set afterwards; `popup_top` depends on it.
  DatePicker picker = DatePicker::create({10, y, 200, 30}, 16, hex_color(0), CivilDate{2025, 3, 15});
  picker.viewport_height = viewport_height;
  return picker;
}

// The panel keeps a 4 px gap to the field on either side. In the first case below would end at 470
// + 30 + 4 + 334 = 838, past 600, while above starts at 132. In the second, above would start at
// -138. In the third, below ends at 768, within 1000.
TEST(DatePickerPlacement, OpensUpwardsOnlyWhenItFitsAboveAndNotBelow) {
  // The control ends 100 px above the viewport's bottom: a 334-high day view cannot fit below.
  EXPECT_EQ(picker_at(470, 600).popup_top(334), 470 - 334 - 4);
  // No room above either: it opens below and runs past the bottom.
  EXPECT_EQ(picker_at(200, 330).popup_top(334), 200 + 30 + 4);
  // Room below: below, even with room above.
  EXPECT_EQ(picker_at(400, 1000).popup_top(334), 400 + 30 + 4);
}

TEST(DatePickerPlacement, PopupViewsAreHeldToShowableMonthsAndYears) {
  DatePicker picker = picker_at(0, 800);
  struct Case {
    std::int32_t year;
    std::uint32_t month;
    std::int32_t shown_year;
    std::uint32_t shown_month;
  };
  // Year and month are clamped separately: year -5 with month 13 becomes year 1, month 12, with no
  // carry from the month into the year.
  for (const Case c : {Case{0, 0, 1, 1}, Case{-5, 13, 1, 12}, Case{2024, 7, 2024, 7}}) {
    picker.apply_popup_view(web::DateTimePickerPopupPaint{.view_year = c.year, .view_month = c.month});
    EXPECT_EQ(picker.view_year, c.shown_year);
    EXPECT_EQ(picker.view_month, c.shown_month);
  }
  // Without a date the picker opens on today's month.
  const DatePicker undated = DatePicker::create({0, 0, 10, 10}, 16, hex_color(0), parse_date_label("2024-03-15"));
  // The dashed label does not parse, so `create` was given no date here.
  EXPECT_EQ(undated.view_month, today_utc().month);
}

TEST(DatePickerPanel, DayViewLaysTheMonthOutFromItsFirstWeekdayAndMarksTheDate) {
  DatePicker picker = picker_at(0, 2000);
  picker.view_year = 2025;
  picker.view_month = 3;
  Painter painter(1, 800, 2000);
  // The panel is painted from base key 100, and its parts lie on fixed steps above that: the title
  // at 103, the selected cell at 104, the day numbers at 105.
  paint_date_picker(picker, painter, 100);
  // Top of the panel: the field's y, its height and the 4 px gap. The 2000 px viewport leaves room
  // below.
  const float y0 = 0 + 30 + 4;
  std::vector<std::string> numbers;
  std::vector<const DrawText*> day_texts;
  for (const DrawText* text : all_of<DrawText>(painter.commands)) {
    if (text->z == 105) day_texts.push_back(text);
  }
  // One text for each day of March: the empty cells before the 1st draw none.
  ASSERT_EQ(day_texts.size(), 31u);
  // March 2025 starts on a Saturday, so the 31st lands on the sixth row.
  EXPECT_GT(day_texts.front()->run.origin.x, 10 + 15 + 36 * 6);
  // The 31st is in slot 6 + 30 = 36, which is row 5, column 1. The grid starts 76 px below the
  // panel's top and rows are 36 px apart; the last 21.55 is how far the text's origin sits below
  // the top of its row.
  EXPECT_FLOAT_EQ(day_texts.back()->run.origin.y, y0 + 76 + 36 * 5 + 21.55f);
  // The 15th is filled as the selected cell, 36 px columns from x + 15.
  const auto selected = all_of<FillRoundedRect>(painter.commands);
  const auto cell = std::ranges::find_if(selected, [](const FillRoundedRect* f) { return f->z == 104; });
  ASSERT_NE(cell, selected.end());
  // The 15th is in slot 6 + 14 = 20, so row 2, column 6. The cell is 34 px wide on a 36 px pitch,
  // which leaves 2 px between neighbours.
  EXPECT_EQ((*cell)->rrect.rect, (PaintRect{10 + 15 + 36 * 6, y0 + 76 + 36 * 2, 34, 34}));
  EXPECT_TRUE(std::ranges::any_of(all_of<DrawText>(painter.commands),
                                  [](const DrawText* t) { return t->run.text == "March 2025" && t->z == 103; }));
}

// Presses on the open panel of a picker at (10, 0) whose panel opens below, at y0 = 34, on March 2025 (it starts
// on a Saturday, slot 6).
TEST(DatePickerClicks, PanelPressesPageChooseAndClose) {
  constexpr float x = 10;
  constexpr float y0 = 34;
  // Slots count cells row by row, seven to a row, from the top left. Half of a 34 px cell is 17,
  // so slot 6 has its centre at (10 + 15 + 216 + 17, 34 + 76 + 17) = (258, 127).
  const auto day_centre = [&](std::uint32_t slot) {
    return std::pair{x + 15 + 36.0f * static_cast<float>(slot % 7) + 17,
                     y0 + 76 + 36.0f * static_cast<float>(slot / 7) + 17};
  };
  DatePicker picker = picker_at(0, 2000);
  // The return value tells whether the picker took the press. False leaves it for whatever else is
  // there.
  EXPECT_FALSE(picker.handle_click(x + 100, y0 + 100)) << "a closed picker takes nothing";
  picker.open = true;
  EXPECT_FALSE(picker.handle_click(x + 281, y0 + 100)) << "right of the panel";

  // An empty leading cell and a gap between cells take the press and change nothing.
  const auto [ex, ey] = day_centre(0);
  // Slot 0 comes before slot 6, where the 1st is, so it holds no day.
  EXPECT_TRUE(picker.handle_click(ex, ey));
  // 34.5 px into a 36 px column is past the 34 px cell and short of the next one.
  EXPECT_TRUE(picker.handle_click(x + 15 + 34.5f, y0 + 80));
  EXPECT_TRUE(picker.open);
  EXPECT_EQ(picker.date, (CivilDate{2025, 3, 15}));

  // Paging by month wraps the year both ways.
  struct Page {
    std::uint32_t month;
    bool forward;
    std::int32_t year_after;
    std::uint32_t month_after;
  };
  // The view is set again for each case because a press moves it. January 2025 paged back is
  // December 2024, and December 2025 paged forward is January 2026.
  for (const Page p : {Page{3, false, 2025, 2}, Page{1, false, 2024, 12}, Page{12, true, 2026, 1}}) {
    picker.view_year = 2025;
    picker.view_month = p.month;
    // The two arrows sit at the ends of the panel's header row, with the title between them.
    EXPECT_TRUE(picker.handle_click(p.forward ? x + 260 : x + 20, y0 + 20));
    EXPECT_EQ(picker.view_year, p.year_after) << p.month;
    EXPECT_EQ(picker.view_month, p.month_after) << p.month;
  }

  // Day 1 of March sits in slot 6: choosing it sets the date and its day-first label and closes the panel.
  picker.view_year = 2025;
  picker.view_month = 3;
  // The paging cases ended on January 2026, so the view had to go back to March 2025 first: which
  // day slot 6 stands for depends on the month shown.
  const auto [dx, dy] = day_centre(6);
  EXPECT_TRUE(picker.handle_click(dx, dy));
  EXPECT_FALSE(picker.open);
  EXPECT_EQ(picker.date, (CivilDate{2025, 3, 1}));
  EXPECT_EQ(picker.label, "01/03/2025");
  // The label has to parse back to the same date, since a painted date field reads its label that
  // way.
  EXPECT_EQ(parse_date_label(*picker.label), picker.date);

  // The title widens the view to months, then years; a year cell narrows to months, a month cell to days.
  picker.open = true;
  // The panel opens again in day mode, so the first press on the title gives months and the second
  // gives years.
  EXPECT_TRUE(picker.handle_click(x + 140, y0 + 20));
  EXPECT_EQ(picker.mode, DatePickerMode::Month);
  EXPECT_TRUE(picker.handle_click(x + 140, y0 + 20));
  EXPECT_EQ(picker.mode, DatePickerMode::Year);
  // In year mode the same arrow moves a whole page of the nine-year grid: 2025 + 9 = 2034.
  EXPECT_TRUE(picker.handle_click(x + 260, y0 + 20));
  EXPECT_EQ(picker.view_year, 2034) << "years page by nine";
  EXPECT_TRUE(picker.handle_click(x + 18 + 10, y0 + 58 + 10));  // the top-left year, view year - 4
  EXPECT_EQ(picker.mode, DatePickerMode::Month);
  // The grid runs from four years before the view year to four after, so with 2034 in the middle
  // its first cell is 2030.
  EXPECT_EQ(picker.view_year, 2030);
  // Months are laid out three to a row, with columns 82.67 px and rows 45 px apart. Row 1, column
  // 2 is index 1 × 3 + 2 = 5, the sixth month.
  EXPECT_TRUE(picker.handle_click(x + 18 + 82.67f * 2 + 10, y0 + 58 + 45 + 10));  // June: row 1, column 2
  EXPECT_EQ(picker.mode, DatePickerMode::Day);
  EXPECT_EQ(picker.view_month, 6u);
  EXPECT_TRUE(picker.open);

  // Today chooses the given day and shows its month; Clear empties the field.
  EXPECT_TRUE(picker.handle_click(x + 8 + 10, y0 + 290 + 10, CivilDate{2031, 1, 2}));
  EXPECT_FALSE(picker.open);
  EXPECT_EQ(picker.date, (CivilDate{2031, 1, 2}));
  EXPECT_EQ(picker.label, "02/01/2031");
  EXPECT_EQ(picker.view_month, 1u);
  picker.open = true;
  // Clear is in the same row as Today, further right. It resets the date and the label together,
  // so neither is left describing a value the other has lost.
  EXPECT_TRUE(picker.handle_click(x + 144 + 10, y0 + 290 + 10));
  EXPECT_FALSE(picker.open);
  EXPECT_EQ(picker.date, std::nullopt);
  EXPECT_EQ(picker.label, std::nullopt);
}

// ---- Form controls.

web::FormControlItem control(web::FormControlPaintKind kind, web::Rect box, web::Rect node_box,
                             std::shared_ptr<const css::ComputedStyle> style = std::make_shared<const css::ComputedStyle>(),
                             std::optional<web::FormControlFocusRingPaint> ring = std::nullopt) {
  // `box` is where the control is painted and `node_box` is where its record was laid out.
  // Rectangles inside the record are moved by the difference between the two, so tests give them
  // different origins to check that shift.
  return web::FormControlItem{std::move(style),
                              std::make_shared<const web::FormControlPaint>(web::FormControlPaint{std::move(kind), ring}),
                              box, node_box};
}

web::FormControlPaintKind checkbox(web::Rect rect, bool checked) {
  return {web::FormControlPaintKind::Checkbox{web::CheckableControlPaint{.rect = rect, .checked = checked}}};
}

TEST(FormControlPaint, ACheckedCheckboxInsetsItsAccentSquareAtLeastTwoPixels) {
  Painter painter(1, 400, 400);
  paint_extra_form_control(painter, control(checkbox({0, 0, 16, 16}, true), {40, 50, 16, 16}, {40, 50, 16, 16}), 10,
                           nullptr);
  ASSERT_EQ(fills_at(painter, 12).size(), 1u);
  // The inset is 2 px on each side: 40 + 2, 50 + 2, and 16 - 4 = 12 for both sides.
  EXPECT_EQ(fills_at(painter, 12)[0]->rect, (PaintRect{42, 52, 12, 12}));
  EXPECT_TRUE(near(color_of(fills_at(painter, 12)[0]->brush), hex_color(0x1f6feb)));
  // Three keys are used from the base of 10: the square itself, its outline at 11 and the accent
  // at 12, so the accent covers the square.
  EXPECT_EQ(fills_at(painter, 10)[0]->rect, (PaintRect{40, 50, 16, 16}));
  EXPECT_EQ(fills_at(painter, 11).size(), 4u);  // the grey outline's bands

  // Unchecked: the white square and its outline only. The record's own position does not move the square.
  Painter unchecked(1, 400, 400);
  paint_extra_form_control(unchecked, control(checkbox({300, 300, 16, 16}, false), {40, 50, 20, 20}, {0, 0, 20, 20}),
                           10, nullptr);
  // The size comes from the record's 16 px rectangle, the position from the 20 px box.
  EXPECT_EQ(fills_at(unchecked, 10)[0]->rect, (PaintRect{40, 50, 16, 16}));
  EXPECT_TRUE(fills_at(unchecked, 12).empty());
}

// In a 20 × 12 control the smaller side decides: the outer circle has radius 12 / 2 = 6 and the
// dot 0.45 of that, 2.7. Using the width would make the circle taller than its control.
TEST(FormControlPaint, RadioDotIsTheShareOfTheSmallerSide) {
  Painter painter(1, 400, 400);
  paint_extra_form_control(
      painter,
      control({web::FormControlPaintKind::Radio{web::CheckableControlPaint{.rect = {0, 0, 20, 12}, .checked = true}}},
              {0, 0, 20, 12}, {0, 0, 20, 12}),
      0, nullptr);
  const auto dots = all_of<FillEllipse>(painter.commands);
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0]->radii.x, 6.0f);
  EXPECT_FLOAT_EQ(dots[1]->radii.x, 2.7f);
  EXPECT_EQ(dots[1]->z, 2);
}

TEST(FormControlPaint, ColourSwatchesReadSixHexDigitsWithOrWithoutAHash) {
  struct Case {
    const char* text;
    std::uint32_t rgb;
  };
  // The hash is optional and letter case does not matter. Three-digit colours are not expanded:
  // "#abc" turns black, as does a text with a digit outside 0-9 and a-f or with a second hash.
  for (const Case c : {Case{"#ff00ff", 0xff00ff}, Case{"ff00ff", 0xff00ff}, Case{"#AbCdEf", 0xabcdef},
                       Case{"#abc", 0x000000}, Case{"#gg00ff", 0x000000}, Case{"##ff00ff", 0x000000}, Case{"", 0}}) {
    Painter painter(1, 400, 400);
    paint_extra_form_control(painter,
                             control({web::FormControlPaintKind::Color{web::ColorControlPaint{
                                         .color = c.text, .swatch_rect = {4, 4, 30, 16}}}},
                                     {0, 0, 60, 24}, {0, 0, 60, 24}),
                             0, nullptr);
    const auto swatch = fills_at(painter, 2);
    // A colour that cannot be read still paints a swatch, in black, so the count is one in all
    // cases.
    ASSERT_EQ(swatch.size(), 1u) << c.text;
    EXPECT_TRUE(near(color_of(swatch[0]->brush), hex_color(c.rgb))) << c.text;
  }
}

TEST(FormControlPaint, SelectLabelNeverRunsUnderItsChevron) {
  FixedTextProvider text;
  // The box is at x 10 with the record laid out at 0: the chevron moves by 10 too.
  struct Case {
    float chevron_x;
    float clip_width;
  };
  // The label's clip runs from the box's left edge to 4 px before the chevron. With the chevron at
  // 80 + 10 = 90 that is 90 - 4 - 10 = 76. At 0 the result would be -4 and is held to 0; at 500 it
  // is held to the box's width of 100.
  for (const Case c : {Case{80, 76}, Case{0, 0}, Case{500, 100}}) {
    Painter painter(1, 400, 400);
    paint_extra_form_control(painter,
                             control({web::FormControlPaintKind::Select{web::SelectControlPaint{
                                         .label = "One", .chevron_rect = {c.chevron_x, 0, 20, 30}}}},
                                     {10, 0, 100, 30}, {0, 0, 100, 30}),
                             0, &text);
    const auto clips = all_of<zog::draw::PushClip>(painter.commands);
    // A clip is pushed even when it has no width, so the push and the pop stay paired.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->rect, (PaintRect{10, 0, c.clip_width, 30})) << c.chevron_x;
    EXPECT_EQ(painter.clip_rects.size(), 1u);  // popped again
  }
}

TEST(FormControlPaint, BarsAreAtLeastOnePixelThickAndTakeTheAccentColour) {
  auto style = std::make_shared<css::ComputedStyle>();
  style->accent_color = css::AccentColor::of(css::Color::rgba(255, 0, 0));
  Painter painter(1, 400, 400);
  // Both bars are given 0.5 px high and come out 1 px high, so a thin track does not vanish. The
  // record's (0, 10) moves by the box's (5, 5) to (5, 15).
  paint_extra_form_control(painter,
                           control({web::FormControlPaintKind::Meter{web::BarControlPaint{
                                       .track_rect = {0, 10, 100, 0.5f}, .fill_rect = {0, 10, 40, 0.5f}}}},
                                   {5, 5, 100, 20}, {0, 0, 100, 20}, style),
                           0, nullptr);
  EXPECT_EQ(fills_at(painter, 0)[0]->rect, (PaintRect{5, 15, 100, 1}));
  EXPECT_EQ(fills_at(painter, 1)[0]->rect, (PaintRect{5, 15, 40, 1}));
  EXPECT_TRUE(near(color_of(fills_at(painter, 1)[0]->brush), hex_color(0xff0000)));
}

TEST(FormControlPaint, FileBoxTakesTheTopBorderOrAThinGreyOutline) {
  // Returns the four bands of the file box's outline, which lie at key 2, for the given style.
  const auto outline = [](std::shared_ptr<const css::ComputedStyle> style) {
    Painter painter(1, 400, 400);
    paint_extra_form_control(painter, control({web::FormControlPaintKind::File{}}, {0, 0, 200, 30}, {0, 0, 200, 30},
                                              std::move(style)),
                             0, nullptr);
    // Copies: the painter and its commands end with this call.
    std::vector<FillRect> fills;
    for (const FillRect* fill : fills_at(painter, 2)) fills.push_back(*fill);
    return fills;
  };
  const auto plain = outline(std::make_shared<const css::ComputedStyle>());
  ASSERT_EQ(plain.size(), 4u);
  // The first band is the top one, so its height is the thickness of the outline.
  EXPECT_EQ(plain[0].rect.height, 1.0f);
  EXPECT_TRUE(near(color_of(plain[0].brush), hex_color(0xe5e7eb)));
  auto red = std::make_shared<css::ComputedStyle>();
  red->border.top = css::Border{3.0f, css::BorderStyle::Solid, css::Color::rgba(255, 0, 0)};
  const auto bordered = outline(red);
  // Only the top border is set in the style, yet the outline still has four bands.
  ASSERT_EQ(bordered.size(), 4u);
  EXPECT_EQ(bordered[0].rect.height, 3.0f);
  EXPECT_TRUE(near(color_of(bordered[0].brush), hex_color(0xff0000)));
}

TEST(FormControlPaint, FocusRingBandsSurroundTheBoxAndOrderValuesSaturate) {
  Painter painter(1, 400, 400);
  // The base key is one below the largest value, so the steps of +1 and +2 for the outline and the
  // accent would overflow. They must stop at the maximum: a wrapped key would be negative and sort
  // the layer under everything else.
  paint_extra_form_control(painter,
                           control(checkbox({0, 0, 16, 16}, true), {10, 10, 100, 20}, {10, 10, 100, 20},
                                   std::make_shared<const css::ComputedStyle>(), web::FormControlFocusRingPaint{2, 2}),
                           kMaxZ - 1, nullptr);
  std::vector<PaintRect> ring;
  for (const FillRect* fill : all_of<FillRect>(painter.commands)) {
    EXPECT_LE(fill->z, kMaxZ);
    EXPECT_GE(fill->z, kMaxZ - 1);
    // With the keys squeezed together a layer can no longer be told by its key, so the ring is
    // picked out by its translucent blue.
    if (!near(color_of(fill->brush), hex_color(0x2563eb, 150))) continue;
    // At the control's own key: one above could be the next node's.
    EXPECT_EQ(fill->z, kMaxZ - 1);
    ring.push_back(fill->rect);
  }
  ASSERT_EQ(ring.size(), 4u);
  // The ring goes around the whole 100 × 20 box, not the 16 px square. The top band starts 2 px
  // outside it and is 100 + 2 × 2 = 104 wide; the bottom one starts at 10 + 20 = 30. The side
  // bands are only as high as the box, so the translucent corners are not painted twice.
  EXPECT_EQ(ring[0], (PaintRect{8, 8, 104, 2}));
  EXPECT_EQ(ring[1], (PaintRect{8, 30, 104, 2}));
  EXPECT_EQ(ring[2], (PaintRect{8, 10, 2, 20}));

  Painter none(1, 400, 400);
  // A ring with 0 as its first value draws no bands at all, rather than empty ones.
  paint_extra_form_control(none,
                           control(checkbox({0, 0, 16, 16}, false), {10, 10, 16, 16}, {10, 10, 16, 16},
                                   std::make_shared<const css::ComputedStyle>(), web::FormControlFocusRingPaint{0, 2}),
                           0, nullptr);
  EXPECT_TRUE(std::ranges::none_of(all_of<FillRect>(none.commands), [](const FillRect* fill) {
    return near(color_of(fill->brush), hex_color(0x2563eb, 150));
  }));
}

TEST(FormControlPaint, DateFieldShowsItsLabelGreyUnlessItParses) {
  const auto field_text = [](std::string label) {
    Painter painter(1, 400, 400);
    paint_extra_form_control(painter,
                             control({web::FormControlPaintKind::DateTime{web::ClosedTextControlPaint{.value_label = label}}},
                                     {0, 0, 200, 30}, {0, 0, 200, 30}),
                             0, nullptr);
    const auto texts = all_of<DrawText>(painter.commands);
    EXPECT_EQ(texts.size(), 1u);
    // Returns a copy, because the painter ends with the lambda. The check for empty keeps a failed
    // count from reading past the end of the list.
    return texts.empty() ? DrawText{} : *texts[0];
  };
  const DrawText parsed = field_text("15/03/2024");
  EXPECT_EQ(parsed.run.text, "15/03/2024");
  EXPECT_TRUE(near(parsed.run.color, hex_color(0x1e232d)));
  // A label that does not parse is still shown as it is; only its colour tells it from a real
  // date.
  const DrawText unparsed = field_text("soon");
  EXPECT_TRUE(near(unparsed.run.color, hex_color(0xa0aab4)));

  DatePicker empty = DatePicker::create({0, 0, 200, 30}, 16, hex_color(0), std::nullopt);
  Painter painter(1, 400, 400);
  // With neither date nor label the field draws a prompt in their place.
  paint_date_input(empty, painter, 0);
  EXPECT_EQ(all_of<DrawText>(painter.commands).at(0)->run.text, "Select a date...");
}

// The theme's outline, focus ring and error colours; the date field takes its ring and its error from it.
TEST(ControlThemeColours, TheDateFieldRingsInTheThemesFocusAndErrorColours) {
  EXPECT_TRUE(near(control_theme().border, hex_color(0xcbd5e1)));
  EXPECT_TRUE(near(control_theme().focus_ring, hex_color(0x3f82f6)));
  EXPECT_TRUE(near(control_theme().error, hex_color(0xdc2626)));
  // The field strokes one rounded rectangle, its outline, and this returns its colour. Focus and
  // error recolour that single stroke instead of adding another.
  const auto ring = [](bool focused, std::optional<std::string> message) {
    DatePicker field = DatePicker::create({0, 0, 200, 30}, 16, hex_color(0), std::nullopt);
    field.focused = focused;
    field.message = std::move(message);
    Painter painter(1, 400, 400);
    paint_date_input(field, painter, 0);
    const auto strokes = all_of<StrokeRoundedRect>(painter.commands);
    EXPECT_EQ(strokes.size(), 1u);
    return strokes.empty() ? zog::draw::PaintColor{} : color_of(strokes[0]->brush);
  };
  EXPECT_TRUE(near(ring(true, std::nullopt), control_theme().focus_ring));
  EXPECT_TRUE(near(ring(true, "Enter a date"), control_theme().error)) << "an error outranks the focus";
  // Without focus or message the field has to keep a different colour, or the first check would
  // prove nothing.
  EXPECT_FALSE(near(ring(false, std::nullopt), control_theme().focus_ring));
}

TEST(SelectPopup, HighlightedRowsWinOverSelectedOnesAndAnEmptyPanelDrawsNothing) {
  // The first option is both selected and highlighted, the second neither, so the panel has to
  // choose one colour for the first row and none for the other.
  const web::SelectPopupPaint popup{.rect = {0, 30, 120, 48},
                                    .options = {{.index = 0, .label = "", .rect = {0, 30, 120, 24}, .selected = true,
                                                 .highlighted = true},
                                                {.index = 1, .label = "", .rect = {0, 54, 120, 24}}}};
  Painter painter(1, 400, 400);
  paint_select_popup(painter, popup, css::ComputedStyle{}, 5, 0, 0, nullptr);
  const auto rows = fills_at(painter, 1);
  // One fill for two rows: the highlight replaces the selected colour instead of being painted
  // over it, and a plain row adds nothing to the panel.
  ASSERT_EQ(rows.size(), 1u);
  // The 5 passed to the call moves the row from x 0 to 5.
  EXPECT_EQ(rows[0]->rect, (PaintRect{5, 30, 120, 24}));
  EXPECT_TRUE(near(color_of(rows[0]->brush), hex_color(0xdce9ff)));

  web::SelectPopupPaint flat = popup;
  // Without a width even the panel's background must be left out, so the check is for no commands
  // of any kind.
  flat.rect.width = 0;
  Painter nothing(1, 400, 400);
  paint_select_popup(nothing, flat, css::ComputedStyle{}, 0, 0, 0, nullptr);
  EXPECT_TRUE(nothing.commands.empty());
}

// ---- Text controls.

css::ComputedStyle text_style(float line_height = 20.0f) {
  // The font size and line height are fixed so that positions can be worked out by hand: the text
  // provider gives 10 px a character at 16 px.
  css::ComputedStyle style;
  style.font.size = 16.0f;
  style.line_height = css::LineHeight::length(line_height);
  return style;
}

web::ElementTextPaint single(std::string text) {
  web::ElementTextPaint record;
  record.text = std::move(text);
  record.single_line = true;
  return record;
}

// In a text control, key 1 holds the selection's highlight and key 3 the caret.
std::vector<const FillRect*> fills_z(const Painter& painter, std::int32_t z) { return fills_at(painter, z); }

TEST(TextControl, ACaretAtTheEndOfOverflowingTextSitsTheMarginInsideTheControl) {
  FixedTextProvider text;  // 10 px a character at 16 px
  web::ElementTextPaint record = single(std::string(30, 'a'));  // 300 px
  record.caret = web::FormControlCaretPaint{30};
  Painter painter(1, 400, 400);
  paint_text_control(painter, record, text_style(), {0, 0, 100, 24}, 0, text);
  const auto caret = fills_z(painter, 3);
  ASSERT_EQ(caret.size(), 1u);
  // The caret belongs at 300 px in a 100 px control. Scrolling by 300 - (100 - 4) = 204 leaves it
  // at 96, still visible inside the clip.
  EXPECT_FLOAT_EQ(caret[0]->rect.x, 100 - 4);  // margin: a quarter of the font size
  // The text moved left by the same amount.
  EXPECT_FLOAT_EQ(all_of<DrawText>(painter.commands).at(0)->run.origin.x, -204);

  // A caret at the start needs no scroll.
  record.caret = web::FormControlCaretPaint{0};
  Painter start(1, 400, 400);
  paint_text_control(start, record, text_style(), {0, 0, 100, 24}, 0, text);
  // The scroll is worked out from the caret on each paint, so the same long text is back at 0 once
  // its caret is at the start.
  EXPECT_FLOAT_EQ(fills_z(start, 3).at(0)->rect.x, 0);
}

TEST(TextControl, PlaceholdersFadeToThreeFifthsAndMasksDrawOneDotPerCharacter) {
  FixedTextProvider text;
  web::ElementTextPaint placeholder = single("Search");
  placeholder.is_placeholder = true;
  Painter painter(1, 400, 400);
  paint_text_control(painter, placeholder, text_style(), {0, 0, 200, 24}, 0, text);
  const auto runs = all_of<DrawText>(painter.commands);
  ASSERT_EQ(runs.size(), 1u);
  // Three fifths of 255 is 153, the alpha expected on the black text colour.
  EXPECT_TRUE(near(runs[0]->run.color, zog::draw::srgba8_to_linear_premul(0u | (153u << 24))));

  web::ElementTextPaint mask = single("abc");
  mask.is_password_mask = true;
  mask.caret = web::FormControlCaretPaint{2};
  Painter dots(1, 400, 400);
  paint_text_control(dots, mask, text_style(), {0, 0, 200, 24}, 0, text);
  // The masked characters must never reach the recorded commands as text; just their advances are
  // used to place the dots.
  EXPECT_TRUE(all_of<DrawText>(dots.commands).empty());
  const auto circles = all_of<FillEllipse>(dots.commands);
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_FLOAT_EQ(circles[1]->center.x, 15);  // the middle of the second 10 px advance
  // Two advances of 10 px lie before the caret at offset 2.
  EXPECT_FLOAT_EQ(fills_z(dots, 3).at(0)->rect.x, 20);  // the caret after the second dot's advance
}

// Leaving `single_line` unset is what makes a record a text area, with wrapping and vertical
// scrolling.
web::ElementTextPaint area(std::string text) {
  web::ElementTextPaint record;
  record.text = std::move(text);
  return record;
}

TEST(TextControl, TextAreasScrollToTheCaretsLine) {
  FixedTextProvider text;
  web::ElementTextPaint record = area("a\nb\nc\nd\ne\nf");
  // Each letter is followed by a line feed, so letters sit at even offsets: "a" at 0, "c" at 4,
  // "e" at 8.
  record.caret = web::FormControlCaretPaint{8};  // on "e", line index 4
  const MultilineLayout layout = layout_multiline_text(record, text_style(20), 200, 50, text, 1);
  ASSERT_EQ(layout.lines.size(), 6u);
  EXPECT_FLOAT_EQ(layout.line_height, 20);
  // The scroll is just enough to bring the bottom of the caret's line to the bottom of the 50 px
  // view: five lines of 20 px end at 100.
  EXPECT_FLOAT_EQ(layout.scroll, 50);  // 5 × 20 − 50
  EXPECT_EQ(layout.lines[0].break_kind, LineBreakKind::LineFeed);
  // The last line has no line feed after it and is reported as `SoftWrap`, so that kind does not
  // prove another line follows.
  EXPECT_EQ(layout.lines[5].break_kind, LineBreakKind::SoftWrap);

  // Without a caret, no scroll; an empty text is one empty line.
  EXPECT_FLOAT_EQ(layout_multiline_text(area("a\nb\nc\nd\ne\nf"), text_style(20), 200, 50, text, 1).scroll, 0);
  // Callers can count on at least one line, which gives a caret in an empty text area somewhere to
  // stand.
  EXPECT_EQ(layout_multiline_text(area(""), text_style(20), 200, 50, text, 1).lines.size(), 1u);
}

TEST(TextControl, LinesWrapAtWhiteSpaceAndOffsetsFindTheirLine) {
  FixedTextProvider text;
  const MultilineLayout layout = layout_multiline_text(area("abc def\nxy"), text_style(20), 45, 100, text, 1);
  ASSERT_EQ(layout.lines.size(), 3u);
  // At 10 px a character, four fit into 45 px. "abc " takes 40 and keeps its space, so the ranges
  // join without a hole at a soft wrap.
  EXPECT_EQ(layout.lines[0], (MultilineLine{0, 4, LineBreakKind::SoftWrap}));
  // Ranges leave out their end. The line feed at offset 7 belongs to neither line, which is why
  // the next one starts at 8.
  EXPECT_EQ(layout.lines[1], (MultilineLine{4, 7, LineBreakKind::LineFeed}));
  EXPECT_EQ(layout.lines[2], (MultilineLine{8, 10, LineBreakKind::SoftWrap}));
  struct Case {
    std::size_t offset;
    std::size_t line;
  };
  // At a soft wrap the shared offset 4 goes to the later line, so a caret there shows at its
  // start. Offset 7, just before the line feed, stays on the line it ends. Offsets past the text
  // give the last line.
  for (const Case c : {Case{0, 0}, Case{4, 1}, Case{7, 1}, Case{8, 2}, Case{10, 2}, Case{99, 2}}) {
    EXPECT_EQ(line_of_offset(layout.lines, c.offset), c.line) << c.offset;
  }
  // With no lines at all the answer is 0, so a caller must not index the list with it unchecked.
  EXPECT_EQ(line_of_offset({}, 3), 0u);
  // Exactly between two cluster ends the earlier one wins.
  EXPECT_EQ(multiline_offset_at_x("abcd", 0, 4, 15, text_style(), text), 1u);
  // 16 is 4 px from the end at 20 and 6 px from the one at 10, so the nearer offset 2 is taken.
  EXPECT_EQ(multiline_offset_at_x("abcd", 0, 4, 16, text_style(), text), 2u);
  // A press far right of the text gives the end of the line.
  EXPECT_EQ(multiline_offset_at_x("abcd", 0, 4, 500, text_style(), text), 4u);
}

TEST(TextControl, ASelectionAcrossALineFeedRunsToTheRightEdgeButNotAcrossASoftWrap) {
  FixedTextProvider text;
  // Returns the highlight rectangles as copies, one for each line the selection touches, in a
  // control of 100 × 100.
  const auto highlights = [&](web::ElementTextPaint record) {
    Painter painter(1, 400, 400);
    paint_text_control(painter, record, text_style(20), {0, 0, 100, 100}, 0, text);
    std::vector<PaintRect> out;
    for (const FillRect* fill : fills_z(painter, 1)) out.push_back(fill->rect);
    return out;
  };
  web::ElementTextPaint feed = area("ab\ncd");
  feed.selection = web::FormControlSelectionPaint{1, 4};
  // Offset 1 is at x 10 and its line is followed by a selected line feed, so the highlight fills
  // 10 to 100. On the second line only "c", offset 3, is selected: 0 to 10.
  EXPECT_EQ(highlights(feed), (std::vector<PaintRect>{{10, 0, 90, 20}, {0, 20, 10, 20}}));
  web::ElementTextPaint wrap = area("abcdefghijklmno");  // 10 characters to a line
  wrap.selection = web::FormControlSelectionPaint{8, 12};
  // Characters 8 and 9 cover 80 to 100 on the first line, 10 and 11 cover 0 to 20 on the second.
  EXPECT_EQ(highlights(wrap), (std::vector<PaintRect>{{80, 0, 20, 20}, {0, 20, 20, 20}}));
}

TEST(TextControl, TransformedTextMovesItsCaretWithIt) {
  FixedTextProvider text;
  css::ComputedStyle style = text_style();
  style.text.transform = css::TextTransform::Uppercase;
  web::ElementTextPaint record = single("straße");  // "ß" becomes "SS": one character more
  // The caret's offset counts bytes of the text before the transform, and this one is its end. It
  // has to be mapped to the end of the transformed text, not used there as it is.
  record.caret = web::FormControlCaretPaint{std::string("straße").size()};
  Painter painter(1, 400, 400);
  paint_text_control(painter, record, style, {0, 0, 300, 24}, 0, text);
  EXPECT_EQ(all_of<DrawText>(painter.commands).at(0)->run.text, "STRASSE");
  // "STRASSE" has seven characters of 10 px each.
  EXPECT_FLOAT_EQ(fills_z(painter, 3).at(0)->rect.x, 70);
}

// ---- Drag ghost.

TEST(DragGhost, AViewCardKeepsItsBadgeInTheBottomRightCorner) {
  struct Case {
    float width;
    float badge_x;
  };
  // The card's right edge is at 100 + width and the 18 px badge ends there: 200 - 18 = 182 and 118
  // - 18 = 100. A card of 10 px is narrower than the badge, which then sticks out on the left: 110
  // - 18 = 92.
  for (const Case c : {Case{100, 182}, Case{18, 100}, Case{10, 92}}) {
    Painter painter(1, 400, 400);
    paint_drag_ghost(painter, DragGhostRecord{.present = true, .rx = 100, .ry = 50, .rw = c.width, .rh = 40}, nullptr,
                     {10, 20, 300, 300}, nullptr, {}, {});
    const auto cards = all_of<FillRoundedRect>(painter.commands);
    ASSERT_EQ(cards.size(), 3u);
    // The shadow is the card's rectangle moved by (4, 5), one key below the ghost so that the card
    // covers it.
    EXPECT_EQ(cards[0]->rrect.rect, (PaintRect{104, 55, c.width, 40}));  // the shadow
    EXPECT_EQ(cards[0]->z, kDragGhostZ - 1);
    EXPECT_EQ(cards[2]->rrect.rect, (PaintRect{c.badge_x, 72, 18, 18})) << c.width;
    EXPECT_EQ(fills_at(painter, kDragGhostZ + 3).size(), 2u);  // the plus sign
    // One clip and one transform are what the painter holds when nothing is pushed. More would
    // mean the ghost left its own behind, to affect whatever is painted next.
    EXPECT_EQ(painter.clip_rects.size(), 1u);
    EXPECT_EQ(painter.transforms.size(), 1u);
  }
  Painter absent(1, 400, 400);
  // The record has a size but leaves `present` unset, and that alone keeps the ghost from being
  // painted.
  paint_drag_ghost(absent, DragGhostRecord{.rw = 10, .rh = 10}, nullptr, {0, 0, 300, 300}, nullptr, {}, {});
  EXPECT_TRUE(absent.commands.empty());
}

TEST(DragGhost, APageGhostReplaysTheNodeAtTheDragPositionWithItsShadowInsideTheClip) {
  namespace pc = web::paint_command;
  css::BoxShadow wide{0, 0, 4, 20, css::Color::rgba(0, 0, 0), false};
  // Node 7 is nested inside node 1, whose background covers the page, so a replay that took in too
  // much would show up as an extra fill.
  const web::PaintStream page = testing::stream_of(
      {testing::begin_node(1, 1), testing::background({0, 0, 400, 400}, 1), testing::begin_node(7, 3),
       testing::background({10, 10, 50, 20}, 7),
       testing::cmd<pc::BoxShadows>(web::BoxShadowsItem{.shadows = {wide}, .rect = {10, 10, 50, 20}}, 7),
       testing::closing<pc::EndNode>(7), testing::closing<pc::EndNode>(1)});
  // The part for node 7 runs from its begin to its end command, both included: begin, background,
  // shadows, end. A node that is not on the page gives an empty range, not an error.
  EXPECT_EQ(find_drag_ghost_commands(*page.commands, 7).size(), 4u);
  EXPECT_TRUE(find_drag_ghost_commands(*page.commands, 9).empty());

  Painter painter(1, 400, 400);
  const DragGhostRecord record{.present = true, .node = 7, .rx = 100, .ry = 200, .rw = 50, .rh = 20};
  paint_drag_ghost(painter, record, &page, {0, 0, 400, 400}, nullptr, {}, {});
  const auto clips = all_of<zog::draw::PushClip>(painter.commands);
  ASSERT_EQ(clips.size(), 2u);
  // The node's 20 px spread and 4 px blur reach 24 px out, beyond the ghost's own 12.
  EXPECT_EQ(clips[1]->rect, (PaintRect{76, 176, 98, 68}));
  // Only the node's background is replayed, above the page, moved onto the drag rectangle by the transform.
  const auto fills = all_of<FillRect>(painter.commands);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->rect, (PaintRect{10, 10, 50, 20}));
  EXPECT_EQ(fills[0]->z, kDragGhostZ + 3);
  // Above every key a page can paint, a frame's nested document included, however many nodes it has.
  EXPECT_GT(fills[0]->z, 2 * static_cast<std::int64_t>(web::PaintOrderIndex::kKeyLimit));
  // The command keeps its page coordinates and the transform does the moving: from (10, 10) to
  // (100, 200) is (90, 190).
  EXPECT_FLOAT_EQ(fills[0]->transform.e, 90);
  EXPECT_FLOAT_EQ(fills[0]->transform.f, 190);

  Painter empty(1, 400, 400);
  // The node exists and the record is present, but a ghost without width has nothing to show and
  // must not leave even a clip behind.
  paint_drag_ghost(empty, DragGhostRecord{.present = true, .node = 7, .rw = 0, .rh = 20}, &page, {0, 0, 400, 400},
                   nullptr, {}, {});
  EXPECT_TRUE(empty.commands.empty());
}

}  // namespace
}  // namespace morva::scene

namespace morva::scene {
namespace {

// Four bytes a pixel for 2 × 2 pixels, all with the same value, so the first byte is enough to
// tell which frame came back.
MediaFrame solid_frame(std::uint8_t shade) { return {std::vector<std::uint8_t>(4 * 2 * 2, shade), 2, 2}; }

TEST(DragGhostMedia, ASourceThatFailsKeepsTheLastGoodFrameAndWarnsForEveryFailure) {
  int asked = 0;
  std::vector<std::string> asked_ids;
  // The source answers by call number: shades 10 and 20, then two failures, then a frame without
  // pixels, and failures from there on. The order of the calls below therefore matters; one added
  // in between shifts all later answers.
  DragGhostMediaFrames frames([&](std::string_view id) -> base::Result<std::optional<MediaFrame>> {
    asked_ids.emplace_back(id);
    ++asked;
    if (asked <= 2) return std::optional<MediaFrame>(solid_frame(static_cast<std::uint8_t>(asked * 10)));
    if (asked == 5) return std::optional<MediaFrame>(MediaFrame{{}, 2, 2});  // no pixels: not usable
    return base::fail("decoder gone");
  });
  // Each good frame replaces the one kept for the node, so 20 is what later failures fall back on.
  EXPECT_EQ(resolve_drag_ghost_media_frame(frames, 9)->pixels[0], 10);
  EXPECT_EQ(resolve_drag_ghost_media_frame(frames, 9)->pixels[0], 20);
  base::logger("morva_scene::paint::drag_ghost").set_level(spdlog::level::warn);  // errors only by default
  ::testing::internal::CaptureStderr();
  // The third and fourth calls both fail while stderr is captured. The log level had to be lowered
  // before them, or their warnings would not be written.
  const std::optional<MediaFrame> third = resolve_drag_ghost_media_frame(frames, 9);
  const std::optional<MediaFrame> fourth = resolve_drag_ghost_media_frame(frames, 9);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(third && fourth);
  EXPECT_EQ(third->pixels[0], 20);  // the second frame stays
  EXPECT_EQ(fourth->pixels[0], 20);
  // The fifth answer counts as a success but has no pixels. Keeping it would overwrite the good
  // frame with one that cannot be drawn.
  EXPECT_EQ(resolve_drag_ghost_media_frame(frames, 9)->pixels[0], 20);  // an unusable frame changes nothing
  std::size_t warnings = 0;
  // Each search starts one past the previous match, so it moves on and counts the message once per
  // occurrence.
  for (std::size_t at = log.find("failed to resolve native drag image media frame"); at != std::string::npos;
       at = log.find("failed to resolve native drag image media frame", at + 1)) {
    ++warnings;
  }
  // One warning for each of the two failed calls: repeats for the same node are not held back.
  EXPECT_EQ(warnings, 2u) << log;
  EXPECT_NE(log.find("node_id=9 error=decoder gone"), std::string::npos) << log;
  // The source is asked with the node's number written as decimal text.
  EXPECT_EQ(asked_ids.front(), "9");

  // Another node has no frame of its own to fall back on; without a source nothing is asked at all.
  EXPECT_FALSE(resolve_drag_ghost_media_frame(frames, 4).has_value());
  DragGhostMediaFrames none;
  EXPECT_FALSE(resolve_drag_ghost_media_frame(none, 9).has_value());
}

}  // namespace
}  // namespace morva::scene
