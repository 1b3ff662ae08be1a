// The runner's side of 3D canvases over a stand-in 3D engine: scene messages applied between frames, the
// playback keys, orbit drags and wheel zoom over a canvas of the shown view, and the reset at shutdown.
#include <gtest/gtest.h>

#include <SDL.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/tests/sdl_events.h"
#include "morva-scene/window/runner/canvas3d_hooks.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;

// Records what the runner asks of the 3D engine.
struct FakeEngineState {
  // Keys of the canvases the engine knows. Rendering adds them, and tests also insert them
  // directly to skip drawing a frame.
  std::set<std::string> canvases;
  std::vector<float> frame_scales;  // of each render_requests call
  // A one-shot flag: the next apply_pending_messages reports it and clears it.
  bool pending = false;
  bool animating = false;
  bool sources = false;
  // Counts each call to apply_pending_messages, with or without a pending message.
  int applied = 0;
  int resets = 0;
  std::vector<PlaybackCommand> commands;
  std::vector<std::string> calls;  // "orbit key dx dy", "zoom key amount"
};

// The runner owns this object, so what it records lives in a shared state that the test can still
// read and change from outside.
class FakeCanvas3d final : public Canvas3dService {
 public:
  explicit FakeCanvas3d(std::shared_ptr<FakeEngineState> state) : state_(std::move(state)) {}
  void render_requests(const Canvas3dFrame& frame, std::vector<Canvas3dRequest> requests) override {
    state_->frame_scales.push_back(frame.scale_factor);
    for (const auto& request : requests) state_->canvases.insert(request.key);
  }
  bool apply_pending_messages() override {
    ++state_->applied;
    // Returns the old value while clearing it, so one pending message accounts for one frame and
    // not for each later pass.
    return std::exchange(state_->pending, false);
  }
  void send_command(Canvas3dCommand command, double speed) override { state_->commands.push_back({command, speed}); }
  bool has_canvases() const override { return !state_->canvases.empty(); }
  bool has_viewport(std::string_view key) const override { return state_->canvases.contains(std::string(key)); }
  bool animating() const override { return state_->animating; }
  bool has_data_sources() const override { return state_->sources; }
  bool orbit(std::string_view key, float dx, float dy) override {
    // Logged before the key is checked, so a call for an unknown canvas would show up too. The
    // casts drop fractions, which keeps the expected strings short.
    state_->calls.push_back("orbit " + std::string(key) + " " + std::to_string(static_cast<int>(dx)) + " " +
                            std::to_string(static_cast<int>(dy)));
    return has_viewport(key);
  }
  bool zoom(std::string_view key, float amount) override {
    state_->calls.push_back("zoom " + std::string(key) + " " + std::to_string(static_cast<int>(amount)));
    return has_viewport(key);
  }
  void reset() override {
    ++state_->resets;
    state_->canvases.clear();
  }

 private:
  std::shared_ptr<FakeEngineState> state_;
};

// The FakeRunner base is built first, so `state` exists by the time the constructor installs the
// engine into it.
struct Canvas3dRunner : FakeRunner {
  std::shared_ptr<FakeEngineState> engine = std::make_shared<FakeEngineState>();
  Canvas3dRunner() { state->install_canvas3d(std::make_unique<FakeCanvas3d>(engine)); }
};

// Sets just the type, state and scancode; the rest stays zero, so the event carries no modifiers
// and is no key repeat.
SDL_KeyboardEvent key(SDL_Scancode code, std::uint8_t state = SDL_PRESSED) {
  SDL_KeyboardEvent event{};
  event.type = state == SDL_PRESSED ? SDL_KEYDOWN : SDL_KEYUP;
  event.state = state;
  event.keysym.scancode = code;
  return event;
}

TEST(Canvas3dPassTest, RequestsReachTheEngineAtASaneScale) {
  auto state = std::make_shared<FakeEngineState>();
  FakeCanvas3d engine(state);
  Canvas3dRequest request;
  request.key = "scene";
  run_canvas3d_pass(&engine, {}, {});
  EXPECT_TRUE(state->frame_scales.empty()) << "a frame without canvases asks nothing of the engine";
  // Zero and negative scales are not usable, NaN fails every comparison, and infinity would pass a
  // plain test for being above zero, so each kind needs its own case.
  for (const float scale : {2.0f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()}) {
    Canvas3dFrame frame;
    frame.scale_factor = scale;
    run_canvas3d_pass(&engine, frame, {request});
  }
  // Five passes give five entries: a bad scale is replaced by 1, and the pass still reaches the
  // engine.
  EXPECT_EQ(state->frame_scales, (std::vector<float>{2, 1, 1, 1, 1}));
  EXPECT_TRUE(state->canvases.contains("scene"));
  // Without an engine the canvases stay empty.
  run_canvas3d_pass(nullptr, {}, {request});
}

TEST(Canvas3dPlaybackTest, KeysToCommands) {
  bool paused = false;
  using C = Canvas3dCommand;
  // The steps form one sequence, because `paused` carries over from each to the next. Reset leaves
  // it true, for example, so the Space after it gives Play and not Pause.
  const struct {
    SDL_Scancode key;
    std::optional<PlaybackCommand> command;
    bool paused_after;
  } steps[] = {
      {SDL_SCANCODE_SPACE, PlaybackCommand{C::Pause}, true},  {SDL_SCANCODE_SPACE, PlaybackCommand{C::Play}, false},
      {SDL_SCANCODE_R, PlaybackCommand{C::Reset}, true},      {SDL_SCANCODE_SPACE, PlaybackCommand{C::Play}, false},
      {SDL_SCANCODE_S, PlaybackCommand{C::Step}, false},      {SDL_SCANCODE_EQUALS, PlaybackCommand{C::SetSpeed, 2}, false},
      {SDL_SCANCODE_KP_PLUS, PlaybackCommand{C::SetSpeed, 2}, false},
      {SDL_SCANCODE_MINUS, PlaybackCommand{C::SetSpeed, 0.5}, false},
      {SDL_SCANCODE_KP_MINUS, PlaybackCommand{C::SetSpeed, 0.5}, false},
      {SDL_SCANCODE_A, std::nullopt, false},                  {SDL_SCANCODE_RETURN, std::nullopt, false},
  };
  for (const auto& step : steps) {
    // playback_command takes `paused` by reference and updates it, so this call has to come before
    // the check of paused_after.
    EXPECT_EQ(playback_command(step.key, paused), step.command) << SDL_GetScancodeName(step.key);
    EXPECT_EQ(paused, step.paused_after) << SDL_GetScancodeName(step.key);
  }
}

TEST(Canvas3dPlaybackTest, SpaceTwiceSendsPauseThenPlayWhileNothingHasTheKeyboard) {
  Canvas3dRunner runner;
  RunnerState& state = *runner.state;
  // No canvas drawn yet: the key goes on.
  EXPECT_FALSE(state.canvas3d_key(key(SDL_SCANCODE_SPACE)));
  runner.engine->canvases.insert("scene");
  // Taken as a baseline so that redraws requested earlier do not count in the check below.
  const int redraws = runner.window->redraw_requests;
  EXPECT_TRUE(state.canvas3d_key(key(SDL_SCANCODE_SPACE)));
  // The release is not consumed and sends nothing; otherwise one tap of Space would pause and play
  // again at once.
  EXPECT_FALSE(state.canvas3d_key(key(SDL_SCANCODE_SPACE, SDL_RELEASED)));
  EXPECT_TRUE(state.canvas3d_key(key(SDL_SCANCODE_SPACE)));
  EXPECT_FALSE(state.canvas3d_key(key(SDL_SCANCODE_TAB)));
  ASSERT_EQ(runner.engine->commands.size(), 2u);
  EXPECT_EQ(runner.engine->commands[0].command, Canvas3dCommand::Pause);
  EXPECT_EQ(runner.engine->commands[1].command, Canvas3dCommand::Play);
  // One redraw for each of the two presses that were taken; the release and Tab ask for none.
  EXPECT_EQ(runner.window->redraw_requests, redraws + 2);

  // A focused text control of the page, or a focused widget of the view, keeps its keys.
  auto runtime = std::make_unique<testing::FakeRuntime>("page", std::make_shared<std::vector<std::string>>());
  runtime->focused = 3;
  state.page_runtime = std::move(runtime);
  EXPECT_FALSE(state.canvas3d_key(key(SDL_SCANCODE_SPACE)));
  // Cleared so that the next check depends on the view's focused widget alone.
  state.page_runtime.reset();
  state.shown_view = std::make_unique<ShownView>();
  state.shown_view->scene.focused_widget = std::pair{std::string("name"), FocusKind::InputBox};
  EXPECT_FALSE(state.canvas3d_key(key(SDL_SCANCODE_SPACE)));
  // Still the two commands from before: a key refused because of focus does not reach the engine
  // either.
  EXPECT_EQ(runner.engine->commands.size(), 2u);
}

TEST(Canvas3dMessagesTest, AFrameFollowsMessagesAndATurningCanvasOnly) {
  Canvas3dRunner runner;
  RunnerState& state = *runner.state;
  // Cleared before each check, since a flag left over from an earlier step would make the next one
  // pass by itself.
  state.frame_needed = false;
  state.apply_canvas3d_messages();
  EXPECT_FALSE(state.frame_needed) << "a pass without messages draws nothing";
  runner.engine->pending = true;
  state.apply_canvas3d_messages();
  EXPECT_TRUE(state.frame_needed);
  state.frame_needed = false;
  runner.engine->animating = true;
  // The pending message was used up by the call before, so animating alone must raise the flag
  // here.
  state.apply_canvas3d_messages();
  EXPECT_TRUE(state.frame_needed) << "a turning canvas asks for the next frame";
  state.handle_about_to_wait();
  // Three direct calls so far and one from handle_about_to_wait make 4, so that step applies
  // messages exactly once.
  EXPECT_EQ(runner.engine->applied, 4) << "the about-to-wait step applies them";
  // Turned off so that the data source is the only thing left that can ask for a frame.
  runner.engine->animating = false;
  runner.engine->sources = true;
  state.frame_needed = false;
  state.apply_canvas3d_messages();
  EXPECT_TRUE(state.frame_needed) << "a canvas fed by a data source keeps frames coming without messages";
  runner.engine->sources = false;

  // After a frame, a turning canvas asks for the next one; a still one does not.
  for (const bool turning : {true, false}) {
    runner.engine->animating = turning;
    state.frame_needed = true;
    state.handle_redraw();
    // handle_redraw starts with the flag set in both rounds; it ends up cleared when still and set
    // when turning.
    EXPECT_EQ(state.frame_needed, turning);
  }
}

// A shown view whose hit index has the canvas "scene" over (0, 0, 100, 100).
void show_canvas(RunnerState& state) {
  state.shown_view = std::make_unique<ShownView>();
  // Interned in the shown view's own table, so that the id found in the hit index leads back to
  // the key "scene".
  const std::uint32_t id = state.shown_view->scene.hit_ids.intern("scene");
  zog::draw::Painter painter(1, 800, 600);
  painter.add_hit_region(id, {0, 0, 100, 100}, 1);
  state.frame_hit_index = zog::draw::HitIndex::build(zog::draw::DisplayList{painter.commands, 800, 600});
}

SDL_Event button(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
  return testing::button_event(type, x, y, which);
}

// Gives the absolute position only; the relative fields stay zero, so the movement has to be
// worked out from the last position.
SDL_Event motion(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  return event;
}

// Fills both the precise and the whole-number amount; a fraction of a notch is cut toward zero in
// the latter.
SDL_Event wheel(int x, int y, float notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.mouseX = x;
  event.wheel.mouseY = y;
  event.wheel.preciseY = notches;
  event.wheel.y = static_cast<Sint32>(notches);
  return event;
}

TEST(Canvas3dPointerTest, DragsOrbitAndTheWheelZoomsTheCanvasUnderThePointer) {
  Canvas3dRunner runner;
  RunnerState& state = *runner.state;
  show_canvas(state);
  // Both are needed for a hit: the region in the view's hit index and the key among the engine's
  // canvases.
  runner.engine->canvases.insert("scene");
  // A reference, so it shows the calls made later in the test as well.
  const auto& calls = runner.engine->calls;

  // Outside the canvas, and with another button, nothing starts.
  EXPECT_FALSE(state.canvas3d_pointer(button(SDL_MOUSEBUTTONDOWN, 150, 50)));
  EXPECT_FALSE(state.canvas3d_pointer(button(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_BUTTON_RIGHT)));
  EXPECT_FALSE(state.canvas3d_pointer(motion(60, 50)));
  EXPECT_TRUE(calls.empty());

  // The press is taken and starts the drag but makes no orbit call; it only sets the position the
  // first movement is measured from.
  EXPECT_TRUE(state.canvas3d_pointer(button(SDL_MOUSEBUTTONDOWN, 50, 50)));
  // The drag follows the pointer beyond the canvas, by the movement since the last position.
  EXPECT_TRUE(state.canvas3d_pointer(motion(60, 45)));
  // From (60, 45) to (260, 45) is a movement of (200, 0), although x 260 lies far outside the
  // canvas, which is 100 wide.
  EXPECT_TRUE(state.canvas3d_pointer(motion(260, 45)));
  // The release ends the drag yet reports false, so it still goes on to other handlers; the motion
  // after it is no longer taken.
  EXPECT_FALSE(state.canvas3d_pointer(button(SDL_MOUSEBUTTONUP, 260, 45)));
  EXPECT_FALSE(state.canvas3d_pointer(motion(270, 45)));
  EXPECT_EQ(calls, (std::vector<std::string>{"orbit scene 10 -5", "orbit scene 200 0"}));

  // One notch up zooms in by 100 pixels' worth; beside the canvas the wheel goes on.
  EXPECT_TRUE(state.canvas3d_pointer(wheel(20, 20, 1)));
  EXPECT_FALSE(state.canvas3d_pointer(wheel(120, 20, 1)));
  // Still the last entry, so the wheel event at x 120 added no call.
  EXPECT_EQ(calls.back(), "zoom scene 100");

  // A region of a canvas the engine does not know takes nothing.
  runner.engine->canvases = {"other"};
  // The region is still in the hit index here; it is the engine's answer about the key that turns
  // the press down.
  EXPECT_FALSE(state.canvas3d_pointer(button(SDL_MOUSEBUTTONDOWN, 50, 50)));
  EXPECT_FALSE(state.canvas3d_pointer(wheel(20, 20, 1)));

  // Shutdown stops every source and ends the drag.
  runner.engine->canvases = {"scene"};
  // An assertion, because the check that the drag has ended would prove nothing if none had
  // started.
  ASSERT_TRUE(state.canvas3d_pointer(button(SDL_MOUSEBUTTONDOWN, 50, 50)));
  state.reset_canvas3d();
  EXPECT_EQ(runner.engine->resets, 1);
  EXPECT_FALSE(state.canvas3d_drag);
}

}  // namespace
}  // namespace morva::scene
