// The date control the engine draws itself: the closed field with its calendar icon, and the picker panel with
// its day, month and year views, drawn from a `DatePicker` built afresh for every paint.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "morva-css/computed_style.h"
#include "morva-scene/paint/controls/calendar.h"
#include "morva-web/paint/paint_records.h"
#include "zog-draw/paint_color.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

enum class DatePickerMode : std::uint8_t { Day = 0, Month = 1, Year = 2 };

struct DatePicker {
  std::optional<std::string> text;  // not read by painting
  std::optional<std::string> message;  // a validation message shown under the control
  std::optional<std::string> label;  // the control's display text
  std::optional<CivilDate> date;
  std::array<float, 4> rect{};  // x, y, width, height
  zog::draw::PaintColor text_color;
  zog::draw::PaintColor background;
  zog::draw::PaintColor border_color;
  float font_size = 16.0f;
  std::uint32_t view_month = 1;
  std::int32_t view_year = 1970;
  float padding_left = 14.0f;
  float padding_right = 14.0f;
  float padding_top = 10.0f;
  float padding_bottom = 10.0f;
  float border_width = 1.0f;
  float corner_radius = 0.0f;
  float viewport_height = 800.0f;  // the lowest y a popup may reach before it opens upwards
  bool open = false;
  bool focused = false;
  DatePickerMode mode = DatePickerMode::Day;

  // The initial picker: it shows the date's month, or today's without a date.
  [[nodiscard]] static DatePicker create(const std::array<float, 4>& rect, float font_size,
                                         const zog::draw::PaintColor& text_color, std::optional<CivilDate> date);
  // The view the control's state chose: a year below 2 shows year 1, month 0 January, months above 12 December.
  void apply_popup_view(const web::DateTimePickerPopupPaint& popup);
  // Colours, border, corner radius, font size and the paddings above 0 from the control's computed style.
  void apply_computed_style(const css::ComputedStyle& style);
  // The top edge of a popup `height` tall: below the control unless it fits only above.
  [[nodiscard]] float popup_top(float height) const;
  // The open panel's rectangle (x, y, width, height); none while closed.
  [[nodiscard]] std::optional<std::array<float, 4>> panel_rect() const;
  // A press at (x, y) on the open panel: the chevrons page back and forth (a month, a year or nine years), the
  // title widens the view (days, months, years), a month or year cell narrows it again, a day, "Today" or "Clear"
  // chooses (or clears) the date and closes the panel. True when the press lay on the panel, even on a gap.
  bool handle_click(float x, float y, CivilDate today = today_utc());
  // Sets the date and the day-first label the control shows ("dd/mm/yyyy"), or clears both.
  void choose(std::optional<CivilDate> chosen);
};

// The picker panel of the picker's view, 280 wide, at order values z to z + 7.
void paint_date_picker(const DatePicker& picker, zog::draw::Painter& painter, std::int32_t z);

// The closed field at z to z + 5 and, when open, the picker at z + 1000.
void paint_date_input(const DatePicker& picker, zog::draw::Painter& painter, std::int32_t z);

// The picker a date control's paint record asks for: its box, style and label, the popup's view when open.
[[nodiscard]] DatePicker date_picker_for(const web::ClosedTextControlPaint& paint, const css::ComputedStyle& style,
                                         const std::array<float, 4>& box, bool focused);

}  // namespace morva::scene
