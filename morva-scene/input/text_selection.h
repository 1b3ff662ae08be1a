// Selecting the page's text with the pointer, on what was painted: the latest paint stream becomes a selection
// layout (every painted text run placed in document coordinates for the current scroll), a pointer position
// becomes a text position (the run under it and the character boundary nearest to it, widened to a word or a
// block for double and triple presses), two positions are the selection, and its text is gathered for the
// clipboard and mirrored into the page's script world (`__morva_document_selection`), where offsets count UTF-16
// code units of the node's own text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/paint/hit_test.h"
#include "morva-web/paint/paint_output.h"

namespace morva::scene {

// One end of a selection. Positions order by fragment index, then offset in the fragment.
struct SelectionPosition {
  std::uint64_t fragment_index = 0;  // the text run's place among every text run of the paint stream
  std::uint64_t offset = 0;          // bytes into the run's text, on a character boundary
  std::uint64_t node_offset = 0;     // bytes into the node's painted text
  web::NodeId node_id = 0;

  friend bool operator==(const SelectionPosition&, const SelectionPosition&) = default;
};
[[nodiscard]] bool position_before(const SelectionPosition& a, const SelectionPosition& b);

// One selectable text run as painted: one line of a painted text item.
struct SelectionFragment {
  std::shared_ptr<const web::TextRunItem> item;      // the painted text, kept alive for `run`
  const web::PositionedTextFragment* run = nullptr;  // the line, inside `item`
  std::vector<web::Rect> clip_rects;  // in force where the run is painted, document coordinates
  std::uint64_t index = 0;
  std::uint64_t node_offset = 0;  // bytes of the node's earlier selectable runs
  web::Transform2D transform;     // the run's own coordinates to document coordinates
  web::NodeId node_id = 0;
};

// Scroll containers' current offsets by node id.
using ScrollOffsetsById = std::map<web::NodeId, std::pair<float, float>>;

// The selection layout of a paint stream: fixed layers moved by the viewport scroll, sticky layers by their
// current offsets (`current_sticky`, against the paint output's own), scroll containers by `scroll`.
[[nodiscard]] std::vector<SelectionFragment> build_selection_layout(const web::PaintOutput& output,
                                                                    const ScrollOffsetsById& scroll, float viewport_x,
                                                                    float viewport_y,
                                                                    const web::NodeOffsetMap& current_sticky);

// The run under a document point and the character boundary nearest to it; with `allow_nearest` the nearest
// run when none is under it. Widths come from `measurer` with each run's style.
[[nodiscard]] std::optional<SelectionPosition> caret_offset_in_fragment(const std::vector<SelectionFragment>& runs,
                                                                        float x, float y,
                                                                        const web::TextMeasurer& measurer,
                                                                        bool allow_nearest);

// Selection granularity: a press, a double press (word), a triple press (block).
enum class SelectionGranularity : std::uint8_t { Character = 0, Word = 1, Block = 2 };
[[nodiscard]] SelectionGranularity granularity_for_clicks(std::uint32_t clicks);

// The granule around a position: the position itself, its word (Unicode word boundaries), or every run of its
// block container.
[[nodiscard]] std::optional<std::pair<SelectionPosition, SelectionPosition>> selection_hit_test(
    const std::vector<SelectionFragment>& runs, const SelectionPosition& hit, SelectionGranularity granularity,
    const web::ViewDocument* document);

// The node itself when it is a block container (display block, flex, grid, table, table-cell or list-item),
// else its nearest such ancestor, else the node.
[[nodiscard]] bool is_block_container(const web::ViewDocument& document, web::NodeId node);
[[nodiscard]] web::NodeId nearest_block_container(const web::ViewDocument& document, web::NodeId node);

// A text node's text as painted: runs of white space collapsed to one space (one at the start dropped) unless
// its white-space preserves them; `raw` maps each byte of the result, and its end, to the node's text.
struct ProcessedText {
  std::string text;
  std::vector<std::size_t> raw;
};
[[nodiscard]] ProcessedText processed_node_text(std::string_view text, bool preserve);

// The paint stream's selectable runs where its commands put them, without scrolling: what the selection's text
// and its script offsets are read from, made once per paint output and kept while a selection is dragged.
struct UnscrolledRuns {
  std::shared_ptr<const std::vector<web::WebPaintCommand>> commands;  // what `runs` were made from
  std::vector<SelectionFragment> runs;
};
// The runs of `output`, made again only when its commands are not those `cache` holds runs of.
const std::vector<SelectionFragment>& unscrolled_runs(const web::PaintOutput& output, UnscrolledRuns& cache);

// The text between the two ends (ordered), with the white space between runs of one node kept and a line break
// between blocks; empty when an end is missing. `runs` are the output's unscrolled runs.
[[nodiscard]] std::string selected_document_text(const std::vector<SelectionFragment>& runs,
                                                 const web::ViewDocument* document,
                                                 const std::optional<SelectionPosition>& anchor,
                                                 const std::optional<SelectionPosition>& focus);

// A position as the page's scripts count it: UTF-16 code units into the node's own text, found through the
// run's place in that text. `runs` are the output's unscrolled runs.
[[nodiscard]] std::size_t script_offset(const std::vector<SelectionFragment>& runs, const web::ViewDocument& document,
                                        const SelectionPosition& position);

// The script that mirrors the selection into the page: `set` with the text and both ends, or `clear`.
[[nodiscard]] std::string selection_mirror_script(const std::optional<std::string>& text, web::NodeId anchor_node,
                                                  std::size_t anchor_offset, web::NodeId focus_node,
                                                  std::size_t focus_offset);

}  // namespace morva::scene
