/*
 * Answers a script's reads and writes of a form control's value, selection and checkedness from
 * the shared control store, not from the element's attributes. Value and selection writes change
 * the store in a scope of their own, then rebuild the control's paint, which borrows the same
 * store again. Writes of checkedness and resets go through one template that runs the change,
 * repaints and restyles the controls it names. The order is the same throughout: change, repaint,
 * record the mutation, then note the layout write.
 */
#include "morva-js/dom_shim/elements/element_control_natives.h"

#include <spdlog/logger.h>

#include <optional>
#include <string>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-web/paint/form_control_paint.h"
#include "morva-web/runtime/attribute_writes.h"
#include "morva-web/runtime/form_controls/activation.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/util/numbers.h"

namespace morva::js {

namespace {

using H = ElementHandles;
using Body = BridgeBody<H>;

// The reference is looked up on the first call and kept for the later ones.
spdlog::logger& control_log() {
  static spdlog::logger& logger = base::logger("morva_js::dom_shim::controls");
  return logger;
}

// The control's paint rebuilt from its new state, so the next frame shows the value and the caret.
void repaint(const H& h, NodeId node) {
  if (!h.document || !h.mutation_layer || !h.form_controls) return;
  // Taken out in a statement of its own, so the layer's borrow has ended before the cells below
  // are borrowed for writing.
  const base::SharedCell<web::PaintTable> paint = h.mutation_layer->borrow()->paint;
  auto document = h.document->borrow_mut();
  auto table = paint.borrow_mut();
  auto forms = h.form_controls->borrow_mut();
  (void)web::build_form_control_paint(*document, *table, *forms, node);
}

base::Result<ScriptValue> get_value(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.form_controls) {
    control_log().warn("__morva_el_getValue: no DataDocument wired; returning empty string");
    return ScriptValue::string({});
  }
  // A bad id answers like a control without a value, and unlike the missing store above it leaves
  // no warning.
  if (!node) return ScriptValue::string({});
  const auto forms = h.form_controls->borrow();
  const std::optional<std::string_view> value = forms->value(*node);
  return ScriptValue::string(value ? std::string(*value) : std::string());
}

// Stores the text, keeps a caret that stood at the end there, then repaints and, where needed,
// restyles.
base::Result<ScriptValue> set_value(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  std::string text = native_arg_string(args, 1);
  if (!h.form_controls) {
    control_log().warn("__morva_el_setValue: no DataDocument wired; write dropped");
    return ScriptValue::undefined();
  }
  if (!node) {
    control_log().warn("__morva_el_setValue: non-numeric node id; write dropped");
    return ScriptValue::undefined();
  }
  {
    // This borrow must end with the block: reflect_control_value and repaint below both borrow the
    // store again.
    auto forms = h.form_controls->borrow_mut();
    const web::FormControlState* before = forms->get(*node);
    // Must be worked out before set_value replaces the text it compares with. With "abc" and both
    // ends at 3 the caret follows, so writing "hello" puts it at 5; a caret at 1 or a selection
    // from 0 to 3 does not follow.
    const bool follows_end = before != nullptr && before->text_control &&
                             before->selection_start == before->selection_end &&
                             before->selection_end == before->value.size();
    // A script's new value ends the user's edit history (the same value, as a framework writes back what was
    // typed, keeps it).
    if (before == nullptr || before->value != text) forms->forget_history(*node);
    // A control that had no state has one from here on, so `before` is not read past this point.
    web::FormControlState& state = forms->get_mut(*node);
    state.set_value(text);
    // The size is taken from the stored value, not from `text`, so the caret fits what the state
    // really holds.
    if (follows_end) {
      state.selection_start = state.value.size();
      state.selection_end = state.value.size();
      state.selection_direction = web::SelectionDirection::None;
    }
  }
  // The value's pseudo-classes (:placeholder-shown, :invalid) restyle the control when they may have changed.
  bool restyle = false;
  if (h.document) restyle = web::reflect_control_value(*h.document->borrow_mut(), *h.form_controls->borrow(), *node);
  repaint(h, *node);
  if (restyle && h.mutation_layer) {
    // Recorded after the repaint and only when the reflection asked for it; other writes end with
    // the new paint alone.
    h.mutation_layer->borrow_mut()->record_mutations({web::control_state_mutation_record(*node)});
    if (h.page_state) note_layout_write(*h.page_state->borrow());
  }
  return ScriptValue::undefined();
}

// One end of the selection in UTF-16 units; 0 without a store, an id or a state.
base::Result<ScriptValue> selection_end_point(const H& h, const NativeArgs& args, bool start) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.form_controls || !node) return ScriptValue::number(0);
  const auto forms = h.form_controls->borrow();
  const web::FormControlState* state = forms->get(*node);
  if (state == nullptr) return ScriptValue::number(0);
  const std::size_t bytes = start ? state->selection_start : state->selection_end;
  // The stored offset counts bytes: with the value "éa" and the caret after the first letter, byte
  // 2 is answered as unit 1.
  return ScriptValue::number(static_cast<double>(base::utf16_offset_of_byte(state->value, bytes)));
}

web::SelectionDirection direction_of(std::string_view text) {
  if (text == "forward") return web::SelectionDirection::Forward;
  if (text == "backward") return web::SelectionDirection::Backward;
  return web::SelectionDirection::None;
}

// Converts the script's offsets against the current value and stores them with the direction.
base::Result<ScriptValue> set_selection_range(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::uint64_t start_units = web::double_to_u64_count(native_arg_f64(args, 1, 0));
  const std::uint64_t end_units = web::double_to_u64_count(native_arg_f64(args, 2, 0));
  const web::SelectionDirection direction = direction_of(native_arg_string(args, 3));
  if (!h.form_controls) {
    control_log().warn("__morva_el_setSelectionRange: no DataDocument wired; write dropped");
    return ScriptValue::undefined();
  }
  if (!node) {
    control_log().warn("__morva_el_setSelectionRange: non-numeric node id; write dropped");
    return ScriptValue::undefined();
  }
  {
    // The offsets are converted under the same borrow that stores them, so they belong to the
    // value they were measured in.
    auto forms = h.form_controls->borrow_mut();
    const web::FormControlState* state = forms->get(*node);
    if (state == nullptr) return ScriptValue::undefined();
    // The way back from units to bytes: in "éa" unit 1 becomes byte 2 and unit 2 becomes byte 3.
    const std::size_t start = base::byte_offset_of_utf16(state->value, start_units);
    const std::size_t end = base::byte_offset_of_utf16(state->value, end_units);
    (void)forms->set_selection(*node, start, end, direction);
  }
  repaint(h, *node);
  return ScriptValue::undefined();
}

// Runs a change of control states under the mutation layer's borrows, repaints what it names and records a
// restyle for each control whose checkedness or selectedness changed (rules on :checked).
template <typename Change>
void apply_control_change(const H& h, NodeId node, Change change) {
  // The layer is dereferenced without a test here, so callers check mutation_layer first. The
  // records are gathered in this list because recording them needs the layer borrowed for writing,
  // while the block below holds it shared.
  std::vector<web::MutationRecord> records;
  {
    const auto layer = h.mutation_layer->borrow();
    auto document = layer->document.borrow_mut();
    auto forms = layer->form_controls.borrow_mut();
    // Runs before the paint table is borrowed, and tells which controls to repaint and which to
    // restyle; these may be others than `node`, such as the radios of its group.
    const web::ControlActivation done = change(*document, *forms, node);
    auto paint = layer->paint.borrow_mut();
    for (NodeId control : done.repaint_targets) (void)web::build_form_control_paint(*document, *paint, *forms, control);
    for (NodeId control : done.restyle_targets) {
      // The record names the attribute that stands for the state: "selected" for an option,
      // "checked" for any other control.
      records.push_back(web::attribute_mutation_record(control, document->tag_name(control) == "option" ? "selected"
                                                                                                    : "checked"));
    }
  }
  // A change that names no control to restyle ends here, repainted but without a record or a new
  // layout epoch.
  if (records.empty()) return;
  h.mutation_layer->borrow_mut()->record_mutations(std::move(records));
  // A computed style read after the change sees the restyle.
  if (h.page_state) note_layout_write(*h.page_state->borrow());
}

// An input's checkedness (not its "checked" attribute, the default); false without a store or an id.
base::Result<ScriptValue> get_checked(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !h.form_controls || !node) return ScriptValue::boolean(false);
  // Asks for the live state with the document and the store both borrowed shared, so reading
  // changes neither.
  return ScriptValue::boolean(web::live_checkedness(*h.document->borrow(), *h.form_controls->borrow(), *node));
}

// A script's write of `checked`: the checkedness becomes dirty, a checked radio unchecks its group, and every
// control that changed is repainted and restyled (rules on :checked).
base::Result<ScriptValue> set_checked(const H& h, const NativeArgs& args) {
  const std::string id = native_arg_string(args, 0);
  const bool checked = native_arg_bool(args, 1);
  const std::optional<NodeId> node = parse_node_id(id);
  if (!h.mutation_layer || !node) {
    control_log().warn("__morva_el_setChecked: no mutation layer or a non-numeric node id; write dropped");
    return ScriptValue::undefined();
  }
  // The lambda binds the wanted state, so the four-argument write fits the three-argument call
  // that apply_control_change makes.
  apply_control_change(h, *node, [checked](web::ViewDocument& document, web::FormControlStates& forms, NodeId id) {
    return web::write_control_checkedness(document, forms, id, checked);
  });
  return ScriptValue::undefined();
}

// form.reset() for one control: its value or checkedness back to the defaults, clean.
base::Result<ScriptValue> reset_control(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.mutation_layer || !node) {
    control_log().warn("__morva_el_resetControl: no mutation layer or a non-numeric node id; reset dropped");
    return ScriptValue::undefined();
  }
  // web::reset_control already takes document, store and id, so it is passed as it is.
  apply_control_change(h, *node, web::reset_control);
  return ScriptValue::undefined();
}

}  // namespace

// The two selection getters share one function; their lambdas capture nothing and only fix which
// end is read.
void install_control_value_bodies(BridgeTable<ElementHandles>& table) {
  const std::pair<std::string_view, Body> bodies[] = {
      {"__morva_el_getValue", get_value},
      {"__morva_el_setValue", set_value},
      {"__morva_el_getSelectionStart",
       [](const H& h, const NativeArgs& args) { return selection_end_point(h, args, true); }},
      {"__morva_el_getSelectionEnd",
       [](const H& h, const NativeArgs& args) { return selection_end_point(h, args, false); }},
      {"__morva_el_setSelectionRange", set_selection_range},
      {"__morva_el_getChecked", get_checked},
      {"__morva_el_setChecked", set_checked},
      {"__morva_el_resetControl", reset_control},
  };
  for (const auto& [name, body] : bodies) table_entry(table, name).body = body;
}

}  // namespace morva::js
