#include "morva-web/layout/inline/line_flow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-web/layout/box_metrics.h"
#include "morva-web/layout/inline/bidi_reorder.h"
#include "morva-web/layout/inline/inline_items.h"
#include "morva-web/layout/inline/line_breaking.h"
#include "morva-web/layout/layout_scratch.h"
#include "morva-web/layout/relative_insets.h"
#include "morva-web/layout/text_preparation.h"

namespace morva::web {

void union_node_rect(NodeBoxes& boxes, NodeId id, const NodeBoxes::Box& box) {
  const auto [it, inserted] = boxes.boxes.try_emplace(id, box);
  if (inserted) return;
  // A comparison with a NaN is false, which keeps the stored side.
  NodeBoxes::Box& stored = it->second;
  if (box.left < stored.left) stored.left = box.left;
  if (box.top < stored.top) stored.top = box.top;
  if (box.right > stored.right) stored.right = box.right;
  if (box.bottom > stored.bottom) stored.bottom = box.bottom;
}

namespace {

using GapState = LineBuilder::GapState;

// U+FFFC, which stands for an atomic inline box where line breaking looks at the text around it.
constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";

// What receives each line once it is placed: its runs have their x and their y within the line set.
using PlacedLineSink = LineCallback<PositionedLine>;

// Where a positioned box met among the items stands: x in the container's content box, y from the top of the
// first line.
struct LineAnchor {
  NodeId node_id = 0;
  float x = 0.0f;
  float y = 0.0f;
  bool right_to_left = false;  // it stands in right-to-left text: the box ends at x
  // Where the pen stood when the box was met: x and y for one that was inline-level, but for a block-level one
  // the place on its line, not below it.
  float pen_x = 0.0f;
  float pen_y = 0.0f;
};

float alignment_shift(css::TextAlign align, bool rtl, float slack);

class LineFlow {
 public:
  LineFlow(float available_width, const TextMeasurer& measurer, float cursor, const std::vector<PlacedFloat>& floats,
           const css::ComputedStyle& paragraph, bool rtl, const InlineRunFrame& frame, PlacedLineSink placed,
           std::vector<LineAnchor>& anchors)
      : available_(available_width), measurer_(measurer), cursor_(cursor), floats_(floats),
        strut_(used_line_metrics(paragraph, measurer)),
        strut_height_(strut_.ascent + strut_.descent + strut_.line_gap),
        builder_(strut_, *this), rtl_(rtl), align_(paragraph.text.align), indent_(frame.first_line_indent),
        placer_(frame.floats), placed_(placed), anchors_(anchors) {
    // The first line's indent takes room as its first piece would: it counts in the line's width, before the
    // line's content in left-to-right text and after it in right-to-left text.
    builder_.start_line_at(indent_);
  }
  // The line builder calls back into the flow it belongs to.
  LineFlow(const LineFlow&) = delete;
  LineFlow& operator=(const LineFlow&) = delete;

  // The line builder's sink: each finished line is placed.
  void operator()(TextLine& line) { position_line(line); }

  // Breaks the items into lines, each handed on as soon as it is finished and placed, so that only one line's
  // runs are held at a time.
  void build_lines(std::vector<InlineItem>& items) {
    for (InlineItem& item : items) {
      std::visit([&](auto& value) { place(value); }, item);
    }
    finish_line();
    // Positioned boxes after the last line's content, or in a run that made no line, stand where the next line
    // would start: at its right end in right-to-left text, where those met inline end.
    const float indent = lines_placed_ == 0 ? indent_ : 0.0f;
    for (const PendingAnchor& pending : pending_anchors_) {
      const bool from_right = rtl_ && !pending.block_level;
      const float x = from_right ? available_ - indent : (rtl_ ? 0.0f : indent);
      anchors_.push_back({pending.node_id, x, next_y_, from_right, x, next_y_});
    }
    pending_anchors_.clear();
  }

 private:
  // Places a finished line below the lines before it (the floats placed so far do not reach into the lines
  // still to come) and hands it on.
  void position_line(TextLine& line) {
    const Limits limits = limits_for(cursor_ + next_y_, line.height);
    const float x0 = limits.right > limits.left ? limits.left : 0.0f;
    const float baseline = line.baseline.value_or(0.0f);
    PositionedLine out;
    out.y = next_y_;
    out.height = line.height;
    out.width = line.width;
    out.baseline = baseline;
    float advance = lines_placed_ == 0 && !rtl_ ? indent_ : 0.0f;
    // The positioned boxes met before each run, and those after the line's last one. Those on the line stand
    // among its runs, which the line's sink puts into visual order: they are marks on the line until then.
    std::size_t anchor = 0;
    const auto place_anchors = [&](std::size_t runs_before) {
      for (; anchor < pending_anchors_.size() && pending_anchors_[anchor].runs_before <= runs_before; ++anchor) {
        const PendingAnchor& pending = pending_anchors_[anchor];
        // At the line's end the space before the box hangs, and the box with it.
        const float gap = runs_before < line.runs.size() ? pending.gap : 0.0f;
        if (pending.block_level) {
          anchors_.push_back({pending.node_id, 0.0f, runs_before > 0 ? next_y_ + line.height : next_y_, false,
                              x0 + advance + gap, next_y_});
        }
        out.marks.push_back({runs_before, x0 + advance + gap, false, pending.node_id, pending.block_level,
                             pending.block_level ? anchors_.size() - 1 : 0});
      }
    };
    for (std::size_t index = 0; index < line.runs.size(); ++index) {
      place_anchors(index);
      LineRun& run = line.runs[index];
      if (!run.atomic) advance += run.gap;
      advance += run.left_offset;
      run.x = x0 + advance;
      switch (run.line_edge) {
        case LineEdge::None: run.y_offset = run.vertical_offset + baseline - run.ascent; break;
        case LineEdge::Top: run.y_offset = run.vertical_offset; break;
        case LineEdge::Bottom: run.y_offset = run.vertical_offset + line.height - (run.ascent + run.descent); break;
      }
      advance += run.width + run.right_offset;
    }
    place_anchors(line.runs.size());
    // Boxes met after runs that moved on to the next line count those runs no more.
    pending_anchors_.erase(pending_anchors_.begin(), pending_anchors_.begin() + static_cast<std::ptrdiff_t>(anchor));
    for (PendingAnchor& pending : pending_anchors_) pending.runs_before -= line.runs.size();
    out.runs = std::move(line.runs);
    ++lines_placed_;
    next_y_ += line.height;
    placed_(out);
    for (const LineMark& mark : out.marks) {
      if (!mark.pen_only) {
        anchors_.push_back({mark.node_id, mark.x, out.y, mark.right_to_left, mark.x, out.y});
        continue;
      }
      // The pen in visual order, once the line is reordered and aligned.
      anchors_[mark.anchor].pen_x = mark.x;
    }
    // The placed line's runs are read, not kept: their buffer goes back for the next line.
    line.runs = std::move(out.runs);
  }

  struct Limits {
    float left = 0.0f;
    float right = 0.0f;
  };

  // The room beside the floats that overlap the band [top, top + height).
  Limits limits_for(float top, float height) const {
    Limits limits{0.0f, available_};
    const float bottom = top + height;
    for (const PlacedFloat& f : floats_) {
      if (!(f.y < bottom && f.y + f.height > top)) continue;
      if (f.side == FloatSide::Left) limits.left = max_length(limits.left, f.x + f.width);
      if (f.side == FloatSide::Right) limits.right = min_length(limits.right, f.x);
    }
    return limits;
  }

  // The current line's width beside the floats, were an item of `item_height` placed on it.
  float line_room(float item_height) const {
    const float top = cursor_ + builder_.finished_height();
    const float height =
        max_length(max_length(builder_.current_height(), item_height), max_length(strut_height_, 1.0f));
    const Limits limits = limits_for(top, height);
    return max_length(limits.right - limits.left, kMinLineWidth);
  }

  bool fits(float advance, float room) const {
    return builder_.line_width() + builder_.new_run_gap() + advance <= room + kFitTolerance;
  }

  // Ends the current line; the floats that found no room on it go below it.
  void finish_line() {
    builder_.finish_line();
    place_floats_below_line();
  }

  void place_floats_below_line() {
    if (!builder_.line_has_runs()) place_deferred_floats();
  }

  void place_deferred_floats() {
    if (deferred_floats_.empty()) return;
    const float top = cursor_ + builder_.finished_height();
    for (const NodeId id : deferred_floats_) placer_->place(id, top);
    deferred_floats_.clear();
  }

  // A collapsible space of `text` between pieces; `breaks` says whether a line may end at it (it is not nowrap
  // text's). Of a run of such spaces the first stays: it belongs to the inline elements around its text.
  void take_space(const PreparedText& text, bool breaks = true) {
    if (!builder_.line_has_runs()) return;
    if (builder_.gap_state == GapState::SpacePending) {
      pending_space_breaks_ = pending_space_breaks_ || breaks;
      return;
    }
    const float edges = builder_.gap_state == GapState::EdgePending ? builder_.pending_gap : 0.0f;
    builder_.pending_gap = edges + text.space_width;
    builder_.gap_state = GapState::SpacePending;
    start_edges_after_space_ = 0.0f;
    pending_space_breaks_ = breaks;
    space_owner_ = {text.context_ids, edges, text.space_width};
  }

  // A run placed after the pending space on the same line carries it, so that the inline elements the space
  // belongs to reach over it.
  void carry_space(LineRun& run) {
    if (builder_.gap_state == GapState::SpacePending && builder_.line_has_runs() && !space_owner_.ids.empty()) {
      run.space = std::move(space_owner_);
    }
    space_owner_ = {};
  }

  // A float goes on the current line when the line leaves room for it (the line then shortens beside it), and
  // below the line otherwise.
  void place(InlineFloat& item) {
    if (placer_ == nullptr) return;
    const float width = placer_->margin_box_width(item.node_id);
    // Floats keep their order: one after a float waiting below the line waits too.
    const bool room = deferred_floats_.empty() &&
                      (!builder_.line_has_runs() || builder_.line_width() + width <= line_room(0.0f) + kFitTolerance);
    if (room) {
      placer_->place(item.node_id, cursor_ + builder_.finished_height());
    } else {
      deferred_floats_.push_back(item.node_id);
    }
  }

  // A positioned box takes no room: it stands after the runs the line holds so far, past the space and edges
  // waiting before the next one.
  void place(InlineOutOfFlow& item) {
    pending_anchors_.push_back({item.node_id, builder_.line_runs(), builder_.new_run_gap(), item.block_level});
  }

  void place(InlineEdge& edge) {
    if (edge.is_start && builder_.line_has_runs() && !fits(edge.width, line_room(0.0f))) {
      finish_line();
      builder_.pending_gap = edge.width;
      builder_.gap_state = GapState::EdgePending;
    } else if (builder_.gap_state == GapState::LineStart) {
      builder_.pending_gap = edge.width;
      builder_.gap_state = GapState::EdgePending;
    } else {
      // The start edges after a space open their elements' boxes: a line ending at that space leaves them to
      // the next line.
      if (edge.is_start && builder_.gap_state == GapState::SpacePending) start_edges_after_space_ += edge.width;
      builder_.pending_gap += edge.width;
    }
  }

  // An inline element with edges and nothing else is a piece as wide as its edges, with the line metrics of its
  // font: it moves to the next line when it does not fit, as a word would.
  void place(InlineEmptyBox& box) {
    const float height = box.metrics.ascent + box.metrics.descent + box.metrics.line_gap;
    if (builder_.line_has_runs() && !fits(box.width, line_room(height))) (void)break_before_piece(false);
    LineRun run = blank_run(box.node_id, box.inline_ids, box.metrics);
    run.gap = builder_.new_run_gap();
    run.width = box.width;
    carry_space(run);
    builder_.append_run(std::move(run));
    builder_.gap_state = GapState::LineStart;
  }

  // The break stands at the end of its line, after the content but not after a space it follows, and ends the
  // line; on an empty line it makes a line of its own.
  void place(InlineLineBreak& line_break) {
    builder_.append_run(blank_run(line_break.node_id, line_break.inline_ids, line_break.metrics));
    finish_line();
    builder_.gap_state = GapState::LineStart;
  }

  void place(AtomicInlineItem& box) {
    // The pending gap: the space and edges before the box, or at the start of a line the edges of the inline
    // elements the box opens (their padding stays before it).
    float gap = builder_.new_run_gap();
    // A box stands in the text as an object replacement character: no line ends between it and a closing
    // punctuation mark after it, or an opening one before it.
    const bool joined = joins_last_run(kObjectReplacement);
    const float carried = builder_.gap_state == GapState::SpacePending ? start_edges_after_space_ : 0.0f;
    builder_.gap_state = GapState::LineStart;
    const float piece = box.left_offset + box.width + box.right_offset;
    if (builder_.line_has_runs() && builder_.line_width() + gap + piece > line_room(box.height) + kFitTolerance &&
        break_before_piece(joined)) {
      // Of the gap, the start edges after the space the line ended at stay before the box.
      gap = carried;
    }
    LineRun run;
    run.inline_ids = std::move(box.inline_ids);
    run.atomic_results = std::move(box.results);
    run.atomic = true;
    run.node_id = box.node_id;
    run.width = box.width;
    run.height = box.height;
    run.gap = gap;  // folded into the left offset, as a box's advance counts it; kept to move the box to a line start
    run.left_offset = box.left_offset + gap;
    run.right_offset = box.right_offset;
    run.vertical_offset = box.vertical_offset;
    run.ascent = box.ascent;
    run.descent = box.descent;
    run.line_gap = box.line_gap;
    run.line_edge = box.line_edge;
    run.joins_previous = joined && builder_.line_has_runs();
    carry_space(run);
    builder_.append_run(std::move(run));
  }

  void place(PreparedText& text) {
    const css::ComputedStyle& style = *text.style;
    const LineMetrics metrics{text.ascent, text.descent, text.line_gap};
    if (style.text.white_space == css::WhiteSpace::PreLine) {
      place_pre_line(text, metrics);
      return;
    }
    if (text.all_whitespace && !text.preserve_spaces) {
      take_space(text, !text.no_wrap);
      return;
    }
    if (style.text.white_space == css::WhiteSpace::Pre) {
      std::string_view rest = text.transformed_text();
      bool first = true;
      bool made_run = false;
      while (true) {
        const std::size_t feed = rest.find('\n');
        const std::string_view piece = rest.substr(0, feed);
        // Each line feed ends a line, an empty one too; after the last one no line begins.
        if (!first) break_line_at_feed(text, metrics);
        if (!piece.empty()) {
          const float gap = first ? builder_.new_run_gap() : 0.0f;
          builder_.append_run(text_run(piece, gap, measurer_.measure_text_for_layout(piece, style),
                                       text.node_id, text.context_ids, piece_line_metrics(text, piece, measurer_)));
          made_run = true;
        }
        first = false;
        if (feed == std::string_view::npos) break;
        rest.remove_prefix(feed + 1);
      }
      if (made_run) builder_.gap_state = GapState::LineStart;
      return;
    }
    if (text.no_wrap) {
      place_unwrapped(text);
      return;
    }
    place_wrapping(text, text.collapsed_text(), text.starts_with_whitespace, text.ends_with_whitespace);
  }

  // Text that never wraps inside itself. The spaces at its ends collapse with those of the texts around it, as
  // between wrapping texts, so that a space at an inline element's edge counts once and a space at the end of a
  // line hangs; a line may still end at a space before it that belongs to wrapping text.
  void place_unwrapped(const PreparedText& text) {
    const bool may_break_before =
        builder_.line_has_runs() && builder_.gap_state == GapState::SpacePending && pending_space_breaks_;
    if (text.starts_with_whitespace) take_space(text, false);
    std::string_view body = text.collapsed_text();
    while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    if (!body.empty()) {
      const css::ComputedStyle& style = *text.style;
      const float width = measurer_.measure_text_for_layout(body, style);
      if (may_break_before && !fits(width, line_room(text.ascent + text.descent + text.line_gap))) {
        finish_line();
        builder_.gap_state = GapState::LineStart;
      }
      LineRun run = text_run(body, builder_.new_run_gap(), width, text.node_id, text.context_ids,
                             piece_line_metrics(text, body, measurer_));
      run.joins_previous = !text.starts_with_whitespace && joins_last_run(body) && builder_.line_has_runs();
      carry_space(run);
      builder_.append_run(std::move(run));
      builder_.gap_state = GapState::LineStart;
    }
    if (text.ends_with_whitespace) take_space(text, false);
  }

  // pre-line: each line feed ends a line (an empty one too); the spaces around a line feed go, and every other
  // run of spaces collapses to one as in normal text.
  void place_pre_line(const PreparedText& text, const LineMetrics& metrics) {
    std::string_view rest = text.transformed_text();
    for (bool first = true;; first = false) {
      const std::size_t feed = rest.find('\n');
      const std::string_view segment = rest.substr(0, feed);
      const bool last = feed == std::string_view::npos;
      if (!first) break_line_at_feed(text, metrics);
      const bool starts_with_space = !segment.empty() && is_layout_white_space(segment.front());
      const bool ends_with_space = !segment.empty() && is_layout_white_space(segment.back());
      place_wrapping(text, collapse_whitespace(segment), first && starts_with_space, last && ends_with_space);
      if (last) return;
      rest.remove_prefix(feed + 1);
    }
  }

  void break_line_at_feed(const PreparedText& text, const LineMetrics& metrics) {
    builder_.break_preformatted_line(text.node_id, text.context_ids, metrics);
    place_floats_below_line();
    builder_.gap_state = GapState::LineStart;
  }

  // Collapsed text broken at its spaces wherever the line runs out of room.
  void place_wrapping(const PreparedText& text, std::string_view collapsed, bool starts_with_whitespace,
                      bool ends_with_whitespace) {
    const css::ComputedStyle& style = *text.style;
    const float item_height = text.ascent + text.descent + text.line_gap;
    if (starts_with_whitespace) take_space(text);
    const bool may_break_words = may_break_within_words(style);
    WordSegmentIterator segments(collapsed, style.text.word_break);
    bool first = true;
    while (const std::optional<WordSegment> segment = segments.next_word_segment()) {
      const float width = measurer_.measure_text_for_layout(segment->text, style);
      // The text's first piece follows the text before it with nothing between: where the two give no break
      // opportunity, they move to the next line together.
      const bool joined = first && !starts_with_whitespace && joins_last_run(segment->text);
      first = false;
      float room = line_room(item_height);
      if (builder_.line_has_runs() && !fits(width, room)) {
        (void)break_before_piece(joined);
        room = line_room(item_height);
      }
      if (!builder_.line_has_runs() && width > room + kFitTolerance && may_break_words) {
        builder_.break_word_to_fit(segment->text, style, measurer_, room, text.node_id, text.context_ids,
                                   piece_line_metrics(text, segment->text, measurer_));
        continue;
      }
      LineRun run = text_run(segment->text, builder_.new_run_gap(), width, text.node_id,
                             text.context_ids, piece_line_metrics(text, segment->text, measurer_));
      run.joins_previous = joined && builder_.line_has_runs();
      carry_space(run);
      builder_.append_run(std::move(run));
      if (segment->ends_word && segments.has_next()) {
        // A space between two words of one text lies inside every element the text is in.
        builder_.pending_gap = text.space_width;
        builder_.gap_state = GapState::SpacePending;
        pending_space_breaks_ = true;
        start_edges_after_space_ = 0.0f;
      } else {
        builder_.gap_state = GapState::LineStart;
      }
    }
    if (ends_with_whitespace) take_space(text);
  }

  // Whether a piece set right after the current line's last run, with no space between, would be joined to it:
  // both text, and no break opportunity between them.
  bool joins_last_run(std::string_view piece) const {
    const LineRun* last = builder_.last_run();
    if (last == nullptr || last->blank || builder_.gap_state == GapState::SpacePending) return false;
    return !break_opportunity_between(last->atomic ? kObjectReplacement : std::string_view(last->text), piece);
  }

  // Ends the line before a piece that does not fit on it. A piece joined to the line's last runs takes them
  // along to the next line, unless they are the whole line (which then keeps them and the piece). True when the
  // line ended right before the piece, which then opens the next line with nothing before it but the start
  // edges of the elements it opens after the space the line ended at.
  bool break_before_piece(bool joined) {
    if (!joined) {
      const float carried = builder_.gap_state == GapState::SpacePending ? start_edges_after_space_ : 0.0f;
      finish_line();
      builder_.gap_state = GapState::LineStart;
      if (carried > 0.0f) {
        builder_.pending_gap = carried;
        builder_.gap_state = GapState::EdgePending;
      }
      return true;
    }
    const std::size_t tail = builder_.joined_tail();
    if (tail < builder_.line_runs()) finish_line_before_last(tail);
    return false;
  }

  // Finishes the line before its joined last runs, which open the next line; the floats that found no room on
  // the line go below it.
  void finish_line_before_last(std::size_t count) {
    builder_.finish_line_before_last(count);
    place_deferred_floats();
  }

  float available_;
  const TextMeasurer& measurer_;
  float cursor_;
  const std::vector<PlacedFloat>& floats_;
  LineMetrics strut_;
  float strut_height_;
  LineBuilder builder_;
  bool rtl_;
  css::TextAlign align_;
  float indent_;
  InlineFloatPlacer* placer_;
  PlacedLineSink placed_;
  std::vector<LineAnchor>& anchors_;
  // Positioned boxes met on the line being built, in order: how many of its runs come before each.
  struct PendingAnchor {
    NodeId node_id = 0;
    std::size_t runs_before = 0;
    float gap = 0.0f;
    bool block_level = false;
  };
  std::vector<PendingAnchor> pending_anchors_;
  std::size_t lines_placed_ = 0;
  bool pending_space_breaks_ = true;  // a line may end at the pending space
  float start_edges_after_space_ = 0.0f;  // of the pending gap, the inline elements' start edges after its space
  CollapsedSpace space_owner_;         // whom the pending space belongs to
  float next_y_ = 0.0f;  // the top of the next line, from the top of the first
  // Floats met on a line that left them no room, placed below it once it ends.
  std::vector<NodeId> deferred_floats_;
};

// The shift that aligns a line by text-align; the slack may be negative.
float alignment_shift(css::TextAlign align, bool rtl, float slack) {
  switch (align) {
    case css::TextAlign::Start:
    case css::TextAlign::Justify: return rtl ? slack : 0.0f;  // justify aligns like start, never stretches
    case css::TextAlign::End: return rtl ? 0.0f : slack;
    case css::TextAlign::Left: return 0.0f;
    case css::TextAlign::Right: return slack;
    case css::TextAlign::Center: return slack * 0.5f;
  }
  return 0.0f;
}

}  // namespace

bool flow_inline_run(const LayoutHost& host, std::span<const InlineEntry> entries, float origin_x, float origin_y,
                     float available_width, const TextMeasurer& measurer, LayoutMaps& maps, float& cursor,
                     const std::vector<PlacedFloat>& floats, const InlineRunFrame& frame) {
  LayoutScratch<std::vector<InlineItem>> items;
  LayoutScratch<std::vector<InlineEntry>> scratch_outermost;
  const std::vector<InlineEntry>& outermost = *scratch_outermost;
  outermost_entries(host, entries, *scratch_outermost);
  for (const InlineEntry& entry : outermost) {
    collect_inline_items(host, entry.kind, entry.node_id, {}, available_width, measurer, *items, &maps);
  }
  if (items->empty()) return false;

  const NodeId first = outermost.front().node_id;
  const css::ComputedStyle& paragraph = host.computed_style(host.parent_of(first).value_or(first));
  const bool horizontal = paragraph.writing_mode == css::WritingMode::HorizontalTb;
  const bool rtl = horizontal && paragraph.direction == css::Direction::Rtl;

  // Each node's box: the union of its pieces, for inline elements at any depth below them.
  LayoutScratch<NodeBoxes> scratch_boxes;
  NodeBoxes& boxes = *scratch_boxes;
  // Each text node's words joined into runs as they are placed, in the container's coordinates until the node's
  // box is known. A node's list restarts on its first word here: a container laid out again in the same pass
  // (flex and grid measure first) records its text once.
  LayoutScratch<NodeIdMap<TextRunJoiner>> scratch_runs;
  NodeIdMap<TextRunJoiner>& text_runs = *scratch_runs;
  std::uint32_t kept_lines = 0;
  float lines_bottom = 0.0f;
  const auto keep_line = [&](PositionedLine& line) {
    // Lines past the clamp are still laid out, so the floats among them are placed, but not kept; the positioned
    // boxes on them still stand where the line would.
    const bool kept = !paragraph.line_clamp || kept_lines < *paragraph.line_clamp;
    if (!kept && line.marks.empty()) return;
    if (horizontal) resolve_bidi_runs(line, rtl ? 1 : 0);
    const float shift = alignment_shift(paragraph.text.align, rtl, available_width - line.width);
    if (shift != 0.0f) {
      for (PositionedRun& run : line.runs) run.x += shift;
      for (LineMark& mark : line.marks) mark.x += shift;
    }
    if (!kept) return;
    ++kept_lines;
    lines_bottom = line.y + line.height;
    for (PositionedRun& placed : line.runs) {
      const float top = cursor + line.y + placed.y_offset;
      NodeBoxes::Box box{placed.x, top, placed.x + placed.width, top + placed.height};
      if (placed.blank) {
        // A break's box is its font's height on the baseline, without the leading of its line height.
        const LineMetrics font = measurer.line_metrics(host.computed_style(placed.node_id));
        const float baseline = top + placed.ascent;
        box.top = baseline - font.ascent;
        box.bottom = baseline + font.descent;
      }
      union_node_rect(boxes, placed.node_id, box);
      {
        // An inline element's box is its own font's height on its own baseline (the line's, moved by the
        // vertical-align of the element and of those around it), whatever the leading of its line height and
        // however tall or wherever aligned the atomic boxes inside it are; across, it covers their margins too.
        float baseline = cursor + line.y + line.baseline;
        const float left = placed.atomic ? box.left - (placed.left_offset - placed.gap) : box.left;
        const float right = placed.atomic ? box.right + placed.right_offset : box.right;
        for (NodeId id : placed.inline_ids) {
          const css::ComputedStyle& style = host.computed_style(id);
          if (const std::optional<NodeId> parent = host.parent_of(id)) {
            baseline -= inline_baseline_shift(style, host.computed_style(*parent), measurer);
          }
          const LineMetrics font = measurer.line_metrics(style);
          union_node_rect(boxes, id, {left, baseline - font.ascent, right, baseline + font.descent});
        }
      }
      if (!placed.space.ids.empty() && !rtl) {
        // The elements the space before the run belongs to reach over it, across the space alone.
        const float gap_start = placed.x - (placed.atomic ? placed.left_offset : placed.gap);
        const float space_left = gap_start + placed.space.offset;
        const float space_right = space_left + placed.space.width;
        for (NodeId id : placed.space.ids) {
          const auto found = boxes.boxes.find(id);
          if (found == boxes.boxes.end()) continue;
          found->second.left = min_length(found->second.left, space_left);
          found->second.right = max_length(found->second.right, space_right);
        }
      }
      if (placed.blank) continue;
      if (placed.atomic) {
        if (placed.atomic_results) {
          translate_layout_maps(*placed.atomic_results, origin_x + placed.x, origin_y + top);
          merge_layout_maps(maps, std::move(*placed.atomic_results));
        }
        continue;
      }
      auto [joiner, first_word] = text_runs.try_emplace(placed.node_id);
      if (first_word) {
        std::vector<PositionedTextFragment>& list = maps.text_fragments[placed.node_id];
        list.clear();
        joiner->second = TextRunJoiner(list);
      }
      joiner->second.add(placed.x, top, placed.width, placed.gap, placed.text);
    }
  };
  std::vector<LineAnchor> anchors;
  LineFlow flow(available_width, measurer, cursor, floats, paragraph, rtl, frame, keep_line, anchors);
  flow.build_lines(*items);
  items->clear();
  for (auto& [id, joiner] : text_runs) {
    joiner.finish();
    const NodeBoxes::Box& box = boxes.boxes.at(id);
    for (PositionedTextFragment& run : maps.text_fragments[id]) {
      run.x -= box.left;
      run.y -= box.top;
    }
  }

  for (const auto& [id, box] : boxes.boxes) {
    float parent_x = origin_x;
    float parent_y = origin_y;
    // Relative to the content origin of its parent's box when the parent has one in this run (the position
    // pass adds the parent's border and padding back), else to the container's content box.
    if (const std::optional<NodeId> parent = host.parent_of(id)) {
      if (const auto found = boxes.boxes.find(*parent); found != boxes.boxes.end()) {
        const BoxMetrics edges = resolve_box_metrics(host.computed_style(*parent), available_width);
        parent_x += found->second.left + edges.border.left + edges.padding.left;
        parent_y += found->second.top + edges.border.top + edges.padding.top;
      }
    }
    const css::ComputedStyle& style = host.computed_style(id);
    Rect rect{origin_x + box.left, origin_y + box.top, box.right - box.left, box.bottom - box.top};
    if (style.position == css::PositionKind::Relative) {
      // A relatively positioned inline box moves by its insets, its content with it; the lines stay as they are.
      // Percentages of the height have no definite basis inside a line.
      const auto [dx, dy] = relative_shift(style, available_width, false, 0.0f);
      rect.x += dx;
      rect.y += dy;
      if (auto offsets = resolve_relative_insets(style, available_width, false, 0.0f)) {
        maps.relative_offsets.insert_or_assign(id, *offsets);
      }
    }
    record_box(maps, id, parent_x, parent_y, rect, resolve_box_metrics(style, available_width), style);
  }

  // A positioned box's static position is kept from the content origin of its nearest enclosing inline element
  // that has a box in this run, else of the container's content box. The enclosing inline elements without a
  // box (nothing in them but positioned boxes) are passed through, and each keeps where the pen stood at the first
  // positioned box met in it, from the same origin: where it would be, were it a containing block.
  std::vector<NodeId> placed_boxless;
  for (const LineAnchor& anchor : anchors) {
    float x = anchor.x;
    float y = cursor + anchor.y;
    float pen_x = anchor.pen_x;
    float pen_y = cursor + anchor.pen_y;
    std::optional<NodeId> parent = host.parent_of(anchor.node_id);
    std::vector<NodeId> boxless;
    while (parent && !boxes.boxes.contains(*parent)) {
      const css::Display display = host.computed_style(*parent).display;
      if (display != css::Display::Inline && display != css::Display::Contents) break;
      boxless.push_back(*parent);
      parent = host.parent_of(*parent);
    }
    if (parent) {
      if (const auto found = boxes.boxes.find(*parent); found != boxes.boxes.end()) {
        const BoxMetrics edges = resolve_box_metrics(host.computed_style(*parent), available_width);
        const float dx = found->second.left + edges.border.left + edges.padding.left;
        const float dy = found->second.top + edges.border.top + edges.padding.top;
        x -= dx;
        y -= dy;
        pen_x -= dx;
        pen_y -= dy;
      }
    }
    maps.static_positions.insert_or_assign(anchor.node_id, StaticPosition{x, y, anchor.right_to_left});
    for (NodeId id : boxless) {
      if (std::find(placed_boxless.begin(), placed_boxless.end(), id) != placed_boxless.end()) continue;
      placed_boxless.push_back(id);
      maps.static_positions.insert_or_assign(id, StaticPosition{pen_x, pen_y, anchor.right_to_left});
    }
  }

  if (kept_lines == 0) return false;
  cursor += lines_bottom;
  return true;
}

}  // namespace morva::web
