// A click on a page node, from the window, the keyboard defaults, a script or an agent: the form-control default
// runs at once (select lists, the date popup, checkboxes, radio buttons, reset and submit buttons), the click and
// the input, change and reset records that follow from it are queued, and focus moves or is dropped. As in HTML, a
// checkbox or radio button toggled by a click whose dispatch is prevented gets its checkedness back, and its input
// and change records are dropped.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "morva-js/dom_shim/events/event_records.h"
#include "morva-web/dom/node_id.h"

namespace morva::scene {

class PageInput;

// `x` and `y` are the click's point in the target's own coordinates (CSS px).
void dispatch_click(PageInput& page, std::string_view target, float x, float y, js::Modifiers modifiers);

// The defaults of a click a script dispatched itself (its event and its listeners done, not canceled) that the
// page keeps natively: a reset button resets its form (and its "reset" event is queued), a details element's
// summary toggles it, a link is followed and a file input asks for files. Other controls' activation ran in the
// script's own dispatch.
void run_script_click_defaults(PageInput& page, web::NodeId node);

// After a primary pointer press (or touch) whose dispatch was prevented: its target is remembered, so that the
// click of the same gesture does not move focus.
void note_canceled_pointer_target(PageInput& page, const js::DomEventRecord& record);

// The tick's side of a coalesced focus change: an interactive control becomes the one edited (a text entry also
// the editing target), and the controls concerned are repainted.
void apply_focus_state(PageInput& page, web::NodeId id);
// The node stops being edited and is repainted.
void apply_blur_state(PageInput& page, web::NodeId id);

// For the tick, around the dispatch of each record: false when the record belongs to an activation whose click
// was prevented, so it is not dispatched; after a click's dispatch, `settle_activation` undoes its activation when
// the dispatch was prevented. Every record of an activation passes through `take_activation_record` once.
[[nodiscard]] bool take_activation_record(PageInput& page, const js::DomEventRecord& record);
void settle_activation(PageInput& page, const js::DomEventRecord& record, bool allowed);

// Today's date where the user is ("2024-03-07"), from the page's wall clock and the local time zone.
[[nodiscard]] std::string local_date_text(std::chrono::system_clock::time_point now);

}  // namespace morva::scene
