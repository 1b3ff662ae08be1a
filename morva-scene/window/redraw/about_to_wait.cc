// The about-to-wait step of each loop pass, and the choice of how long the loop sleeps after it.
#include <SDL.h>

#include <algorithm>

#include "morva-base/log.h"
#include "morva-scene/page/input/keyboard.h"
#include "morva-scene/page/services/web_view_commands.h"
#include "morva-scene/views/text_boxes.h"
#include "morva-scene/window/runner/web_view_overlay.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/input/native_input.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

ControlFlow RunnerState::about_to_wait(EventLoop& loop) {
  inpass_redraw_time = std::chrono::nanoseconds(0);
  const auto start = Clock::now();
  handle_about_to_wait();
  run_bench(loop);
  if (auto* log = frame_timing_log()) {
    const auto elapsed = Clock::now() - start - inpass_redraw_time;
    const uint64_t micros = whole_micros(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
    log->update([&](FrameCounters& c) {
      ++c.loop_passes;
      c.loop_us_total += micros;
      c.loop_us_max = std::max(c.loop_us_max, micros);
    });
  }
  const SleepPlan plan = plan_sleep(Clock::now());
  if (!plan.kind) return ControlFlow::wait();
  return ControlFlow::wait_until(plan.at);
}

SleepPlan RunnerState::plan_sleep(Instant now) {
  if (frame_timing_enabled()) idle_since = now;
  SleepCandidates candidates;
  if (native_input_) {
    // A gesture in progress is read again with the next frame; queued samples and a gesture that ended moving
    // are applied at once.
    if (native_input_->touchpad_state.active()) {
      native_input_->touchpad_state.set_next_update(next_frame_deadline(refresh.mhz, last_frame, now));
    }
    candidates.set(DeadlineKind::NativeTouchpad, native_input_->touchpad_state.deadline(now));
  }
  if (caret.active) candidates.set(DeadlineKind::Caret, caret.next_toggle);
  std::optional<Instant> timer;
  auto consider = [&](const PageRuntimeDriver* runtime) {
    if (!runtime) return;
    if (auto at = runtime->next_wakeup_deadline(); at && (!timer || *at < *timer)) timer = at;
  };
  consider(page_runtime.get());
  for (const auto& frame : frame_runtimes) {
    if (!frame.gone) consider(frame.runtime.get());
  }
  candidates.set(DeadlineKind::Timer, timer);
  if (frame_needed || content_scroll().animating) {
    // Until the GPU is up no frame is drawn, so the last frame's time stays behind and its deadline would be "now"
    // on every pass: the loop would spin a core through the device's start-up, beside the threads compiling its
    // pipelines. It looks again a frame's time later: the renderer wakes the loop when it is made, but that wake
    // can come a moment before the renderer reads as made, and then this look draws the first frame.
    const Instant since = renderer_->ready() ? last_frame : now;
    candidates.set(DeadlineKind::Frame, next_frame_deadline(refresh.mhz, since, now));
  }
  if (bench) {
    if (const std::optional<Instant> due = bench->next_due()) candidates.set(DeadlineKind::Bench, *due);
  }
  if (tick_pending) candidates.set(DeadlineKind::Tick, next_frame_deadline(refresh.mhz, last_tick, now));
  return plan_loop_sleep(candidates, now);
}

void RunnerState::handle_about_to_wait() {
  if (closing) return;
  const Instant now = Clock::now();

  // Drags from other programs: the drop target's messages, and drops whose files a worker has read.
  if (native_input_) {
    for (const platform::TouchpadSample& sample : native_input_->poll()) apply_touchpad_sample(sample);
  }

  // Caret blink of the focused text control of the page or of an inline frame.
  bool focused = page_runtime ? page_runtime->focused_text_control_id().has_value()
                              : page && focused_text_control_id(page->input()).has_value();
  for (const auto& frame : frame_runtimes) {
    if (focused) break;
    focused = !frame.gone && frame.runtime && frame.runtime->focused_text_control_id().has_value();
  }
  view_caret_blinks = false;
  if (!focused && shown_view) {
    bool restart = false;
    focused = view_caret_blinks = text_box_focused(shown_view->scene, restart);
    // A click or an edit shows the caret at once and starts its blink over.
    if (restart) caret.active = false;
  }
  if (caret.advance(now, focused)) {
    // The view is painted again for the caret alone.
    if (view_caret_blinks) ++view_epoch;
    full_repaint = true;
    frame_needed = true;
  }

  // A navigation the shell asked for.
  if (auto navigation = take_pending_shell_navigation()) {
    if (is_web_url(*navigation)) {
      start_web_load(*navigation);
    } else if (auto document = try_load_ir_from_url(*navigation)) {
      install_ir_document(std::move(*document), *navigation);
    }
    sync_shell_state();
    request_frame();
  }

  apply_page_load_result();
  apply_file_input_picks();
  apply_web_font_batches();
  (void)apply_iframe_results();
  request_iframe_documents();
  // Fetch answers are taken on every pass, whether a tick is due or not: a worker wakes the loop for them.
  deliver_http_callbacks();

  sync_shell_state();
  // A runtime's wake-up is due against the clock read after it: a wake-up that is due "now" (a finished fetch,
  // say) is later than the pass's start, and compared with that it would wait for the next frame while the loop
  // spins on it. The page's inline frames tick with it, so theirs count too.
  const auto due = [](const PageRuntimeDriver* runtime) {
    if (runtime == nullptr) return false;
    const auto at = runtime->next_wakeup_deadline();
    return at && *at <= Clock::now();
  };
  const bool timer_due = due(page_runtime.get()) || std::ranges::any_of(frame_runtimes, [&](const FrameRuntime& frame) {
                           return !frame.gone && due(frame.runtime.get());
                         });
  if (frame_deadline_passed(refresh.mhz, last_tick, now) || timer_due) {
    tick_pending = false;
    about_to_wait_js_tick();
  } else {
    tick_pending = true;
  }

  apply_canvas3d_messages();

  // The web view overlay: opened at start-up when asked, then the commands the page queued, then the window's size.
  // With no view shown and nothing queued there is nothing to follow.
  if (WebViewOverlay& overlay = window_web_view_overlay(); !overlay.dormant() || web_view_commands_pending()) {
    const auto [overlay_width, overlay_height] = logical_window_size();
    const WebViewFrame overlay_frame{static_cast<float>(overlay_width), static_cast<float>(overlay_height),
                                     sanitized_scale(scale_factor), window_->x11_window()};
    overlay.open_start_up_overlay(overlay_frame);
    overlay.apply(take_web_view_commands(), overlay_frame);
    overlay.frame_changed(overlay_frame);
  }

  // Console messages, in the order they were logged, to the scene handler.
  std::vector<ConsoleLogEntry> messages = console_log_.replace({});
  for (auto& entry : messages) {
    static constexpr uint8_t kLevels[] = {0, 2, 3, 0};
    HostNotification notification;
    notification.kind = HostNotification::Kind::Console;
    notification.level = entry.level < 4 ? kLevels[entry.level] : 0;
    notification.source = std::move(entry.source);
    notification.text = std::move(entry.message);
    notify_scene_handler(notification);
  }

  shell_driver(scene_handler_->loop_pass(Clock::now() - start_instant));
  // Any number of hot-reload requests since the last pass make one reload.
  if (take_hmr_refresh()) reload_current_document(ReloadTrigger::HotReload);

  if (!frame_needed) return;
  if (frame_deadline_passed(refresh.mhz, last_frame, Clock::now())) {
    draw_frame_in_pass();
  } else {
    window_->request_redraw();
  }
}

void RunnerState::draw_frame_in_pass() {
  const auto start = Clock::now();
  frame_source = "loop_pass";
  handle_redraw();
  frame_source = "redraw_request";
  inpass_redraw_time = Clock::now() - start;
}

void RunnerState::run_bench(EventLoop& loop) {
  if (!bench || closing) return;
  if (const std::optional<int> code = bench->run(*this, loop)) {
    bench_exit_code = code;
    loop.exit(*code);
  }
}

}  // namespace morva::scene
