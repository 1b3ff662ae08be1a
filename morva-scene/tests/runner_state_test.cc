// The runner's handlers over stand-ins for the window, renderer, scene handler and page runtime: geometry writes,
// the redraw handler, the script tick's lifecycle, the caret, shell-state pushes and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <system_error>
#include <thread>

#include "morva-base/testing/log_capture.h"
#include "morva-scene/animation/frame_clock.h"
#include "morva-scene/database/page_database.h"
#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/frames/media_control_states.h"
#include "morva-scene/window/runner/page_load_timing.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/window/runner/window_preferences.h"

namespace morva::scene {
namespace {

using namespace std::chrono_literals;
using testing::FakeRunner;
using testing::FakeRuntime;
using Journal = std::shared_ptr<std::vector<std::string>>;

// Drives the runner's handlers one call at a time through FakeRunner, whose window, renderer and
// scene handler record what was asked of them; a test sets state, calls a handler and reads the
// records. Database tests share one in-memory database with the runner and reach its connection
// through a lock. Script tests let fake runtimes append to one journal, so order across the page
// and its frames can be compared. Most deferred renderer tests hold a real worker thread back with
// a promise. Process-wide state, such as the shell state, frame clock and frame count, is reset or
// compared with an earlier reading.
PageDatabaseHandle memory_database() {
  auto connection = Connection::open(":memory:");
  EXPECT_TRUE(connection.has_value());
  EXPECT_TRUE(create_page_schema(*connection).has_value());
  return std::make_shared<PageDatabase>(std::move(*connection), true);
}

// Standard error is captured for the whole process, so lines that a worker thread writes during
// run are included. GoogleTest allows one capture at a time, so run must not start another.
std::string captured(const std::function<void()>& run) {
  ::testing::internal::CaptureStderr();
  run();
  return ::testing::internal::GetCapturedStderr();
}

// Matches do not overlap, because each search resumes behind the last hit: "aa" is counted once in
// "aaa". The part must not be empty, or the search would find the same place for ever.
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(WindowPreferencesTest, GeometryRowsAndTheme) {
  auto database = memory_database();
  auto connection = database->lock();
  // An empty table is a successful load with nothing present, not an error.
  auto empty = load_window_preferences(*connection);
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->size_present);
  EXPECT_FALSE(empty->maximized.has_value());

  // Size and position are judged apart: the NULL height voids the size, while x and y from the
  // same row still count.
  ASSERT_TRUE(connection->execute("INSERT INTO window_preferences (id, width, height, x, y, maximized) "
                                  "VALUES (1, 1000.5, NULL, 3, 4, 2)"));
  auto row = load_window_preferences(*connection);
  ASSERT_TRUE(row.has_value());
  EXPECT_FALSE(row->size_present) << "a width without a height is no size";
  EXPECT_TRUE(row->position_present);
  EXPECT_EQ(row->x, 3);
  EXPECT_EQ(row->maximized, false) << "2 reads as not maximized";

  // Passed wherever a stored or preferred theme must settle the answer, so that the system is not
  // asked and its wait is not spent.
  auto never_asked = [](std::chrono::milliseconds) -> std::optional<bool> {
    ADD_FAILURE() << "the system was asked";
    return true;
  };
  // Stored text is not trimmed: " dark" with its leading space is no known word and falls to
  // light, as "blue" does. An unknown stored word therefore still decides the theme and does not
  // pass the question on to the system.
  const std::pair<const char*, bool> themes[] = {{"Dark", false}, {" dark", true}, {"TRUE", false}, {"On", false},
                                                 {"light", true}, {"blue", true}};
  for (auto [stored, light] : themes) {
    ASSERT_TRUE(connection->execute("INSERT OR REPLACE INTO user_preferences (key, value) VALUES (?, ?)",
                                    {std::string("appearance.theme"), std::string(stored)}));
    EXPECT_EQ(resolve_light_theme(&*connection, std::nullopt, never_asked), light) << stored;
  }
  ASSERT_TRUE(connection->execute("DELETE FROM user_preferences"));
  // With the stored row deleted, the preference passed as the second argument decides.
  EXPECT_FALSE(resolve_light_theme(&*connection, std::string("dark"), never_asked));
  int asked = 0;
  auto answers = [&](std::optional<bool> answer) {
    // The counter is captured by reference so that calls through any copy of the lambda add to the
    // same number; the answer is captured by value because it is a parameter that is gone once the
    // outer lambda returns.
    return [&asked, answer](std::chrono::milliseconds wait) {
      ++asked;
      EXPECT_EQ(wait, 500ms);
      return answer;
    };
  };
  EXPECT_TRUE(resolve_light_theme(&*connection, std::string("auto"), answers(true)));
  // A null connection is accepted and means that there is no stored theme to read.
  EXPECT_FALSE(resolve_light_theme(nullptr, std::nullopt, answers(std::nullopt))) << "no answer in time: dark";
  EXPECT_EQ(asked, 2);
}

TEST(WindowPreferencesTest, AThemeThreadThatCannotStartIsLoggedAndCountsAsNoAnswer) {
  // Throws the error that std::thread raises when the system can give no more threads, so the
  // failure path runs without using any up.
  auto refuse = [](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  // Starts as true so that the empty result below proves the call assigned it; an optional that
  // began empty would pass even if nothing had been written.
  std::optional<bool> answer = true;
  const std::string err = captured([&] { answer = query_system_theme_async(500ms, refuse); });
  EXPECT_FALSE(answer.has_value());
  EXPECT_NE(err.find("[theme] failed to spawn thread: "), std::string::npos) << err;

  // A thread that starts answers (light: nothing in the test environment asks for dark).
  EXPECT_TRUE(query_system_theme_async(2000ms).has_value());
}

TEST(WindowPreferencesTest, ThemePaletteGroups) {
  const ThemePalette light = build_theme_palette(true);
  const ThemePalette dark = build_theme_palette(false);
  EXPECT_TRUE(light.is_light);
  EXPECT_FALSE(dark.is_light);
  EXPECT_EQ(light.single_1, srgba8_to_linear_premul(0x3F, 0x3F, 0x46));
  EXPECT_EQ(dark.group_1.first, srgba8_to_linear_premul(0x1E, 0x23, 0x37));
  // Alpha is the plain fraction 245 / 255, about 0.961, without the curve that the colour channels
  // go through.
  EXPECT_FLOAT_EQ(dark.group_6.first.a, 0xF5 / 255.0f);
  EXPECT_FLOAT_EQ(light.series_1.r, srgba8_to_linear_premul(0x33, 0, 0).r);
  // 0x80 is 128 / 255 = 0.50196 in sRGB, and ((0.50196 + 0.055) / 1.055) ^ 2.4 is about 0.21586. A
  // channel that was only scaled would give 0.502.
  EXPECT_NEAR(srgba8_to_linear_premul(0x80, 0, 0).r, 0.2158605f, 1e-6);
}

TEST(RunnerResizeTest, TheSameSizeTwiceWritesTheRowOnce) {
  auto database = memory_database();
  {
    // The inner scope gives the connection back before the runner's handlers write through the
    // same database.
    auto connection = database->lock();
    // The trigger fires for updates and not for plain inserts, so n counts the changes made to the
    // row however the row came to exist.
    ASSERT_TRUE(connection->execute_script(
        "CREATE TABLE writes (n INTEGER); INSERT INTO writes VALUES (0);"
        "CREATE TRIGGER count_writes AFTER UPDATE ON window_preferences BEGIN UPDATE writes SET n = n + 1; END;"));
  }
  FakeRunner runner(database);
  runner.state->on_resized(1024, 700);
  runner.state->on_resized(1024, 700);
  runner.state->on_resized(0, 500);  // a minimised window changes nothing
  auto connection = database->lock();
  auto writes = connection->query_row("SELECT n FROM writes");
  ASSERT_TRUE(writes.has_value() && writes->has_value());
  EXPECT_EQ(std::get<int64_t>((**writes)[0]), 2) << "one size write and one maximized write";
  auto row = load_window_preferences(*connection);
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE(row->size_present);
  EXPECT_EQ(row->width, 1024);
  EXPECT_EQ(row->height, 700);
  EXPECT_EQ(row->maximized, false);
  // Three calls give two configurations: the repeated size still reconfigures the surface although
  // it saves nothing, and the zero-width call does not reach the renderer.
  EXPECT_EQ(runner.renderer->configured.size(), 2u);
  EXPECT_EQ(runner.handler->resizes.back(), (std::pair<uint32_t, uint32_t>{1024, 700}));
}

TEST(RunnerMoveTest, PositionsAreSavedOnceAndNeverForAMinimisedWindow) {
  auto database = memory_database();
  FakeRunner runner(database);
  // Sent before the minimised flag is set, so the coordinates alone must be enough to have it
  // ignored. The next call is the opposite case, an ordinary position with the flag set.
  runner.state->on_moved(-32000, -32000);  // where Windows parks a minimised window
  runner.window->minimized = true;
  runner.state->on_moved(40, 50);
  {
    auto connection = database->lock();
    auto row = load_window_preferences(*connection);
    ASSERT_TRUE(row.has_value());
    EXPECT_FALSE(row->position_present);
  }
  runner.window->minimized = false;
  runner.state->on_moved(40, 50);
  {
    auto connection = database->lock();
    // Plants a marker behind the runner's back. A repeated write would put 40 back, so finding x =
    // 1 shows that the next call was skipped by comparing with the position the runner remembers,
    // not with the row, which now differs.
    ASSERT_TRUE(connection->execute("UPDATE window_preferences SET x = 1 WHERE id = 1"));
  }
  runner.state->on_moved(40, 50);  // unchanged: no write, so the marker stays
  auto again = database->lock();
  auto row = load_window_preferences(*again);
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE(row->position_present);
  EXPECT_EQ(row->x, 1);
  EXPECT_EQ(row->y, 50);
}

TEST(RedrawHandlerTest, AMinimisedWindowDrawsNothing) {
  FakeRunner runner;
  runner.window->minimized = true;
  runner.state->frame_needed = true;
  runner.state->handle_redraw();
  // The request is dropped and not kept for later: after the window is restored, a redraw draws
  // nothing until frame_needed is set again.
  EXPECT_FALSE(runner.state->frame_needed);
  EXPECT_EQ(runner.renderer->frames, 0);

  runner.window->minimized = false;
  runner.state->handle_redraw();
  EXPECT_EQ(runner.renderer->frames, 0) << "no frame was asked for";
  runner.state->frame_needed = true;
  runner.state->handle_redraw();
  EXPECT_EQ(runner.renderer->frames, 1);
}

TEST(RedrawHandlerTest, FirstVisibleFramePhasesAndSurfaceLoss) {
  const morva::base::testing::ShownProgress shown{"page-load", "web-rendering"};
  FakeRunner runner;
  mark_page_load_start();
  runner.state->awaiting_first_visible_frame = true;
  // A queued failure is used up by one render call, so the first redraw fails as lost and the ones
  // after it succeed.
  runner.renderer->failures.push_back(FrameError{SurfaceError::Lost, "lost"});
  runner.state->frame_needed = true;
  const std::string failed = captured([&] { runner.state->handle_redraw(); });
  EXPECT_EQ(count_of(failed, "visible redraw start"), 1u) << failed;
  EXPECT_EQ(count_of(failed, "visible redraw failed"), 1u) << failed;
  EXPECT_TRUE(runner.state->frame_needed) << "a lost surface is reconfigured and asks for a frame";
  EXPECT_EQ(runner.renderer->configured.size(), 1u);

  // The start line appears again here because the failed try left awaiting_first_visible_frame
  // set. The first successful redraw clears it, so the second one prints no phase lines and each
  // count stays at one.
  const std::string drawn = captured([&] {
    runner.state->handle_redraw();
    runner.state->frame_needed = true;
    runner.state->handle_redraw();
  });
  EXPECT_EQ(count_of(drawn, "visible redraw start"), 1u) << drawn;
  EXPECT_EQ(count_of(drawn, "visible frame rendered"), 1u) << drawn;
  EXPECT_FALSE(runner.state->awaiting_first_visible_frame);
  // Both successful redraws are counted; the lost one is not.
  EXPECT_EQ(runner.renderer->frames, 2);

  // The same kind of surface failure is now met with no area to configure, so the configured count
  // must stay at the one from the lost surface.
  runner.window->width = 0;
  runner.renderer->failures.push_back(FrameError{SurfaceError::Outdated, "outdated"});
  runner.state->frame_needed = true;
  runner.state->handle_redraw();
  EXPECT_FALSE(runner.state->frame_needed) << "a zero-sized window is neither reconfigured nor redrawn";
  EXPECT_EQ(runner.renderer->configured.size(), 1u);
}

TEST(RedrawHandlerTest, AFrameWaitsForTheGpu) {
  FakeRunner runner;
  runner.renderer->ready = false;
  runner.state->frame_needed = true;
  runner.state->handle_redraw();
  EXPECT_EQ(runner.renderer->frames, 0);
  EXPECT_TRUE(runner.state->frame_needed) << "the frame is still wanted once the GPU is up";
  // No frame has been drawn, so the last frame lies far behind; the loop must still sleep between its looks:
  // a pass asks for no redraw (which would make the loop poll again at once) and plans its look a frame later.
  const Instant now = Clock::now();
  runner.state->last_frame = now - 10s;
  // The time is passed in and one value serves both plans, so the deadlines can be compared
  // exactly, without allowance for the clock moving on.
  const SleepPlan waiting = runner.state->plan_sleep(now);
  ASSERT_EQ(waiting.kind, DeadlineKind::Frame);
  EXPECT_EQ(waiting.at, now + frame_interval_ns(runner.state->refresh.mhz)) << "the loop spins until the GPU is up";
  // A baseline, because the redraw above may already have asked the window for something.
  const int redraws = runner.window->redraw_requests;
  for (int pass = 0; pass < 3; ++pass) runner.state->handle_about_to_wait();
  EXPECT_EQ(runner.window->redraw_requests, redraws) << "each pass asks for a frame the GPU cannot draw yet";
  EXPECT_EQ(runner.renderer->frames, 0);
  EXPECT_TRUE(runner.state->frame_needed);
  runner.renderer->ready = true;
  const SleepPlan up = runner.state->plan_sleep(now);
  EXPECT_EQ(up.kind, DeadlineKind::Frame);
  // last_frame is still ten seconds back, so one interval after it lies in the past; the plan
  // moves that deadline up to now. Apart from the renderer being ready, nothing the plan depends
  // on was changed by the test.
  EXPECT_EQ(up.at, now) << "once the GPU is up, a frame that is late is drawn at once";
  runner.state->handle_redraw();
  EXPECT_EQ(runner.renderer->frames, 1);
  EXPECT_FALSE(runner.state->frame_needed);
}

// Polls until the renderer is made (or a few seconds pass).
bool becomes_ready(FrameRenderer& renderer) {
  for (int i = 0; i < 5000 && !renderer.ready(); ++i) std::this_thread::sleep_for(1ms);
  // Asks once more, because the loop also ends when its limit runs out; a caller sees that as
  // false.
  return renderer.ready();
}

TEST(DeferredRendererTest, DrawsNothingUntilMadeThenKeepsTheLastSurfaceSize) {
  auto made_state = std::make_shared<testing::FakeRendererState>();
  std::promise<void> release;
  // A shared future can be copied, and so can the factory lambda that captures it. It holds the
  // factory on the worker until release is set, so the checks before that point cannot race with
  // the bring-up.
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> wakes = 0;
  auto renderer = make_deferred_frame_renderer(
      [made_state, released]() -> base::Result<std::unique_ptr<FrameRenderer>> {
        released.wait();
        return std::make_unique<testing::FakeRenderer>(made_state);
      },
      [&wakes] { ++wakes; });

  EXPECT_FALSE(renderer->ready());
  const auto early = renderer->render_frame(FrameRequest{});
  ASSERT_FALSE(early.has_value());
  // The error kind matters to the redraw handler: a lost surface makes it configure the surface
  // again, which would be no help while there is no renderer.
  EXPECT_EQ(early.error().surface, SurfaceError::Timeout);
  EXPECT_FALSE(renderer->grab_last_frame_rgba(CropRequest{}).has_value());
  renderer->configure_surface(640, 480);
  renderer->configure_surface(800, 600);
  EXPECT_TRUE(made_state->configured.empty());

  release.set_value();
  ASSERT_TRUE(becomes_ready(*renderer));
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_EQ(made_state->configured, (std::vector<std::pair<uint32_t, uint32_t>>{{800, 600}}))
      << "only the latest size asked for before the GPU was up is applied";
  EXPECT_TRUE(renderer->render_frame(FrameRequest{}).has_value());
  // Once the renderer has been handed over, a size goes straight through, which makes this the
  // second recorded configuration after 800 by 600.
  renderer->configure_surface(1024, 768);
  EXPECT_EQ(made_state->frames, 1);
  EXPECT_EQ(made_state->configured.size(), 2u);
  EXPECT_EQ(renderer->adapter(), nullptr);
}

// The warm-up runs on the worker before the renderer is handed over: a frame is never drawn while it runs, and
// whether it succeeds, fails or takes its time, the first frame is drawn once it is over.
TEST(DeferredRendererTest, TheWakeFindsTheRendererReady) {
  // The wake is what brings the loop back for its first frame: a renderer that still read as not made when woken
  // would leave that frame to a later look.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<bool> ready_at_wake;
  // The wake callback needs the renderer that the very call it is passed to returns, so it reads a
  // pointer that is filled in afterwards.
  FrameRenderer* renderer_seen = nullptr;
  auto renderer = make_deferred_frame_renderer(
      [released]() -> base::Result<std::unique_ptr<FrameRenderer>> {
        released.wait();
        return std::make_unique<testing::FakeRenderer>(std::make_shared<testing::FakeRendererState>());
      },
      [&] { ready_at_wake.set_value(renderer_seen->ready()); });
  // Must come before the release: the worker is held until then, so its wake cannot read the
  // pointer while it is still null, and the promise orders the write before the read.
  renderer_seen = renderer.get();
  release.set_value();
  std::future<bool> woken = ready_at_wake.get_future();
  // A bounded wait, so a wake that does not come fails the test here instead of blocking in get().
  ASSERT_EQ(woken.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(woken.get());
}

TEST(DeferredRendererTest, TheFirstFrameFollowsTheWarmUpWhateverItsOutcome) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "a failed warm-up" : "a slow warm-up");
    auto made_state = std::make_shared<testing::FakeRendererState>();
    std::promise<void> release;
    // Here the factory returns at once and the fake waits inside its warm-up, so it is the warm-up
    // and not the making of the renderer that holds back the hand-over.
    made_state->warm_up_released = release.get_future().share();
    if (fails) made_state->warm_up_failure = "the warm-up target could not be made";
    std::atomic<int> wakes = 0;
    auto renderer = make_deferred_frame_renderer(
        [made_state]() -> base::Result<std::unique_ptr<FrameRenderer>> {
          return std::make_unique<testing::FakeRenderer>(made_state);
        },
        [&wakes] { ++wakes; });

    // Gives the worker time to make the renderer and enter its warm-up. A slower worker cannot
    // make the next checks fail, since the warm-up is held either way; it only means they look at
    // an earlier stage.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(renderer->ready()) << "the device is the worker's until its warm-up is over";
    EXPECT_FALSE(renderer->render_frame(FrameRequest{}).has_value());
    EXPECT_EQ(wakes.load(), 0);

    const std::string log = captured([&] {
      release.set_value();
      // An ASSERT inside the lambda leaves just the lambda, so the capture still ends and the
      // checks below still run.
      ASSERT_TRUE(becomes_ready(*renderer));
    });
    EXPECT_EQ(made_state->warm_ups, 1);
    EXPECT_EQ(wakes.load(), 1);
    // One comparison serves both turns: the log line must be there when the warm-up fails and
    // absent when it succeeds.
    EXPECT_EQ(log.find("start-up warm-up failed: the warm-up target could not be made") != std::string::npos, fails)
        << log;
    // A failed warm-up costs no more than its log line; the renderer is handed over and draws.
    EXPECT_TRUE(renderer->render_frame(FrameRequest{}).has_value());
    EXPECT_EQ(made_state->frames, 1);
  }
}

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the child
// process apart from threads that other tests start.
TEST(DeferredRendererDeathTest, AFailedBringUpEndsTheProcessAsAFailedStartUp) {
  EXPECT_EXIT(
      {
        auto renderer = make_deferred_frame_renderer(
            []() -> base::Result<std::unique_ptr<FrameRenderer>> { return base::fail("No suitable GPU adapters found"); },
            nullptr);
        (void)becomes_ready(*renderer);
      },
      ::testing::ExitedWithCode(1), "Error: No suitable GPU adapters found");
}

TEST(RedrawHandlerTest, PresentedFramesAreCountedWithTheLogOff) {
  ASSERT_FALSE(frame_timing_enabled());
  FakeRunner runner;
  // The count belongs to the whole process and includes frames of earlier tests, so the difference
  // is compared and not the total.
  const uint64_t before = frames_presented();
  for (int i = 0; i < 3; ++i) {
    runner.state->frame_needed = true;
    runner.state->handle_redraw();
  }
  EXPECT_EQ(frames_presented(), before + 3) << "a frame wait must see frames while the log is off";
  // The timing log keeps a count of its own, which stays at zero while the log is off even though
  // three frames were presented.
  EXPECT_EQ(frame_timing_frames(), 0u);
}

// Frames advance the page's animations by the frame clock, hand their events to the page's runtime, and stop being
// asked for once nothing runs.
TEST(RedrawHandlerTest, AnimationEventsReachThePageAndFramesEndWithTheAnimation) {
  FakeRunner runner;
  auto journal = std::make_shared<std::vector<std::string>>();
  runner.state->page =
      std::make_unique<Page>("about:blank", web::ViewDocument(), web::PaintTable());
  runner.state->page_runtime = std::make_unique<FakeRuntime>("page", journal);
  // From here time moves only through advance_manual, so the progress at each frame does not
  // depend on how fast the test runs.
  FrameClock::set_manual(FrameClock::Clock::now());
  runner.state->page->animations.engine().start_transition(
      "5", AnimatableProperty::Opacity, AnimatedValue::number(0), AnimatedValue::number(1),
      TransitionTiming{.easing = {Easing::Linear{}}, .duration_ms = 100});
  const auto frame = [&] {
    runner.state->frame_needed = true;
    runner.state->handle_redraw();
  };
  frame();
  // The transition has no delay, so the first frame reports both the run and the start event, in
  // that order.
  EXPECT_EQ(*journal, (std::vector<std::string>{"page:transitionrun@5:opacity", "page:transitionstart@5:opacity"}));
  EXPECT_TRUE(runner.state->frame_needed) << "a running transition asks for the next frame";
  FrameClock::advance_manual(60ms);
  frame();
  // 60 ms of 100 ms with linear easing from 0 to 1 gives 0.6.
  EXPECT_NEAR(runner.state->page->animations.engine().current_animated_value("5", AnimatableProperty::Opacity)
                  .number_value(),
              0.6, 1e-6);
  // This brings the total to 120 ms, past the 100 ms duration, so the next frame ends the
  // transition.
  FrameClock::advance_manual(60ms);
  frame();
  // The manual clock is shared by the process, so it is given back before the last checks and
  // later tests see real time.
  FrameClock::use_steady();
  EXPECT_EQ(journal->back(), "page:transitionend@5:opacity");
  EXPECT_FALSE(runner.state->frame_needed);
  EXPECT_EQ(runner.renderer->frames, 3);
}

TEST(FormSubmissionHandoffTest, GetsNavigateThroughTheEntryAndPostsGoToTheWorker) {
  FakeRunner runner;
  runner.state->page = std::make_unique<Page>("https://app.test/index.html", web::ViewDocument(), web::PaintTable());
  PageInput& input = runner.state->page->input();
  const auto request = [](std::string url, FormMethod method = FormMethod::Get) {
    FormSubmissionRequest made;
    made.url = std::move(url);
    made.method = method;
    return made;
  };
  // A GET the page may not open is refused and loads nothing; the next one navigates like a link, and what
  // follows it would load over its page.
  input.pending_form_submissions = {request("javascript:alert(1)"), request("https://app.test/find.html?q=a+b"),
                                    request("https://app.test/second.html")};
  // A queued link stands beside the forms to show that an accepted GET empties this queue too.
  input.navigation.pending.push_back({"other.html"});
  const morva::base::testing::ShownProgress shown{"web-form"};
  ::testing::internal::CaptureStderr();
  runner.state->take_page_navigations();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("[navigation] refused navigation to javascript:alert(1) requested by https://app.test"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("[web-form] host GET navigation: https://app.test/find.html?q=a+b"), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("second.html"), std::string::npos) << printed;
  EXPECT_TRUE(runner.submitted->empty()) << "nothing is posted for a GET";
  EXPECT_EQ(runner.state->pending_web_url, "https://app.test/find.html?q=a+b");
  EXPECT_TRUE(input.pending_form_submissions.empty());
  EXPECT_TRUE(input.navigation.pending.empty());

  // A POST goes to the submission worker; when its thread cannot start, nothing is left pending, so the same
  // form can be sent again.
  runner.state->pending_web_url.reset();
  *runner.submission_starts = false;
  input.pending_form_submissions = {request("https://app.test/save", FormMethod::Post)};
  runner.state->take_page_navigations();
  EXPECT_FALSE(runner.state->pending_web_url.has_value());
  *runner.submission_starts = true;
  input.pending_form_submissions = {request("https://app.test/save", FormMethod::Post)};
  runner.state->take_page_navigations();
  EXPECT_EQ(*runner.submitted, (std::vector<std::string>{"https://app.test/save"}));
  // The same request is accepted the second time, and its URL is pending only now that a worker
  // has taken it.
  EXPECT_EQ(runner.state->pending_web_url, "https://app.test/save");
}

TEST(FormSubmissionHandoffTest, AWorkerThatCannotStartIsLoggedAndTheLoadEnds) {
  reset_shell_state_for_testing();
  FormSubmissionRequest request;
  request.url = "https://app.test/save";
  request.method = FormMethod::Post;
  auto [sender, receiver] = base::channel<PageLoadMessage>();
  // The starter is a parameter, so a refusal can be made here without a real shortage of threads.
  const ThreadStarter refuse = [](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  ::testing::internal::CaptureStderr();
  const bool started = spawn_form_submission(request, request.url, sender, refuse);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(started);
  EXPECT_NE(printed.find("[page-load] failed to spawn thread: "), std::string::npos) << printed;
  // With no worker to report an end, the loading state has to be cleared on the spot, or the shell
  // would go on showing a load.
  EXPECT_FALSE(shell_state_snapshot().loading);
  // The failure is told by the return value and the log; no message is queued for the page loader.
  EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(MediaControlStatesTest, RepliesAreReadWithTheirDefaults) {
  struct Case {
    const char* reply;
    std::optional<MediaPlaybackState> state;
  };
  // A missing or non-boolean "paused" reads as true, so "no" does not count as false. A null or
  // negative duration falls back to the field's default, and a reply that is not a JSON object
  // gives no state at all.
  const Case cases[] = {
      {R"({"paused": false, "muted": true, "currentTime": 2.5, "duration": 10})",
       MediaPlaybackState{.paused = false, .current_time = 2.5f, .duration = 10.0f, .muted = true}},
      {R"({"currentTime": 1, "duration": null})", MediaPlaybackState{.paused = true, .current_time = 1.0f}},
      {R"({"paused": "no", "duration": -3})", MediaPlaybackState{.paused = true}},
      {"not json", std::nullopt},
      {"[1, 2]", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<MediaPlaybackState> got = parse_media_state_reply(c.reply);
    ASSERT_EQ(got.has_value(), c.state.has_value()) << c.reply;
    if (!got) continue;
    EXPECT_EQ(got->paused, c.state->paused) << c.reply;
    EXPECT_EQ(got->muted, c.state->muted) << c.reply;
    EXPECT_FLOAT_EQ(got->current_time, c.state->current_time) << c.reply;
    EXPECT_FLOAT_EQ(got->duration, c.state->duration) << c.reply;
  }
  // The id is placed in the script as a quoted string, so 42 must appear as "42".
  EXPECT_NE(media_state_query(42).find(R"(getOrCreateElement("42"))"), std::string::npos);
}

TEST(ScriptTickTest, StagedScriptsThenTheLoadLifecycle) {
  const morva::base::testing::ShownProgress shown{"web-rendering"};
  FakeRunner runner;
  auto journal = std::make_shared<std::vector<std::string>>();
  auto runtime = std::make_unique<FakeRuntime>("page", journal);
  runtime->staged = 1;
  runner.state->page =
      std::make_unique<Page>("about:blank", web::ViewDocument(), web::PaintTable());
  runner.state->page_runtime = std::move(runtime);
  runner.state->skip_first_tick = true;
  runner.state->lifecycle_deferred = true;
  runner.state->awaiting_first_visible_frame = true;

  // Waiting for the first visible frame comes before the skipped tick and does not use it up: the
  // next call, with the wait over, is the one that skips.
  const std::string deferred = captured([&] { runner.state->about_to_wait_js_tick(); });
  EXPECT_NE(deferred.find("deferred lifecycle/tick/commit until after first visible paint"), std::string::npos);
  EXPECT_TRUE(journal->empty());
  runner.state->awaiting_first_visible_frame = false;

  const std::string skipped = captured([&] { runner.state->about_to_wait_js_tick(); });
  EXPECT_NE(skipped.find("skipped first runtime tick to allow initial paint before staged post-parse scripts"),
            std::string::npos);
  EXPECT_TRUE(journal->empty()) << "the first tick runs no scripts and sets no readyState";
  // Four calls give four ticks. The interactive stage falls between the first and second, the
  // complete stage between the second and third, and nothing is announced between the last two, so
  // each stage fires once. In both stages readyState is set before its events go out, so a
  // listener reads the new value.
  for (int i = 0; i < 4; ++i) runner.state->about_to_wait_js_tick();
  const std::vector<std::string> expected = {"page:tick",
                                             "page:readyState=interactive",
                                             "page:readystatechange@document",
                                             "page:DOMContentLoaded@document",
                                             "page:tick",
                                             "page:readyState=complete",
                                             "page:readystatechange@document",
                                             "page:load@window",
                                             "page:tick",
                                             "page:tick"};
  EXPECT_EQ(*journal, expected);
}

TEST(AboutToWaitTest, FocusedTextControlBlinksTheCaret) {
  FakeRunner runner;
  auto journal = std::make_shared<std::vector<std::string>>();
  auto runtime = std::make_unique<FakeRuntime>("page", journal);
  runtime->focused = 7;
  runner.state->page_runtime = std::move(runtime);
  runner.state->handle_about_to_wait();
  EXPECT_TRUE(runner.state->caret.active);
  EXPECT_TRUE(runner.state->caret.visible);
  runner.state->closing = true;
  const auto before = runner.state->caret.next_toggle;
  runner.state->handle_about_to_wait();
  EXPECT_EQ(runner.state->caret.next_toggle, before) << "a closing runner's pass changes nothing";
}

TEST(ShellStateTest, AnUnchangedStateReachesTheHandlerOnce) {
  // The shell state is shared by the process, so it is reset at both ends: this test inherits
  // nothing and leaves nothing behind.
  reset_shell_state_for_testing();
  FakeRunner runner;
  runner.state->sync_shell_state();
  runner.state->sync_shell_state();
  EXPECT_EQ(runner.handler->shell_state_calls, 1);
  // Changes one part of the state, so it differs from the one last pushed and is pushed once more.
  shell_state_set_loading(true);
  runner.state->sync_shell_state();
  EXPECT_EQ(runner.handler->shell_state_calls, 2);

  request_shell_navigation_classified("   ");
  EXPECT_FALSE(take_pending_shell_navigation().has_value()) << "text that gives no URL leaves the slot alone";
  request_shell_navigation_as_web("example.com/a");
  EXPECT_FALSE(take_pending_shell_navigation().has_value()) << "a navigation the runner made is not pending";
  EXPECT_EQ(shell_current_url(), "https://example.com/a");
  request_shell_navigation_classified("example.com/b");
  EXPECT_EQ(take_pending_shell_navigation(), "https://example.com/b");
  reset_shell_state_for_testing();
}

TEST(CloseTest, PagehideReachesThePageThenItsFramesInDocumentOrderOnce) {
  FakeRunner runner;
  auto journal = std::make_shared<std::vector<std::string>>();
  auto page = std::make_unique<FakeRuntime>("page", journal);
  page->frame_ids = {12, 11};  // document order
  runner.state->page_runtime = std::move(page);
  // Stored as 11 then 12, the reverse of the page's frame_ids. The journal has f1, which is 12,
  // before f2, so the order comes from the page and not from this vector.
  runner.state->frame_runtimes.push_back(FrameRuntime{11, false, std::make_unique<FakeRuntime>("f2", journal)});
  runner.state->frame_runtimes.push_back(FrameRuntime{12, false, std::make_unique<FakeRuntime>("f1", journal)});
  runner.state->close_pages();
  // The second close finds no runtime left to tell, so the journal keeps its three entries.
  runner.state->close_pages();
  EXPECT_EQ(*journal, (std::vector<std::string>{"page:pagehide", "f1:pagehide", "f2:pagehide"}));
  EXPECT_TRUE(runner.state->frame_runtimes.empty());
}

TEST(VisibilityTest, HidingRequestsNoFrameShowingDoes) {
  FakeRunner runner;
  auto journal = std::make_shared<std::vector<std::string>>();
  runner.state->page_runtime = std::make_unique<FakeRuntime>("page", journal);
  runner.state->frame_runtimes.push_back(FrameRuntime{1, false, std::make_unique<FakeRuntime>("f", journal)});
  // Set by hand so that the value seen after each call comes from set_pages_visible and not from
  // the runner's start.
  runner.state->frame_needed = false;
  const int before = runner.window->redraw_requests;
  runner.state->set_pages_visible(false);
  EXPECT_FALSE(runner.state->frame_needed);
  EXPECT_EQ(runner.window->redraw_requests, before);
  runner.state->set_pages_visible(true);
  EXPECT_TRUE(runner.state->frame_needed);
  // The page is told before its frame in both directions, and hiding reaches both although it asks
  // for no redraw.
  EXPECT_EQ(*journal, (std::vector<std::string>{"page:hidden", "f:hidden", "page:visible", "f:visible"}));
}

}  // namespace
}  // namespace morva::scene
