// The text inside text inputs and text areas: the value or placeholder with its selection highlight and blinking
// caret. Single-line controls scroll sideways to keep the caret in view; multi-line controls wrap at grapheme
// boundaries and scroll down to the caret's line. The line layout and the offset-at-x search are shared with
// caret movement, so the caret moves the way it is painted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-web/paint/paint_records.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

enum class LineBreakKind : std::uint8_t { SoftWrap = 0, LineFeed = 1 };

// One line of a text area: byte offsets into the text (the line feed itself is in neither line).
struct MultilineLine {
  std::size_t start = 0;
  std::size_t end = 0;
  LineBreakKind break_kind = LineBreakKind::SoftWrap;

  friend bool operator==(const MultilineLine&, const MultilineLine&) = default;
};

struct MultilineLayout {
  std::vector<MultilineLine> lines;
  TextRunStyle run;
  FontLineMetrics metrics;
  float line_height = 1.0f;  // ascent + descent + leading, at least 1
  float scroll = 0.0f;       // how far the lines move up to show the caret's line
};

// Draws the control's text inside `text_rect`: selection at z + 1, text at z + 2, caret at z + 3.
void paint_text_control(zog::draw::Painter& painter, const web::ElementTextPaint& record,
                        const css::ComputedStyle& style, const zog::draw::PaintRect& text_rect, std::int32_t z,
                        const zog::draw::TextProvider& text);

// The record's text wrapped to `width`, scrolled so that the caret's line ends inside `height`.
[[nodiscard]] MultilineLayout layout_multiline_text(const web::ElementTextPaint& record, const css::ComputedStyle& style,
                                                    float width, float height, const zog::draw::TextProvider& text,
                                                    float scale);

// The offset in text[start, end) whose prefix width is closest to x: the start or a grapheme cluster's end; the
// earlier one on a tie.
[[nodiscard]] std::size_t multiline_offset_at_x(std::string_view text, std::size_t start, std::size_t end, float x,
                                                const css::ComputedStyle& style, const zog::draw::TextProvider& text_provider);

// The line holding `offset`: the first that ends after it, or ends at it with a line feed; past the end the
// last line (0 for none).
[[nodiscard]] std::size_t line_of_offset(std::span<const MultilineLine> lines, std::size_t offset);

// The offset of the control's value at a point of its content box (x, y from the content box's corner), laid
// out the way it is painted: on one line the character boundary nearest to x (the earlier one on a tie, the
// text scrolled as painting scrolls it), on several lines the boundary nearest to x on the line under y. For a
// password mask the offset in the mask is taken back to the same character of `value`.
[[nodiscard]] std::size_t text_control_offset_at(const web::ElementTextPaint& record, const css::ComputedStyle& style,
                                                 float width, float height, float x, float y,
                                                 std::string_view value, const zog::draw::TextProvider& text,
                                                 float scale);

// The caret's blink phase on this thread: the window runner turns it off and on; painting only reads it.
[[nodiscard]] bool caret_visible();
void set_caret_visible(bool visible);

}  // namespace morva::scene
