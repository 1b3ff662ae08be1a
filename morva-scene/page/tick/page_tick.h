// One turn of the runtime (page/tick): the tick's phases and what they deliver to the page's scripts.
//
// One tick of a page's script runtime as its ordered list of phases, the spine of the page's event loop: module
// evaluations, page sockets, the staged post-parse scripts, the broker callback, script clicks, focus, the task pump
// around the queued events, form submissions, history, the observers, animation frames, media and GPU canvases, the
// error pickup, and the collection of what scripts left for the window. `WebPageRuntime::tick` runs the list.
//
// Every phase takes its input out of the record that holds it (leaving it empty) before it calls into script and
// delivers only what it took; what scripts add meanwhile waits for the next tick. No borrow is held across a call
// into script, and no script error stops the tick.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-scene/page/events/tick_stats.h"

namespace morva::scene {

class WebPageRuntime;

// What the phases of one tick share.
struct TickContext {
  WebPageRuntime& runtime;
  TickStats stats;
  std::chrono::steady_clock::time_point started{};
  bool skip_frames = false;
  bool microtasks_only = false;
  bool frames_allowed = false;
  std::uint64_t flush_count_at_start = 0;
  std::vector<ir::IrMutation> mutations;
  // Set by the guard: the page is hidden for good and the tick does nothing.
  bool stopped = false;
};

struct TickStep {
  std::string_view name;
  void (*run)(TickContext& tick) = nullptr;
};

// The 27 phases, in the order they run.
[[nodiscard]] std::span<const TickStep> tick_steps();

// The task pump as the tick runs it: up to 20 rounds of a full microtask drain (`microtasks_only`) or of one pump
// step without animation frames, ending early when nothing remains; the timers fired add to the statistics.
// Answers the time taken.
TickStats::Duration drain_task_pump(WebPageRuntime& runtime, TickStats& stats, bool microtasks_only);

// Delivers the lifecycle events the window queued ("DOMContentLoaded" at the document, "load" and "pagehide" at
// the window), in order; what they queue waits for the next tick. Answers how many were delivered.
std::uint64_t deliver_queued_events(WebPageRuntime& runtime);

}  // namespace morva::scene
