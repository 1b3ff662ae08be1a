// One script tick of the top-level page: its load lifecycle, the runtime's tick and what the tick produced.
#include <spdlog/logger.h>

#include <cstdio>
#include <iterator>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-scene/window/loop/diagnostic_switches.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

void RunnerState::about_to_wait_js_tick() {
  last_tick = Clock::now();
  // A new page is painted before its scripts run.
  if (lifecycle_deferred && awaiting_first_visible_frame) {
    base::progress("web-rendering", "frame: deferred lifecycle/tick/commit until after first visible paint");
    request_frame();
    return;
  }
  std::unique_ptr<PageRuntimeDriver> runtime = std::move(page_runtime);
  serve_agent_requests(runtime.get());
  if (!runtime) {
    // A page without scripts has no lifecycle events; what its input queued still runs its default actions.
    if (page && page->input().has_pending_events()) tick_page_input();
    return;
  }

  lifecycle_deferred = false;
  // Each tick's layout reads start from a hook of their own: the first read of the tick always lays out.
  install_layout_read_flush(*runtime);
  runtime->promote_deferred_tasks();
  // The page's load event waits for its frames' own.
  if (page) advance_document_readiness(*runtime, page->readiness, frames_delay_load());

  // What the agents' tools let the page do comes first: it happened before this tick.
  std::vector<ir::IrMutation> mutations = runtime->take_pending_tick_outputs();
  double seconds = 0;
  if (runtime->staged_script_count() > 0 && skip_first_tick) {
    skip_first_tick = false;
    base::progress("web-rendering",
                   "frame: skipped first runtime tick to allow initial paint before staged post-parse scripts");
  } else {
    const auto start = Clock::now();
    std::vector<ir::IrMutation> ticked = runtime->tick();
    mutations.insert(mutations.end(), std::make_move_iterator(ticked.begin()), std::make_move_iterator(ticked.end()));
    const auto elapsed = Clock::now() - start;
    seconds = std::chrono::duration<double>(elapsed).count();
    if (auto* log = frame_timing_log()) {
      const uint64_t micros = whole_micros(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
      log->update([&](FrameCounters& c) {
        ++c.ticks;
        c.js_us_total += micros;
        c.js_us_max = std::max(c.js_us_max, micros);
      });
    }
  }
  if (web_runtime_timing_enabled()) {
    char line[96];
    std::snprintf(line, sizeof line, "frame: tick %.2fs (mutations=%zu)", seconds, mutations.size());
    base::diag("web-rendering", line);
  }
  const auto since_start = Clock::now() - start_instant;
  for (const ir::IrMutation& mutation : mutations) {
    const ir::MutationLogLine line = ir::describe_mutation(mutation);
    HostNotification notification;
    notification.kind = HostNotification::Kind::Mutation;
    notification.elapsed_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
    notification.text = line.label;
    notification.detail = line.detail;
    notify_scene_handler(notification);
    if (const auto* fetch = std::get_if<ir::mutation::HttpFetch>(&mutation)) {
      spawn_http_callback_fetch(http_callbacks, fetch->callback, fetch->method, fetch->headers, fetch->body,
                                fetch->url);
    } else if (!std::holds_alternative<ir::mutation::IrDiff>(mutation)) {
      base::logger("morva_scene::ir_renderer::runner::frame_handler")
          .warn("unexpected IrMutation variant in web-page JS runtime tick");
    }
  }
  if (runtime->has_deferred_message_tasks()) tick_pending = true;
  // The document's next lifecycle step (its load event, once its images are in) is taken on a later tick.
  if (page && page->readiness != DocumentReadiness::Complete) tick_pending = true;

  std::vector<ConsoleEntry> console = runtime->take_console();
  if (!console.empty()) {
    console_log_.with([&](std::vector<ConsoleLogEntry>& log) {
      for (auto& entry : console) log.push_back({"js", std::move(entry.message), entry.level});
    });
    request_frame();
  }
  page_runtime = std::move(runtime);
  take_layout_flush_results();
  drain_scroll_commands(*page_runtime);
  take_layout_flush_results();  // a scroll into view reads layout first
  // What the tick's scripts wrote reaches the next frame through the commit (no rebuild from markup), and the loads
  // the page's links asked for start.
  commit_page_writes();
  take_page_navigations();
  // The page's inline frames run after it, on the same tick.
  create_frame_runtimes();
  tick_all_frame_runtimes();
}

void RunnerState::deliver_http_callbacks() {
  for (const net::FetchBridgeResponse& answer : drain_http_callback_results(http_callbacks)) {
    if (!page_runtime) continue;
    page_runtime->deliver_http_callback(answer);
    about_to_wait_js_tick();
  }
}

}  // namespace morva::scene
