#include "morva-scene/page/tick/page_tick.h"

#include <spdlog/logger.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/page/input/click_dispatch.h"
#include "morva-scene/page/input/form_submit_default.h"
#include "morva-scene/page/runtime/broker_callback.h"
#include "morva-scene/page/runtime/fetch_mutations.h"
#include "morva-scene/page/runtime/page_lifecycle.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/page/services/node_materialisation.h"
#include "morva-scene/page/services/push_registration_hook.h"
#include "morva-scene/page/tick/observer_delivery.h"
#include "morva-scene/page/tick/page_event_delivery.h"
#include "morva-scene/page/tick/page_pickups.h"
#include "morva-scene/page/tick/script_listener_side.h"

namespace morva::scene {

namespace {

using Clock = std::chrono::steady_clock;

spdlog::logger& tick_log() { return base::logger("morva_scene::web_page_runtime::tick"); }

// Runs `work` and adds the time it took to `total`.
template <class Work>
void timed(TickStats::Duration& total, Work&& work) {
  const auto start = Clock::now();
  work();
  total += Clock::now() - start;
}

std::uint64_t layout_flush_count(const WebPageRuntime& runtime) {
  if (!runtime.dom_bridge) return 0;
  return runtime.dom_bridge->layout_read.borrow()->flush_count;
}

bool queue_empty(const WebPageRuntime& runtime) {
  return runtime.queued_events.empty() && (!runtime.input || !runtime.input->has_pending_events());
}

// ---- The phases, in order ----

// 1. Nothing runs once page hide has run; the input-flush flags stay as they are.
void guard(TickContext& tick) { tick.stopped = tick.runtime.pagehide_done; }

// 2. The flags of this tick, read and cleared, and the layout flush count it starts from.
void start(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  tick.started = Clock::now();
  tick.skip_frames = std::exchange(runtime.input_flush_skip_frames, false);
  tick.microtasks_only = std::exchange(runtime.input_flush_microtasks_only, false);
  tick.frames_allowed = runtime.page_visible && !tick.skip_frames;
  tick.flush_count_at_start = layout_flush_count(runtime);
}

// 3 and 21.
void module_evaluations(TickContext& tick) { tick.runtime.run_module_evaluations(); }

// 4. Every event the page's WebSockets sent since the last tick, each followed by the microtasks it queued.
void page_sockets(TickContext& tick) {
  if (tick.runtime.web_sockets) deliver_socket_events(tick.runtime.engine, *tick.runtime.web_sockets);
}

// 5. The scripts staged at boot run in the first tick after the first paint, once.
void staged_scripts(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  if (runtime.staged_scripts.empty()) return;
  tick.stats.append(TickPhase::StagedScripts);
  const std::vector<PageScript> scripts = std::exchange(runtime.staged_scripts, {});
  timed(tick.stats.staged_scripts, [&] { runtime.script_report = runtime.run_page_scripts(scripts); });
}

// 6. The identity broker's hand-over, for the window's page only.
void broker_callback(TickContext& tick) { deliver_broker_callback(tick.runtime); }

// 7. The runtime's defaults of the clicks scripts dispatched themselves, then the clicks scripts asked for, taken
// out whole, each dispatched with the click defaults at (0, 0): a click asked for while these are delivered waits
// for the next tick.
void script_clicks(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  if (!runtime.dom_bridge) return;
  timed(tick.stats.clicks_time, [&] {
    const std::vector<js::NodeId> defaults =
        std::exchange(runtime.dom_bridge->page_state.borrow_mut()->click_defaults_queue, {});
    for (const js::NodeId node : defaults) {
      if (runtime.input) run_script_click_defaults(*runtime.input, node);
    }
    const std::vector<js::NodeId> clicks = std::exchange(runtime.dom_bridge->page_state.borrow_mut()->click_queue, {});
    tick.stats.clicks += clicks.size();
    for (const js::NodeId node : clicks) {
      if (runtime.input) {
        dispatch_click(*runtime.input, std::to_string(node), 0, 0, {});
      } else {
        tick_log().warn("script click dropped: the page has no input node={}", node);
      }
    }
  });
}

// 8. The focus changes scripts made since the last tick become at most one blur and one focus, queued for this
// tick's delivery.
void focus_changes(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  timed(tick.stats.focus, [&] {
    if (runtime.input) {
      runtime.input->coalesce_focus_changes();
    } else if (runtime.dom_bridge) {
      // Without a live document there is nothing to focus: what scripts asked for goes.
      runtime.dom_bridge->page_state.borrow()->focus.borrow_mut()->pending.clear();
    }
  });
}

// 9. The pump before the events runs only when events wait.
void pre_event_pump(TickContext& tick) {
  if (!queue_empty(tick.runtime)) {
    tick.stats.append(TickPhase::Pump);
    tick.stats.pump += drain_task_pump(tick.runtime, tick.stats, tick.microtasks_only);
  }
  tick.stats.append(TickPhase::EventsNext);
}

// 10. Every event queued so far, in order: the window's lifecycle events, then the page's input records, each
// dispatched along its path to the page's listeners with its default actions.
void queued_events(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  timed(tick.stats.dispatch, [&] {
    tick.stats.events += deliver_queued_events(runtime);
    if (!runtime.input) return;
    ScriptListenerSide side(runtime);
    RuntimeDeliveryHooks hooks(runtime, side);
    TickStats delivered = runtime.input->tick(side, &hooks);
    tick.stats.events += delivered.events;
    if (delivered.first_error) tick.stats.note_error(std::move(*delivered.first_error));
  });
}

// 11. The end of the event batch ends the pointer's suppression states; the page keeps none yet.
void end_of_event_batch(TickContext&) {}

// 12.
void post_event_pump(TickContext& tick) {
  tick.stats.append(TickPhase::Pump);
  tick.stats.pump += drain_task_pump(tick.runtime, tick.stats, tick.microtasks_only);
  tick.stats.append(TickPhase::PumpDone);
}

// 13. Form submissions scripts asked for (`form.submit()`, which fires no "submit" event) are built here and queued
// for the runner's page loader, as a submit event's default action queues them.
void form_submissions(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  if (!runtime.dom_bridge) return;
  std::vector<std::string> forms = std::exchange(runtime.dom_bridge->layout_read.borrow_mut()->form_submissions, {});
  for (const std::string& form : forms) {
    if (runtime.input) {
      default_form_submit(*runtime.input, form);
    } else {
      tick_log().warn("script form submission dropped: the page has no input form={}", form);
    }
  }
}

// 14. History traversals become "popstate" events at the window.
void history_entries(TickContext& tick) {
  timed(tick.stats.history, [&] { tick.stats.history_entries += deliver_popstates(tick.runtime); });
  tick.stats.append(TickPhase::HistoryDone);
}

// 15. Mutation observers. A layout flush that scripts forced so far shows in the log.
void mutation_observers(TickContext& tick) {
  timed(tick.stats.mutation_observers,
        [&] { tick.stats.mutation_observer_batches += deliver_mutation_records(tick.runtime); });
  if (layout_flush_count(tick.runtime) > tick.flush_count_at_start) tick.stats.append(TickPhase::LayoutFlushed);
}

// 16. Animation-frame callbacks, only on a visible page outside an input flush.
void animation_frames(TickContext& tick) {
  if (!tick.frames_allowed || tick.microtasks_only) return;
  tick.stats.append(TickPhase::AnimationFrames);
  tick.stats.animation_frame_callbacks += js::collect_animation_frame_callbacks(tick.runtime.engine).animation_frames_run;
}

// 17. With a resize observation, layout is brought up to date first, then the changed sizes are delivered.
void resize_observers(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  if (!runtime.dom_bridge || runtime.dom_bridge->observers.resize.borrow()->observations.empty()) return;
  timed(tick.stats.resize_observers, [&] {
    tick.stats.append(TickPhase::LayoutFlushed);
    tick.stats.append(TickPhase::ResizeObservers);
    tick.stats.resize_observer_batches += deliver_resize_observations(runtime);
  });
  tick.stats.append(TickPhase::ResizeObserversDone);
}

// 18.
void intersection_observers(TickContext& tick) {
  timed(tick.stats.intersection_observers,
        [&] { tick.stats.intersection_observer_batches += deliver_intersection_observations(tick.runtime); });
}

// 19. Media elements whose frame changed are repainted by the next commit.
void media_frames(TickContext& tick) { take_media_frame_invalidations(tick.runtime); }

// 20. GPU canvases expire unless the tick pumps microtasks only, or skips frames of a visible page.
void gpu_canvases(TickContext& tick) {
  if (tick.microtasks_only || (tick.skip_frames && tick.runtime.page_visible)) return;
  tick.stats.append(TickPhase::GpuCanvasExpiry);
  js::expire_gpu_canvases(tick.runtime.engine);
}

// 22. The last error no handler of the page caught.
void unhandled_error(TickContext& tick) {
  timed(tick.stats.errors, [&] { pick_up_unhandled_error(tick.runtime, tick.stats); });
  tick.stats.append(TickPhase::ErrorsPicked);
}

// 23. What scripts left for the window: the registry nodes they inserted made view operations, and the logic
// mutations they queued, taken out whole; decoded images reach their elements; push registration runs after the
// page's network requests.
void collect(TickContext& tick) {
  WebPageRuntime& runtime = tick.runtime;
  timed(tick.stats.collect, [&] {
    if (runtime.dom_bridge) {
      tick.mutations = take_mutations(*runtime.dom_bridge);
    }
    apply_element_image_sizes(runtime);
    prepare_fetch_mutations(runtime, tick.mutations);
    run_push_registration_step();
  });
  tick.stats.mutations = tick.mutations.size();
}

// 24. Every flush of the tick counts; one that no earlier phase logged shows at the end.
void layout_flushes(TickContext& tick) {
  const std::uint64_t now = layout_flush_count(tick.runtime);
  tick.stats.layout_flushes = now > tick.flush_count_at_start ? now - tick.flush_count_at_start : 0;
  if (tick.stats.layout_flushes > 0 && !tick.stats.logged(TickPhase::LayoutFlushed)) {
    tick.stats.append(TickPhase::LayoutFlushed);
  }
}

// 25.
void missing_apis(TickContext& tick) { tick.stats.missing_apis = take_missing_apis(tick.runtime); }

// 26.
void timing_line(TickContext& tick) {
  tick.stats.total = Clock::now() - tick.started;
  if (web_runtime_timing_enabled()) base::write_stderr_line(tick_timing_line(tick.stats));
}

// 27. Finish: `WebPageRuntime::tick` keeps the statistics and returns the mutations.
void finish(TickContext&) {}

constexpr std::array kSteps{
    TickStep{"guard", guard},
    TickStep{"start", start},
    TickStep{"module evaluations", module_evaluations},
    TickStep{"page sockets", page_sockets},
    TickStep{"staged post-parse scripts", staged_scripts},
    TickStep{"broker callback", broker_callback},
    TickStep{"script-requested clicks", script_clicks},
    TickStep{"focus and blur", focus_changes},
    TickStep{"pre-event pump", pre_event_pump},
    TickStep{"queued events", queued_events},
    TickStep{"end of the event batch", end_of_event_batch},
    TickStep{"post-event pump", post_event_pump},
    TickStep{"script form submissions", form_submissions},
    TickStep{"history entries", history_entries},
    TickStep{"mutation observers", mutation_observers},
    TickStep{"animation frames", animation_frames},
    TickStep{"resize observers", resize_observers},
    TickStep{"intersection observers", intersection_observers},
    TickStep{"media frame invalidations", media_frames},
    TickStep{"GPU canvases", gpu_canvases},
    TickStep{"module evaluations again", module_evaluations},
    TickStep{"unhandled script error", unhandled_error},
    TickStep{"collect", collect},
    TickStep{"layout flushes", layout_flushes},
    TickStep{"missing APIs", missing_apis},
    TickStep{"timing line", timing_line},
    TickStep{"finish", finish},
};
static_assert(kSteps.size() == 27);

// Whether a full pump step would find something: a finished asset job, a due timer or a pending promise job.
bool pump_has_work(js::ScriptEngine& engine) {
  return engine.assets.borrow()->completion_signalled() || engine.timers.borrow()->has_due_timer() ||
         js::has_pending_promise_jobs(engine);
}

}  // namespace

std::span<const TickStep> tick_steps() { return kSteps; }

TickStats::Duration drain_task_pump(WebPageRuntime& runtime, TickStats& stats, bool microtasks_only) {
  const auto start = Clock::now();
  js::ScriptEngine& engine = runtime.engine;
  for (int round = 0; round < 20; ++round) {
    if (microtasks_only) {
      (void)js::pump_microtasks(engine);
      if (!js::has_js_microtasks(engine)) break;
    } else {
      stats.timers += js::pump_step_without_frame(engine).timers_fired;
      if (!pump_has_work(engine)) break;
    }
  }
  return Clock::now() - start;
}

std::uint64_t deliver_queued_events(WebPageRuntime& runtime) {
  const std::vector<QueuedPageEvent> events = std::exchange(runtime.queued_events, {});
  for (const QueuedPageEvent& event : events) {
    // A window event stays at the window; a document event goes on to the window as it bubbles, but for
    // readystatechange, which does not bubble; nor does an element's load (an iframe's).
    const bool bubbles = event.type != "readystatechange" && event.type != "load";
    const base::Result<void> ran = event.name
                                       ? dispatch_animation_event(runtime, event.type, event.target, *event.name)
                                       : dispatch_page_event(runtime, event.type, event.target, bubbles);
    if (!ran) {
      tick_log().warn("lifecycle event dispatch failed type={} target={} error={}", event.type, event.target,
                      ran.error().one_line());
    }
  }
  return events.size();
}

std::vector<ir::IrMutation> WebPageRuntime::tick() {
  TickContext tick{.runtime = *this};
  for (const TickStep& step : tick_steps()) {
    step.run(tick);
    if (tick.stopped) return {};
  }
  last_tick_stats_ = std::move(tick.stats);
  return std::move(tick.mutations);
}

}  // namespace morva::scene
