/*
 * Feeds hand-built samples to a TouchpadState and checks which ones come back from its queue, and
 * when it next wants to be woken. Each test plays a gesture in order: a contact opens it, pans or
 * pinches follow, and an end or a reset closes it. Taking the samples empties the queue, so later
 * checks see only what was fed since.
 */
#include "morva-scene/window/input/touchpad_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace morva::scene {
namespace {

using Kind = platform::TouchpadSample::Kind;
using Sample = platform::TouchpadSample;

Sample contact(double x, double y) { return {Kind::Contact, 0, 0, 0, x, y}; }
Sample pan(float dx, float dy) { return {Kind::Pan, dx, dy, 0, 0, 0}; }
// The change is relative to a scale of 1, so 0.01 means 1.01 and -1.0 means 0.
Sample pinch(double change) { return {Kind::Pinch, 0, 0, change, 0, 0}; }
Sample end() { return {Kind::End, 0, 0, 0, 0, 0}; }

std::vector<Kind> kinds(const std::vector<Sample>& samples) {
  std::vector<Kind> out;
  for (const Sample& s : samples) out.push_back(s.kind);
  return out;
}

TEST(TouchpadStateTest, APanTurnsIntoAZoomAtItsFirstScaleAndStaysOne) {
  TouchpadState state;
  state.feed(contact(40, 30));
  state.feed(pan(3, -2));
  state.feed(pan(0, 0));  // no movement: no sample
  state.feed(pinch(0.01));
  state.feed(pan(5, 5));  // a zoom's movement does not pan
  state.feed(pinch(0.0000001));  // too small to pinch
  state.feed(pinch(-0.02));
  state.feed(end());
  const std::vector<Sample> samples = state.take_samples();
  // Eight samples go in and five come out: the still pan, the pan during the zoom and the tiny
  // pinch are dropped.
  ASSERT_EQ(kinds(samples), (std::vector<Kind>{Kind::Contact, Kind::Pan, Kind::Pinch, Kind::Pinch, Kind::End}));
  EXPECT_EQ(samples[1].dx, 3.0f);
  EXPECT_EQ(samples[1].dy, -2.0f);
  EXPECT_NEAR(samples[2].scale, 0.01, 1e-12);
  // The tolerance is tighter than the dropped 0.0000001, so this would fail if that change were
  // carried into the next pinch.
  EXPECT_NEAR(samples[3].scale, -0.02, 1e-9);
  for (const Sample& s : samples) {
    // The helpers leave x and y at 0 except for a contact, so 40 and 30 must be filled in by the
    // state.
    EXPECT_EQ(s.x, 40);  // every sample carries the contact's position
    EXPECT_EQ(s.y, 30);
  }
  EXPECT_FALSE(state.zooming()) << "the next gesture starts as a pan";
}

TEST(TouchpadStateTest, BadValuesAndReportsOutsideAGestureQueueNothing) {
  TouchpadState state;
  state.feed(pan(4, 4));
  state.end_gesture();
  EXPECT_TRUE(state.take_samples().empty()) << "no gesture: no pan and no end";

  state.feed(contact(0, 0));
  (void)state.take_samples();
  state.feed(pan(std::numeric_limits<float>::quiet_NaN(), 1));
  state.feed(pinch(-1.0));  // a scale of 0
  state.feed(pinch(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(state.take_samples().empty());
  // A rejected pinch must not turn the pan into a zoom either.
  EXPECT_FALSE(state.zooming());
}

TEST(TouchpadStateTest, DeadlinesFollowTheGestureAndItsMovement) {
  const Instant now = Clock::now();
  TouchpadState state;
  EXPECT_EQ(state.deadline(now), std::nullopt);
  state.feed(contact(0, 0));
  EXPECT_EQ(state.deadline(now), now) << "a running gesture";
  state.set_next_update(now + std::chrono::milliseconds(16));
  EXPECT_EQ(state.deadline(now), now + std::chrono::milliseconds(16));
  // Movement and the end bring the deadline back from 16 ms ahead to now.
  state.feed(pan(1, 0));
  state.feed(end());
  EXPECT_EQ(state.deadline(now), now) << "samples queued";
  (void)state.take_samples();
  EXPECT_EQ(state.deadline(now), std::nullopt) << "the movement was consumed with the samples";

  state.feed(contact(0, 0));
  // The contact just fed would otherwise give a deadline.
  state.set_off(true);
  EXPECT_EQ(state.deadline(now), std::nullopt);
}

TEST(TouchpadStateTest, AWheelDuringAPanKeepsOnlyTheEnd) {
  TouchpadState state;
  state.feed(contact(0, 0));
  state.feed(pan(1, 1));
  state.feed(pan(2, 2));
  // Drops the queued contact and both pans, leaving one end in their place.
  state.reset();
  EXPECT_EQ(kinds(state.take_samples()), (std::vector<Kind>{Kind::End}));
  EXPECT_FALSE(state.active());
  state.feed(pan(1, 1));
  EXPECT_TRUE(state.take_samples().empty()) << "the gesture is over until the next contact";
}

}  // namespace
}  // namespace morva::scene
