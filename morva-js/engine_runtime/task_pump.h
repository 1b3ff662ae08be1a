// The task pump: a page engine has no event loop of its own, so the page runtime and the window runner drive it
// with these operations, on the UI thread. One step runs, in order, the finished asset jobs, the ready GPU tasks,
// the due timers, the script-side task queues and (with a frame) the animation-frame callbacks, each followed by
// microtask checkpoints. Most queues live in script (`__morva`); the pump drives them with short scripts.
//
// Under a spent `ScriptBudget` a step stops where the budget ran out: the rest of its work waits for the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "morva-base/error.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/timer_queue.h"

namespace morva::js {

struct PumpSummary {
  std::uint64_t gpu_tasks_run = 0;
  std::uint64_t timers_fired = 0;
  std::uint64_t animation_frames_run = 0;

  PumpSummary& operator+=(const PumpSummary& other);
  friend bool operator==(const PumpSummary&, const PumpSummary&) = default;
};

// A module evaluation the page runtime waits for (`load_module_graph` gave the handle).
struct PendingModuleEvaluation {
  std::string label;
  MonotonicInstant deadline;
  std::uint64_t realm_id = 0;
  std::uint64_t handle = 0;
};

[[nodiscard]] PumpSummary pump_step_with_frame(ScriptEngine& engine);
[[nodiscard]] PumpSummary pump_step_without_frame(ScriptEngine& engine);
// The part of a step that GPU work needs to settle: finalisation callbacks, microtasks and the ready GPU tasks. No
// timer fires and no posted message runs, for a runtime still being built whose page must not run ahead of it.
[[nodiscard]] PumpSummary pump_gpu_step(ScriptEngine& engine);
// Drains queued microtasks and the MessageChannel tasks already promoted; tasks posted this turn stay deferred.
[[nodiscard]] PumpSummary pump_microtasks(ScriptEngine& engine);
// Up to four passes of (engine checkpoint, script-side microtasks), then a final checkpoint.
void pump_queued_microtasks(ScriptEngine& engine);
[[nodiscard]] bool has_js_microtasks(ScriptEngine& engine);
// Whether a step would find work: signalled asset completions, a due timer, animation-frame callbacks of a visible
// page, or pending promise jobs.
[[nodiscard]] bool has_pending_work(ScriptEngine& engine);
[[nodiscard]] bool has_pending_promise_jobs(ScriptEngine& engine);
// When the runner must wake the page next: the earliest timer, an asset or GPU poll while jobs are outstanding
// (every 8 ms, or now once a completion is signalled), or a module evaluation's deadline, now while a posted
// message waits; nothing when idle.
[[nodiscard]] std::optional<MonotonicInstant> next_wakeup_deadline(ScriptEngine& engine);
// The end of a browser turn: MessageChannel tasks posted during it become ready for the next step.
void promote_deferred_tasks(ScriptEngine& engine);
void expire_gpu_canvases(ScriptEngine& engine);
[[nodiscard]] bool ensure_js_queue_scaffolding(const ScriptEngine& engine);
// Runs this frame's animation-frame callbacks (those requested before it began) with one shared timestamp.
[[nodiscard]] PumpSummary collect_animation_frame_callbacks(ScriptEngine& engine);
// Polls a module evaluation: true once it has finished, false while it runs, or its failure's text
// ("[module execution timed out] " and the label past its deadline).
[[nodiscard]] base::Result<bool> check_module_evaluation(ScriptEngine& engine, const PendingModuleEvaluation& pending);

}  // namespace morva::js
