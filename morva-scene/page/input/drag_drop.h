// HTML drag and drop as the page's tick and pointer release see it: the drop effect negotiated for each
// "dragenter" and "dragover" from the keys held and the source's effectAllowed, the decision the page's dragover
// listeners make, the drop (only when a listener accepted it; else a "dragleave" at the target) and "dragend" at
// the source when the button goes up, and the release of the page-side DataTransfer once the events that read it
// were delivered. The DataTransfer lives in the page's script side; these operations reach it through short
// scripts (`PageInput::script_eval`, `PageInput::script_text`), and a page without them has no drag data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-js/dom_shim/events/event_records.h"
#include "morva-scene/page/input/drag_state.h"

namespace morva::scene {

class PageInput;

// "Pending", "NoDrop", "Copy", "Link", "Move".
[[nodiscard]] std::string_view drag_operation_name(DragOperation operation);
// As a dropEffect: "none" for undecided and none, else "copy", "link", "move".
[[nodiscard]] std::string_view drop_effect_text(DragOperation operation);

// A drag event record of a drag: a mouse-family record at the viewport point, no buttons, whose DataTransfer is
// the drag's store.
[[nodiscard]] js::DomEventRecord drag_event_record(std::string_view type, const std::string& target, float x, float y,
                                                   const std::string& drag_id, js::Modifiers modifiers);

// Whether an effectAllowed text (trimmed, any case) admits a decision: "none" nothing, the single names and the
// pairs their members, anything else ("all", "uninitialized", unknown texts) everything.
[[nodiscard]] bool effect_allowed_admits(std::string_view effect_allowed, DragOperation decision);

// The decision the keys propose: ctrl copy, ctrl with alt or shift link, alt with meta link, alt copy, alt with
// shift move, shift move; none without a modifier.
[[nodiscard]] std::optional<DragOperation> proposed_drag_operation(js::Modifiers modifiers);

// The decision for a drag whose source allows `effect_allowed` (none: the page holds no data for the drag): the
// proposal when admitted, else without a proposal the first of copy, move, link admitted; otherwise NoDrop.
[[nodiscard]] DragOperation negotiate_drag_operation(const std::optional<std::string>& effect_allowed,
                                                     js::Modifiers modifiers);

struct DragEffects {
  std::string drop_effect;
  std::string effect_allowed;
};
// The dropEffect and effectAllowed of the page's transfer for a drag; none when the page has no transfer for it
// or no script side.
[[nodiscard]] std::optional<DragEffects> query_drag_effects(PageInput& page, std::string_view drag_id);
// Sets the transfer's dropEffect to the decision's text.
void set_drag_drop_effect(PageInput& page, std::string_view drag_id, DragOperation decision);
// Forgets the page's transfer of a drag.
void clear_drag_data_transfer(PageInput& page, std::string_view drag_id);

// The tick's steps for drag records, around one record's dispatch.
// A drag record of a drag whose "dragstart" was canceled in this batch is not delivered.
[[nodiscard]] bool drag_record_suppressed(const PageInput& page, const js::DomEventRecord& record);
// Before a "dragenter" or "dragover" of the drag in progress: the negotiated effect is written to its transfer.
void prepare_drag_record(PageInput& page, const js::DomEventRecord& record);
// After the dispatch answered: a canceled "dragstart" ends the drag; a "dragover" stores the page's decision
// (accepted only when a listener prevented it with an effect the source allows); "dragend" releases the transfer.
void settle_drag_record(PageInput& page, const js::DomEventRecord& record, bool allowed);
// After each record, delivered or not: a transfer scheduled for release goes once its drag's record was seen.
void release_drag_data_after(PageInput& page, const js::DomEventRecord& record);
// The end of a batch: the canceled drags are forgotten.
void end_drag_batch(PageInput& page);

// The main button went up during a page drag: "drop" at the current target when the page accepted the drop
// (its dropEffect set first), else "dragleave" there; then "dragend" at the source, which releases the transfer.
// The drag is over. Nothing without a drag.
void end_page_drag(PageInput& page, float x, float y, js::Modifiers modifiers);

}  // namespace morva::scene
