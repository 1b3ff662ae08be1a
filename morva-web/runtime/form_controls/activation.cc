/*
 * Carries out the default actions of form controls on the document and the control states, and
 * returns the node lists its caller still has to act on. Checkedness is kept twice, in the
 * control's state and in the element data behind `reflect_checked`, so writes pass through shared
 * helpers that update both and report each change separately. activate_control picks an action by
 * tag and type, while script writes and attribute changes enter through their own functions and
 * share the radio group logic. Select lists and date pickers share `popup_order`, a stack whose
 * stale entries are dropped lazily, so `popup_open` decides whether an entry still counts.
 */
#include "morva-web/runtime/form_controls/activation.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "morva-base/text.h"
#include "morva-web/dom/element_kind.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The year and month a date value opens the picker on: a value of exactly three "-"-separated parts, a year
// that fits a signed 32-bit number, a month 1 to 12 and a day 1 to 31 (not checked against the month), each
// decimal digits with an optional leading "+". Anything else opens January 1970.
std::pair<std::int32_t, std::uint32_t> picker_month_of(std::optional<std::string_view> value) {
  // Shared by every rejection below, so a bad value never opens the picker on a half-read date.
  constexpr std::pair<std::int32_t, std::uint32_t> kFallback{1970, 1};
  if (!value) return kFallback;
  std::vector<std::string_view> parts;
  // Splits on every dash and keeps empty parts. A leading minus therefore yields four parts
  // ("-44-03-15" gives "", "44", "03", "15") and falls back at the count check.
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = value->find('-', start);
    parts.push_back(value->substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (parts.size() != 3) return kFallback;
  const std::optional<std::int32_t> year = parse_i32(parts[0]);
  const std::optional<std::uint32_t> month = parse_u32(parts[1]);
  const std::optional<std::uint32_t> day = parse_u32(parts[2]);
  // The day only has to lie in 1 to 31, since the picker needs just the month: "2023-02-31" still
  // opens February 2023, while "2023-13-01" opens January 1970.
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return kFallback;
  return {*year, *month};
}

// What a checkedness write changed: the control's state, and the live checkedness its element data carries
// for :checked and the layout's paint (the "checked" attribute is the default checkedness and stays).
struct CheckednessChange {
  // Also true when the control had no state before the write, even if the value written is false.
  bool state = false;
  // The answer of `reflect_checked`; callers turn it into a restyle target, while `state` leads to
  // a repaint.
  bool attribute = false;
};

// `dirty` marks a user's or a script's write: the "checked" attribute no longer sets the checkedness.
CheckednessChange write_checkedness(ViewDocument& document, FormControlStates& states, NodeId id, bool checked,
                                    bool dirty = true) {
  // The old state has to be looked at before `get_mut` and the assignment below, or the comparison
  // would see the new value.
  const FormControlState* before = states.get(id);
  const bool changed = before == nullptr || before->checked != checked;
  FormControlState& state = states.get_mut(id);
  state.checked = checked;
  // This function only ever raises the flag; with `dirty` false an earlier mark survives. Clearing
  // it is left to reset_checkedness_of.
  if (dirty) state.checked_dirty = true;
  return {changed, document.reflect_checked(id, checked)};
}

// Live or detached (a script's element not yet in the document).
bool has_checked_attribute(const ViewDocument& document, NodeId id) {
  const std::optional<ViewDocument::NodeParts> parts = document.node_parts(id);
  return parts && parts->attributes.contains("checked");
}

// The input's "type" attribute trimmed and lower-cased; live or detached.
std::optional<std::string> control_type(const ViewDocument& document, NodeId id) {
  // A missing attribute stays an empty optional, which compares unequal to every type name, so
  // callers can compare without a separate check. " Radio " reads as "radio".
  return document.attribute(id, "type").transform(
      [](const std::string& text) { return base::ascii_lowercase(base::trim_white_space(text)); });
}

bool is_radio(const ViewDocument& document, NodeId id) { return control_type(document, id) == "radio"; }

// Besides restoring the value, this makes the checkedness clean, so later changes of the "checked"
// attribute drive it again through follow_checked_attribute. Example: a box with the attribute
// that the user unchecked goes from checked false and dirty to checked true and clean, and `state`
// is reported true.
CheckednessChange reset_checkedness_of(ViewDocument& document, FormControlStates& states, NodeId id) {
  FormControlState& state = states.get_mut(id);
  // The default checkedness is the attribute as it is now, which a script may have changed since load.
  state.default_checked = has_checked_attribute(document, id);
  const bool changed = state.checked != state.default_checked;
  state.checked = state.default_checked;
  state.checked_dirty = false;
  return {changed, document.reflect_checked(id, state.checked)};
}

// The radios of `id`'s group: live radio inputs with the same non-empty name and the same form owner; only
// `id` itself when it has no name.
std::vector<NodeId> radio_group(const ViewDocument& document, NodeId id) {
  // A detached radio gets an empty group, so checking it from a script unchecks nothing else.
  const ViewNode* radio = document.node(id);
  if (radio == nullptr) return {};
  const std::optional<std::string_view> group = radio->attributes.get("name");
  if (!group || group->empty()) return {id};
  const std::string name(*group);
  // Owners are compared as optionals: two radios of the same name that both lack a form owner are
  // equal here and form one group.
  const std::optional<NodeId> form = document.form_owner(id);
  std::vector<NodeId> members;
  // Walks all nodes of the document, so the cost grows with the document and not with the group.
  for (const auto& [member, live] : document.nodes) {
    if (live.kind.is_element() && live.tag == TagKind::Input && document.input_type(member) == "radio" &&
        live.attributes.get("name") == name && document.form_owner(member) == form) {
      members.push_back(member);
    }
  }
  // The filter may have passed over `id` itself; callers can rely on finding it in the result once
  // it is a live node.
  if (std::ranges::find(members, id) == members.end()) members.push_back(id);
  return members;
}

// Sets `id`'s checkedness (dirty when `dirty`); a radio that becomes checked unchecks the rest of its group,
// whose dirty flags stay as they were. The controls whose state or element data changed, ascending.
ControlActivation write_group_checkedness(ViewDocument& document, FormControlStates& states, NodeId id, bool checked,
                                          bool dirty) {
  // Two lists, because the state and the element data can change independently of each other; a
  // node may end up in one, both or neither.
  std::vector<NodeId> changed;
  std::vector<NodeId> restyle;
  const auto write = [&](NodeId member, bool on, bool mark) {
    const CheckednessChange change = write_checkedness(document, states, member, on, mark);
    if (change.state) changed.push_back(member);
    if (change.attribute) restyle.push_back(member);
  };
  // The target is written first and whatever its type; only a radio that turns on goes on to touch
  // other nodes. Unchecking a radio leaves its group without a checked member.
  write(id, checked, dirty);
  if (checked && is_radio(document, id)) {
    for (NodeId member : radio_group(document, id)) {
      // Skipping `id` keeps the value just written. The others are written without the dirty mark,
      // so a clean member can still follow its "checked" attribute later.
      if (member != id) write(member, false, false);
    }
  }
  // Members were written with `id` first and the rest in the node container's order; sorting gives
  // callers a fixed order.
  std::ranges::sort(changed);
  std::ranges::sort(restyle);
  return {.repaint_targets = std::move(changed), .restyle_targets = std::move(restyle)};
}

void append_unique(std::vector<NodeId>& list, NodeId id) {
  if (std::ranges::find(list, id) == list.end()) list.push_back(id);
}

}  // namespace

FormPopupUpdate FormPopupUpdate::changed(NodeId control) {
  return {.input_targets = {control}, .change_targets = {control}, .repaint_targets = {control}, .control = control};
}

FormPopupUpdate FormPopupUpdate::repaint(NodeId control) {
  return {.repaint_targets = {control}, .control = control};
}

ButtonBehavior button_behavior(const AttributeMap& attributes, bool disabled) {
  // The type is reported even for a disabled button; only the activation is withheld. A plain
  // button matches neither test below and keeps `None`.
  const ButtonType type = button_type(attributes.get("type"));
  ButtonActivation activation = ButtonActivation::None;
  if (!disabled && type == ButtonType::Submit) activation = ButtonActivation::Submit;
  if (!disabled && type == ButtonType::Reset) activation = ButtonActivation::Reset;
  return {.enabled = !disabled,
          .labelable = true,
          .activatable = !disabled,
          .button_type = type,
          .activation = activation};
}

// ---- Queries ----

bool is_control_disabled(const ViewDocument& document, const FormControlStates& states, NodeId id) {
  const ViewNode* live = document.node(id);
  if (live == nullptr) return false;
  // Either source is enough: a state that says enabled does not override a "disabled" attribute
  // that is present.
  const FormControlState* state = states.get(id);
  return (state != nullptr && state->disabled) || live->attributes.contains("disabled");
}

bool is_control_interactive(const ViewDocument& document, const FormControlStates& states, NodeId id) {
  const ViewNode* live = document.node(id);
  return live != nullptr && live->kind.is_element() && is_form_control(live->tag.kind()) &&
         !is_control_disabled(document, states, id);
}

bool is_text_editable(const ViewDocument& document, const FormControlStates& states, NodeId id) {
  if (!is_control_interactive(document, states, id)) return false;
  // The interactive check above has already found this node live, so the lookup cannot come back
  // null.
  const ViewNode& live = *document.node(id);
  bool editable = false;
  if (live.tag == TagKind::Textarea) {
    editable = true;
  } else if (live.tag == TagKind::Input) {
    editable = text_entry_kind(live.attributes.get("type")).has_value();
  } else {
    // Selects and buttons leave here, before a state's `text_control` is consulted.
    return false;
  }
  // When a state exists its flag replaces the answer worked out from the markup, in both
  // directions.
  if (const FormControlState* state = states.get(id)) return state->text_control;
  return editable;
}

// Writes this one control and marks it dirty. A radio's group is left alone
// (write_control_checkedness handles that), and a change of the element data is not reported, so
// the caller learns only about the state.
bool set_checkedness(ViewDocument& document, FormControlStates& states, NodeId id, bool checked) {
  return write_checkedness(document, states, id, checked).state;
}

bool reset_checkedness(ViewDocument& document, FormControlStates& states, NodeId id) {
  return reset_checkedness_of(document, states, id).state;
}

bool live_checkedness(const ViewDocument& document, const FormControlStates& states, NodeId id) {
  const bool present = has_checked_attribute(document, id);
  const FormControlState* state = states.get(id);
  // Example: a focus made a state for a box with the attribute, leaving `default_checked` false;
  // the two disagree and the state is clean, so the attribute's true is returned. A radio with the
  // attribute and `default_checked` true that its group unchecked agrees with the markup, so its
  // state's false is returned although it is clean.
  if (state == nullptr || (!state->checked_dirty && state->default_checked != present)) return present;
  return state->checked;
}

ControlActivation write_control_checkedness(ViewDocument& document, FormControlStates& states, NodeId id,
                                            bool checked) {
  // Unknown ids stop here, before `get_mut` is asked for a state for them.
  if (!document.node_parts(id)) return {};
  return write_group_checkedness(document, states, id, checked, true);
}

ControlActivation follow_checked_attribute(ViewDocument& document, FormControlStates& states, NodeId id) {
  const bool present = has_checked_attribute(document, id);
  FormControlState& state = states.get_mut(id);
  // The default is updated even when the checkedness is dirty, so live_checkedness sees a state
  // that agrees with the markup.
  state.default_checked = present;
  if (state.checked_dirty) {
    // The attribute write rebuilt the element data from the attributes: put the live checkedness back.
    ControlActivation kept;
    if (document.reflect_checked(id, state.checked)) kept.restyle_targets.push_back(id);
    return kept;
  }
  // Passing false for `dirty` keeps the control clean, so the next change of the attribute is
  // followed as well.
  return write_group_checkedness(document, states, id, present, false);
}

// ---- Activation ----

ControlActivation toggle_checkbox(ViewDocument& document, FormControlStates& states, NodeId id) {
  // Negates the live checkedness and not the state's own field: for a state that never learnt the
  // attribute, a box shown checked must become unchecked on the first click.
  const CheckednessChange change = write_checkedness(document, states, id, !live_checkedness(document, states, id));
  ControlActivation result{.input_targets = {id}, .change_targets = {id}, .repaint_targets = {id}};
  if (change.attribute) result.restyle_targets.push_back(id);
  return result;
}

ControlActivation check_radio(ViewDocument& document, FormControlStates& states, NodeId id) {
  // A radio that is already checked asks for nothing, so clicking it again neither unchecks it nor
  // fires events.
  if (document.node(id) == nullptr || live_checkedness(document, states, id)) return {};
  ControlActivation result = write_group_checkedness(document, states, id, true, true);
  // Events go to the chosen radio alone; the members it unchecked appear only among the repaint
  // and restyle targets.
  result.input_targets = {id};
  result.change_targets = {id};
  return result;
}

namespace {

bool popup_is_open(const FormControlStates& states, NodeId id) {
  const FormControlState* state = states.get(id);
  return state != nullptr && state->popup_open;
}

// The control's popup is now the topmost; entries of popups closed since are dropped on the way.
void note_popup_opened(FormControlStates& states, NodeId id) {
  // Removing `id` as well keeps it in the list at most once and moves it to the top. Callers set
  // `popup_open` themselves; without it close_top_popup would pass over the entry.
  std::erase_if(states.popup_order, [&](NodeId held) { return held == id || !popup_is_open(states, held); });
  states.popup_order.push_back(id);
}

}  // namespace

std::optional<FormPopupUpdate> close_top_popup(FormControlStates& states) {
  while (!states.popup_order.empty()) {
    const NodeId id = states.popup_order.back();
    states.popup_order.pop_back();
    // Choosing an option closes a list without touching `popup_order`. With the order 3, 7 and 7
    // closed that way, 7 is discarded here and 3 is the popup that closes.
    if (!popup_is_open(states, id)) continue;
    FormControlState& state = states.get_mut(id);
    state.popup_open = false;
    state.picker_mode = DateTimePickerMode::Days;
    return FormPopupUpdate::repaint(id);
  }
  return std::nullopt;
}

ControlActivation open_date_picker(FormControlStates& states, NodeId node) {
  const auto [year, month] = picker_month_of(states.value(node));
  FormControlState& state = states.get_mut(node);
  // Leaving before the writes below keeps the mode and month that an open picker currently shows.
  if (state.popup_open) return {};
  state.popup_open = true;
  state.picker_mode = DateTimePickerMode::Days;
  state.picker_year = year;
  state.picker_month = month;
  note_popup_opened(states, node);
  return {.repaint_targets = {node}};
}

ControlActivation reset_control(ViewDocument& document, FormControlStates& states, NodeId id) {
  // Live or detached: a script may reset a form it has not placed yet.
  const std::optional<ViewDocument::NodeParts> parts = document.node_parts(id);
  ControlActivation result;
  if (!parts || !parts->kind.is_element()) return result;
  const TagKind tag = parts->tag.kind();
  bool changed = false;
  if (tag == TagKind::Select) {
    if (parts->attributes.contains("disabled")) return result;
    // The value has to be reset before it is read back below, because the options are matched
    // against the restored default.
    changed = states.get_mut(id).reset_value();
    const std::optional<std::string> value = owned(states.value(id));
    std::vector<NodeId> options;
    document.collect_options(id, options);
    for (NodeId option : options) {
      // With no default value the condition is false for every option, so all of them are
      // deselected.
      if (document.set_option_selected(option, value && document.option_value(option) == *value)) {
        append_unique(result.restyle_targets, option);
      }
    }
  } else if (tag == TagKind::Textarea) {
    changed = states.get_mut(id).reset_value();
  } else if (tag == TagKind::Input) {
    const std::optional<std::string> type = control_type(document, id);
    // These two types reset their checkedness and keep their value untouched; the other input
    // types restore the value.
    if (type == "checkbox" || type == "radio") {
      const CheckednessChange change = reset_checkedness_of(document, states, id);
      changed = change.state;
      if (change.attribute) append_unique(result.restyle_targets, id);
    } else {
      changed = states.get_mut(id).reset_value();
    }
  }
  // A control already at its defaults is not listed for repainting, though its restyle targets may
  // still be filled.
  if (changed) result.repaint_targets.push_back(id);
  return result;
}

ControlActivation reset_form_controls(ViewDocument& document, FormControlStates& states, NodeId control) {
  const std::optional<NodeId> form = document.form_owner(control);
  if (!form) return {};
  // The form is named even if no control ends up changing, since its "reset" event is due either
  // way.
  ControlActivation result{.reset_form = form};
  // Starts from a copy of the form's children, which the walk consumes and extends. Reset follows
  // the tree and not form ownership: a control elsewhere that merely names this form as owner is
  // not visited.
  std::vector<NodeId> work(document.node(*form)->children);
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    const ViewNode* live = document.node(current);
    if (live == nullptr) continue;
    // Children are queued before the node is reset, and elements that are no controls pass through
    // reset_control with an empty result, so controls nested in plain containers are reached.
    work.insert(work.end(), live->children.begin(), live->children.end());
    const ControlActivation one = reset_control(document, states, current);
    for (NodeId restyled : one.restyle_targets) append_unique(result.restyle_targets, restyled);
    result.repaint_targets.insert(result.repaint_targets.end(), one.repaint_targets.begin(),
                                  one.repaint_targets.end());
  }
  return result;
}

ControlActivation activate_control(ViewDocument& document, FormControlStates& states, NodeId id) {
  if (!is_control_interactive(document, states, id)) return {};
  const ViewNode& live = *document.node(id);
  const bool disabled = is_control_disabled(document, states, id);
  if (live.tag == TagKind::Button) {
    // Each case returns, so a button never falls through to the input handling. Without a form
    // owner a submit gives an empty `submit_form`, which equals no activation at all.
    switch (button_behavior(live.attributes, disabled).activation) {
      case ButtonActivation::Submit:
        return {.submit_form = document.form_owner(id)};
      case ButtonActivation::Reset:
        return reset_form_controls(document, states, id);
      case ButtonActivation::None:
        return {};
    }
  }
  if (live.tag != TagKind::Input) return {};
  // Button-like inputs are sorted out first; what remains is told apart by its type below, and
  // types not named there, such as text, have no default action here.
  const std::optional<ButtonType> button = disabled ? std::nullopt : input_button_kind(live.attributes.get("type"));
  if (button == ButtonType::Submit) return {.submit_form = document.form_owner(id)};
  if (button == ButtonType::Reset) return reset_form_controls(document, states, id);
  const std::optional<std::string> type = document.input_type(id);
  if (type == "checkbox") return disabled ? ControlActivation{} : toggle_checkbox(document, states, id);
  if (type == "radio") {
    return disabled || live_checkedness(document, states, id) ? ControlActivation{} : check_radio(document, states, id);
  }
  if (type == "date") return disabled ? ControlActivation{} : open_date_picker(states, id);
  if (type == "image") return {.submit_form = document.form_owner(id)};
  return {};
}

// ---- Popups ----

std::optional<FormPopupUpdate> open_select_popup(ViewDocument& document, FormControlStates& states,
                                                 NodeId select) {
  const ViewNode* live = document.node(select);
  if (live == nullptr || !live->kind.is_element() || live->tag != TagKind::Select ||
      live->attributes.contains("disabled")) {
    return std::nullopt;
  }
  std::vector<NodeId> options;
  document.collect_options(select, options);
  // Stays 0 when no option is marked selected, and also when the select has no options.
  std::size_t highlighted = 0;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const ViewNode& option = *document.node(options[i]);
    // The first match in tree order wins; either the attribute or the flag in the element data
    // marks an option.
    if (option.attributes.contains("selected") || (option.element_data && option.element_data->checked)) {
      highlighted = i;
      break;
    }
  }
  FormControlState& state = states.get_mut(select);
  state.popup_open = true;
  state.active_option = highlighted;
  note_popup_opened(states, select);
  return FormPopupUpdate::repaint(select);
}

std::optional<FormPopupUpdate> set_select_value(ViewDocument& document, FormControlStates& states, NodeId select,
                                                std::size_t index) {
  std::vector<NodeId> options;
  document.collect_options(select, options);
  // The range check comes before the first write, which is what leaves everything unchanged for a
  // bad index.
  if (index >= options.size()) return std::nullopt;
  const std::string value = document.option_value(options[index]);
  // Input and change events are asked for even when the chosen option was selected already; only
  // the restyle list depends on real changes.
  FormPopupUpdate update = FormPopupUpdate::changed(select);
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (document.set_option_selected(options[i], i == index)) update.restyle_targets.push_back(options[i]);
  }
  FormControlState& state = states.get_mut(select);
  state.set_value(value);
  // The entry in `popup_order` stays behind; the next popup to open or close drops it because this
  // flag is false.
  state.popup_open = false;
  state.picker_mode = DateTimePickerMode::Days;
  state.active_option = index;
  return update;
}

}  // namespace morva::web
