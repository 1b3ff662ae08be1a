/*
 * Holds the state, geometry, press handling and painting of the engine's date control. A paint
 * record becomes a DatePicker through date_picker_for, which the two paint functions then read
 * without changing it. Presses go through handle_click, which changes the viewed month, year and
 * mode, or sets the date through choose. Painting and hit testing share the same panel height,
 * side choice, cell and button helpers, so a change to a helper moves both what is drawn and what
 * can be pressed.
 */
#include "morva-scene/paint/controls/date_picker.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "morva-scene/paint/controls/control_theme.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/painter_helpers.h"

namespace morva::scene {
namespace {

using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::RoundedRect;
using zog::draw::SolidBrush;

// The cell helpers are laid out for this width: seven day columns run from x + 15 to x + 265, and
// three month or year columns from x + 18 to x + 262, leaving equal margins on both sides.
constexpr float kPanelWidth = 280.0f;
constexpr std::uint32_t kSelectedFill = 0x3f82f6;
constexpr std::uint32_t kDayText = 0x1e232d;
constexpr std::uint32_t kPlaceholderText = 0xa0aab4;
constexpr std::uint32_t kIconStroke = 0x646e78;

constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> kMonthShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first, so the lead from first_weekday_of_month is used as the number of blank cells
// counted from a Sunday column.
constexpr std::array<std::string_view, 7> kWeekdays = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

// The day height leaves 8 px below the buttons, which end at 326. Changing a height also affects
// which side of the field popup_top picks.
float panel_height(DatePickerMode mode) {
  switch (mode) {
    case DatePickerMode::Month: return 280.0f;
    case DatePickerMode::Year: return 240.0f;
    case DatePickerMode::Day: break;
  }
  return 334.0f;
}

float text_width(const Painter& painter, std::string_view text, float size) {
  return zog::draw::measure_text_width(painter.text_provider.get(), text, size);
}

// A label centred in the cell's width on the given baseline.
void centred(Painter& painter, std::string_view text, float cell_x, float cell_width, float baseline, float size,
             float weight, const zog::draw::PaintColor& color, std::int32_t z) {
  // Text wider than its cell gives a negative margin and spills out equally on both sides.
  const float x = cell_x + (cell_width - text_width(painter, text, size)) / 2;
  painter.draw_text_run_plain({x, baseline}, std::string(text), size, weight, color, z);
}

// A grid cell: filled and labelled white when selected, labelled dark otherwise.
void grid_cell(Painter& painter, const PaintRect& cell, std::string_view label, bool selected, float baseline_offset,
               std::int32_t z) {
  if (selected) painter.fill_rounded_rect_clipped(RoundedRect{cell, {4, 4, 4, 4}}, hex_brush(kSelectedFill), saturating_z(z, 4));
  // Callers pass a baseline offset of half the cell height plus 0.35 of the 13 px text size: 17 +
  // 4.55 = 21.55 for a day, 25.05 for a month and 30.55 for a year. A new cell height or text size
  // needs a new offset.
  centred(painter, label, cell.x, cell.width, cell.y + baseline_offset, 13.0f, 400.0f,
          selected ? hex_color(0xffffff) : hex_color(kDayText), saturating_z(z, 5));
}

// Pads to at least two digits, so 7 becomes "07"; larger values keep all their digits, and the
// buffer holds the longest 32-bit number.
std::string two_digits(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u", value);
  return buffer;
}

bool within(const PaintRect& r, float x, float y) {
  // The left and top edges count as inside, the right and bottom ones do not, so a point on the
  // border of two touching rectangles belongs to one of them.
  return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

// Paging never carries a year past what the field can hold.
std::int32_t year_plus(std::int32_t year, std::int64_t delta) {
  // The sum is formed in 64 bits and clamped before narrowing, so paging on from INT32_MAX stays
  // there instead of overflowing.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(year + delta, INT32_MIN, INT32_MAX));
}

// The grid cells of the three views, counted row by row from the panel's corner (x, y0).
PaintRect day_cell(float x, float y0, std::uint32_t slot) {
  // Slot 10 is row 1, column 3, at x + 123 and y0 + 112. Cells are 34 px on a 36 px pitch, which
  // leaves 2 px gaps, and the sixth row ends at y0 + 290, just where the buttons begin.
  return {x + 15 + 36.0f * static_cast<float>(slot % 7), y0 + 76 + 36.0f * static_cast<float>(slot / 7), 34.0f, 34.0f};
}
PaintRect month_cell(float x, float y0, std::uint32_t i) {
  return {x + 18 + 82.666664f * static_cast<float>(i % 3), y0 + 58 + 45.0f * static_cast<float>(i / 3), 78.666664f,
          41.0f};
}
PaintRect year_cell(float x, float y0, std::uint32_t i) {
  return {x + 18 + 82.666664f * static_cast<float>(i % 3), y0 + 58 + 56.0f * static_cast<float>(i / 3), 78.666664f,
          52.0f};
}
// The day view's "Today" and "Clear" buttons below the grid.
PaintRect today_button(float x, float y0) { return {x + 8, y0 + 290, 128, 36}; }
// Two 128 px buttons with 8 px before, between and after them fill the 280 px panel.
PaintRect clear_button(float x, float y0) { return {x + 144, y0 + 290, 128, 36}; }

}  // namespace

DatePicker DatePicker::create(const std::array<float, 4>& rect, float font_size,
                              const zog::draw::PaintColor& text_color, std::optional<CivilDate> date) {
  DatePicker picker;
  picker.date = date;
  picker.rect = rect;
  picker.text_color = text_color;
  picker.background = hex_color(0xffffff);
  picker.border_color = hex_color(0xc8d0d8);
  picker.font_size = font_size;
  // Without a date, today decides just the month on view; the date itself stays empty, so no day
  // is marked as selected.
  const CivilDate shown = date ? *date : today_utc();
  picker.view_month = shown.month;
  picker.view_year = shown.year;
  return picker;
}

void DatePicker::apply_popup_view(const web::DateTimePickerPopupPaint& popup) {
  view_year = popup.view_year < 2 ? 1 : popup.view_year;
  view_month = popup.view_month == 0 ? 1 : std::min<std::uint32_t>(popup.view_month, 12);
  // The modes are mapped case by case, so the two enums need not share numeric values.
  switch (popup.mode) {
    case web::DateTimePickerMode::Days: mode = DatePickerMode::Day; break;
    case web::DateTimePickerMode::Months: mode = DatePickerMode::Month; break;
    case web::DateTimePickerMode::Years: mode = DatePickerMode::Year; break;
  }
}

// Needs rect to be set already, because percentages resolve against it: the horizontal paddings
// against its width, the vertical ones against its height. The top border stands for all four
// sides, and the first resolved radius is later used for every corner.
void DatePicker::apply_computed_style(const css::ComputedStyle& style) {
  background = rgba8_to_paint_color(style.background_color);
  border_color = rgba8_to_paint_color(style.border.top.color);
  border_width = style.border.top.width;
  corner_radius = resolve_border_radii(style.border_radius, rect[2], rect[3])[0];
  font_size = style.font.size;
  // A zero padding keeps the default inset.
  const auto keep_positive = [](float& field, float value) {
    if (value > 0.0f) field = value;
  };
  keep_positive(padding_left, resolve_length_percentage(style.padding.left, rect[2]));
  keep_positive(padding_right, resolve_length_percentage(style.padding.right, rect[2]));
  keep_positive(padding_top, resolve_length_percentage(style.padding.top, rect[3]));
  keep_positive(padding_bottom, resolve_length_percentage(style.padding.bottom, rect[3]));
}

// Opens below with a 4 px gap unless the panel fits above and not below. For a field at y 500, 40
// tall, in a viewport of 800, a 334 px panel finds 256 px below and 496 above, so its top is 500 -
// 334 - 4 = 162. When neither side has room it still opens below.
float DatePicker::popup_top(float height) const {
  const float below = rect[1] + rect[3] + 4.0f;
  const float above = rect[1] - height - 4.0f;
  const bool fits_above = height <= rect[1] - 4.0f;
  const bool fits_below = height <= viewport_height - below;
  return fits_above && !fits_below ? above : below;
}

std::optional<std::array<float, 4>> DatePicker::panel_rect() const {
  if (!open) return std::nullopt;
  // The height follows the mode, so switching views can resize the panel and even move it to the
  // other side of the field.
  const float height = panel_height(mode);
  return std::array<float, 4>{rect[0], popup_top(height), kPanelWidth, height};
}

// Choosing 5 March 2024 gives the label "05/03/2024" and turns the view to that month. Clearing
// drops the date and label but leaves the view where it was.
void DatePicker::choose(std::optional<CivilDate> chosen) {
  date = chosen;
  if (!chosen) {
    label.reset();
    return;
  }
  char year[16];
  std::snprintf(year, sizeof year, "%04d", chosen->year);
  label = two_digits(chosen->day) + "/" + two_digits(chosen->month) + "/" + year;
  view_year = chosen->year;
  view_month = chosen->month;
}

// Tests run from the specific to the general: the chevrons lie inside the header band and must be
// tried before it, and the header before the cells. Everything below relies on the panel being
// open, and paging or changing views leaves the chosen date alone.
bool DatePicker::handle_click(float px, float py, CivilDate today) {
  const auto panel = panel_rect();
  if (!panel) return false;
  const auto [x, y0, w, h] = *panel;
  // False tells the caller that the press fell outside the panel; the picker's state is untouched
  // and the panel stays open.
  if (!within({x, y0, w, h}, px, py)) return false;

  // The chevrons' 16 px icons, with 4 px of slack around them; the rest of the header band is the title.
  if (within({x + 8, y0 + 8, 24, 24}, px, py) || within({x + 248, y0 + 8, 24, 24}, px, py)) {
    // Either chevron was hit here, so the panel's middle is enough to tell them apart: the left
    // box ends at x + 32 and the right one starts at x + 248.
    const int step = px < x + w / 2 ? -1 : 1;
    switch (mode) {
      case DatePickerMode::Day: {
        // The month is counted from zero here and lies between -1 and 12 after the step. January
        // back gives -1, which becomes December of the year before; December forward gives 12,
        // which becomes January of the next.
        const std::int64_t month = std::clamp<std::int64_t>(view_month, 1, 12) - 1 + step;
        view_month = static_cast<std::uint32_t>((month + 12) % 12) + 1;
        // Division rounds towards zero, so -1 / 12 would be 0; the step back over a year therefore
        // has its own case.
        view_year = year_plus(view_year, month < 0 ? -1 : month / 12);
        break;
      }
      case DatePickerMode::Month: view_year = year_plus(view_year, step); break;
      // Nine is the number of years on view, so pages neither overlap nor skip: 2020 to 2028
      // around 2024 is followed by 2029 to 2037 around 2033.
      case DatePickerMode::Year: view_year = year_plus(view_year, 9 * step); break;
    }
    return true;
  }
  if (py < y0 + 40) {
    // The year view is the widest, so a press on its title is consumed without any change.
    if (mode == DatePickerMode::Day) {
      mode = DatePickerMode::Month;
    } else if (mode == DatePickerMode::Month) {
      mode = DatePickerMode::Year;
    }
    return true;
  }

  switch (mode) {
    case DatePickerMode::Day: {
      if (within(today_button(x, y0), px, py)) {
        choose(today);
        open = false;
        return true;
      }
      if (within(clear_button(x, y0), px, py)) {
        choose(std::nullopt);
        open = false;
        return true;
      }
      const std::uint32_t days = days_in_month(view_year, view_month);
      const std::uint32_t lead = first_weekday_of_month(view_year, view_month);
      for (std::uint32_t slot = 0; slot < 42; ++slot) {
        const PaintRect cell = day_cell(x, y0, slot);
        if (!within(cell, px, py)) continue;
        // The lead test must come first, since the unsigned subtraction would wrap for a blank
        // cell before the 1st. With a lead of 3 and 31 days, slot 3 is the 1st, slot 33 the 31st,
        // and slot 34 is empty.
        if (slot < lead || slot - lead >= days) return true;  // an empty cell
        choose(CivilDate{view_year, view_month, slot - lead + 1});
        open = false;
        return true;
      }
      // Gaps between cells and the weekday row still belong to the panel, so the press is
      // consumed.
      return true;
    }
    case DatePickerMode::Month:
      for (std::uint32_t i = 0; i < 12; ++i) {
        if (within(month_cell(x, y0, i), px, py)) {
          // Picking a month or a year only narrows the view; the date waits until a day or a
          // button is pressed.
          view_month = i + 1;
          mode = DatePickerMode::Day;
          return true;
        }
      }
      return true;
    case DatePickerMode::Year:
      for (std::uint32_t i = 0; i < 9; ++i) {
        if (within(year_cell(x, y0, i), px, py)) {
          // Cell 4 is the middle one and stands for the viewed year, so cell 0 under 2024 is 2020.
          // The cast to a signed type comes before the subtraction, which would otherwise wrap for
          // the first four cells.
          view_year = year_plus(view_year, static_cast<std::int64_t>(i) - 4);
          mode = DatePickerMode::Month;
          return true;
        }
      }
      return true;
  }
  return true;
}

// Does not look at the open flag: the caller decides whether the panel is painted. The panel is
// placed as in panel_rect, so presses land where the cells are drawn.
void paint_date_picker(const DatePicker& picker, Painter& painter, std::int32_t z) {
  const float x = picker.rect[0];
  const float height = panel_height(picker.mode);
  const float y0 = picker.popup_top(height);
  const PaintRect panel{x, y0, kPanelWidth, height};
  painter.fill_rounded_rect_clipped(RoundedRect{panel, {8, 8, 8, 8}}, hex_brush(0xffffff), z);
  painter.draw_rounded_box(RoundedRect{panel, {8, 8, 8, 8}}, std::nullopt, true, 1.0f, hex_brush(0xc8d0d8),
                           saturating_z(z, 1));
  painter.fill_rounded_rect_clipped(RoundedRect{{x, y0, kPanelWidth, 40.0f}, {8, 8, 0, 0}}, hex_brush(0xf5f7fa),
                                    saturating_z(z, 2));

  std::string title;
  switch (picker.mode) {
    case DatePickerMode::Day:
      // A month outside 1 to 12 would index past the name table, so it is titled "Unknown"
      // instead.
      title = picker.view_month >= 1 && picker.view_month <= 12 ? std::string(kMonthNames[picker.view_month - 1])
                                                                 : std::string("Unknown");
      title += " " + std::to_string(picker.view_year);
      break;
    case DatePickerMode::Month: title = std::to_string(picker.view_year); break;
    case DatePickerMode::Year:
      // Widened to 64 bits so that the range around a year near either 32-bit limit does not
      // overflow.
      title = std::to_string(static_cast<std::int64_t>(picker.view_year) - 4) + " - " +
              std::to_string(static_cast<std::int64_t>(picker.view_year) + 4);
      break;
  }
  // The title's width is estimated at 7 px a character rather than measured: "March 2024" has ten
  // characters, counts as 70 px and starts at x + 105.
  const float title_x = x + (kPanelWidth - 7.0f * static_cast<float>(title.size())) / 2;
  painter.draw_text_run_plain({title_x, y0 + 24.9f}, title, 14.0f, 600.0f, hex_color(kDayText), saturating_z(z, 3));
  const zog::draw::SvgStyle chevron{std::nullopt, hex_color(0x505a64), 2.5f};
  painter.draw_svg_icon("images/chevron-left.svg", {x + 12, y0 + 12}, {16, 16}, chevron, saturating_z(z, 4));
  painter.draw_svg_icon("images/chevron-right.svg", {x + 252, y0 + 12}, {16, 16}, chevron, saturating_z(z, 4));

  switch (picker.mode) {
    case DatePickerMode::Day: {
      for (std::size_t k = 0; k < kWeekdays.size(); ++k) {
        // The heading columns are 36 px wide from x + 14 and the day cells 34 px from x + 15, so
        // both are centred on x + 32 in the first column.
        centred(painter, kWeekdays[k], x + 14 + 36.0f * static_cast<float>(k), 36.0f, y0 + 60, 11.0f, 600.0f,
                hex_color(kIconStroke), saturating_z(z, 3));
      }
      const std::uint32_t days = days_in_month(picker.view_year, picker.view_month);
      const std::uint32_t lead = first_weekday_of_month(picker.view_year, picker.view_month);
      // The year and month must match too, or the same day number would be marked in every month
      // paged to.
      const bool shows_date = picker.date && picker.date->year == picker.view_year &&
                              picker.date->month == picker.view_month;
      for (std::uint32_t day = 1; day <= days; ++day) {
        // The inverse of the slot-to-day step in handle_click. A 31-day month with a lead of 6
        // ends in slot 36, which is why a sixth row is needed.
        const std::uint32_t slot = lead + day - 1;
        if (slot >= 42) break;  // six rows
        grid_cell(painter, day_cell(x, y0, slot), std::to_string(day), shows_date && picker.date->day == day, 21.55f,
                  z);
      }
      const PaintRect today = today_button(x, y0);
      const PaintRect clear = clear_button(x, y0);
      painter.fill_rounded_rect_clipped(RoundedRect{today, {6, 6, 6, 6}}, hex_brush(kSelectedFill), saturating_z(z, 6));
      painter.fill_rounded_rect_clipped(RoundedRect{clear, {6, 6, 6, 6}}, hex_brush(0x636876), saturating_z(z, 6));
      // Both captions have five letters, taken as 6.5 px each: (128 - 32.5) / 2 = 47.75. The
      // offset is fixed, so a caption of another length has to get its own.
      painter.draw_text_run_plain({today.x + 47.75f, today.y + 22.55f}, "Today", 13.0f, 600.0f, hex_color(0xffffff),
                                  saturating_z(z, 7));
      painter.draw_text_run_plain({clear.x + 47.75f, clear.y + 22.55f}, "Clear", 13.0f, 400.0f, hex_color(0xffffff),
                                  saturating_z(z, 7));
      break;
    }
    case DatePickerMode::Month:
      for (std::uint32_t i = 0; i < 12; ++i) {
        grid_cell(painter, month_cell(x, y0, i), kMonthShort[i], picker.view_month == i + 1, 25.05f, z);
      }
      break;
    case DatePickerMode::Year:
      for (std::int32_t r = 0; r < 3; ++r) {
        for (std::int32_t k = 0; k < 3; ++k) {
          // Row 1, column 1 adds -4 + 3 + 1 = 0, so the viewed year sits in the middle, and that
          // cell is the one drawn as selected.
          const std::int64_t year = static_cast<std::int64_t>(picker.view_year) - 4 + 3 * r + k;
          grid_cell(painter, year_cell(x, y0, static_cast<std::uint32_t>(3 * r + k)), std::to_string(year),
                    r == 1 && k == 1, 30.55f, z);
        }
      }
      break;
  }
}

void paint_date_input(const DatePicker& picker, Painter& painter, std::int32_t z) {
  const auto [x, y, w, h] = picker.rect;
  const float radius = picker.corner_radius;
  const RoundedRect box{{x, y, w, h}, {radius, radius, radius, radius}};
  painter.fill_rounded_rect_clipped(box, SolidBrush{picker.background}, z);
  // A validation message outranks focus, so a focused field in error keeps the error outline.
  // Minimum widths keep the outline visible whatever the style says: a border of 0 is drawn 1 px
  // wide, or 2 px with a message or focus.
  if (picker.message) {
    painter.draw_rounded_box(box, std::nullopt, true, std::max(picker.border_width, 2.0f),
                             SolidBrush{control_theme().error}, saturating_z(z, 1));
  } else if (picker.focused) {
    painter.draw_rounded_box(box, std::nullopt, true, std::max(picker.border_width + 1.0f, 2.0f),
                             SolidBrush{control_theme().focus_ring}, saturating_z(z, 1));
  } else {
    painter.draw_rounded_box(box, std::nullopt, true, std::max(picker.border_width, 1.0f),
                             SolidBrush{picker.border_color}, saturating_z(z, 1));
  }

  std::string shown;
  std::uint32_t color = kPlaceholderText;
  // The label wins over the date as the text shown. A label without a date keeps the placeholder
  // grey, so dark text means that a date is set.
  if (picker.label) {
    shown = *picker.label;
    if (picker.date) color = kDayText;
  } else if (picker.date) {
    shown = two_digits(picker.date->month) + "/" + two_digits(picker.date->day) + "/";
    char year[16];
    std::snprintf(year, sizeof year, "%04d", picker.date->year);
    shown += year;
    color = kDayText;
  } else {
    shown = "Select a date...";
  }
  painter.draw_text_run_plain({x + picker.padding_left, y + h / 2 + 0.35f * picker.font_size}, shown, picker.font_size,
                              400.0f, hex_color(color), saturating_z(z, 2));
  // The 18 px icon's right edge lies padding_right in from the field's right edge.
  painter.draw_svg_icon("images/calendar.svg", {x + w - 18 - picker.padding_right, y + (h - 18) / 2}, {18, 18},
                        zog::draw::SvgStyle{std::nullopt, hex_color(kIconStroke), 2.0f}, saturating_z(z, 3));
  // The large step lifts the panel over the field's own layers, including the message below, which
  // is painted later but at z + 5.
  if (picker.open) paint_date_picker(picker, painter, saturating_z(z, 1000));
  if (picker.message) {
    // A 16 px field gets a 14.4 px message; for small fonts the size stops at 12.
    const float size = std::max(0.9f * picker.font_size, 12.0f);
    painter.draw_text_run_plain({x + picker.padding_left, y + h + 3 + 0.8f * size}, *picker.message, size, 400.0f,
                                control_theme().error, saturating_z(z, 5));
  }
}

DatePicker date_picker_for(const web::ClosedTextControlPaint& paint, const css::ComputedStyle& style,
                           const std::array<float, 4>& box, bool focused) {
  // The order matters: create stores the box that the style's percentages need and derives a view
  // from the date, then a popup record overrides that view, and the computed style replaces the
  // initial colours. The open flag is left false for the caller to set.
  DatePicker picker = DatePicker::create(box, style.font.size, rgba8_to_paint_color(style.color),
                                         parse_date_label(paint.value_label));
  picker.label = paint.value_label;
  picker.focused = focused;
  if (paint.popup) picker.apply_popup_view(*paint.popup);
  picker.apply_computed_style(style);
  return picker;
}

}  // namespace morva::scene
