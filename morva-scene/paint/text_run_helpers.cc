/*
 * Turns styled text into painter calls and supplies the measurements around them. Lines of words
 * and already placed items have separate painting functions, but both find a baseline, shorten the
 * text if asked and end in draw_spaced_text_run, which decides how finely a run is cut.
 * Decorations take another path: next_inked_run reads glyph bitmaps to find the inked span of each
 * item, and draw_decoration_line fills the bands. Bitmaps are measured in device pixels and
 * divided by the run's scale, whereas positions and widths are logical. The glyph cache behind
 * ink_glyphs is the only state kept between calls.
 */
#include "morva-scene/paint/text_run_helpers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

#include "morva-base/segment.h"
#include "morva-base/utf8.h"
#include "morva-scene/paint/glyph_runs.h"

namespace morva::scene {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

// 0 for v ≤ 0, else v rounded up to a multiple of 1/64.
float c64(float v) {
  // The negated test sends NaN to 0 too. Rounding up keeps an extent from falling short of its
  // ink: 10.01 becomes 641/64 = 10.015625.
  if (!(v > 0.0f)) return 0.0f;
  return std::ceil(v * 64.0f) / 64.0f;
}

// A zero, negative, infinite or NaN scale counts as 1, since ink extents are divided by this
// value.
float run_scale(const TextRunStyle& run) { return run.scale > 0.0f && std::isfinite(run.scale) ? run.scale : 1.0f; }

// The grapheme clusters of the text, in order.
std::vector<std::string_view> grapheme_clusters(std::string_view text) {
  // The clusters are views into `text`, which must outlive them.
  std::vector<std::string_view> clusters;
  std::size_t start = 0;
  for (const std::size_t end : base::grapheme_cluster_ends(text)) {
    clusters.push_back(text.substr(start, end - start));
    start = end;
  }
  return clusters;
}

// Joiners and combining marks (Latin, Indic, Vedic) must be shaped with their neighbours: drawn cluster by
// cluster they would lose their joining or stack on the wrong base.
bool must_shape_whole(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, i);
    const char32_t cp = c.code_point;
    // One such code point anywhere is enough: draw_spaced_text_run then hands over the whole run
    // in a single call instead of placing its clusters apart.
    if (cp == 0x200C || cp == 0x200D || (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0900 && cp <= 0x0D7F) ||
        (cp >= 0x1CD0 && cp <= 0x1CFF) || (cp >= 0xA8E0 && cp <= 0xA8FF)) {
      return true;
    }
    i += c.length;
  }
  return false;
}

void draw_run(zog::draw::Painter& painter, std::string_view text, zog::draw::Vec2 position, std::int32_t z,
              const TextFill& fill, const TextRunStyle& run) {
  if (fill.gradient) {
    painter.draw_text_run_brush(position, std::string(text), run.size, run.weight, run.style, run.family,
                                *fill.gradient, z);
  } else {
    painter.draw_text_run(position, std::string(text), run.size, run.weight, run.style, run.family, fill.color, z);
  }
}

// The rasters that ink is read from, cached like the frame's glyphs: underlined text asks for the same runs
// frame after frame.
zog::draw::ShapedRun ink_glyphs(const zog::draw::TextProvider& provider, const zog::draw::TextRunKey& key) {
  // Created on first use and deliberately never deleted, so all callers share one cache and no
  // destructor runs on it at exit.
  static auto* shaper = new GlyphRunShaper();
  return shaper->get_or_shape(key, provider);
}

zog::draw::TextRunKey run_key(std::string_view text, const TextRunStyle& run) {
  zog::draw::TextRunKey key;
  key.text = std::string(text);
  key.family = run.family;
  // The raster size includes the scale and is at least 1 px; the logical size stays unscaled.
  key.device_size = std::max(run.size * run_scale(run), 1.0f);
  key.logical_size = run.size;
  key.weight = run.weight;
  key.style = run.style;
  return key;
}

bool is_inked(const zog::draw::GlyphBitmap& bitmap, std::uint32_t column, std::uint32_t row) {
  const std::size_t bpp = bitmap.bytes_per_pixel();
  // Four-byte pixels are judged by their last byte, others by their first. Column 3 of row 2 in a
  // bitmap 10 wide with 4 bytes per pixel is byte (20 + 3) * 4 + 3 = 95. The row is widened before
  // multiplying so that the product can't wrap at 32 bits.
  const std::size_t at = (std::size_t{row} * bitmap.width + column) * bpp + (bpp == 4 ? 3 : 0);
  return at < bitmap.pixels.size() && bitmap.pixels[at] != 0;
}

bool column_inked(const zog::draw::GlyphBitmap& bitmap, std::uint32_t column) {
  for (std::uint32_t row = 0; row < bitmap.height; ++row) {
    if (is_inked(bitmap, column, row)) return true;
  }
  return false;
}

// The right end of the ink of a letter-spaced run: the furthest right edge of its clusters laid out with the
// spacing, each edge being the cluster's ink or, without ink, its advance.
float spaced_ink_right(std::string_view text, const TextRunStyle& run, const zog::draw::TextProvider& provider) {
  float pen = 0.0f;
  float right = 0.0f;
  for (const std::string_view cluster : grapheme_clusters(text)) {
    const float advance = measure_text(provider, cluster, run);
    // The maximum is needed because negative spacing can leave an earlier cluster reaching further
    // than the last. The spacing after the last cluster isn't counted: three inkless clusters of
    // advance 8 with spacing 2 start at 0, 10 and 20 and end at 28, not 30.
    right = std::max(right, pen + ink_right_extent(provider, cluster, run).value_or(advance));
    pen += advance + run.letter_spacing;
  }
  return c64(right);
}

}  // namespace

// With ascent 12 and descent 4, a line height of 21 puts the baseline floor(2.5 + 12) = 14 below
// the line's top, and a line height of 8, lower than the font, puts it at 8 * 12 / 16 = 6.
float line_baseline_offset(float top, float line_y, const css::ComputedStyle& style, const FontLineMetrics& metrics) {
  const float a = metrics.ascent;
  const float d = metrics.descent;
  const float start = top + line_y;
  // The half-leading above the text is floored, as the line layout places the run's ascent: the baseline then
  // falls on the same whole pixel as the layout's, where a half pixel would round the glyphs a row lower.
  if (style.line_height.kind == css::LineHeight::Kind::Normal) return start + std::floor(metrics.leading / 2.0f) + a;
  const float h = std::max(line_height_px(style), 0.0f);
  // At least 1, so that a font with no ascent and descent doesn't cause a division by zero.
  const float g = std::max(a + d, 1.0f);
  // A line box lower than the font keeps the ascent's share of it.
  return h >= g ? start + std::floor((h - g) / 2.0f + a) : start + h * a / g;
}

float fallback_baseline_shift(const zog::draw::TextProvider& provider, std::string_view text,
                              const css::ComputedStyle& style, float scale) {
  // Only a normal line height lets the fonts that the text really uses move the baseline; with any
  // other the shift is 0.
  if (style.line_height.kind != css::LineHeight::Kind::Normal || text.empty()) return 0.0f;
  const ProviderTextMeasurer measurer(provider, scale);
  const web::LineMetrics own = measurer.line_metrics(style);
  const web::LineMetrics used = measurer.text_line_metrics(text, style);
  // Positive moves the text down: an ascent of 14 for this text against 12 for the style alone
  // gives 2 px.
  return used.ascent - own.ascent;
}

float align_offset(css::TextAlign align, bool right_to_left, float available_width, float text_width, float indent) {
  // Negative when the text is wider than its room. The shares below are clamped at 0, so such text
  // starts at the indent and runs over the far end.
  const float free = available_width - text_width;
  float share = 0.0f;
  switch (align) {
    case css::TextAlign::Start: share = right_to_left ? std::max(free, 0.0f) : 0.0f; break;
    case css::TextAlign::End: share = right_to_left ? 0.0f : std::max(free, 0.0f); break;
    case css::TextAlign::Left:
    // Justified text starts at the left here; paint_text_lines widens the gaps between its words
    // itself.
    case css::TextAlign::Justify: share = 0.0f; break;
    case css::TextAlign::Right: share = std::max(free, 0.0f); break;
    // The indent is taken out before halving, as it is added again below: 200 px of room, 100 px
    // of text and an indent of 20 give 40 + 20 = 60.
    case css::TextAlign::Center: share = std::max((free - indent) / 2.0f, 0.0f); break;
  }
  return indent + share;
}

std::vector<PositionedTextItem> positioned_text_items(std::span<const TextFragment> fragments,
                                                     zog::draw::Vec2 origin) {
  std::vector<PositionedTextItem> items;
  for (const TextFragment& fragment : fragments) {
    // Empty fragments are dropped, so an item's index need not be its fragment's index. The text
    // of the others is copied, and the items don't depend on the fragments' views.
    if (fragment.text.empty()) continue;
    items.push_back({std::string(fragment.text), fragment.x - origin.x, fragment.y - origin.y, fragment.width});
  }
  return items;
}

std::string join_words(const TextLine& line) {
  std::string text;
  for (const TextWord& word : line) {
    // A word cut into segments comes back together, as its later segments have no space before
    // them: "ab", "cd" with 0 and "ef" with 4 join to "abcd ef". Whatever the width, one space is
    // written.
    if (word.space_before > 0.0f) text.push_back(' ');
    text += word.text;
  }
  return text;
}

float text_width_or_zero(std::string_view text, const TextRunStyle& run, const zog::draw::TextProvider& provider) {
  return text.empty() ? 0.0f : measure_text(provider, text, run);
}

std::string fit_with_ellipsis(std::string_view text, float max_width, const TextRunStyle& run,
                              const zog::draw::TextProvider& provider) {
  if (text.empty()) return {};
  if (measure_text(provider, text, run) <= max_width) return std::string(text);
  // The ellipsis is returned even where it doesn't fit itself, so the result can be wider than
  // max_width.
  if (max_width <= measure_text(provider, kEllipsis, run)) return std::string(kEllipsis);
  std::size_t fitting = 0;
  std::string candidate;
  // Each prefix is measured together with the ellipsis, and the search stops at the first that is
  // too wide. With clusters and ellipsis 10 px each and 35 px of room, "abcde" becomes "ab…" at 30
  // px, since "abc…" would take 40. Cutting at cluster ends never splits a character from its
  // marks.
  for (const std::size_t end : base::grapheme_cluster_ends(text)) {
    candidate.assign(text.substr(0, end));
    candidate += kEllipsis;
    if (measure_text(provider, candidate, run) > max_width) break;
    fitting = end;
  }
  return std::string(text.substr(0, fitting)).append(kEllipsis);
}

std::optional<float> decoration_line_y(const css::ComputedStyle& style, const FontLineMetrics& metrics,
                                       float baseline) {
  switch (style.text.decoration) {
    case css::TextDecorationLine::None: return std::nullopt;
    case css::TextDecorationLine::Underline:
      // The result is the top edge of the line, not its middle. Baseline 20 with descent 4 and an
      // underline offset of 2 gives 24; the offset applies to underlines alone.
      return baseline + metrics.descent / 2.0f + style.text.text_underline_offset.value_or(0.0f);
    case css::TextDecorationLine::Overline: return baseline - metrics.ascent;
    case css::TextDecorationLine::LineThrough: return baseline - 0.35f * metrics.x_height;
  }
  return std::nullopt;
}

void draw_decoration_line(zog::draw::Painter& painter, float x, float y, float width, float thickness,
                          const zog::draw::PaintColor& color, css::TextDecorationStyle style, std::int32_t z) {
  if (!(width > 0.0f)) return;
  const float t = thickness;
  const float right = x + width;
  const auto band = [&](float from, float band_width, float top) {
    // The last band is cut at the right end, so a pattern never runs past the decorated width.
    const float cut = std::min(band_width, right - from);
    if (cut > 0.0f) painter.fill_rect_clipped({from, top, cut, t}, zog::draw::SolidBrush{color}, z);
  };
  // Bands starting every `step` from x, each `band_width` wide.
  const auto repeat = [&](float band_width, float step, auto&& top_of) {
    if (!(step > 0.0f)) return;
    std::size_t i = 0;
    // Each start is computed from the index instead of by repeated addition, so rounding errors
    // don't build up along a long line. The check on `step` above guards against a loop that never
    // advances.
    for (float from = x; from < right; from = x + step * static_cast<float>(++i)) band(from, band_width, top_of(i));
  };
  switch (style) {
    case css::TextDecorationStyle::Solid: band(x, width, y); break;
    case css::TextDecorationStyle::Double:
      band(x, width, y);
      // At thickness 1 the second line starts 2 px below the top of the first, leaving a gap of 1
      // px.
      band(x, width, y + std::max(1.5f * t, 2.0f));
      break;
    case css::TextDecorationStyle::Dotted: {
      const float dot = std::max(t, 1.0f);
      repeat(dot, dot + std::max(1.5f * t, 2.0f), [&](std::size_t) { return y; });
      break;
    }
    case css::TextDecorationStyle::Dashed: {
      // At thickness 1 dashes are 6 px long and start every 9 px; over a width of 20 they start at
      // 0, 9 and 18, the last cut to 2 px.
      const float dash = std::max(4.0f * t, 6.0f);
      repeat(dash, dash + std::max(2.0f * t, 3.0f), [&](std::size_t) { return y; });
      break;
    }
    case css::TextDecorationStyle::Wavy: {
      // The wave is made of flat steps without gaps: at thickness 1 they are 3 px wide and
      // alternate between 2 px above and 2 px below `y`.
      const float segment = std::max(4.0f * t, 6.0f) / 2.0f;
      const float amplitude = std::max(1.5f * t, 2.0f);
      repeat(segment, segment, [&](std::size_t i) { return i % 2 == 0 ? y - amplitude : y + amplitude; });
      break;
    }
  }
}

void draw_spaced_text_run(zog::draw::Painter& painter, std::string_view text, zog::draw::Vec2 position,
                          std::int32_t z, const TextFill& fill, const TextRunStyle& run,
                          const zog::draw::TextProvider& provider) {
  if (text.empty()) return;
  if (run.letter_spacing == 0.0f && run.word_spacing != 0.0f) {
    // Word spacing alone: the words are drawn whole (kerning and ligatures kept) and each space advances by its
    // width with the word spacing, as the layout measured the text.
    float pen = position.x;
    std::size_t word_start = 0;
    std::size_t at = 0;
    const auto draw_word = [&](std::size_t end) {
      // Nothing lies between two neighbouring spaces, or before a leading one, so there is no word
      // to draw.
      if (end == word_start) return;
      const std::string_view word = text.substr(word_start, end - word_start);
      draw_run(painter, word, {pen, position.y}, z, fill, run);
      pen += measure_text(provider, word, run);
    };
    for (const std::string_view cluster : grapheme_clusters(text)) {
      if (is_spacing_cluster(cluster)) {
        // The word before the space must be drawn first, because doing so moves the pen to where
        // the space begins.
        draw_word(at);
        pen += measure_text(provider, cluster, run);
        word_start = at + cluster.size();
      }
      at += cluster.size();
    }
    // The last word has no space after it to trigger its drawing.
    draw_word(text.size());
    return;
  }
  // Without letter spacing one call keeps kerning and ligatures; text that must be shaped whole
  // takes the same way even if it has letter spacing.
  if (run.letter_spacing == 0.0f || must_shape_whole(text)) {
    draw_run(painter, text, position, z, fill, run);
    return;
  }
  float pen = position.x;
  // Cut into clusters, the run is no longer shaped across them, and each cluster starts where the
  // measured advance and the spacing leave the pen.
  for (const std::string_view cluster : grapheme_clusters(text)) {
    draw_run(painter, cluster, {pen, position.y}, z, fill, run);
    pen += measure_text(provider, cluster, run) + run.letter_spacing;
  }
}

std::optional<std::pair<float, float>> run_ink_extents(const zog::draw::TextProvider& provider, std::string_view text,
                                                       const TextRunStyle& run) {
  const zog::draw::ShapedRun shaped = ink_glyphs(provider, run_key(text, run));
  const std::vector<zog::draw::ShapedGlyph>& glyphs = *shaped;
  // Both pointers reach into the glyph list of `shaped`, which therefore stays in scope to the
  // end.
  const zog::draw::ShapedGlyph* leftmost = nullptr;
  const zog::draw::ShapedGlyph* rightmost = nullptr;
  for (const zog::draw::ShapedGlyph& glyph : glyphs) {
    // Glyphs without a bitmap have no ink to offer; if no glyph has one, the result is none and
    // the caller falls back to measured widths.
    if (!glyph.bitmap) continue;
    if (leftmost == nullptr || glyph.offset_x < leftmost->offset_x) leftmost = &glyph;
    const float end = glyph.offset_x + static_cast<float>(glyph.bitmap->width);
    if (rightmost == nullptr || end > rightmost->offset_x + static_cast<float>(rightmost->bitmap->width)) {
      rightmost = &glyph;
    }
  }
  if (leftmost == nullptr) return std::nullopt;
  const zog::draw::GlyphBitmap& first = *leftmost->bitmap;
  std::uint32_t first_column = 0;
  while (first_column < first.width && !column_inked(first, first_column)) ++first_column;
  const zog::draw::GlyphBitmap& last = *rightmost->bitmap;
  // The empty columns of the outermost bitmaps are trimmed. For a bitmap without any ink the count
  // reaches its full width, and the right end can then lie before the left one; next_inked_run
  // clamps that to an empty span.
  std::uint32_t empty_right = 0;
  while (empty_right < last.width && !column_inked(last, last.width - 1 - empty_right)) ++empty_right;
  const float scale = run_scale(run);
  // At scale 2 a bitmap at offset 3 with one empty column starts its ink at (3 + 1) / 2 = 2. Ink
  // left of the run's start is cut to 0.
  const float left = std::max((leftmost->offset_x + static_cast<float>(first_column)) / scale, 0.0f);
  const float right =
      c64((rightmost->offset_x + static_cast<float>(last.width) - static_cast<float>(empty_right)) / scale);
  return std::make_pair(left, right);
}

std::optional<float> ink_right_extent(const zog::draw::TextProvider& provider, std::string_view text,
                                      const TextRunStyle& run) {
  const zog::draw::ShapedRun shaped = ink_glyphs(provider, run_key(text, run));
  const std::vector<zog::draw::ShapedGlyph>& glyphs = *shaped;
  // Unlike run_ink_extents, this takes bitmap edges as they are, without trimming empty columns,
  // and gives none as soon as the first glyph lacks a bitmap.
  if (glyphs.empty() || !glyphs.front().bitmap) return std::nullopt;
  float right = 0.0f;
  for (const zog::draw::ShapedGlyph& glyph : glyphs) {
    if (glyph.bitmap) right = std::max(right, glyph.offset_x + static_cast<float>(glyph.bitmap->width));
  }
  return c64(right / run_scale(run));
}

std::optional<InkedRun> next_inked_run(std::span<const PositionedTextItem> runs, std::size_t& cursor,
                                       const TextRunStyle& run, const zog::draw::TextProvider& provider) {
  while (cursor < runs.size()) {
    // The cursor moves on before the item is judged, so the next call resumes after the item
    // returned here. Callers start it at 0 and pass the same list until none is returned.
    const std::size_t index = cursor++;
    const PositionedTextItem& item = runs[index];
    if (base::trim_white_space(item.text).empty()) continue;
    float left = 0.0f;
    float right = 0.0f;
    if (const auto ink = run_ink_extents(provider, item.text, run)) {
      std::tie(left, right) = *ink;
    } else if (run.letter_spacing != 0.0f) {
      right = spaced_ink_right(item.text, run, provider);
    } else {
      right = ink_right_extent(provider, item.text, run).value_or(measure_text(provider, item.text, run));
    }
    // Ink is kept within the item's laid-out width: ink from 2 to 43 in an item 40 wide gives
    // start 2 and length 38. The inner maxima keep the bounds in order, as std::clamp requires,
    // even for a negative width.
    const float start = std::clamp(left, 0.0f, std::max(item.width, 0.0f));
    const float end = std::clamp(right, start, std::max(item.width, start));
    if (end - start > 0.0f) return InkedRun{index, start, end - start};
  }
  return std::nullopt;
}

void paint_text_lines(zog::draw::Painter& painter, const css::ComputedStyle& style, zog::draw::Vec2 origin,
                      float available_width, std::int32_t z, const zog::draw::TextProvider& provider,
                      const TextRunStyle& run, const FontLineMetrics& metrics, std::span<const TextLine> lines,
                      const TextFill& fill, zog::draw::Vec2 offset, bool ellipsize_first_line) {
  const bool rtl = style.direction == css::Direction::Rtl;
  const float line_advance = metrics.ascent + metrics.descent + metrics.leading;
  for (std::size_t t = 0; t < lines.size(); ++t) {
    const TextLine& line = lines[t];
    std::string text = join_words(line);
    if (t == 0 && ellipsize_first_line) text = fit_with_ellipsis(text, available_width, run, provider);
    const float w = text_width_or_zero(text, run, provider);
    const auto words = static_cast<std::size_t>(
        std::count_if(line.begin(), line.end(), [](const TextWord& word) { return !word.text.empty(); }));
    const float indent = t == 0 ? style.text.text_indent : 0.0f;
    float x = align_offset(style.text.align, rtl, available_width, w, indent) + origin.x + offset.x;
    const float baseline = static_cast<float>(t) * line_advance + origin.y + metrics.ascent +
                           metrics.leading / 2.0f + offset.y;
    float gap = 0.0f;
    // The last line isn't stretched, nor is a line with a single word, which would divide by zero.
    // With 200 px of room, no indent, 170 px of text and four words, each of the three gaps grows
    // by 10.
    if (style.text.align == css::TextAlign::Justify && t + 1 < lines.size() && words > 1) {
      gap = std::max(available_width - indent - w, 0.0f) / static_cast<float>(words - 1);
    }
    // A line with nothing to distribute is drawn as one string, so it is shaped across its spaces.
    if (gap == 0.0f) {
      draw_spaced_text_run(painter, text, {x, baseline}, z, fill, run, provider);
      continue;
    }
    bool first_drawn = true;
    for (const TextWord& word : line) {
      x += word.space_before;
      if (!word.text.empty()) {
        // The extra gap comes on top of the word's own space and is skipped before the first word
        // drawn, which keeps the line's start where the alignment put it.
        if (!first_drawn) x += gap;
        draw_spaced_text_run(painter, word.text, {x, baseline}, z, fill, run, provider);
        first_drawn = false;
      }
      x += word.width;
    }
  }
}

void paint_positioned_text_items(zog::draw::Painter& painter, const css::ComputedStyle& style,
                                 zog::draw::Vec2 origin, std::int32_t z, const zog::draw::TextProvider& provider,
                                 const TextRunStyle& run, const FontLineMetrics& metrics,
                                 std::span<const PositionedTextItem> items, const TextFill& fill,
                                 zog::draw::Vec2 offset, std::optional<float> right_edge) {
  for (const PositionedTextItem& item : items) {
    const float baseline = line_baseline_offset(origin.y, item.y, style, metrics) +
                           fallback_baseline_shift(provider, item.text, style, run.scale);
    const zog::draw::Vec2 position{origin.x + item.x + offset.x, baseline + offset.y};
    if (!right_edge) {
      draw_spaced_text_run(painter, item.text, position, z, fill, run, provider);
      continue;
    }
    // The right edge is measured from the box origin, like the item's x. With an edge of 100, an
    // item at 60 has 40 px before it is shortened, and one at 130 isn't drawn at all.
    const float room = *right_edge - item.x;
    if (!(room > 0.0f)) continue;
    draw_spaced_text_run(painter, fit_with_ellipsis(item.text, room, run, provider), position, z, fill, run,
                         provider);
  }
}

void wrap_text_to_width(std::string_view text, std::size_t start, std::size_t end, bool last, float max_width,
                        const TextRunStyle& run, const zog::draw::TextProvider& provider,
                        std::vector<WrappedLine>& lines) {
  end = std::min(end, text.size());
  start = std::min(start, end);
  // An empty range still yields one line, so an empty paragraph keeps its place and its `last`
  // flag.
  if (start == end) {
    lines.push_back({start, end, last});
    return;
  }
  const float limit = std::max(max_width, 1.0f);
  const std::string_view range = text.substr(start, end - start);
  // Cluster ends as offsets into `text`.
  std::vector<std::size_t> ends = base::grapheme_cluster_ends(range);
  for (std::size_t& e : ends) e += start;
  std::size_t line_start = start;
  std::size_t next = 0;  // index of the first cluster not yet placed
  while (next < ends.size()) {
    std::size_t fitted = line_start;
    std::optional<std::size_t> after_space;
    std::size_t i = next;
    for (; i < ends.size(); ++i) {
      const std::size_t cluster_start = i == next ? line_start : ends[i - 1];
      const bool first = i == next;
      // The first cluster of a line is accepted unmeasured, however wide; otherwise a cluster
      // wider than the limit would leave the outer loop without progress.
      if (!first && measure_text(provider, text.substr(line_start, ends[i] - line_start), run) > limit) break;
      fitted = ends[i];
      const std::string_view cluster = text.substr(cluster_start, ends[i] - cluster_start);
      if (base::trim_white_space(cluster).empty()) after_space = ends[i];
    }
    if (i == ends.size()) {
      lines.push_back({line_start, end, last});
      return;
    }
    // Breaking after the last white space that fitted keeps that space on the line it ends;
    // without one, the line breaks between clusters. With 10 px clusters and a limit of 40, "aa
    // bb" becomes [0, 3) and [3, 5).
    const std::size_t line_end = after_space && *after_space > line_start ? *after_space : fitted;
    lines.push_back({line_start, line_end, false});
    line_start = line_end;
    // Clusters that had fitted but lie after the chosen break are placed again on the next line.
    // In the example the break at 3 makes the fourth cluster, index 3, the next.
    next = static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), line_end) - ends.begin());
  }
}

std::size_t map_text_offset(const TextOffsetMap& map, std::size_t offset) {
  if (map.pairs.empty()) return offset;
  // The pairs must be sorted by their first value. The last pair at or before the offset gives the
  // result, without interpolation: with (0, 0), (5, 3) and (9, 8), offset 7 maps to 3. An offset
  // before the first pair takes that pair's second value.
  const auto after = std::upper_bound(map.pairs.begin(), map.pairs.end(), offset,
                                      [](std::size_t value, const auto& pair) { return value < pair.first; });
  return after == map.pairs.begin() ? map.pairs.front().second : std::prev(after)->second;
}

}  // namespace morva::scene
