// A precompiled view in a real window (Xvfb, SwiftShader), clicked the way a person would through xdotool: the
// rows its data document seeds show as bars, a button whose action names a function of the package's script
// runs it once, a state toggle shows and hides a panel, and a navigation button over which the pointer is the
// hand opens a file page; a partial view mounts its card into a slot once however often it is clicked, and a broken
// partial changes nothing; text boxes show what is typed with a blinking caret, a text area wraps and follows
// Enter; an autoplay animation plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/url.h"
#include "morva-scene/tests/page_window_fixture.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/startup/app_loop_init.h"

namespace morva::scene {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::Box;
using testing::run;

constexpr const char* kTitle = "view-clicks-window-test";

std::string sized(int width, int height, const char* colour) {
  return R"("computed_style": {"width": {"length": {"px": )" + std::to_string(width) +
         R"(}}, "height": {"length": {"px": )" + std::to_string(height) + R"(}}, "background_color": ")" + colour +
         "\"}";
}

bool near(const std::array<unsigned char, 3>& pixel, int r, int g, int b) {
  return std::abs(pixel[0] - r) <= 8 && std::abs(pixel[1] - g) <= 8 && std::abs(pixel[2] - b) <= 8;
}

class ViewClicksWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ok()) << display_.error();
    ASSERT_FALSE(run("command -v xdotool").empty()) << "xdotool is not installed";
    base::env_set("HOME", dir_.path().string());
    base::env_set("MORVA_WINDOW_WIDTH", "400");
    base::env_set("MORVA_WINDOW_HEIGHT", "400");
    base::env_set("MORVA_WINDOW_TITLE", kTitle);
  }
  void TearDown() override {
    if (driver_.joinable()) driver_.join();
  }

  std::string write_package() {
    const std::string green = base::Url::from_file_path(
        dir_.write("green.html", "<!doctype html><html style='background:#008000'><body style='margin:0'></body></html>").string())->href();
    dir_.write("pkg/MORVA.MANIFEST.json", R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", )"
                                          R"("data": "d.json", "view": "v.plov", "logic": "logic/app.js"}})");
    dir_.write("pkg/logic/app.js", "globalThis.app = { hello() { console.info('hello from view'); } };");
    dir_.write("pkg/d.json", R"({"document_id": "app", "nodes": [
        {"node_id": "ITEMS", "kind": "table", "columns": ["name"], "rows": [["a"], ["b"], ["c"]]}],
        "bindings": [{"target": "ITEMS", "path": "state.items"}]})");
    dir_.write("pkg/v.plov", R"({"view_id": "main", "root": "root", "nodes": [
        {"id": "root", "type": "box", "children": ["list", "hello", "toggle", "nav", "panel"]},
        {"id": "list", "type": "box", "data_for": {"var": "item", "collection": "state.items"}, "children": ["bar"]},
        {"id": "bar", "type": "box", )" + sized(200, 20, "#884422") + R"(},
        {"id": "hello", "type": "button", "data-onclick": "js:app.hello", "attrs": {"html_id": "hello"}, )" +
                                       sized(120, 30, "#dddddd") + R"(},
        {"id": "toggle", "type": "button", "data-onclick": "state.open=!state.open", )" +
                                       sized(120, 30, "#cccccc") + R"(},
        {"id": "nav", "type": "button", "data-onclick": "navigate", "data-onclick-data": {"href": ")" + green +
                                       R"("}, )" + sized(120, 30, "#bbbbbb") + R"(},
        {"id": "panel", "type": "box", "data_if": "state.open", "attrs": {"visibility": "collapsed"}, )" +
                                       sized(100, 40, "#336699") + "}]}");
    return "ir://" + (dir_.path() / "pkg").string();
  }

  std::string write_partial_package() {
    dir_.write("parts/MORVA.MANIFEST.json",
               R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "d.json", "view": "v.plov"}})");
    dir_.write("parts/d.json", R"({"document_id": "app", "nodes": []})");
    dir_.write("parts/views/partials/card.plov", R"({"view_id": "card", "root": "card", "nodes": [
        {"id": "card", "type": "box", )" + sized(80, 30, "#22aa55") + "}]}");
    dir_.write("parts/views/partials/broken.plov", R"({"view_id": "card", "root": "gone", "nodes": []} x)");
    const auto mount = [](const char* partial) {
      return std::string(R"("data-onclick": "partial:mount", "data-onclick-data": {"slot_id": "slot", )") +
             R"("partial_url": "views/partials/)" + partial + R"(.plov"}, )";
    };
    dir_.write("parts/v.plov", R"({"view_id": "main", "root": "root", "nodes": [
        {"id": "root", "type": "box", "children": ["mount", "broken", "slot"]},
        {"id": "mount", "type": "button", )" + mount("card") + sized(120, 30, "#cccccc") + R"(},
        {"id": "broken", "type": "button", )" + mount("broken") + sized(120, 30, "#bbbbbb") + R"(},
        {"id": "slot", "type": "flex_container", "children": []}]})");
    return "ir://" + (dir_.path() / "parts").string();
  }

  // An input box with a placeholder, a password box and a text area, each 200 x 30 (the area 200 x 60) on white.
  std::string write_text_box_package() {
    dir_.write("boxes/MORVA.MANIFEST.json",
               R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "d.json", "view": "v.plov"}})");
    dir_.write("boxes/d.json", R"({"document_id": "app", "nodes": []})");
    dir_.write("boxes/v.plov", R"({"view_id": "main", "root": "root", "nodes": [
        {"id": "root", "type": "box", "children": ["name", "pw", "notes"]},
        {"id": "name", "type": "input_box", "attrs": {"placeholder": "Name"}, )" + sized(200, 30, "#ffffff") + R"(},
        {"id": "pw", "type": "input_box", "attrs": {"input_type": "password"}, )" + sized(200, 30, "#ffffff") + R"(},
        {"id": "notes", "type": "text_area", )" + sized(200, 60, "#ffffff") + "}]}");
    return "ir://" + (dir_.path() / "boxes").string();
  }

  // A black bar whose autoplay animation fades it in over 8 s, on the window's white: long enough that a loaded
  // machine, slow to show the view and take the pictures, still finds it midway.
  std::string write_fade_package() {
    dir_.write("fade/MORVA.MANIFEST.json",
               R"({"schema_version": "1.0.0", "entrypoint": {"id": "main", "data": "d.json", "view": "v.plov"}})");
    dir_.write("fade/d.json", R"({"document_id": "app", "nodes": []})");
    dir_.write("fade/v.plov", R"({"view_id": "main", "root": "root", "nodes": [
        {"id": "root", "type": "box", "children": ["bar"], "computed_style": {"background_color": "#ffffff"}},
        {"id": "bar", "type": "box", "computed_style": {"background_color": "#000000",
          "width": {"length": {"px": 200}}, "height": {"length": {"px": 40}},
          "animation": [["fade", 8, "linear", 0, 1, "normal", "none", "running"]]}}],
      "animations": {"fade": {"name": "fade", "keyframes": [{"offset": 0, "values": {"opacity": 0}},
        {"offset": 1, "values": {"opacity": 1}}]}}})");
    return "ir://" + (dir_.path() / "fade").string();
  }

  // What the text boxes hold, as the UI thread last saw them.
  std::string value_of(const std::string& id) {
    const std::lock_guard lock(mutex_);
    const auto found = values_.find(id);
    return found == values_.end() ? std::string("<none>") : found->second;
  }

  // The boxes of the view's nodes in window pixels, as the UI thread last saw them.
  std::optional<Box> box(const std::string& id) {
    const std::lock_guard lock(mutex_);
    const auto found = boxes_.find(id);
    return found == boxes_.end() ? std::nullopt : std::optional<Box>(found->second);
  }

  void watch(RunnerState& state) {
    const std::lock_guard lock(mutex_);
    ++passes_;
    page_shown_ = state.page != nullptr;
    if (!state.shown_view) return;
    hand_ = state.shown_view->scene.hand_cursor;
    for (const auto& [id, box] : state.shown_view->scene.input_box_states) values_[id] = box.value;
    for (const auto& [id, area] : state.shown_view->scene.text_area_states) values_[id] = area.value;
    focused_ = state.shown_view->scene.focused_widget ? state.shown_view->scene.focused_widget->first : "";

    const LoadedView& loaded = state.shown_view->loaded;
    nodes_ = loaded.package.view_documents.at(loaded.view_key).nodes.size();
    boxes_.clear();
    for (const auto& [id, laid] : state.shown_view->scene.view_layout_boxes) {
      boxes_[id] = Box{static_cast<int>(state.zone_layout.viewport.x + laid.x),
                       static_cast<int>(state.zone_layout.viewport.y + laid.y), static_cast<int>(laid.width),
                       static_cast<int>(laid.height)};
    }
  }

  // Clicks the box's centre and waits until the runner has handled the release (what the click changed is then
  // in the view, though a frame may still be on its way); whether it was handled in time.
  bool click(unsigned long window, const Box& at) {
    const uint64_t before = releases();
    run("xdotool mousemove --window " + std::to_string(window) + " " + at.centre() + " click 1");
    if (!testing::wait_for([&] { return releases() > before; })) return false;
    // Two passes of the watch after the release: what the click changed is what box() and value_of() answer.
    const uint64_t seen = passes();
    return testing::wait_for([&] { return passes() >= seen + 2; });
  }
  [[nodiscard]] uint64_t passes() {
    const std::lock_guard lock(mutex_);
    return passes_;
  }
  [[nodiscard]] uint64_t releases() const {
    const testing::ScriptedLoopDriver* driver = loop_driver_.load();
    return driver ? driver->button_releases() : 0;
  }

  // Waits until the pixel at the box's centre is near (or, with `near_it` false, away from) the colour.
  bool wait_for_pixel(unsigned long window, const Box& at, int r, int g, int b, bool near_it = true) {
    return testing::wait_for([&] {
      const auto shot = base::testing::screenshot_rgb(window);
      return shot && near(shot->pixel(at.cx(), at.cy()), r, g, b) == near_it;
    });
  }

  // Opens the window at `url` and, once it is up, runs `script` with the window's id on a thread of its own; the
  // loop's exit code and what the run printed.
  std::pair<int, std::string> run_window(const std::string& url,
                                         const std::function<void(unsigned long, const std::string&)>& script) {
    RunnerLaunch launch;
    launch.start_url = url;
    testing::FakeSceneHandlerFactory factory;
    auto app = app_loop_init(std::move(launch), factory);
    if (!app) {
      ADD_FAILURE() << app.error().render();
      return {-1, ""};
    }
    std::atomic<bool> done = false;
    ::testing::internal::CaptureStderr();
    const uint64_t presented_before = frames_presented();
    testing::ScriptedLoopDriver driver(*app->state, [&](RunnerState& state, Clock::duration since) {
      watch(state);
      // The view's first frame is drawn before a click: a click finds its target in the drawn frame's hit list.
      if (!driver_.joinable() && since > 800ms && frames_presented() > presented_before) {
        driver_ = std::thread([&] {
          const std::string id = run("xdotool search --sync --name '^" + std::string(kTitle) + "$' | head -1");
          const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
          if (window != 0) {
            run("xdotool windowfocus --sync " + id);
            script(window, id);
          }
          done = true;
        });
      }
      return !done;
    }, 120s);
    loop_driver_ = &driver;
    const int code = app->event_loop->run(driver);
    loop_driver_ = nullptr;
    if (driver_.joinable()) driver_.join();
    return {code, ::testing::internal::GetCapturedStderr()};
  }

  base::testing::XvfbDisplay display_;
  base::testing::TempDir dir_;
  std::thread driver_;
  std::atomic<testing::ScriptedLoopDriver*> loop_driver_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, Box> boxes_;
  std::map<std::string, std::string> values_;
  std::string focused_;
  bool hand_ = false;
  bool page_shown_ = false;
  std::size_t nodes_ = 0;
  uint64_t passes_ = 0;
};

TEST_F(ViewClicksWindowTest, RowsScriptClicksStateAndNavigationWorkInTheWindow) {
  int bars = 0;
  bool panel_shown = false;
  bool panel_hidden = false;
  bool hand = false;
  bool green = false;
  const auto [code, printed] = run_window(write_package(), [&](unsigned long window, const std::string& id) {
    const auto shot = base::testing::screenshot_rgb(window);
    for (const char* bar : {"bar__0", "bar__1", "bar__2"}) {
      if (const auto b = box(bar); shot && b && near(shot->pixel(b->cx(), b->cy()), 0x88, 0x44, 0x22)) ++bars;
    }
    if (const auto hello = box("hello")) click(window, *hello);
    if (const auto toggle = box("toggle")) {
      click(window, *toggle);
      (void)testing::wait_for([&] { return box("panel").has_value(); });
      const auto panel = box("panel");
      panel_shown = panel && wait_for_pixel(window, *panel, 0x33, 0x66, 0x99);
      click(window, *toggle);
      panel_hidden = panel && wait_for_pixel(window, *panel, 0x33, 0x66, 0x99, false);
    }
    if (const auto nav = box("nav")) {
      run("xdotool mousemove --window " + id + " " + std::to_string(nav->cx()) + " " + std::to_string(nav->cy() + 2));
      hand = testing::wait_for([&] {
        const std::lock_guard lock(mutex_);
        return hand_;
      });
      click(window, *nav);
      green = wait_for_pixel(window, Box{200, 300, 1, 1}, 0, 0x80, 0);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(bars, 3) << "three seeded rows are drawn as bars";
  std::size_t hellos = 0;
  for (std::size_t at = printed.find("[js:info] hello from view"); at != std::string::npos;
       at = printed.find("[js:info] hello from view", at + 1)) {
    ++hellos;
  }
  EXPECT_EQ(hellos, 1u) << printed;
  EXPECT_TRUE(panel_shown);
  EXPECT_TRUE(panel_hidden);
  EXPECT_TRUE(hand) << "the pointer over a navigation is the hand";
  EXPECT_TRUE(green) << "the file page is shown";
}

TEST_F(ViewClicksWindowTest, APartialViewShowsItsCardInTheSlotOnce) {
  bool card_shown = false;
  std::optional<Box> card;
  std::size_t after_one = 0;
  std::size_t after_two = 0;
  std::size_t after_broken = 0;
  bool card_kept = false;
  const auto [code, printed] = run_window(write_partial_package(), [&](unsigned long window, const std::string&) {
    const auto mount = box("mount");
    const auto broken = box("broken");
    if (!mount || !broken) return;
    const auto nodes = [&] {
      const std::lock_guard lock(mutex_);
      return nodes_;
    };
    click(window, *mount);
    (void)testing::wait_for([&] { return box("card").has_value(); });
    card = box("card");
    card_shown = card && wait_for_pixel(window, *card, 0x22, 0xaa, 0x55);
    after_one = nodes();
    click(window, *mount);
    after_two = nodes();
    click(window, *broken);
    after_broken = nodes();
    const auto kept = base::testing::screenshot_rgb(window);
    card_kept = card && kept && near(kept->pixel(card->cx(), card->cy()), 0x22, 0xaa, 0x55);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(card_shown) << printed;
  ASSERT_TRUE(card);
  EXPECT_EQ(card->width, 80);
  EXPECT_EQ(card->height, 30);
  EXPECT_EQ(after_one, 5u);
  EXPECT_EQ(after_two, 5u) << "a second mount replaces the first card";
  EXPECT_EQ(after_broken, 5u);
  EXPECT_TRUE(card_kept) << "a broken partial leaves the card";
  EXPECT_NE(printed.find("[partial:mount] failed to load cached partial: failed to parse cached partial view '"),
            std::string::npos)
      << printed;
}

// The pixels of a box darker than `limit` on every channel.
int dark_pixels(const base::testing::RgbImage& shot, const Box& box, int limit) {
  int count = 0;
  for (int y = box.y; y < box.y + box.height; ++y) {
    for (int x = box.x; x < box.x + box.width; ++x) {
      const auto pixel = shot.pixel(x, y);
      if (pixel[0] < limit && pixel[1] < limit && pixel[2] < limit) ++count;
    }
  }
  return count;
}

TEST_F(ViewClicksWindowTest, TextBoxesShowTheirPlaceholderWhatIsTypedAndABlinkingCaret) {
  int placeholder_grey = 0;
  int placeholder_dark = 0;
  std::vector<int> caret_phases;
  std::string typed;
  std::string homed;
  std::string password;
  std::string focused_after_notes;
  std::string notes_value;
  int second_before_typing = -1;
  int wrapped = 0;
  int third_before_enter = 0;
  int third_after_enter = 0;
  const auto [code, printed] = run_window(write_text_box_package(), [&](unsigned long window, const std::string& id) {
    const auto name = box("name");
    const auto pw = box("pw");
    if (!name || !pw) return;
    if (const auto shot = base::testing::screenshot_rgb(window)) {
      // "Name" at three fifths of black on white is grey: no pixel of it is near black.
      placeholder_grey = dark_pixels(*shot, *name, 200);
      placeholder_dark = dark_pixels(*shot, *name, 60);
    }
    // Snapshots 300 ms apart, at least four and up to sixteen, until `enough` says they show what was looked for:
    // a loaded machine may draw fewer frames than the caret blinks.
    const auto snapshots = [&](const std::function<void(const base::testing::RgbImage&)>& take,
                               const std::function<bool()>& enough) {
      for (int i = 0; i < 16 && (i < 4 || !enough()); ++i) {
        if (const auto shot = base::testing::screenshot_rgb(window)) take(*shot);
        std::this_thread::sleep_for(300ms);
      }
    };
    const auto holds = [&](const char* field, const std::string& value) {
      return testing::wait_for([&] { return value_of(field) == value; });
    };
    click(window, *name);
    run("xdotool type --window " + id + " --delay 80 hi");
    (void)holds("name", "hi");
    typed = value_of("name");
    snapshots([&](const base::testing::RgbImage& shot) { caret_phases.push_back(dark_pixels(shot, *name, 60)); },
              [&] {
                return !caret_phases.empty() &&
                       *std::min_element(caret_phases.begin(), caret_phases.end()) !=
                       *std::max_element(caret_phases.begin(), caret_phases.end());
              });
    run("xdotool key --window " + id + " Home");
    run("xdotool type --window " + id + " --delay 80 X");
    (void)holds("name", "Xhi");
    homed = value_of("name");
    click(window, *pw);
    run("xdotool type --window " + id + " --delay 80 ab");
    (void)holds("pw", "ab");
    password = value_of("pw");
    const auto notes = box("notes");
    if (!notes) return;
    click(window, *notes);
    (void)testing::wait_for([&] {
      const std::lock_guard lock(mutex_);
      return focused_ == "notes";
    });
    {
      const std::lock_guard lock(mutex_);
      focused_after_notes = focused_;
    }
    // Lines of 1.2 x 16 px: the second line's band, and the third's, where only the caret after Enter can be.
    const Box second{notes->x, notes->y + 21, notes->width, 16};
    const Box third{notes->x, notes->y + 40, notes->width, 16};
    if (const auto shot = base::testing::screenshot_rgb(window)) second_before_typing = dark_pixels(*shot, second, 100);
    run("xdotool type --window " + id + " --delay 40 'the quick brown fox jumps over'");
    (void)holds("notes", "the quick brown fox jumps over");
    snapshots(
        [&](const base::testing::RgbImage& shot) {
          wrapped = std::max(wrapped, dark_pixels(shot, second, 100));
          third_before_enter = std::max(third_before_enter, dark_pixels(shot, third, 100));
        },
        [&] { return wrapped > 0; });
    run("xdotool key --window " + id + " Return");
    (void)holds("notes", "the quick brown fox jumps over\n");
    notes_value = value_of("notes");
    snapshots(
        [&](const base::testing::RgbImage& shot) {
          third_after_enter = std::max(third_after_enter, dark_pixels(shot, third, 100));
        },
        [&] { return third_after_enter > 0; });
  });
  EXPECT_EQ(code, 0);
  EXPECT_GT(placeholder_grey, 0) << "the placeholder is drawn" << printed;
  EXPECT_EQ(placeholder_dark, 0) << "faded, not in the text colour";
  EXPECT_EQ(typed, "hi");
  ASSERT_EQ(caret_phases.size(), 4u);
  EXPECT_GT(*std::min_element(caret_phases.begin(), caret_phases.end()), 0) << "the typed text shows";
  EXPECT_NE(*std::min_element(caret_phases.begin(), caret_phases.end()),
            *std::max_element(caret_phases.begin(), caret_phases.end()))
      << "of four snapshots 300 ms apart one shows the caret and one does not";
  EXPECT_EQ(homed, "Xhi");
  EXPECT_EQ(password, "ab");
  EXPECT_EQ(focused_after_notes, "notes") << "a click on the text area after the password box focuses the area";
  EXPECT_EQ(notes_value, "the quick brown fox jumps over\n");
  EXPECT_EQ(second_before_typing, 0);
  EXPECT_GT(wrapped, 0) << "the long line wraps onto a second line";
  EXPECT_EQ(third_before_enter, 0) << "nothing is on the third line before Enter";
  EXPECT_GT(third_after_enter, 0) << "after Enter the caret blinks on the third line";
}

TEST_F(ViewClicksWindowTest, AnAutoplayFadeChangesTheNodesPixelOverASecond) {
  std::optional<std::array<unsigned char, 3>> early;
  std::optional<std::array<unsigned char, 3>> later;
  const auto [code, printed] = run_window(write_fade_package(), [&](unsigned long window, const std::string&) {
    const auto bar = box("bar");
    if (!bar) return;
    if (const auto shot = base::testing::screenshot_rgb(window)) early = shot->pixel(bar->cx(), bar->cy());
    std::this_thread::sleep_for(1s);
    if (const auto shot = base::testing::screenshot_rgb(window)) later = shot->pixel(bar->cx(), bar->cy());
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(early && later) << printed;
  // Fading in from white towards black: a second on, the bar is darker by about an eighth of the way (32 levels).
  EXPECT_GT((*early)[0], (*later)[0] + 15) << int((*early)[0]) << " then " << int((*later)[0]);
  EXPECT_GT((*later)[0], 0) << "the fade has not ended a second on";
}

}  // namespace
}  // namespace morva::scene
