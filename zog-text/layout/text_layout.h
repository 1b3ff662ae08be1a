// The laid-out text of an input box: the text, its visual lines of shaped glyphs and per-line prefix sums,
// with caret movement and hit testing on those lines. Positions are byte offsets into the UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zog-text/shaping/font_face.h"
#include "zog-text/shaping/shape.h"

namespace zog::text {

struct LayoutLine {
  // Empty for an empty line, otherwise one run covering the whole line.
  std::vector<LayoutRun> runs;
  std::size_t start = 0;
  std::size_t end = 0;
  float width = 0;
  float height = 0;
  float ascent = 0;
  // Always equal to the ascent: the extra leading lies below the descent.
  float baseline = 0;
  float descent = 0;
  float leading = 0;
  float y = 0;
};

// For each line: the count of Unicode scalar values in all earlier lines' spans, and the line's start offset.
struct LinePrefixSums {
  std::vector<std::size_t> chars_before;
  std::vector<std::size_t> line_starts;
};

// The undo history's settings; its groups are recorded by the editing operations.
struct UndoStack {
  std::size_t limit = 1000;
  bool merge = true;
};

struct TextLayoutOptions {
  std::optional<float> max_width;
  bool wrap = false;
  // Replaces the line height of the face's metrics when present.
  std::optional<float> line_height;
};

class TextLayout {
 public:
  // Lays the text out (paragraphs at line feeds, greedy wrapping when a maximum width is given and wrap is on)
  // with an empty undo history (1000 groups, merging on).
  [[nodiscard]] static TextLayout create(std::string text, const FontFace& face, float size,
                                         const TextLayoutOptions& options);

  // Discards every line and lays the whole text out again.
  void layout(const FontFace& face, float size, std::optional<float> max_width, bool wrap);

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const std::vector<LayoutLine>& lines() const { return lines_; }
  [[nodiscard]] const LinePrefixSums& prefix_sums() const { return prefix_sums_; }
  [[nodiscard]] const UndoStack& undo_history() const { return undo_; }
  [[nodiscard]] std::optional<float> line_height_override() const { return line_height_; }

  // The first line with start <= offset < end, or whose end is the offset.
  [[nodiscard]] std::optional<std::size_t> line_index_for_offset(std::size_t offset) const;
  [[nodiscard]] float max_line_width() const;

  // Caret and hit testing.
  [[nodiscard]] float x_at_offset(const LayoutLine& line, std::size_t offset) const;
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> cursor_at_point(float x, float y) const;
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> line_range_at_point(float x, float y) const;
  [[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> word_range_at_point(float x, float y) const;
  [[nodiscard]] std::pair<std::size_t, float> offset_on_previous_line(std::size_t offset,
                                                                      std::optional<float> kept_x) const;
  [[nodiscard]] std::pair<std::size_t, float> offset_on_next_line(std::size_t offset,
                                                                  std::optional<float> kept_x) const;
  [[nodiscard]] std::size_t line_start_offset(std::size_t offset) const;
  [[nodiscard]] std::size_t line_end_offset(std::size_t offset) const;
  [[nodiscard]] std::size_t offset_at_x(const LayoutLine& line, float x) const;

 private:
  TextLayout() = default;
  void layout_paragraph(std::size_t p, std::size_t q, const FontFace& face, float size,
                        std::optional<float> max_width, bool wrap, float& y, const ScaledMetrics& metrics,
                        float line_height);
  void build_prefix_sums();

  std::string text_;
  std::vector<LayoutLine> lines_;
  LinePrefixSums prefix_sums_;
  UndoStack undo_;
  std::optional<float> line_height_;
};

[[nodiscard]] std::size_t line_visual_start(const LayoutLine& line);
[[nodiscard]] std::size_t line_visual_end(const LayoutLine& line);

[[nodiscard]] std::size_t prev_grapheme_boundary(std::string_view text, std::size_t offset);
[[nodiscard]] std::size_t next_grapheme_boundary(std::string_view text, std::size_t offset);
[[nodiscard]] std::size_t prev_word_boundary(std::string_view text, std::size_t offset);
[[nodiscard]] std::size_t next_word_boundary(std::string_view text, std::size_t offset);

}  // namespace zog::text
