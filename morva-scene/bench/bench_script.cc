/*
 * Turns the JSON text of a benchmark script into a list of steps and performs them against a
 * `BenchHost`. Loading parses and checks the whole list before anything runs, so a bad step stops
 * the script at the start. `run_bench_steps` is then called again and again with the same
 * `BenchState`, which carries the step index, the earliest time to continue and the progress of a
 * step that is still waiting. A step that has to wait returns to the caller without moving the
 * index, and `advance` clears that progress before the next step begins.
 */
#include "morva-scene/bench/bench_script.h"

#include <array>
#include <fmt/format.h>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-scene/window/loop/frame_timing.h"

namespace morva::scene {

namespace {

using base::Result;
using base::json::Json;

// The order is part of the format: it gives the positions in the array form of a step and the case
// numbers in `read_field`. Moving or inserting a name means changing both that switch and scripts
// written as arrays.
constexpr std::array<std::string_view, 18> kFields = {
    "wait_ms", "wait_frames", "wait_for_js", "timeout_ms", "eval_js",        "frame_url",
    "cursor",  "mouse_left",  "wheel_lines", "wheel_pixels", "count",        "interval_ms",
    "resize",  "pinch",       "resize_redraws", "stall_ms", "mark",          "exit",
};

Result<void> read_button(const Json& value, std::optional<BenchButton>& out) {
  // "down" and "up", or the same as a one-member object with a null payload ({"down": null}).
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    return base::fail(base::json::invalid_type(value, "enum BenchButton"));
  }
  if (name == "down") {
    out = BenchButton::Down;
  } else if (name == "up") {
    out = BenchButton::Up;
  } else {
    return base::fail(base::Error(fmt::format("unknown variant `{}`, expected `down` or `up`", name)));
  }
  return {};
}

// `index` is a position in `kFields`, and both callers keep it below 18, so the default case is
// reached only by 17, `exit`.
Result<void> read_field(BenchStep& step, std::size_t index, const Json& value) {
  using base::json::read_json;
  if (value.is_null()) return {};  // null is absent
  switch (index) {
    case 0: return read_json(value, step.wait_ms);
    case 1: return read_json(value, step.wait_frames);
    case 2: return read_json(value, step.wait_for_js);
    case 3: return read_json(value, step.timeout_ms);
    case 4: return read_json(value, step.eval_js);
    case 5: return read_json(value, step.frame_url);
    case 6: return read_json(value, step.cursor);
    case 7: return read_button(value, step.mouse_left);
    case 8: return read_json(value, step.wheel_lines);
    case 9: return read_json(value, step.wheel_pixels);
    case 10: return read_json(value, step.count);
    case 11: return read_json(value, step.interval_ms);
    case 12: return read_json(value, step.resize);
    case 13: return read_json(value, step.pinch);
    case 14: return read_json(value, step.resize_redraws);
    case 15: return read_json(value, step.stall_ms);
    case 16: return read_json(value, step.mark);
    default: return read_json(value, step.exit);
  }
}

Result<BenchStep> read_step(const Json& value) {
  BenchStep step;
  if (value.is_array()) {
    // A shorter array is accepted and leaves the remaining fields empty: [null, 5] is a step with
    // only `wait_frames` set to 5.
    if (value.size() > kFields.size()) {
      return base::fail(base::json::invalid_length(value.size(), "fewer elements in array"));
    }
    for (std::size_t i = 0; i < value.size(); ++i) MORVA_TRY(read_field(step, i, value[i]));
    return step;
  }
  if (!value.is_object()) return base::fail(base::json::invalid_type(value, "struct BenchStep"));
  // Marks names already met, even those with a null value, so {"count": null, "count": 2} is
  // refused. This relies on the parser being told to keep repeated keys.
  std::array<bool, kFields.size()> seen{};
  for (auto member = value.begin(); member != value.end(); ++member) {
    const auto* found = std::find(kFields.begin(), kFields.end(), member.key());
    if (found == kFields.end()) {
      std::string expected;
      for (const std::string_view name : kFields) expected += (expected.empty() ? "`" : ", `") + std::string(name) + "`";
      return base::fail(base::Error(fmt::format("unknown field `{}`, expected one of {}", member.key(), expected)));
    }
    const auto index = static_cast<std::size_t>(found - kFields.begin());
    if (seen[index]) return base::fail(base::json::duplicate_field(member.key()));
    seen[index] = true;
    MORVA_TRY(read_field(step, index, member.value()));
  }
  return step;
}

// A time-out as a duration prints: "50ms", "30s", "1.5s".
std::string duration_text(uint64_t ms) {
  if (ms < 1000) return fmt::format("{}ms", ms);
  if (ms % 1000 == 0) return fmt::format("{}s", ms / 1000);
  // Padding to three digits keeps leading zeros: 1050 gives "050", then "05", and prints "1.05s".
  // The trimming loop cannot empty the string, because whole seconds have returned above.
  std::string fraction = fmt::format("{:03}", ms % 1000);
  while (fraction.back() == '0') fraction.pop_back();
  return fmt::format("{}.{}s", ms / 1000, fraction);
}

// Resets what belongs to a single step, so a deadline or frame target never leaks into the next
// one. The awaited resize is left alone, since the window may answer after later steps have begun.
void advance(BenchState& state, Instant now) {
  ++state.step_index;
  state.repeats_left = 0;
  state.frame_target.reset();
  state.deadline.reset();
  state.next_at = now;
}

constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr uint64_t kDefaultTimeoutMs = 30000;
constexpr uint64_t kDefaultIntervalMs = 16;
constexpr double kPixelsPerLine = 16.0;

}  // namespace

// The first bad step fails the whole script. An empty array is valid and gives a script with
// nothing to do.
Result<std::vector<BenchStep>> parse_bench_script(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json parsed, base::json::parse_json_text(text, base::json::RepeatedKeys::Keep));
  if (!parsed.is_array()) return base::fail(base::json::invalid_type(parsed, "a sequence"));
  std::vector<BenchStep> steps;
  steps.reserve(parsed.size());
  for (const Json& value : parsed) {
    MORVA_TRY_ASSIGN(BenchStep step, read_step(value));
    steps.push_back(std::move(step));
  }
  return steps;
}

// Both failures print one line and give exit code 2, with no state; success gives a state whose
// first step is due at `now`.
BenchLoad load_bench_script(const std::filesystem::path& path, Instant now) {
  Result<std::string> text = base::read_utf8_file(path.string());
  if (!text) {
    base::write_stderr_line(fmt::format("[bench] cannot read {}: {}", path.string(), text.error().one_line()));
    return {.state = std::nullopt, .exit_code = 2};
  }
  Result<std::vector<BenchStep>> steps = parse_bench_script(*text);
  if (!steps) {
    base::write_stderr_line("[bench] invalid script: " + steps.error().one_line());
    return {.state = std::nullopt, .exit_code = 2};
  }
  base::write_stderr_line(fmt::format("[bench] loaded {} steps", steps->size()));
  BenchState state;
  state.steps = std::move(*steps);
  state.next_at = now;
  return {.state = std::move(state), .exit_code = std::nullopt};
}

BenchLoad load_bench_script_from_env(Instant now) {
  const std::optional<std::string> path = base::env_raw("MORVA_BENCH_SCRIPT");
  if (!path) return {};
  return load_bench_script(*path, now);
}

// Several steps can run in one call, as the loop goes on until a step has to wait, an exit code is
// reached or the list ends.
std::optional<int> run_bench_steps(BenchState& state, BenchHost& host) {
  while (state.step_index < state.steps.size()) {
    const Instant now = host.now();
    // The common gate for timed waits, polls and wheel intervals: each sets `next_at`, and nothing
    // is evaluated or sent before it. The redraw request is repeated on each early pass.
    if (now < state.next_at) {
      host.request_redraw();
      return std::nullopt;
    }
    const BenchStep& step = state.steps[state.step_index];
    if (step.wait_ms) {
      // The first visit sets the deadline and loops back to the gate above. Once the time has
      // passed, the deadline is already set, so control falls through to `advance`. With 0 ms this
      // happens within the same call.
      if (!state.deadline) {
        state.deadline = now + std::chrono::milliseconds(*step.wait_ms);
        state.next_at = *state.deadline;
        continue;  // the next round asks for a redraw and waits
      }
    } else if (step.wait_frames) {
      const uint64_t frames = host.presented_frames();
      // The target is fixed on the first visit: with 120 frames presented and `wait_frames` 5, the
      // step ends at 125. Recomputing it on later visits would move the goal along with the count.
      if (!state.frame_target) state.frame_target = frames + *step.wait_frames;
      if (frames < *state.frame_target) {
        state.next_at = now + kPollInterval;
        host.request_frame();
        return std::nullopt;
      }
    } else if (step.wait_for_js) {
      // Only the exact text "true" ends the wait. A failed evaluation gives no value, which also
      // compares unequal, so a script that throws while the page is still loading is simply tried
      // again.
      if (host.eval_js(step.frame_url, *step.wait_for_js) != "true") {
        const uint64_t timeout = step.timeout_ms.value_or(kDefaultTimeoutMs);
        // Counted from before the first evaluation, so the time spent in the script is included.
        // The check below reads the clock again for the same reason, and a time-out of 0 still
        // allows one try.
        if (!state.deadline) state.deadline = now + std::chrono::milliseconds(timeout);
        if (host.now() < *state.deadline) {
          state.next_at = now + kPollInterval;
          host.request_frame();
          return std::nullopt;
        }
        base::write_stderr_line(
            fmt::format("[bench] wait_for_js timed out after {}: {}", duration_text(timeout), *step.wait_for_js));
        frame_timing_event("wait_timeout", Json{{"expr", *step.wait_for_js}});
        frame_timing_end();
        return 3;
      }
    } else if (step.eval_js) {
      // A failed evaluation only leaves out the log event; the script goes on.
      if (std::optional<std::string> result = host.eval_js(step.frame_url, *step.eval_js)) {
        frame_timing_event("eval", Json{{"result", *result}});
      }
      host.request_frame();
    } else if (step.cursor) {
      const auto [x, y] = *step.cursor;
      (void)frame_timing_input("cursor", "script", Json{{"x", x}, {"y", y}});
      host.cursor_moved(x, y);
    } else if (step.mouse_left) {
      host.mouse_left(*step.mouse_left == BenchButton::Down);
    } else if (step.pinch) {
      (void)frame_timing_input("pinch", "script", Json{{"delta", *step.pinch}});
      host.pinch(*step.pinch);
    } else if (step.wheel_lines || step.wheel_pixels) {
      // Zero means the step has just begun, so the count is loaded here; a missing `count` or a
      // `count` of 0 sends one input.
      if (state.repeats_left == 0) state.repeats_left = std::max<uint32_t>(step.count.value_or(1), 1);
      --state.repeats_left;
      state.next_at = now + std::chrono::milliseconds(step.interval_ms.value_or(kDefaultIntervalMs));
      // Script deltas are page directions (positive y scrolls down); the window library's point the other way.
      const bool lines = step.wheel_lines.has_value();
      // Lines win when a step gives both kinds. With `wheel_lines` [0, 3], dy is -3 and the pixel
      // amount passed on is -3 × 16 = -48.
      const double dx = lines ? -static_cast<double>(step.wheel_lines->first) : -step.wheel_pixels->first;
      const double dy = lines ? -static_cast<double>(step.wheel_lines->second) : -step.wheel_pixels->second;
      frame_timing_wheel_input(lines, dx, dy, "script");
      const double scale = lines ? kPixelsPerLine : 1.0;
      host.mouse_wheel(lines, dx, dy, dx * scale, dy * scale);
      // The index stays put, so the next pass comes back to this step for the next input. With
      // count 3 and interval 16, inputs go out no earlier than 0, 16 and 32 ms, and the following
      // step waits until 48 ms.
      if (state.repeats_left > 0) return std::nullopt;
      // The last input: the next step still waits for the interval.
      const Instant next = state.next_at;
      // `advance` overwrites `next_at`, so the saved time has to be put back after it.
      advance(state, now);
      state.next_at = next;
      continue;
    } else if (step.resize_redraws) {
      // All sizes are handled in this one call, without returning to the loop between them.
      for (const auto& [width, height] : *step.resize_redraws) {
        host.resize_and_redraw(width, height);
        // The probe reads the page's own `chart` and `resizeProbe`. On a page without them the
        // expression throws, no value comes back and no event is written for that size.
        const std::optional<std::string> probe = host.eval_js(
            std::nullopt,
            "JSON.stringify({probe:'native-resize-redraw',innerWidth,chartWidth:chart.width,"
            "resizeCallbacks:resizeProbe.length})");
        if (probe) frame_timing_event("eval", Json{{"result", *probe}});
      }
    } else if (step.resize) {
      const auto [width, height] = *step.resize;
      state.resize_seq = frame_timing_input("resize", "script", Json{{"w", width}, {"h", height}});
      // The awaited size is recorded before the window is asked, so it can be matched as soon as
      // the window reports it. A later `resize` step replaces a size still being awaited.
      state.resize_pending = true;
      state.resize_width = width;
      state.resize_height = height;
      host.request_inner_size(width, height);
      host.request_frame();
    } else if (step.stall_ms) {
      frame_timing_event("stall", Json{{"dur_ms", *step.stall_ms}});
      // Blocks the calling thread on purpose; the frame requested afterwards shows the effect of
      // the stall.
      host.sleep(std::chrono::milliseconds(*step.stall_ms));
      host.request_frame();
    } else if (step.mark) {
      frame_timing_event("mark", Json{{"label", *step.mark}});
    } else if (step.exit.value_or(false)) {
      base::write_stderr_line("[bench] script complete");
      frame_timing_end();
      return 0;
    } else {
      base::write_stderr_line(fmt::format("[bench] empty step at index {}", state.step_index));
      return 2;
    }
    // Reads the clock again, since the step itself may have taken long, as a stall does.
    advance(state, host.now());
  }
  // Running out of steps gives no exit code; only an `exit` step ends the process with 0.
  return std::nullopt;
}

}  // namespace morva::scene
