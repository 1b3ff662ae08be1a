/*
 * Checks how a bench script travels from JSON text through the parser into steps, and how a pass
 * over those steps turns them into calls on a host. A fake host writes the calls down as text and
 * supplies the time, so waits, polls and repeats run without real delay. A pass answers with an
 * exit code when the script ends the process, and with nothing otherwise. The stepping tests build
 * their state from text and the host's current time, move the clock or the frame count between
 * passes, then compare the recorded text, the step index and stderr.
 */
#include "morva-scene/bench/bench_script.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/bench/bench_runner.h"

namespace morva::scene {
namespace {

using namespace std::chrono_literals;

// Records what the steps did, on a clock the test moves.
class RecordingHost final : public BenchHost {
 public:
  // An hour past the default Instant, so a time point left at its default already lies in the
  // past.
  Instant clock = Instant{} + 1h;
  uint64_t frames = 0;
  // One entry per recorded call, in call order. Reading the clock or the frame count and asking
  // for a frame or redraw leave no entry, so exact comparisons of this list do not see them.
  std::vector<std::string> actions;
  std::string js_answer = "false";

  [[nodiscard]] Instant now() const override { return clock; }
  // Every script gets the same js_answer, and an absent frame URL is written as "page". The result
  // is never empty, so an evaluation without an answer does not occur with this host.
  std::optional<std::string> eval_js(const std::optional<std::string>& frame_url, const std::string& script) override {
    actions.push_back("eval " + frame_url.value_or("page") + " " + script);
    return js_answer;
  }
  void cursor_moved(float x, float y) override { actions.push_back(fmt::format("cursor {} {}", x, y)); }
  void mouse_left(bool down) override { actions.push_back(down ? "down" : "up"); }
  void mouse_wheel(bool line, double dx, double dy, double px, double py) override {
    actions.push_back(fmt::format("wheel {} {} {} {} {}", line ? "line" : "pixel", dx, dy, px, py));
  }
  void pinch(double delta) override { actions.push_back(fmt::format("pinch {}", delta)); }
  void request_inner_size(uint32_t w, uint32_t h) override { actions.push_back(fmt::format("size {}x{}", w, h)); }
  void resize_and_redraw(uint32_t w, uint32_t h) override { actions.push_back(fmt::format("redraw {}x{}", w, h)); }
  // Moves the clock instead of blocking, so a stall takes up test time just as a real one would.
  void sleep(std::chrono::milliseconds d) override {
    actions.push_back(fmt::format("sleep {}", d.count()));
    clock += d;
  }
  // Requests do not raise the frame count; it changes when a test assigns it.
  void request_frame() override {}
  void request_redraw() override {}
  [[nodiscard]] uint64_t presented_frames() const override { return frames; }
};

// Builds a state whose first step is due at once, because next_at is the host's current time. A
// parse failure is reported without stopping the test and leaves the step list empty.
BenchState state_of(const std::string& text, const RecordingHost& host) {
  auto steps = parse_bench_script(text);
  EXPECT_TRUE(steps.has_value()) << (steps ? "" : steps.error().one_line());
  BenchState state;
  if (steps) state.steps = std::move(*steps);
  state.next_at = host.now();
  return state;
}

// Runs loop passes `step` apart until the script ends the process or `limit` has passed.
std::optional<int> run_for(BenchState& state, RecordingHost& host, std::chrono::milliseconds limit,
                           std::chrono::milliseconds step = 1ms) {
  // The end is fixed before the first pass and is inclusive, so a limit of 1 s still gets a pass
  // at exactly 1 s. Time spent in the host's sleep counts towards it.
  const Instant end = host.clock + limit;
  while (host.clock <= end) {
    // Returns before the clock moves on, so afterwards host.clock is the time of the pass that
    // ended the script. The tests measure elapsed time from that.
    if (std::optional<int> code = run_bench_steps(state, host)) return code;
    host.clock += step;
  }
  return std::nullopt;
}

TEST(BenchScriptTest, InvalidScriptsAreRefused) {
  // Pairs a script with a fragment its error must contain. An empty fragment is found in any
  // string, so those rows check just that the script is refused.
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"foo":1}])", "unknown field `foo`"},
      {R"([{"wait_ms":1,"wait_ms":2}])", "duplicate field `wait_ms`"},
      {R"([{"wait_ms":-1}])", "expected u64"},
      {R"([{"cursor":[1]}])", ""},
      {R"([{"mouse_left":"sideways"}])", "unknown variant `sideways`"},
      {R"({"wait_ms":1})", ""},
      {R"([{"wait_ms":1})", ""},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parse_bench_script(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_NE(parsed.error().one_line().find(message), std::string::npos) << text << ": " << parsed.error().one_line();
  }
  // The brackets are balanced, so the text is not refused for being cut short.
  std::string deep(200, '[');
  EXPECT_FALSE(parse_bench_script(deep + std::string(200, ']')).has_value()) << "deeper than 128 levels";
}

TEST(BenchScriptTest, NullFieldsArePositionalFormsAndButtonForms) {
  // An array sets fields by position: [5] fills the first one, wait_ms, and may stop early. In the
  // last step six nulls skip ahead to the seventh field, cursor. A button may be a bare string or
  // an object whose key is the variant and whose value is null.
  auto steps = parse_bench_script(
      R"([{"wait_ms":null,"mark":"a"}, [5], {"mouse_left":{"down":null}}, {"mouse_left":"up"},
          [null,null,null,null,null,null,[1.5,2]]])");
  ASSERT_TRUE(steps.has_value()) << steps.error().one_line();
  ASSERT_EQ(steps->size(), 5u);
  // A null counts as an absent field, not as 0 and not as an error.
  EXPECT_FALSE((*steps)[0].wait_ms.has_value());
  EXPECT_EQ((*steps)[1].wait_ms, 5u);
  EXPECT_EQ((*steps)[2].mouse_left, BenchButton::Down);
  EXPECT_EQ((*steps)[3].mouse_left, BenchButton::Up);
  EXPECT_EQ((*steps)[4].cursor, (std::pair<float, float>{1.5f, 2.0f}));
}

TEST(BenchScriptTest, LoadingAFileThatCannotBeReadOrParsedEndsWithTwo) {
  base::testing::TempDir dir;
  EXPECT_EQ(load_bench_script(dir.path() / "missing.json", Instant{}).exit_code, 2);
  EXPECT_EQ(load_bench_script(dir.write("bad.json", R"([{"foo":1}])"), Instant{}).exit_code, 2);
  ::testing::internal::CaptureStderr();
  // Capturing starts after the two failing loads, so the text below holds the success line alone.
  // An empty array is a valid script with no steps.
  BenchLoad loaded = load_bench_script(dir.write("ok.json", "[]"), Instant{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[bench] loaded 0 steps\n");
  ASSERT_TRUE(loaded.state.has_value());
  EXPECT_FALSE(loaded.exit_code.has_value());
}

// What start-up gets of MORVA_BENCH_SCRIPT through the runner's seam: nothing when it is unset, the exit code for a
// file it cannot use, and a script that is due from its start for as long as it has steps left.
TEST(BenchScriptTest, TheRunnerScriptIsDueFromItsStartWhileItHasSteps) {
  base::testing::TempDir dir;
  const Instant start = Instant{} + 5s;
  // The flags script and due differ for "[]": it loads as a script but has no step to be due.
  struct Case {
    const char* name;
    std::optional<std::string> text;  // the file's text; none: the variable is unset
    bool script;
    std::optional<int> exit_code;
    bool due;
  };
  for (const Case& c : {Case{"unset", std::nullopt, false, std::nullopt, false},
                        Case{"invalid", R"([{"foo":1}])", false, 2, false},
                        Case{"empty", "[]", true, std::nullopt, false},
                        Case{"one step", R"([{"wait_ms":10}])", true, std::nullopt, true}}) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> path;
    // The path stays empty for the unset case, which then removes the variable instead of setting
    // it to an empty string.
    if (c.text) path = dir.write(std::string(c.name) + ".json", *c.text).string();
    const base::testing::ScopedEnv env{{"MORVA_BENCH_SCRIPT", path}};
    ::testing::internal::CaptureStderr();
    const RunnerScriptLoad loaded = load_bench_runner_script(Instant{});
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.exit_code, c.exit_code);
    ASSERT_EQ(loaded.script != nullptr, c.script);
    if (!loaded.script) continue;
    loaded.script->start(start);
    // The due time is the 5 s given to start(), not the Instant{} given at load, and the step's
    // own 10 ms wait is not added to it.
    EXPECT_EQ(loaded.script->next_due(), c.due ? std::optional<Instant>(start) : std::nullopt);
    // No resize step has run: a window resize is the window system's own.
    EXPECT_EQ(loaded.script->take_awaited_resize(800, 600), std::nullopt);
  }
}

TEST(BenchScriptTest, WaitThenExitEndsWithZeroAfterTheWait) {
  RecordingHost host;
  // The first step names both wait_ms and cursor; the wait wins and the cursor never moves.
  BenchState state = state_of(R"([{"wait_ms":100,"cursor":[1,1]},{"exit":true}])", host);
  const Instant start = host.clock;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_for(state, host, 1s), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[bench] script complete\n");
  EXPECT_GE(host.clock - start, 100ms);
  // Passes are 1 ms apart, so the exit may come one pass after the 100 ms are over, but no later.
  EXPECT_LT(host.clock - start, 102ms);
  EXPECT_TRUE(host.actions.empty()) << "a wait step does nothing else";
}

TEST(BenchScriptTest, StepsWithoutActionEndWithTwo) {
  // These texts parse, and the refusal comes when the step runs. An exit of false is no action,
  // and count and timeout_ms merely modify other actions.
  for (const char* text : {"[{}]", R"([{"exit":false}])", R"([{"count":3,"timeout_ms":5}])"}) {
    RecordingHost host;
    BenchState state = state_of(text, host);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_bench_steps(state, host), 2) << text;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[bench] empty step at index 0\n") << text;
  }
}

TEST(BenchScriptTest, WaitForJsPollsUntilTrueOrTimesOut) {
  RecordingHost host;
  host.js_answer = "True";  // not the text "true"
  BenchState state = state_of(R"([{"wait_for_js":"ready","timeout_ms":50}])", host);
  const Instant start = host.clock;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_for(state, host, 1s), 3);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[bench] wait_for_js timed out after 50ms: ready\n");
  EXPECT_GE(host.clock - start, 50ms);
  // The 50 ms limit falls between two polls, so the script is still evaluated at 60 ms before the
  // step gives up with code 3.
  EXPECT_EQ(host.actions.size(), 4u) << "polled at 0, 20, 40 and 60 ms";

  RecordingHost frame_host;
  frame_host.js_answer = "true";
  BenchState frame_state =
      state_of(R"([{"wait_for_js":"ok","frame_url":"http://a/f"},{"eval_js":"1+1"},{"mark":"m"}])", frame_host);
  // The first poll already answers "true", so all three steps finish in one pass. The mark makes
  // no recorded call, and running out of steps yields no exit code.
  EXPECT_EQ(run_bench_steps(frame_state, frame_host), std::nullopt);
  EXPECT_EQ(frame_state.step_index, 3u) << "steps that complete run in the same pass";
  EXPECT_EQ(frame_host.actions, (std::vector<std::string>{"eval http://a/f ok", "eval page 1+1"}));
}

TEST(BenchScriptTest, WheelStepsNegateIntoTheWindowLibrarysDirectionsAndRepeat) {
  RecordingHost host;
  BenchState state = state_of(R"([{"wheel_lines":[0,3],"count":0},{"mark":"after"}])", host);
  EXPECT_EQ(run_bench_steps(state, host), std::nullopt);
  // Negating 0.0 gives negative zero, which fmt prints as "-0". The last two numbers are the pixel
  // amounts at 16 per line: 3 lines become -48.
  EXPECT_EQ(host.actions, (std::vector<std::string>{"wheel line -0 -3 -0 -48"})) << "count 0 sends one input";
  EXPECT_EQ(state.step_index, 1u) << "the next step waits for the interval";

  RecordingHost repeated;
  BenchState four = state_of(R"([{"wheel_pixels":[2,-5],"count":4,"interval_ms":10}])", repeated);
  std::vector<Instant> sent;
  // Four inputs 10 ms apart need about 30 passes of 1 ms; the bound of 100 keeps a step that never
  // finishes from looping forever.
  for (int pass = 0; pass < 100 && four.step_index == 0; ++pass) {
    const std::size_t before = repeated.actions.size();
    (void)run_bench_steps(four, repeated);
    // The clock is noted before it moves, so an entry is the time of the pass that sent the input.
    if (repeated.actions.size() > before) sent.push_back(repeated.clock);
    repeated.clock += 1ms;
  }
  ASSERT_EQ(sent.size(), 4u);
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i] - sent[i - 1], 10ms);
  EXPECT_EQ(repeated.actions.front(), "wheel pixel -2 5 -2 5");
}

TEST(BenchScriptTest, WaitFramesCountsPresentedFrames) {
  RecordingHost host;
  host.frames = 7;
  BenchState state = state_of(R"([{"wait_frames":2},{"mark":"done"}])", host);
  EXPECT_EQ(run_bench_steps(state, host), std::nullopt);
  // The target counts from the frames already presented when the step starts: 7 + 2 = 9.
  EXPECT_EQ(state.frame_target, 9u);
  host.frames = 8;
  host.clock += 20ms;
  EXPECT_EQ(run_bench_steps(state, host), std::nullopt);
  EXPECT_EQ(state.step_index, 0u);
  host.frames = 9;
  host.clock += 20ms;
  EXPECT_EQ(run_bench_steps(state, host), std::nullopt);
  // The ninth frame completes the wait, and the mark runs in the same pass.
  EXPECT_EQ(state.step_index, 2u);
}

TEST(BenchScriptTest, ActionsTakeTheFirstFieldInOrder) {
  RecordingHost host;
  // Most steps name two actions, and the one that runs shows the order: cursor, mouse_left, pinch,
  // wheel_lines, and likewise resize_redraws, resize, stall_ms.
  BenchState state = state_of(
      R"([{"cursor":[3,4],"mouse_left":"down"},{"mouse_left":"down","pinch":2},{"pinch":1.5,"wheel_lines":[1,1]},
          {"resize_redraws":[[300,200],[400,300]],"resize":[1,1]},{"resize":[640,480],"stall_ms":5},{"stall_ms":5}])",
      host);
  host.js_answer = "probe";
  EXPECT_EQ(run_bench_steps(state, host), std::nullopt);
  const std::string probe =
      "eval page JSON.stringify({probe:'native-resize-redraw',innerWidth,chartWidth:chart.width,"
      "resizeCallbacks:resizeProbe.length})";
  // Each redraw is followed by its own probe. The single "sleep 5" comes from the last step; the
  // stall_ms beside the resize is ignored, as is the resize to 1x1.
  EXPECT_EQ(host.actions, (std::vector<std::string>{"cursor 3 4", "down", "pinch 1.5", "redraw 300x200", probe,
                                                    "redraw 400x300", probe, "size 640x480", "sleep 5"}));
  // The host records the size request but delivers no resize, so the state still waits for 640
  // wide.
  EXPECT_TRUE(state.resize_pending);
  EXPECT_EQ(state.resize_width, 640u);
  EXPECT_EQ(state.step_index, 6u) << "a script that runs out leaves the shell running";
}

}  // namespace
}  // namespace morva::scene
