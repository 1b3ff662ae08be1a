// The laid-out text of an input box: the text, its visual lines of shaped glyphs and per-line prefix sums,
// with caret movement and hit testing on those lines. Positions are byte offsets into the UTF-8 text.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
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

using Selection = std::pair<std::size_t, std::size_t>;  // (anchor, caret)

// One change of the text, with the selections before and after it.
struct TextEdit {
  enum class Kind : std::uint8_t { Insert, Delete, Replace };
  Kind kind = Kind::Insert;
  // Insert: the inserted text; Delete and Replace: the removed text.
  std::string text;
  // Replace: the inserted text.
  std::string inserted;
  std::size_t offset = 0;
  Selection before;
  Selection after;

  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct UndoGroup {
  // Always one edit: merging rewrites it in place.
  std::vector<TextEdit> edits;
  std::chrono::steady_clock::time_point created;
};

// The undo history: quick runs of typing or backspacing merge into one group.
struct UndoStack {
  // Groups created this long ago or less take a merging edit.
  static constexpr std::chrono::nanoseconds kMergeWindow{500'000'000};

  std::vector<UndoGroup> undo;
  std::vector<UndoGroup> redo;
  std::size_t limit = 1000;
  bool merge = true;

  // Empties the redo list; merges the edit into the newest group (typing on right after its insertion, or
  // backspacing on right before its deletion, within the window from the group's creation) or appends a new
  // group created at `now`, dropping the oldest beyond the limit.
  void record(TextEdit edit, std::chrono::steady_clock::time_point now);
  void record(TextEdit edit) { record(std::move(edit), std::chrono::steady_clock::now()); }
};

// The system clipboard's plain text, behind an interface so that editing runs without a display.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  [[nodiscard]] virtual morva::base::Result<std::string> read_text() = 0;
  [[nodiscard]] virtual morva::base::Result<void> write_text(std::string_view text) = 0;
};

// The clipboard of the window system (SDL's); it fails while no video subsystem is running.
[[nodiscard]] Clipboard& system_clipboard();

// Every carriage return + line feed pair becomes one line feed, then every remaining carriage return one too.
[[nodiscard]] std::string normalize_newlines(std::string_view text);

// Puts [min(a, b), max(a, b)) of the text (both clamped) on the clipboard; an empty range succeeds untouched.
// A failure: "Failed to copy to clipboard: " and the clipboard's own text.
[[nodiscard]] morva::base::Result<void> copy_range_to_clipboard(Clipboard& clipboard, std::string_view text,
                                                                std::size_t a, std::size_t b);

// What every change lays the text out again with.
struct LayoutParams {
  FontFace face;
  float size = 16;
  std::optional<float> max_width;
  bool wrap = false;
};

// What undo and redo give back: the caret and the selection to show.
struct UndoResult {
  std::size_t caret = 0;
  Selection selection;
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

  // Editing. Every operation records its change in the undo history, lays the text out again with `params`
  // and returns the new caret. Offsets are clamped to the text and moved back to the start of a character they
  // fall inside.
  std::size_t insert_text(std::size_t offset, std::string_view s, const LayoutParams& params);
  std::size_t insert_text(std::size_t offset, std::string_view s, Selection before, const LayoutParams& params);
  std::size_t insert_char(std::size_t offset, char32_t c, const LayoutParams& params);
  // Backspace: removes the grapheme before the offset.
  std::size_t delete_at(std::size_t offset, const LayoutParams& params);
  // Delete: removes the grapheme after the offset.
  std::size_t delete_forward(std::size_t offset, const LayoutParams& params);
  std::size_t delete_range(std::size_t a, std::size_t b, const LayoutParams& params);
  std::size_t replace_range(std::size_t a, std::size_t b, std::string_view s, const LayoutParams& params);
  // Clipboard failures leave the text and its history unchanged.
  [[nodiscard]] morva::base::Result<std::size_t> cut_range(std::size_t a, std::size_t b, Clipboard& clipboard,
                                                           const LayoutParams& params);
  [[nodiscard]] morva::base::Result<std::size_t> paste_at(std::size_t offset, Clipboard& clipboard,
                                                          const LayoutParams& params);
  [[nodiscard]] morva::base::Result<std::size_t> paste_over_range(std::size_t a, std::size_t b,
                                                                  Clipboard& clipboard, const LayoutParams& params);
  std::optional<UndoResult> undo(const LayoutParams& params);
  std::optional<UndoResult> redo(const LayoutParams& params);
  [[nodiscard]] UndoStack& undo_stack() { return undo_; }

 private:
  TextLayout() = default;
  void layout_paragraph(std::size_t p, std::size_t q, const FontFace& face, float size,
                        std::optional<float> max_width, bool wrap, float& y, const ScaledMetrics& metrics,
                        float line_height);
  void build_prefix_sums();
  void relayout(const LayoutParams& params) { layout(params.face, params.size, params.max_width, params.wrap); }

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
