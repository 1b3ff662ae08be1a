/*
 * Turns a control's box, attribute texts and state into paint records: rectangles in the box's own
 * coordinates, labels, and the render kind that goes with them. The range, colour and file
 * builders share one helper for the focus ring. The select builder settles the chosen option
 * first, because both the label and the popup rows depend on it. Nothing is kept between calls, so
 * a record matches only the inputs it was built from and has to be built again when they change.
 */
#include "morva-web/runtime/form_controls/paint.h"

#include <algorithm>
#include <cmath>

#include "morva-base/utf8.h"
#include "morva-web/pipeline/support/numbers.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

std::optional<float> parse_number(std::optional<std::string_view> text) {
  // An absent attribute gives none, which lets callers pick their own default with value_or.
  if (!text) return std::nullopt;
  return parse_f32(trim_ascii_white_space(*text));
}

// The smaller and larger of two floats; a NaN in either place keeps the first operand.
float min_keep_first(float a, float b) { return b < a ? b : a; }
float max_keep_first(float a, float b) { return b > a ? b : a; }

}  // namespace

std::optional<FormControlFocusRingPaint> widget_focus_ring(bool focused) {
  if (!focused) return std::nullopt;
  return FormControlFocusRingPaint{2.0f, 2.0f};
}

ControlPaintResult clamp_range_value(const Rect& box, std::optional<std::string_view> value,
                                     std::optional<std::string_view> min_text,
                                     std::optional<std::string_view> max_text, bool /*disabled*/, bool focused) {
  const float min = parse_number(min_text).value_or(0.0f);
  float max = parse_number(max_text).value_or(100.0f);
  // std::clamp below requires min <= max. With min 10 and max 5, max becomes 10 and the value can
  // only be 10.
  if (max < min) max = min;
  float current = parse_number(value).value_or((min + max) / 2.0f);
  current = std::clamp(current, min, max);
  // When min equals max there is no span to divide by, so the fraction is 0 and the thumb rests at
  // the left end.
  const float fraction = max > min ? (current - min) / (max - min) : 0.0f;
  RangeControlPaint range;
  range.min = min;
  range.max = max;
  range.value = current;
  // The 8 px inset on each side is half the thumb's width, so in a box at least 16 px wide the
  // thumb stays inside at both ends. A narrower box gets a track of width 0, not a negative one.
  const float track_width = std::fmax(box.width - 16.0f, 0.0f);
  const float track_y = box.y + (box.height - 4.0f) / 2.0f;
  range.track_rect = {box.x + 8.0f, track_y, track_width, 4.0f};
  range.filled_rect = {box.x + 8.0f, track_y, track_width * fraction, 4.0f};
  // The thumb is centred on the end of the fill. In a box 116 wide at fraction 0.25 the track is
  // 100 wide, the fill ends at box.x + 33, and the thumb spans box.x + 25 to box.x + 41.
  range.thumb_rect = {box.x + track_width * fraction, box.y + (box.height - 16.0f) / 2.0f, 16.0f, 16.0f};
  return {FormControlPaint{{FormControlPaintKind::Range{range}}, widget_focus_ring(focused)}, RenderKind::Range};
}

ControlPaintResult color_control_paint(const Rect& box, std::optional<std::string_view> value, bool /*disabled*/,
                                       bool focused) {
  std::string_view text = value.value_or("");
  // The first seven characters, never cutting one in two.
  std::size_t end = 0;
  for (int count = 0; count < 7 && end < text.size(); ++count) end += base::decode_utf8_at(text, end).length;
  // The cut comes before the trim, so leading blanks use up some of the seven characters;
  // "#ff8800cc" gives "#ff8800".
  const std::string_view shown = trim_white_space(text.substr(0, std::min(end, text.size())));
  ColorControlPaint color;
  color.color = shown.empty() ? std::string("#000000") : std::string(shown);
  color.swatch_rect = {box.x + 4.0f, box.y + 4.0f, std::fmax(box.width - 8.0f, 0.0f),
                       std::fmax(box.height - 8.0f, 0.0f)};
  color.chevron_rect = {box.x + box.width - 14.0f, box.y + (box.height - 8.0f) / 2.0f, 8.0f, 8.0f};
  return {FormControlPaint{{FormControlPaintKind::Color{color}}, widget_focus_ring(focused)}, RenderKind::ColorInput};
}

ControlPaintResult file_control_labels(const Rect& box, std::optional<std::string_view> value, bool /*disabled*/,
                                       bool focused) {
  FileControlPaint file;
  file.button_label = "Choose File";
  std::string_view name = value.value_or("");
  // Either slash ends a directory part, so "a/b\c.txt" gives "c.txt". A value that ends in a slash
  // leaves an empty name and shows the fallback label.
  if (const std::size_t cut = name.find_last_of("/\\"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
  file.filename_label = name.empty() ? std::string("No file chosen") : std::string(name);
  // A box 80 wide is all button, and the file name's width then clamps to 0.
  const float button_width = min_keep_first(box.width, 100.0f);
  file.button_rect = {box.x, box.y, button_width, box.height};
  file.filename_rect = {box.x + button_width + 8.0f, box.y, std::fmax(box.width - button_width - 8.0f, 0.0f),
                        box.height};
  return {FormControlPaint{{FormControlPaintKind::File{file}}, widget_focus_ring(focused)}, RenderKind::FileInput};
}

std::optional<DateTimeKind> parse_date_time_kind(std::string_view input_type) {
  const std::string type = ascii_lowercase(trim_white_space(input_type));
  if (type == "date") return DateTimeKind::Date;
  if (type == "time") return DateTimeKind::Time;
  if (type == "datetime-local") return DateTimeKind::DatetimeLocal;
  if (type == "month") return DateTimeKind::Month;
  if (type == "week") return DateTimeKind::Week;
  return std::nullopt;
}

ControlPaintResult date_control_labels(DateTimeKind /*kind*/, const Rect& /*box*/,
                                       std::optional<std::string_view> /*value*/, bool /*disabled*/,
                                       bool /*focused*/) {
  return {std::nullopt, RenderKind::DateTimeInput};
}

ControlPaintResult select_control_paint(const SelectPaintInputs& in) {
  const std::span<const SelectOptionRecord> options = in.options;
  std::size_t chosen = 0;
  // With several options of equal value the first one wins. A chosen value that matches none falls
  // through to the selected flag, then to index 0.
  const auto by_value = in.chosen_value ? std::ranges::find_if(options, [&](const SelectOptionRecord& option) {
    return option.value == *in.chosen_value;
  })
                                        : options.end();
  if (by_value != options.end()) {
    chosen = static_cast<std::size_t>(by_value - options.begin());
  } else if (const auto selected = std::ranges::find_if(options, &SelectOptionRecord::selected);
             selected != options.end()) {
    chosen = static_cast<std::size_t>(selected - options.begin());
  }
  // This index is only compared with row numbers, never used to look up an option, so one past the
  // last row simply highlights nothing.
  const std::size_t highlighted = in.active_option.value_or(chosen);
  const Rect& box = in.box;

  SelectControlPaint select;
  // chosen is still 0 when there are no options, so the empty case must be tested before indexing.
  select.label = options.empty() ? std::string() : options[chosen].label;
  select.chevron_rect = {box.x + box.width - 20.0f, box.y + (box.height - 12.0f) / 2.0f, 12.0f, 12.0f};
  select.widest_option_label_width = in.widest_option_label_width;
  if (in.popup_open) {
    float width = box.width;
    if (in.widest_option_label_width) width = max_keep_first(width, 20.0f + *in.widest_option_label_width);
    const float height = 24.0f * static_cast<float>(options.size());
    float top = box.y + box.height;
    float left = box.x;
    if (in.viewport) {
      const ViewportWindow& view = *in.viewport;
      // The width is cut to the viewport before left is worked out, so the right-hand limit on the
      // next line cannot fall left of scroll_x.
      width = min_keep_first(width, view.width);
      // A popup 100 wide for a box at x 250, in a 300 wide unscrolled view, shifts left to 200.
      // The outer maximum covers a box that starts left of the visible area.
      left = max_keep_first(min_keep_first(box.x, view.scroll_x + view.width - width), view.scroll_x);
      if (view.height) {
        const float below = *view.height + view.scroll_y - top;
        const float above = box.y - view.scroll_y;
        // The popup flips only when it does not fit below and there is more room above. With a
        // view 600 high scrolled by 100 and a box at y 640, 20 high, there is 40 below and 540
        // above, so five rows (120) open at y 520.
        if (height > below && below < above) top = box.y - height;
      }
    }
    SelectPopupPaint popup;
    popup.rect = {left, top, width, height};
    popup.options.reserve(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
      popup.options.push_back({i, options[i].label, {left, top + 24.0f * static_cast<float>(i), width, 24.0f},
                               i == chosen, i == highlighted});
    }
    select.popup = std::move(popup);
  }
  // The inputs carry no focus flag, so this record has no focus ring.
  return {FormControlPaint{{FormControlPaintKind::Select{std::move(select)}}, std::nullopt}, RenderKind::Select};
}

ControlTextResult textarea_text_paint(std::optional<std::string_view> /*default_text*/,
                                      std::optional<std::string_view> /*value*/,
                                      std::optional<std::string_view> /*placeholder*/,
                                      std::optional<std::string_view> /*current_text*/,
                                      const css::ComputedStyle& /*style*/) {
  return {std::nullopt, RenderKind::TextArea};
}

ControlTextResult text_input_text_paint(std::string_view /*input_type*/, std::optional<std::string_view> /*value*/,
                                        std::optional<std::string_view> /*placeholder*/,
                                        std::optional<std::string_view> /*current_text*/,
                                        const css::ComputedStyle& /*style*/) {
  return {std::nullopt, RenderKind::TextInput};
}

ControlTextResult button_input_text_paint(std::string_view input_type, std::optional<std::string_view> value) {
  std::optional<std::string> label;
  if (value) {
    // A value that is present but empty still counts, so the default labels apply only when the
    // attribute is absent.
    label = std::string(*value);
  } else {
    const std::string type = ascii_lowercase(trim_white_space(input_type));
    if (type == "submit") label = "Submit";
    if (type == "reset") label = "Reset";
  }
  if (!label) return {std::nullopt, RenderKind::Button};
  ElementTextPaint paint;
  paint.text = std::move(*label);
  paint.single_line = true;
  return {std::move(paint), RenderKind::Button};
}

std::optional<std::string> first_nonblank_text(std::span<const std::optional<std::string_view>> texts) {
  for (const std::optional<std::string_view>& text : texts) {
    // Trimming only decides whether a text counts; the copy keeps its surrounding blanks.
    if (text && !is_blank(*text)) return std::string(*text);
  }
  return std::nullopt;
}

}  // namespace morva::web
