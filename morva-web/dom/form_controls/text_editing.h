// The selection arithmetic of text-control editing, apart from the store: moving the caret or extending the
// selection by a caret motion, and splicing text in place of the selection. Offsets are UTF-8 byte offsets;
// `anchor` and `focus` are not ordered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/dom/form_controls/caret_motion.h"
#include "morva-web/dom/form_controls/form_control_state.h"

namespace morva::web {

// The selection after a caret motion. Extending keeps the anchor and moves the focus, the direction telling
// which side of the anchor it landed on. Otherwise a collapsed caret moves; a selection collapses to its
// start for backward motions and to its end for forward ones, while line up and down move from the focus.
[[nodiscard]] SelectionUpdate move_selection(std::string_view value, std::size_t anchor, std::size_t focus,
                                             CaretMotion motion, bool extend);

// `value` with the selection replaced by `text` (line breaks dropped everywhere for a single-line control)
// and the caret after the inserted text.
struct SplicedText {
  std::string value;
  std::size_t caret = 0;

  friend bool operator==(const SplicedText&, const SplicedText&) = default;
};
[[nodiscard]] SplicedText splice_selection(std::string_view value, std::size_t anchor, std::size_t focus,
                                           std::string_view text, bool single_line);

// Moves the caret of an enabled text control, or extends its selection (`extend`: the shift modifier keeps the
// anchor); read-only controls move their caret too. Nothing, with nothing changed, for a disabled or non-text
// control. A control without state is created with the defaults first.
std::optional<SelectionUpdate> handle_text_control_key(FormControlStates& states, NodeId id, CaretMotion motion,
                                                       bool extend);

// Enter: a textarea gets one line feed ("insertLineBreak"); any other control nothing.
std::optional<TextEdit> insert_line_break(const ViewDocument& document, FormControlStates& states, NodeId id);

}  // namespace morva::web
