/*
 * Adds, removes and looks up the window's event listeners in the page's shared listener tables.
 * One table ties a listener value to a numeric id, and the other records registrations by event
 * type, id and capture flag. Script-side dispatch fetches the rows of ids first and then asks for
 * each function by its id, which is why the two lookups are separate natives. Without a listeners
 * handle nothing changes, and the answer is undefined or an empty list.
 */
#include "morva-js/dom_shim/window/window_listener_natives.h"

#include <spdlog/logger.h>

#include <cmath>
#include <string>

#include "morva-base/log.h"
#include "morva-js/dom_shim/events/listener_registry.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

namespace {

using H = WindowHandles;

spdlog::logger& listener_log() {
  static spdlog::logger& logger = base::logger("morva_js::dom_shim::window_listeners");
  return logger;
}

struct ListenerOptions {
  bool capture = false;
  bool once = false;
};

// An array has a kind of its own and is refused as a listener, although read_options accepts one
// as options.
bool is_listener_value(const ScriptValue& value) {
  return value.kind() == ScriptValueKind::Function || value.kind() == ScriptValueKind::Object;
}

base::Result<ListenerOptions> read_options(const NativeArgs& args) {
  if (args.count() < 3) return ListenerOptions{};
  const ScriptValue options = native_arg(args, 2);
  switch (options.kind()) {
    case ScriptValueKind::Boolean:
      // A bare boolean sets only the capture flag; `once` stays false.
      return ListenerOptions{.capture = options.boolean_value()};
    case ScriptValueKind::Object:
    case ScriptValueKind::Function:
    case ScriptValueKind::Array: {
      // Reading a member can run a getter of the page, and an error from it is returned to the
      // caller instead of being read as false.
      MORVA_TRY_ASSIGN(const ScriptValue capture, get_property(args.realm(), options, "capture"));
      MORVA_TRY_ASSIGN(const ScriptValue once, get_property(args.realm(), options, "once"));
      return ListenerOptions{.capture = value_to_bool(args.realm(), capture),
                             .once = value_to_bool(args.realm(), once)};
    }
    default:
      return ListenerOptions{};
  }
}

base::Result<ScriptValue> add_listener(const H& h, const NativeArgs& args) {
  const std::string type = native_arg_string(args, 0);
  ScriptValue listener = native_arg(args, 1);
  // The options are read before the listener is checked, so a throwing getter fails the call even
  // when the listener would be ignored.
  MORVA_TRY_ASSIGN(const ListenerOptions options, read_options(args));
  if (!is_listener_value(listener) || !h.listeners) return ScriptValue::undefined();
  if (listener_log().should_log(spdlog::level::debug)) {
    listener_log().debug("[web-js] addEventListener (sentinel) target=window type={} capture={}", type,
                         options.capture);
  }
  // Borrowed only after the options are read: a getter among them that calls addEventListener
  // itself then runs while this call holds no borrow.
  auto tables = h.listeners->borrow_mut();
  const std::uint64_t id = tables->functions.id_for(args.realm(), std::move(listener));
  (void)tables->globals.add(GlobalTarget::Window, type, id, options.capture, options.once);
  return ScriptValue::undefined();
}

base::Result<ScriptValue> remove_listener(const H& h, const NativeArgs& args) {
  const std::string type = native_arg_string(args, 0);
  const ScriptValue listener = native_arg(args, 1);
  MORVA_TRY_ASSIGN(const ListenerOptions options, read_options(args));
  if (!is_listener_value(listener) || !h.listeners) return ScriptValue::undefined();
  auto tables = h.listeners->borrow_mut();
  // A listener the function table does not know has no id and therefore no registration, so there
  // is nothing to remove and no error.
  if (const std::optional<std::uint64_t> id = tables->functions.find(args.realm(), listener)) {
    tables->globals.remove(GlobalTarget::Window, type, *id, options.capture);
  }
  return ScriptValue::undefined();
}

base::Result<ScriptValue> listener_rows(const H& h, const NativeArgs& args) {
  const std::string type = native_arg_string(args, 0);
  if (!h.listeners) return ScriptValue::string("[]");
  const auto tables = h.listeners->borrow();
  std::string rows = "[";
  // A capture listener 3 with `once` and a plain listener 5 give [[3,true,true],[5,false,false]].
  for (const bool capture : {true, false}) {
    for (const ListenerRegistration& registration : tables->globals.registrations(GlobalTarget::Window, type, capture)) {
      // The text starts as "[", so a length above 1 means a row is already there and a comma is
      // due.
      if (rows.size() > 1) rows += ',';
      rows += '[' + std::to_string(registration.listener_id) + (capture ? ",true," : ",false,") +
              (registration.once ? "true]" : "false]");
    }
  }
  rows += ']';
  return ScriptValue::string(std::move(rows));
}

base::Result<ScriptValue> registered_listener(const H& h, const NativeArgs& args) {
  const std::string type = native_arg_string(args, 0);
  const double id = native_arg_f64(args, 1, 0);
  const bool capture = native_arg_bool(args, 2);
  if (!h.listeners || !std::isfinite(id) || id < 1) return ScriptValue::undefined();
  const auto tables = h.listeners->borrow();
  const auto listener_id = static_cast<std::uint64_t>(id);
  // The registration is checked again here because the function table still holds the functions of
  // removed listeners; a lookup by id alone would find them.
  if (!tables->globals.holds(GlobalTarget::Window, type, listener_id, capture)) return ScriptValue::undefined();
  const ScriptValue* function = tables->functions.function(listener_id);
  // The pointer leads into the borrowed table, so the caller gets a clone made before the borrow
  // ends.
  return function != nullptr ? function->clone() : ScriptValue::undefined();
}

}  // namespace

// Only the bodies are set here; the names must match rows of the window table, which also give
// each native its handle mask. Without kListeners in that mask the natives would do nothing.
void install_window_listener_bodies(BridgeTable<WindowHandles>& table) {
  table_entry(table, "addEventListener").body = add_listener;
  table_entry(table, "removeEventListener").body = remove_listener;
  table_entry(table, "__morva_window_listeners").body = listener_rows;
  table_entry(table, "__morva_window_listener").body = registered_listener;
}

}  // namespace morva::js
