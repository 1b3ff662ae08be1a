// Placing and drawing text with the frame's painter: baselines of line boxes, alignment and justification,
// decoration lines in their five styles, ellipsis, letter spacing applied cluster by cluster, the ink extent
// of a run, greedy wrapping of a text control's paragraph, and offsets mapped through a text transform.
// Lengths are CSS pixels; widths come from `measure_text`, never from the byte length of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-scene/paint/text_paint.h"
#include "morva-scene/text/text_metrics.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// One text fragment placed relative to an origin: its top-left and its laid-out width.
struct PositionedTextItem {
  std::string text;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  std::uint32_t reserved = 0;

  friend bool operator==(const PositionedTextItem&, const PositionedTextItem&) = default;
};

// One word of a laid-out line, with the width of the collapsed space in front of it (0 for none).
struct TextWord {
  std::string text;
  float width = 0.0f;
  float space_before = 0.0f;

  friend bool operator==(const TextWord&, const TextWord&) = default;
};
using TextLine = std::vector<TextWord>;

// A line of a wrapped paragraph: byte offsets into the text and whether it ends the paragraph.
struct WrappedLine {
  std::size_t start = 0;
  std::size_t end = 0;
  bool last = false;

  friend bool operator==(const WrappedLine&, const WrappedLine&) = default;
};

// (source offset, transformed offset) pairs in increasing order: one per character of the source, then one for
// its end.
struct TextOffsetMap {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

// What a text is filled with: its colour, or a gradient brush instead.
struct TextFill {
  zog::draw::PaintColor color;
  std::optional<zog::draw::Brush> gradient;
};

// The baseline of a line box that starts at top + line_y.
[[nodiscard]] float line_baseline_offset(float top, float line_y, const css::ComputedStyle& style,
                                         const FontLineMetrics& metrics);

// How much lower than the style's font sets it a laid-out piece of text has its baseline: under line-height
// normal a piece drawn partly with fallback fonts is taller above its baseline when those fonts reach higher
// (the layout's text line metrics), so the piece's top lies that much higher above the baseline it shares.
[[nodiscard]] float fallback_baseline_shift(const zog::draw::TextProvider& provider, std::string_view text,
                                            const css::ComputedStyle& style, float scale);

// The x offset of a line's text of `text_width` in `available_width`, `indent` included.
[[nodiscard]] float align_offset(css::TextAlign align, bool right_to_left, float available_width, float text_width,
                                 float indent);

// An item for every fragment with text: its text, its position less `origin`, its width.
[[nodiscard]] std::vector<PositionedTextItem> positioned_text_items(std::span<const TextFragment> fragments,
                                                                   zog::draw::Vec2 origin);

// The line's text: its words, each after one space when it has space before it.
[[nodiscard]] std::string join_words(const TextLine& line);

// `measure_text` of the text, 0 for "".
[[nodiscard]] float text_width_or_zero(std::string_view text, const TextRunStyle& run,
                                       const zog::draw::TextProvider& provider);

// The text, or its longest prefix of whole grapheme clusters followed by "…" that fits `max_width` ("…" alone
// when not even that fits).
[[nodiscard]] std::string fit_with_ellipsis(std::string_view text, float max_width, const TextRunStyle& run,
                                            const zog::draw::TextProvider& provider);

// The y of the style's decoration line for a baseline; none for `none`.
[[nodiscard]] std::optional<float> decoration_line_y(const css::ComputedStyle& style, const FontLineMetrics& metrics,
                                                     float baseline);

// A decoration line from x over `width` at y, `thickness` thick, in one of the five decoration styles.
void draw_decoration_line(zog::draw::Painter& painter, float x, float y, float width, float thickness,
                          const zog::draw::PaintColor& color, css::TextDecorationStyle style, std::int32_t z);

// Draws the text from the baseline position, one grapheme cluster at a time when the run has letter spacing
// (unless the text holds joiners or combining marks, which must stay shaped together).
void draw_spaced_text_run(zog::draw::Painter& painter, std::string_view text, zog::draw::Vec2 position,
                          std::int32_t z, const TextFill& fill, const TextRunStyle& run,
                          const zog::draw::TextProvider& provider);

// The left and right edges of the run's inked pixels in CSS pixels; none for a run without glyphs.
[[nodiscard]] std::optional<std::pair<float, float>> run_ink_extents(const zog::draw::TextProvider& provider,
                                                                     std::string_view text, const TextRunStyle& run);

// The right edge of the run's inked pixels in CSS pixels, rounded up to 1/64; none for a run without glyphs.
[[nodiscard]] std::optional<float> ink_right_extent(const zog::draw::TextProvider& provider, std::string_view text,
                                                    const TextRunStyle& run);

// The inked span of a run: the run's index, where its ink starts inside it and how wide the ink is.
struct InkedRun {
  std::size_t index = 0;
  float start = 0.0f;
  float width = 0.0f;
};

// From `cursor` on, the next run whose ink is wider than 0 (blank runs are skipped); the cursor moves past it.
[[nodiscard]] std::optional<InkedRun> next_inked_run(std::span<const PositionedTextItem> runs, std::size_t& cursor,
                                                     const TextRunStyle& run, const zog::draw::TextProvider& provider);

// Draws the lines of a paragraph in the box (x, y, available width): aligned, justified but for the last line,
// the first one ellipsized when asked.
void paint_text_lines(zog::draw::Painter& painter, const css::ComputedStyle& style, zog::draw::Vec2 origin,
                      float available_width, std::int32_t z, const zog::draw::TextProvider& provider,
                      const TextRunStyle& run, const FontLineMetrics& metrics, std::span<const TextLine> lines,
                      const TextFill& fill, zog::draw::Vec2 offset, bool ellipsize_first_line);

// Draws each item on the baseline of its line box from the origin; with a right edge, items are cut with an
// ellipsis to the room left of it, and those starting at or beyond it are skipped.
void paint_positioned_text_items(zog::draw::Painter& painter, const css::ComputedStyle& style,
                                 zog::draw::Vec2 origin, std::int32_t z, const zog::draw::TextProvider& provider,
                                 const TextRunStyle& run, const FontLineMetrics& metrics,
                                 std::span<const PositionedTextItem> items, const TextFill& fill,
                                 zog::draw::Vec2 offset, std::optional<float> right_edge);

// Greedy wrapping of text[start, end) to `max_width`, breaking after white space where it can, else after the
// last grapheme cluster that fits (a line always holds at least one cluster). Appends the lines.
void wrap_text_to_width(std::string_view text, std::size_t start, std::size_t end, bool last, float max_width,
                        const TextRunStyle& run, const zog::draw::TextProvider& provider,
                        std::vector<WrappedLine>& lines);

// The transformed offset of the source character at or before `offset`.
[[nodiscard]] std::size_t map_text_offset(const TextOffsetMap& map, std::size_t offset);

}  // namespace morva::scene
