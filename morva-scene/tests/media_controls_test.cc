// The control bar of page audio and video: its geometry, colours and time label on the painter's recorded
// commands, the seek track its presses read, and the commands run through a page's own script.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/media_commands.h"
#include "morva-scene/paint/media_controls.h"
#include "morva-scene/tests/paint_commands_fixture.h"

namespace morva::scene {
namespace {

using testing::all_of;
using zog::draw::DrawText;
using zog::draw::FillEllipse;
using zog::draw::FillRoundedRect;
using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::SolidBrush;

// Compares all four channels, alpha included, to within 1e-4, so rounding in the float colours
// does not decide a test.
bool near(const zog::draw::PaintColor& a, const zog::draw::PaintColor& b) {
  return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
         std::fabs(a.a - b.a) < 1e-4f;
}

// Keeps the order in which the circles were recorded, so comparing the result with a list checks
// the drawing order as well as the places.
std::vector<float> circle_centres(const Painter& painter) {
  std::vector<float> xs;
  for (const FillEllipse* circle : all_of<FillEllipse>(painter.commands)) xs.push_back(circle->center.x);
  return xs;
}

// The rounded rectangles 4 px high: the track, then the progress.
std::vector<const FillRoundedRect*> pills(const Painter& painter) {
  // The height is compared exactly, which keeps out the bar's own background: that is a rounded
  // rectangle too, but 46 px high on an overlay. With no progress drawn, the list holds the track
  // alone.
  std::vector<const FillRoundedRect*> out;
  for (const FillRoundedRect* pill : all_of<FillRoundedRect>(painter.commands)) {
    if (pill->rrect.rect.height == 4) out.push_back(pill);
  }
  return out;
}

std::vector<const DrawText*> texts(const Painter& painter) { return all_of<DrawText>(painter.commands); }

MediaPlaybackState playing_at(float current, float duration) {
  MediaPlaybackState state;
  state.paused = false;
  state.current_time = current;
  state.duration = duration;
  return state;
}

// The expected places are offsets from x = 10: buttons at 28, 66 and 104, the volume button 28 in
// from the right edge at 410, and the track at 136. The track ends at 146 + 142 = 288, so the
// label at 300 starts 12 px after it.
TEST(MediaControlBar, AnOverlayBarPlacesItsButtonsTrackAndLabelFromTheRectanglesLeftEdge) {
  Painter painter(1, 800, 600);
  paint_media_controls(painter, {10, 20, 400, 48}, true, 0, playing_at(65.9f, 200));
  EXPECT_EQ(circle_centres(painter), (std::vector<float>{38, 76, 114, 410 - 28}));
  const auto track = pills(painter);
  ASSERT_EQ(track.size(), 2u);
  EXPECT_FLOAT_EQ(track[0]->rrect.rect.x, 146);
  EXPECT_FLOAT_EQ(track[0]->rrect.rect.width, 142);
  // The progress covers 65.9 / 200 of it, drawn above the track.
  EXPECT_NEAR(track[1]->rrect.rect.width, 142 * 65.9 / 200, 1e-3);
  // The z values are relative to the order value passed in, 0 here: the background lies at 4 and
  // the progress at 6.
  EXPECT_EQ(track[1]->z, 6);
  const auto labels = texts(painter);
  ASSERT_EQ(labels.size(), 1u);
  // Seconds are cut, not rounded: 65.9 reads 1:05.
  EXPECT_EQ(labels[0]->run.text, "1:05 / 3:20");
  EXPECT_FLOAT_EQ(labels[0]->run.origin.x, 300);
  // The bar sits at the bottom of an overlay rectangle, 46 high.
  const auto bars = all_of<FillRoundedRect>(painter.commands);
  // The bar's y comes from the bottom edge: 20 + 48 - 46 = 22.
  EXPECT_EQ(bars.front()->rrect.rect, (PaintRect{10, 22, 400, 46}));
  EXPECT_EQ(bars.front()->z, 4);
}

TEST(MediaControlBar, NarrowBarsDropTheLabelAndThenTheVolumeButton) {
  // The label goes somewhere between 260 and 200 px, the volume button between 180 and 170. The
  // rows at 200 and 180 show that the two limits are separate.
  const struct {
    float width;
    std::size_t circles;
    std::size_t labels;
  } cases[] = {{260, 4, 1}, {200, 4, 0}, {180, 4, 0}, {170, 3, 0}};
  for (const auto& c : cases) {
    Painter painter(1, 800, 600);
    paint_media_controls(painter, {0, 0, c.width, 48}, true, 0, std::nullopt);
    EXPECT_EQ(circle_centres(painter).size(), c.circles) << c.width;
    EXPECT_EQ(texts(painter).size(), c.labels) << c.width;
  }
  // A rectangle without width records no command at all, not even the background.
  Painter empty(1, 800, 600);
  paint_media_controls(empty, {0, 0, 0, 48}, true, 0, std::nullopt);
  EXPECT_TRUE(empty.commands.empty());
}

TEST(MediaControlBar, PlayingLightsThePlayButtonAndAPausedBarLightsPause) {
  // Returns the circles' colours in drawing order, play first and pause second. std::get throws if
  // a circle is painted with something other than a solid brush, which fails the test as well.
  const auto button_colours = [](const std::optional<MediaPlaybackState>& state) {
    Painter painter(1, 800, 600);
    paint_media_controls(painter, {0, 0, 400, 100}, false, 0, state);
    std::vector<zog::draw::PaintColor> colours;
    for (const FillEllipse* circle : all_of<FillEllipse>(painter.commands)) {
      colours.push_back(std::get<SolidBrush>(circle->brush).color);
    }
    return colours;
  };
  // The dark colour marks the button that matches the current state, the light one the others.
  const auto active = hex_color(0x111827);
  const auto idle = hex_color(0xe5e7eb);
  const auto playing = button_colours(playing_at(1, 10));
  ASSERT_EQ(playing.size(), 4u);
  EXPECT_TRUE(near(playing[0], active));
  EXPECT_TRUE(near(playing[1], idle));
  // Without a state the bar is paused.
  const auto paused = button_colours(std::nullopt);
  EXPECT_TRUE(near(paused[0], idle));
  EXPECT_TRUE(near(paused[1], active));
}

TEST(MediaControlBar, ProgressAndTheDurationTextFollowTheState) {
  // One pill means that no progress is drawn; progress_width is compared just for the rows with
  // two. In the row at 0.01 s the true width would be 142 * 0.01 / 200, about 0.007 px, so the 4
  // px minimum applies. At 500 of 200 s the width stops at 142 while the label still prints the
  // real time, 8:20.
  const struct {
    std::optional<MediaPlaybackState> state;
    std::size_t pills;
    float progress_width;
    const char* label;
  } cases[] = {
      {std::nullopt, 1, 0, "0:00 / --:--"},
      {playing_at(0, 200), 1, 0, "0:00 / 3:20"},
      // A tiny progress still shows 4 px; a time past the end fills the track.
      {playing_at(0.01f, 200), 2, 4, "0:00 / 3:20"},
      {playing_at(500, 200), 2, 142, "8:20 / 3:20"},
      // A duration that is not positive and finite is unknown.
      {playing_at(5, std::numeric_limits<float>::infinity()), 1, 0, "0:05 / --:--"},
      {playing_at(754, 0), 1, 0, "12:34 / --:--"},
  };
  for (const auto& c : cases) {
    Painter painter(1, 800, 600);
    paint_media_controls(painter, {0, 0, 400, 48}, true, 0, c.state);
    const auto drawn = pills(painter);
    ASSERT_EQ(drawn.size(), c.pills) << c.label;
    if (c.pills == 2) {
      EXPECT_NEAR(drawn[1]->rrect.rect.width, c.progress_width, 1e-3) << c.label;
    }
    // The label doubles as the row's name in failure messages, and at() throws if the bar drew no
    // text.
    EXPECT_EQ(texts(painter).at(0)->run.text, c.label);
  }
  // There is no hours part here: 4500 s stays 75 minutes. The bar of the view widgets formats long
  // times differently, as 1:02:05.
  EXPECT_EQ(format_media_time(4500), "75:00");
  EXPECT_EQ(format_media_time(std::nan("")), "0:00");
}

// The order starts 5 below the largest 32-bit value, so an offset above 5 added without saturation
// would overflow a signed integer, which is undefined behaviour.
TEST(MediaControlBar, OrderValuesSaturateAtTheTop) {
  Painter painter(1, 800, 600);
  paint_media_controls(painter, {0, 0, 400, 48}, true, std::numeric_limits<std::int32_t>::max() - 5,
                       playing_at(1, 2));
  for (const FillEllipse* circle : all_of<FillEllipse>(painter.commands)) {
    EXPECT_EQ(circle->z, std::numeric_limits<std::int32_t>::max());
  }
}

// The function takes sizes and no position, so its x counts from the rectangle's left edge: 136
// here is the 146 of the first test, whose rectangle starts at 10. A rectangle too narrow for a
// track, or without a positive width and height, gives nullopt.
TEST(MediaSeekTrack, TheTrackIsTheProgressTrackTheBarDraws) {
  const struct {
    bool overlay;
    float w;
    float h;
    std::optional<SeekTrack> track;
  } cases[] = {
      {false, 400, 100, SeekTrack{136, 142}},
      {true, 400, 48, SeekTrack{136, 142}},
      {false, 120, 40, std::nullopt},
      {true, 0, 48, std::nullopt},
      {true, 400, -1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(seek_track_rect(c.overlay, c.w, c.h), c.track) << c.w << "x" << c.h;
}

// ---- Commands run in a page.

// A page whose DOM hands out one fake media element under the key "7": it records what the commands call and
// fires its events into a list.
class MediaCommandsInAPage : public ::testing::Test {
 protected:
  // Each test gets its own runtime, so globals set by one script do not reach the next test. A
  // fatal failure here keeps the test body from running on a null runtime_.
  void SetUp() override {
    PageRuntimeInputs inputs;
    inputs.viewport_width = 800;
    inputs.viewport_height = 600;
    inputs.page_url = "https://app.test/index.html";
    auto runtime = construct_web_page_runtime(inputs, construction_steps());
    ASSERT_TRUE(runtime.has_value()) << runtime.error().one_line();
    runtime_ = std::move(*runtime);
    // The element starts with ended set, so that a seek can be seen to clear it, and its play()
    // records the call before returning a rejected promise. The closing 'ok' is the script's
    // value; a script that throws yields "<threw>" and fails the assertion.
    ASSERT_EQ(eval(R"(
      globalThis.media = {duration: 10, currentTime: 0, muted: false, ended: true, calls: [],
        play() { this.calls.push('play'); return Promise.reject(new Error('no source')); },
        pause() { this.calls.push('pause'); },
        dispatchEvent(event) { this.calls.push(event.type); }};
      globalThis.__morva_dom = {getOrCreateElement: (key) => key === '7' ? media : null};
      'ok')"),
              "ok");
  }

  std::string eval(const std::string& script) { return runtime_->eval_to_string(script).value_or("<threw>"); }

  // Hands over the runtime's own result rather than the text from eval(), so the command can tell
  // a failed script from one that returned a string.
  bool run(const std::string& key, MediaControlCommand command) {
    return run_media_control([&](const std::string& script) { return runtime_->eval_to_string(script); }, key,
                             command);
  }

  std::unique_ptr<WebPageRuntime> runtime_;
};

using Kind = MediaControlCommand::Kind;

TEST_F(MediaCommandsInAPage, ASeekSetsTheTimeFromTheDurationAndNeedsAKnownOne) {
  // Half of the 10 s duration gives 5. The seek also clears ended and leaves a number in the
  // element's control state time.
  EXPECT_TRUE(run("7", {Kind::Seek, 0.5f}));
  EXPECT_EQ(eval("`${media.currentTime} ${media.ended} ${typeof media.__morva_control_state_time}`"),
            "5 false number");
  // The caller's fraction is held to 0 … 1.
  EXPECT_TRUE(run("7", {Kind::Seek, 1.5f}));
  EXPECT_EQ(eval("String(media.currentTime)"), "10");

  // With a NaN duration there is nothing to take the fraction of: the command reports false and
  // the time stays at the 10 of the seek before.
  ASSERT_EQ(eval("media.duration = NaN; 'ok'"), "ok");
  EXPECT_FALSE(run("7", {Kind::Seek, 0.5f}));
  EXPECT_EQ(eval("String(media.currentTime)"), "10");
  // An element the page does not have.
  EXPECT_FALSE(run("8", {Kind::Pause}));
}

TEST_F(MediaCommandsInAPage, ButtonsReachTheElementAndAThrowingElementLeavesItsError) {
  // Play counts as done once the call returns, although the promise it returned is rejected
  // afterwards.
  EXPECT_TRUE(run("7", {Kind::Play}));
  EXPECT_TRUE(run("7", {Kind::Stop}));
  EXPECT_TRUE(run("7", {Kind::ToggleMute}));
  // The element is never asked for a stop(): Stop goes through pause(), and the mute button flips
  // the flag and then fires volumechange.
  EXPECT_EQ(eval("media.calls.join(',')"), "play,pause,volumechange");
  EXPECT_EQ(eval("`${media.muted} ${media.currentTime}`"), "true 0");
  // The rejected play left its message once the microtasks ran.
  EXPECT_EQ(eval("String(globalThis.__morva_lastMediaControlError)"), "no source");

  // Unlike the rejected promise, an exception thrown during the call makes the command return
  // false. Its message replaces the earlier "no source".
  ASSERT_EQ(eval("media.pause = () => { throw new Error('broken'); }; 'ok'"), "ok");
  EXPECT_FALSE(run("7", {Kind::Pause}));
  EXPECT_EQ(eval("String(globalThis.__morva_lastMediaControlError)"), "broken");
  // An element whose play is not a function is a failure too.
  ASSERT_EQ(eval("media.play = undefined; 'ok'"), "ok");
  EXPECT_FALSE(run("7", {Kind::Play}));
}

TEST_F(MediaCommandsInAPage, MutingTellsTheNativeHostWithTheKeyWhenTheElementHasNoMediaId) {
  // The native side answers in JSON text. Its ok: false leaves the message behind but does not
  // undo the mute or fail the command, as the next three checks show.
  ASSERT_EQ(eval("globalThis.__morva_media_native = {setMediaMuted(id, muted) { globalThis.muted = id + '=' + "
                 "muted; return JSON.stringify({ok: false, message: 'device gone'}); }}; 'ok'"),
            "ok");
  EXPECT_TRUE(run("7", {Kind::ToggleMute}));
  EXPECT_EQ(eval("globalThis.muted"), "7=true");
  EXPECT_EQ(eval("String(globalThis.__morva_lastMediaControlError)"), "device gone");
  // Once the element has a media id, that id is sent instead of the key. The value is false
  // because this second toggle starts from the muted state the first one left.
  ASSERT_EQ(eval("media.__morva_media_id = 41; 'ok'"), "ok");
  EXPECT_TRUE(run("7", {Kind::ToggleMute}));
  EXPECT_EQ(eval("globalThis.muted"), "41=false");
}

}  // namespace
}  // namespace morva::scene
