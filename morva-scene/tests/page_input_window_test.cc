// The page's input in a real window (Xvfb, SwiftShader), driven the way a person would through xdotool: a click
// on a label checks its checkbox on screen, a click into a text input and typing put the text there, Tab moves
// to the next control, and a click on a button runs the page script's listener, whose change is committed and
// drawn; hover paints :hover styles, the wheel scrolls the page or the element under the pointer, a drag selects
// text that ctrl+c copies, and editing keys cut part of a field's text. The page's clipboard reads need a recent
// click in a focused window, and its hit list comes from the frame drawn.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "page_window_fixture.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {

// Gives a key that had no symbol the keysym, as a keyboard layout with that character would: xdotool then presses
// that key instead of changing the keyboard mapping around each character it types (x11_spare_key.cc).
void bind_spare_key(unsigned long keysym);

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kTitle = "page-input-window-test";

using testing::Box;
using testing::run;
using testing::wait_for;
using testing::window_box;

// The pixels inside a box that differ clearly between two screenshots; -1 without both.
int changed_pixels(const std::optional<base::testing::RgbImage>& before,
                   const std::optional<base::testing::RgbImage>& after, const Box& box) {
  // -1 differs from 0, which means both pictures exist and agree. The waits below ask for more
  // than some positive count, so a failed screenshot simply makes them try again.
  if (!before || !after) return -1;
  int changed = 0;
  // The box is also cut off at the lower and right edges of both images, so a box reaching past a
  // screenshot reads no pixel outside it.
  for (int y = box.y; y < box.y + box.height && y < before->height && y < after->height; ++y) {
    for (int x = box.x; x < box.x + box.width && x < before->width && x < after->width; ++x) {
      const auto [r0, g0, b0] = before->pixel(x, y);
      const auto [r1, g1, b1] = after->pixel(x, y);
      // The three channel differences are added up. White against #eee gives 3 × 17 = 51 and does
      // not count; white against #08a gives 255 + 119 + 85 = 459 and does.
      if (std::abs(r0 - r1) + std::abs(g0 - g1) + std::abs(b0 - b1) > 60) ++changed;
    }
  }
  return changed;
}

// Drags across the text in `text` as a person would, then presses ctrl+c.
void select_and_copy(unsigned long window, const Box& text) {
  const std::string w = std::to_string(window);
  const int y = text.y + text.height / 2;
  // The press lands one pixel inside the left edge, at mid height, so the selection starts before
  // the first letter.
  run("xdotool mousemove --window " + w + " " + std::to_string(text.x + 1) + " " + std::to_string(y) + " mousedown 1");
  std::this_thread::sleep_for(100ms);
  run("xdotool mousemove --window " + w + " " + std::to_string(text.x + text.width - 2) + " " + std::to_string(y));
  std::this_thread::sleep_for(100ms);
  // The button is released 300 pixels right of the start on the same row. That is past the end of
  // "Hello world" at 20px, whose eleven letters need less, so the whole text is covered.
  run("xdotool mousemove --window " + w + " " + std::to_string(text.x + 300) + " " + std::to_string(y) +
      " mouseup 1");
  std::this_thread::sleep_for(300ms);
  // Sent without a window, so the key goes to whichever window holds the keyboard focus. The click
  // that began the drag has to have reached the page's window first.
  run("xdotool key ctrl+c");
}

class PageInputWindowTest : public testing::PageWindowTest {
 protected:
  PageInputWindowTest() : PageWindowTest(kTitle) {}
};

TEST_F(PageInputWindowTest, ClickingALabelChecksItsCheckboxOnScreen) {
  Box checkbox;
  std::atomic<int> changed = -1;
  std::atomic<bool> checked = false;
  // The tests here share one shape. The first callback measures boxes and returns the driver,
  // which gets the window id and sends the input; the second copies page state into the test's
  // variables. The driver waits on values the second callback sets, so the ones they share are
  // atomic.
  const int code = run_page(
      "<!doctype html><body style='margin:0;background:#fff'>"
      "<label id=l for=c style='display:block;width:200px;height:40px;background:#eee'>Agree</label>"
      "<input type=checkbox id=c style='display:block;width:40px;height:40px;margin:10px'></body>",
      [&](RunnerState& state) {
        const Box label = window_box(state, "l");
        checkbox = window_box(state, "c");
        // `label` is a local of this callback and is gone when the driver runs, so it is copied.
        // `checkbox` belongs to the test body and may be captured by reference.
        return [&, label](unsigned long window) {
          // Must be taken before the click; otherwise the checked box could already be in the
          // reference picture.
          const std::optional<base::testing::RgbImage> before = base::testing::screenshot_rgb(window);
          run("xdotool mousemove --window " + std::to_string(window) + " " + label.centre() + " click 1");
          // If the state never changes, the driver gives up here and `changed` stays -1, so the
          // final expectations fail instead of the test hanging.
          if (!wait_for([&] { return checked.load(); })) return;
          (void)wait_for([&] {
            // The page's state changes before the new frame is on screen, so screenshots are
            // repeated until the difference shows.
            changed = changed_pixels(before, base::testing::screenshot_rgb(window), checkbox);
            return changed > 20;
          });
        };
      },
      [&](RunnerState& state) {
        // Read from the form controls, not the picture. The click went to the label, so a true
        // value shows that the label passed it on.
        checked = state.page->form_controls().borrow()->is_checked(state.page->document().borrow()->id_index.at("c"));
      });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(checked);
  EXPECT_GT(changed, 20) << "the checked box is drawn";
}

TEST_F(PageInputWindowTest, TypingIntoAClickedInputPutsTheTextThereAndTabMovesToTheNextControl) {
  std::string value;
  std::string focused;
  std::atomic<bool> typed = false;
  // First letter of the focused input's id, or 0 when neither has the focus: a form of `focused`
  // that the driver can read while the page runs.
  std::atomic<char> focus = 0;
  const int code = run_page(
      "<!doctype html><body style='margin:0'>"
      "<input id=t style='display:block;width:300px;height:30px'>"
      "<input id=u style='display:block;width:300px;height:30px'></body>",
      [&](RunnerState& state) {
        const Box field = window_box(state, "t");
        return [&, field](unsigned long window) {
          // Bound while the window's connection is open: a server whose last client leaves forgets the binding.
          bind_spare_key(0xe9);  // é
          run("xdotool mousemove --window " + std::to_string(window) + " " + field.centre() + " click 1");
          // Typing before the input has the focus would lose the first characters.
          if (!wait_for([&] { return focus == 't'; })) return;
          // The two escaped bytes are é in UTF-8. The escape ends after A9 because `l` is not a
          // hex digit.
          run("xdotool type --delay 40 'h\xC3\xA9llo'");
          // Tab waits for the complete text; sent earlier, it could move the focus while
          // characters were still on their way, and the rest would land in the second input.
          if (!wait_for([&] { return typed.load(); })) return;
          run("xdotool key Tab");
          (void)wait_for([&] { return focus == 'u'; });
        };
      },
      [&](RunnerState& state) {
        const auto document = state.page->document().borrow();
        value = std::string(
            state.page->form_controls().borrow()->value(document->id_index.at("t")).value_or(""));
        const std::optional<web::NodeId> node = state.page->input().focus.borrow()->focused;
        // Cleared on every call so that a lost focus shows as empty instead of leaving the
        // previous id.
        focused.clear();
        for (const char* id : {"t", "u"}) {
          // With nothing focused `node` is empty, and an empty optional equals no id.
          if (node == document->id_index.at(id)) focused = id;
        }
        // True just for the exact text, so a partly typed value keeps the driver waiting.
        typed = value == "h\xC3\xA9llo";
        focus = focused.empty() ? 0 : focused[0];
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, "h\xC3\xA9llo");
  EXPECT_EQ(focused, "u");
}

TEST_F(PageInputWindowTest, ClickingAButtonRunsItsScriptListenerAndTheChangeIsCommittedAndDrawn) {
  Box button;
  Box backdrop;
  std::atomic<int> changed = -1;
  std::string clicked;
  std::atomic<bool> listened = false;
  // The listener writes 'yes' only for a trusted event whose target is the button, and 'wrong'
  // otherwise. The attribute thus tells both that the listener ran and that it saw the right
  // event.
  const int code = run_page(
      "<!doctype html><style>body[data-clicked=yes] #backdrop { background: #08a }</style>"
      "<body id=page style='margin:0;background:#fff'>"
      "<button id=b style='display:block;width:120px;height:40px;margin:20px'>Press</button>"
      "<div id=backdrop style='width:200px;height:60px'></div>"
      "<script>document.getElementById('b').addEventListener('click', function (e) {"
      "  document.body.setAttribute('data-clicked', e.isTrusted && e.target.id === 'b' ? 'yes' : 'wrong'); });"
      "</script></body>",
      [&](RunnerState& state) {
        button = window_box(state, "b");
        backdrop = window_box(state, "backdrop");
        return [&](unsigned long window) {
          const std::optional<base::testing::RgbImage> before = base::testing::screenshot_rgb(window);
          run("xdotool mousemove --window " + std::to_string(window) + " " + button.centre() + " click 1");
          if (!wait_for([&] { return listened.load(); })) return;
          (void)wait_for([&] {
            changed = changed_pixels(before, base::testing::screenshot_rgb(window), backdrop);
            // For 200 × 60 pixels the bound is 12000 × 9 / 10 = 10800, so a partly repainted
            // backdrop does not pass.
            return changed > backdrop.width * backdrop.height * 9 / 10;
          });
        };
      },
      [&](RunnerState& state) {
        const auto document = state.page->document().borrow();
        const web::ViewNode* body = document->node(document->id_index.at("page"));
        const std::optional<std::string_view> value = body ? body->attributes.get("data-clicked") : std::nullopt;
        clicked = value ? std::string(*value) : "";
        // Any value ends the wait, 'wrong' included. A bad event then fails on the comparison with
        // "yes" below and not through a timeout.
        listened = !clicked.empty();
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(clicked, "yes");
  // The rule the body's new attribute matches is restyled and painted: the whole backdrop takes its background.
  EXPECT_GT(changed, backdrop.width * backdrop.height * 9 / 10);
}

// The reddish pixels inside a box of a screenshot; -1 without one.
int red_pixels(const std::optional<base::testing::RgbImage>& image, const Box& box) {
  if (!image) return -1;
  int red = 0;
  for (int y = box.y; y < box.y + box.height && y < image->height; ++y) {
    for (int x = box.x; x < box.x + box.width && x < image->width; ++x) {
      const auto [r, g, b] = image->pixel(x, y);
      // Pure red (255, 0, 0) counts; the box's resting blue (0, 0, 255) and the white page do not,
      // so the count before hovering should be exactly 0.
      if (r > 200 && g < 60 && b < 60) ++red;
    }
  }
  return red;
}

TEST_F(PageInputWindowTest, HoveringABoxPaintsItsHoverStyle) {
  Box box;
  std::atomic<int> before = -1;
  std::atomic<int> after = -1;
  const int code = run_page(
      "<!doctype html><style>#h{background:#00f}#h:hover{background:red}</style>"
      "<body style='margin:0;background:#fff'><div id=h style='width:200px;height:100px'></div></body>",
      [&](RunnerState& state) {
        box = window_box(state, "h");
        return [&](unsigned long window) {
          // The pointer is parked outside the 200 × 100 box first. Wherever it was before the
          // test, the first picture then shows the box without its hover style.
          run("xdotool mousemove --window " + std::to_string(window) + " 300 250");
          std::this_thread::sleep_for(300ms);
          // Expected to be 0, so a missing screenshot, which gives -1, fails the test as well.
          before = red_pixels(base::testing::screenshot_rgb(window), box);
          run("xdotool mousemove --window " + std::to_string(window) + " " + box.centre());
          (void)wait_for([&] {
            // This test has no page state to wait for; the repeated screenshot is its sole signal.
            after = red_pixels(base::testing::screenshot_rgb(window), box);
            return after > box.width * box.height / 2;
          });
        };
      },
      [](RunnerState&) {});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, box.width * box.height / 2) << "the hovered box is red";
}

TEST_F(PageInputWindowTest, AWheelNotchScrollsThePageAndOverAScrollableDivTheDiv) {
  Box scroller;
  // `page_target`, `div_offset` and `page_after_div` are snapshots the driver takes at chosen
  // moments, while `page_y` and `div_y` follow the page. All start at -1, so neither the wait for
  // a value above 0 nor the one for exactly 0 can succeed before the page has reported.
  std::atomic<float> page_target = -1;
  std::atomic<float> div_offset = -1;
  std::atomic<float> page_after_div = -1;
  std::atomic<float> page_y = -1;
  std::atomic<float> div_y = -1;
  const int code = run_page(
      "<!doctype html><body style='margin:0'>"
      "<div id=s style='width:200px;height:100px;overflow:auto'><div style='height:1000px;background:#eee'></div>"
      "</div><div style='height:3000px;background:#ddd'></div></body>",
      [&](RunnerState& state) {
        scroller = window_box(state, "s");
        return [&](unsigned long window) {
          // Button 5 is a wheel notch down in X and button 4 one up. The point (300, 200) lies
          // outside the 200 × 100 div, so this notch belongs to the page.
          run("xdotool mousemove --window " + std::to_string(window) + " 300 200 click 5");
          (void)wait_for([&] { return page_y > 0; });
          std::this_thread::sleep_for(300ms);  // a second notch would show as a larger target
          page_target = page_y.load();
          // Back to the top, then one notch over the div.
          run("xdotool mousemove --window " + std::to_string(window) + " 300 200 click 4");
          // The page must be back at 0 before the div is tried, as `scroller` was measured with
          // the page unscrolled and a leftover offset would also spoil `page_after_div`.
          if (!wait_for([&] { return page_y == 0; })) return;
          run("xdotool mousemove --window " + std::to_string(window) + " " + scroller.centre() + " click 5");
          (void)wait_for([&] { return div_y > 0; });
          std::this_thread::sleep_for(300ms);  // the page would have moved by now had it taken the notch too
          div_offset = div_y.load();
          page_after_div = page_y.load();
        };
      },
      [&](RunnerState& state) {
        page_y = state.content_scroll().target_y;
        const std::string key = std::to_string(state.page->document().borrow()->id_index.at("s"));
        // Scroll states are keyed by the node id as decimal text. A view without an entry is taken
        // as not scrolled, at 0.
        const auto found = state.web_frame.registry.view_scroll_states.find(key);
        div_y = found == state.web_frame.registry.view_scroll_states.end() ? 0 : found->second.state.offset_y;
      });
  EXPECT_EQ(code, 0);
  // One notch moves the target by 100; two would give 200, far outside the tolerance.
  EXPECT_NEAR(page_target, 100, 0.5);
  EXPECT_NEAR(div_offset, 100, 0.5);
  EXPECT_NEAR(page_after_div, 0, 0.5);  // the div took the notch
}

TEST_F(PageInputWindowTest, DraggingOverTextSelectsItAndControlCCopiesIt) {
  std::string copied;
  std::atomic<bool> copy_sent = false;
  std::atomic<bool> copy_read = false;
  const int code = run_page(
      "<!doctype html><body style='margin:0'><p id=p style='margin:10px;font-size:20px'>Hello world</p>"
      "<div style='height:100px'></div></body>",
      [&](RunnerState& state) {
        const Box text = window_box(state, "p");
        return [&, text](unsigned long window) {
          select_and_copy(window, text);
          // Set after ctrl+c has been sent, so the other callback does not pick up whatever the
          // clipboard held before.
          copy_sent = true;
          (void)wait_for([&] { return copy_read.load(); });
        };
      },
      [&](RunnerState&) {
        // The read is repeated on later calls until it yields text, and the first non-empty text
        // is kept. A failed read counts as empty and is tried again.
        if (copy_sent && copied.empty()) copied = zog::text::system_clipboard().read_text().value_or("");
        copy_read = !copied.empty();
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(copied, "Hello world");
}

// A copy whose listener cancels it leaves the clipboard as it was: the X selection read back after ctrl+c is the
// test's own text.
TEST_F(PageInputWindowTest, ACanceledCopyLeavesTheClipboardAsItWas) {
  std::string copied;
  std::atomic<bool> copy_sent = false;
  std::atomic<bool> copy_read = false;
  const int code = run_page(
      "<!doctype html><body id=page style='margin:0'><p id=p style='margin:10px;font-size:20px'>Hello world</p>"
      "<script>document.addEventListener('copy', function (e) { e.preventDefault();"
      " document.body.setAttribute('data-copied', '1'); });</script></body>",
      [&](RunnerState& state) {
        const Box text = window_box(state, "p");
        // Known text goes in before the drag. With an empty clipboard the wait for `copy_read`
        // could never end well, and an untouched clipboard could not be recognised.
        EXPECT_TRUE(zog::text::system_clipboard().write_text("put by the test"));
        return [&, text](unsigned long window) {
          select_and_copy(window, text);
          copy_sent = true;
          (void)wait_for([&] { return copy_read.load(); });
        };
      },
      [&](RunnerState& state) {
        const auto document = state.page->document().borrow();
        const bool listened = document->node(document->id_index.at("page"))->attributes.get("data-copied").has_value();
        // The listener's mark is required as well as the key press. Without it the test's own text
        // could be read before the copy event had been handled, and the test would pass without
        // having checked anything.
        if (copy_sent && listened && copied.empty()) copied = zog::text::system_clipboard().read_text().value_or("");
        copy_read = !copied.empty();
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(copied, "put by the test");
}

TEST_F(PageInputWindowTest, BackspaceLeftShiftHomeAndCutLeaveTheRestInTheField) {
  std::string value;
  std::string copied;
  std::atomic<bool> cut_sent = false;
  std::atomic<bool> focused = false;
  std::atomic<bool> cut_read = false;
  const int code = run_page(
      "<!doctype html><body style='margin:0'><input id=t value=abc style='display:block;width:300px;height:30px'>"
      "</body>",
      [&](RunnerState& state) {
        const Box field = window_box(state, "t");
        return [&, field](unsigned long window) {
          // Five pixels inside the right edge, well past the short value, so the caret lands after
          // the "c".
          run("xdotool mousemove --window " + std::to_string(window) + " " +
              std::to_string(field.x + field.width - 5) + " " + std::to_string(field.y + field.height / 2) +
              " click 1");
          if (!wait_for([&] { return focused.load(); })) return;
          // From "abc" with the caret at the end: BackSpace leaves "ab", Left puts the caret
          // between the two letters, shift+Home selects "a", and ctrl+x removes it to the
          // clipboard, leaving "b".
          for (const char* key : {"BackSpace", "Left", "shift+Home", "ctrl+x"}) {
            run(std::string("xdotool key ") + key);
            // The keys depend on each other's result, so they are spaced out and not sent in one
            // burst.
            std::this_thread::sleep_for(200ms);
          }
          cut_sent = true;
          (void)wait_for([&] { return cut_read.load(); });
        };
      },
      [&](RunnerState& state) {
        const auto document = state.page->document().borrow();
        // A control without a value of its own is read as the markup's "abc", so it cannot look
        // like the shortened text that starts the clipboard read.
        value = std::string(state.page->form_controls().borrow()->value(document->id_index.at("t")).value_or("abc"));
        focused = state.page->input().focus.borrow()->focused == document->id_index.at("t");
        // The cut's text reaches the clipboard as the field loses it.
        if (cut_sent && copied.empty() && value.size() < 2) {
          copied = zog::text::system_clipboard().read_text().value_or("");
        }
        cut_read = !copied.empty();
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, "b");
  EXPECT_EQ(copied, "a");
}

TEST_F(PageInputWindowTest, TheClipboardIsReadAfterAClickInTheFocusedTopPageOnly) {
  std::string button_id;
  std::map<std::string, std::string> seen;
  std::string frame_read;
  std::string unfocused_read;
  bool focus_lost_sent = false;
  std::atomic<bool> reads_done = false;
  std::unique_ptr<WebPageRuntime> frame;
  // A read in a page runtime, its promise settled by the microtasks the evaluation runs.
  const auto read_in = [](PageRuntimeDriver& runtime) {
    (void)runtime.eval_to_string("navigator.clipboard.readText().then(function (t) { globalThis.r = 'ok:' + t; },"
                                 " function (e) { globalThis.r = 'rejected:' + e.name; }); 0");
    // The second evaluation picks up what the promise stored. A promise still pending would read
    // as "undefined", and a failed evaluation as an empty string.
    return runtime.eval_to_string("String(globalThis.r)").value_or("");
  };
  // The page reads the clipboard twice: from a timer, with no click behind it, and from the
  // button's click listener. `note` stores either outcome in a body attribute, where the last
  // callback can find it.
  const int code = run_page(
      "<!doctype html><body id=page style='margin:0'>"
      "<button id=b style='display:block;width:120px;height:40px'>Read</button>"
      "<script>function note(label, read) { read.then(function (t) { document.body.setAttribute('data-' + label, "
      "'ok:' + t); }, function (e) { document.body.setAttribute('data-' + label, 'rejected:' + e.name); }); }"
      "setTimeout(function () { note('timer', navigator.clipboard.readText()); }, 100);"
      "document.getElementById('b').addEventListener('click', function () {"
      "  document.body.setAttribute('data-hit', String(__morva_native.elementIdsFromPoint(60, 20)));"
      "  note('click', navigator.clipboard.readText()); });</script></body>",
      [&](RunnerState& state) {
        const Box button = window_box(state, "b");
        button_id = std::to_string(state.page->document().borrow()->id_index.at("b"));
        // Known text, so a permitted read can be told from one that merely did not fail.
        EXPECT_TRUE(zog::text::system_clipboard().write_text("put by the test"));
        return [&, button](unsigned long window) {
          run("xdotool mousemove --window " + std::to_string(window) + " " + button.centre() + " click 1");
          (void)wait_for([&] { return reads_done.load(); });
        };
      },
      [&](RunnerState& state) {
        {
          // The inner braces end this borrow before the code further down evaluates scripts in the
          // page's runtime.
          const auto document = state.page->document().borrow();
          const web::ViewNode* body = document->node(document->id_index.at("page"));
          for (const char* name : {"data-timer", "data-click", "data-hit"}) {
            if (const std::optional<std::string_view> value = body->attributes.get(name)) seen[name] = *value;
          }
        }
        // The remaining steps hang on the click's read having settled; until then each call just
        // collects attributes.
        if (seen.count("data-click") == 0) return;
        // `frame` doubles as the mark that this step has been done, so the frame's read is tried
        // once.
        if (!frame) {
          // An inline frame of the same window, right after the click: still no read.
          PageRuntimeInputs inputs;
          inputs.page_url = "https://frame.test/";
          inputs.inline_frame = true;
          // The frame shares the page's input, and with it the same recent click and the same
          // window focus. The refusal expected below therefore comes from its being an inline
          // frame.
          inputs.page_input = state.page->input_handle();
          base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
          // A failed ASSERT returns from this callback alone, not from the test; `frame` stays
          // null and the step is tried again on the next call.
          ASSERT_TRUE(made) << made.error().one_line();
          frame = std::move(*made);
          frame_read = read_in(*frame);
        }
        if (!focus_lost_sent) {
          // The window loses the keyboard focus; the top page may read no more.
          SDL_Event lost{};
          lost.type = SDL_WINDOWEVENT;
          lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
          // Either focus query may give null, so the mouse's window is tried first, then the
          // keyboard's, and 0 is used when there is neither.
          SDL_Window* shown = SDL_GetMouseFocus() ? SDL_GetMouseFocus() : SDL_GetKeyboardFocus();
          lost.window.windowID = shown ? SDL_GetWindowID(shown) : 0;
          // SDL_PushEvent returns 1 when the event was queued. With any other result the flag
          // stays false and the next call pushes again.
          focus_lost_sent = SDL_PushEvent(&lost) == 1;
          // The event is queued but not yet handled, so the page still counts as focused; the read
          // has to wait for a later call.
          return;
        }
        // Waiting for `window_focused` to turn false makes the read test the state after the loss.
        // Reading sooner could still be allowed and would record the wrong outcome.
        if (unfocused_read.empty() && !state.page->input().window_focused && state.page_runtime) {
          unfocused_read = read_in(*state.page_runtime);
        }
        reads_done = !unfocused_read.empty();
      });
  EXPECT_EQ(code, 0);
  // A missing attribute becomes an empty string through the map's index operator, so it shows as a
  // plain mismatch.
  EXPECT_EQ(seen["data-timer"], "rejected:NotAllowedError");
  EXPECT_EQ(seen["data-click"], "ok:put by the test");
  EXPECT_EQ(frame_read, "rejected:NotAllowedError");
  EXPECT_EQ(unfocused_read, "rejected:NotAllowedError") << "the focus loss reached the page's input";
  const std::string hit = seen["data-hit"];
  // Ids come topmost first, separated by commas, so the text before the first comma is the
  // button's. With a single id `find` gives npos and the whole string is compared.
  EXPECT_EQ(hit.substr(0, hit.find(',')), button_id) << "the drawn frame's topmost element: " << hit;
}

}  // namespace
}  // namespace morva::scene
