// Touchpad gestures of the X input extension as samples: what each pinch and swipe event gives, and the install on
// a server without them.
#include <gtest/gtest.h>

#include <vector>

#include "morva-base/testing/xvfb_fixture.h"

// X11 last: its macros (None, Status) would rewrite names of the headers above.
#include <X11/extensions/XInput2.h>

#include "platform/x11_input/touchpad_gestures.h"

namespace platform {
namespace {

using Kind = TouchpadSample::Kind;

TEST(TouchpadGestures, APinchGivesAContactItsScaleChangesAndPansAndAnEnd) {
  std::vector<TouchpadSample> samples;
  double last = 0.5;  // whatever an earlier gesture left
  TouchpadGestures::samples_of(XI_GesturePinchBegin, 10, 20, 0, 0, 1.0, last, samples);
  TouchpadGestures::samples_of(XI_GesturePinchUpdate, 10, 20, 0, 0, 1.25, last, samples);
  TouchpadGestures::samples_of(XI_GesturePinchUpdate, 11, 20, 3, -2, 1.25, last, samples);  // moved, same scale
  TouchpadGestures::samples_of(XI_GesturePinchUpdate, 11, 20, 0, 0, 1.0, last, samples);
  TouchpadGestures::samples_of(XI_GesturePinchEnd, 11, 20, 0, 0, 1.0, last, samples);
  ASSERT_EQ(samples.size(), 5u);
  EXPECT_EQ(samples[0], (TouchpadSample{Kind::Contact, 0, 0, 0, 10, 20}));
  EXPECT_EQ(samples[1].kind, Kind::Pinch);
  EXPECT_DOUBLE_EQ(samples[1].scale, 0.25);  // from the beginning's scale, not the earlier gesture's
  EXPECT_EQ(samples[2], (TouchpadSample{Kind::Pan, 3, -2, 0, 11, 20}));
  EXPECT_DOUBLE_EQ(samples[3].scale, 1.0 / 1.25 - 1.0);
  EXPECT_EQ(samples[4].kind, Kind::End);
}

TEST(TouchpadGestures, ASwipeGivesPansOnly) {
  std::vector<TouchpadSample> samples;
  double last = 1.0;
  TouchpadGestures::samples_of(XI_GestureSwipeBegin, 0, 0, 0, 0, 1.0, last, samples);
  TouchpadGestures::samples_of(XI_GestureSwipeUpdate, 0, 0, 0, 0, 1.0, last, samples);  // no movement: nothing
  TouchpadGestures::samples_of(XI_GestureSwipeUpdate, 0, 0, -4, 7, 1.0, last, samples);
  TouchpadGestures::samples_of(XI_GestureSwipeEnd, 0, 0, 0, 0, 1.0, last, samples);
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[1], (TouchpadSample{Kind::Pan, -4, 7, 0, 0, 0}));
}

TEST(TouchpadGestures, InstallNeedsADisplayAndAWindowAndNamesWhatIsMissing) {
  std::string error;
  EXPECT_EQ(TouchpadGestures::install(nullptr, 0, &error), nullptr);
  EXPECT_EQ(error, "no X11 display or window");
  morva::base::testing::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  int major = 2;
  int minor = 4;
  const bool has_gestures = XIQueryVersion(display, &major, &minor) == Success && (major > 2 || minor >= 4);
  error.clear();
  const std::unique_ptr<TouchpadGestures> gestures = TouchpadGestures::install(display, window, &error);
  // This server either offers the gestures or says which version it has.
  if (has_gestures) {
    EXPECT_NE(gestures, nullptr) << error;
  } else {
    EXPECT_EQ(gestures, nullptr);
    EXPECT_TRUE(error.starts_with("touchpad gestures need XInput 2.4, the X server offers 2.")) << error;
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace platform
