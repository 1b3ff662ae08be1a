/*
 * Applies text edits and clipboard actions to form controls and queues the matching events. An
 * edit changes the form-control states, then refresh_form_control brings document, paint and the
 * dirty set into line, and the input events follow. Clipboard actions run in two halves: a queue
 * function stores the default action and queues the event, and after dispatch the matching settle
 * function takes that action and carries it out or drops it. The defaults wait in one queue for
 * each kind on the page, so events must be settled in the order they were queued.
 */
#include "morva-scene/page/input/form_edits.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/util/numbers.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {

namespace {

constexpr std::string_view kFormLog = "morva_scene::web_page_runtime::form_control_dispatch";

}  // namespace

// The operation is there for the log line alone, so that a skipped edit can be traced to its
// caller.
std::optional<web::NodeId> parse_form_node_id(std::string_view id, std::string_view operation) {
  const std::optional<web::NodeId> node = web::parse_u32(id);
  if (!node) {
    base::logger(kFormLog).warn("non-numeric web node id; form edit skipped id={} operation={}", id, operation);
  }
  return node;
}

// Asks for a repaint of one node and nothing more; changes that need layout or style are noted
// separately by note_textarea_relayout and refresh_form_control.
void mark_form_control_dirty(const base::SharedCell<web::DirtySet>& dirty, web::NodeId id) {
  dirty.borrow_mut()->note_mutation(web::MutationNote{
      .kind = {web::MutationKind::Repaint{.value_changed = 1}}, .node = id, .flags = web::mutation_flags::kRepaint});
}

void note_textarea_relayout(PageInput& page, web::NodeId id) {
  if (!page.documents) return;
  // Other controls return here and get by with the repaint. The borrow of the document ends with
  // this condition.
  if (page.documents->document.borrow()->tag_name(id) != "textarea") return;
  page.documents->dirty.borrow_mut()->note_mutation(web::MutationNote{
      .kind = {web::MutationKind::TextChange{}},
      .node = id,
      .flags = web::mutation_flags::kText | web::mutation_flags::kRelayout});
}

// Brings everything derived from a control's value up to date after its state has changed. Callers
// must have released the form-control states, which are borrowed for writing here.
void refresh_form_control(PageInput& page, web::NodeId id) {
  if (!page.documents) return;
  bool restyle = false;
  {
    auto document = page.documents->document.borrow_mut();
    auto forms = page.documents->form_controls.borrow_mut();
    // The value is reflected into the document before the paint is built, as the paint is built
    // from document and states together. The result says whether styles may depend on the change.
    restyle = web::reflect_control_value(*document, *forms, id);
    web::build_form_control_paint(*document, *page.documents->paint.borrow_mut(), *forms, id);
  }
  mark_form_control_dirty(page.documents->dirty, id);
  // What the user typed may change the control's value pseudo-classes (:placeholder-shown, :invalid).
  if (restyle) {
    page.documents->dirty.borrow_mut()->note_mutation(web::MutationNote{
        .kind = {web::MutationKind::Labelled{"value", 1}}, .node = id, .flags = web::mutation_flags::kInheritedStyle});
  }
}

bool form_control_has_composition(const web::FormControlStates& states, web::NodeId id) {
  const web::FormControlState* state = states.get(id);
  return state != nullptr && state->composition.has_value();
}

const base::SharedCell<web::FormControlStates>& wired_form_states(const PageInput& page, std::string_view what) {
  // For callers that cannot go on without documents. The reference returned points into
  // page.documents, so it must not be kept once those are replaced. The last argument ends the
  // message, as in "before editing".
  if (!page.documents) {
    base::invariant_failed("DataDocument not wired; call set_shared_documents before " + std::string(what));
  }
  return page.documents->form_controls;
}

namespace {

// Shared by typing and pasting, which differ in the input type their "beforeinput" carries and in
// the name used in the log. Returns whether the control changed; when it did not, nothing is
// repainted and no event is queued.
bool insert_form_text(PageInput& page, std::string_view id, std::string_view text, std::string_view operation,
                      std::string_view input_type) {
  const std::optional<web::NodeId> node = parse_form_node_id(id, operation);
  if (!node) return false;
  const auto& states = wired_form_states(page, "editing");
  bool composing = false;
  std::optional<web::TextEdit> edit;
  {
    auto borrowed = states.borrow_mut();
    // Read before the insertion, because it has to tell whether a composition was open when the
    // text arrived. The block then ends the borrow, which refresh_form_control needs free.
    composing = form_control_has_composition(*borrowed, *node);
    edit = borrowed->insert_text(*node, text, input_type);
  }
  if (!edit) {
    base::logger(kFormLog).trace("form-control edit produced no state change id={}", id);
    return false;
  }
  refresh_form_control(page, *node);
  note_textarea_relayout(page, *node);
  // An open composition is reported as finished first, with the inserted text, before the pair of
  // input events. "beforeinput" carries the inserted text, "input" the value the edit reports.
  if (composing) page.events.push(js::new_compositionend_event(std::string(id), std::string(text)));
  page.events.push(js::new_beforeinput_event(std::string(id), std::string(input_type), std::string(text)));
  page.events.push(js::new_input_event(std::string(id), std::move(edit->value)));
  return true;
}

}  // namespace

bool dispatch_form_text(PageInput& page, std::string_view id, std::string_view text) {
  return insert_form_text(page, id, text, "dispatch_form_text", "insertText");
}

bool dispatch_form_paste_text(PageInput& page, std::string_view id, std::string_view text) {
  return insert_form_text(page, id, text, "dispatch_form_paste_text", "insertFromPaste");
}

void queue_clipboard_event(PageInput& page, std::string_view type, std::string target, std::string data) {
  // Any other type is dropped without a log line.
  if (type != "copy" && type != "cut" && type != "paste") return;
  js::DomEventRecord record = js::init_dom_event(type, std::move(target));
  record.data = std::move(data);
  page.events.push(std::move(record));
}

void queue_cut_event(PageInput& page, std::string target, std::string data, std::string text,
                     std::optional<std::string> delete_from, zog::text::Clipboard& clipboard) {
  // The target is copied into the default here and moved into the event on the next line, so these
  // two steps cannot change places. The clipboard is kept as a pointer and must live until the cut
  // is settled.
  page.cut_defaults.push_back({target, std::move(text), std::move(delete_from), &clipboard});
  queue_clipboard_event(page, "cut", std::move(target), std::move(data));
}

namespace {

// The oldest queued default of `defaults`, when it belongs to the event just dispatched to `target`.
template <typename Action>
std::optional<Action> take_clipboard_default(std::deque<Action>& defaults, std::string_view type,
                                             std::string_view target) {
  if (defaults.empty()) return std::nullopt;
  // The entry leaves the queue before its target is compared, so a mismatch uses it up. With an
  // entry for node 4 in front and an event for node 9, the entry is discarded and the event gets
  // no default, rather than acting on the wrong control.
  Action action = std::move(defaults.front());
  defaults.pop_front();
  if (action.target != target) {
    base::logger(kFormLog).warn("discarding mismatched {} default action_target={} event_target={}", type,
                                action.target, target);
    return std::nullopt;
  }
  return action;
}

// Whether the text is on the clipboard now.
bool write_clipboard_text(zog::text::Clipboard& clipboard, const std::string& text, std::string_view type) {
  if (const auto written = clipboard.write_text(text); !written) {
    base::logger(kFormLog).warn("{} to the clipboard failed: {}", type, written.error().one_line());
    return false;
  }
  return true;
}

// The clipboard write of a settled cut or copy: the selection when the event was allowed, the listeners' own
// text when it was canceled. Whether the selection went to the clipboard.
bool settle_clipboard_write(std::deque<CutDefaultAction>& defaults, std::string_view type,
                            const std::optional<std::string>& listener_text, std::string_view target, bool allowed,
                            std::optional<CutDefaultAction>& action) {
  // Handed back through the parameter because the cut still needs the control after the write.
  action = take_clipboard_default(defaults, type, target);
  if (!action || action->clipboard == nullptr) return false;
  if (!allowed) {
    // A canceled event writes what the listeners set, if anything, and still reports false, so
    // that a canceled cut deletes nothing.
    if (listener_text) (void)write_clipboard_text(*action->clipboard, *listener_text, type);
    return false;
  }
  // A cut or copy of nothing leaves the clipboard as it was: what the user copied before is not wiped.
  return !action->text.empty() && write_clipboard_text(*action->clipboard, action->text, type);
}

}  // namespace

void queue_copy_event(PageInput& page, std::string target, std::string data, std::string text,
                      zog::text::Clipboard& clipboard) {
  // Uses the cut's action type with no control, as a copy has nothing to delete.
  page.copy_defaults.push_back({target, std::move(text), std::nullopt, &clipboard});
  queue_clipboard_event(page, "copy", std::move(target), std::move(data));
}

void settle_copy_default(PageInput& page, std::string_view target, bool allowed) {
  // Copy and cut share this one field for the listeners' text. It is emptied as it is read, even
  // if the event was allowed, so the text cannot turn up in the next copy or cut.
  const std::optional<std::string> listener_text = std::exchange(page.cut_clipboard_text, std::nullopt);
  std::optional<CutDefaultAction> action;
  (void)settle_clipboard_write(page.copy_defaults, "copy", listener_text, target, allowed, action);
}

void settle_cut_default(PageInput& page, std::string_view target, bool allowed) {
  const std::optional<std::string> listener_text = std::exchange(page.cut_clipboard_text, std::nullopt);
  std::optional<CutDefaultAction> action;
  // A failed write leaves the text in the control, or it would be lost.
  if (!settle_clipboard_write(page.cut_defaults, "cut", listener_text, target, allowed, action)) return;
  // Reached once the selection is on the clipboard. Without a control, as when the cut text did
  // not come from one, the cut ends as a copy.
  if (action->control) dispatch_form_key(page, *action->control, EditCommand::DeleteForward, false, false);
}

void queue_paste_event(PageInput& page, std::string target, std::string data, std::optional<std::string> insert_into,
                       std::string text) {
  // The text is stored now, so the paste inserts what was on hand when the event was queued,
  // whatever happens to the clipboard meanwhile.
  page.paste_defaults.push_back({target, std::move(insert_into), std::move(text)});
  queue_clipboard_event(page, "paste", std::move(target), std::move(data));
}

void settle_paste_default(PageInput& page, std::string_view target, bool allowed) {
  // Taken before it is known whether the paste may happen: a canceled paste must use up its entry
  // too, or the next paste would find the wrong one in front.
  const std::optional<PasteDefaultAction> action = take_clipboard_default(page.paste_defaults, "paste", target);
  if (!action || !allowed || !action->control || action->text.empty()) return;
  dispatch_form_paste_text(page, *action->control, action->text);
}

std::string page_clipboard_mirror_script(std::string_view text) {
  // The text goes in as a JSON string, which keeps quotes and line breaks inside the literal.
  // Where the page has no such clipboard object, the script does nothing and returns an empty
  // string.
  return "(function(){if(globalThis.__morva_clipboard){globalThis.__morva_clipboard.setText(" +
         base::json::to_text(base::json::Json(std::string(text))) + ");}return '';})()";
}

std::optional<std::string> selected_text_in_focused_control(PageInput& page) {
  if (!page.documents) return std::nullopt;
  const std::optional<web::NodeId> focused = page.focus.borrow()->focused;
  const auto states = page.documents->form_controls.borrow();
  // None means that the focused node is not the one being edited, so the caller can tell this
  // apart from an edited control with nothing selected, which gives an empty string.
  if (!focused || states->editing != focused) return std::nullopt;
  const web::FormControlState* state = states->get(*focused);
  if (state == nullptr || !state->text_control) return std::string();
  // The selection may run backwards and may reach past a value that has become shorter. For
  // "hello", start 4 and end 1 give "ell", and start 2 and end 9 give "llo". The offsets count
  // bytes.
  const std::size_t start = std::min({state->selection_start, state->selection_end, state->value.size()});
  const std::size_t end = std::min(std::max(state->selection_start, state->selection_end), state->value.size());
  return state->value.substr(start, end - start);
}

void write_form_value(PageInput& page, std::string_view id, std::string_view value) {
  const std::optional<web::NodeId> node = web::parse_u32(id);
  if (!node) {
    base::logger(kFormLog).warn("write_form_value: non-numeric id; skipped id={}", id);
    return;
  }
  // The states are borrowed just for this statement, so they are free again when
  // refresh_form_control borrows them. No event is queued here; dispatch_input_event and
  // dispatch_change_event add their own.
  wired_form_states(page, "dispatch").borrow_mut()->get_mut(*node).set_value(value);
  refresh_form_control(page, *node);
}

void dispatch_input_event(PageInput& page, std::string_view id, std::string value) {
  base::logger(kFormLog).debug("dispatch_input_event id={} value={}", id, value);
  write_form_value(page, id, value);
  page.events.push(js::new_input_event(std::string(id), std::move(value)));
}

// Queues the event alone; the control is left as it is.
void queue_beforeinput_event(PageInput& page, std::string target, std::string input_type, std::string data) {
  page.events.push(js::new_beforeinput_event(std::move(target), std::move(input_type), std::move(data)));
}

std::string form_control_value_text(PageInput& page, web::NodeId id) {
  if (!page.documents) return {};
  const std::optional<std::string_view> value = page.documents->form_controls.borrow()->value(id);
  // Returns a copy, so the caller holds no view into the form-control states. A page without
  // documents and a control without a value both give an empty string.
  return value ? std::string(*value) : std::string();
}

}  // namespace morva::scene
