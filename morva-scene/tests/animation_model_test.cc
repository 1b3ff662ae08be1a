// The animation model on its own: timing functions, transition timing tables, transform list interpolation,
// the engine's transition and keyframe-animation lifecycles with their events, and keyframe conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-scene/animation/easing.h"
#include "morva-scene/animation/keyframes.h"
#include "morva-scene/animation/transform_interpolation.h"
#include "morva-scene/animation/transition_engine.h"
#include "morva-scene/animation/transition_timing.h"

namespace morva::scene {
namespace {

using P = AnimatableProperty;
using Position = ir::StepPositionSpec;

Easing steps(std::uint32_t count, Position position) { return {Easing::Steps{count, position}}; }
Easing linear() { return {Easing::Linear{}}; }

TEST(EasingTest, StepsFollowCssEasingAndCurvesTheirBezier) {
  struct Case {
    Easing easing;
    float progress;
    float expected;
  };
  // End counts finished steps: 4 steps at 0.5 give 2/4. Start counts one more: at 0.01 it gives
  // 1/4, at 0.25 it gives 2/4. Both adds a level at each side, so one step at 0 gives 1/2. None
  // divides by one step fewer: 3 steps at 0.5 give 1/2. A count of zero passes the progress
  // through, and linear clamps 2.0 to 1.
  const Case cases[] = {
      {steps(4, Position::End), 0.5f, 0.5f},    {steps(4, Position::End), 1.0f, 1.0f},
      {steps(4, Position::Start), 0.01f, 0.25f}, {steps(4, Position::Start), 0.25f, 0.5f},
      {steps(4, Position::Start), 0.0f, 0.25f},  {steps(1, Position::Both), 0.0f, 0.5f},
      {steps(3, Position::Both), 1.0f, 1.0f},    {steps(3, Position::None), 0.5f, 0.5f},
      {steps(0, Position::End), 0.3f, 0.3f},     {linear(), 2.0f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ease_progress(c.easing, c.progress), c.expected) << c.progress;
  }
  // The curve is checked within a tolerance, while the two ends below have to come out as 0 and 1
  // so that a transition starts and stops on its own values.
  EXPECT_NEAR(ease_progress({Easing::Ease{}}, 0.5f), 0.8024f, 1e-4f);
  EXPECT_FLOAT_EQ(ease_progress({Easing::EaseInOut{}}, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(ease_progress({Easing::EaseInOut{}}, 1.0f), 1.0f);
}

// Takes seconds, as the style does; the timing table made from it holds milliseconds, so 0.2 here
// is read back as 200.
css::TransitionSpec entry(std::string property, float seconds, float delay = 0.0f) {
  return css::TransitionSpec{.property = std::move(property), .duration = seconds, .delay = delay};
}

TEST(TransitionTimingTest, AllTimesEveryPropertyWithoutAnEntryOfItsOwn) {
  // The opacity entry overrides "all" for its own property, and the unknown name is skipped
  // without touching the others: Width and Left stay at the 1000 ms of "all", not 9000.
  const std::vector<css::TransitionSpec> list = {entry("all", 1.0f), entry("opacity", 0.2f), entry("nonsense", 9)};
  const TransitionTimingTable table = parse_transition_timings(list);
  EXPECT_FLOAT_EQ(table.timing_for(P::Opacity)->duration_ms, 200.0f);
  EXPECT_FLOAT_EQ(table.timing_for(P::Width)->duration_ms, 1000.0f);
  EXPECT_FLOAT_EQ(table.timing_for(P::Left)->duration_ms, 1000.0f);

  // With the same property listed twice the later entry replaces the earlier one as a whole, delay
  // included: 500 ms after 100 ms. No "all" is listed, so a property not named has no timing.
  const std::vector<css::TransitionSpec> twice = {entry("opacity", 0.2f), entry("opacity", 0.5f, 0.1f),
                                                  entry("padding", 1.0f)};
  const TransitionTimingTable later = parse_transition_timings(twice);
  EXPECT_FLOAT_EQ(later.timing_for(P::Opacity)->duration_ms, 500.0f);
  EXPECT_FLOAT_EQ(later.timing_for(P::Opacity)->delay_ms, 100.0f);
  EXPECT_TRUE(later.timing_for(P::Padding));
  EXPECT_FALSE(later.timing_for(P::PaddingTop)) << "a shorthand does not time its sides";
  EXPECT_FALSE(later.timing_for(P::Width));
}

TransformStep translate(double x, double y) { return {TransformStep::Kind::Translate, {x, y}}; }
// Rotation steps hold radians, so a test that reads v[0] has to compare with multiples of pi.
TransformStep rotate_deg(double degrees) { return {TransformStep::Kind::Rotate, {degrees * std::numbers::pi / 180}}; }

TEST(TransformInterpolationTest, MatchingListsInterpolateFunctionByFunctionInTheirOrder) {
  // rotate(90deg) translate(100px) to rotate(90deg) translate(200px): half way the box has moved down by 150.
  const Matrix2D half = transform_steps_matrix(interpolate_transform_steps(
      {rotate_deg(90), translate(100, 0)}, {rotate_deg(90), translate(200, 0)}, 0.5));
  // Elements 4 and 5 are the translation. The steps meet half way at translate(150, 0), and the
  // rotation in front of it turns that x offset into y, giving (0, 150). Blending in the wrong
  // order would leave it on the x axis.
  EXPECT_NEAR(half[4], 0.0, 1e-9);
  EXPECT_NEAR(half[5], 150.0, 1e-9);
  // A missing list stands for identity functions of the other's kinds.
  const TransformSteps from_none = interpolate_transform_steps({}, {translate(100, 40)}, 0.25);
  ASSERT_EQ(from_none.size(), 1u);
  // The empty list acts as translate(0, 0), and a quarter of the way to (100, 40) is (25, 10).
  EXPECT_EQ(from_none[0], translate(25, 10));
  // Rotations keep their turns when the functions pair up.
  const TransformSteps spin = interpolate_transform_steps({rotate_deg(0)}, {rotate_deg(720)}, 0.5);
  // Half of 720 degrees is one full turn, 2 pi. Going through matrices would lose it, since a full
  // turn and no turn have the same matrix.
  EXPECT_NEAR(spin[0].v[0], 2 * std::numbers::pi, 1e-9);
}

TEST(TransformInterpolationTest, ListsThatDoNotPairUpGoThroughDecomposedMatrices) {
  // One translation against a rotation and a scale: neither the count nor the kinds match, so
  // there are no pairs to interpolate.
  const TransformSteps from = {translate(10, 0)};
  const TransformSteps to = {rotate_deg(90), TransformStep{TransformStep::Kind::Scale, {2, 2}}};
  // At both ends the result must equal the original list's matrix, or the box would jump when the
  // animation starts or stops.
  for (const double t : {0.0, 1.0}) {
    const Matrix2D got = transform_steps_matrix(interpolate_transform_steps(from, to, t));
    const Matrix2D want = transform_steps_matrix(t == 0 ? from : to);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << t << " " << i;
  }
  // Half way: a quarter turn's half, at 1.5 times the size, half the translation.
  const Matrix2D half = transform_steps_matrix(interpolate_transform_steps(from, to, 0.5));
  // The missing parts count as identity: rotation goes from 0 to 90 degrees, scale from 1 to 2 and
  // translation from 10 to 0, so the middle is 45 degrees, 1.5 and 5.
  const DecomposedMatrix parts = decompose_matrix(half);
  EXPECT_NEAR(parts.rotation, std::numbers::pi / 4, 1e-9);
  EXPECT_NEAR(parts.scale_x, 1.5, 1e-9);
  EXPECT_NEAR(parts.translate_x, 5, 1e-9);
  // A skewed and mirrored matrix comes back from its parts.
  const Matrix2D skewed{2, 0.5, 1.5, -1, 7, -3};
  const Matrix2D again = compose_matrix(decompose_matrix(skewed));
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(again[i], skewed[i], 1e-9);
}

// The DOM event types and targets of the engine's queue, oldest first.
std::vector<std::string> event_names(TransitionEngine& engine) {
  std::vector<std::string> out;
  // Taking the events empties the queue, so each call reports just what happened since the
  // previous one. The tests depend on this to see that an event is not sent twice.
  for (const EngineEvent& event : engine.take_events()) out.emplace_back(dom_event_type(event.kind));
  return out;
}

TEST(TransitionEngineTest, ADelayedTransitionRunsOnceItsDelayIsOverWithEachEventOnce) {
  TransitionEngine engine;
  // transitionrun is queued by the start itself, before time has moved, while transitionstart has
  // to wait for the 300 ms delay.
  engine.start_transition("7", P::Opacity, AnimatedValue::number(0), AnimatedValue::number(1),
                          {.easing = linear(), .duration_ms = 1000, .delay_ms = 300});
  EXPECT_EQ(event_names(engine), std::vector<std::string>{"transitionrun"});
  engine.advance(200);
  // 200 ms is still inside the delay. The transition already supplies its start value, so the node
  // does not show the new value early.
  EXPECT_DOUBLE_EQ(engine.current_animated_value("7", P::Opacity).number_value(), 0.0);
  EXPECT_TRUE(event_names(engine).empty());
  engine.advance(200);
  // 400 ms have passed and 300 of them were delay, which leaves 100 of 1000 ms, or 0.1.
  EXPECT_NEAR(engine.current_animated_value("7", P::Opacity).number_value(), 0.1, 1e-6);
  EXPECT_EQ(event_names(engine), std::vector<std::string>{"transitionstart"});
  EXPECT_TRUE(animations_active(engine));
  // This brings the clock to 1300 ms, exactly delay plus duration; reaching the end counts as
  // finished.
  engine.advance(900);
  EXPECT_EQ(event_names(engine), std::vector<std::string>{"transitionend"});
  EXPECT_FALSE(animations_active(engine));
  // Once finished, the engine has no value for the property any more and nothing is left to
  // animate.
  EXPECT_FALSE(engine.current_animated_value("7", P::Opacity).has_value());
}

TEST(TransitionEngineTest, RetargetingStartsFromTheCurrentValueWithoutNewEvents) {
  TransitionEngine engine;
  const TransitionTiming timing{.easing = linear(), .duration_ms = 1000};
  engine.start_transition("3", P::Opacity, AnimatedValue::number(0), AnimatedValue::number(1), timing);
  engine.advance(400);
  (void)engine.take_events();
  // The given start of 1 is not used: a transition for this node and property is running at 0.4,
  // and the new one continues from there so the picture does not jump.
  engine.start_transition("3", P::Opacity, AnimatedValue::number(1), AnimatedValue::number(0), timing);
  EXPECT_TRUE(event_names(engine).empty());
  EXPECT_NEAR(engine.current_animated_value("3", P::Opacity).number_value(), 0.4, 1e-6);
  engine.advance(500);
  // The new run takes its full 1000 ms from 0.4 down to 0, so after 500 ms it stands at 0.2.
  EXPECT_NEAR(engine.current_animated_value("3", P::Opacity).number_value(), 0.2, 1e-6);
  // The retargeted transition takes the place of the old one instead of running beside it.
  EXPECT_EQ(engine.transition_count(), 1u);
  // A cancelled transition is removed by the next advance with its cancel event; cancelling nothing is harmless.
  engine.cancel_transition("3", P::Width);
  engine.cancel_transition("3", P::Opacity);
  engine.advance(1);
  EXPECT_EQ(event_names(engine), std::vector<std::string>{"transitioncancel"});
  EXPECT_EQ(engine.transition_count(), 0u);
}

TEST(TransitionEngineTest, AKeywordHoldsItsStartValueUntilTheTransitionEnds) {
  TransitionEngine engine;
  engine.start_transition("1", P::Visibility, AnimatedValue::keyword_value(0), AnimatedValue::keyword_value(1),
                          {.easing = linear(), .duration_ms = 100});
  // At 99 of 100 ms a number would be almost at its end, but keywords have no values in between,
  // so the start keyword 0 still holds.
  engine.advance(99);
  EXPECT_EQ(engine.current_animated_value("1", P::Visibility).keyword, 0);
  engine.advance(1);
  EXPECT_FALSE(engine.current_animated_value("1", P::Visibility).has_value());
}

// Opacity runs from 0 to 1 in 1000 ms with linear easing, so the sampled opacity equals the
// progress within the iteration. No fill mode is set here; a test that needs one sets it on the
// result.
KeyframeAnimation opacity_animation(float iterations, css::AnimationDirection direction) {
  KeyframeAnimation animation;
  animation.name = "fade";
  Keyframe start = Keyframe::at(0);
  start.set(P::Opacity, AnimatedValue::number(0));
  Keyframe end = Keyframe::at(1);
  end.set(P::Opacity, AnimatedValue::number(1));
  animation.keyframes = {start, end};
  animation.easing = linear();
  animation.duration = 1000;
  animation.iteration_count = {IterationCount::Count{iterations}};
  animation.direction = direction;
  return animation;
}

TEST(KeyframeAnimationTest, IterationsAndDirectionsSampleTheKeyframes) {
  struct Case {
    css::AnimationDirection direction;
    float elapsed;
    double opacity;
  };
  // At 1250 ms the second iteration is a quarter done: 0.25 forwards, 0.75 when Alternate runs it
  // backwards, and 0.25 again for AlternateReverse, whose second run is the forward one. Exactly
  // 1000 ms still reads as the end of the first iteration, 1.0, not as the start of the second.
  const Case cases[] = {{css::AnimationDirection::Normal, 250, 0.25},
                        {css::AnimationDirection::Normal, 1000, 1.0},
                        {css::AnimationDirection::Normal, 1250, 0.25},
                        {css::AnimationDirection::Alternate, 1250, 0.75},
                        {css::AnimationDirection::AlternateReverse, 1250, 0.25}};
  for (const Case& c : cases) {
    // A new engine for each case, because advance() adds to the time already passed.
    TransitionEngine engine;
    engine.register_animation("5", opacity_animation(2, c.direction));
    engine.advance(c.elapsed);
    EXPECT_NEAR(engine.current_animated_value("5", P::Opacity).number_value(), c.opacity, 1e-6) << c.elapsed;
  }
}

TEST(KeyframeAnimationTest, StartWaitsForTheDelayAndTheEndKeepsAForwardsFill) {
  TransitionEngine engine;
  KeyframeAnimation delayed = opacity_animation(1, css::AnimationDirection::Normal);
  delayed.delay = 500;
  delayed.fill_mode = css::AnimationFillMode::Forwards;
  const AnimationId id = engine.register_animation("2", delayed);
  EXPECT_TRUE(event_names(engine).empty()) << "animationstart waits for the delay";
  EXPECT_FALSE(engine.current_animated_value("2", P::Opacity).has_value()) << "no backwards fill";
  // 600 ms is 100 past the delay, so the start event comes now; the next 1000 ms pass the end at
  // 1500.
  engine.advance(600);
  EXPECT_EQ(event_names(engine), std::vector<std::string>{"animationstart"});
  engine.advance(1000);
  EXPECT_EQ(event_names(engine), std::vector<std::string>{"animationend"});
  // Finished, it holds its end value, and it is no longer live.
  EXPECT_DOUBLE_EQ(engine.current_animated_value("2", P::Opacity).number_value(), 1.0);
  EXPECT_FALSE(animations_active(engine));
  // The sweep must keep this one although it has finished, since the forwards fill still supplies
  // the node's value. Only after the node's animations are cancelled may the sweep drop it.
  engine.sweep_finished_animations();
  EXPECT_NE(engine.animation(id), nullptr);
  engine.cancel_node_animations("2");
  engine.sweep_finished_animations();
  EXPECT_EQ(engine.animation(id), nullptr);
  EXPECT_TRUE(event_names(engine).empty()) << "the sweep queues nothing";

  // Without a fill the animation goes at its end, and each iteration boundary is reported.
  TransitionEngine plain;
  plain.register_animation("4", opacity_animation(3, css::AnimationDirection::Normal));
  // The three calls reach 1100, 2100 and 3100 ms, so each crosses one boundary. Three iterations
  // have two boundaries between them, and the last one is reported as animationend instead of
  // another iteration.
  plain.advance(1100);
  plain.advance(1000);
  plain.advance(1000);
  EXPECT_EQ(event_names(plain), (std::vector<std::string>{"animationstart", "animationiteration",
                                                         "animationiteration", "animationend"}));
  // No sweep was called: without a fill, the advance that passes the end also removes the
  // animation.
  EXPECT_TRUE(plain.empty());
  EXPECT_GT(next_animation_id().value, id.value) << "ids keep increasing";
}

ir::KeyframeAnimationSpec spec_of(const std::string& text) {
  auto spec = ir::KeyframeAnimationSpec::deserialize(nlohmann::json::parse(text));
  EXPECT_TRUE(spec.has_value());
  // The expectation above does not stop the test, so a spec that failed to read falls back to an
  // empty one instead of being dereferenced. An ASSERT cannot be used in a function that returns a
  // value.
  return spec.value_or(ir::KeyframeAnimationSpec{});
}

TEST(KeyframeConversionTest, KeyframesAreClampedSortedAndReadPerProperty) {
  // The offsets come in as 2, 0.5 and -0.5. Clamping makes them 1, 0.5 and 0, and sorting reverses
  // the list, so the keyframe written last becomes keyframes[0].
  const KeyframeAnimation animation = convert_keyframe_animation(spec_of(R"({"name": "a", "keyframes": [
      {"offset": 2, "values": {"width": {"value": 50, "unit": "percent"}, "opacity": "1"}},
      {"offset": 0.5, "values": {"transform": {"rotate": 90}, "rotate": 90, "color": "##00ff00"}},
      {"offset": -0.5, "values": {"width": 120, "left": {"value": 3}, "backgroundColor": "#FF000080",
                                  "height": {"value": 1, "unit": "em"}, "padding": 4, "textColor": "#abc"}}]})"));
  ASSERT_EQ(animation.keyframes.size(), 3u);
  EXPECT_EQ(animation.keyframes[0].offset, 0.0f);
  EXPECT_EQ(animation.keyframes[1].offset, 0.5f);
  EXPECT_EQ(animation.keyframes[2].offset, 1.0f);
  const Keyframe& first = animation.keyframes[0];
  // A bare number and an object without a unit are both read as plain lengths.
  EXPECT_EQ(*first.find(P::Width), AnimatedValue::length(120));
  EXPECT_EQ(*first.find(P::Left), AnimatedValue::length(3));
  // The eighth-digit form carries alpha last: 80 in hex is 128, hence 128 / 255.
  EXPECT_EQ(*first.find(P::BackgroundColor), AnimatedValue::rgba(1, 0, 0, 128 / 255.0f));
  EXPECT_EQ(first.find(P::Height), nullptr) << "em is not read";
  EXPECT_EQ(first.find(P::TextColor), nullptr) << "three digits are not read";
  // Six values were given; height, padding and textColor fall out one by one, and the rest of the
  // keyframe is kept.
  EXPECT_EQ(first.values.size(), 3u) << "padding has no key";
  const Keyframe& middle = animation.keyframes[1];
  // Inside a transform the 90 degrees are converted to radians and sit at index 4 of the numbers.
  EXPECT_NEAR(middle.find(P::Transform)->numbers[4], std::numbers::pi / 2, 1e-12);
  EXPECT_EQ(*middle.find(P::Rotate), AnimatedValue::number(90)) << "a stand-alone rotation stays in degrees";
  // The key "color" is stored as TextColor, and the doubled hash does not stop the colour from
  // being read.
  EXPECT_EQ(*middle.find(P::TextColor), AnimatedValue::rgba(0, 1, 0, 1));
  // The second argument is the percentage, kept apart from the plain length, which is 0 here.
  EXPECT_EQ(*animation.keyframes[2].find(P::Width), AnimatedValue::length(0, 50));
  EXPECT_EQ(animation.keyframes[2].find(P::Opacity), nullptr) << "an opacity given as text is skipped";
  // Gathered over the three keyframes with each property once: Width occurs in two of them and is
  // listed once. Opacity is missing because its only value was skipped.
  EXPECT_EQ(animated_properties(animation),
            (std::vector<P>{P::BackgroundColor, P::Left, P::Rotate, P::TextColor, P::Transform, P::Width}));
}

TEST(KeyframeConversionTest, SamplingTakesTheSegmentAroundTheProgress) {
  KeyframeAnimation animation;
  animation.easing = linear();
  Keyframe a = Keyframe::at(0.2f);
  a.set(P::Opacity, AnimatedValue::number(0.2));
  Keyframe b = Keyframe::at(0.8f);
  b.set(P::Opacity, AnimatedValue::number(0.8));
  b.set(P::Width, AnimatedValue::length(10));
  b.easing = steps(1, Position::End);
  animation.keyframes = {a, b};
  // Outside the range of the keyframes the nearest one holds: 0.1 lies before the first at 0.2,
  // and 0.9 after the last at 0.8.
  EXPECT_DOUBLE_EQ(sample_keyframes(animation, P::Opacity, 0.1f).number_value(), 0.2);
  EXPECT_DOUBLE_EQ(sample_keyframes(animation, P::Opacity, 0.9f).number_value(), 0.8);
  // The end keyframe's steps govern the segment.
  EXPECT_DOUBLE_EQ(sample_keyframes(animation, P::Opacity, 0.7f).number_value(), 0.2);
  EXPECT_FALSE(sample_keyframes(animation, P::Width, 0.5f).has_value()) << "the start keyframe lacks it";
}

}  // namespace
}  // namespace morva::scene
