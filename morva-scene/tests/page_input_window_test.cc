// The page's input in a real window (Xvfb, SwiftShader), driven the way a person would through xdotool: a click
// on a label checks its checkbox on screen, a click into a text input and typing put the text there, and Tab
// moves to the next control.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-base/url.h"
#include "morva-scene/window/app_loop_init.h"
#include "morva-web/layout/node_geometry.h"
#include "window_driver.h"

namespace morva::scene {

// Gives a key that had no symbol the keysym, as a keyboard layout with that character would: xdotool then presses
// that key instead of changing the keyboard mapping around each character it types (x11_spare_key.cc).
void bind_spare_key(unsigned long keysym);

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kTitle = "page-input-window-test";

// The output of a shell command, trimmed of its line break.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Where the element with the id sits in the window: its box in window pixels.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] std::string centre() const {
    return std::to_string(x + width / 2) + " " + std::to_string(y + height / 2);
  }
};
Box window_box(RunnerState& state, const char* id) {
  const auto document = state.page->document().borrow();
  const web::NodeGeometry& box = web::geometry(*document, document->id_index.at(id));
  return {static_cast<int>(state.zone_layout.viewport.x + box.x),
          static_cast<int>(state.zone_layout.viewport.y + box.y), static_cast<int>(box.width),
          static_cast<int>(box.height)};
}

// The pixels inside a box that differ clearly between two screenshots; -1 without both.
int changed_pixels(const std::optional<base::testing::RgbImage>& before,
                   const std::optional<base::testing::RgbImage>& after, const Box& box) {
  if (!before || !after) return -1;
  int changed = 0;
  for (int y = box.y; y < box.y + box.height && y < before->height && y < after->height; ++y) {
    for (int x = box.x; x < box.x + box.width && x < before->width && x < after->width; ++x) {
      const auto [r0, g0, b0] = before->pixel(x, y);
      const auto [r1, g1, b1] = after->pixel(x, y);
      if (std::abs(r0 - r1) + std::abs(g0 - g1) + std::abs(b0 - b1) > 60) ++changed;
    }
  }
  return changed;
}

class PageInputWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ok()) << display_.error();
    ASSERT_FALSE(run("command -v xdotool").empty()) << "xdotool is not installed";
    base::env_set("HOME", dir_.path().string());
    base::env_set("MORVA_WINDOW_WIDTH", "400");
    base::env_set("MORVA_WINDOW_HEIGHT", "300");
    base::env_set("MORVA_WINDOW_TITLE", kTitle);
  }
  void TearDown() override {
    if (driver_.joinable()) driver_.join();
  }

  // Runs the window over `html`; once the page shows, `start` (on the UI thread) hands the xdotool steps to a
  // thread of their own, and `watch` is called on every pass until that thread is done.
  int run_page(const std::string& html, std::function<std::function<void(unsigned long)>(RunnerState&)> start,
               const std::function<void(RunnerState&)>& watch) {
    RunnerLaunch launch;
    launch.start_url = base::Url::from_file_path(dir_.write("page.html", html).string())->href();
    testing::FakeSceneHandlerFactory factory;
    auto app = app_loop_init(std::move(launch), factory);
    if (!app) {
      ADD_FAILURE() << app.error().render();
      return -1;
    }
    std::atomic<bool> done = false;
    testing::ScriptedLoopDriver driver(*app->state, [&](RunnerState& state, Clock::duration since) {
      if (!driver_.joinable() && since > 500ms) {
        std::function<void(unsigned long)> steps = start(state);
        driver_ = std::thread([steps = std::move(steps), &done] {
          const std::string id = run(std::string("xdotool search --sync --name '^") + kTitle + "$' | head -1");
          const unsigned long window = std::strtoul(id.c_str(), nullptr, 10);
          if (window != 0) {
            run("xdotool windowfocus --sync " + id);
            steps(window);
          }
          done = true;
        });
      }
      watch(state);
      return !done;
    }, 40s);
    const int code = app->event_loop->run(driver);
    return code;
  }

  base::testing::XvfbDisplay display_;
  base::testing::TempDir dir_;
  std::thread driver_;
};

TEST_F(PageInputWindowTest, ClickingALabelChecksItsCheckboxOnScreen) {
  Box checkbox;
  std::atomic<int> changed = -1;
  bool checked = false;
  const int code = run_page(
      "<!doctype html><body style='margin:0;background:#fff'>"
      "<label id=l for=c style='display:block;width:200px;height:40px;background:#eee'>Agree</label>"
      "<input type=checkbox id=c style='display:block;width:40px;height:40px;margin:10px'></body>",
      [&](RunnerState& state) {
        const Box label = window_box(state, "l");
        checkbox = window_box(state, "c");
        return [&, label](unsigned long window) {
          const std::optional<base::testing::RgbImage> before = base::testing::screenshot_rgb(window);
          run("xdotool mousemove --window " + std::to_string(window) + " " + label.centre() + " click 1");
          std::this_thread::sleep_for(800ms);
          changed = changed_pixels(before, base::testing::screenshot_rgb(window), checkbox);
        };
      },
      [&](RunnerState& state) {
        checked = state.page->form_controls().borrow()->is_checked(state.page->document().borrow()->id_index.at("c"));
      });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(checked);
  EXPECT_GT(changed, 20) << "the checked box is drawn";
}

TEST_F(PageInputWindowTest, TypingIntoAClickedInputPutsTheTextThereAndTabMovesToTheNextControl) {
  std::string value;
  std::string focused;
  const int code = run_page(
      "<!doctype html><body style='margin:0'>"
      "<input id=t style='display:block;width:300px;height:30px'>"
      "<input id=u style='display:block;width:300px;height:30px'></body>",
      [&](RunnerState& state) {
        const Box field = window_box(state, "t");
        return [field](unsigned long window) {
          // Bound while the window's connection is open: a server whose last client leaves forgets the binding.
          bind_spare_key(0xe9);  // é
          run("xdotool mousemove --window " + std::to_string(window) + " " + field.centre() + " click 1");
          std::this_thread::sleep_for(300ms);
          run("xdotool type --delay 40 'h\xC3\xA9llo'");
          std::this_thread::sleep_for(300ms);
          run("xdotool key Tab");
          std::this_thread::sleep_for(300ms);
        };
      },
      [&](RunnerState& state) {
        const auto document = state.page->document().borrow();
        value = std::string(
            state.page->form_controls().borrow()->value(document->id_index.at("t")).value_or(""));
        const std::optional<web::NodeId> node = state.page->input().focus.borrow()->focused;
        focused.clear();
        for (const char* id : {"t", "u"}) {
          if (node == document->id_index.at(id)) focused = id;
        }
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, "h\xC3\xA9llo");
  EXPECT_EQ(focused, "u");
}

}  // namespace
}  // namespace morva::scene
