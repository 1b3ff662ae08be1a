/*
 * Paints the text, selection and caret of a text control, and turns a point in it back into a byte
 * offset. Both entry points first make the text as shown, with the CSS transform applied and the
 * record's offsets mapped along, and give it to the same painter class, so a hit test sees the
 * alignment, scroll and wrapping that painting uses. Offsets are UTF-8 byte positions, lowered to
 * a character boundary before they cut the text. Multi-line layout is computed afresh on each
 * call. The only state that outlasts a call is the caret's visibility flag, one per thread.
 */
#include "morva-scene/paint/controls/text_control.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "morva-base/segment.h"
#include "morva-base/utf8.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/text_run_helpers.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::scene {
namespace {

using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::Painter;
using zog::draw::SolidBrush;

// Each thread starts with its own visible caret, so switching it on one thread does not affect
// controls painted on another.
thread_local bool t_caret_visible = true;

// Packed with red in the lowest byte and alpha in the highest, the order srgba8_to_linear_premul
// takes. Alpha 92 of 255 makes it about 36% opaque.
constexpr std::uint32_t kSelectionColor = 63u | (130u << 8) | (246u << 16) | (92u << 24);

float usable_scale(float scale) { return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f; }

// The record with its text as painted: transformed unless it is a password mask, its offsets mapped along.
web::ElementTextPaint transformed(const web::ElementTextPaint& record, css::TextTransform transform) {
  // A mask is already the text to show, and the hit test later counts its characters against those
  // of the value, so it must keep its character count.
  if (transform == css::TextTransform::None || record.is_password_mask) return record;
  TextOffsetMap map;
  std::string out;
  out.reserve(record.text.size());
  const std::string_view text = record.text;
  bool word_start = true;
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    // Ties each character's source offset to the place where its output starts, since a transform
    // can change byte lengths. If "a" is followed by a 2-byte character that becomes 3 bytes, the
    // pairs are (0, 0), (1, 1) and the closing (3, 4).
    map.pairs.emplace_back(at, out.size());
    const std::string_view one = text.substr(at, c.length);
    // Capitalising looks only at whether the character starts a word, so each character transforms alone.
    if (transform != css::TextTransform::Capitalize || word_start) {
      out += web::apply_text_transform(one, transform);
    } else {
      out += one;
    }
    // Only white space starts a new word: when "well-known fact" is capitalised, the w and the f
    // are transformed but the k is not.
    word_start = base::is_unicode_white_space(c.code_point);
    at += c.length;
  }
  // The closing pair gives an offset at the very end of the text, where a caret often stands, an
  // entry of its own. For empty text it is the only pair.
  map.pairs.emplace_back(text.size(), out.size());
  web::ElementTextPaint result = record;
  result.text = std::move(out);
  const auto mapped = [&](std::size_t offset) { return map_text_offset(map, offset); };
  // The painter reads these offsets against the new text, so each has to move with it; one left
  // unmapped could point at another character.
  if (result.caret) result.caret->offset = mapped(result.caret->offset);
  if (result.selection_focus) result.selection_focus = mapped(*result.selection_focus);
  if (result.selection) {
    result.selection->start = mapped(result.selection->start);
    result.selection->end = mapped(result.selection->end);
  }
  return result;
}

std::size_t lowered(std::string_view text, std::size_t offset) {
  // An offset past the end becomes the end, and one inside a multi-byte character moves back to
  // its first byte: in "éa", offset 1 becomes 0.
  return base::floor_char_boundary(text, std::min(offset, text.size()));
}

// text[start, end) after both ends are lowered; empty when the start lies after the end.
std::string_view slice(std::string_view text, std::size_t start, std::size_t end) {
  start = lowered(text, start);
  end = lowered(text, end);
  // Two offsets inside the same character are lowered to the same boundary, so they give an empty
  // view, not part of a character.
  return start < end ? text.substr(start, end - start) : std::string_view{};
}

// Serves one paint or one hit test. It keeps references to the record, style, painter and
// provider, and text_ views the record's string, so all of them must outlive it; both callers hold
// the transformed record in a local variable for this.
class TextControlPainter {
 public:
  TextControlPainter(Painter& painter, const web::ElementTextPaint& record, const css::ComputedStyle& style,
                     const PaintRect& rect, std::int32_t z, const zog::draw::TextProvider& provider)
      : painter_(painter), record_(record), text_(record_.text), style_(style), rect_(rect), z_(z),
        provider_(provider), scale_(usable_scale(painter.scale_factor)),
        metrics_(measure_styled_text(provider, style, scale_)) {
    run_ = text_style_from_computed(style);
    run_.scale = scale_;
    css::Color color = style.color;
    // Placeholder text gets three fifths of the colour's alpha, so 255 becomes 153. The product is
    // computed as an int and does not overflow the byte. The caret keeps the full alpha.
    if (record.is_placeholder) color.a = static_cast<std::uint8_t>(color.a * 3 / 5);
    text_color_ = rgba8_to_paint_color(color);
    caret_color_ = rgba8_to_paint_color(style.color);
  }

  void paint() {
    // Returns before the clip is pushed, so pushes and pops stay balanced. The negated comparisons
    // catch NaN sizes too.
    if (!(rect_.width > 0.0f) || !(rect_.height > 0.0f)) return;
    painter_.push_clip_rect(rect_);
    if (record_.single_line) {
      single_line();
    } else {
      multi_line();
    }
    painter_.pop_clip();
  }

 private:
  [[nodiscard]] std::int32_t z(std::int64_t offset) const { return saturating_z(z_, offset); }
  [[nodiscard]] bool rtl() const { return style_.direction == css::Direction::Rtl; }

  float width(std::string_view part) const { return part.empty() ? 0.0f : measure_text(provider_, part, run_); }

  // The width of the text before `offset`; past the first character the letter spacing after it counts too.
  float width_to_offset(std::size_t offset) const {
    const std::size_t o = lowered(text_, offset);
    if (o == 0) return 0.0f;
    // The end of the text gets no extra spacing, so the result equals the total width that
    // single_line_start aligns and scrolls by.
    if (o == text_.size()) return width(text_);
    return width(text_.substr(0, o)) + run_.letter_spacing;
  }

  void single_line() {
    const float h = rect_.height;
    const float x = rect_.x + single_line_start();
    const float block = metrics_.ascent + metrics_.descent;
    // Centres the line vertically; a line taller than the control starts at its top and is cut at
    // the bottom. With height 20, ascent 11 and descent 3, top is 3 down and the baseline 14.
    const float top = rect_.y + std::max(h - block, 0.0f) / 2;
    const float baseline = top + metrics_.ascent;

    if (record_.selection && !text_.empty()) {
      const float start = width_to_offset(record_.selection->start);
      const float end = width_to_offset(record_.selection->end);
      // An empty or reversed range paints nothing, while a non-empty one is at least 1 wide.
      // Selection, text and caret take the offsets 1, 2 and 3, so the highlight stays behind the
      // glyphs.
      if (record_.selection->start < record_.selection->end) {
        painter_.fill_rect_clipped({x + start, top - metrics_.leading / 2, std::max(end - start, 1.0f),
                                    std::max(block + metrics_.leading, 1.0f)},
                                   SolidBrush{zog::draw::srgba8_to_linear_premul(kSelectionColor)}, z(1));
      }
    }
    if (!text_.empty()) {
      if (record_.is_password_mask) {
        mask(x, top + block / 2);
      } else {
        draw_text(text_, 0, x, baseline);
      }
    }
    // Does not depend on there being text: an empty field shows its caret at the aligned start.
    if (record_.caret && caret_visible()) {
      const float cx = x + width_to_offset(record_.caret->offset);
      painter_.fill_rect_clipped({cx, top, caret_width(), std::max(block, 1.0f)}, SolidBrush{caret_color_}, z(3));
    }
  }

  // One dot per grapheme cluster, centred on the cluster's advance.
  void mask(float x, float middle) {
    // 13% of the font size, held between 2 and 5: a size of 16 gives 2.08, a size of 40 gives 5.
    const float r = std::clamp(style_.font.size * 0.13f, 2.0f, 5.0f);
    std::size_t start = 0;
    for (const std::size_t end : base::grapheme_cluster_ends(text_)) {
      const float before = width(text_.substr(0, start));
      const float cluster = width(text_.substr(start, end - start));
      // A cluster narrower than the dot counts as dot-wide, so the dot does not reach left of
      // where its cluster starts.
      painter_.fill_circle_clipped({x + before + std::max(cluster, 2 * r) / 2, middle}, r, SolidBrush{text_color_}, z(2));
      start = end;
    }
  }

  // The text `part` (starting at byte `from` of the whole text) from x on the baseline; cluster by cluster when
  // spacing moves each one.
  void draw_text(std::string_view part, std::size_t from, float x, float baseline) {
    if (run_.letter_spacing == 0.0f && run_.word_spacing == 0.0f) {
      painter_.draw_text_run({x, baseline}, std::string(part), run_.size, run_.weight, run_.style, run_.family,
                             text_color_, z(2));
      return;
    }
    // width_to_offset measures from the start of the whole text, but x is where this part starts,
    // so the width before the part is taken off. With x 10 and 300 before the part, origin is -290
    // and the first cluster lands at 10 again.
    const float origin = x - (from == 0 ? 0.0f : width_to_offset(from));
    std::size_t start = 0;
    // Going by grapheme cluster keeps a combining mark in the same run as its base letter.
    for (const std::size_t end : base::grapheme_cluster_ends(part)) {
      painter_.draw_text_run({origin + width_to_offset(from + start), baseline},
                             std::string(part.substr(start, end - start)), run_.size, run_.weight, run_.style,
                             run_.family, text_color_, z(2));
      start = end;
    }
  }

  // Where a single line's text starts within the control: aligned, then scrolled to keep the caret (or the
  // selection's moving end) in view.
  [[nodiscard]] float single_line_start() const {
    const float w = rect_.width;
    const float total = width(text_);
    // The selection's moving end comes first, then the caret, then the selection's end. Without
    // any of them the text is not scrolled, even if it overflows.
    std::optional<std::size_t> anchor = record_.selection_focus;
    if (!anchor && record_.caret) anchor = record_.caret->offset;
    if (!anchor && record_.selection) anchor = record_.selection->end;
    float scroll = 0.0f;
    const float overflow = std::max(total - w, 0.0f);
    if (anchor && overflow > 0.0f) {
      // With a width of 100, left-aligned text 180 wide and font size 16, the margin is 4. A caret
      // at the end scrolls by 180 - 96 = 84, which is the overflow of 80 plus the margin, and so
      // shows at 96.
      const float margin = std::clamp(style_.font.size * 0.25f, 2.0f, 8.0f);
      // The text may scroll past its end by the margin, so that a caret at the very end stays inside the
      // control instead of on its clipped right edge.
      scroll = std::clamp(width_to_offset(*anchor) - std::max(w - margin, 0.0f), 0.0f, overflow + margin);
    }
    return align_offset(style_.text.align, rtl(), w, total, 0.0f) - scroll;
  }

  // The character boundary of a single line nearest to x (from the control's left edge).
  [[nodiscard]] std::size_t single_line_offset_at(float x) const {
    // The start already includes alignment and scroll, so subtracting it turns a control position
    // into a text position. Points left of the text count as its start.
    const float target = std::max(x - single_line_start(), 0.0f);
    std::size_t best = 0;
    float best_distance = std::fabs(target);
    for (std::size_t at = 0; at < text_.size();) {
      at += base::decode_utf8_at(text_, at).length;
      const float distance = std::fabs(width_to_offset(at) - target);
      // Strictly less, so the earlier boundary wins a tie: between boundaries at 0 and 10, a
      // target of 5 gives the first and 6 the second.
      if (distance < best_distance) {
        best = at;
        best_distance = distance;
      }
    }
    return best;
  }

  [[nodiscard]] std::size_t multi_line_offset_at(float x, float y) const {
    // Takes the same arguments as the layout in multi_line, so the point is tested against the
    // lines and scroll that are painted.
    const MultilineLayout layout = layout_multiline_text(record_, style_, rect_.width, rect_.height, provider_, scale_);
    if (layout.lines.empty()) return 0;
    const float lh = layout.line_height;
    const float down = std::clamp(y, 0.0f, std::max(rect_.height, 0.0f)) + layout.scroll;
    const std::size_t line =
        std::min(static_cast<std::size_t>(std::max(std::floor(down / lh), 0.0f)), layout.lines.size() - 1);
    const MultilineLine& at = layout.lines[line];
    // Each line is aligned by its own width, so its left end has to be found before x can be
    // compared with its text.
    const float start = align_offset(style_.text.align, rtl(), rect_.width, width(slice(text_, at.start, at.end)), 0.0f);
    return multiline_offset_at_x(text_, at.start, at.end, std::max(x - start, 0.0f), style_, provider_);
  }

 public:
  // x and y count from the control's top left corner. A single line ignores y.
  [[nodiscard]] std::size_t offset_at(float x, float y) const {
    return record_.single_line ? single_line_offset_at(x) : multi_line_offset_at(x, y);
  }

 private:
  // A twelfth of the font size, between 1 and 2: a size of 16 gives about 1.33, and sizes from 24
  // up give 2.
  [[nodiscard]] float caret_width() const { return std::clamp(style_.font.size / 12.0f, 1.0f, 2.0f); }

  void multi_line() {
    const MultilineLayout layout = layout_multiline_text(record_, style_, rect_.width, rect_.height, provider_, scale_);
    const float lh = layout.line_height;
    const auto line_y = [&](std::size_t i) { return rect_.y + static_cast<float>(i) * lh - layout.scroll; };
    const auto line_x = [&](const MultilineLine& line) {
      return rect_.x + align_offset(style_.text.align, rtl(), rect_.width,
                                    width(slice(text_, line.start, line.end)), 0.0f);
    };
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
      const MultilineLine& line = layout.lines[i];
      const float y = line_y(i);
      if (y + lh < rect_.y || y > rect_.y + rect_.height) continue;  // outside the control
      const float x = line_x(line);
      if (record_.selection) selection_on_line(line, x, y, lh);
      const std::string_view part = slice(text_, line.start, line.end);
      // Half the leading goes above the glyphs: with ascent 12 and leading 4 the baseline is 14
      // below the line's top. The line's start is passed along because draw_text needs it to place
      // spaced clusters.
      if (!part.empty()) draw_text(part, line.start, x, y + metrics_.ascent + metrics_.leading / 2);
    }
    if (record_.caret && caret_visible() && !layout.lines.empty()) {
      const std::size_t caret = lowered(text_, record_.caret->offset);
      const std::size_t index = line_of_offset(layout.lines, caret);
      const MultilineLine& line = layout.lines[index];
      // When the caret lies before the line's start, the slice is empty and the caret stands at
      // the line's left end.
      const float cx = line_x(line) + width(slice(text_, line.start, caret));
      painter_.fill_rect_clipped({cx, line_y(index) + metrics_.leading / 2, caret_width(),
                                  std::max(lh - metrics_.leading, 1.0f)},
                                 SolidBrush{caret_color_}, z(3));
    }
  }

  void selection_on_line(const MultilineLine& line, float x, float y, float lh) {
    const std::size_t s = record_.selection->start;
    const std::size_t e = record_.selection->end;
    const std::size_t from = std::max(s, line.start);
    const std::size_t to = std::min(e, line.end);
    // A selection running on past a line feed covers the rest of the line up to the control's right edge.
    const bool past_feed = e > line.end && s <= line.end && line.break_kind == LineBreakKind::LineFeed;
    // In "abc\ndef" with bytes 1 to 5 selected, the first line is highlighted from the b to the
    // right edge and the second covers only the d. An empty line inside a selection has from equal
    // to to, and only past_feed keeps it highlighted.
    if (from >= to && !past_feed) return;
    const float start = x + width(slice(text_, line.start, std::min(line.end, from)));
    const float selected = past_feed ? rect_.x + rect_.width - start : width(slice(text_, from, to));
    painter_.fill_rect_clipped({start, y, std::max(selected, 1.0f), lh},
                               SolidBrush{zog::draw::srgba8_to_linear_premul(kSelectionColor)}, z(1));
  }

  // Members are initialised in the order declared here: text_ reads record_, and metrics_ is
  // measured with scale_, so each must stay after the one it uses.
  Painter& painter_;
  const web::ElementTextPaint& record_;
  const std::string_view text_;
  const css::ComputedStyle& style_;
  const PaintRect rect_;
  const std::int32_t z_;
  const zog::draw::TextProvider& provider_;
  const float scale_;
  const FontLineMetrics metrics_;
  TextRunStyle run_;
  PaintColor text_color_;
  PaintColor caret_color_;
};

}  // namespace

bool caret_visible() { return t_caret_visible; }
void set_caret_visible(bool visible) { t_caret_visible = visible; }

void paint_text_control(Painter& painter, const web::ElementTextPaint& record, const css::ComputedStyle& style,
                        const PaintRect& text_rect, std::int32_t z, const zog::draw::TextProvider& text) {
  const web::ElementTextPaint shown = transformed(record, style.text.transform);
  TextControlPainter(painter, shown, style, text_rect, z, text).paint();
}

std::size_t text_control_offset_at(const web::ElementTextPaint& record, const css::ComputedStyle& style, float width,
                                   float height, float x, float y, std::string_view value,
                                   const zog::draw::TextProvider& text, float scale) {
  const web::ElementTextPaint shown = transformed(record, style.text.transform);
  // The class needs a painter, but a hit test only measures: this one supplies the scale and
  // nothing is drawn into it. The rectangle starts at 0, 0, so x and y need no shift.
  Painter measuring(usable_scale(scale), 1, 1);
  const std::size_t offset =
      TextControlPainter(measuring, shown, style, PaintRect{0, 0, width, height}, 0, text).offset_at(x, y);
  // The shown text may be longer than the value, as with a placeholder over an empty value, where
  // this gives 0.
  if (!record.is_password_mask) return std::min(offset, value.size());
  // The mask shows one character for each of the value's: the n-th boundary of one is the n-th of the other.
  std::size_t characters = 0;
  // Byte offsets differ between the two because their characters differ in length. With a 3-byte
  // mask character, offset 6 is two characters, and two characters into "éab" is byte 3.
  for (std::size_t at = 0; at < offset && at < shown.text.size(); at += base::decode_utf8_at(shown.text, at).length) {
    ++characters;
  }
  std::size_t at = 0;
  // Stops at the end of the value if it has fewer characters than the mask.
  while (characters > 0 && at < value.size()) {
    at += base::decode_utf8_at(value, at).length;
    --characters;
  }
  return at;
}

MultilineLayout layout_multiline_text(const web::ElementTextPaint& record, const css::ComputedStyle& style, float width,
                                      float height, const zog::draw::TextProvider& text, float scale) {
  MultilineLayout layout;
  layout.run = text_style_from_computed(style);
  layout.run.scale = usable_scale(scale);
  layout.metrics = measure_styled_text(text, style, usable_scale(scale));
  const std::string_view content = record.text;
  std::vector<WrappedLine> wrapped;
  std::size_t start = 0;
  // Takes one paragraph per pass and passes once more after the last line feed, so "ab\n" gives
  // the pieces 0 to 2 and 3 to 3, and empty text still gives one piece.
  while (true) {
    const std::size_t feed = content.find('\n', start);
    const bool final_piece = feed == std::string_view::npos;
    const std::size_t end = final_piece ? content.size() : feed;
    const std::size_t first = wrapped.size();
    // A paragraph that fits is one line: most do, and wrapping measures every prefix of it.
    if (start < end && measure_text(text, content.substr(start, end - start), layout.run) <= std::max(width, 1.0f)) {
      wrapped.push_back({start, end, true});
    } else {
      wrap_text_to_width(content, start, end, true, std::max(width, 1.0f), layout.run, text, wrapped);
    }
    for (std::size_t i = first; i < wrapped.size(); ++i) {
      // Only the last line of a paragraph that a feed ended is marked LineFeed. The very last line
      // counts as SoftWrap although nothing follows it; line_of_offset finds the text's end
      // through its fallback.
      const bool feed_end = wrapped[i].last && !final_piece;
      layout.lines.push_back({wrapped[i].start, wrapped[i].end,
                              feed_end ? LineBreakKind::LineFeed : LineBreakKind::SoftWrap});
    }
    if (final_piece) break;
    start = feed + 1;
  }
  const FontLineMetrics& m = layout.metrics;
  // At least 1, because hit testing divides by it.
  layout.line_height = std::max(m.ascent + m.descent + m.leading, 1.0f);
  if (record.caret) {
    const auto line = static_cast<float>(line_of_offset(layout.lines, record.caret->offset));
    const float total = static_cast<float>(layout.lines.size()) * layout.line_height;
    // Scrolls just far enough to show the bottom of the caret's line, and not past the last line.
    // With line height 20 and height 50, a caret on the fourth line gives 4 * 20 - 50 = 30.
    layout.scroll = std::clamp((line + 1) * layout.line_height - height, 0.0f, std::max(total - height, 0.0f));
  }
  return layout;
}

std::size_t multiline_offset_at_x(std::string_view text, std::size_t start, std::size_t end, float x,
                                  const css::ComputedStyle& style, const zog::draw::TextProvider& text_provider) {
  start = lowered(text, start);
  end = std::max(lowered(text, end), start);
  const TextRunStyle run = text_style_from_computed(style);
  std::size_t best = start;
  float best_distance = std::fabs(x);
  // Steps by grapheme cluster, so the result never falls between a letter and its combining mark.
  // The ends are relative to the substring until start is added.
  for (std::size_t cluster_end : base::grapheme_cluster_ends(text.substr(start, end - start))) {
    cluster_end += start;
    const float distance = std::fabs(measure_text(text_provider, text.substr(start, cluster_end - start), run) - x);
    if (distance < best_distance) {
      best = cluster_end;
      best_distance = distance;
    }
  }
  return best;
}

std::size_t line_of_offset(std::span<const MultilineLine> lines, std::size_t offset) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An offset equal to a line's end stays on that line only before a line feed: in "ab\ncd",
    // offset 2 is on the first line, but at a soft wrap it belongs to the next.
    if (lines[i].end > offset || (lines[i].end == offset && lines[i].break_kind == LineBreakKind::LineFeed)) return i;
  }
  // Reached for the end of the text or beyond, which belongs to the last line. No lines also gives
  // 0, so a caller must check for that before indexing.
  return lines.empty() ? 0 : lines.size() - 1;
}

}  // namespace morva::scene
