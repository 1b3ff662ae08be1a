// One text node broken into lines for a width: the lines grid and flex items measure, and the positioned text
// fragments they record once the width is final. Line flow shares the line records and the line-building
// steps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "morva-base/shared_text.h"
#include "morva-css/computed_style.h"
#include "morva-web/layout/size_pass_output.h"
#include "morva-web/layout/text_measurer.h"

namespace morva::web {

// A piece fits when the line with it is at most this much wider than the room.
inline constexpr float kFitTolerance = 0.5f;
// A line is never narrower than this.
inline constexpr float kMinLineWidth = 1.0f;

// The collapsible space before a run that belongs to other inline elements than the run's (the trailing space
// of an element's text, or the leading space of an element after text with none): where it lies in the run's
// gap, and the elements it belongs to.
struct CollapsedSpace {
  std::vector<NodeId> ids;
  float offset = 0.0f;  // from the start of the gap (the edges before the space)
  float width = 0.0f;
};

// One piece on a line: a text run, or an atomic inline box with its laid-out content.
// Where a box stands on its line: on the baseline (its ascent and descent say how), or against the line box's
// top or bottom edge (vertical-align top and bottom), out of the baseline's reckoning.
enum class LineEdge : std::uint8_t { None, Top, Bottom };

struct LineRun {
  std::vector<NodeId> inline_ids;  // the enclosing inline elements, outermost first
  // Shared with the run of text the line's pieces are painted in when the piece starts one alone, so that one
  // unbroken word of megabytes is held once, not by the piece and again by its run.
  base::SharedText text;
  std::unique_ptr<LayoutMaps> atomic_results;  // the box's content, laid out with its border box at the origin
  bool atomic = false;
  bool blank = false;  // an empty piece that holds its line: a forced break, or a blank preformatted line
  // No line-break opportunity lies between this piece and the one before it on its line (text of two inline
  // elements with nothing between, such as a word and the comma after it): a line ends before both or neither.
  bool joins_previous = false;
  CollapsedSpace space;  // the space in the gap when it belongs to other elements; no ids when none does
  float gap = 0.0f;  // space before the piece on its line
  NodeId node_id = 0;
  float width = 0.0f;
  float height = 0.0f;  // ascent + descent + line gap
  float left_offset = 0.0f;  // atomic boxes: the advance before and after the box, and the shift down
  float right_offset = 0.0f;
  float vertical_offset = 0.0f;
  float ascent = 0.0f;
  float descent = 0.0f;
  float line_gap = 0.0f;
  LineEdge line_edge = LineEdge::None;  // atomic boxes aligned with the line's top or bottom edge
  // Once the line is placed: x from the container's content box, y from the line's top.
  float x = 0.0f;
  float y_offset = 0.0f;
};

struct TextLine {
  std::vector<LineRun> runs;
  std::optional<float> baseline;
  float width = 0.0f;  // the gaps, offsets and widths of its runs
  float height = 0.0f;
};

// The largest metrics of a line's runs.
struct RunExtents {
  float ascent = 0.0f;
  float descent = 0.0f;
  float line_gap = 0.0f;
  float tallest_single = 0.0f;  // the largest ascent + descent of one run
  float edge_aligned = 0.0f;  // the tallest run aligned with the line's top or bottom edge, margins included
  float top_aligned = 0.0f;  // the tallest aligned with the top edge, and with the bottom edge
  float bottom_aligned = 0.0f;
  bool has_text = false;

  void add(const LineRun& run);
};

// A call for each line of a text, in order, that refers to a callable outliving it (a lambda given to a call
// lives until the call returns); it owns nothing and costs no allocation.
template <typename Line>
class LineCallback {
 public:
  template <typename Visit>
    requires(!std::is_same_v<std::remove_cvref_t<Visit>, LineCallback> && std::is_invocable_v<Visit&, Line&>)
  LineCallback(Visit&& visit)  // NOLINT(google-explicit-constructor): a callable is passed as a sink
      : context_(const_cast<void*>(static_cast<const void*>(std::addressof(visit)))),
        call_([](void* context, Line& line) { (*static_cast<std::remove_reference_t<Visit>*>(context))(line); }) {}

  void operator()(Line& line) const { call_(context_, line); }

 private:
  void* context_ = nullptr;
  void (*call_)(void* context, Line& line) = nullptr;
};

// What receives each line as it is finished; it may take the line's runs (runs it leaves are dropped, and
// their buffer holds the next line's).
using LineSink = LineCallback<TextLine>;

// The line-building state: the current line and the gap waiting for the next run. Finished lines go to the
// sink, none is kept, so that a long text holds the runs of one line at a time.
class LineBuilder {
 public:
  enum class GapState : std::uint8_t { LineStart, EdgePending, SpacePending };

  // With a strut, each finished line gets a baseline and its height grows to the strut's.
  LineBuilder(std::optional<LineMetrics> strut, LineSink sink) : strut_(strut), sink_(sink) {}

  // Closes the current runs into a line; does nothing without runs, so no line is ever empty.
  void finish_line();
  // Appends a whole text as one run with the gap of a new run, however wide.
  void append_unwrapped_text(std::string text, float width, NodeId node_id, const std::vector<NodeId>& inline_ids,
                             const LineMetrics& metrics);
  // Cuts an over-wide word into lines of the effective width, at least one character on each; the current line
  // is empty when this is called and the gap state is line start afterwards.
  void break_word_to_fit(std::string_view word, const css::ComputedStyle& style, const TextMeasurer& measurer,
                         float effective_width, NodeId node_id, const std::vector<NodeId>& inline_ids,
                         const LineMetrics& metrics);
  // Appends a run and grows the line by its gap, offsets and width.
  void append_run(LineRun run);
  // The last run of the current line, or null when the line is empty.
  [[nodiscard]] const LineRun* last_run() const { return current_.empty() ? nullptr : &current_.back(); }
  // How many runs at the end of the current line are joined to each other and to a new piece joined to the last
  // of them: they must move to the next line with it. The whole line when no opportunity lies on it.
  [[nodiscard]] std::size_t joined_tail() const;
  // Finishes the line before its last `count` runs, which then start the next line in order, the first of them
  // with no gap, as any piece that starts a line.
  void finish_line_before_last(std::size_t count);
  // Starts the current line this far along (a first line's text-indent): the advance counts in its width.
  void start_line_at(float advance) { line_width_ = advance; }
  // Ends the line at a line feed of preformatted text; an empty line keeps a blank piece, so that blank source
  // lines stay lines.
  void break_preformatted_line(NodeId node_id, const std::vector<NodeId>& inline_ids, const LineMetrics& metrics);

  // The gap a new run takes: none at line start, else the pending gap.
  [[nodiscard]] float new_run_gap() const { return gap_state == GapState::LineStart ? 0.0f : pending_gap; }
  [[nodiscard]] bool line_has_runs() const { return !current_.empty(); }
  [[nodiscard]] std::size_t line_runs() const { return current_.size(); }
  [[nodiscard]] float line_width() const { return line_width_; }
  // The current line's height so far (0 when empty).
  [[nodiscard]] float current_height() const;
  [[nodiscard]] float finished_height() const { return finished_height_; }

  GapState gap_state = GapState::LineStart;
  float pending_gap = 0.0f;

 private:
  std::optional<LineMetrics> strut_;
  LineSink sink_;
  std::vector<LineRun> current_;
  RunExtents extents_;  // of the current line
  float line_width_ = 0.0f;
  float finished_height_ = 0.0f;
};

// Whether an over-wide word may be cut anywhere: overflow-wrap other than normal, or word-break break-all or
// break-word.
[[nodiscard]] bool may_break_within_words(const css::ComputedStyle& style);

// A text run record with the metrics of its text.
[[nodiscard]] LineRun text_run(std::string_view text, float gap, float width, NodeId node_id,
                               const std::vector<NodeId>& inline_ids, const LineMetrics& metrics);

// The empty piece of a forced break or a blank line: no text and no width, only the line metrics it adds.
[[nodiscard]] LineRun blank_run(NodeId node_id, const std::vector<NodeId>& inline_ids, const LineMetrics& metrics);

// Joins the pieces of a text, given one at a time in order, into the runs it is painted in, appended to a
// list: a piece on the same line as the list's last run (tops within half a pixel) that starts where that run
// ends or after it (within half a pixel) joins it, after one space when it has space before it and the run does
// not end in white space, unless either holds a right-to-left character or a bidi control (pieces come in
// visual order, which shaping the joined text would reorder again); any other piece starts a run, which keeps its
// x, y and space before. A run's text is built once, when it is finished; a run of one piece takes the piece's
// text as it starts (a shared piece's is shared), so a long text is copied once at most.
class TextRunJoiner {
 public:
  TextRunJoiner() = default;
  explicit TextRunJoiner(std::vector<PositionedTextFragment>& runs) : runs_(&runs) {}

  void add(float x, float y, float width, float space_before, std::string_view text);
  // The same for a shared piece: a run it starts shares its text.
  void add(float x, float y, float width, float space_before, const base::SharedText& text);
  void add(const PositionedTextFragment& piece);
  // Writes the last run's text; call it once the last piece is added.
  void finish();

 private:
  // Whether the piece joins the last run; when it does, the run's width covers it and its text is in `pending_`.
  bool join(float x, float y, float width, float space_before, std::string_view text);
  PositionedTextFragment& start(float x, float y, float width, float space_before, std::string_view text);

  std::vector<PositionedTextFragment>* runs_ = nullptr;
  std::string pending_;  // the last run's text, while it may still grow
  bool open_ = false;    // the list's last run may still grow
  bool joinable_ = false;  // the last run holds no character the bidi algorithm can move
  bool pending_holds_text_ = false;
};

// Calls `visit` with each line of one text node for `max_width`, in order; none for an empty or
// collapsible-blank text. Only one line's runs are held at a time.
void for_each_text_line(NodeId node_id, std::string_view text, const css::ComputedStyle& style, float max_width,
                        const TextMeasurer& measurer, LineSink visit);

// The lines of one text node for `max_width`; none for an empty or collapsible-blank text.
[[nodiscard]] std::vector<TextLine> build_text_lines(NodeId node_id, std::string_view text,
                                                     const css::ComputedStyle& style, float max_width,
                                                     const TextMeasurer& measurer);

// The height of those lines together.
[[nodiscard]] float text_lines_height(NodeId node_id, std::string_view text, const css::ComputedStyle& style,
                                      float max_width, const TextMeasurer& measurer);

// The same lines as fragments relative to the text's box (the words of a line joined into runs, as
// `TextRunJoiner` does), aligned by text-align (start, left and justify at 0, end and right at the slack,
// center at half of it).
[[nodiscard]] std::vector<PositionedTextFragment> position_text_lines(NodeId node_id, std::string_view text,
                                                                      const css::ComputedStyle& style,
                                                                      float max_width, const TextMeasurer& measurer);

}  // namespace morva::web
