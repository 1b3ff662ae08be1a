// The window's own keys: Tab out of the shown scene and the print and reload shortcuts.
#include "morva-scene/window/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "morva-scene/tests/runner_fakes.h"

namespace morva::scene {
namespace {

SDL_KeyboardEvent press(SDL_Scancode code, Uint16 mod = 0) {
  SDL_KeyboardEvent key{};
  key.type = SDL_KEYDOWN;
  key.state = SDL_PRESSED;
  key.keysym.scancode = code;
  key.keysym.mod = mod;
  return key;
}

TEST(WindowKeysTest, ShortcutsNeedControlOrSuper) {
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_R, true, false), WindowShortcut::Reload);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_R, false, true), WindowShortcut::Reload);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_P, true, false), WindowShortcut::PrintDisabled);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_R, false, false), WindowShortcut::None);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_T, true, true), WindowShortcut::None);
}

TEST(WindowKeysTest, TabOutTable) {
  // shift, scene node active, scene holds focus
  EXPECT_EQ(tab_out(false, false, true), TabOut::BlurScene);
  EXPECT_EQ(tab_out(false, true, true), TabOut::BlurScene);
  EXPECT_EQ(tab_out(false, true, false), TabOut::AddressBar);
  EXPECT_EQ(tab_out(true, false, true), TabOut::BlurScene);
  EXPECT_EQ(tab_out(true, false, false), TabOut::AddressBar);
  EXPECT_EQ(tab_out(true, true, true), TabOut::AddressBar);
}

TEST(WindowKeysTest, TabWithNothingFocusedGoesToTheAddressBar) {
  testing::FakeRunner runner;
  EXPECT_TRUE(runner.state->window_key(press(SDL_SCANCODE_TAB)));
  ASSERT_FALSE(runner.handler->events.empty());
  const SceneEvent& sent = runner.handler->events.back();
  EXPECT_EQ(sent.kind, SceneEvent::Kind::ShellCommand);
  EXPECT_EQ(sent.text, "shell:focus-addressbar");

  runner.handler->keyboard_focus = true;
  EXPECT_TRUE(runner.state->window_key(press(SDL_SCANCODE_TAB)));
  EXPECT_EQ(runner.handler->events.back().kind, SceneEvent::Kind::Focus) << "the scene gives its focus up";
  EXPECT_FALSE(runner.handler->events.back().focused);

  SDL_KeyboardEvent release = press(SDL_SCANCODE_TAB);
  release.state = SDL_RELEASED;
  const std::size_t before = runner.handler->events.size();
  EXPECT_FALSE(runner.state->window_key(release));
  EXPECT_EQ(runner.handler->events.size(), before);
}

TEST(WindowKeysTest, ControlPPrintsItsLineAndLeavesTheKeyToThePage) {
  testing::FakeRunner runner;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(runner.state->window_key(press(SDL_SCANCODE_P, KMOD_LCTRL)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cmd/Ctrl+P pressed, but pdf-export feature is disabled\n");
}

}  // namespace
}  // namespace morva::scene
