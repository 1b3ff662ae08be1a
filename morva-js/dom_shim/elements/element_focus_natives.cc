/*
 * Moves a page's focus on behalf of scripts and queues what follows from it, without firing an
 * event itself. A focus request is first checked against the document and the control store, then
 * against the holds of the shared focus record, and only then written there with its blur and
 * focus entries. Clicks are likewise only queued on the page state, and the pending focus entries
 * leave as JSON when the script side takes them. Changing the target element is separate: it swaps
 * a field of the document and restyles the two elements concerned through the mutation layer.
 */
#include "morva-js/dom_shim/elements/element_focus_natives.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/text.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/attribute_writes.h"
#include "morva-web/runtime/form_controls/activation.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

namespace {

using H = ElementHandles;

constexpr std::string_view kFocusOp = "__morva_el_focus";

// A node whose role makes it a menu item keeps focus against a script outside user input, as a menu keeps the
// keyboard while it is open.
bool is_menu_item(const web::ViewDocument& document, NodeId id) {
  const web::ViewNode* node = document.node(id);
  if (node == nullptr) return false;
  const std::optional<std::string_view> role = node->attributes.get("role");
  if (!role) return false;
  for (const std::string_view name : {"option", "menuitem", "menuitemcheckbox", "menuitemradio"}) {
    // The whole attribute is compared, in any case: "MenuItem" matches, while a list of two roles
    // such as "option button" does not.
    if (base::equals_ignoring_ascii_case(*role, name)) return true;
  }
  return false;
}

void trace(std::string_view outcome, std::optional<NodeId> previous, std::optional<NodeId> next,
           std::string_view reason) {
  // The outcome becomes part of the operation's name, as in "__morva_el_focus/pinned".
  write_focus_trace(std::string(kFocusOp) + "/" + std::string(outcome), previous, next, reason);
}

base::Result<ScriptValue> focus(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!node || !h.page_state) return ScriptValue::undefined();
  // The focus record has a cell of its own, so the page state is borrowed for this statement only.
  const base::SharedCell<FocusState> focus_cell = h.page_state->borrow()->focus;
  const std::optional<NodeId> current = focus_cell.borrow()->focused;

  // Both stay false when the document is not wired, and text_entry also without the control store.
  // The checks for a live and an enabled node are skipped then too.
  bool text_entry = false;
  bool current_is_menu_item = false;
  if (h.document) {
    const auto document = h.document->borrow();
    if (!document->contains(*node)) {
      trace("rejected", current, node, "node not live");
      return ScriptValue::undefined();
    }
    if (h.form_controls) {
      const auto states = h.form_controls->borrow();
      if (web::is_control_disabled(*document, *states, *node)) {
        trace("rejected", current, node, "disabled control");
        return ScriptValue::undefined();
      }
      text_entry = web::is_text_editable(*document, *states, *node);
    }
    // Focusing the item that already has focus is no loss, so it is not held back.
    if (current && *current != *node) current_is_menu_item = is_menu_item(*document, *current);
  }

  auto focus = focus_cell.borrow_mut();
  // The flag alone is not enough: it must have been noted for the node that has focus now, so one
  // left from another node holds nothing.
  const bool pinned_to_text_entry =
      current && *current != *node && focus->text_entry && focus->text_entry_node == current;
  // During the dispatch of user input neither hold applies. Outside it, a menu item keeps focus
  // even against a text entry, while a text entry gives way to another text entry.
  if (!focus->user_input_dispatch_active) {
    if (current_is_menu_item) {
      trace("pinned", current, node, "focus held on menu item (no user-input dispatch active)");
      return ScriptValue::undefined();
    }
    if (!text_entry && pinned_to_text_entry) {
      trace("pinned", current, node, "focus held on text entry (no user-input dispatch active)");
      return ScriptValue::undefined();
    }
  }
  // Written before the test for an unchanged focus, so focusing the same node again still
  // refreshes whether it takes typing.
  focus->text_entry = text_entry;
  focus->text_entry_node = node;
  // Focus rules match by the focused node and whether it takes typing.
  web::advance_computed_style_count();
  // Nothing is queued when focus stays where it is, so a repeated focus() gives no second event.
  if (current == node) {
    trace("noop", node, node, "already focused");
    return ScriptValue::undefined();
  }
  focus->focused = node;
  trace("set", current, node, "JS element.focus()");
  // The blur goes in before the focus, and each names the other node: a move from 5 to 9 queues
  // blur on 5 with related 9, then focus on 9 with related 5.
  if (current) focus->pending.push_back(FocusEventEntry{.type = "blur", .target = *current, .related = node});
  focus->pending.push_back(FocusEventEntry{.type = "focus", .target = *node, .related = current});
  return ScriptValue::undefined();
}

base::Result<ScriptValue> blur(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!node || !h.page_state) return ScriptValue::undefined();
  const base::SharedCell<FocusState> focus_cell = h.page_state->borrow()->focus;
  auto focus = focus_cell.borrow_mut();
  // Also taken when nothing has focus, as an empty optional differs from any id.
  if (focus->focused != node) {
    write_focus_trace("__morva_el_blur/noop", focus->focused, node, "JS element.blur() but node not focused");
    return ScriptValue::undefined();
  }
  focus->focused.reset();
  // text_entry_node can keep its old id, because focus() reads it only together with this flag.
  focus->text_entry = false;
  web::advance_computed_style_count();
  write_focus_trace("__morva_el_blur/clear", node, std::nullopt, "JS element.blur() on currently focused node");
  focus->pending.push_back(FocusEventEntry{.type = "blur", .target = *node, .related = std::nullopt});
  return ScriptValue::undefined();
}

// Serves three requests, told apart by the mode text; any mode but the two named ones queues a
// full click.
base::Result<ScriptValue> click(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!node || !h.page_state) return ScriptValue::undefined();
  const std::string mode = native_arg_string(args, 1);
  if (mode == "user-input") {
    // A script's click() dispatch counts as user input for focus, as the runtime's own dispatch of it did.
    const base::SharedCell<FocusState> focus_cell = h.page_state->borrow()->focus;
    auto focus = focus_cell.borrow_mut();
    // Sets the new mark and answers the old one, so a caller can put it back afterwards and nested
    // dispatches do not end each other's mark.
    return ScriptValue::boolean(std::exchange(focus->user_input_dispatch_active, native_arg_bool(args, 2)));
  }
  // Tested for the queued clicks only; the user-input mark above needs no live node.
  if (h.document && !h.document->borrow()->contains(*node)) return ScriptValue::undefined();
  if (mode == "defaults") {
    h.page_state->borrow_mut()->click_defaults_queue.push_back(*node);
  } else {
    h.page_state->borrow_mut()->click_queue.push_back(*node);
  }
  return ScriptValue::undefined();
}

base::Result<ScriptValue> take_focus_events(const H& h, const NativeArgs&) {
  if (!h.page_state) return ScriptValue::string("[]");
  const base::SharedCell<FocusState> focus_cell = h.page_state->borrow()->focus;
  // Taking the list leaves an empty one behind, so each entry is handed out once. The borrow ends
  // here, before the JSON is built.
  const std::vector<FocusEventEntry> taken = std::exchange(focus_cell.borrow_mut()->pending, {});
  nlohmann::json rows = nlohmann::json::array();
  for (const FocusEventEntry& entry : taken) {
    // Ids travel as text, and a missing related node as null: a plain blur of node 5 gives
    // [["blur","5",null]].
    rows.push_back({entry.type, std::to_string(entry.target),
                    entry.related ? nlohmann::json(std::to_string(*entry.related)) : nlohmann::json(nullptr)});
  }
  return ScriptValue::string(rows.dump());
}

}  // namespace

// The document's new target element (the id text, "" for none): the old and the new one are restyled for
// :target, and a computed style read afterwards sees it.
base::Result<ScriptValue> set_target(const H& h, const NativeArgs& args) {
  const std::string text = native_arg_string(args, 0);
  const std::optional<NodeId> node = text.empty() ? std::nullopt : parse_node_id(text);
  // Text that is not empty but no id changes nothing, whereas empty text clears the target.
  if (!h.mutation_layer || (!text.empty() && !node)) return ScriptValue::undefined();
  std::vector<web::MutationRecord> records;
  {
    const auto layer = h.mutation_layer->borrow();
    auto document = layer->document.borrow_mut();
    // An id the document does not hold clears the target too, as the empty text does.
    const std::optional<NodeId> target = node && document->contains(*node) ? node : std::nullopt;
    const std::optional<NodeId> previous = std::exchange(document->target_element, target);
    if (previous == target) return ScriptValue::undefined();
    // The previous target may have left the document since it was set, so each of the two is
    // looked up before it is restyled.
    for (const std::optional<NodeId>& changed : {previous, target}) {
      if (changed && document->contains(*changed)) records.push_back(web::control_state_mutation_record(*changed));
    }
  }
  if (records.empty()) return ScriptValue::undefined();
  // Needs the layer borrowed for writing, which is why the block above, holding it shared, has
  // ended.
  h.mutation_layer->borrow_mut()->record_mutations(std::move(records));
  if (h.page_state) note_layout_write(*h.page_state->borrow());
  return ScriptValue::undefined();
}

void install_focus_click_bodies(BridgeTable<ElementHandles>& table) {
  table_entry(table, "__morva_el_focus").body = focus;
  table_entry(table, "__morva_el_blur").body = blur;
  table_entry(table, "__morva_el_click").body = click;
  table_entry(table, "__morva_takeFocusEvents").body = take_focus_events;
  table_entry(table, "__morva_el_setTarget").body = set_target;
}

}  // namespace morva::js
