// The window's reveal: at the first resume, or for an app launched in the background only when asked.
#include <gtest/gtest.h>

#include "morva-base/testing/scoped_env.h"
#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/window/startup/window_reveal.h"

namespace morva::scene {
namespace {

using base::testing::ScopedEnv;
using testing::FakeRunner;

TEST(RunnerRevealTest, TheFirstResumeRevealsOnceAndTellsTheScene) {
  // Declared ahead of the runner, so both variables are set while it is built and restored only
  // after it is destroyed.
  ScopedEnv env{{"MORVA_ZUNO_BACKGROUND_LAUNCH", "true"}, {"MORVA_WEBVIEW_URL", " https://example.test/ "}};
  FakeRunner runner;
  ::testing::internal::CaptureStderr();
  runner.state->resume_window();
  runner.state->resume_window();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the start-up overlay is the loop pass's";
  EXPECT_EQ(runner.window->reveals, 1) << "\"true\" is not the background launch";
  int resumed = 0;
  // The comparison adds 0 or 1, so two resumes must give two notifications although the window is
  // revealed once.
  for (const HostNotification& n : runner.handler->notifications) resumed += n.kind == HostNotification::Kind::Resumed;
  EXPECT_EQ(resumed, 2);
}

TEST(RunnerRevealTest, ABackgroundLaunchStaysHiddenUntilARevealRequest) {
  ScopedEnv env{{"MORVA_ZUNO_BACKGROUND_LAUNCH", "1"}};
  FakeRunner runner;
  runner.state->resume_window();
  // With no request pending, a wake must not reveal the window either.
  runner.state->handle_wake();
  EXPECT_EQ(runner.window->reveals, 0);
  // The request names no runner and reveals nothing by itself; the next handle_wake acts on it and
  // uses it up.
  request_window_reveal();
  runner.state->handle_wake();
  EXPECT_EQ(runner.window->reveals, 1);
  runner.state->handle_wake();
  EXPECT_EQ(runner.window->reveals, 1) << "one reveal per request";
}

TEST(RunnerRevealTest, BackgroundLaunchValues) {
  EXPECT_TRUE(background_launch_from("1"));
  // The match is exact, without trimming or number parsing: " 1" and "01" both fail.
  for (const char* value : {"", "true", "01", " 1", "yes"}) EXPECT_FALSE(background_launch_from(value)) << value;
  EXPECT_FALSE(background_launch_from(std::nullopt));
}

}  // namespace
}  // namespace morva::scene
