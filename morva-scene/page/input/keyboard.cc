/*
 * Turns key presses into queued DOM key records and carries out their default actions on form
 * controls. Events and defaults sit in two separate queues on the page: a default is recorded
 * along with the key's target, and dispatch_form_visual_selection later takes the oldest one and
 * applies it unless the event was prevented. An edit goes first to dispatch_form_key or to a
 * precomputed caret target; if that changes nothing, Enter falls back to a click or an implicit
 * submission, and other keys fall back to inserting their text. State changes are made under short
 * borrows that end before repainting or dispatching, since those steps receive the whole page.
 */
#include "morva-scene/page/input/keyboard.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/input/focus_dispatch.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-scene/page/input/sequential_focus.h"
#include "morva-web/dom/form_controls/caret_motion.h"
#include "morva-web/dom/form_controls/text_editing.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::scene {

namespace {

constexpr std::string_view kKeyLog = "morva_scene::ir_renderer::runner::keyboard";
constexpr std::string_view kDefaultsLog = "morva_scene::web_page_runtime::form_control_keyboard_default";

// The position of a name here is used as the numeric RunnerKey value in runner_key_from_code, so
// this order and the enum's order must stay the same.
constexpr std::array<std::string_view, 109> kRunnerKeyCodes = {
#define MORVA_SCENE_RUNNER_KEY_CODE(name) #name,
    MORVA_SCENE_RUNNER_KEYS(MORVA_SCENE_RUNNER_KEY_CODE)
#undef MORVA_SCENE_RUNNER_KEY_CODE
};

struct NamedKey {
  RunnerKey key;
  std::string_view name;
  // Copied into the record's key_code; for keys outside the table web_key_names uses the text's
  // code point instead.
  std::int32_t key_code;
};

// Keys whose DOM key value is their name rather than their text.
constexpr std::array<NamedKey, 12> kNamedKeys = {{
    {RunnerKey::ArrowUp, "ArrowUp", 38},
    {RunnerKey::ArrowDown, "ArrowDown", 40},
    {RunnerKey::ArrowLeft, "ArrowLeft", 37},
    {RunnerKey::ArrowRight, "ArrowRight", 39},
    {RunnerKey::Home, "Home", 36},
    {RunnerKey::End, "End", 35},
    {RunnerKey::Backspace, "Backspace", 8},
    {RunnerKey::Delete, "Delete", 46},
    {RunnerKey::Enter, "Enter", 13},
    {RunnerKey::Tab, "Tab", 9},
    {RunnerKey::Escape, "Escape", 27},
    {RunnerKey::Space, " ", 32},
}};

// Covers 0x00 to 0x1f, 0x7f, and 0x80 to 0x9f, so tab and line feed count as control characters
// while a space (0x20) does not.
bool is_control_character(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

js::DomEventRecord key_record(std::string_view type, std::string target, const WebKeyNames& names,
                              js::Modifiers modifiers) {
  js::DomEventRecord record = js::init_dom_event(type, std::move(target));
  record.key = names.key;
  record.code = names.code;
  record.key_code = static_cast<std::uint32_t>(names.key_code);
  record.set_modifiers(modifiers);
  return record;
}

// Maps a key and its modifiers to an edit. None means the key has no edit of its own, and its
// text, if there is any, is typed instead. Shift and word movement are not decided here, apart
// from undo against redo; they travel as separate flags of the action.
EditCommand command_for(RunnerKey key, js::Modifiers modifiers) {
  const bool meta = modifiers.meta;
  switch (key) {
    case RunnerKey::KeyA:
      return meta || modifiers.ctrl ? EditCommand::SelectAll : EditCommand::None;
    // The desktop's undo and redo: Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y.
    case RunnerKey::KeyZ:
      // Without Ctrl or Meta this is the plain letter, which must stay None so that it is typed.
      if (!meta && !modifiers.ctrl) return EditCommand::None;
      return modifiers.shift ? EditCommand::Redo : EditCommand::Undo;
    case RunnerKey::KeyY:
      return meta || modifiers.ctrl ? EditCommand::Redo : EditCommand::None;
    case RunnerKey::ArrowUp:
      return meta ? EditCommand::DocumentStart : EditCommand::MoveUp;
    case RunnerKey::ArrowDown:
      return meta ? EditCommand::DocumentEnd : EditCommand::MoveDown;
    case RunnerKey::ArrowLeft:
      return meta ? EditCommand::LineStart : EditCommand::MoveLeft;
    case RunnerKey::ArrowRight:
      return meta ? EditCommand::LineEnd : EditCommand::MoveRight;
    case RunnerKey::Home:
      return EditCommand::DocumentStart;
    case RunnerKey::End:
      return EditCommand::DocumentEnd;
    case RunnerKey::Backspace:
      return EditCommand::DeleteBackward;
    case RunnerKey::Delete:
      return EditCommand::DeleteForward;
    case RunnerKey::Enter:
      return EditCommand::Enter;
    default:
      return EditCommand::None;
  }
}

// A caret move a textarea computed from its painted lines: the caret goes to the target (the anchor kept with
// shift). False for a control that cannot take it.
bool apply_visual_target(PageInput& page, const KeyboardDefaultAction& action) {
  const std::optional<web::NodeId> node = parse_form_node_id(action.target, "dispatch_form_visual_selection");
  if (!node) return false;
  const auto& wired = wired_form_states(page, "editing");
  {
    auto states = wired.borrow_mut();
    web::FormControlState& state = states->get_mut(*node);
    if (!state.text_control || state.disabled) {
      base::logger(kDefaultsLog).trace("form-control edit produced no state change id={}", action.target);
      return false;
    }
    const std::string_view value = state.value;
    // Clamps to the value and then steps back to the start of a character, so the caret never
    // splits one: in "é", which takes two bytes, target 1 becomes 0.
    const std::size_t target = web::floor_char_boundary(value, std::min(*action.visual_target, value.size()));
    if (action.shift) {
      const std::size_t anchor = web::floor_char_boundary(value, std::min(state.selection_start, value.size()));
      // selection_start holds the anchor and selection_end the moving side, so start may be the
      // larger: anchor 6 and target 2 give start 6, end 2, Backward. Code that needs an ordered
      // range must sort the two, as delete_selection_or_character does.
      state.selection_start = anchor;
      state.selection_end = target;
      state.selection_direction = target < anchor   ? web::SelectionDirection::Backward
                                  : anchor < target ? web::SelectionDirection::Forward
                                                    : web::SelectionDirection::None;
    } else {
      state.selection_start = state.selection_end = target;
      state.selection_direction = web::SelectionDirection::None;
    }
  }
  refresh_form_control(page, *node);
  note_textarea_relayout(page, *node);
  return true;
}

}  // namespace

// The lookup is exact and case-sensitive; a code that is not in the list gives Other.
RunnerKey runner_key_from_code(std::string_view code) {
  const auto it = std::ranges::find(kRunnerKeyCodes, code);
  if (it == kRunnerKeyCodes.end()) return RunnerKey::Other;
  return static_cast<RunnerKey>(it - kRunnerKeyCodes.begin());
}

// Named keys are checked before the text, so Enter keeps the key "Enter" even when the host also
// supplies a carriage return for it.
WebKeyNames web_key_names(RunnerKey key, std::optional<std::string_view> text, std::string_view physical_code) {
  WebKeyNames names;
  names.code = physical_code.empty() ? "Unidentified" : std::string(physical_code);
  if (const auto named = std::ranges::find(kNamedKeys, key, &NamedKey::key); named != kNamedKeys.end()) {
    names.key = std::string(named->name);
    names.key_code = named->key_code;
    return names;
  }
  // Four bytes is the longest UTF-8 character; longer text is reported as "Unidentified". For "a"
  // the key is "a" and the code 97.
  if (text && !text->empty() && text->size() <= 4) {
    names.key = std::string(*text);
    names.key_code = static_cast<std::int32_t>(base::decode_utf8_at(*text, 0).code_point);
    return names;
  }
  names.key = "Unidentified";
  return names;
}

// Only queues the record. The default action is queued by a separate call, and since defaults are
// taken oldest first, they must be queued in the same order as their events.
void dispatch_keyboard_event(PageInput& page, std::string target, const WebKeyNames& names, js::Modifiers modifiers) {
  base::logger(kKeyLog).debug("dispatch_keyboard_event target={} key={} code={}", target, names.key, names.code);
  page.events.push(key_record("keydown", std::move(target), names, modifiers));
}

void dispatch_keyboard_up_event(PageInput& page, std::string target, const WebKeyNames& names,
                                js::Modifiers modifiers) {
  base::logger(kKeyLog).debug("dispatch_keyboard_up_event target={} key={} code={}", target, names.key, names.code);
  page.events.push(key_record("keyup", std::move(target), names, modifiers));
}

// A button element counts whatever its type is, while an input counts only with one of the four
// types below. When true, an Enter that edited nothing becomes a click instead of an implicit
// submission.
bool is_enter_button_activatable(PageInput& page, std::string_view target) {
  const std::optional<web::NodeId> node = parse_form_node_id(target, "is_enter_button_activatable");
  if (!node || !page.documents) return false;
  const auto document = page.documents->document.borrow();
  const std::optional<std::string_view> tag = document->tag_name(*node);
  if (tag == "button") return true;
  if (tag != "input") return false;
  const std::optional<std::string> type = document->input_type(*node);
  return type == "button" || type == "submit" || type == "reset" || type == "image";
}

std::optional<std::string> focused_web_node_id(PageInput& page) {
  const std::optional<web::NodeId> focused = page.focus.borrow()->focused;
  return focused ? std::optional(std::to_string(*focused)) : std::nullopt;
}

std::optional<std::string> focused_text_control_id(PageInput& page) {
  const std::optional<web::NodeId> focused = page.focus.borrow()->focused;
  // Focus alone is not enough: the form states must name the same node as the one being edited, so
  // a focused link or button gives none.
  if (!focused || !page.documents || page.documents->form_controls.borrow()->editing != focused) return std::nullopt;
  return std::to_string(*focused);
}

std::string strip_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t offset = 0; offset < text.size();) {
    // Works on whole characters, so a multi-byte character is copied or dropped as a unit: "a",
    // tab, "é" becomes "aé".
    const base::Utf8Char c = base::decode_utf8_at(text, offset);
    if (!is_control_character(c.code_point)) out.append(text.substr(offset, c.length));
    offset += c.length;
  }
  return out;
}

// Records the key's edit for later and touches no control now. The text is stored next to the
// command as the fallback for a command that is None or changes nothing.
void textarea_editing_snapshot(PageInput& page, std::string target, RunnerKey key, js::Modifiers modifiers,
                               std::optional<std::string_view> text) {
  KeyboardDefaultAction action;
  action.target = std::move(target);
  action.text = text ? strip_control_characters(*text) : std::string();
  action.shift = modifiers.shift;
  // Alt asks for word movement, as does Ctrl unless Meta is held too. It only affects left and
  // right moves.
  action.word = modifiers.alt || (modifiers.ctrl && !modifiers.meta);
  action.kind = KeyboardDefaultAction::Kind::Edit;
  action.command = command_for(key, modifiers);
  page.keyboard_defaults.push_back(std::move(action));
}

// For callers that already know the command. Text, shift and word keep their defaults.
void queue_keyboard_default_action(PageInput& page, std::string target, EditCommand command) {
  page.keyboard_defaults.push_back({.target = std::move(target), .kind = KeyboardDefaultAction::Kind::Edit,
                                    .command = command});
}

void queue_tab_navigation(PageInput& page, std::string target, bool shift) {
  page.keyboard_defaults.push_back(
      {.target = std::move(target),
       .kind = shift ? KeyboardDefaultAction::Kind::NavigateBackward : KeyboardDefaultAction::Kind::Navigate});
}

// Settles the oldest queued default after its event has run. The action is removed before any
// check, so a prevented or mismatched one is used up and cannot be applied to a later key.
void dispatch_form_visual_selection(PageInput& page, std::string_view target, bool not_prevented) {
  if (page.keyboard_defaults.empty()) return;
  KeyboardDefaultAction action = std::move(page.keyboard_defaults.front());
  page.keyboard_defaults.pop_front();
  if (action.target != target) {
    base::logger(kDefaultsLog)
        .warn("discarding mismatched keyboard default action action_target={} event_target={}", action.target, target);
    return;
  }
  if (!not_prevented) return;
  if (action.kind != KeyboardDefaultAction::Kind::Edit) {
    navigate_sequential_focus(page, action.kind == KeyboardDefaultAction::Kind::NavigateBackward);
    return;
  }
  // A precomputed target replaces the command altogether: if it cannot be applied,
  // dispatch_form_key is not tried and control goes on to the fallbacks below.
  if (action.visual_target) {
    if (apply_visual_target(page, action)) return;
  } else if (dispatch_form_key(page, action.target, action.command, action.shift, action.word)) {
    return;
  }
  // Reached only when Enter inserted no line break, since a successful edit has already returned.
  if (action.command == EditCommand::Enter) {
    if (is_enter_button_activatable(page, action.target)) {
      dispatch_click(page, action.target, 0, 0, {});
    } else {
      dispatch_implicit_submission(page, action.target);
    }
    return;
  }
  // Ordinary typing ends here: "k" has command None, dispatch_form_key returns false, and the
  // letter is inserted. A Backspace at the start of the text gets here as well, but a 0x08 passed
  // as its text was stripped on queuing, so nothing is typed.
  if (!action.text.empty()) dispatch_form_text(page, action.target, action.text);
}

namespace {

// None tells dispatch_form_key that the command is not a caret move and should be matched against
// the editing commands.
std::optional<web::CaretMotion> caret_motion_for(EditCommand command, bool word) {
  switch (command) {
    case EditCommand::MoveLeft: return word ? web::CaretMotion::WordLeft : web::CaretMotion::Left;
    case EditCommand::MoveRight: return word ? web::CaretMotion::WordRight : web::CaretMotion::Right;
    case EditCommand::MoveUp: return web::CaretMotion::LineUp;
    case EditCommand::MoveDown: return web::CaretMotion::LineDown;
    case EditCommand::LineStart: return web::CaretMotion::LineStart;
    case EditCommand::LineEnd: return web::CaretMotion::LineEnd;
    case EditCommand::DocumentStart: return web::CaretMotion::TextStart;
    case EditCommand::DocumentEnd: return web::CaretMotion::TextEnd;
    default: return std::nullopt;
  }
}

// Deletes the selection, or one character before (`backward`) or after a collapsed caret; nothing at the text's
// start or end, or for a control that is disabled, read-only or takes no text.
std::optional<web::TextEdit> delete_selection_or_character(web::FormControlStates& states, web::NodeId id,
                                                           bool backward) {
  web::FormControlState& state = states.get_mut(id);
  if (!state.text_control || state.disabled || state.readonly) return std::nullopt;
  // The anchor may lie after the moving end, so the two are sorted before they are used as a
  // range.
  std::size_t start = std::min(state.selection_start, state.selection_end);
  std::size_t end = std::max(state.selection_start, state.selection_end);
  const std::string_view value = state.value;
  start = web::floor_char_boundary(value, start);
  end = web::floor_char_boundary(value, end);
  // Tested after rounding to character boundaries, because rounding can collapse a range that was
  // not empty. The range is then widened by one whole character: in "abc" with the caret at 2,
  // backward gives 1 to 2 and leaves "ac".
  if (start == end) {
    if (backward) {
      if (start == 0) return std::nullopt;
      start = web::previous_char_boundary(value, start);
    } else {
      if (end >= value.size()) return std::nullopt;
      end = web::next_char_boundary(value, end);
    }
  }
  const std::string_view input_type = backward ? "deleteContentBackward" : "deleteContentForward";
  // Comes after the early returns, so a key that deletes nothing records no edit, and before the
  // selection and value change, so the recorded state is still the old one.
  states.record_edit(id, input_type);
  state.selection_start = start;
  state.selection_end = end;
  // Replacing the selection set just above with an empty string is what removes the range.
  const web::SelectionUpdate after = state.replace_selection("");
  return web::TextEdit{state.value, after, std::string(input_type)};
}

// Space on a checkbox or radio input: its activation, with its input and then its change records.
bool activate_with_space(PageInput& page, web::NodeId node) {
  web::ControlActivation activation;
  {
    // These borrows must end before the repaint and the value lookups below, which reach the form
    // states through the page.
    auto document = page.documents->document.borrow_mut();
    if (document->tag_name(node) != "input") return false;
    // An input without a type is treated as "text", so Space does not activate it.
    const std::string type = base::ascii_lowercase(document->input_type(node).value_or("text"));
    if (type != "checkbox" && type != "radio") return false;
    auto states = page.documents->form_controls.borrow_mut();
    if (web::is_control_disabled(*document, *states, node)) return false;
    activation = type == "checkbox" ? web::toggle_checkbox(*document, *states, node)
                                    : web::check_radio(*document, *states, node);
  }
  if (activation.empty()) return false;
  for (const web::NodeId id : activation.repaint_targets) refresh_form_control(page, id);
  const auto value_of = [&](web::NodeId id) { return form_control_value_text(page, id); };
  for (const web::NodeId id : activation.input_targets) {
    page.events.push(js::new_input_event(std::to_string(id), value_of(id)));
  }
  for (const web::NodeId id : activation.change_targets) {
    page.events.push(js::new_change_event(std::to_string(id), value_of(id)));
  }
  return true;
}

}  // namespace

// Returns true only when the value or the selection changed, or Space activated a control. The
// caller relies on false to try its fallbacks for Enter and typed text.
bool dispatch_form_key(PageInput& page, std::string_view target, EditCommand command, bool shift, bool word) {
  const std::optional<web::NodeId> node = parse_form_node_id(target, "dispatch_form_key");
  if (!node || !page.documents) return false;
  // Checked in a block of its own because activate_with_space borrows the document and states
  // mutably.
  bool editable = false;
  {
    const auto document = page.documents->document.borrow();
    const auto states = page.documents->form_controls.borrow();
    editable = web::is_text_editable(*document, *states, *node);
  }
  if (!editable) return command == EditCommand::Space && activate_with_space(page, *node);

  std::optional<web::TextEdit> edit;
  bool selection_changed = false;
  {
    const auto document = page.documents->document.borrow();
    auto states = page.documents->form_controls.borrow_mut();
    if (const std::optional<web::CaretMotion> motion = caret_motion_for(command, word)) {
      // A copy, not a reference: the motion changes this same state, and the comparison below
      // needs the old selection. Pressing Left at the start of the text therefore counts as no
      // change.
      const web::FormControlState before = states->get_mut(*node);
      const std::optional<web::SelectionUpdate> moved = web::handle_text_control_key(*states, *node, *motion, shift);
      const web::FormControlState& after = states->get_mut(*node);
      selection_changed = moved && (before.selection_start != after.selection_start ||
                                    before.selection_end != after.selection_end ||
                                    before.selection_direction != after.selection_direction);
    } else if (command == EditCommand::SelectAll) {
      web::FormControlState& state = states->get_mut(*node);
      // A value that was never set or edited counts as length 0. Selecting all twice reports a
      // change only the first time, since the second finds 0, length and Forward already in place.
      const std::size_t length = state.value_set || state.value_dirty ? state.value.size() : 0;
      selection_changed = state.selection_start != 0 || state.selection_end != length ||
                          state.selection_direction != web::SelectionDirection::Forward;
      state.selection_start = 0;
      state.selection_end = length;
      state.selection_direction = web::SelectionDirection::Forward;
    } else if (command == EditCommand::DeleteBackward || command == EditCommand::DeleteForward) {
      edit = delete_selection_or_character(*states, *node, command == EditCommand::DeleteBackward);
    } else if (command == EditCommand::Enter) {
      // An empty result makes this function return false, which lets Enter go on to a click or a
      // submission.
      edit = web::insert_line_break(*document, *states, *node);
    } else if (command == EditCommand::Undo) {
      edit = states->undo(*node);
    } else if (command == EditCommand::Redo) {
      edit = states->redo(*node);
    }
  }
  if (!edit && !selection_changed) return false;
  refresh_form_control(page, *node);
  // A caret move or select-all is repainted but queues no input events; those are for edits to the
  // value.
  if (!edit) return true;
  note_textarea_relayout(page, *node);
  queue_beforeinput_event(page, std::string(target), edit->input_type, "");
  page.events.push(js::new_input_event(std::string(target), std::move(edit->value)));
  return true;
}

// Enter in a text entry clicks the form's submit button if one is found, so the click's own
// handling applies. Without a button, the form gets a "submit" event only when it has at most one
// text entry: a lone search field submits, while two text fields with no button do nothing.
void dispatch_implicit_submission(PageInput& page, std::string_view target) {
  const std::optional<web::NodeId> node = parse_form_node_id(target, "dispatch_implicit_submission");
  if (!node || !page.documents) return;
  std::optional<web::NodeId> submit_button;
  std::size_t blocking = 0;
  std::optional<web::NodeId> form;
  {
    const auto document = page.documents->document.borrow();
    const auto states = page.documents->form_controls.borrow();
    if (web::is_control_disabled(*document, *states, *node) || !is_text_entry_input(*document, *node)) return;
    form = document->form_owner(*node);
    if (!form) return;
    document->visit_live_subtree(*form, true, [&](web::NodeId id, const web::ViewNode&) {
      // Skips the form itself and controls inside it that belong to another form, so that they
      // supply neither the button nor the count.
      if (id == *form || document->form_owner(id) != form) return;
      // Keeps the first button visited; later ones are ignored.
      if (!submit_button && is_submit_button(*document, id)) submit_button = id;
      if (is_text_entry_input(*document, id)) ++blocking;
    });
  }
  // Ids were collected under the borrows above and are acted on only after those have ended,
  // because dispatch_click gets the whole page.
  if (submit_button) {
    dispatch_click(page, std::to_string(*submit_button), 0, 0, {});
  } else if (blocking <= 1) {
    page.events.push(js::new_submit_event(std::to_string(*form)));
  }
}

}  // namespace morva::scene
