/*
 * Moves a text control's caret or selection to a pointer offset. The position before the press is
 * read first, then the new one is stored through set_selection, and the two are compared to decide
 * the result. The document and form states are borrowed only inside the inner block, and
 * refresh_form_control runs after it, once both borrows have ended.
 */
#include "morva-scene/page/input/form_pointer.h"

#include <algorithm>
#include <optional>

#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::scene {

bool dispatch_form_pointer(PageInput& page, std::string_view id, std::size_t offset, bool extend) {
  const std::optional<web::NodeId> node = parse_form_node_id(id, "dispatch_form_pointer");
  if (!node || !page.documents) return false;
  bool changed = false;
  {
    const auto document = page.documents->document.borrow();
    auto states = page.documents->form_controls.borrow_mut();
    if (!web::is_text_editable(*document, *states, *node)) return false;
    const web::FormControlState* state = states->get(*node);
    const bool has_value = state != nullptr && (state->value_set || state->value_dirty);
    // A control with neither a set nor a dirty value counts as empty, so its caret goes to 0.
    // Otherwise offset 9 in a 4-byte value becomes 4.
    const std::size_t caret = has_value ? std::min(offset, state->value.size()) : 0;
    const std::size_t before_start = state != nullptr ? state->selection_start : 0;
    const std::size_t before_end = state != nullptr ? state->selection_end : 0;
    const web::SelectionDirection before_direction =
        state != nullptr ? state->selection_direction : web::SelectionDirection::None;
    if (state == nullptr) (void)states->get_mut(*node);
    std::optional<std::tuple<std::size_t, std::size_t, web::SelectionDirection>> stored;
    if (extend) {
      const std::size_t anchor = before_start;
      const web::SelectionDirection direction = caret < anchor   ? web::SelectionDirection::Backward
                                                : anchor < caret ? web::SelectionDirection::Forward
                                                                 : web::SelectionDirection::None;
      // The anchor is passed first even when the caret lies before it: anchor 5 and caret 2 give
      // (5, 2, Backward).
      stored = states->set_selection(*node, anchor, caret, direction);
    } else {
      stored = states->set_selection(*node, caret, caret, web::SelectionDirection::None);
    }
    // Compares what set_selection reports as stored, not what was asked for, so pressing again at
    // the same caret returns false and repaints nothing.
    changed = stored && (std::get<0>(*stored) != before_start || std::get<1>(*stored) != before_end ||
                         std::get<2>(*stored) != before_direction);
  }
  if (changed) refresh_form_control(page, *node);
  return changed;
}

}  // namespace morva::scene
