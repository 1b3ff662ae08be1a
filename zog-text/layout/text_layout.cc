/*
 * Turns the text into visual lines: it is split into paragraphs at line feeds, and each paragraph
 * becomes one line or, when wrapped, several. A running y passes through the paragraphs and stacks
 * their lines from top to bottom. Once all lines exist, the prefix sums are rebuilt from them, so
 * both always describe the same text. Lines hold byte offsets into the stored text, so any change
 * of the text calls for a new layout before the lines are used again.
 */
#include "zog-text/layout/text_layout.h"

#include <algorithm>
#include <cmath>

#include "morva-base/segment.h"
#include "morva-base/utf8.h"

namespace zog::text {

TextLayout TextLayout::create(std::string text, const FontFace& face, float size, const TextLayoutOptions& options) {
  TextLayout layout;
  layout.text_ = std::move(text);
  // Must be set before the call below, which reads it; later layouts keep using it too.
  layout.line_height_ = options.line_height;
  layout.layout(face, size, options.max_width, options.wrap);
  return layout;
}

void TextLayout::layout(const FontFace& face, float size, std::optional<float> max_width, bool wrap) {
  lines_.clear();
  const ScaledMetrics metrics = face.scaled_metrics(size);
  const float line_height = line_height_.value_or(metrics.ascent + metrics.descent + metrics.line_gap);
  float y = 0;
  // Paragraphs end at line feeds only; a carriage return is an ordinary character here.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] != '\n') continue;
    layout_paragraph(start, i, face, size, max_width, wrap, y, metrics, line_height);
    start = i + 1;
  }
  layout_paragraph(start, text_.size(), face, size, max_width, wrap, y, metrics, line_height);
  build_prefix_sums();
}

void TextLayout::layout_paragraph(std::size_t p, std::size_t q, const FontFace& face, float size,
                                  std::optional<float> max_width, bool wrap, float& y, const ScaledMetrics& metrics,
                                  float line_height) {
  auto append_line = [&](std::size_t start, std::size_t end, std::optional<LayoutRun> run) {
    LayoutLine line;
    line.start = start;
    line.end = end;
    if (run) {
      line.width = run->width;
      line.runs.push_back(std::move(*run));
    }
    line.height = line_height;
    line.ascent = metrics.ascent;
    line.baseline = metrics.ascent;
    line.descent = metrics.descent;
    // Kept from going negative when the line height is smaller than the glyphs: ascent 15 and
    // descent 4 leave 1 at height 20, and 0 at height 16.
    line.leading = std::max(line_height - metrics.ascent - metrics.descent, 0.0f);
    line.y = y;
    y += line_height;
    lines_.push_back(std::move(line));
  };

  // An empty paragraph still gets a line, without runs, so that the caret has a place there.
  if (p == q) {
    append_line(p, p, std::nullopt);
    return;
  }
  if (!max_width || !wrap) {
    append_line(p, q, shape_run(text_, p, q, face, size));
    return;
  }

  const std::string_view paragraph = std::string_view(text_).substr(p, q - p);
  const std::vector<std::size_t> opportunities = morva::base::line_break_opportunities(paragraph);
  const float limit = *max_width;
  const std::size_t length = q - p;

  // The paragraph is shaped once; a candidate line is measured from the advances of the glyphs whose clusters
  // fall inside it, so finding the breaks costs no further shaping (each chosen line is shaped once at the end).
  std::vector<float> advance_before(length + 1, 0.0f);
  {
    const LayoutRun whole = shape_run(text_, p, q, face, size);
    std::vector<float> at_offset(length, 0.0f);
    for (std::size_t g = 0; g < whole.advances.size() && g < whole.clusters.size(); ++g) {
      // Glyphs of one cluster are summed at the cluster's first byte, and the other bytes keep 0.
      if (whole.clusters[g] < length) at_offset[whole.clusters[g]] += whole.advances[g];
    }
    // Running sums make any width a single subtraction: values 5, 0, 7 give 0, 5, 5, 12, so bytes
    // 1 to 3 measure 12 - 5 = 7.
    for (std::size_t i = 0; i < length; ++i) advance_before[i + 1] = advance_before[i] + at_offset[i];
  }
  auto fits = [&](std::size_t from, std::size_t to) {
    const float width = advance_before[to] - advance_before[from];
    return !std::isnan(width) && width <= limit;
  };

  std::size_t u = 0;
  while (u < length) {
    std::optional<std::size_t> best_end;
    // Keeps the last opportunity that fits: with widths of 20, 45 and 60 up to offsets 4, 8 and 12
    // and a limit of 50, the line ends at 8.
    for (const std::size_t opportunity : opportunities) {
      if (opportunity <= u) continue;
      const std::size_t candidate = std::min(opportunity, length);
      if (!fits(u, candidate)) break;
      best_end = candidate;
    }
    if (!best_end) {
      // No break opportunity fits: fill the line with as many grapheme clusters as fit, at least one.
      const std::vector<std::size_t> ends = morva::base::grapheme_cluster_ends(paragraph.substr(u));
      for (const std::size_t e : ends) {
        if (!fits(u, u + e)) break;
        best_end = u + e;
      }
      // Taking one grapheme even when it is too wide makes `u` advance, so the loop ends for any
      // limit.
      if (!best_end) best_end = ends.empty() ? length : u + ends.front();
    }
    append_line(p + u, p + *best_end, shape_run(text_, p + u, p + *best_end, face, size));
    u = *best_end;
  }
}

// Line feeds lie outside the line spans and are not counted: "é\nab" gives the counts 0 and 1 and
// the line starts 0 and 3.
void TextLayout::build_prefix_sums() {
  prefix_sums_.chars_before.clear();
  prefix_sums_.line_starts.clear();
  std::size_t count = 0;
  for (const LayoutLine& line : lines_) {
    prefix_sums_.chars_before.push_back(count);
    prefix_sums_.line_starts.push_back(line.start);
    for (std::size_t i = line.start; i < line.end;) {
      i += morva::base::decode_utf8_at(text_, i).length;
      ++count;
    }
  }
}

// Where two wrapped lines meet, the offset is the end of one and the start of the next, and the
// earlier line wins: with 0 to 10 and 10 to 20, offset 10 gives index 0. The test on the end also
// finds empty lines.
std::optional<std::size_t> TextLayout::line_index_for_offset(std::size_t offset) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if ((lines_[i].start <= offset && offset < lines_[i].end) || lines_[i].end == offset) return i;
  }
  return std::nullopt;
}

float TextLayout::max_line_width() const {
  float widest = 0;
  for (const LayoutLine& line : lines_) widest = std::max(widest, line.width);
  return widest;
}

}  // namespace zog::text
