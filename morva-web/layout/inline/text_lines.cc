#include "morva-web/layout/inline/text_lines.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "morva-base/utf8.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/inline/line_breaking.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {

void RunExtents::add(const LineRun& run) {
  if (run.line_edge != LineEdge::None) {
    // Such a box stays out of the baseline's reckoning: the line is only at least as tall as it.
    const float height = run.ascent + run.descent;
    edge_aligned = max_length(edge_aligned, height);
    if (run.line_edge == LineEdge::Top) {
      top_aligned = max_length(top_aligned, height);
    } else {
      bottom_aligned = max_length(bottom_aligned, height);
    }
    return;
  }
  ascent = max_length(ascent, run.ascent);
  descent = max_length(descent, run.descent);
  line_gap = max_length(line_gap, run.line_gap);
  tallest_single = max_length(tallest_single, run.ascent + run.descent);
  has_text = has_text || !run.atomic;
}

namespace {

float unstrutted_height(const RunExtents& e) {
  return max_length(e.has_text ? e.ascent + e.descent + e.line_gap : e.tallest_single, e.edge_aligned);
}

}  // namespace

bool may_break_within_words(const css::ComputedStyle& style) {
  return style.text.overflow_wrap != css::OverflowWrap::Normal || style.text.word_break == css::WordBreak::BreakAll ||
         style.text.word_break == css::WordBreak::BreakWord;
}

LineRun text_run(std::string_view text, float gap, float width, NodeId node_id, const std::vector<NodeId>& inline_ids,
                 const LineMetrics& metrics) {
  LineRun run;
  run.inline_ids = inline_ids;
  run.text = base::SharedText(text);
  run.gap = gap;
  run.node_id = node_id;
  run.width = width;
  run.ascent = metrics.ascent;
  run.descent = metrics.descent;
  run.line_gap = metrics.line_gap;
  run.height = metrics.ascent + metrics.descent + metrics.line_gap;
  return run;
}

LineRun blank_run(NodeId node_id, const std::vector<NodeId>& inline_ids, const LineMetrics& metrics) {
  LineRun run = text_run({}, 0.0f, 0.0f, node_id, inline_ids, metrics);
  run.blank = true;
  return run;
}

float LineBuilder::current_height() const {
  if (current_.empty()) return 0.0f;
  return unstrutted_height(extents_);
}

void LineBuilder::finish_line() {
  if (current_.empty()) return;
  const RunExtents e = extents_;
  extents_ = {};
  TextLine line;
  line.width = line_width_;
  if (strut_) {
    // A box aligned with the top edge taller than the line so far makes it taller below the baseline, one
    // aligned with the bottom edge above it; the tallest of them goes first (the reference browser's lines).
    float above = max_length(strut_->ascent, e.ascent);
    float below = max_length(strut_->descent, e.descent) + max_length(strut_->line_gap, e.line_gap);
    const auto grow = [&](float aligned, bool at_top) {
      const float extra = aligned - (above + below);
      if (!(extra > 0.0f)) return;
      (at_top ? below : above) += extra;
    };
    const bool bottom_first = e.bottom_aligned > e.top_aligned;
    grow(bottom_first ? e.bottom_aligned : e.top_aligned, !bottom_first);
    grow(bottom_first ? e.top_aligned : e.bottom_aligned, bottom_first);
    line.baseline = above;
    line.height = above + below;
  } else {
    line.height = unstrutted_height(e);
  }
  line.runs = std::move(current_);
  finished_height_ += line.height;
  line_width_ = 0.0f;
  sink_(line);
  // A sink that left the runs hands their buffer back to the next line, which then grows it no more.
  current_ = std::move(line.runs);
  current_.clear();
}

void LineBuilder::append_run(LineRun run) {
  line_width_ += (run.atomic ? 0.0f : run.gap) + run.left_offset + run.width + run.right_offset;
  extents_.add(run);
  current_.push_back(std::move(run));
}

std::size_t LineBuilder::joined_tail() const {
  if (current_.empty()) return 0;
  std::size_t count = 1;
  while (count < current_.size() && current_[current_.size() - count].joins_previous) ++count;
  return count;
}

void LineBuilder::finish_line_before_last(std::size_t count) {
  count = std::min(count, current_.size());
  std::vector<LineRun> tail(std::make_move_iterator(current_.end() - static_cast<std::ptrdiff_t>(count)),
                            std::make_move_iterator(current_.end()));
  current_.erase(current_.end() - static_cast<std::ptrdiff_t>(count), current_.end());
  extents_ = {};
  for (const LineRun& run : current_) extents_.add(run);
  for (const LineRun& run : tail) {
    line_width_ -= (run.atomic ? 0.0f : run.gap) + run.left_offset + run.width + run.right_offset;
  }
  finish_line();
  // The first of them follows the opportunity the line now ends at, so it starts the new line with no gap.
  if (!tail.empty()) {
    LineRun& front = tail.front();
    if (front.atomic) front.left_offset -= front.gap;  // a box's gap is part of its left offset
    front.gap = 0.0f;
    front.joins_previous = false;
    front.space = {};
  }
  for (LineRun& run : tail) append_run(std::move(run));
}

void LineBuilder::break_preformatted_line(NodeId node_id, const std::vector<NodeId>& inline_ids,
                                          const LineMetrics& metrics) {
  if (current_.empty()) append_run(blank_run(node_id, inline_ids, metrics));
  finish_line();
}

void LineBuilder::append_unwrapped_text(std::string text, float width, NodeId node_id,
                                        const std::vector<NodeId>& inline_ids, const LineMetrics& metrics) {
  append_run(text_run(text, new_run_gap(), width, node_id, inline_ids, metrics));
}

void LineBuilder::break_word_to_fit(std::string_view word, const css::ComputedStyle& style,
                                    const TextMeasurer& measurer, float effective_width, NodeId node_id,
                                    const std::vector<NodeId>& inline_ids, const LineMetrics& metrics) {
  while (!word.empty()) {
    TextPrefixFit fit = measurer.fit_text_prefix(word, style, effective_width);
    if (fit.bytes == 0) {
      fit.bytes = base::decode_utf8_at(word, 0).length;
      fit.width = measurer.measure_text_for_layout(word.substr(0, fit.bytes), style);
    }
    fit.bytes = std::min(fit.bytes, word.size());
    append_run(text_run(word.substr(0, fit.bytes), 0.0f, fit.width, node_id, inline_ids, metrics));
    line_width_ = fit.width;
    finish_line();
    word.remove_prefix(fit.bytes);
  }
  gap_state = GapState::LineStart;
}

namespace {

// Whether the text holds a character that the bidi algorithm can move: a right-to-left letter, an Arabic
// number or an embedding, override or isolate control. Every such character is at U+0590 or above, whose
// UTF-8 lead bytes are 0xD6 and up, so most texts are passed over a byte at a time.
bool may_be_reordered(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) < 0xD6) continue;
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    switch (u_charDirection(static_cast<UChar32>(c.code_point))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_ARABIC_NUMBER:
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_POP_DIRECTIONAL_FORMAT:
      case U_LEFT_TO_RIGHT_ISOLATE:
      case U_RIGHT_TO_LEFT_ISOLATE:
      case U_FIRST_STRONG_ISOLATE:
      case U_POP_DIRECTIONAL_ISOLATE: return true;
      default: break;
    }
    at += c.length - 1;
  }
  return false;
}

}  // namespace

void TextRunJoiner::add(float x, float y, float width, float space_before, std::string_view text) {
  if (join(x, y, width, space_before, text)) return;
  // The run's text is its piece until another joins it: one unbroken word of megabytes is copied once, not into
  // the working text and then again into the run.
  start(x, y, width, space_before, text).text = base::SharedText(text);
}

void TextRunJoiner::add(float x, float y, float width, float space_before, const base::SharedText& text) {
  if (join(x, y, width, space_before, text.view())) return;
  start(x, y, width, space_before, text.view()).text = text;
}

void TextRunJoiner::add(const PositionedTextFragment& piece) {
  if (join(piece.x, piece.y, piece.width, piece.space_before, piece.text)) return;
  start(piece.x, piece.y, piece.width, piece.space_before, piece.text).text = piece.text;
}

bool TextRunJoiner::join(float x, float y, float width, float space_before, std::string_view text) {
  // Pieces come in visual order: right-to-left words joined into one text would be put in order a second time
  // when the text is shaped, so a piece that the bidi algorithm can move stays a run of its own.
  if (!open_ || !joinable_ || may_be_reordered(text)) return false;
  PositionedTextFragment& run = runs_->back();
  if (!(std::fabs(y - run.y) <= 0.5f && x + 0.5f >= run.x + run.width)) return false;
  if (!pending_holds_text_) {
    pending_.assign(run.text.view());
    pending_holds_text_ = true;
  }
  if (space_before > 0.0f && !pending_.empty() &&
      !base::is_unicode_white_space(base::decode_utf8_before(pending_, pending_.size()).code_point)) {
    pending_.push_back(' ');
  }
  pending_.append(text);
  run.width = max_length(run.width, x + width - run.x);
  return true;
}

PositionedTextFragment& TextRunJoiner::start(float x, float y, float width, float space_before,
                                             std::string_view text) {
  finish();
  open_ = true;
  joinable_ = !may_be_reordered(text);
  return runs_->emplace_back(PositionedTextFragment{x, y, width, space_before, {}});
}

void TextRunJoiner::finish() {
  // Copied at its own length; the working text keeps its room for the next run.
  if (open_ && pending_holds_text_) runs_->back().text = base::SharedText(std::string_view(pending_));
  pending_.clear();
  // The room a line of a few hundred words needs is kept; that of one long joined line is not.
  constexpr std::size_t kKeptRoom = 64 * 1024;
  if (pending_.capacity() > kKeptRoom) std::string().swap(pending_);
  pending_holds_text_ = false;
  open_ = false;
}

void for_each_text_line(NodeId node_id, std::string_view text, const css::ComputedStyle& style, float max_width,
                        const TextMeasurer& measurer, LineSink visit) {
  if (text.empty()) return;
  const PreparedText item = prepare_text_run({}, node_id, text, style, measurer);
  if (item.all_whitespace && !item.preserve_spaces) return;
  const LineMetrics metrics{item.ascent, item.descent, item.line_gap};
  const std::vector<NodeId> no_ids;
  LineBuilder builder(std::nullopt, visit);

  if (style.text.white_space == css::WhiteSpace::Pre) {
    std::string_view rest = item.transformed_text();
    while (true) {
      const std::size_t feed = rest.find('\n');
      const std::string_view piece = rest.substr(0, feed);
      if (!piece.empty()) {
        builder.append_run(text_run(piece, 0.0f, measurer.measure_text_for_layout(piece, style),
                                    node_id, no_ids, piece_line_metrics(item, piece, measurer)));
      }
      if (feed == std::string_view::npos) break;
      // Each line feed ends a line, an empty one too; after the last one no line begins.
      builder.break_preformatted_line(node_id, no_ids, metrics);
      rest.remove_prefix(feed + 1);
    }
    builder.finish_line();
    return;
  }

  if (item.no_wrap) {
    if (!item.collapsed_text().empty()) {
      builder.append_unwrapped_text(std::string(item.collapsed_text()),
                                    measurer.measure_text_for_layout(item.collapsed_text(), style), node_id, no_ids,
                                    piece_line_metrics(item, item.collapsed_text(), measurer));
    }
    builder.finish_line();
    return;
  }

  const float effective = max_length(max_width, kMinLineWidth);
  const bool may_break_words = may_break_within_words(style);
  WordSegmentIterator segments(item.collapsed_text(), style.text.word_break);
  while (const std::optional<WordSegment> segment = segments.next_word_segment()) {
    const float width = measurer.measure_text_for_layout(segment->text, style);
    if (builder.line_has_runs() &&
        builder.line_width() + builder.new_run_gap() + width > effective + kFitTolerance) {
      builder.finish_line();
      builder.gap_state = LineBuilder::GapState::LineStart;
    }
    if (!builder.line_has_runs() && width > effective + kFitTolerance && may_break_words) {
      builder.break_word_to_fit(segment->text, style, measurer, effective, node_id, no_ids,
                                piece_line_metrics(item, segment->text, measurer));
      continue;
    }
    builder.append_run(text_run(segment->text, builder.new_run_gap(), width, node_id, no_ids,
                                piece_line_metrics(item, segment->text, measurer)));
    if (segment->ends_word && segments.has_next()) {
      builder.pending_gap = item.space_width;
      builder.gap_state = LineBuilder::GapState::SpacePending;
    } else {
      builder.gap_state = LineBuilder::GapState::LineStart;
    }
  }
  builder.finish_line();
}

std::vector<TextLine> build_text_lines(NodeId node_id, std::string_view text, const css::ComputedStyle& style,
                                       float max_width, const TextMeasurer& measurer) {
  std::vector<TextLine> lines;
  for_each_text_line(node_id, text, style, max_width, measurer,
                     [&lines](TextLine& line) { lines.push_back(std::move(line)); });
  return lines;
}

float text_lines_height(NodeId node_id, std::string_view text, const css::ComputedStyle& style, float max_width,
                        const TextMeasurer& measurer) {
  float height = 0.0f;
  for_each_text_line(node_id, text, style, max_width, measurer,
                     [&height](const TextLine& line) { height += line.height; });
  return height;
}

std::vector<PositionedTextFragment> position_text_lines(NodeId node_id, std::string_view text,
                                                        const css::ComputedStyle& style, float max_width,
                                                        const TextMeasurer& measurer) {
  std::vector<PositionedTextFragment> fragments;
  TextRunJoiner runs(fragments);
  float y = 0.0f;
  for_each_text_line(node_id, text, style, max_width, measurer, [&](const TextLine& line) {
    const float slack = max_length(max_width - line.width, 0.0f);
    float x = 0.0f;
    switch (style.text.align) {
      case css::TextAlign::End:
      case css::TextAlign::Right: x = slack; break;
      case css::TextAlign::Center: x = slack * 0.5f; break;
      default: break;
    }
    for (const LineRun& run : line.runs) {
      if (run.blank) continue;
      runs.add(x + run.gap, y, run.width, run.gap, run.text);
      x += run.gap + run.width;
    }
    y += line.height;
  });
  runs.finish();
  return fragments;
}

}  // namespace morva::web
