// The shell driver over a scripted scene handler and a real scripted page: which events the scene keeps from the
// page, its viewport answers, native menu picks and the page's menus, the Edit commands on a text control, and
// the rules for external links and history steps.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/testing/temp_dir.h"
#include "platform/file_dialog/fake_file_dialog.h"
#include "morva-scene/page/tick/file_pick.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/tests/fake_clipboard.h"
#include "morva-scene/tests/page_input_fixture.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/window/input/shell_driver.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::eval;

// The page as the window shows it once its first frame is on screen, when its ticks run.
template <class... Prepare>
std::unique_ptr<FakeRunner> runner_showing(const std::string& html, bool light = true, Prepare... prepare) {
  std::unique_ptr<FakeRunner> runner;
  // With no callable the fixture is called with two arguments. Otherwise the callable goes along
  // as well, and tests use it to give the runner a clipboard or a menu host of their own.
  if constexpr (sizeof...(prepare) == 0) {
    runner = testing::runner_showing(html, light);
  } else {
    runner = testing::runner_showing(html, light, prepare...);
  }
  // Cleared by hand, because a page loaded here has had no frame drawn by the test. The snapshot
  // test calls the fixture's function directly, so this line does not apply to it.
  runner->state->awaiting_first_visible_frame = false;
  return runner;
}

testing::FakeSceneHandler& handler_of(FakeRunner& runner) {
  // The cast is unchecked. It holds only while the runner's scene handler is the fake one; with
  // another handler type its use would be undefined behaviour.
  return static_cast<testing::FakeSceneHandler&>(runner.state->scene_handler());
}

using MemoryClipboard = testing::FakeClipboard;

// A menu bar that records what the page sets, and fails when told to.
class RecordingMenuHost final : public NativeMenuHost {
 public:
  base::Result<void> set_menus(const std::string& json) override {
    // A failing call returns before it is recorded, so `sets` holds accepted menus only.
    // `clear_menus` does not look at `failure`.
    if (failure) return base::fail(*failure);
    sets.push_back(json);
    return {};
  }
  base::Result<void> clear_menus() override {
    ++clears;
    return {};
  }
  // One JSON text per accepted call, oldest first; tests read index 1 as the second set.
  std::vector<std::string> sets;
  int clears = 0;
  std::optional<std::string> failure;
};

TEST(SceneDispatchTest, TheSceneKeepsAnEventFromThePageOnlyWhenItDoesNotPassItOn) {
  FakeRunner runner;
  const SceneEvent key{.kind = SceneEvent::Kind::Key, .key = 4};
  // No output has been scripted yet, so the answer is false and the page may have the event. Once
  // a default `SceneOutput` is scripted, which does not ask for the event to be passed on, the
  // same key gives true.
  EXPECT_FALSE(runner.state->dispatch_scene_event(key));
  runner.handler->next_output = SceneOutput{};
  EXPECT_TRUE(runner.state->dispatch_scene_event(key));
  // Both dispatches reached the handler, so false does not mean that the scene was never asked.
  ASSERT_EQ(runner.handler->events.size(), 2u);
  EXPECT_EQ(runner.handler->events[1].key, 4);
}

TEST(SceneDispatchTest, TheInputMethodAreaFollowsTheScene) {
  FakeRunner runner;
  (void)runner.state->dispatch_scene_event(SceneEvent{});
  // While the scene reports no area the window is not called at all. The second dispatch, after
  // the area is set, makes exactly one call.
  EXPECT_TRUE(runner.window->ime_areas.empty());
  runner.handler->ime_area = Rect{10, 20, 1, 18};
  (void)runner.state->dispatch_scene_event(SceneEvent{});
  ASSERT_EQ(runner.window->ime_areas.size(), 1u);
  EXPECT_EQ(runner.window->ime_areas[0].y, 20);
}

TEST(SceneDispatchTest, ASceneThatTakesTheKeyboardBlursThePagesFocusedElement) {
  auto runner = runner_showing(
      "<input id=i><script>var blurs = 0; const i = document.getElementById('i');"
      "i.addEventListener('blur', () => blurs++); i.focus();</script>");
  // The input must hold the focus first. If `focus()` had not worked, there would be no focused
  // element to blur, and the count below would say nothing about the scene.
  ASSERT_EQ(eval(*runner, "document.activeElement === document.getElementById('i')"), "true");
  runner->handler->take_keyboard_focus = true;
  (void)runner->state->dispatch_scene_event(SceneEvent{.kind = SceneEvent::Kind::Key});
  (void)runner->state->page_runtime->tick();
  EXPECT_EQ(eval(*runner, "blurs"), "1");
  // Already holding the keyboard, the scene takes nothing more from the page.
  (void)runner->state->dispatch_scene_event(SceneEvent{.kind = SceneEvent::Kind::Key});
  (void)runner->state->page_runtime->tick();
  EXPECT_EQ(eval(*runner, "blurs"), "1");
}

// The page's element snapshot a scene reads: made at a frame once the scene reads it, walked again only after the
// page changed, and dropped when the scene stops reading it.
TEST(SceneDispatchTest, ThePageSnapshotFollowsThePageOnlyWhileTheSceneReadsIt) {
  auto runner = testing::runner_showing(
      "<!doctype html><body style='margin:0'><div id=box style='height:40px'></div>"
      "<script>window.ready = 1;</script></body>");
  RunnerState& state = *runner->state;
  // `frame_needed` is set by hand before each redraw, so a frame is asked for even when the page
  // did not change. The check that an unchanged page keeps its generation depends on that.
  const auto frame = [&] {
    state.frame_needed = true;
    state.handle_redraw();
  };
  // Sends the scene an event and returns what the handler saw then. The result refers to the
  // handler's own field, so it shows the latest dispatch and not a copy from the time of the call.
  const auto seen = [&]() -> const std::optional<PageSnapshot>& {
    (void)state.dispatch_scene_event(SceneEvent{.kind = SceneEvent::Kind::Focus, .focused = true});
    return runner->handler->seen_snapshot;
  };
  const std::string box = testing::node_text(*state.page, "box");
  frame();
  EXPECT_FALSE(seen().has_value()) << "no reader, no snapshot";

  // Turning the reader on is followed by a frame before the snapshot is looked at, since the
  // snapshot is made at a frame and not at the event.
  runner->handler->reads_page_snapshot = true;
  frame();
  ASSERT_TRUE(seen().has_value());
  EXPECT_EQ(seen()->rects.at(box).height, 40);
  // Kept as a number, because a later `seen()` can rewrite the field that the reference points to
  // and the comparison would then be of a value with itself.
  const std::uint64_t first = seen()->generation;
  frame();
  EXPECT_EQ(seen()->generation, first) << "an unchanged page is not walked again";

  (void)testing::eval(*runner, "document.getElementById('box').style.height = '90px'");
  // The tick comes before the frame so that the new style is committed when the page is walked.
  // The box then measures 90 instead of 40 and the generation goes up.
  state.about_to_wait_js_tick();
  frame();
  ASSERT_TRUE(seen().has_value());
  EXPECT_GT(seen()->generation, first);
  EXPECT_EQ(seen()->rects.at(box).height, 90) << "the commit's layout";

  runner->handler->reads_page_snapshot = false;
  frame();
  EXPECT_FALSE(seen().has_value());
}

TEST(ShellDriverTest, AViewportAnswerResizesThePageOnlyWhenTheRectangleMoved) {
  auto runner = runner_showing("<p>x</p><script>var shown = 1;</script>");
  const uint64_t epoch = runner->state->view_epoch;
  const int redraws = runner->window->redraw_requests;
  // The flag is set but the rectangle is the same, so the page keeps its width of 800. The view
  // epoch and the redraw count rise all the same, which shows that the answer was acted on.
  runner->state->shell_driver(SceneOutput{.viewport_changed = true});
  EXPECT_EQ(eval(*runner, "innerWidth"), "800");
  EXPECT_GT(runner->state->view_epoch, epoch);
  EXPECT_GT(runner->window->redraw_requests, redraws);

  // The new size alone is not sent anywhere; the page sees 500x300 after the next output that says
  // the viewport changed.
  handler_of(*runner).set_viewport_size(500, 300);
  runner->state->shell_driver(SceneOutput{.viewport_changed = true});
  EXPECT_EQ(eval(*runner, "innerWidth + 'x' + innerHeight"), "500x300");
}

TEST(ShellDriverTest, AMenuPickReachesThePageAsZunoMenuSelect) {
  auto runner = runner_showing(
      "<script>var picked = []; addEventListener('zunomenuselect', e => picked.push(e.detail));</script>");
  runner->state->shell_driver(SceneOutput{.commands = {shell_command::MenuSelect{7}}});
  // The event's detail is the picked id itself. The joined list also shows the count: a second
  // event would read "7,7".
  EXPECT_EQ(eval(*runner, "picked.join()"), "7");
}

TEST(NativeMenusTest, WithoutAMenuBarThePageSeesMenusUnsupported) {
  auto runner = runner_showing("<p>x</p><script>var shown = 1;</script>");
  EXPECT_EQ(eval(*runner, "zuno.menus.supported"), "false");
  // The template is well formed, so false comes from the absent menu bar. `set` and `clear` answer
  // false here and do not throw, unlike a bad template or a failing host.
  EXPECT_EQ(eval(*runner, "zuno.menus.set([{label: 'File', submenu: []}])"), "false");
  EXPECT_EQ(eval(*runner, "zuno.menus.clear()"), "false");
}

class NativeMenusOnAHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is installed through the prepare callable. The handler and the fixture share it, so
    // a test can still read what was recorded and set `failure` after the page is up.
    runner_ = runner_showing("<p>x</p><script>var shown = 1;</script>", true, [this](FakeRunner& runner) { runner.handler->menu_host = host_; });
  }
  std::string eval(const std::string& script) { return testing::eval(*runner_, script); }

  std::shared_ptr<RecordingMenuHost> host_ = std::make_shared<RecordingMenuHost>();
  std::unique_ptr<FakeRunner> runner_;
};

TEST_F(NativeMenusOnAHostTest, ATemplateBecomesTheWireFormWithActionsNumberedDepthFirst) {
  EXPECT_EQ(eval("zuno.menus.supported"), "true");
  EXPECT_EQ(eval("zuno.menus.set([{label: 'File', submenu: [{label: 'Open', accelerator: 'Ctrl+O', "
                 "onSelect() {}}, {type: 'separator'}, {label: 'Recent', submenu: [{label: 'a', enabled: false, "
                 "onSelect() {}}]}]}, {label: 'Help', submenu: [{label: 'About', onSelect() {}}]}])"),
            "true");
  ASSERT_EQ(host_->sets.size(), 1u);
  // Only actions get an id: Open is 1, the separator and the Recent submenu have none, the nested
  // item is 2 and About is 3. `enabled` is written as true when the template leaves it out, while
  // `accelerator` appears only where one was given.
  EXPECT_EQ(host_->sets[0],
            R"([{"label":"File","items":[{"type":"action","id":1,"label":"Open","enabled":true,)"
            R"("accelerator":"Ctrl+O"},{"type":"separator"},{"type":"submenu","label":"Recent","items":)"
            R"([{"type":"action","id":2,"label":"a","enabled":false}]}]},{"label":"Help","items":)"
            R"([{"type":"action","id":3,"label":"About","enabled":true}]}])");
  EXPECT_EQ(eval("zuno.menus.clear()"), "true");
  EXPECT_EQ(host_->clears, 1);
}

TEST_F(NativeMenusOnAHostTest, IdsStartAgainAtEachSetAndAPickRunsTheLatestTemplate) {
  (void)eval("var ran = []; zuno.menus.set([{label: 'A', submenu: [{label: 'x', onSelect() { ran.push('old'); }}]}]);"
             "zuno.menus.set([{label: 'B', submenu: [{label: 'y', onSelect() { ran.push('new'); }}]}]);");
  ASSERT_EQ(host_->sets.size(), 2u);
  // Both sets use id 1, so the number alone does not tell the templates apart. The pick of 1 below
  // has to be looked up in the callbacks of the second set, which is why only "new" is recorded.
  EXPECT_NE(host_->sets[1].find(R"("id":1)"), std::string::npos);
  runner_->state->shell_driver(SceneOutput{.commands = {shell_command::MenuSelect{1}}});
  EXPECT_EQ(eval("ran.join()"), "new");
}

TEST_F(NativeMenusOnAHostTest, ABadTemplateThrowsWithTheItemsPathAndCallsNoNative) {
  struct Case {
    const char* tmpl;
    const char* message;
  };
  // The first fault in order is the one reported. In the fourth template the empty item at
  // submenu[0] hides the bad separator in the item after it; the fifth has that separator alone,
  // and its path is one level deeper. Types are checked strictly, so `enabled: 1` is refused
  // although it is truthy.
  const std::vector<Case> cases = {
      {"{}", "zuno.menus.set: template must be an array of menus"},
      {"[{label: 'F', submenu: [{label: 'x', submenu: [], onSelect() {}}]}]",
       "zuno.menus.set: menus[0].submenu[0]: submenu and onSelect are mutually exclusive"},
      {"[{label: 'F'}]", "zuno.menus.set: menus[0]: top-level menus must have a submenu array"},
      {"[{label: 'F', submenu: [{}, {label: 'y', submenu: [{type: 'separator', label: 'z'}]}]}]",
       "zuno.menus.set: menus[0].submenu[0]: missing label"},
      {"[{label: 'F', submenu: [{label: 'y', submenu: [{type: 'separator', label: 'z'}]}]}]",
       "zuno.menus.set: menus[0].submenu[0].submenu[0]: separator must not carry label/submenu/onSelect"},
      {"[{label: 'F', submenu: [{type: 'radio', label: 'x'}]}]",
       "zuno.menus.set: menus[0].submenu[0]: unknown item type: radio"},
      {"[{label: 'F', submenu: [{label: 'x'}]}]", "zuno.menus.set: menus[0].submenu[0]: onSelect must be a function"},
      {"[{label: 'F', submenu: [{label: 'x', enabled: 1, onSelect() {}}]}]",
       "zuno.menus.set: menus[0].submenu[0]: enabled must be a boolean"},
      {"[{label: 'F', submenu: [{label: 'x', accelerator: 3, onSelect() {}}]}]",
       "zuno.menus.set: menus[0].submenu[0]: accelerator must be a string"},
  };
  for (const Case& c : cases) {
    // The script catches the error and returns its name and message as text. An accepted template
    // returns "no throw", so it fails the comparison with a readable value.
    EXPECT_EQ(eval(std::string("(() => { try { zuno.menus.set(") + c.tmpl +
                   "); return 'no throw'; } catch (e) { return e.name + ': ' + e.message; } })()"),
              std::string("TypeError: ") + c.message)
        << c.tmpl;
  }
  // One check after the loop covers all the cases, because they share the same host: each template
  // was refused before anything was passed on.
  EXPECT_TRUE(host_->sets.empty());
}

TEST_F(NativeMenusOnAHostTest, AHostFailureBecomesAnError) {
  host_->failure = "menu bar gone";
  // An empty array is a valid template, so the failure can only come from the host. It surfaces as
  // a plain Error with the call's name in front of the host's text, where a bad template gives a
  // TypeError.
  EXPECT_EQ(eval("(() => { try { zuno.menus.set([]); } catch (e) { return e.name + ': ' + e.message; } })()"),
            "Error: zuno.menus.set: menu bar gone");
}

class EditCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The listeners sit on the window in the capture phase, so `seen` records an event before
    // listeners on the input itself run. The input is focused because the Edit commands act on the
    // focused control, and `i` stays usable in later scripts.
    runner_ = runner_showing(
        "<input id=i value=hello><script>var seen = []; const i = document.getElementById('i'); for (const t of ['cut', 'copy', 'paste']) "
        "addEventListener(t, e => seen.push(t), true); i.focus();</script>",
        true, [this](FakeRunner& runner) { runner.state->clipboard = &clipboard_; });
    // A known text, so that a clipboard left alone can be told from one that was overwritten.
    clipboard_.text = "before";
    // The script's focus takes effect at the tick.
    (void)runner_->state->page_runtime->tick();
  }
  void edit(EditCommandKind kind) {
    runner_->state->shell_driver(SceneOutput{.commands = {shell_command::Edit{kind}}});
  }
  std::string eval(const std::string& script) { return testing::eval(*runner_, script); }

  // Declared before the runner, which keeps a plain pointer to it. Members are destroyed in
  // reverse order, so the runner goes first and its pointer does not outlive the clipboard.
  MemoryClipboard clipboard_;
  std::unique_ptr<FakeRunner> runner_;
};

TEST_F(EditCommandTest, CutWithNothingSelectedFiresCutAndKeepsValueAndClipboard) {
  (void)eval("i.setSelectionRange(2, 2)");
  // The range 2 to 2 is only a caret. The page still hears the cut, but there is no text to take,
  // so neither the value nor the clipboard changes.
  edit(EditCommandKind::Cut);
  EXPECT_EQ(eval("seen.join()"), "cut");
  EXPECT_EQ(eval("i.value"), "hello");
  EXPECT_EQ(clipboard_.text, "before");
}

TEST_F(EditCommandTest, CutTakesTheSelectionOutOfTheControl) {
  (void)eval("i.setSelectionRange(1, 3)");
  edit(EditCommandKind::Cut);
  // Offsets 1 to 3 of "hello" cover "el"; what stays is "h" and "lo", joined as "hlo".
  EXPECT_EQ(clipboard_.text, "el");
  EXPECT_EQ(eval("i.value"), "hlo");
  EXPECT_EQ(eval("seen.join()"), "cut");
}

TEST_F(EditCommandTest, CutListenersRunBeforeTheSelectionLeavesAndACanceledCutDeletesNothing) {
  (void)eval("var values = []; i.addEventListener('cut', e => { values.push(i.value); if (window.cancel) e.preventDefault(); })");
  (void)eval("i.setSelectionRange(1, 3)");
  edit(EditCommandKind::Cut);
  // The listener read the full value, so it ran before the deletion. `window.cancel` is not set
  // yet, so this cut goes on to leave "hlo". The second one selects "hl", is canceled, and the
  // value stays as it was.
  EXPECT_EQ(eval("values.join()"), "hello");
  EXPECT_EQ(eval("i.value"), "hlo");
  (void)eval("window.cancel = true; i.setSelectionRange(0, 2)");
  edit(EditCommandKind::Cut);
  EXPECT_EQ(eval("values.join()"), "hello,hlo");
  EXPECT_EQ(eval("i.value"), "hlo");
}

TEST_F(EditCommandTest, PasteInsertsTheClipboardAndAnEmptyClipboardDoesNothing) {
  (void)eval("i.setSelectionRange(5, 5)");
  clipboard_.text = "";
  // With an empty clipboard the paste stops before the page is told, so `seen` stays empty. The
  // caret is still at 5, the end of "hello", for the second paste.
  edit(EditCommandKind::Paste);
  EXPECT_EQ(eval("seen.join()"), "");
  clipboard_.text = "!";
  edit(EditCommandKind::Paste);
  EXPECT_EQ(eval("i.value"), "hello!");
  EXPECT_EQ(eval("seen.join()"), "paste");
}

TEST_F(EditCommandTest, ACanceledCutLeavesTheClipboardAndPasteListenersRunBeforeTheTextGoesIn) {
  (void)eval("var values = []; for (const t of ['cut', 'paste']) i.addEventListener(t, e => { "
             "values.push(t + ':' + i.value); if (window.cancel) e.preventDefault(); })");
  (void)eval("window.cancel = true; i.setSelectionRange(1, 3)");
  edit(EditCommandKind::Cut);
  // The cut is canceled and its listener set no text of its own, so the clipboard keeps its old
  // text and the selected "el" stays in the control.
  EXPECT_EQ(clipboard_.text, "before");
  EXPECT_EQ(eval("i.value"), "hello");

  clipboard_.text = "!";
  (void)eval("i.setSelectionRange(5, 5)");
  edit(EditCommandKind::Paste);
  EXPECT_EQ(eval("i.value"), "hello");
  (void)eval("window.cancel = false");
  edit(EditCommandKind::Paste);
  // Each entry holds the value at the time of the event. The last paste was not canceled and still
  // reads "hello", so its listener ran before "!" went in.
  EXPECT_EQ(eval("values.join()"), "cut:hello,paste:hello,paste:hello");
  EXPECT_EQ(eval("i.value"), "hello!");
  EXPECT_EQ(clipboard_.text, "!");
}

TEST_F(EditCommandTest, ACutListenerThatCancelsWritesTheTextItSet) {
  (void)eval("i.addEventListener('cut', e => { e.clipboardData.setData(window.type || 'text/plain', 'mine'); "
             "if (window.cancel) e.preventDefault(); })");
  struct Case {
    const char* setup;
    const char* clipboard;
    const char* value;
  };
  // The cases build on each other, so their order matters. The first really cuts "el" and leaves
  // "hlo". The second selects "lo" in that and cancels, so the value stays "hlo". The third sets
  // only the type, and `window.cancel` is still true from the second.
  const Case cases[] = {
      // Not canceled: the selection goes to the clipboard whatever the listener set.
      {"window.cancel = false", "el", "hlo"},
      {"window.cancel = true", "mine", "hlo"},
      // Text of another type is not plain text: nothing is written.
      {"window.type = 'text/html'", "before", "hlo"},
  };
  for (const Case& c : cases) {
    // Reset for each case, so that "before" means this case wrote nothing.
    clipboard_.text = "before";
    (void)eval(std::string(c.setup) + "; i.setSelectionRange(1, 3)");
    edit(EditCommandKind::Cut);
    EXPECT_EQ(clipboard_.text, c.clipboard) << c.setup;
    EXPECT_EQ(eval("i.value"), c.value) << c.setup;
  }
}

// The clipboard is written only after the page's copy listeners ran: a canceled copy leaves it as it was, unless
// the listener put plain text of its own on the event.
TEST_F(EditCommandTest, ACopyListenerDecidesWhatTheClipboardGets) {
  (void)eval("i.addEventListener('copy', e => { window.heard = i.value; if (window.mine) "
             "e.clipboardData.setData('text/plain', 'mine'); if (window.cancel) e.preventDefault(); })");
  struct Case {
    const char* setup;
    const char* clipboard;
  };
  // State carries over here too: the third case sets only `window.mine`, and the copy is still
  // canceled from the second, so "mine" is written by a canceled copy. The value is never changed,
  // so offsets 1 to 3 give "el" each time.
  const Case cases[] = {
      {"window.cancel = false", "el"},
      {"window.cancel = true", "before"},
      {"window.mine = true", "mine"},
  };
  for (const Case& c : cases) {
    clipboard_.text = "before";
    (void)eval(std::string(c.setup) + "; i.setSelectionRange(1, 3)");
    edit(EditCommandKind::Copy);
    EXPECT_EQ(clipboard_.text, c.clipboard) << c.setup;
    EXPECT_EQ(eval("window.heard"), "hello") << c.setup;
  }
}

TEST_F(EditCommandTest, SelectAllThenCopyPutsTheWholeValueOnTheClipboard) {
  edit(EditCommandKind::SelectAll);
  edit(EditCommandKind::Copy);
  EXPECT_EQ(clipboard_.text, "hello");
  EXPECT_EQ(eval("i.value"), "hello");
  // Selecting everything fires none of the three events listened for, so the copy is the only
  // entry.
  EXPECT_EQ(eval("seen.join()"), "copy");
}

TEST(ClipboardEventTest, OnlyClipboardEventsAreQueuedAndTheyCarryTheirText) {
  auto runner = runner_showing("<p>x</p><script>var shown = 1;</script>");
  PageInput& input = runner->state->page->input();
  // The queue is compared with its length before the calls, so events already waiting from the
  // page's start do not matter.
  const std::size_t before = input.events.size();
  queue_clipboard_event(input, "select", "document", "a");
  EXPECT_EQ(input.events.size(), before);
  queue_clipboard_event(input, "paste", "document", "line \"one\"\ntwo");
  ASSERT_EQ(input.events.size(), before + 1);
  // The text goes into the script as a quoted string literal. The quotes and the line break have
  // to be escaped, since a bare one of either would end or break the literal.
  EXPECT_EQ(page_clipboard_mirror_script("line \"one\"\ntwo"),
            "(function(){if(globalThis.__morva_clipboard){globalThis.__morva_clipboard.setText("
            "\"line \\\"one\\\"\\ntwo\");}return '';})()");
}

// A file input handed three picked files, one of them missing on disk.
class FilePickHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_ = runner_showing(
        "<input type=file id=f><input type=file id=m multiple><script>var events = [];"
        "for (const id of ['f', 'm']) for (const t of ['input', 'change']) "
        "document.getElementById(id).addEventListener(t, () => events.push(id + ':' + t));</script>");
    // The contents are chosen for their sizes, 4 bytes and 0. The empty file shows that a file
    // without bytes still counts as read, while `gone.txt`, which is never written, does not.
    dir_.write("photo.png", "PNG!");
    dir_.write("b.txt", "");
  }
  bool hand_over(const std::string& id, bool multiple) {
    FilePickResult result{node_id(id), multiple,
                          read_picked_files({dir_.path() / "photo.png", dir_.path() / "gone.txt", dir_.path() / "b.txt"})};
    // The missing file gives the one warning. This is checked before the result is moved into the
    // hand-over, after which its contents can no longer be relied on.
    EXPECT_EQ(result.picked.warnings.size(), 1u);
    // The cast to a reference throws `std::bad_cast` when the page runs on another runtime, so the
    // test fails here and does not go on with a wrong object.
    auto& runtime = dynamic_cast<WebPageRuntime&>(*runner_->state->page_runtime);
    const bool taken = hand_picked_files_to_page(runtime, runner_->state->page->input(), std::move(result));
    (void)runtime.tick();
    return taken;
  }
  std::string node_id(const std::string& id) {
    const auto document = runner_->state->page->document().borrow();
    const auto found = document->id_index.find(id);
    // The pick names its input by the node's number written as text. An element id that is not in
    // the index gives an empty string, not an error.
    return found == document->id_index.end() ? std::string() : std::to_string(found->second);
  }
  std::string eval(const std::string& script) { return testing::eval(*runner_, script); }

  base::testing::TempDir dir_;
  std::unique_ptr<FakeRunner> runner_;
};

TEST_F(FilePickHandOverTest, TheFirstFileBecomesTheInputsFileWithItsBytes) {
  ASSERT_TRUE(hand_over("f", false));
  // Two files were read, but this input takes one: the first, with the 4 bytes of "PNG!". `b.txt`
  // is dropped.
  EXPECT_EQ(eval("const f = document.getElementById('f'); f.files.length + ' ' + f.files[0].name + ' ' + "
                 "f.files[0].size + ' ' + (f.files[0].lastModified > 0)"),
            "1 photo.png 4 true");
  EXPECT_EQ(eval("events.join()"), "f:input,f:change");
  const std::string id = node_id("f");
  const auto states = runner_->state->page->form_controls().borrow();
  ASSERT_TRUE(states->value(static_cast<web::NodeId>(std::stoul(id))).has_value());
  // The control's value is the made-up path that the HTML standard prescribes for file inputs,
  // with the file's name only. The real folder does not show.
  EXPECT_EQ(*states->value(static_cast<web::NodeId>(std::stoul(id))), "C:\\fakepath\\photo.png");
}

TEST_F(FilePickHandOverTest, AMultipleInputTakesEveryFileThatWasRead) {
  ASSERT_TRUE(hand_over("m", true));
  // The missing file leaves no gap: the list holds the two files that were read, in the order they
  // were picked.
  EXPECT_EQ(eval("Array.from(document.getElementById('m').files, f => f.name + ':' + f.size).join()"),
            "photo.png:4,b.txt:0");
}

TEST(FileInputClickTest, AClickOnAFileInputOpensTheDialogAndThePickReachesTheInput) {
  base::testing::TempDir dir;
  dir.write("photo.png", "PNG!");
  dir.write("other.png", "x");
  auto runner = runner_showing(
      "<input type=file id=f accept='.png, image/*, jpg, ,.'><input type=file id=d disabled><p id=p>x</p>"
      "<script>var events = []; for (const t of ['input', 'change']) "
      "document.getElementById('f').addEventListener(t, () => events.push(t));</script>");
  auto owned = std::make_unique<platform::testing::FakeFileOpenDialog>();
  // The reference is taken before the dialog is moved into the runner. It stays good as long as
  // the runner keeps that dialog, which lets the test read the requests later.
  platform::testing::FakeFileOpenDialog& dialog = *owned;
  runner->state->file_dialog = std::move(owned);
  // The dialog answers with two files although the input takes one, so the test also shows that
  // only the first is used.
  dialog.answer = std::vector<std::filesystem::path>{dir.path() / "photo.png", dir.path() / "other.png"};

  // A disabled file input and other elements ask for nothing.
  (void)eval(*runner, "document.getElementById('d').click(); document.getElementById('p').click()");
  runner->state->about_to_wait_js_tick();
  EXPECT_TRUE(dialog.requests.empty());

  (void)eval(*runner, "document.getElementById('f').click()");
  runner->state->about_to_wait_js_tick();
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_FALSE(dialog.requests[0].multiple);
  ASSERT_EQ(dialog.requests[0].filters.size(), 1u);
  EXPECT_EQ(dialog.requests[0].filters[0].name, "Accepted files");
  EXPECT_EQ(dialog.requests[0].filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));

  // The files are read on a worker; the next passes hand them to the input.
  for (int i = 0; i < 500 && eval(*runner, "events.join()") != "input,change"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    runner->state->apply_file_input_picks();
    runner->state->about_to_wait_js_tick();
  }
  EXPECT_EQ(eval(*runner, "events.join()"), "input,change");
  EXPECT_EQ(eval(*runner, "const f = document.getElementById('f'); f.files.length + ' ' + f.files[0].name"),
            "1 photo.png");
  web::NodeId id = 0;
  {
    // The inner block ends the borrow of the document as soon as the node's number has been copied
    // out.
    const auto document = runner->state->page->document().borrow();
    const auto found = document->id_index.find("f");
    ASSERT_NE(found, document->id_index.end());
    id = found->second;
  }
  const auto states = runner->state->page->form_controls().borrow();
  ASSERT_TRUE(states->value(id).has_value());
  EXPECT_EQ(*states->value(id), "C:\\fakepath\\photo.png");
}

TEST(ShellDriverTest, CopyWithoutAControlOrASelectionDoesNothing) {
  MemoryClipboard clipboard;
  auto runner = runner_showing("<p>text</p><script>var shown = 1;</script>", true, [&](FakeRunner& r) { r.state->clipboard = &clipboard; });
  runner->state->shell_driver(SceneOutput{.commands = {shell_command::Edit{EditCommandKind::Copy}}});
  // Writes are counted because comparing texts would miss a write of empty text.
  EXPECT_EQ(clipboard.writes, 0);
}

TEST(ShellDriverTest, StopDropsTheLoadInFlight) {
  auto runner = runner_showing("<p>first</p><script>var shown = 1;</script>");
  runner->state->pending_web_url = "https://app.test/second.html";
  runner->state->shell_driver(SceneOutput{.commands = {shell_command::Stop{}}});
  // Stop clears the pending address and keeps it in `stopped_load`, so that a result arriving
  // later can be recognised.
  EXPECT_FALSE(runner->state->pending_web_url.has_value());
  EXPECT_EQ(runner->state->stopped_load, "https://app.test/second.html");
  PageLoadResult result;
  result.html = std::make_shared<const std::string>("<p id=second>second</p>");
  // The worker's answer arrives after the stop, for the same address. Sending must succeed, or the
  // absent element at the end would prove nothing.
  ASSERT_TRUE(runner->state->page_load_sender().send(PageLoadMessage{"https://app.test/second.html", result}));
  runner->state->apply_page_load_result();
  EXPECT_EQ(eval(*runner, "document.getElementById('second') === null"), "true");
}

TEST(ShellDriverTest, ExternalLinksOpenOnlyForWebAndMailUrls) {
  FakeRunner runner;
  std::vector<std::string> opened;
  // Replaces the real opener, so no browser or mail program starts and the order of accepted
  // addresses is kept.
  runner.state->open_external_url = [&](const std::string& url) -> base::Result<void> {
    opened.push_back(url);
    return {};
  };
  runner.state->shell_driver(SceneOutput{.commands = {shell_command::OpenExternal{"file:///etc/passwd"},
                                                      shell_command::OpenExternal{"javascript:alert(1)"},
                                                      shell_command::OpenExternal{"https://example.com/"},
                                                      shell_command::OpenExternal{"mailto:a@example.com"}}});
  // All four commands came in one output. A refused address does not stop the ones after it.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/", "mailto:a@example.com"}));
}

TEST(ShellDriverTest, BackFromAShowsTheLastBackEntryAndKeepsAForForward) {
  // The shell state is shared by the whole process, so it is reset before the test and again at
  // its end; otherwise history from one test would show up in another.
  reset_shell_state_for_testing();
  FakeRunner runner;
  std::vector<std::string> loads;
  // Leaves a as the current page with x and y behind it, oldest first. Back then takes y from the
  // end of that list, leaves x there and puts a in front as the forward entry.
  for (const char* url : {"https://x.test/", "https://y.test/", "https://a.test/"}) {
    request_shell_navigation(url, ShellMode::Browser, true);
  }
  runner.state->shell_driver(SceneOutput{.commands = {shell_command::Back{}}});
  base::ShellState state = shell_state_snapshot();
  EXPECT_EQ(state.current_url, "https://y.test/");
  EXPECT_EQ(state.back_history, std::vector<std::string>{"https://x.test/"});
  EXPECT_EQ(state.forward_history, std::vector<std::string>{"https://a.test/"});
  EXPECT_TRUE(state.can_go_back);
  EXPECT_TRUE(state.can_go_forward);
  // The step does more than move the history: it also asks for the page to be loaded.
  EXPECT_EQ(runner.state->pending_web_url, "https://y.test/");

  // With nothing ahead, Forward twice changes nothing the second time.
  runner.state->shell_driver(SceneOutput{.commands = {shell_command::Forward{}, shell_command::Forward{}}});
  state = shell_state_snapshot();
  EXPECT_EQ(state.current_url, "https://a.test/");
  EXPECT_EQ(state.back_history, (std::vector<std::string>{"https://x.test/", "https://y.test/"}));
  reset_shell_state_for_testing();
}

TEST(ShellDriverTest, FileDialogsAnswerTheSceneWithTheChosenPathAndTheRequestsToken) {
  FakeRunner runner;
  auto owned = std::make_unique<platform::testing::FakeFileOpenDialog>();
  platform::testing::FakeFileOpenDialog& dialog = *owned;
  runner.state->file_dialog = std::move(owned);
  dialog.save_answer = "/home/u/out.txt";
  dialog.answer = std::vector<std::filesystem::path>{"/home/u/a.png", "/home/u/b.png"};
  const std::vector<FileDialogFilterSpec> filters{{"Images", {"png"}}};
  // The fourth field chooses the dialog: true asks for a save, false for an open. The last one is
  // the token that comes back with the answer and tells the scene which request it belongs to.
  runner.state->shell_driver(SceneOutput{.commands = {
      shell_command::FileDialog{{"Save as", filters, "/drafts/report.txt", true, 7}},
      shell_command::FileDialog{{"Open", filters, std::nullopt, false, 8}}}});
  ASSERT_EQ(dialog.save_requests.size(), 1u);
  EXPECT_EQ(dialog.save_requests[0].title, "Save as");
  // The suggestion is passed on as given, folder included.
  EXPECT_EQ(dialog.save_requests[0].suggested_name, "/drafts/report.txt");
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0].title, "Open");
  EXPECT_EQ(dialog.requests[0].filters[0].extensions, std::vector<std::string>{"png"});

  // Cancelled: the answer carries the token and no path.
  dialog.save_answer.reset();
  runner.state->shell_driver(SceneOutput{.commands = {shell_command::FileDialog{{"Save as", {}, {}, true, 9}}}});
  std::vector<std::pair<std::uint64_t, std::string>> answers;
  // The handler's list covers both rounds and may hold other kinds of event, so only dialog
  // answers are picked out. A missing path is written as "-", which tells it from an empty one.
  for (const SceneEvent& event : runner.handler->events) {
    if (event.kind == SceneEvent::Kind::FileDialogAnswer) answers.emplace_back(event.token, event.chosen_path.value_or("-"));
  }
  // The open dialog returned two paths and the scene got the first. The answers come in the order
  // of the requests.
  EXPECT_EQ(answers, (std::vector<std::pair<std::uint64_t, std::string>>{
                         {7, "/home/u/out.txt"}, {8, "/home/u/a.png"}, {9, "-"}}));
}

}  // namespace
}  // namespace morva::scene
