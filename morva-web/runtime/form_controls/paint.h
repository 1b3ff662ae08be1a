// The paint records of form controls drawn as widgets (range, colour, file, date and time, select) and the
// text that buttons and text controls show. Layout builds the records of controls it positions through these
// builders, as does every rebuild of a control after it changes; each builder returns the record with the
// render kind the control takes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-css/computed_style.h"
#include "morva-web/model/view_document/view_document.h"
#include "morva-web/output/paint_records.h"

namespace morva::web {

// A widget record and the render kind that goes with it.
struct ControlPaintResult {
  std::optional<FormControlPaint> paint;
  RenderKind render_kind = RenderKind::None;
};

// Text shown inside a control and the render kind that goes with it.
struct ControlTextResult {
  std::optional<ElementTextPaint> paint;
  RenderKind render_kind = RenderKind::None;
};

// One option of a select, in tree order.
struct SelectOptionRecord {
  std::string label;
  std::string value;
  bool selected = false;
  bool disabled = false;

  friend bool operator==(const SelectOptionRecord&, const SelectOptionRecord&) = default;
};

// The date and time kinds of input.
enum class DateTimeKind : std::uint8_t { Date, Time, DatetimeLocal, Month, Week };

// The focus ring a focused widget draws: width 2, offset 2.
[[nodiscard]] std::optional<FormControlFocusRingPaint> widget_focus_ring(bool focused);

// The range record: min parsed or 0; max parsed or 100, raised to min when lower; the value parsed or the
// midpoint, clamped into [min, max]; a 4 px track inset 8 px each side, filled from its left edge by the
// value's fraction, and a 16 px thumb at the filled end.
[[nodiscard]] ControlPaintResult clamp_range_value(const Rect& box, std::optional<std::string_view> value,
                                                   std::optional<std::string_view> min,
                                                   std::optional<std::string_view> max, bool disabled,
                                                   bool focused);

// The colour record: the value's first seven characters, trimmed ("#000000" when empty), a swatch inset 4 px
// and an 8 px chevron near the right edge.
[[nodiscard]] ControlPaintResult color_control_paint(const Rect& box, std::optional<std::string_view> value,
                                                     bool disabled, bool focused);

// The file record: a "Choose File" button up to 100 px wide and the last path component of the value beside
// it ("No file chosen" without one).
[[nodiscard]] ControlPaintResult file_control_labels(const Rect& box, std::optional<std::string_view> value,
                                                     bool disabled, bool focused);

// The date and time kind of an input type, trimmed and ASCII lower-cased; none for any other type.
[[nodiscard]] std::optional<DateTimeKind> parse_date_time_kind(std::string_view input_type);

// A closed date or time control. The picker record comes with the date controls themselves; until then the
// control takes its render kind and no record.
[[nodiscard]] ControlPaintResult date_control_labels(DateTimeKind kind, const Rect& box,
                                                     std::optional<std::string_view> value, bool disabled,
                                                     bool focused);

// The select record: the label of the chosen option (the one whose value equals `chosen_value`, else the first
// selected, else the first), a 12 px chevron near the right edge and, while open, the list of 24 px rows below
// the control (above it when there is more room there), kept within the viewport.
struct SelectPaintInputs {
  Rect box;
  std::span<const SelectOptionRecord> options;
  std::optional<std::string_view> chosen_value;
  std::optional<std::size_t> active_option;
  bool popup_open = false;
  std::optional<ViewportWindow> viewport;
  std::optional<float> widest_option_label_width;
};
[[nodiscard]] ControlPaintResult select_control_paint(const SelectPaintInputs& inputs);

// The text a textarea shows. Editing state comes with the text controls themselves; until then the control
// takes its render kind and no record.
[[nodiscard]] ControlTextResult textarea_text_paint(std::optional<std::string_view> default_text,
                                                    std::optional<std::string_view> value,
                                                    std::optional<std::string_view> placeholder,
                                                    std::optional<std::string_view> current_text,
                                                    const css::ComputedStyle& style);

// The text an input of a text type shows; as for textareas, the render kind alone for now.
[[nodiscard]] ControlTextResult text_input_text_paint(std::string_view input_type,
                                                      std::optional<std::string_view> value,
                                                      std::optional<std::string_view> placeholder,
                                                      std::optional<std::string_view> current_text,
                                                      const css::ComputedStyle& style);

// A button input's label: its value, else "Submit" for type submit or "Reset" for type reset, as one line.
[[nodiscard]] ControlTextResult button_input_text_paint(std::string_view input_type,
                                                        std::optional<std::string_view> value);

// A copy of the first text that is not blank after trimming; none when every one is blank or absent.
[[nodiscard]] std::optional<std::string> first_nonblank_text(std::span<const std::optional<std::string_view>> texts);

}  // namespace morva::web
