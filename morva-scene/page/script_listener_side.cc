/*
 * Carries the native event dispatch into the page by evaluating calls on the script object
 * `__morva_dom.__dispatch`. An event starts with begin_event, which installs that object's script
 * on first use and hands it the record as JSON. The phase and current target are then set for a
 * stop before its listeners are invoked, because natively registered listeners read their receiver
 * and event back from the script. The propagation flags live in the script too, so each question
 * about them is another evaluation.
 */
#include "morva-scene/page/script_listener_side.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <vector>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/dom_helpers.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/construction_scripts.h"
#include "morva-scene/page/web_page_runtime.h"

namespace morva::scene {

namespace {

using Json = nlohmann::ordered_json;

spdlog::logger& dispatch_log() { return base::logger("morva_scene::web_page_runtime::dispatch"); }

// A Null target has no script object and gives an empty kind.
std::string_view kind_of(ScriptTarget target) {
  switch (target) {
    case ScriptTarget::Element:
      return "node";
    case ScriptTarget::Document:
      return "document";
    case ScriptTarget::Window:
      return "window";
    case ScriptTarget::Null:
      break;
  }
  return "";
}

// Text entries give an empty kind, like a Null target.
std::string_view kind_of(const PathEntry& entry) {
  switch (entry.kind) {
    case PathEntry::Kind::Node:
      return "node";
    case PathEntry::Kind::Document:
      return "document";
    case PathEntry::Kind::Window:
      return "window";
    case PathEntry::Kind::Text:
      break;
  }
  return "";
}

// The event interface a record's script event is made with.
std::string_view family_of(std::string_view type) {
  // The first match wins, so the order decides: a wheel is settled before the pointer and mouse
  // tests. Drag types share MouseEvent, "keydown" matches by its prefix, and a type no test knows,
  // such as "submit", becomes a plain Event.
  if (type == "wheel") return "WheelEvent";
  if (js::is_pointer_event_type(type)) return "PointerEvent";
  if (js::is_mouse_event_type(type) || js::is_drag_event_type(type)) return "MouseEvent";
  if (type.starts_with("key")) return "KeyboardEvent";
  if (type == "focus" || type == "blur" || type == "focusin" || type == "focusout") return "FocusEvent";
  if (type == "input" || type == "beforeinput") return "InputEvent";
  return "Event";
}

// JSON text has to be valid UTF-8, so malformed bytes in names and key texts are replaced first.
std::string text_of(std::string_view text) { return base::utf8_with_replacement(text); }

// A missing related target and a Null one both read as an empty relatedKind.
Json record_json(const js::DomEventRecord& r, ScriptTarget target, std::optional<ScriptTarget> related) {
  // The whole field set is sent whatever the family is, so a key event carries its coordinates
  // too.
  Json fields = {{"clientX", r.client_x},   {"clientY", r.client_y},     {"pageX", r.page_x},
                 {"pageY", r.page_y},       {"screenX", r.screen_x},     {"screenY", r.screen_y},
                 {"offsetX", r.offset_x},   {"offsetY", r.offset_y},     {"movementX", r.movement_x},
                 {"movementY", r.movement_y}, {"button", r.button},      {"buttons", r.buttons},
                 {"detail", r.detail},      {"shiftKey", r.shift_key},   {"ctrlKey", r.ctrl_key},
                 {"altKey", r.alt_key},     {"metaKey", r.meta_key},     {"pointerType", text_of(r.pointer_type)},
                 {"pointerId", r.pointer_id}, {"isPrimary", r.is_primary}, {"pressure", r.pressure},
                 {"width", r.width},        {"height", r.height},        {"key", text_of(r.key)},
                 {"code", text_of(r.code)}, {"keyCode", r.key_code},     {"deltaX", r.delta_x},
                 {"deltaY", r.delta_y},     {"deltaZ", r.delta_z},       {"deltaMode", r.delta_mode},
                 {"inputType", text_of(r.input_type)}, {"data", text_of(r.data)}};
  Json record = {{"type", text_of(r.event_type)},
                 {"family", family_of(r.event_type)},
                 {"bubbles", r.bubbles},
                 {"cancelable", r.cancelable},
                 {"isTrusted", r.is_trusted},
                 {"targetKind", kind_of(target)},
                 {"targetId", text_of(r.target)},
                 {"relatedKind", related ? kind_of(*related) : ""},
                 {"relatedId", text_of(r.related_target.value_or(""))},
                 {"fields", std::move(fields)}};
  return record;
}

// JSON quoting doubles as script quoting: a name such as a"b arrives as "a\"b" and cannot end the
// argument early.
std::string quoted(std::string_view text) { return base::json::to_text(base::json::Json(text_of(text))); }

}  // namespace

// A call that throws reads as false, so a failed question about a flag counts as "not stopped" or
// "not prevented".
bool ScriptListenerSide::ask(std::string_view call) {
  base::Result<js::ScriptValue> answer =
      js::eval_script(runtime_.engine.realm(), "__morva_dom.__dispatch." + std::string(call));
  return answer && answer->boolean_value();
}

std::optional<std::string> ScriptListenerSide::begin_event(const js::DomEventRecord& record, ScriptTarget target,
                                                           std::optional<ScriptTarget> related) {
  // The flag is set after a successful install, so a failed one is tried again at the next event.
  if (!runtime_.event_dispatch_installed) {
    if (base::Result<js::ScriptValue> installed =
            js::eval_builtin_script(runtime_.engine.realm(), "morva:event-dispatch", kEventDispatchScript);
        !installed) {
      return installed.error().one_line();
    }
    runtime_.event_dispatch_installed = true;
  }
  // Kept as the record spells it, since invoke_listeners looks registrations up by this type for
  // the rest of the event.
  type_ = record.event_type;
  const std::string call = "begin(" + base::json::to_text(record_json(record, target, related)) + ")";
  // Evaluated here and not through ask, which would lose the error text the caller gets back.
  base::Result<js::ScriptValue> begun = js::eval_script(runtime_.engine.realm(), "__morva_dom.__dispatch." + call);
  if (!begun) return begun.error().one_line();
  return std::nullopt;
}

// The phase crosses as its number, so the enumerators' values are part of the contract with the
// script.
void ScriptListenerSide::set_phase(EventPhase phase) {
  (void)ask("phase(" + std::to_string(static_cast<int>(phase)) + ")");
}

void ScriptListenerSide::set_current_target(const PathEntry& entry, std::string_view name) {
  (void)ask("current(" + quoted(kind_of(entry)) + "," + quoted(name) + ")");
}

void ScriptListenerSide::invoke_listeners(const PathEntry& entry, std::string_view name, ListenerStore store,
                                          bool capture) {
  // The window's listeners are kept on the window object by its listener script, which is where they are read
  // for its native store.
  if (store == ListenerStore::Script || entry.kind == PathEntry::Kind::Window) {
    (void)ask(std::string("invoke(") + (capture ? "true" : "false") + ")");
    return;
  }
  // Native registrations are looked up by node name; a document or text entry has none to call
  // here.
  if (entry.kind != PathEntry::Kind::Node) return;
  // A copy: a listener that registers another does not change this walk.
  const std::vector<js::ListenerRegistration> registered = runtime_.element_listeners.registrations(name, type_);
  if (registered.empty()) return;
  js::EngineRealm& realm = runtime_.engine.realm();
  for (const js::ListenerRegistration& registration : registered) {
    if (registration.capture != capture) continue;
    // Looked up at the moment of the call: the copied list holds ids, and an id whose function is
    // gone by now is skipped.
    const js::ScriptValue* function = runtime_.listener_functions.function(registration.listener_id);
    if (function == nullptr) continue;
    // Read again for each listener, because the receiver and event handles live in the script and
    // the event is moved into the arguments.
    base::Result<js::ScriptValue> receiver = js::eval_script(realm, "__morva_dom.__dispatch.currentTarget()");
    base::Result<js::ScriptValue> event = js::eval_script(realm, "__morva_dom.__dispatch.event()");
    if (!receiver || !event) continue;
    std::vector<js::ScriptValue> arguments;
    arguments.push_back(std::move(*event));
    // A listener that throws is logged and the walk goes on to the next one.
    if (base::Result<js::ScriptValue> called = js::call_function(realm, *function, *receiver, arguments); !called) {
      dispatch_log().warn("event listener failed type={} target={} error={}", type_, name, called.error().one_line());
    }
    // Asked after each call, a failed one too: if the first of three listeners stops immediate
    // propagation, the other two do not run.
    if (immediate_propagation_stopped()) return;
  }
}

bool ScriptListenerSide::propagation_stopped() { return ask("stopped()"); }

bool ScriptListenerSide::immediate_propagation_stopped() { return ask("immediatelyStopped()"); }

bool ScriptListenerSide::default_prevented() { return ask("prevented()"); }

void ScriptListenerSide::end_event() { (void)ask("end()"); }

}  // namespace morva::scene
