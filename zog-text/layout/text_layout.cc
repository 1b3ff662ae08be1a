#include "zog-text/layout/text_layout.h"

#include <algorithm>
#include <cmath>

#include "morva-base/segment.h"
#include "morva-base/utf8.h"

namespace zog::text {

TextLayout TextLayout::create(std::string text, const FontFace& face, float size, const TextLayoutOptions& options) {
  TextLayout layout;
  layout.text_ = std::move(text);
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
    line.leading = std::max(line_height - metrics.ascent - metrics.descent, 0.0f);
    line.y = y;
    y += line_height;
    lines_.push_back(std::move(line));
  };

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
  auto fits = [&](const LayoutRun& run) { return !std::isnan(run.width) && run.width <= limit; };

  std::size_t u = 0;
  while (u < length) {
    std::optional<LayoutRun> best;
    std::size_t best_end = u;
    // The scan restarts from the first opportunity for every line.
    for (const std::size_t opportunity : opportunities) {
      if (opportunity <= u) continue;
      const std::size_t candidate = std::min(opportunity, length);
      LayoutRun run = shape_run(text_, p + u, p + candidate, face, size);
      if (!fits(run)) break;
      best = std::move(run);
      best_end = candidate;
    }
    if (!best) {
      // No break opportunity fits: fill the line with as many grapheme clusters as fit.
      const std::vector<std::size_t> ends = morva::base::grapheme_cluster_ends(paragraph.substr(u));
      for (const std::size_t e : ends) {
        LayoutRun run = shape_run(text_, p + u, p + u + e, face, size);
        if (!fits(run)) break;
        best = std::move(run);
        best_end = u + e;
      }
      if (!best && !ends.empty()) {
        best_end = u + ends.front();
        best = shape_run(text_, p + u, p + best_end, face, size);
      }
    }
    append_line(p + u, p + best_end, std::move(best));
    u = best_end;
  }
}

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
