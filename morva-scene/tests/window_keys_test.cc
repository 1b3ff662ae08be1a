// The window's own keys: Tab out of the shown scene, the print and reload shortcuts, and Escape closing the
// topmost overlay before the page gets the key.
#include "morva-scene/window/input/window_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/form_controls/activation.h"

namespace morva::scene {
namespace {

// Builds SDL key events by hand and checks what the window does with them. The first two tests
// call the decision functions window_shortcut and tab_out with plain values; the others send
// events through window_key on a runner and look at the effect where it lands: the handler's event
// list, SDL's queue, stderr, the pending URL, the open popups or the frame request. The result of
// window_key is the contract throughout: true means the window keeps the key, false means the page
// still gets it.
SDL_KeyboardEvent press(SDL_Scancode code, Uint16 mod = 0) {
  // Zeroing leaves repeat at 0, so the result is a first press; tests of a held key or a release
  // change the copy they get.
  SDL_KeyboardEvent key{};
  key.type = SDL_KEYDOWN;
  key.state = SDL_PRESSED;
  key.keysym.scancode = code;
  // Modifiers travel inside the event, so no test has to set SDL's global keyboard state.
  key.keysym.mod = mod;
  return key;
}

TEST(WindowKeysTest, ShortcutsNeedControlOrSuper) {
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_R, true, false), WindowShortcut::Reload);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_R, false, true), WindowShortcut::Reload);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_P, true, false), WindowShortcut::PrintDisabled);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_R, false, false), WindowShortcut::None);
  // Modifiers alone are not enough: a letter with no shortcut gives None even with both held.
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_T, true, true), WindowShortcut::None);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_W, true, false), WindowShortcut::Close);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_Q, false, true), WindowShortcut::Close);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_W, false, false), WindowShortcut::None);
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_ESCAPE, false, false), WindowShortcut::CloseOverlay);
  // Escape is the exception to the modifier rule and gives CloseOverlay with or without them.
  EXPECT_EQ(window_shortcut(SDL_SCANCODE_ESCAPE, true, true), WindowShortcut::CloseOverlay);
}

// A scene that holds focus is blurred first, and one without focus passes Tab to the address bar.
// Shift with an active node is the exception: it goes to the address bar even while the scene
// holds focus.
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
  // Must stop the test here, because back() on an empty list is undefined.
  ASSERT_FALSE(runner.handler->events.empty());
  const SceneEvent& sent = runner.handler->events.back();
  EXPECT_EQ(sent.kind, SceneEvent::Kind::ShellCommand);
  EXPECT_EQ(sent.text, "shell:focus-addressbar");

  // The same key now takes the other branch: with focus in the scene, Tab sends a Focus event with
  // focused false instead of the shell command.
  runner.handler->keyboard_focus = true;
  EXPECT_TRUE(runner.state->window_key(press(SDL_SCANCODE_TAB)));
  EXPECT_EQ(runner.handler->events.back().kind, SceneEvent::Kind::Focus) << "the scene gives its focus up";
  EXPECT_FALSE(runner.handler->events.back().focused);

  SDL_KeyboardEvent release = press(SDL_SCANCODE_TAB);
  // Only the state changes and the type stays SDL_KEYDOWN, so this passes only if the state is
  // what tells a release from a press.
  release.state = SDL_RELEASED;
  const std::size_t before = runner.handler->events.size();
  EXPECT_FALSE(runner.state->window_key(release));
  EXPECT_EQ(runner.handler->events.size(), before);
}

TEST(WindowKeysTest, ControlWAndControlQCloseTheWindowThroughItsQuitEvent) {
  // The quit requests are read from SDL's event queue, which needs the events subsystem running.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  testing::FakeRunner runner;
  const auto quits = [] {
    SDL_PumpEvents();
    SDL_Event events[8];
    // SDL_GETEVENT removes what it counts, so each call reports only the quits queued since the
    // one before.
    return SDL_PeepEvents(events, 8, SDL_GETEVENT, SDL_QUIT, SDL_QUIT);
  };
  (void)quits();
  EXPECT_TRUE(runner.state->window_key(press(SDL_SCANCODE_W, KMOD_LCTRL))) << "the page does not get it";
  EXPECT_EQ(quits(), 1);
  EXPECT_TRUE(runner.state->window_key(press(SDL_SCANCODE_Q, KMOD_LCTRL)));
  EXPECT_EQ(quits(), 1);
  // A plain W is the page's; a held key closes once.
  EXPECT_FALSE(runner.state->window_key(press(SDL_SCANCODE_W)));
  SDL_KeyboardEvent held = press(SDL_SCANCODE_W, KMOD_LCTRL);
  held.repeat = 1;
  // The repeat is still kept from the page although it queues no further quit.
  EXPECT_TRUE(runner.state->window_key(held));
  EXPECT_EQ(quits(), 0);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(WindowKeysTest, ControlPPrintsItsLineAndLeavesTheKeyToThePage) {
  testing::FakeRunner runner;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(runner.state->window_key(press(SDL_SCANCODE_P, KMOD_LCTRL)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cmd/Ctrl+P pressed, but pdf-export feature is disabled\n");
}

TEST(WindowKeysTest, ControlRReloadsOnItsPressOnly) {
  testing::FakeRunner runner;
  // Gives the reload an address to load; a reload then shows as a filled pending_web_url.
  runner.state->document_source = UrlSource{"https://a.test/"};
  const auto loads_after = [&](SDL_KeyboardEvent key) {
    // Cleared before each key, so that an earlier reload cannot be counted for this one.
    runner.state->pending_web_url.reset();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(runner.state->window_key(key)) << "the page still gets the key";
    (void)::testing::internal::GetCapturedStdout();
    return runner.state->pending_web_url.has_value();
  };
  EXPECT_TRUE(loads_after(press(SDL_SCANCODE_R, KMOD_LCTRL)));
  SDL_KeyboardEvent release = press(SDL_SCANCODE_R, KMOD_LCTRL);
  release.type = SDL_KEYUP;
  release.state = SDL_RELEASED;
  EXPECT_FALSE(loads_after(release));
  SDL_KeyboardEvent repeat = press(SDL_SCANCODE_R, KMOD_LCTRL);
  repeat.repeat = 1;
  EXPECT_FALSE(loads_after(repeat)) << "a held key reloads once";
}

TEST(WindowKeysTest, EscapeClosesThePagesTopmostPopupAndLeavesTheKeyToThePage) {
  auto runner = testing::runner_showing(
      "<select id=s><option>a</option><option>b</option></select><input id=d type=date>"
      "<script>window.ready = 1</script>");
  Page& page = *runner->state->page;
  web::NodeId select = 0;
  web::NodeId date = 0;
  {
    // These mutable borrows end with the block, before window_key and the open lambda use the form
    // control states again.
    auto document = page.document().borrow_mut();
    select = document->id_index.at("s");
    date = document->id_index.at("d");
    auto states = page.form_controls().borrow_mut();
    // The order matters: the select opens first and the date picker second, which puts the picker
    // on top.
    ASSERT_TRUE(web::open_select_popup(*document, *states, select).has_value());
    ASSERT_FALSE(web::open_date_picker(*states, date).repaint_targets.empty());
  }
  const auto open = [&](web::NodeId id) {
    const web::FormControlState* state = page.form_controls().borrow()->get(id);
    // A control with no stored state counts as closed.
    return state != nullptr && state->popup_open;
  };
  // The picker opened last is on top and closes first; each close asks for a frame.
  runner->state->frame_needed = false;
  EXPECT_FALSE(runner->state->window_key(press(SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(open(date));
  EXPECT_TRUE(open(select));
  EXPECT_TRUE(runner->state->frame_needed);
  runner->state->frame_needed = false;
  // Shift does not keep Escape from closing the popup.
  EXPECT_FALSE(runner->state->window_key(press(SDL_SCANCODE_ESCAPE, KMOD_LSHIFT)));
  EXPECT_FALSE(open(select));
  EXPECT_TRUE(runner->state->frame_needed);
  // With nothing open Escape asks for no frame; the page still gets the key.
  runner->state->frame_needed = false;
  EXPECT_FALSE(runner->state->window_key(press(SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(runner->state->frame_needed);
}

// Four presses walk through the order: the first closes the select and the date popup together and
// leaves both dialogs, the second removes "second", the third removes "first", and the fourth
// finds nothing and asks for no frame.
TEST(WindowKeysTest, EscapeClosesAShownViewsPopupsBeforeItsLastDialog) {
  testing::FakeRunner runner;
  runner.state->shown_view = std::make_unique<ShownView>();
  ViewSceneState& scene = runner.state->shown_view->scene;
  scene.overlay_stack = {"first", "second"};
  scene.select_states["pick"].open = true;
  scene.date_input_states["when"].open = true;
  const auto escape = [&] {
    // Reset before each press, so that the returned flag belongs to that press alone.
    runner.state->frame_needed = false;
    EXPECT_FALSE(runner.state->window_key(press(SDL_SCANCODE_ESCAPE)));
    return runner.state->frame_needed;
  };
  EXPECT_TRUE(escape());
  EXPECT_FALSE(scene.select_states["pick"].open);
  EXPECT_FALSE(scene.date_input_states["when"].open);
  EXPECT_EQ(scene.overlay_stack, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(escape());
  EXPECT_EQ(scene.overlay_stack, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(escape());
  EXPECT_TRUE(scene.overlay_stack.empty());
  EXPECT_FALSE(escape()) << "nothing left to close";
}

}  // namespace
}  // namespace morva::scene
