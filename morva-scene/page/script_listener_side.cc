#include "morva-scene/page/script_listener_side.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/dom_helpers.h"
#include "morva-js/dom_shim/listener_registry.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/construction_scripts.h"
#include "morva-scene/page/dispatch.h"
#include "morva-scene/page/web_page_runtime.h"

namespace morva::scene {

namespace {

using Json = nlohmann::ordered_json;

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

std::string text_of(std::string_view text) { return base::utf8_with_replacement(text); }

Json touch_points(const std::vector<js::TouchPoint>& points) {
  Json list = Json::array();
  for (const js::TouchPoint& p : points) {
    list.push_back({{"target", text_of(p.target)}, {"identifier", p.identifier}, {"clientX", p.client_x},
                    {"clientY", p.client_y}, {"pageX", p.page_x}, {"pageY", p.page_y}, {"screenX", p.screen_x},
                    {"screenY", p.screen_y}, {"radiusX", p.radius_x}, {"radiusY", p.radius_y}, {"force", p.force}});
  }
  return list;
}

std::string record_json(const js::DomEventRecord& r, ScriptTarget target, std::optional<ScriptTarget> related) {
  const std::string_view type = r.event_type;
  const bool transition = type.starts_with("transition");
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
                 {"inputType", text_of(r.input_type)}, {"data", text_of(r.data)},
                 {"name", text_of(transition ? r.property_name : r.animation_name)},
                 {"elapsedTime", r.elapsed_time}, {"pseudoElement", text_of(r.pseudo_element)}};
  const bool touch = js::is_touch_event_type(type);
  Json record = {{"type", text_of(type)},
                 {"bubbles", r.bubbles},
                 {"cancelable", r.cancelable},
                 {"isTrusted", r.is_trusted},
                 {"targetKind", kind_of(target)},
                 {"targetId", text_of(r.target)},
                 {"relatedKind", related ? kind_of(*related) : ""},
                 {"relatedId", text_of(r.related_target.value_or(""))},
                 {"mouse", js::is_mouse_event_type(type)},
                 {"pointer", js::is_pointer_event_type(type)},
                 {"touch", touch},
                 {"drag", js::is_drag_event_type(type)},
                 {"dragData", r.drag_data ? Json(text_of(*r.drag_data)) : Json(nullptr)},
                 {"touches", touch ? touch_points(r.touches) : Json::array()},
                 {"changedTouches", touch ? touch_points(r.changed_touches) : Json::array()},
                 {"fields", std::move(fields)}};
  return record.dump();
}

// The script half's functions, evaluated and looked up at the runtime's first dispatch.
base::Result<ScriptDispatchFunctions*> dispatch_functions(WebPageRuntime& runtime) {
  if (runtime.dispatch_functions) return &*runtime.dispatch_functions;
  js::EngineRealm& realm = runtime.engine.realm();
  MORVA_TRY(js::eval_builtin_script(realm, "morva:event-dispatch", kEventDispatchScript));
  MORVA_TRY_ASSIGN(const js::ScriptValue helpers, js::eval_script(realm, "__morva_dom.__dispatch"));
  ScriptDispatchFunctions functions;
  MORVA_TRY_ASSIGN(functions.begin, js::get_property(realm, helpers, "begin"));
  MORVA_TRY_ASSIGN(functions.current, js::get_property(realm, helpers, "current"));
  MORVA_TRY_ASSIGN(functions.invoke, js::get_property(realm, helpers, "invoke"));
  MORVA_TRY_ASSIGN(functions.end, js::get_property(realm, helpers, "end"));
  runtime.dispatch_functions = std::move(functions);
  return &*runtime.dispatch_functions;
}

base::Result<js::ScriptValue> begin(WebPageRuntime& runtime, const js::DomEventRecord& record, ScriptTarget target,
                                    std::optional<ScriptTarget> related) {
  MORVA_TRY_ASSIGN(ScriptDispatchFunctions * functions, dispatch_functions(runtime));
  const js::ScriptValue argument[] = {js::ScriptValue::string(record_json(record, target, related))};
  return js::call_function(runtime.engine.realm(), functions->begin, js::ScriptValue::undefined(), argument);
}

void report_listener_error(std::string_view type, const base::Error& error) {
  base::write_stderr_line("[js:error] event listener for '" + std::string(type) +
                          "' threw: " + error.one_line());
}

}  // namespace

base::Result<js::ScriptValue> build_script_event(WebPageRuntime& runtime, const js::DomEventRecord& record) {
  std::optional<base::SharedCell<web::ViewDocument>::Ref> document;
  if (runtime.documents) document.emplace(runtime.documents->document.borrow());
  const web::ViewDocument* live = document ? &**document : nullptr;
  const ScriptTarget target = script_target_of(live, record.target);
  std::optional<ScriptTarget> related;
  if (record.related_target) {
    if (const ScriptTarget resolved = script_target_of(live, *record.related_target); resolved != ScriptTarget::Null) {
      related = resolved;
    }
  }
  document.reset();
  return begin(runtime, record, target, related);
}

std::optional<std::string> ScriptListenerSide::begin_event(const js::DomEventRecord& record, ScriptTarget target,
                                                           std::optional<ScriptTarget> related) {
  type_ = record.event_type;
  begun_ = false;
  base::Result<js::ScriptValue> event = begin(runtime_, record, target, related);
  if (!event) return event.error().one_line();
  if (!event->is_heap_kind()) return std::string("the event is not an object");
  event_ = std::move(*event);
  begun_ = true;
  return std::nullopt;
}

void ScriptListenerSide::set_phase(EventPhase phase) {
  if (!begun_) return;
  (void)js::set_property(runtime_.engine.realm(), event_, "eventPhase",
                         js::ScriptValue::number(static_cast<double>(phase)));
}

// The current target is set where listeners run: the script half sets it before the stop's script listeners, the
// native step before its own.
void ScriptListenerSide::set_current_target(const PathEntry&, std::string_view) {}

void ScriptListenerSide::invoke_listeners(const PathEntry& entry, std::string_view name, ListenerStore store,
                                          bool capture) {
  if (!begun_) return;
  if (store == ListenerStore::Native) {
    invoke_native(entry, name, capture);
    return;
  }
  // The window keeps no script-side store.
  if (entry.kind == PathEntry::Kind::Window || !runtime_.dispatch_functions) return;
  const js::ScriptValue arguments[] = {event_.clone(), js::ScriptValue::string(std::string(kind_of(entry))),
                                       js::ScriptValue::string(std::string(name)), js::ScriptValue::boolean(capture)};
  if (base::Result<js::ScriptValue> called = js::call_function(
          runtime_.engine.realm(), runtime_.dispatch_functions->invoke, js::ScriptValue::undefined(), arguments);
      !called) {
    report_listener_error(type_, called.error());
  }
}

void ScriptListenerSide::invoke_native(const PathEntry& entry, std::string_view name, bool capture) {
  const bool window = entry.kind == PathEntry::Kind::Window;
  if (!window && entry.kind != PathEntry::Kind::Node) return;
  // A copy of the stop's registrations: a listener that registers another does not change this walk; each one
  // is checked against the live registry before its call.
  std::vector<js::ListenerRegistration> registered;
  {
    const auto tables = runtime_.listeners.borrow();
    if (window) {
      registered = tables->globals.registrations(js::GlobalTarget::Window, type_, capture);
    } else {
      for (const js::ListenerRegistration& registration : tables->elements.registrations(name, type_)) {
        if (registration.capture == capture) registered.push_back(registration);
      }
    }
  }
  if (registered.empty()) return;
  js::EngineRealm& realm = runtime_.engine.realm();
  const js::ScriptValue current_arguments[] = {event_.clone(), js::ScriptValue::string(std::string(kind_of(entry))),
                                               js::ScriptValue::string(std::string(name))};
  base::Result<js::ScriptValue> receiver = js::call_function(realm, runtime_.dispatch_functions->current,
                                                             js::ScriptValue::undefined(), current_arguments);
  if (!receiver) return;
  for (const js::ListenerRegistration& registration : registered) {
    if (immediate_propagation_stopped()) return;
    js::ScriptValue listener;
    {
      auto tables = runtime_.listeners.borrow_mut();
      const bool held = window ? tables->globals.holds(js::GlobalTarget::Window, type_, registration.listener_id, capture)
                               : tables->elements.holds(name, type_, registration.listener_id, capture);
      const js::ScriptValue* function = held ? tables->functions.function(registration.listener_id) : nullptr;
      if (function == nullptr) continue;
      listener = function->clone();
      // A `once` listener goes before its call, so a dispatch it starts does not call it again.
      if (window && registration.once) {
        tables->globals.remove(js::GlobalTarget::Window, type_, registration.listener_id, capture);
      }
    }
    const js::ScriptValue arguments[] = {event_.clone()};
    base::Result<js::ScriptValue> called;
    if (listener.kind() == js::ScriptValueKind::Function) {
      called = js::call_function(realm, listener, *receiver, arguments);
    } else {
      // An EventListener object: its handleEvent, with the object as `this`.
      base::Result<js::ScriptValue> handle = js::get_property(realm, listener, "handleEvent");
      if (!handle) {
        called = base::fail(handle.error());
      } else if (handle->kind() == js::ScriptValueKind::Function) {
        called = js::call_function(realm, *handle, listener, arguments);
      }
    }
    if (!called) report_listener_error(type_, called.error());
  }
}

bool ScriptListenerSide::flag(std::string_view name) {
  if (!begun_) return false;
  base::Result<js::ScriptValue> value = js::get_property(runtime_.engine.realm(), event_, name);
  return value && js::value_to_bool(runtime_.engine.realm(), *value);
}

bool ScriptListenerSide::propagation_stopped() { return flag("_stopped") || flag("_immediateStopped"); }

bool ScriptListenerSide::immediate_propagation_stopped() { return flag("_immediateStopped"); }

bool ScriptListenerSide::default_prevented() { return flag("cancelable") && flag("_prevented"); }

void ScriptListenerSide::end_event() {
  if (begun_ && runtime_.dispatch_functions) {
    const js::ScriptValue arguments[] = {event_.clone()};
    (void)js::call_function(runtime_.engine.realm(), runtime_.dispatch_functions->end, js::ScriptValue::undefined(),
                            arguments);
  }
  event_ = js::ScriptValue();
  begun_ = false;
}

}  // namespace morva::scene
