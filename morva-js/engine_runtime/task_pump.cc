/*
 * Runs a page's queued work in turns and tells the host whether, and when, another turn is needed.
 * The queues live in script under globalThis.__morva, so most steps run a short snippet and read
 * its answer through truthy, while timers and asset completions come from native state. A full
 * turn goes through foreground tasks, asset completions, GPU tasks, posted messages, timers and,
 * if asked, frame callbacks, with microtasks run in between. It stops early when the script budget
 * is spent. The two poll caches on the engine carry polling deadlines from one call to the next.
 */
#include "morva-js/engine_runtime/task_pump.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <vector>

#include "morva-base/log.h"
#include "morva-js/engine/v8/module_loader.h"
#include "morva-js/engine/v8/realm_state.h"

namespace morva::js {

namespace {

// How often an engine with outstanding asset jobs or GPU work asks to be woken.
constexpr std::chrono::milliseconds kPollInterval{8};
// Bounds the alternation between engine and script microtasks, so script that keeps queuing more
// cannot hold the thread in these loops; what is left waits for a later pump.
constexpr int kMicrotaskPasses = 4;
constexpr int kMaxGpuTasksPerStep = 32;
// Timer ids handed to script per call.
constexpr std::size_t kTimerIdsPerCall = 4096;

// The short scripts of the pump, each compiled once per realm.
constexpr const char kPumpTasks[] =
    "if (globalThis.__morva && __morva.pumpWithoutAnimationFrame) { __morva.pumpWithoutAnimationFrame(); }";
constexpr const char kPumpMicrotasks[] =
    "if (globalThis.__morva && __morva.pumpMicrotasks) { __morva.pumpMicrotasks(); }";
constexpr const char kPumpQueuedMicrotasks[] = "if(globalThis.__morva)__morva.pumpQueuedMicrotasks()";
constexpr const char kRunOnePostedMessage[] =
    "!!(globalThis.__morva && __morva.runOnePostedMessageTask && __morva.runOnePostedMessageTask())";
// Counts deferred messages as well as ready ones, unlike kPendingPromiseJobs, which looks at the
// ready list alone.
constexpr const char kHasMessageTasks[] =
    "(function(){var R=globalThis.__morva;return !!(R&&((R.messageTasks&&R.messageTasks.length)||"
    "(R.deferredMessageTasks&&R.deferredMessageTasks.length)));})()";
constexpr const char kHasJsMicrotasks[] =
    "(function(){var R=globalThis.__morva; return !!(R && R.microtasks && R.microtasks.length);})()";
constexpr const char kPromoteDeferred[] =
    "if (globalThis.__morva && __morva.promoteDeferredMessageTasks) { __morva.promoteDeferredMessageTasks(); }";
constexpr const char kCanvasExpire[] = "if(globalThis.__morva_wgpu_canvasExpire)__morva_wgpu_canvasExpire()";
constexpr const char kGpuReady[] = "!!(globalThis.__morva_wgpu_ready && __morva_wgpu_ready())";
constexpr const char kGpuRunTask[] = "!!(globalThis.__morva_wgpu_runTask && __morva_wgpu_runTask())";
constexpr const char kGpuPending[] = "!!(globalThis.__morva_wgpu_pending && __morva_wgpu_pending())";
constexpr const char kGpuCollect[] = "if(globalThis.__morva_wgpu_collect)__morva_wgpu_collect()";
// An expression that yields a function, to be called with timer ids as separate arguments; slice
// gathers them so that fireTimers receives one array.
constexpr const char kFireTimers[] =
    "(function(){ if (globalThis.__morva && __morva.fireTimers) { __morva.fireTimers(Array.prototype.slice.call("
    "arguments)); } })";
// Without __morva or its callback list this gives "[]", which frame_callback_ids takes as no
// callbacks.
constexpr const char kFrameCallbackIds[] =
    "JSON.stringify((globalThis.__morva&&__morva.rafCallbacks||[]).map(x=>x.id))";
// Stored once per frame, so the callbacks of one frame are all passed the same time.
constexpr const char kFrameTimestamp[] =
    "__morva.frameTimestamp=typeof performance!=='undefined'&&typeof performance.now==='function'?performance.now():"
    "Date.now()";
// Looks the id up at call time, so a callback that an earlier one removed from the list is not run
// and gives false. The entry is taken out before it is called, which keeps it from running twice.
// An exception is caught here and the answer is still true, so a callback that threw counts as
// run.
constexpr const char kRunFrameCallback[] =
    "(function(id){var R=globalThis.__morva;if(!R||!R.rafCallbacks)return false;var list=R.rafCallbacks;"
    "for(var i=0;i<list.length;i++){if(list[i].id===id){var entry=list.splice(i,1)[0];"
    "try{entry.fn(R.frameTimestamp);}catch(e){if(typeof R.reportUncaught==='function')R.reportUncaught('[rAF]',e);}"
    "return true;}}"
    "return false;})";
constexpr const char kQueuedFrameCallbacks[] =
    "(globalThis.__morva && __morva.rafCallbacks && __morva.rafCallbacks.length) || 0";
// Script-side timers and intervals count only where __morva_native does not exist; with it, timers
// are kept in the engine's TimerQueue, which has_pending_work asks directly.
constexpr const char kPendingPromiseJobs[] =
    "(function(){var g=globalThis,R=g.__morva;"
    "if(typeof g.__morvaJscPendingPromiseJobs==='function'&&g.__morvaJscPendingPromiseJobs()>0)return true;"
    "if(typeof g.__morva_wgpu_ready==='function'&&g.__morva_wgpu_ready())return true;"
    "if(R&&((R.microtasks&&R.microtasks.length)||(R.messageTasks&&R.messageTasks.length)))return true;"
    "if(typeof g.__morva_native==='undefined'&&R&&((R.timers&&R.timers.length)||(R.intervals&&R.intervals.length)))"
    "return true;return false;})()";

spdlog::logger& log() { return base::logger("morva_js::engine_runtime"); }

void log_script_error(std::string_view what, const base::Error& error) {
  log().error("{} error=JsError: {}", what, error.one_line());
}

bool truthy(const base::Result<ScriptValue>& value) {
  if (!value) return false;
  switch (value->kind()) {
    case ScriptValueKind::Boolean:
      return value->boolean_value();
    case ScriptValueKind::Number:
      // NaN differs from 0 but also from itself, so the second comparison makes it false, as in
      // script.
      return value->number_value() != 0 && value->number_value() == value->number_value();
    case ScriptValueKind::String:
      return !value->string_value().empty();
    case ScriptValueKind::Undefined:
    case ScriptValueKind::Null:
      return false;
    case ScriptValueKind::Object:
    case ScriptValueKind::Function:
    case ScriptValueKind::Array:
      return true;
  }
  return false;
}

// A snippet that fails reads as false, so a loop driven by a predicate ends on a script error
// instead of repeating it.
bool predicate(ScriptEngine& engine, const char* snippet) { return truthy(run_snippet(engine.realm(), snippet)); }

std::optional<std::uint64_t> current_gpu_device(const ScriptEngine& engine) {
  return engine.gpu_device_identity ? engine.gpu_device_identity() : std::nullopt;
}

// When the GPU work of the page must be polled next: nothing without outstanding work; now when the device changed
// since the last GPU stage; else every 8 ms.
std::optional<MonotonicInstant> gpu_poll_deadline(ScriptEngine& engine) {
  if (!predicate(engine, kGpuPending)) {
    // Forgetting the old deadline lets the next GPU work start a fresh interval.
    engine.gpu_poll_cache.reset();
    return std::nullopt;
  }
  if (current_gpu_device(engine) == engine.gpu_device_key) {
    // The deadline is set at the first question and kept, so asking again does not push it back:
    // asked at 100 ms it is 108, and asked at 105 it is still 108.
    if (!engine.gpu_poll_cache) engine.gpu_poll_cache = engine.now() + kPollInterval;
    return engine.gpu_poll_cache;
  }
  // Also the case before the first GPU stage, when gpu_device_key is still empty while the engine
  // has an identity.
  engine.gpu_poll_cache = engine.now();
  return engine.gpu_poll_cache;
}

bool gpu_tasks_due(ScriptEngine& engine) {
  const std::optional<MonotonicInstant> deadline = gpu_poll_deadline(engine);
  return deadline && *deadline <= engine.now();
}

std::uint64_t run_gpu_stage(ScriptEngine& engine) {
  // Ready work runs at once; work that is merely pending waits for its poll deadline.
  if (!predicate(engine, kGpuReady) && !gpu_tasks_due(engine)) return 0;
  (void)run_snippet(engine.realm(), kGpuCollect);
  std::uint64_t run = 0;
  // The cap is tested before the snippet, because the snippet itself runs a task: after 32 tasks
  // no further one is started.
  while (run < kMaxGpuTasksPerStep && predicate(engine, kGpuRunTask)) {
    ++run;
    pump_queued_microtasks(engine);
  }
  // Recording the identity after the stage lets gpu_poll_deadline go back from "now" to the 8 ms
  // interval.
  engine.gpu_device_key = current_gpu_device(engine);
  if (predicate(engine, kGpuPending)) {
    engine.gpu_poll_cache = engine.now() + kPollInterval;
  } else {
    engine.gpu_poll_cache.reset();
  }
  return run;
}

std::uint64_t fire_due_timers(ScriptEngine& engine) {
  const std::vector<std::uint32_t> ids = engine.timers.borrow_mut()->take_due(engine.now());
  if (!ids.empty()) {
    std::vector<ScriptValue> arguments;
    arguments.reserve(std::min(ids.size(), kTimerIdsPerCall));
    // Splits a long list over several calls, which keeps the argument count of each one bounded:
    // 5000 ids go out as 4096 and then 904.
    for (std::size_t start = 0; start < ids.size(); start += kTimerIdsPerCall) {
      arguments.clear();
      for (std::size_t i = start; i < std::min(ids.size(), start + kTimerIdsPerCall); ++i) {
        arguments.push_back(ScriptValue::number(ids[i]));
      }
      const base::Result<ScriptValue> fired = call_snippet_function(engine.realm(), kFireTimers, arguments);
      if (!fired) {
        log_script_error("error while firing native timers", fired.error());
        break;
      }
    }
  }
  // Reached with no ids and after a failed call too, so each take_due is followed by its
  // end_delivery.
  engine.timers.borrow_mut()->end_delivery();
  return ids.size();
}

PumpSummary pump_step(ScriptEngine& engine, bool with_frame) {
  PumpSummary summary;
  if (!ensure_js_queue_scaffolding(engine)) return summary;
  EngineRealm& realm = engine.realm();
  // The next wakeup then measures its asset poll interval from after this turn rather than from an
  // older deadline.
  engine.asset_poll_cache.reset();
  // Between two tasks: what the last one let go of is no longer kept, and the finalisation callbacks the collection
  // queues run just below.
  collect_if_requested(realm);
  // Finalisation callbacks among them: without this no dropped GPU wrapper would ever give its host object up.
  run_foreground_tasks(realm);
  deliver_asset_completions(realm, engine.assets);
  // Each of these exits returns what has been counted so far; the stages not reached keep their
  // work for a later turn.
  if (script_budget_spent(realm)) return summary;
  pump_queued_microtasks(engine);
  summary.gpu_tasks_run = run_gpu_stage(engine);
  if (script_budget_spent(realm)) return summary;
  // The messages were posted in an earlier turn, before a timer taken now was found due: a timer's task is
  // queued when it is due, so they run first (a scheduler that posts its work through a MessageChannel and
  // keeps a timer as a fallback sees its message first, as in a browser).
  // Each message is a task of its own, with the microtask checkpoint after it.
  while (predicate(engine, kRunOnePostedMessage)) {
    // Microtasks queued by one message run before the next message starts.
    pump_queued_microtasks(engine);
    if (script_budget_spent(realm)) return summary;
  }
  summary.timers_fired = fire_due_timers(engine);
  if (script_budget_spent(realm)) return summary;
  if (base::Result<ScriptValue> pumped = run_snippet(realm, kPumpTasks); !pumped) {
    log_script_error("error while pumping JS tasks", pumped.error());
  }
  if (script_budget_spent(realm)) return summary;
  perform_microtask_checkpoint(realm);
  if (with_frame) summary.animation_frames_run = collect_animation_frame_callbacks(engine).animation_frames_run;
  return summary;
}

// The ids of this frame's callbacks, from their JSON list; empty when anything is off.
std::vector<std::uint32_t> frame_callback_ids(ScriptEngine& engine) {
  const base::Result<ScriptValue> listed = run_snippet(engine.realm(), kFrameCallbackIds);
  if (!listed || listed->kind() != ScriptValueKind::String || listed->string_value() == "[]") return {};
  // With exceptions turned off, bad text gives a discarded value, which the array test below
  // rejects.
  const nlohmann::json parsed = nlohmann::json::parse(listed->string_value(), nullptr, false);
  if (!parsed.is_array()) return {};
  std::vector<std::uint32_t> ids;
  ids.reserve(parsed.size());
  for (const nlohmann::json& id : parsed) {
    // One unusable id empties the whole result: -1, 1.5 and 4294967296 are all refused, since ids
    // must fit in 32 bits.
    if (!id.is_number_unsigned() || id.get<std::uint64_t>() > 0xffffffffu) return {};
    ids.push_back(id.get<std::uint32_t>());
  }
  return ids;
}

}  // namespace

PumpSummary& PumpSummary::operator+=(const PumpSummary& other) {
  gpu_tasks_run += other.gpu_tasks_run;
  timers_fired += other.timers_fired;
  animation_frames_run += other.animation_frames_run;
  return *this;
}

bool ensure_js_queue_scaffolding(const ScriptEngine& engine) { return engine.scaffolding_installed; }

// Advances GPU work without delivering posted messages, timers or frame callbacks; a caller that
// needs those uses a full pump step.
PumpSummary pump_gpu_step(ScriptEngine& engine) {
  PumpSummary summary;
  if (!ensure_js_queue_scaffolding(engine)) return summary;
  run_foreground_tasks(engine.realm());
  pump_queued_microtasks(engine);
  summary.gpu_tasks_run = run_gpu_stage(engine);
  return summary;
}

PumpSummary pump_step_with_frame(ScriptEngine& engine) { return pump_step(engine, true); }
PumpSummary pump_step_without_frame(ScriptEngine& engine) { return pump_step(engine, false); }

// Alternates the engine's own microtasks with the script-side queue, because either can add to the
// other, and stops as soon as the script queue is empty. Snippet errors are dropped here, where
// pump_microtasks logs them.
void pump_queued_microtasks(ScriptEngine& engine) {
  EngineRealm& realm = engine.realm();
  for (int pass = 0; pass < kMicrotaskPasses; ++pass) {
    perform_microtask_checkpoint(realm);
    (void)run_snippet(realm, kPumpQueuedMicrotasks);
    if (!has_js_microtasks(engine)) break;
  }
  // Picks up promise jobs that the last script pass queued.
  perform_microtask_checkpoint(realm);
}

// Works like pump_queued_microtasks but through the script's pumpMicrotasks, and a failing pass is
// logged and ends the loop. The summary it returns is always empty, since microtasks are not
// counted.
PumpSummary pump_microtasks(ScriptEngine& engine) {
  if (!ensure_js_queue_scaffolding(engine)) return {};
  EngineRealm& realm = engine.realm();
  for (int pass = 0; pass < kMicrotaskPasses; ++pass) {
    perform_microtask_checkpoint(realm);
    if (base::Result<ScriptValue> pumped = run_snippet(realm, kPumpMicrotasks); !pumped) {
      log_script_error("error while pumping JS microtasks", pumped.error());
      break;
    }
    if (!has_js_microtasks(engine)) break;
  }
  perform_microtask_checkpoint(realm);
  (void)run_snippet(realm, kPumpMicrotasks);
  return {};
}

bool has_js_microtasks(ScriptEngine& engine) { return predicate(engine, kHasJsMicrotasks); }

bool has_pending_promise_jobs(ScriptEngine& engine) {
  if (predicate(engine, kPendingPromiseJobs)) return true;
  // This question can set or clear gpu_poll_cache, as it goes through gpu_poll_deadline.
  return gpu_tasks_due(engine);
}

// Asks the native state first and runs script only when that gives no answer.
bool has_pending_work(ScriptEngine& engine) {
  if (engine.assets.borrow()->completion_signalled()) return true;
  if (engine.timers.borrow()->has_due_timer()) return true;
  // Frame callbacks do not run while the page is hidden, so counting them then would report work
  // that no turn can finish.
  if (engine.page_visible) {
    const base::Result<ScriptValue> queued = run_snippet(engine.realm(), kQueuedFrameCallbacks);
    if (queued && queued->kind() == ScriptValueKind::Number && queued->number_value() >= 1) return true;
  }
  return has_pending_promise_jobs(engine);
}

// Gives the earliest instant among timers, asset polling, GPU polling, module deadlines and queued
// messages, or nothing when none applies. With a timer at 50 ms and a GPU poll at 20 ms the answer
// is 20. An answer of now means that work is already waiting.
std::optional<MonotonicInstant> next_wakeup_deadline(ScriptEngine& engine) {
  std::optional<MonotonicInstant> earliest = engine.timers.borrow()->earliest_deadline();
  const auto consider = [&](std::optional<MonotonicInstant> instant) {
    if (instant && (!earliest || *instant < *earliest)) earliest = instant;
  };
  {
    // The block ends this borrow before the GPU and message questions below run script.
    const auto assets = engine.assets.borrow();
    if (assets->jobs.empty()) {
      engine.asset_poll_cache.reset();
    } else if (assets->completion_signalled()) {
      consider(engine.now());
    } else {
      // Kept between calls like the GPU deadline, so repeated questions do not postpone the poll;
      // pump_step clears it.
      if (!engine.asset_poll_cache) engine.asset_poll_cache = engine.now() + kPollInterval;
      consider(engine.asset_poll_cache);
    }
  }
  consider(gpu_poll_deadline(engine));
  // Without these, a module that never settles would leave nothing to wake the loop for its
  // timeout.
  for (const auto& [handle, deadline] : engine.module_deadlines) consider(deadline);
  // A posted message is a task already queued: the loop turns at once rather than at the next timer.
  if (engine.scaffolding_installed && predicate(engine, kHasMessageTasks)) consider(engine.now());
  return earliest;
}

void promote_deferred_tasks(ScriptEngine& engine) {
  if (!ensure_js_queue_scaffolding(engine)) return;
  (void)run_snippet(engine.realm(), kCanvasExpire);
  if (base::Result<ScriptValue> promoted = run_snippet(engine.realm(), kPromoteDeferred); !promoted) {
    log_script_error("error while promoting deferred MessageChannel tasks", promoted.error());
  }
}

void expire_gpu_canvases(ScriptEngine& engine) {
  // Runs first so that microtasks still queued get their turn before the canvases expire.
  pump_queued_microtasks(engine);
  (void)run_snippet(engine.realm(), kCanvasExpire);
}

// Runs the callbacks queued when the frame starts. The ids are listed once, after the microtasks,
// so a callback requested during the frame stays in the list for a later one.
PumpSummary collect_animation_frame_callbacks(ScriptEngine& engine) {
  PumpSummary summary;
  if (!engine.page_visible) return summary;
  pump_queued_microtasks(engine);
  const std::vector<std::uint32_t> ids = frame_callback_ids(engine);
  if (ids.empty()) return summary;
  (void)run_snippet(engine.realm(), kFrameTimestamp);
  for (const std::uint32_t id : ids) {
    const std::array<ScriptValue, 1> argument{ScriptValue::number(id)};
    if (truthy(call_snippet_function(engine.realm(), kRunFrameCallback, argument))) ++summary.animation_frames_run;
    pump_queued_microtasks(engine);
    // The callbacks not yet reached stay in the script's list, since each is removed only when it
    // is run.
    if (script_budget_spent(engine.realm())) break;
  }
  return summary;
}

// Gives false while the module is still running, true when it finished, and an error when it was
// rejected, timed out, is unknown or belongs to another realm.
base::Result<bool> check_module_evaluation(ScriptEngine& engine, const PendingModuleEvaluation& pending) {
  if (pending.realm_id != engine.realm_id) return base::fail("module evaluation belongs to another realm");
  EngineRealm& realm = engine.realm();
  // Tested before polling, so an evaluation first checked at or after its deadline counts as timed
  // out even if it has settled.
  if (engine.now() >= pending.deadline) {
    engine.module_deadlines.erase(pending.handle);
    forget_module_evaluation(realm, pending.handle);
    return base::fail("[module execution timed out] " + pending.label);
  }
  perform_microtask_checkpoint(realm);
  std::string error;
  const std::optional<ModuleEvaluationState> state = poll_module_evaluation(realm, pending.handle, &error);
  // The deadline stays registered while the evaluation is pending; every other outcome below
  // removes it, so it no longer affects next_wakeup_deadline.
  if (state == ModuleEvaluationState::Pending) return false;
  engine.module_deadlines.erase(pending.handle);
  if (!state) return base::fail("unknown or completed module evaluation");
  if (state == ModuleEvaluationState::Rejected) {
    return base::fail(ModuleError{ModuleErrorKind::Eval, pending.label, std::move(error)}.text());
  }
  return true;
}

}  // namespace morva::js
