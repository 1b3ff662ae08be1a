// Caret placement and movement on a laid-out text: x of an offset, offset under a point, vertical moves with a
// kept column, grapheme and word boundaries (UAX #29).
#include <algorithm>

#include "morva-base/segment.h"
#include "zog-text/layout/text_layout.h"

namespace zog::text {
namespace {

// A maximal sequence of consecutive glyphs with one cluster value, with its left and right edges.
struct ClusterSpan {
  std::uint32_t cluster = 0;
  float x0 = 0;
  float x1 = 0;
};

// Adds up the advances in glyph order from the run's left edge, so x0 and x1 are relative to the
// run and not to the line. Advances 5, 3, 4 with clusters 0, 0, 2 give the spans {0, 0, 8} and {2,
// 8, 12}.
std::vector<ClusterSpan> cluster_spans(const LayoutRun& run) {
  std::vector<ClusterSpan> spans;
  float x = 0;
  for (std::size_t i = 0; i < run.advances.size(); ++i) {
    // A glyph without a cluster entry counts as cluster 0, so a short cluster list is not read
    // past its end.
    const std::uint32_t cluster = i < run.clusters.size() ? run.clusters[i] : 0;
    if (spans.empty() || spans.back().cluster != cluster) spans.push_back({cluster, x, x});
    x += run.advances[i];
    spans.back().x1 = x;
  }
  return spans;
}

}  // namespace

// The left edge of a line that begins with a right-to-left run is that run's logical end: a run
// over bytes 4 to 9 gives 9. A line without runs is empty, so its start serves for both edges.
std::size_t line_visual_start(const LayoutLine& line) {
  if (line.runs.empty()) return line.start;
  return line.runs.front().right_to_left ? line.runs.front().end : line.runs.front().start;
}

std::size_t line_visual_end(const LayoutLine& line) {
  if (line.runs.empty()) return line.end;
  return line.runs.back().right_to_left ? line.runs.back().start : line.runs.back().end;
}

// Returns x relative to the line's left edge, clamped to 0 and the line width. An offset inside a
// cluster gets the cluster's left edge: with clusters 0 and 3 of widths 8 and 6, byte 2 of the run
// gives 0 and byte 3 gives 8.
float TextLayout::x_at_offset(const LayoutLine& line, std::size_t o) const {
  if (o <= line.start) return 0;
  if (o >= line.end) return line.width;
  float sum = 0;
  for (const LayoutRun& run : line.runs) {
    if (run.start >= o) return sum;
    if (run.end <= o) {
      sum += run.width;
      continue;
    }
    // Cluster values count bytes from the start of the run, so the offset is rebased before it is
    // compared with them.
    const std::size_t r = o - run.start;
    const std::vector<ClusterSpan> spans = cluster_spans(run);
    float total = 0;
    for (std::size_t s = 0; s < spans.size(); ++s) {
      if (spans[s].cluster >= r) return sum + total;
      // The last span has no successor, so the byte length of the run closes it.
      const std::size_t next = s + 1 < spans.size() ? spans[s + 1].cluster : run.end - run.start;
      if (r < next) return sum + total;
      total += spans[s].x1 - spans[s].x0;
    }
    return sum + run.width;
  }
  return sum;
}

// Works in two steps: the pen walk finds the run under x, then the cluster spans of that run give
// the offset. Points outside the line go to its visual edges, which for a right-to-left run are
// its logical end and start, swapped.
std::size_t TextLayout::offset_at_x(const LayoutLine& line, float x) const {
  if (x <= 0) return line_visual_start(line);
  if (x >= line.width) return line_visual_end(line);
  if (line.start >= line.end) return line.start;
  float pen = 0;
  const LayoutRun* found = nullptr;
  for (const LayoutRun& run : line.runs) {
    // The interval is half-open, so an x on the border of two runs belongs to the right one only.
    if (pen <= x && x < pen + run.width) {
      found = &run;
      break;
    }
    pen += run.width;
  }
  // No run holds x, for instance when x is not a number and so passes both clamps above.
  if (found == nullptr) return line.end;
  const LayoutRun& run = *found;
  float local = x - pen;
  // In a right-to-left run the spans are compared with the distance from the right edge: at width
  // 30, a point 4 from the left is looked up at 26.
  if (run.right_to_left) local = run.width - local;
  if (run.start >= run.end || run.glyphs.empty()) return run.start;
  for (const ClusterSpan& span : cluster_spans(run)) {
    if (!(span.x0 <= local && local < span.x1)) continue;
    // The caret goes to the nearer side: for a span from 0 to 10, 4 gives the cluster's start,
    // while 6 gives the first grapheme end after it.
    if (local < (span.x0 + span.x1) / 2) return run.start + span.cluster;
    const std::string_view run_text = std::string_view(text_).substr(run.start, run.end - run.start);
    for (const std::size_t end : morva::base::grapheme_cluster_ends(run_text)) {
      if (end > span.cluster) return run.start + end;
    }
    return run.end;
  }
  return run.end;
}

// Gives the offset and the line index. The index starts at the last line, which therefore serves
// every point below the text; points above it take the first line.
std::optional<std::pair<std::size_t, std::size_t>> TextLayout::cursor_at_point(float x, float y) const {
  if (text_.empty()) return std::pair<std::size_t, std::size_t>{0, 0};
  if (lines_.empty()) return std::nullopt;
  std::size_t index = lines_.size() - 1;
  if (y < lines_.front().y) {
    index = 0;
  } else if (y < lines_.back().y + lines_.back().height) {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      // A y on the border of two lines belongs to the lower one: with lines at 0 to 20 and 20 to
      // 40, 20 gives index 1.
      if (lines_[i].y <= y && y < lines_[i].y + lines_[i].height) {
        index = i;
        break;
      }
    }
  }
  return std::pair<std::size_t, std::size_t>{offset_at_x(lines_[index], x), index};
}

// The range is that of one visual line, so a wrapped paragraph yields just a part, and the line
// feed stays outside.
std::optional<std::pair<std::size_t, std::size_t>> TextLayout::line_range_at_point(float x, float y) const {
  const auto cursor = cursor_at_point(x, y);
  if (!cursor) return std::nullopt;
  if (text_.empty()) return std::pair<std::size_t, std::size_t>{0, 0};
  const std::size_t offset = std::min(cursor->first, text_.size());
  if (const auto line = line_index_for_offset(offset)) {
    return std::pair<std::size_t, std::size_t>{lines_[*line].start, lines_[*line].end};
  }
  return std::pair<std::size_t, std::size_t>{offset, offset};
}

std::optional<std::pair<std::size_t, std::size_t>> TextLayout::word_range_at_point(float x, float y) const {
  const auto cursor = cursor_at_point(x, y);
  if (!cursor) return std::nullopt;
  if (text_.empty()) return std::pair<std::size_t, std::size_t>{0, 0};
  const std::size_t r = std::min(cursor->first, text_.size());
  // Segments are tested in text order, which is what lets the earlier word win: in "foo bar",
  // offset 3 matches the end of "foo" before the space is looked at.
  for (const morva::base::WordSegment& s : morva::base::word_segments(text_)) {
    // A word that ends at the caret wins over the segment that starts there.
    if (s.start == r || (s.start <= r && r < s.end) || (!s.no_word && s.end == r)) {
      return std::pair<std::size_t, std::size_t>{s.start, s.end};
    }
  }
  return std::pair<std::size_t, std::size_t>{r, r};
}

// Returns the x it used along with the offset. Passing that x back as `kept_x` on the next
// vertical move keeps the column across shorter lines. On the first line the offset comes back
// unchanged.
std::pair<std::size_t, float> TextLayout::offset_on_previous_line(std::size_t o, std::optional<float> kept_x) const {
  const auto line = line_index_for_offset(o);
  if (!line) return {o, kept_x.value_or(0)};
  const float x = kept_x ? *kept_x : x_at_offset(lines_[*line], o);
  for (std::size_t i = *line; i > 0; --i) {
    const std::size_t result = offset_at_x(lines_[i - 1], x);
    if (result != o) return {result, x};
  }
  return {o, x};
}

std::pair<std::size_t, float> TextLayout::offset_on_next_line(std::size_t o, std::optional<float> kept_x) const {
  const auto line = line_index_for_offset(o);
  if (!line) return {o, kept_x.value_or(0)};
  const float x = kept_x ? *kept_x : x_at_offset(lines_[*line], o);
  for (std::size_t i = *line + 1; i < lines_.size(); ++i) {
    const std::size_t result = offset_at_x(lines_[i], x);
    if (result != o) return {result, x};
  }
  return {o, x};
}

// An offset shared by two wrapped lines counts for the earlier one, as `line_index_for_offset`
// takes the first match.
std::size_t TextLayout::line_start_offset(std::size_t o) const {
  const auto line = line_index_for_offset(o);
  return line ? line_visual_start(lines_[*line]) : 0;
}

std::size_t TextLayout::line_end_offset(std::size_t o) const {
  const auto line = line_index_for_offset(o);
  return line ? line_visual_end(lines_[*line]) : text_.size();
}

// Finds the start of the last grapheme that begins before `o`, so an offset inside a grapheme goes
// to that grapheme's start. With grapheme ends 1, 4, 5, both 3 and 4 give 1.
std::size_t prev_grapheme_boundary(std::string_view text, std::size_t o) {
  if (o == 0) return 0;
  std::size_t start = 0;
  std::size_t last = 0;
  for (const std::size_t end : morva::base::grapheme_cluster_ends(text)) {
    if (start >= o) break;
    last = start;
    start = end;
  }
  return last;
}

std::size_t next_grapheme_boundary(std::string_view text, std::size_t o) {
  return morva::base::next_grapheme_start(text, o);
}

// Segments that are not words are skipped: in "foo bar", offset 4 gives 0 and offset 5 gives 4.
// Without an earlier word the result is 0.
std::size_t prev_word_boundary(std::string_view text, std::size_t o) {
  if (o == 0) return 0;
  std::size_t result = 0;
  for (const morva::base::WordSegment& s : morva::base::word_segments(text)) {
    if (s.start >= o) break;
    if (!s.no_word) result = s.start;
  }
  return result;
}

// Gives the end of the first word that ends after `o`: in "foo bar", offset 3 gives 7. With no
// word left it is the end of the text.
std::size_t next_word_boundary(std::string_view text, std::size_t o) {
  if (o >= text.size()) return text.size();
  for (const morva::base::WordSegment& s : morva::base::word_segments(text)) {
    if (!s.no_word && s.end > o) return s.end;
  }
  return text.size();
}

}  // namespace zog::text
