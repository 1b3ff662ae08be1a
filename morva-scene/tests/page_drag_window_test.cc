// Drags in a real window (Xvfb, SwiftShader): another program's drag, played by an XDND source of the test's own,
// carries a file and text onto a page; xdotool drags a draggable box onto a drop zone, with its ghost under the
// pointer on the way; touchpad pinch samples reach the page as a control-modified wheel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "morva-base/url.h"
#include "page_window_fixture.h"
#include "platform/x11_input/touchpad_sample.h"

// X11 last: its macros would rewrite the names of the headers above.
#include "platform/x11_input/testing/xdnd_source.h"

namespace morva::scene {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kTitle = "page-drag-window-test";

using testing::Box;
using testing::run;
using testing::window_box;

// Finds the body through the id index, so a test page must declare `<body id=page>`. A missing
// body and an unset attribute both give an empty string, which to the assertions looks the same as
// an event that never fired.
std::string body_attribute(RunnerState& state, const char* name) {
  const auto document = state.page->document().borrow();
  const auto found = document->id_index.find("page");
  if (found == document->id_index.end()) return {};
  const web::ViewNode* body = document->node(found->second);
  const std::optional<std::string_view> value = body ? body->attributes.get(name) : std::nullopt;
  // The view points into the borrowed document, so the value is copied out before the borrow ends
  // at return.
  return value ? std::string(*value) : std::string();
}

class PageDragWindowTest : public testing::PageWindowTest {
 protected:
  PageDragWindowTest() : PageWindowTest(kTitle) {}
};

// Pumps the source until `done` holds or about three seconds pass.
bool pump_until(platform::testing::XdndSource& source, const std::function<bool()>& done) {
  for (int i = 0; i < 300; ++i) {
    source.pump();
    if (done()) return true;
    usleep(10000);
  }
  // Callers ignore this result. After a timeout they store whatever the source last received, and
  // the assertions on those replies report the failure.
  return false;
}

// Listeners leave what they saw in attributes on the body. The last callback copies these into
// locals while it has the runner state, and the assertions run once run_page has returned.
TEST_F(PageDragWindowTest, AFileAndTextDraggedInFromAnotherProgramReachTheListenersAndTheDrop) {
  // The space in the name needs escaping inside the file URL and must be a plain space again in
  // the name the drop listener reads.
  const std::string file = dir_.write("notes one.txt", "file bytes").string();
  std::string entered, over, dropped, during;
  std::optional<platform::testing::XdndSource::StatusReply> before_choice, after_choice;
  std::optional<platform::testing::XdndSource::FinishedReply> finished;
  // The dragover listener checks data-accept before it sets it. The first dragover is therefore
  // left unaccepted and later ones are accepted with a copy effect, which makes the two status
  // replies differ.
  const int code = run_page(
      "<!doctype html><body id=page style='margin:0'>"
      "<div id=zone style='width:300px;height:200px;background:#eee'></div><script>"
      "var z = document.getElementById('zone'), b = document.body;"
      "z.addEventListener('dragenter', function (e) { b.setAttribute('data-enter', e.dataTransfer.types.join(',')); });"
      "z.addEventListener('dragover', function (e) {"
      "  b.setAttribute('data-over', String(Number(b.getAttribute('data-over') || 0) + 1));"
      "  b.setAttribute('data-during', JSON.stringify([e.dataTransfer.getData('text/plain'), e.dataTransfer.files.length]));"
      "  if (b.getAttribute('data-accept') === 'yes') { e.preventDefault(); e.dataTransfer.dropEffect = 'copy'; }"
      "  b.setAttribute('data-accept', 'yes'); });"
      "z.addEventListener('drop', function (e) { e.preventDefault();"
      "  var f = e.dataTransfer.files[0], t = e.dataTransfer.getData('text/plain');"
      "  f.text().then(function (bytes) { b.setAttribute('data-drop', f.name + '|' + bytes + '|' + t); }); });"
      "</script></body>",
      [&](RunnerState& state) {
        const Box zone = window_box(state, "zone");
        // The zone is captured by value because it is a local of the enclosing callback, which has
        // returned by the time this lambda runs. The references reach locals of the test, which
        // outlive the run.
        return [&, zone](unsigned long window) {
          platform::testing::XdndSource source;
          // Returning here leaves the reply optionals empty, so the test fails on its assertions
          // instead of passing without a drag.
          if (!source.ok()) return;
          // A uri-list may hold comment lines starting with #, and its lines end in CRLF. The
          // parser has to skip the first line, since the page takes files[0] as the dragged file.
          source.offer({{"text/uri-list", "# from the file manager\r\n" +
                                              base::Url::from_file_path(file)->href() + "\r\n"},
                        {"text/plain", "dragged words"}});
          int root_x = 0, root_y = 0;
          Window child = 0;
          // XDND positions are given in root window coordinates, while the zone's box is relative
          // to the page window.
          XTranslateCoordinates(source.display(), window, DefaultRootWindow(source.display()), zone.cx(), zone.cy(),
                                &root_x, &root_y, &child);
          // The first step: the page has not chosen a drop effect yet, the source is told it cannot drop.
          source.move(window, root_x, root_y);
          // last_status holds just the newest reply, so each one is awaited and copied before the
          // next move can replace it.
          pump_until(source, [&] { return source.statuses >= 1; });
          before_choice = source.last_status;
          // A small step that stays inside the 300 by 200 zone. It causes a second dragover, which
          // finds data-accept set and calls preventDefault.
          source.move(window, root_x + 5, root_y + 3);
          pump_until(source, [&] { return source.statuses >= 2; });
          after_choice = source.last_status;
          source.drop();
          pump_until(source, [&] { return source.finished.has_value(); });
          finished = source.finished;
          // The drop listener writes data-drop only when the promise from f.text() resolves, and
          // the finished reply does not wait for that to be visible here. Without the pause the
          // attribute could be read too early.
          std::this_thread::sleep_for(500ms);
        };
      },
      [&](RunnerState& state) {
        entered = body_attribute(state, "data-enter");
        over = body_attribute(state, "data-over");
        during = body_attribute(state, "data-during");
        dropped = body_attribute(state, "data-drop");
      });
  EXPECT_EQ(code, 0);
  // The uri-list is presented as Files, not under its own MIME type, and comes after the text
  // although it was offered first.
  EXPECT_EQ(entered, "text/plain,Files");
  // One dragover for each of the two positions is the minimum; repeated ones are allowed. An empty
  // string converts to 0 and fails.
  EXPECT_GE(std::atoi(over.c_str()), 2);
  // Protected while it moves: no text, no files.
  EXPECT_EQ(during, "[\"\",0]");
  ASSERT_TRUE(before_choice && after_choice);
  EXPECT_FALSE(before_choice->accepts);
  EXPECT_TRUE(after_choice->accepts);
  EXPECT_EQ(after_choice->action, "XdndActionCopy");  // the source shows the copy cursor
  ASSERT_TRUE(finished);
  EXPECT_TRUE(finished->accepted);
  EXPECT_EQ(dropped, "notes one.txt|file bytes|dragged words");
}

TEST_F(PageDragWindowTest, ADraggedBoxDropsOnAZoneThatAcceptsItWithItsGhostUnderThePointer) {
  std::string events;
  // Stays -1 if no screenshot could be taken, which a failure message then tells apart from 0, a
  // screenshot without red pixels.
  std::atomic<int> ghost_red = -1;
  const int code = run_page(
      "<!doctype html><body id=page style='margin:0;background:#fff'>"
      "<div id=box draggable=true style='width:60px;height:40px;background:#f00'></div>"
      "<div style='height:80px'></div>"
      "<div id=zone style='width:200px;height:80px;background:#ccf'></div><script>"
      "var z = document.getElementById('zone'), x = document.getElementById('box'), b = document.body;"
      "function note(t) { b.setAttribute('data-events', (b.getAttribute('data-events') || '') + t + ';'); }"
      "z.addEventListener('dragover', function (e) { e.preventDefault(); });"
      "z.addEventListener('drop', function (e) { e.preventDefault(); note('drop'); });"
      "x.addEventListener('dragend', function () { note('dragend'); });"
      "</script></body>",
      [&](RunnerState& state) {
        const Box box = window_box(state, "box");
        const Box zone = window_box(state, "zone");
        return [&, box, zone](unsigned long window) {
          const std::string w = std::to_string(window);
          run("xdotool mousemove --window " + w + " " + std::to_string(box.cx()) + " " + std::to_string(box.cy()) +
              " mousedown 1");
          std::this_thread::sleep_for(200ms);
          // Off the box, over the white page: what is red under the pointer there is the ghost.
          const int gx = box.cx() + 150;
          const int gy = box.cy() + 20;
          // The steps end exactly on the sampled point: 30 * 5 = 150 and 4 * 5 = 20 from the box's
          // center.
          for (int step = 1; step <= 5; ++step) {
            run("xdotool mousemove --window " + w + " " + std::to_string(box.cx() + 30 * step) + " " +
                std::to_string(box.cy() + 4 * step));
            std::this_thread::sleep_for(60ms);
          }
          std::this_thread::sleep_for(400ms);
          if (const auto shot = base::testing::screenshot_rgb(window)) {
            // Samples 17 by 17 = 289 pixels around the pointer, of which more than 100 must be
            // red. The box was grabbed at its center, so a 60 by 40 ghost held there covers the
            // whole square.
            int red = 0;
            for (int y = gy - 8; y <= gy + 8; ++y) {
              for (int x = gx - 8; x <= gx + 8; ++x) {
                const auto [r, g, b] = shot->pixel(x, y);
                // The limit of 120 on green and blue admits a translucent ghost: red at 60%
                // opacity over white gives 102. Plain white gives 255 and is not counted.
                if (r > 200 && g < 120 && b < 120) ++red;
              }
            }
            ghost_red = red;
          }
          // The button stays down for this move, so the zone can receive a dragover and accept it
          // before the release. An unaccepted zone would get no drop event.
          run("xdotool mousemove --window " + w + " " + std::to_string(zone.cx()) + " " + std::to_string(zone.cy()));
          std::this_thread::sleep_for(200ms);
          run("xdotool mousemove --window " + w + " " + std::to_string(zone.cx() + 4) + " " +
              std::to_string(zone.cy() + 2) + " mouseup 1");
          std::this_thread::sleep_for(600ms);
        };
      },
      [&](RunnerState& state) { events = body_attribute(state, "data-events"); });
  EXPECT_EQ(code, 0);
  // note() appends, so this checks the order as well as the presence of both events: the target's
  // drop precedes the source's dragend.
  EXPECT_EQ(events, "drop;dragend;");
  EXPECT_GT(ghost_red, 100) << "the ghost follows the pointer";
}

TEST_F(PageDragWindowTest, TouchpadPinchSamplesReachThePageAsAControlWheel) {
  std::string wheel;
  const int code = run_page(
      "<!doctype html><body id=page style='margin:0'><div style='height:200px'></div><script>"
      "window.addEventListener('wheel', function (e) {"
      "  document.body.setAttribute('data-wheel', (e.ctrlKey ? 'ctrl ' : '') + e.deltaY.toFixed(2)); });"
      "</script></body>",
      [&](RunnerState& state) {
        // The samples are applied straight to the runner state, with no touchpad device involved.
        // The driver returned below only gives the page time to handle them.
        state.apply_touchpad_sample({platform::TouchpadSample::Kind::Contact, 0, 0, 0, 50, 50});
        state.apply_touchpad_sample({platform::TouchpadSample::Kind::Pinch, 0, 0, 0.25, 50, 50});
        return [](unsigned long) { std::this_thread::sleep_for(300ms); };
      },
      [&](RunnerState& state) { wheel = body_attribute(state, "data-wheel"); });
  EXPECT_EQ(code, 0);
  // One string checks both the modifier and the amount. The value equals -100 * ln(1 + 0.25)
  // rounded to two decimals.
  EXPECT_EQ(wheel, "ctrl -22.31");
}

}  // namespace
}  // namespace morva::scene
