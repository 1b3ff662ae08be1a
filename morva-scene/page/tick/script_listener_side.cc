/*
 * Carries one event record at a time through the page's listeners, using functions read from
 * `__morva_dom.__dispatch`. begin_event asks which listeners exist, set_path and set_phase say
 * where the dispatch stands, invoke_listeners runs one stop, and end_event lets the record go. The
 * script event object is built only when a stop has something to call, except for drag events,
 * which get theirs at once. Script calls answer with flags kept in state_, which the propagation
 * and default queries read. The object moves into each call's arguments and back afterwards, so
 * event_ does not hold it while script runs.
 */
#include "morva-scene/page/tick/script_listener_side.h"

#include <utility>
#include <vector>

#include "morva-base/json/pretty_writer.h"
#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/events/listener_registry.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-scene/page/input/dispatch.h"
#include "morva-scene/page/runtime/construction_scripts.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

// A null target has the empty name, the same text record_json writes for a related target that is
// absent.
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

// The record as the JSON text the script half's `begin` reads, written directly (it is made for every event). Only
// the members of the event's families go in; texts that are not UTF-8 get replacement characters.
class RecordWriter {
 public:
  // Builds the text by appending, with first_ as the only memory of whether the next key needs a
  // comma. Nested objects work without a stack because a closed object is itself a member or
  // element of its parent.
  explicit RecordWriter(std::string& out) : out_(out) {}
  void open() { out_.push_back('{'), first_ = true; }
  // After a nested object closes, the parent has at least one member, so the next key must start
  // with a comma: after `"fields":{"detail":0}` a further key gives `,"x":`.
  void close() { out_.push_back('}'), first_ = false; }
  // The name goes in unescaped, so it must be a plain literal without quotes or backslashes. The
  // caller may append the value to the text itself, as record_json does for null and empty arrays.
  void key(std::string_view name) {
    if (!first_) out_.push_back(',');
    first_ = false;
    out_.push_back('"');
    out_.append(name);
    out_.append("\":");
  }
  void text(std::string_view name, std::string_view value) {
    key(name);
    if (base::is_valid_utf8(value)) {
      base::json::append_json_string(out_, value);
    } else {
      base::json::append_json_string(out_, base::utf8_with_replacement(value));
    }
  }
  // Floats have their own overload because widening one first would expose digits it never had:
  // 0.1f becomes 0.10000000149011612 as a double.
  void number(std::string_view name, float value) {
    key(name);
    base::json::append_json_float32(out_, value);
  }
  void number(std::string_view name, double value) {
    key(name);
    base::json::append_json_float64(out_, value);
  }
  void integer(std::string_view name, std::int64_t value) {
    key(name);
    out_.append(std::to_string(value));
  }
  void flag(std::string_view name, bool value) {
    key(name);
    out_.append(value ? "true" : "false");
  }
  void touch_points(std::string_view name, const std::vector<js::TouchPoint>& points) {
    key(name);
    out_.push_back('[');
    for (std::size_t i = 0; i < points.size(); ++i) {
      const js::TouchPoint& p = points[i];
      // open() writes no comma, so the elements of the array are separated here.
      if (i > 0) out_.push_back(',');
      open();
      text("target", p.target);
      integer("identifier", p.identifier);
      number("clientX", p.client_x);
      number("clientY", p.client_y);
      number("pageX", p.page_x);
      number("pageY", p.page_y);
      number("screenX", p.screen_x);
      number("screenY", p.screen_y);
      number("radiusX", p.radius_x);
      number("radiusY", p.radius_y);
      number("force", p.force);
      close();
    }
    out_.push_back(']');
    first_ = false;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// The top level says what the event is and whom it concerns; the nested "fields" object holds
// members that depend on the type. Target kinds are passed in because the record carries only id
// texts.
std::string record_json(const js::DomEventRecord& r, ScriptTarget target, std::optional<ScriptTarget> related) {
  const std::string_view type = r.event_type;
  const bool mouse = js::is_mouse_event_type(type);
  const bool pointer = js::is_pointer_event_type(type);
  const bool touch = js::is_touch_event_type(type);
  const bool drag = js::is_drag_event_type(type);
  std::string out;
  out.reserve(512);
  RecordWriter w(out);
  w.open();
  w.text("type", type);
  w.flag("bubbles", r.bubbles);
  w.flag("cancelable", r.cancelable);
  w.flag("isTrusted", r.is_trusted);
  w.text("targetKind", kind_of(target));
  w.text("targetId", r.target);
  w.text("relatedKind", related ? kind_of(*related) : "");
  w.text("relatedId", r.related_target.value_or(""));
  w.flag("mouse", mouse);
  w.flag("pointer", pointer);
  w.flag("touch", touch);
  w.flag("drag", drag);
  // An absent text is written as null, which keeps it distinct from drag data that is present but
  // empty.
  if (r.drag_data) {
    w.text("dragData", *r.drag_data);
  } else {
    w.key("dragData");
    out.append("null");
  }
  // Both touch keys are written for every type, so the reader always finds arrays.
  if (touch) {
    w.touch_points("touches", r.touches);
    w.touch_points("changedTouches", r.changed_touches);
  } else {
    w.key("touches");
    out.append("[]");
    w.key("changedTouches");
    out.append("[]");
  }
  w.key("fields");
  w.open();
  w.integer("detail", r.detail);
  w.flag("shiftKey", r.shift_key);
  w.flag("ctrlKey", r.ctrl_key);
  w.flag("altKey", r.alt_key);
  w.flag("metaKey", r.meta_key);
  // The wheel type is named on its own here so that it gets positions and buttons whether or not
  // the mouse test covers it.
  if (mouse || pointer || touch || drag || type == "wheel") {
    w.number("clientX", r.client_x);
    w.number("clientY", r.client_y);
    w.number("pageX", r.page_x);
    w.number("pageY", r.page_y);
    w.number("screenX", r.screen_x);
    w.number("screenY", r.screen_y);
    w.number("offsetX", r.offset_x);
    w.number("offsetY", r.offset_y);
    w.number("movementX", r.movement_x);
    w.number("movementY", r.movement_y);
    w.integer("button", r.button);
    w.integer("buttons", r.buttons);
  }
  if (pointer || touch) {
    w.text("pointerType", r.pointer_type);
    w.integer("pointerId", r.pointer_id);
    w.flag("isPrimary", r.is_primary);
    w.number("pressure", r.pressure);
    w.number("width", r.width);
    w.number("height", r.height);
  }
  if (type.starts_with("key")) {
    w.text("key", r.key);
    w.text("code", r.code);
    w.integer("keyCode", r.key_code);
  }
  if (type == "wheel") {
    w.number("deltaX", r.delta_x);
    w.number("deltaY", r.delta_y);
    w.number("deltaZ", r.delta_z);
    w.integer("deltaMode", r.delta_mode);
  }
  if (type.starts_with("transition") || type.starts_with("animation")) {
    // Transitions and animations share the key "name": a transition puts its property name there,
    // an animation its animation name.
    w.text("name", type.starts_with("transition") ? r.property_name : r.animation_name);
    w.number("elapsedTime", r.elapsed_time);
    w.text("pseudoElement", r.pseudo_element);
  }
  if (type == "input" || type == "beforeinput" || type.starts_with("composition")) {
    w.text("inputType", r.input_type);
    w.text("data", r.data);
  }
  // The first close ends "fields", the second the record itself.
  w.close();
  w.close();
  return out;
}

base::Result<js::ScriptValue> begin(WebPageRuntime& runtime, const js::DomEventRecord& record, ScriptTarget target,
                                    std::optional<ScriptTarget> related) {
  MORVA_TRY_ASSIGN(ScriptDispatchFunctions * functions, script_dispatch_functions(runtime));
  const js::ScriptValue argument[] = {js::ScriptValue::string(record_json(record, target, related))};
  return js::call_function(runtime.engine.realm(), functions->begin, js::ScriptValue::undefined(), argument);
}

// The error goes no further than this line: the callers carry on with the dispatch after writing
// it.
void report_listener_error(std::string_view type, const base::Error& error) {
  base::write_stderr_line("[js:error] event listener for '" + std::string(type) +
                          "' threw: " + error.one_line());
}

}  // namespace

base::Result<ScriptDispatchFunctions*> script_dispatch_functions(WebPageRuntime& runtime) {
  // The pointer leads into the runtime's own optional, so it is good only while that value stays
  // in place.
  if (runtime.dispatch_functions) return &*runtime.dispatch_functions;
  js::EngineRealm& realm = runtime.engine.realm();
  // The script has to run before the lookups below, which read its functions from the global
  // object.
  MORVA_TRY(js::eval_builtin_script(realm, "morva:event-dispatch", kEventDispatchScript));
  MORVA_TRY_ASSIGN(const js::ScriptValue helpers, js::eval_script(realm, "__morva_dom.__dispatch"));
  MORVA_TRY_ASSIGN(const js::ScriptValue pointer, js::get_property(realm, helpers, "pointer"));
  ScriptDispatchFunctions functions;
  const std::pair<js::ScriptValue*, const char*> members[] = {
      {&functions.begin, "begin"}, {&functions.listening, "listening"}, {&functions.state, "state"}, {&functions.plan, "plan"},
      {&functions.current, "current"}, {&functions.invoke, "invoke"}, {&functions.end, "end"},
      {&functions.clipboard_plain_text, "clipboardPlainText"}};
  for (const auto& [member, name] : members) {
    MORVA_TRY_ASSIGN(*member, js::get_property(realm, helpers, name));
  }
  // The pointer helpers sit in an object of their own. The name "begin" occurs in both tables, for
  // building an event here above and for starting a pointer input in this one.
  const std::pair<js::ScriptValue*, const char*> pointer_members[] = {
      {&functions.expire_captures, "expire"},
      {&functions.last_pointer_up, "lastUp"},
      {&functions.last_host_pointer_input, "lastHost"},
      {&functions.begin_pointer_input, "begin"},
      {&functions.end_pointer_input, "end"}};
  for (const auto& [member, name] : pointer_members) {
    MORVA_TRY_ASSIGN(*member, js::get_property(realm, pointer, name));
  }
  // Stored only after every lookup succeeded. A failure on the way leaves the cache empty, and the
  // next call evaluates the script and reads all members again.
  runtime.dispatch_functions = std::move(functions);
  return &*runtime.dispatch_functions;
}

base::Result<js::ScriptValue> call_event_listener(js::EngineRealm& realm, const js::ScriptValue& listener,
                                                  const js::ScriptValue& receiver,
                                                  std::span<const js::ScriptValue> arguments) {
  // A function is called with the given receiver as `this`. An object listener is called through
  // its handleEvent with the object itself as `this`, and the property is read at each call, so a
  // replaced method takes effect.
  if (listener.kind() == js::ScriptValueKind::Function) return js::call_function(realm, listener, receiver, arguments);
  MORVA_TRY_ASSIGN(const js::ScriptValue handle, js::get_property(realm, listener, "handleEvent"));
  // An object without a callable handleEvent counts as a listener that did nothing, not as an
  // error.
  if (handle.kind() != js::ScriptValueKind::Function) return js::ScriptValue::undefined();
  return js::call_function(realm, handle, listener, arguments);
}

base::Result<js::ScriptValue> build_script_event(WebPageRuntime& runtime, const js::DomEventRecord& record) {
  std::optional<base::SharedCell<web::ViewDocument>::Ref> document;
  if (runtime.documents) document.emplace(runtime.documents->document.borrow());
  const web::ViewDocument* live = document ? &**document : nullptr;
  const ScriptTarget target = script_target_of(live, record.target);
  const std::optional<ScriptTarget> related = related_script_target_of(live, record);
  // The document borrow must end before begin() enters script, which may need the document itself.
  // The targets were worked out above while it was held.
  document.reset();
  return begin(runtime, record, target, related);
}

// Answers an error text when the event cannot be started, otherwise nothing. Every per-event
// member is reset first, so no flag or plan of the previous record leaks into this one.
std::optional<std::string> ScriptListenerSide::begin_event(const js::DomEventRecord& record, ScriptTarget target,
                                                           std::optional<ScriptTarget> related) {
  type_ = record.event_type;
  // Only the address is kept, and the event may be built at a later stop. The caller's record must
  // therefore stay alive until end_event, and a late build reads it as it is at that moment.
  record_ = &record;
  target_ = target;
  related_ = related;
  active_ = false;
  built_ = false;
  heard_ = false;
  build_error_.reset();
  state_ = 0;
  phase_ = EventPhase::None;
  path_ = nullptr;
  plan_.clear();
  base::Result<ScriptDispatchFunctions*> functions = script_dispatch_functions(runtime_);
  if (!functions) return functions.error().one_line();
  // Set only once the dispatch functions exist; while it is false, invoke_listeners does nothing,
  // which lets later code use the cached functions without checking.
  active_ = true;
  // A drag event's data transfer is the page's from the moment the event exists, whoever hears it.
  if (js::is_drag_event_type(type_)) {
    if (!build_event()) {
      active_ = false;
      return build_error_;
    }
    read_state();
    return std::nullopt;
  }
  // This asks by type alone, without an event object, so a type nobody listens for costs one small
  // call and no JSON.
  const js::ScriptValue arguments[] = {js::ScriptValue::string(type_)};
  note_state(js::call_function(runtime_.engine.realm(), (*functions)->listening, js::ScriptValue::undefined(),
                               arguments));
  return std::nullopt;
}

bool ScriptListenerSide::build_event() {
  if (built_) return true;
  // A failed build is remembered and not tried again for the same record.
  if (build_error_ || record_ == nullptr) return false;
  base::Result<js::ScriptValue> event = begin(runtime_, *record_, target_, related_);
  // An answer that is not a heap value is turned into an error here, so listeners are never handed
  // a plain number or undefined as their event.
  if (event && !event->is_heap_kind()) event = base::fail("the event is not an object");
  if (!event) {
    build_error_ = event.error().one_line();
    // Nothing further is asked of a record whose event does not exist.
    state_ |= kStopped | kImmediateStopped;
    return false;
  }
  event_ = std::move(*event);
  built_ = true;
  return true;
}

// Reports a build that failed at some stop, after begin_event had already returned without an
// error.
std::optional<std::string> ScriptListenerSide::late_build_error() { return build_error_; }

void ScriptListenerSide::note_state(const base::Result<js::ScriptValue>& answer) {
  // An unreadable state counts as listeners kept everywhere and nothing stopped.
  state_ = answer && answer->kind() == js::ScriptValueKind::Number ? static_cast<unsigned>(answer->number_value())
                                                                    : kScriptListeners;
  // heard_ is kept apart because it must last for the rest of the event, even if a later answer
  // lacks the flag.
  if ((state_ & kListenerRan) != 0) heard_ = true;
}

void ScriptListenerSide::read_state() {
  if (!built_) return;
  js::ScriptValue arguments[] = {std::move(event_)};
  const base::Result<js::ScriptValue> answer = js::call_function(
      runtime_.engine.realm(), runtime_.dispatch_functions->state, js::ScriptValue::undefined(), arguments);
  // The object is taken back before the answer is looked at, so a failed call does not lose it.
  event_ = std::move(arguments[0]);
  note_state(answer);
}

void ScriptListenerSide::set_path(const std::vector<PathEntry>& path, std::string_view) {
  // The path is not copied: it must stay alive and unchanged until the next set_path or end_event.
  path_ = &path;
  plan_.clear();
}

// The plan holds one digit for each stop of the path: 1 for capture listeners, 2 for the others, 3
// for both, 0 for none. One script call thus answers for the whole path, and it is asked again
// only when the listener stores have changed.
bool ScriptListenerSide::stop_has_script_listeners(const PathEntry& entry, bool capture) {
  if (path_ == nullptr) return true;
  if (plan_.empty() || (state_ & kStoresChanged) != 0) {
    std::string names;
    for (const PathEntry& stop : *path_) {
      // The comma depends on the position, not on whether a name was written, because window and
      // text stops have empty names. Node 7, document and window give "7,document,", which keeps
      // three positions for three stops.
      if (&stop != &path_->front()) names.push_back(',');
      if (stop.kind == PathEntry::Kind::Node) {
        names.append(std::to_string(stop.node));
      } else if (stop.kind == PathEntry::Kind::Document) {
        names.append("document");
      }
    }
    const js::ScriptValue arguments[] = {js::ScriptValue::string(type_), js::ScriptValue::string(std::move(names))};
    const base::Result<js::ScriptValue> answer = js::call_function(
        runtime_.engine.realm(), runtime_.dispatch_functions->plan, js::ScriptValue::undefined(), arguments);
    // The length check keeps plan_[i] below in range, and the digit check keeps the subtraction of
    // '0' between 0 and 3.
    const bool readable =
        answer && answer->kind() == js::ScriptValueKind::String && answer->string_value().size() == path_->size() &&
        answer->string_value().find_first_not_of("0123") == std::string::npos;
    // Without a readable plan every stop is visited.
    plan_ = readable ? answer->string_value() : std::string(path_->size(), '3');
    // Cleared even when the answer was unreadable, so the same change does not cause a new call at
    // every following stop.
    state_ &= ~static_cast<unsigned>(kStoresChanged);
  }
  for (std::size_t i = 0; i < path_->size(); ++i) {
    // With the digit '2' the value is 2: for capture, 2 & 1 is 0 and the stop is skipped;
    // otherwise 2 & 2 is 2 and it is visited.
    if ((*path_)[i] == entry) return ((plan_[i] - '0') & (capture ? 1 : 2)) != 0;
  }
  // A stop that is not on the path has no digit, so it is visited to be sure.
  return true;
}

// The phase reaches the event where listeners run, with its current target.
void ScriptListenerSide::set_phase(EventPhase phase) { phase_ = phase; }

void ScriptListenerSide::set_current_target(const PathEntry&, std::string_view) {}

void ScriptListenerSide::invoke_listeners(const PathEntry& entry, std::string_view name, ListenerStore store,
                                          bool capture) {
  if (!active_) return;
  if (store == ListenerStore::Native) {
    invoke_native(entry, name, capture);
    return;
  }
  // The window keeps no script-side store; without a listener of the type in any store nothing is to be called.
  if (entry.kind == PathEntry::Kind::Window || (state_ & kScriptListeners) == 0) return;
  // The order matters: the plan is asked first, so a stop without listeners does not cause the
  // event to be built.
  if (!stop_has_script_listeners(entry, capture) || !build_event()) return;
  js::ScriptValue arguments[] = {std::move(event_), js::ScriptValue::string(std::string(kind_of(entry))),
                                 js::ScriptValue::string(std::string(name)), js::ScriptValue::boolean(capture),
                                 js::ScriptValue::number(static_cast<double>(phase_))};
  const base::Result<js::ScriptValue> answer = js::call_function(
      runtime_.engine.realm(), runtime_.dispatch_functions->invoke, js::ScriptValue::undefined(), arguments);
  event_ = std::move(arguments[0]);
  if (!answer) report_listener_error(type_, answer.error());
  note_state(answer);
}

void ScriptListenerSide::invoke_native(const PathEntry& entry, std::string_view name, bool capture) {
  const bool window = entry.kind == PathEntry::Kind::Window;
  // Only windows and nodes are looked up in the runtime's own tables; document and text stops end
  // here.
  if (!window && entry.kind != PathEntry::Kind::Node) return;
  // A copy of the stop's registrations: a listener that registers another does not change this walk; each one
  // is checked against the live registry before its call.
  std::vector<js::ListenerRegistration> registered;
  {
    const auto tables = runtime_.listeners.borrow();
    if (window) {
      registered = tables->globals.registrations(js::GlobalTarget::Window, type_, capture);
    } else {
      // The element table is asked without the capture flag, so the registrations of the other
      // phase are filtered out here.
      for (const js::ListenerRegistration& registration : tables->elements.registrations(name, type_)) {
        if (registration.capture == capture) registered.push_back(registration);
      }
    }
  }
  if (registered.empty() || !build_event()) return;
  js::EngineRealm& realm = runtime_.engine.realm();
  base::Result<js::ScriptValue> receiver;
  {
    js::ScriptValue arguments[] = {std::move(event_), js::ScriptValue::string(std::string(kind_of(entry))),
                                   js::ScriptValue::string(std::string(name)),
                                   js::ScriptValue::number(static_cast<double>(phase_))};
    // `current` is given the stop and the phase, and its answer becomes `this` for each function
    // listener below.
    receiver = js::call_function(realm, runtime_.dispatch_functions->current, js::ScriptValue::undefined(),
                                 arguments);
    event_ = std::move(arguments[0]);
  }
  if (!receiver) return;
  // Set before the loop because the call above has already touched the event: end_event must then
  // reset it even if every registration turns out to be gone.
  heard_ = true;
  for (const js::ListenerRegistration& registration : registered) {
    // Tested before each call, so a listener that stops immediate propagation keeps the rest of
    // this stop from running.
    if (immediate_propagation_stopped()) return;
    js::ScriptValue listener;
    {
      auto tables = runtime_.listeners.borrow_mut();
      // An earlier listener may have removed this registration since the copy was made; it is then
      // passed over.
      const bool held = window ? tables->globals.holds(js::GlobalTarget::Window, type_, registration.listener_id, capture)
                               : tables->elements.holds(name, type_, registration.listener_id, capture);
      const js::ScriptValue* function = held ? tables->functions.function(registration.listener_id) : nullptr;
      if (function == nullptr) continue;
      // The clone lets the table borrow end before the call and keeps the function usable if the
      // listener removes itself.
      listener = function->clone();
      // A `once` listener goes before its call, so a dispatch it starts does not call it again.
      if (window && registration.once) {
        tables->globals.remove(js::GlobalTarget::Window, type_, registration.listener_id, capture);
      }
    }
    js::ScriptValue arguments[] = {std::move(event_)};
    const base::Result<js::ScriptValue> called = call_event_listener(realm, listener, *receiver, arguments);
    event_ = std::move(arguments[0]);
    if (!called) report_listener_error(type_, called.error());
    // Read after every listener, since the test at the top of the loop and the queries below see
    // only the flags in state_.
    read_state();
  }
}

bool ScriptListenerSide::propagation_stopped() { return (state_ & kStopped) != 0; }

bool ScriptListenerSide::immediate_propagation_stopped() { return (state_ & kImmediateStopped) != 0; }

// A failed build sets both stop flags but not this one, so the failure by itself does not cancel
// the default action.
bool ScriptListenerSide::default_prevented() { return (state_ & kPrevented) != 0; }

std::optional<std::string> ScriptListenerSide::clipboard_text_set() {
  // Only a listener that heard the event can have put text on it.
  if (!built_ || !heard_) return std::nullopt;
  js::ScriptValue arguments[] = {std::move(event_)};
  const base::Result<js::ScriptValue> answer =
      js::call_function(runtime_.engine.realm(), runtime_.dispatch_functions->clipboard_plain_text,
                        js::ScriptValue::undefined(), arguments);
  event_ = std::move(arguments[0]);
  // An empty string is still an answer and differs from no text having been set.
  if (!answer || answer->kind() != js::ScriptValueKind::String) return std::nullopt;
  return answer->string_value();
}

void ScriptListenerSide::end_event() {
  // An event no listener saw has no current target or phase to reset.
  if (built_ && heard_) {
    const js::ScriptValue arguments[] = {std::move(event_)};
    (void)js::call_function(runtime_.engine.realm(), runtime_.dispatch_functions->end, js::ScriptValue::undefined(),
                            arguments);
  }
  // Dropping the value lets go of the script object, and the two pointers are cleared because the
  // caller owns what they lead to. state_ stays, so the queries still answer for this event until
  // the next begin_event.
  event_ = js::ScriptValue();
  active_ = false;
  built_ = false;
  record_ = nullptr;
  path_ = nullptr;
}

}  // namespace morva::scene
