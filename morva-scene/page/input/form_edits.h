// Text put into a page's form controls, and the small operations every form-control default shares: reading a
// node id, noting a control for the next commit, and writing a control's value. Each edit changes the control's
// state first, then its paint records, then queues the events the page sees ("beforeinput" cannot cancel it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/shared_cell.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/node_id.h"

namespace zog::text {
class Clipboard;
}

namespace morva::scene {

class PageInput;

// A decimal node id; otherwise warns "non-numeric web node id; form edit skipped" with the id and `operation`.
[[nodiscard]] std::optional<web::NodeId> parse_form_node_id(std::string_view id, std::string_view operation);

// Notes a control's change so that the next commit restyles and repaints it.
void mark_form_control_dirty(const base::SharedCell<web::DirtySet>& dirty, web::NodeId id);
// For a textarea, notes a change that lays it out again at the next commit; nothing for other elements.
void note_textarea_relayout(PageInput& page, web::NodeId id);
// Rebuilds the control's paint records and notes it for the next commit.
void refresh_form_control(PageInput& page, web::NodeId id);

// Whether the control holds input-method composition text.
[[nodiscard]] bool form_control_has_composition(const web::FormControlStates& states, web::NodeId id);

// Typed text replaces the control's selection: "compositionend" (when it was composing), "beforeinput"
// ("insertText") and "input" carrying the new value are queued. False, with nothing queued, when the id is not a
// node id or the control takes no text (not a text control, disabled or read-only).
bool dispatch_form_text(PageInput& page, std::string_view id, std::string_view text);

// Pasted text, the same way with the input type "insertFromPaste".
bool dispatch_form_paste_text(PageInput& page, std::string_view id, std::string_view text);

// Queues "copy", "cut" or "paste" for the target, carrying the clipboard text; any other name queues nothing.
void queue_clipboard_event(PageInput& page, std::string_view type, std::string target, std::string data = {});

// Queues "cut" for the target, carrying `data`. Only once the event was dispatched and not canceled does `text`
// go to the clipboard (nothing when it is empty), and only once the clipboard holds it is the selection of
// `delete_from` (a text control's id) deleted. A canceled cut leaves the control alone and writes only the text
// its listeners put on the event's `clipboardData`, if any.
void queue_cut_event(PageInput& page, std::string target, std::string data, std::string text,
                     std::optional<std::string> delete_from, zog::text::Clipboard& clipboard);
// The default of the oldest queued cut, after its event: applied when `allowed`, dropped otherwise.
void settle_cut_default(PageInput& page, std::string_view target, bool allowed);

// Queues "copy" for the target, carrying `data`; as with a cut, `text` goes to the clipboard only once the event
// was dispatched and not canceled (nothing when it is empty), and a canceled copy writes only the text its
// listeners put on the event's `clipboardData`, if any. The clipboard is never written before the listeners ran.
void queue_copy_event(PageInput& page, std::string target, std::string data, std::string text,
                      zog::text::Clipboard& clipboard);
// The default of the oldest queued copy, after its event.
void settle_copy_default(PageInput& page, std::string_view target, bool allowed);

// Queues "paste" for the target, carrying `data`; once the event was dispatched and not canceled, `text` is
// pasted into `insert_into` (a text control's id) as `dispatch_form_paste_text` does. Nothing is inserted before
// the page's listeners ran, nor when one canceled the paste.
void queue_paste_event(PageInput& page, std::string target, std::string data, std::optional<std::string> insert_into,
                       std::string text);
// The default of the oldest queued paste, after its event: applied when `allowed`, dropped otherwise.
void settle_paste_default(PageInput& page, std::string_view target, bool allowed);

// The script that hands the clipboard text to the page's clipboard mirror (`__morva_clipboard.setText`), the text
// passed as a JSON string; pages without the mirror are left alone.
[[nodiscard]] std::string page_clipboard_mirror_script(std::string_view text);

// The selected text of the control being edited, from its form state; none when no text control is edited.
[[nodiscard]] std::optional<std::string> selected_text_in_focused_control(PageInput& page);

// Writes the control's value (a user's or a script's write: dirty, composition dropped, selection clamped) and
// repaints it. A text that is not a node id is skipped with the warning "write_form_value: non-numeric id;
// skipped".
void write_form_value(PageInput& page, std::string_view id, std::string_view value);
// `write_form_value`, then "input" carrying the value, whatever the write did.
void dispatch_input_event(PageInput& page, std::string_view id, std::string value);
// Queues "beforeinput" with the input type and data.
void queue_beforeinput_event(PageInput& page, std::string target, std::string input_type, std::string data);

// The control's current value text from its state; empty when it has none.
[[nodiscard]] std::string form_control_value_text(PageInput& page, web::NodeId id);

// The form states of a page that edits them; the program stops with "DataDocument not wired; call
// set_shared_documents before <what>" when the page has none.
[[nodiscard]] const base::SharedCell<web::FormControlStates>& wired_form_states(const PageInput& page,
                                                                                 std::string_view what);

}  // namespace morva::scene
