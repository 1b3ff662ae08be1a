#include "morva-web/layout/inline/text_lines.h"

#include <algorithm>
#include <cmath>

#include "morva-base/utf8.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/inline/line_breaking.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {

void RunExtents::add(const LineRun& run) {
  ascent = max_length(ascent, run.ascent);
  descent = max_length(descent, run.descent);
  line_gap = max_length(line_gap, run.line_gap);
  tallest_single = max_length(tallest_single, run.ascent + run.descent);
  has_text = has_text || !run.atomic;
}

namespace {

float unstrutted_height(const RunExtents& e) {
  return e.has_text ? e.ascent + e.descent + e.line_gap : e.tallest_single;
}

}  // namespace

bool may_break_within_words(const css::ComputedStyle& style) {
  return style.text.overflow_wrap != css::OverflowWrap::Normal || style.text.word_break == css::WordBreak::BreakAll ||
         style.text.word_break == css::WordBreak::BreakWord;
}

LineRun text_run(std::string text, float gap, float width, NodeId node_id, const std::vector<NodeId>& inline_ids,
                 const LineMetrics& metrics) {
  LineRun run;
  run.inline_ids = inline_ids;
  run.text = std::move(text);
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
    const float baseline = max_length(strut_->ascent, e.ascent);
    line.baseline = baseline;
    line.height = baseline + max_length(strut_->descent, e.descent) + max_length(strut_->line_gap, e.line_gap);
  } else {
    line.height = unstrutted_height(e);
  }
  line.runs = std::move(current_);
  current_.clear();
  finished_height_ += line.height;
  lines_.push_back(std::move(line));
  line_width_ = 0.0f;
}

void LineBuilder::append_run(LineRun run) {
  line_width_ += (run.atomic ? 0.0f : run.gap) + run.left_offset + run.width + run.right_offset;
  extents_.add(run);
  current_.push_back(std::move(run));
}

void LineBuilder::break_preformatted_line(NodeId node_id, const std::vector<NodeId>& inline_ids,
                                          const LineMetrics& metrics) {
  if (current_.empty()) append_run(blank_run(node_id, inline_ids, metrics));
  finish_line();
}

void LineBuilder::append_unwrapped_text(std::string text, float width, NodeId node_id,
                                        const std::vector<NodeId>& inline_ids, const LineMetrics& metrics) {
  append_run(text_run(std::move(text), new_run_gap(), width, node_id, inline_ids, metrics));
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
    append_run(text_run(std::string(word.substr(0, fit.bytes)), 0.0f, fit.width, node_id, inline_ids, metrics));
    line_width_ = fit.width;
    finish_line();
    word.remove_prefix(fit.bytes);
  }
  gap_state = GapState::LineStart;
}

std::vector<TextLine> build_text_lines(NodeId node_id, std::string_view text, const css::ComputedStyle& style,
                                       float max_width, const TextMeasurer& measurer) {
  if (text.empty()) return {};
  const PreparedText item = prepare_text_run({}, node_id, text, style, measurer);
  if (item.all_whitespace && !item.preserve_spaces) return {};
  const LineMetrics metrics{item.ascent, item.descent, item.line_gap};
  const std::vector<NodeId> no_ids;
  LineBuilder builder;

  if (style.text.white_space == css::WhiteSpace::Pre) {
    std::string_view rest = item.transformed_text;
    while (true) {
      const std::size_t feed = rest.find('\n');
      const std::string_view piece = rest.substr(0, feed);
      if (!piece.empty()) {
        builder.append_run(text_run(std::string(piece), 0.0f, measurer.measure_text_for_layout(piece, style),
                                    node_id, no_ids, metrics));
      }
      if (feed == std::string_view::npos) break;
      // Each line feed ends a line, an empty one too; after the last one no line begins.
      builder.break_preformatted_line(node_id, no_ids, metrics);
      rest.remove_prefix(feed + 1);
    }
    builder.finish_line();
    return builder.take_lines();
  }

  if (item.no_wrap) {
    if (!item.collapsed_text.empty()) {
      builder.append_unwrapped_text(item.collapsed_text, measurer.measure_text_for_layout(item.collapsed_text, style),
                                    node_id, no_ids, metrics);
    }
    builder.finish_line();
    return builder.take_lines();
  }

  const float effective = max_length(max_width, kMinLineWidth);
  const bool may_break_words = may_break_within_words(style);
  WordSegmentIterator segments(item.collapsed_text, style.text.word_break);
  while (const std::optional<WordSegment> segment = segments.next_word_segment()) {
    const float width = measurer.measure_text_for_layout(segment->text, style);
    if (builder.line_has_runs() &&
        builder.line_width() + builder.new_run_gap() + width > effective + kFitTolerance) {
      builder.finish_line();
      builder.gap_state = LineBuilder::GapState::LineStart;
    }
    if (!builder.line_has_runs() && width > effective + kFitTolerance && may_break_words) {
      builder.break_word_to_fit(segment->text, style, measurer, effective, node_id, no_ids, metrics);
      continue;
    }
    builder.append_run(text_run(std::string(segment->text), builder.new_run_gap(), width, node_id, no_ids, metrics));
    if (segment->ends_word && segments.has_next()) {
      builder.pending_gap = item.space_width;
      builder.gap_state = LineBuilder::GapState::SpacePending;
    } else {
      builder.gap_state = LineBuilder::GapState::LineStart;
    }
  }
  builder.finish_line();
  return builder.take_lines();
}

std::vector<PositionedTextFragment> position_text_lines(NodeId node_id, std::string_view text,
                                                        const css::ComputedStyle& style, float max_width,
                                                        const TextMeasurer& measurer) {
  std::vector<PositionedTextFragment> fragments;
  float y = 0.0f;
  for (TextLine& line : build_text_lines(node_id, text, style, max_width, measurer)) {
    const float slack = max_length(max_width - line.width, 0.0f);
    float x = 0.0f;
    switch (style.text.align) {
      case css::TextAlign::End:
      case css::TextAlign::Right: x = slack; break;
      case css::TextAlign::Center: x = slack * 0.5f; break;
      default: break;
    }
    for (LineRun& run : line.runs) {
      if (run.blank) continue;
      fragments.push_back({x + run.gap, y, run.width, run.gap, std::move(run.text)});
      x += run.gap + run.width;
    }
    y += line.height;
  }
  return fragments;
}

}  // namespace morva::web
