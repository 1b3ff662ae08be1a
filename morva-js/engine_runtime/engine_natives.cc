/*
 * Connects script-callable natives to state the engine shares with the host: the timer queue, the
 * mutation handler slot and the capability set. Each native captures its cell by value, so it
 * works on the same state as the host. Numbers pass through delay_ms or timer_id before they reach
 * the queue; mutations go from JSON text through dispatch_mutation to the handler.
 */
#include "morva-js/engine_runtime/engine_natives.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <cmath>
#include <limits>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine_runtime/builtin_scripts.h"

namespace morva::js {

namespace {

// A delay in milliseconds: NaN and negative values are 0, large ones saturate.
std::uint64_t delay_ms(double value) {
  if (!(value > 0)) return 0;
  // As a double this literal rounds to 2^64, so a value that gets past the test is below 2^64 and
  // the cast is defined; 1.9 becomes 1.
  if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

// Truncates, so 7.9 names timer 7; NaN, negative values and fractions below 1 give 0, which
// cancelTimer takes as no timer.
std::uint32_t timer_id(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

bool dispatch_mutation(const base::SharedCell<MutationHandlerSlot>& slot, std::string_view type,
                       const base::json::Json& value) {
  std::shared_ptr<const MutationHandler> handler;
  {
    // The borrow ends with this block, before the handler runs, so a handler that dispatches again
    // can borrow the slot and gets false from the running flag. The copied shared_ptr keeps the
    // handler alive if the slot is changed meanwhile.
    auto held = slot.borrow_mut();
    if (!held->handler || held->running) return false;
    held->running = true;
    handler = held->handler;
  }
  const bool taken = (*handler)(type, value);
  slot.borrow_mut()->running = false;
  return taken;
}

}  // namespace

base::Result<void> install_timer_natives(EngineRealm& realm, const base::SharedCell<TimerQueue>& timers) {
  MORVA_TRY_ASSIGN(ScriptValue native, get_global(realm, "__morva_native"));
  if (!native.is_heap_kind()) {
    MORVA_TRY_ASSIGN(native, build_object(realm, {}));
    // The global gets a clone of the handle, because native is still needed below to attach the
    // functions.
    MORVA_TRY(set_global(realm, "__morva_native", native.clone()));
  }
  const NativeFn schedule = [timers](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::uint64_t delay = delay_ms(native_arg_f64(args, 0, 0));
    const bool repeat = native_arg_bool(args, 1);
    return ScriptValue::number(timers.borrow_mut()->schedule(delay, repeat));
  };
  const NativeFn cancel = [timers](const NativeArgs& args) -> base::Result<ScriptValue> {
    if (const std::uint32_t id = timer_id(native_arg_f64(args, 0, 0)); id != 0) timers.borrow_mut()->cancel(id);
    return ScriptValue::undefined();
  };
  MORVA_TRY(set_function_property(realm, native, "scheduleTimer", schedule));
  MORVA_TRY(set_function_property(realm, native, "cancelTimer", cancel));
  return {};
}

base::Result<void> install_namespace_natives(EngineRealm& realm, const base::SharedCell<MutationHandlerSlot>& handler,
                                             const base::SharedCell<CapabilitySet>& capabilities) {
  const NativeFn dispatch = [handler](const NativeArgs& args) -> base::Result<ScriptValue> {
    base::Result<base::json::Json> parsed = base::json::parse_json_text(native_arg_string(args, 0));
    if (!parsed) {
      return base::fail("dispatchMutation: expected JSON string, got error: " + parsed.error().one_line());
    }
    const base::json::Json& value = *parsed;
    // A value that is no object, or whose type is missing or not a string, is still dispatched, as
    // "unknown": {"type":5} and [1] both are.
    const auto type = value.is_object() ? value.find("type") : value.end();
    const std::string type_text = type != value.end() && type->is_string() ? type->get<std::string>() : "unknown";
    return ScriptValue::boolean(dispatch_mutation(handler, type_text, value));
  };
  const NativeFn fetch = [capabilities](const NativeArgs& args) -> base::Result<ScriptValue> {
    // Read at each call, so a capability granted after installation counts.
    if (!capabilities.borrow()->contains("network")) {
      return base::fail("assets.fetch: 'network' capability not granted");
    }
    base::logger("morva_js::engine_runtime")
        .trace("assets.fetch refused: not available path={}", native_arg_string(args, 0));
    // Asset fetches come with the page's fetch bridge; until then the call must not pass for one that fetched.
    return base::fail("NotSupportedError: assets.fetch is not available");
  };
  MORVA_TRY(register_global_fn(realm, "__morva_core_dispatchMutation", dispatch));
  MORVA_TRY(register_global_fn(realm, "__morva_assets_fetch", fetch));
  MORVA_TRY(eval_builtin_script(realm, "morva:namespace", kMorvaNamespaceScript));
  return {};
}

}  // namespace morva::js
