#include "morva-scene/page/tick/page_event_delivery.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-js/dom_shim/events/listener_registry.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/page/input/dispatch.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/tick/script_listener_side.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

namespace {

using Json = nlohmann::json;

spdlog::logger& delivery_log() { return base::logger("morva_scene::web_page_runtime::events"); }

std::string json_quoted(std::string_view text) { return base::json::to_text(base::json::Json(std::string(text))); }

// A page-side pointer function's answer as JSON, called through its kept handle; none when the page has no such
// function, when it fails or when its answer is not JSON.
std::optional<Json> shim_answer(WebPageRuntime& runtime, js::ScriptValue ScriptDispatchFunctions::* function,
                                std::span<const js::ScriptValue> arguments = {}) {
  const base::Result<ScriptDispatchFunctions*> functions = script_dispatch_functions(runtime);
  if (!functions) return std::nullopt;
  const base::Result<js::ScriptValue> text = js::call_function(runtime.engine.realm(), (*functions)->*function,
                                                               js::ScriptValue::undefined(), arguments);
  if (!text || text->kind() != js::ScriptValueKind::String || text->string_value().empty()) return std::nullopt;
  Json parsed = Json::parse(text->string_value(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::string pointer_type_of(std::string_view type) {
  if (type == "mousedown" || type == "touchstart") return "pointerdown";
  if (type == "mousemove" || type == "touchmove") return "pointermove";
  if (type == "mouseup" || type == "touchend") return "pointerup";
  if (type == "touchcancel") return "pointercancel";
  return {};
}

// Dispatches the capture events a pointer function of the shim answered with (`events`: a JSON array of
// {type, target}) for the record's pointer.
void apply_pointer_capture_events(WebPageRuntime& runtime, ListenerSide& side, const Json& events,
                                  const js::DomEventRecord& record) {
  if (!events.is_array()) return;
  for (const Json& event : events) {
    if (!event.is_object() || !event.contains("type") || !event["type"].is_string()) continue;
    js::DomEventRecord capture = record;
    capture.event_type = event["type"].get<std::string>();
    capture.target = event.contains("target") && event["target"].is_string() ? event["target"].get<std::string>()
                                                                             : std::string("document");
    capture.cancelable = false;
    capture.activation = 0;
    capture.submit_form_id.reset();
    (void)dispatch_event(*runtime.input, side, capture);
  }
}

}  // namespace

void RuntimeDeliveryHooks::expire_detached_captures() {
  const std::optional<Json> events = shim_answer(runtime_, &ScriptDispatchFunctions::expire_captures);
  if (!events || !events->is_array() || events->empty()) return;
  for (const Json& event : *events) {
    if (!event.is_object()) continue;
    js::DomEventRecord record = js::init_dom_event(event.value("type", ""), event.value("target", "document"));
    record.pointer_id = event.value("id", 1);
    record.pointer_type = event.value("kind", "mouse");
    record.bubbles = true;
    record.cancelable = false;
    (void)dispatch_event(*runtime_.input, side_, record);
  }
}

void RuntimeDeliveryHooks::begin_batch() { expire_detached_captures(); }

void RuntimeDeliveryHooks::before_dispatch(js::DomEventRecord& record) {
  expire_detached_captures();
  const std::string& type = record.event_type;
  if (type == "pointermove") record.button = -1;

  if (type == "click") {
    if (const std::optional<Json> up = shim_answer(runtime_, &ScriptDispatchFunctions::last_pointer_up);
        up && up->is_object() && up->contains("id") && (*up)["id"].is_number()) {
      record.pointer_id = (*up)["id"].get<std::int32_t>();
      record.pointer_type = up->contains("kind") && (*up)["kind"].is_string() ? (*up)["kind"].get<std::string>()
                                                                              : std::string("mouse");
    }
  }

  if (!type.starts_with("pointer")) {
    const std::string mapped = pointer_type_of(type);
    if (!mapped.empty()) {
      const std::optional<Json> last = shim_answer(runtime_, &ScriptDispatchFunctions::last_host_pointer_input);
      if (last && last->is_object() && last->value("type", "") == mapped) {
        if (type.starts_with("touch")) {
          if (last->value("kind", "") == "touch" && last->contains("id") && (*last)["id"].is_number() &&
              (*last)["id"].get<std::int32_t>() == record.pointer_id && last->contains("touchTarget") &&
              (*last)["touchTarget"].is_string()) {
            record.target = (*last)["touchTarget"].get<std::string>();
          }
        } else if (type.starts_with("mouse") && last->value("kind", "") == "mouse" && last->contains("target") &&
                   (*last)["target"].is_string()) {
          record.target = (*last)["target"].get<std::string>();
        }
      }
    }
  } else {
    const js::ScriptValue arguments[] = {js::ScriptValue::number(record.pointer_id),
                                         js::ScriptValue::string(type),
                                         js::ScriptValue::number(record.buttons),
                                         js::ScriptValue::string(record.target),
                                         js::ScriptValue::string(record.pointer_type),
                                         js::ScriptValue::number(record.client_x),
                                         js::ScriptValue::number(record.client_y),
                                         js::ScriptValue::number(record.button)};
    if (const std::optional<Json> answer =
            shim_answer(runtime_, &ScriptDispatchFunctions::begin_pointer_input, arguments);
        answer && answer->is_object()) {
      if (answer->contains("events")) apply_pointer_capture_events(runtime_, side_, (*answer)["events"], record);
      // The shim is the page's to replace: an answer without a target leaves the record's own.
      if (answer->contains("target") && (*answer)["target"].is_string()) {
        record.target = (*answer)["target"].get<std::string>();
      } else {
        delivery_log().warn("beginPointerInput answered without a target; the event keeps its own type={} target={}",
                            type, record.target);
      }
    }
  }

  const bool positioned = type.starts_with("pointer") || type.starts_with("mouse") || type.starts_with("touch") ||
                          type == "click" || type == "wheel";
  if (!positioned || !runtime_.dom_bridge) return;
  const auto layout = runtime_.dom_bridge->layout_read.borrow();
  const std::optional<web::NodeId> node = web::parse_u32(record.target);
  js::LayoutRect rect;
  const bool has_rect = node && [&] {
    const std::optional<js::LayoutRect> cached = js::cached_layout_rect(*layout, *node);
    if (cached) rect = *cached;
    return cached.has_value();
  }();
  if (type == "click" && has_rect) {
    record.client_x += rect.x;
    record.client_y += rect.y;
  }
  record.page_x = record.client_x + layout->scroll_x;
  record.page_y = record.client_y + layout->scroll_y;
  if (has_rect) {
    record.offset_x = record.client_x - rect.x;
    record.offset_y = record.client_y - rect.y;
  }
}

void RuntimeDeliveryHooks::after_dispatch(const js::DomEventRecord& record, bool) {
  if (record.event_type != "pointerup" && record.event_type != "pointercancel") return;
  const js::ScriptValue arguments[] = {js::ScriptValue::number(record.pointer_id),
                                       js::ScriptValue::string(record.pointer_type)};
  const std::optional<Json> answer = shim_answer(runtime_, &ScriptDispatchFunctions::end_pointer_input, arguments);
  if (answer && answer->is_object() && answer->contains("events")) {
    apply_pointer_capture_events(runtime_, side_, (*answer)["events"], record);
  } else if (answer && answer->is_array()) {
    apply_pointer_capture_events(runtime_, side_, *answer, record);
  }
}

void RuntimeDeliveryHooks::after_record() { js::pump_queued_microtasks(runtime_.engine); }

std::uint64_t deliver_popstates(WebPageRuntime& runtime) {
  if (!runtime.dom_bridge) return 0;
  const std::vector<std::optional<std::string>> states =
      std::exchange(runtime.dom_bridge->layout_read.borrow_mut()->popstate_states, {});
  if (states.empty()) return 0;
  delivery_log().debug("dispatching popstate events count={}", states.size());
  js::EngineRealm& realm = runtime.engine.realm();
  for (const std::optional<std::string>& state : states) {
    base::Result<js::ScriptValue> event = base::fail("no state");
    if (state) {
      event = js::eval_script(realm, "new PopStateEvent('popstate', { state: JSON.parse(" + json_quoted(*state) + ") })");
    }
    if (!event) event = js::eval_script(realm, "new PopStateEvent('popstate')");
    if (!event) continue;
    std::vector<js::ScriptValue> listeners;
    {
      const auto tables = runtime.listeners.borrow();
      for (const bool capture : {true, false}) {
        for (const js::ListenerRegistration& registration :
             tables->globals.registrations(js::GlobalTarget::Window, "popstate", capture)) {
          if (const js::ScriptValue* function = tables->functions.function(registration.listener_id)) {
            listeners.push_back(function->clone());
          }
        }
      }
    }
    base::Result<js::ScriptValue> window = js::get_global(realm, "window");
    const js::ScriptValue receiver = window ? std::move(*window) : js::ScriptValue::undefined();
    const js::ScriptValue arguments[] = {event->clone()};
    for (const js::ScriptValue& listener : listeners) {
      const base::Result<js::ScriptValue> called = call_event_listener(realm, listener, receiver, arguments);
      if (!called) delivery_log().warn("[web-js] popstate listener threw error={}", called.error().one_line());
    }
    js::pump_queued_microtasks(runtime.engine);
  }
  return states.size();
}

}  // namespace morva::scene
