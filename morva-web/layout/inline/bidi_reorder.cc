#include "morva-web/layout/inline/bidi_reorder.h"

#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <string>

#include "morva-base/error.h"
#include "morva-base/utf8.h"
#include "morva-web/layout/box_metrics.h"

namespace morva::web {
namespace {

constexpr char16_t kObjectReplacement = 0xFFFC;

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// Whether the text may hold a character of a right-to-left script or a bidi control: every such character is at
// U+0590 or above, whose UTF-8 lead bytes are 0xD6 and up (continuation bytes stay below).
bool may_need_reordering(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0xD6; });
}

void append_utf16(std::u16string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    at += c.length;
    if (c.code_point < 0x10000) {
      out.push_back(static_cast<char16_t>(c.code_point));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c.code_point)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c.code_point)));
    }
  }
}

struct RunRange {
  std::int32_t start = 0;
  std::int32_t end = 0;
  float gap = 0.0f;
};

// Rule L2 over `levels`: the order in which the items they belong to are shown, from the left.
std::vector<std::size_t> visual_order(const std::vector<std::uint8_t>& levels) {
  std::vector<std::size_t> order(levels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (levels.empty()) return order;
  const std::uint8_t highest = *std::ranges::max_element(levels);
  std::uint8_t lowest_odd = *std::ranges::min_element(levels);
  if (lowest_odd % 2 == 0) ++lowest_odd;
  if (lowest_odd > UBIDI_MAX_EXPLICIT_LEVEL + 1) base::invariant_failed("Level error");
  for (int level = highest; level >= lowest_odd; --level) {
    for (std::size_t i = 0; i < order.size();) {
      if (levels[order[i]] < level) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < order.size() && levels[order[end]] >= level) ++end;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(end));
      i = end;
    }
  }
  return order;
}

}  // namespace

void resolve_bidi_runs(PositionedLine& line, std::uint8_t paragraph_level) {
  std::vector<PositionedRun>& runs = line.runs;
  std::vector<LineMark>& marks = line.marks;
  if (runs.size() < 2 && marks.empty()) return;
  if (runs.empty()) {
    // Nothing on the line to stand among: the marks face the paragraph's way.
    for (LineMark& mark : marks) mark.right_to_left = paragraph_level % 2 == 1;
    return;
  }
  float min_x = std::numeric_limits<float>::quiet_NaN();
  for (const PositionedRun& r : runs) min_x = min_length(min_x, r.x);
  if (!std::isfinite(min_x)) return;
  if (paragraph_level == 0 &&
      std::ranges::none_of(runs, [](const PositionedRun& r) { return may_need_reordering(r.text); })) {
    return;  // every character resolves to level 0
  }

  // The text standing for the line: each run's text (an object replacement for a box), a space where a gap is,
  // and an object replacement for each mark, after the space before the run it precedes.
  std::u16string text;
  std::vector<RunRange> ranges;
  ranges.reserve(runs.size());
  // The marks come in logical order (by the run they precede), so one cursor walks them beside the runs.
  std::vector<std::int32_t> mark_at(marks.size(), 0);
  std::size_t next_mark = 0;
  const auto place_marks = [&](std::size_t before) {
    for (; next_mark < marks.size() && std::min(marks[next_mark].before, runs.size()) <= before; ++next_mark) {
      mark_at[next_mark] = static_cast<std::int32_t>(text.size());
      text.push_back(kObjectReplacement);
    }
  };
  float prev_end = min_x;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const PositionedRun& r = runs[i];
    RunRange range;
    range.gap = max_length(r.x - prev_end, 0.0f);
    prev_end = r.x + r.width;
    if (range.gap > kLayoutEpsilon) text.push_back(u' ');
    place_marks(i);
    range.start = static_cast<std::int32_t>(text.size());
    if (!r.atomic && !r.text.empty()) {
      append_utf16(text, r.text);
    } else {
      text.push_back(kObjectReplacement);
    }
    range.end = static_cast<std::int32_t>(text.size());
    ranges.push_back(range);
  }
  place_marks(runs.size());

  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(static_cast<std::int32_t>(text.size()), 0, &status));
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.data()), static_cast<std::int32_t>(text.size()),
                paragraph_level, nullptr, &status);
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  if (U_FAILURE(status) || levels == nullptr) base::invariant_failed("ICU could not resolve bidi levels");

  // A run's level is that of its first character that is not white space.
  std::vector<std::uint8_t> run_levels(runs.size(), paragraph_level);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (std::int32_t at = ranges[i].start; at < ranges[i].end;) {
      const std::int32_t here = at;
      UChar32 c = 0;
      U16_NEXT(text.data(), at, ranges[i].end, c);
      if (!base::is_unicode_white_space(static_cast<char32_t>(c))) {
        run_levels[i] = levels[here];
        break;
      }
    }
  }

  const std::vector<std::size_t> order = visual_order(run_levels);
  if (!std::ranges::is_sorted(order)) {
    // What the line's width holds besides its runs and the gaps between them (the first line's indent) it keeps.
    float runs_right = min_x;
    for (const PositionedRun& r : runs) runs_right = max_length(runs_right, r.x + r.width);
    const float beside_runs = max_length(line.width - (runs_right - min_x), 0.0f);
    std::vector<PositionedRun> visual;
    visual.reserve(runs.size());
    float advance = 0.0f;
    float previous_gap = 0.0f;
    for (std::size_t v = 0; v < order.size(); ++v) {
      PositionedRun run = std::move(runs[order[v]]);
      const float gap = v == 0 ? 0.0f : max_length(ranges[order[v]].gap, previous_gap);
      previous_gap = ranges[order[v]].gap;
      run.x = min_x + advance + gap;
      if (!run.atomic) run.gap = gap;
      advance += gap + run.width;
      visual.push_back(std::move(run));
    }
    runs = std::move(visual);
    line.width = advance + beside_runs;
  }
  if (marks.empty()) return;

  // The marks among the runs by rule L2 too: each stands between the runs shown either side of it, at the right
  // edge of the gap between them when it faces left to right (the space before it is on its left), else at the
  // left edge.
  std::vector<std::uint8_t> item_levels;  // the runs', then the marks', in logical order
  std::vector<std::size_t> items;         // a run's index, or the run count plus a mark's
  std::size_t m = 0;
  for (std::size_t i = 0; i <= runs.size(); ++i) {
    for (; m < marks.size() && std::min(marks[m].before, runs.size()) <= i; ++m) {
      items.push_back(runs.size() + m);
      item_levels.push_back(levels[mark_at[m]]);
    }
    if (i == runs.size()) break;
    items.push_back(i);
    item_levels.push_back(run_levels[i]);
  }
  // Where each logical run now stands.
  std::vector<std::size_t> shown_at(runs.size());
  for (std::size_t v = 0; v < order.size(); ++v) shown_at[order[v]] = v;
  const std::vector<std::size_t> item_order = visual_order(item_levels);
  for (std::size_t v = 0; v < item_order.size(); ++v) {
    const std::size_t item = items[item_order[v]];
    if (item < runs.size()) continue;
    LineMark& mark = marks[item - runs.size()];
    const PositionedRun* left = nullptr;
    const PositionedRun* right = nullptr;
    for (std::size_t u = v; u-- > 0;) {
      if (items[item_order[u]] < runs.size()) {
        left = &runs[shown_at[items[item_order[u]]]];
        break;
      }
    }
    for (std::size_t u = v + 1; u < item_order.size(); ++u) {
      if (items[item_order[u]] < runs.size()) {
        right = &runs[shown_at[items[item_order[u]]]];
        break;
      }
    }
    mark.right_to_left = levels[mark_at[item - runs.size()]] % 2 == 1;
    const std::optional<float> gap_left = left ? std::optional(left->x + left->width) : std::nullopt;
    const std::optional<float> gap_right = right ? std::optional(right->x) : std::nullopt;
    mark.x = mark.right_to_left ? gap_left.value_or(gap_right.value_or(mark.x))
                                : gap_right.value_or(gap_left.value_or(mark.x));
  }
}

}  // namespace morva::web
