// The media widgets of precompiled views on a fake media host: where a video or audio source may lead, what a
// build without a host shows, players driven once by auto-play, the control bars' geometry and actions, captures
// asked of the capability gate, and the microphone's meter.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-js/media/capability_gate.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/tests/fake_media_host.h"
#include "morva-scene/tests/paint_commands_fixture.h"
#include "morva-scene/views/element_paint.h"
#include "morva-scene/views/media_players.h"
#include "morva-scene/views/media_widgets.h"
#include "morva-scene/views/view_state.h"
#include "morva-scene/views/widget_clicks.h"
#include "morva-scene/views/widgets.h"

namespace morva::scene {
namespace {

namespace fs = std::filesystem;
using js::ElementPlaybackState;
using testing::FakeHost;
using js::MediaElementState;
using js::MediaResult;
using testing::all_of;
using zog::draw::FillRect;
using zog::draw::PaintColor;
using zog::draw::Painter;
using zog::draw::PaintRect;
using zog::draw::SolidBrush;

// The document's origin equals the granted one and both captures are allowed, so the gate passes
// captures on to the fake. The refusal test uses a default policy instead.
js::MediaOriginPolicy granting_policy() {
  return {.document_origin = "file:/app", .granted_origin = "file:/app", .camera_granted = true,
          .microphone_granted = true};
}

// Text is passed as std::string and whole numbers as std::int64_t, so the type held by each
// attribute is explicit; some widgets depend on it, such as an image that needs a text src.
ir::IrViewNode media_node(std::string id, ir::ViewNodeKind kind,
                          std::vector<std::pair<std::string, ir::AttrValue>> attrs = {}) {
  ir::IrViewNode node;
  node.id = std::move(id);
  node.kind = kind;
  for (auto& [name, value] : attrs) node.attrs.emplace(std::move(name), std::move(value));
  return node;
}

bool near(const PaintColor& a, const PaintColor& b) {
  return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
         std::fabs(a.a - b.a) < 1e-4f;
}

// Throws when the fill has another kind of brush, so a gradient or the like cannot pass for a
// colour.
PaintColor colour_of(const FillRect& fill) { return std::get<SolidBrush>(fill.brush).color; }

// The scene lives for a whole test while the painter is replaced at each paint, which is how tests
// tell the first frame from later ones: players, their last pictures and the once-only flags stay
// in scene_, the drawn commands do not.
class MediaWidgets : public ::testing::Test {
 protected:
  // The scene plays through `fake_` behind a gate with `policy`.
  void use_host(js::MediaOriginPolicy policy = granting_policy()) {
    // The raw pointer is taken before ownership moves into the gate and from there into the scene.
    // It is good for as long as the scene keeps this host.
    auto fake = std::make_unique<FakeHost>();
    fake_ = fake.get();
    scene_.media_host.host =
        js::SharedMediaHost(std::unique_ptr<js::MediaHost>(new js::MediaCapabilityGate(std::move(fake), policy)));
    scene_.media_host.tried = true;
  }

  // Paints one frame. The previous painter is destroyed, so a reference returned earlier, or a
  // pointer from fills(), must not be used after the next call; read painter_ again instead.
  Painter& paint(const ir::IrViewNode& node, PaintRect rect, std::int32_t z = 0) {
    painter_ = std::make_unique<Painter>(1, 800, 600);
    ElementPaintContext context(scene_, *painter_, data_, view_, text_, {0, 0, 800, 600});
    (void)paint_widget(context, node, node.computed_style, rect, rect, z);
    return *painter_;
  }

  // The pointers lead into the current painter's commands and die with it at the next paint.
  std::vector<const FillRect*> fills() const { return all_of<FillRect>(painter_->commands); }

  // Asks for exactly one filled rectangle, so a placeholder with anything filled over it does not
  // match.
  bool fills_only(std::uint32_t rrggbb) const {
    const auto drawn = fills();
    return drawn.size() == 1 && near(colour_of(*drawn[0]), hex_color(rrggbb));
  }

  ViewSceneState scene_;
  // Null until use_host() runs; the test without a host must not touch it.
  FakeHost* fake_ = nullptr;
  std::unique_ptr<Painter> painter_;
  const ir::DataDocument data_;
  const ir::IrViewDocument view_;
  const testing::FixedTextProvider text_;
};

// ---- Video.

TEST_F(MediaWidgets, AVideoSourceMustBeAFileInsideThePackage) {
  const base::testing::TempDir dir;
  // The package lies two directories deep so that "../../x.mp4" really leads to the file written
  // below. That source is refused for where it lies, not for being absent.
  const fs::path root = dir.mkdir("app/pkg");
  (void)dir.write("x.mp4", "outside");
  const fs::path clip = dir.write("app/pkg/assets/clip.mp4", "inside");
  scene_.images.package_root = root;
  use_host();
  // A file that does not exist, a relative path that climbs out of the package, and an absolute
  // path outside it. Each gets its own node id, so no row can reuse a player from the row before.
  for (const std::string& src : std::vector<std::string>{"missing.mp4", "../../x.mp4", (dir.path() / "x.mp4").string()}) {
    paint(media_node("v" + src, ir::ViewNodeKind::Video, {{"src", src}}), {0, 0, 320, 180});
    EXPECT_TRUE(fills_only(0x963232)) << src;
  }
  // A refused source stops before the host is asked and leaves no player behind.
  EXPECT_TRUE(fake_->calls.empty());
  EXPECT_TRUE(scene_.video_players.empty());

  // Found as the package's asset by its file name.
  paint(media_node("v", ir::ViewNodeKind::Video, {{"src", std::string("media/clip.mp4")}}), {0, 0, 320, 180});
  // The host gets the full path of the file found under assets, not the src as written. The loop
  // setting is sent with the first frame even when it is off.
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"load video:v " + clip.string(), "loop video:v off"}));
  // An accepted video without a picture yet shows this grey, not the 0x963232 of a refused source.
  EXPECT_TRUE(fills_only(0x323232));
}

TEST_F(MediaWidgets, WithoutAMediaHostEachPlayerAndCapturePrintsOnceAndShowsItsPlaceholder) {
  // The test rests on no host factory being installed in this process; with one, the scene could
  // get a real host and the messages would not appear.
  ASSERT_EQ(js::installed_media_host_factory(), nullptr);
  const base::testing::TempDir dir;
  const fs::path clip = dir.write("pkg/clip.webm", "x");
  scene_.images.package_root = dir.path() / "pkg";
  // The messages name the player in different ways: video by the file's full path, audio by its
  // audio_id, and camera and microphone here by the node's id.
  const struct {
    ir::IrViewNode node;
    std::string line;
    std::uint32_t first_fill;
  } cases[] = {
      {media_node("v", ir::ViewNodeKind::Video, {{"src", std::string("clip.webm")}}),
       "Failed to create video player for '" + clip.string() + "': media playback is not available in this build",
       0x323232},
      {media_node("a", ir::ViewNodeKind::Audio, {{"src", std::string("clip.webm")}, {"audio_id", std::string("intro")}}),
       "Failed to create audio player for 'intro': media playback is not available in this build", 0x282828},
      {media_node("c", ir::ViewNodeKind::Camera),
       "Failed to create camera player for 'c': media capture is not available in this build", 0x1e1e1e},
      {media_node("m", ir::ViewNodeKind::Microphone),
       "Failed to create microphone capture for 'm': media capture is not available in this build", 0x282828},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    // Two frames against a single expected line: the second must show the placeholder again
    // without printing.
    for (int frame = 0; frame < 2; ++frame) {
      paint(c.node, {0, 0, 320, 180});
      ASSERT_FALSE(fills().empty());
      EXPECT_TRUE(near(colour_of(*fills()[0]), hex_color(c.first_fill))) << c.line;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line + "\n");
  }
}

TEST_F(MediaWidgets, AutoPlayAsksOnceSoAPauseHoldsAndRateAndLoopAreSentWhenTheyChange) {
  const base::testing::TempDir dir;
  (void)dir.write("pkg/clip.webm", "x");
  scene_.images.package_root = dir.path() / "pkg";
  use_host();
  // The rate of 10.5 is above the limit and reaches the host as 4, as the first-frame test shows.
  // The unchanged attribute must not cause a new call on each frame.
  ir::IrViewNode node = media_node("v", ir::ViewNodeKind::Video,
                                   {{"src", std::string("clip.webm")},
                                    {"autoplay", true},
                                    {"loop_playback", true},
                                    {"playback_rate", 10.5}});
  paint(node, {0, 0, 320, 180});
  // Drops the calls of the first frame, so what follows is what the second one adds.
  fake_->calls.clear();
  paint(node, {0, 0, 320, 180});
  // front() is evaluated just when the check fails, and then the list is not empty.
  EXPECT_TRUE(fake_->calls.empty()) << fake_->calls.front();
  ASSERT_TRUE(run_media_action(scene_, "video_pause:v"));
  node.attrs["playback_rate"] = 2.0;
  // Cleared by hand, so the check after the paint tells whether this frame asked for more. A
  // paused video does not.
  scene_.media_needs_frames = false;
  paint(node, {0, 0, 320, 180});
  // No "play" follows the pause although autoplay is still set, and the unchanged loop is not sent
  // again.
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"pause video:v", "rate video:v 2.000000"}));
  EXPECT_FALSE(scene_.media_needs_frames);
}

TEST_F(MediaWidgets, AClickCommandNamesItsWidgetByKeyOrByTheNodeIdItStandsFor) {
  const base::testing::TempDir dir;
  (void)dir.write("pkg/clip.webm", "x");
  scene_.images.package_root = dir.path() / "pkg";
  use_host();
  // The id "v1" is the player's key; the node_id "intro" given below is a second name that has to
  // be looked up in the node list.
  ir::IrViewNode node = media_node("v1", ir::ViewNodeKind::Video, {{"src", std::string("clip.webm")}});
  node.node_id = "intro";
  paint(node, {0, 0, 320, 180});
  const std::vector<ir::IrViewNode> nodes = {node};
  struct Case {
    const char* intent;
    bool ran;
    std::vector<std::string> calls;
  };
  // Both names reach the same player. An empty or unknown name, a name whose player is of the
  // other kind, and an intent that is no media command all return false without a call to the
  // host.
  const std::vector<Case> cases = {
      {"video_pause:intro", true, {"pause video:v1"}},
      {"video_pause:v1", true, {"pause video:v1"}},
      {"video_play:", false, {}},
      {"video_play:x", false, {}},
      {"audio_pause:intro", false, {}},
      {"show_modal:intro", false, {}},
  };
  for (const Case& c : cases) {
    fake_->calls.clear();
    EXPECT_EQ(run_media_intent(scene_, nodes, c.intent), c.ran) << c.intent;
    EXPECT_EQ(fake_->calls, c.calls) << c.intent;
  }
}

TEST_F(MediaWidgets, TheFirstFrameLoadsPlaysAndFitsThePicture) {
  const base::testing::TempDir dir;
  const fs::path clip = dir.write("pkg/clip.webm", "x");
  scene_.images.package_root = dir.path() / "pkg";
  use_host();
  // A 4:3 picture contained in a 16:9 box leaves black bands.
  fake_->frames.push_back(js::VideoFrame{.data = std::vector<std::uint8_t>(4 * 4 * 3, 200), .width = 4, .height = 3,
                                         .stride = 16});
  // The calls come in a fixed order: load, play, then the rate held to 4, then loop.
  ir::IrViewNode node = media_node(
      "v", ir::ViewNodeKind::Video,
      {{"src", std::string("clip.webm")}, {"autoplay", true}, {"playback_rate", 10.5}});
  node.computed_style.object_fit = css::ObjectFit::Contain;
  auto& painter = paint(node, {0, 0, 320, 180}, 10);
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"load video:v " + clip.string(), "play video:v",
                                                    "rate video:v 4.000000", "loop video:v off"}));
  EXPECT_TRUE(scene_.media_needs_frames);
  ASSERT_EQ(painter.webview_frames.size(), 1u);
  // Height decides the fit: 180 px high makes a 4:3 picture 240 wide, and (320 - 240) / 2 puts it
  // at x = 40. The black fill goes one above the node's z of 10 and the picture one above that.
  EXPECT_EQ(painter.webview_frames[0].rect, (PaintRect{40, 0, 240, 180}));
  EXPECT_EQ(painter.webview_frames[0].z, 12u);
  ASSERT_EQ(fills().size(), 1u);
  EXPECT_EQ(fills()[0]->z, 11);
  // The picture stays when the host has no newer one; stretched, it leaves no bands.
  node.computed_style.object_fit = css::ObjectFit::Fill;
  EXPECT_EQ(paint(node, {0, 0, 320, 180}, 10).webview_frames.at(0).rect, (PaintRect{0, 0, 320, 180}));
  EXPECT_TRUE(fills().empty());
}

TEST_F(MediaWidgets, APosterStandsInUntilTheFirstPictureArrives) {
  const base::testing::TempDir dir;
  (void)dir.write("pkg/clip.webm", "x");
  // The painter just records the path, rectangle and z of an image, so the file has to exist but
  // need not be a picture.
  const fs::path poster = dir.write("pkg/poster.png", "not decoded here");
  scene_.images.package_root = dir.path() / "pkg";
  use_host();
  const ir::IrViewNode node = media_node("v", ir::ViewNodeKind::Video,
                                         {{"src", std::string("clip.webm")}, {"poster", std::string("poster.png")}});
  auto& painter = paint(node, {10, 20, 320, 180}, 4);
  ASSERT_EQ(painter.images.size(), 1u);
  EXPECT_EQ(painter.images[0].path, poster);
  EXPECT_EQ(painter.images[0].rect, (PaintRect{10, 20, 320, 180}));
  // The poster takes the same layer as a video picture, the node's z plus 2.
  EXPECT_EQ(painter.images[0].z, 6);
  EXPECT_TRUE(fills().empty());

  fake_->frames.push_back(js::VideoFrame{.data = std::vector<std::uint8_t>(4 * 2 * 2, 9), .width = 2, .height = 2,
                                         .stride = 8});
  EXPECT_TRUE(paint(node, {10, 20, 320, 180}, 4).images.empty());
  // Read through painter_, because the painter reference above belongs to the frame that has just
  // been replaced.
  EXPECT_EQ(painter_->webview_frames.size(), 1u);
}

TEST_F(MediaWidgets, TheVideoBarShowsThePlayersTimeAndItsButtonsRunTheirActions) {
  const base::testing::TempDir dir;
  (void)dir.write("pkg/clip.webm", "x");
  scene_.images.package_root = dir.path() / "pkg";
  use_host();
  // The fake keeps its states under the kind and the player's key. The duration of 3725 s is 1 h,
  // 2 min and 5 s, so the label needs an hours part, while 75 s is shown as 1:15.
  fake_->states["video:v"] = {.current_time = 75, .duration = 3725};
  const ir::IrViewNode node = media_node("v", ir::ViewNodeKind::Video,
                                         {{"src", std::string("clip.webm")}, {"controls", true}});
  auto& painter = paint(node, {0, 0, 400, 200}, 0);
  const auto texts = all_of<zog::draw::DrawText>(painter.commands);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->run.text, "1:15 / 1:02:05");
  // Three 32 px squares, 38 px apart, in the order they were recorded. Their z values differ, so
  // both place and layer are compared.
  std::vector<std::pair<PaintRect, std::int32_t>> hits;
  for (const auto* hit : all_of<zog::draw::HitRect>(painter.commands)) hits.emplace_back(hit->rect, hit->z);
  EXPECT_EQ(hits, (std::vector<std::pair<PaintRect, std::int32_t>>{
                      {{12, 160, 32, 32}, 203}, {{50, 160, 32, 32}, 203}, {{88, 160, 32, 32}, 13}}));
  // The entry's name is the node's id plus a suffix, and its value is the intent that a click on
  // the button runs.
  EXPECT_EQ(scene_.control_actions.at("v_builtin_stop"), "video_stop:v");

  // The stop button's intent stops the player; the widget clicks leave the button to the click's intent, so a
  // press there runs nothing a second time.
  fake_->calls.clear();
  ClickEvent press;
  press.button = MouseButton::Left;
  EXPECT_TRUE(handle_mouse_click(scene_, "v_builtin_stop", press));
  EXPECT_TRUE(fake_->calls.empty());
  EXPECT_TRUE(run_media_intent(scene_, {node}, scene_.control_actions.at("v_builtin_stop")));
  // The host has no stop of its own in this exchange: stopping is a pause followed by a seek to 0.
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"pause video:v", "seek video:v 0.000000"}));

  // Without a duration the bar says so; with custom controls it is not drawn.
  fake_->states["video:v"] = {.current_time = 5};
  EXPECT_EQ(all_of<zog::draw::DrawText>(paint(node, {0, 0, 400, 200}).commands).at(0)->run.text, "0:05 / --:--");
  ir::IrViewNode custom = node;
  // The controls attribute is still set in the copy, so this shows that custom_controls wins over
  // it.
  custom.attrs["custom_controls"] = true;
  EXPECT_TRUE(all_of<zog::draw::DrawText>(paint(custom, {0, 0, 400, 200}).commands).empty());
}

// ---- Audio.

TEST_F(MediaWidgets, TheAudioBarAndWaveformFollowTheProgress) {
  const base::testing::TempDir dir;
  (void)dir.write("pkg/song.ogg", "x");
  scene_.images.package_root = dir.path() / "pkg";
  use_host();
  // Set before the paint, as the bar, the waveform and the button's action are all taken from the
  // host's state in that frame.
  fake_->states["audio:a"] = {.playback_state = ElementPlaybackState::Playing, .current_time = 5, .duration = 10};
  const ir::IrViewNode node = media_node(
      "a", ir::ViewNodeKind::Audio,
      {{"src", std::string("song.ogg")}, {"controls", true}, {"show_waveform", true}, {"waveform_color", std::string("red")}});
  paint(node, {0, 0, 400, 120}, 0);
  std::vector<const FillRect*> bars;
  std::vector<PaintRect> bar_row;
  // The layers tell the parts apart: waveform bars are filled at z 1, the control bar's track and
  // time box at z 3. Fills at other layers are left out.
  for (const FillRect* fill : fills()) {
    if (fill->z == 1) bars.push_back(fill);
    if (fill->z == 3) bar_row.push_back(fill->rect);
  }
  ASSERT_EQ(bars.size(), 40u);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // At 5 of 10 s half of the 40 bars are played, so bars 0 to 19 have the waveform colour and
    // the rest the grey one.
    EXPECT_TRUE(near(colour_of(*bars[i]), hex_color(i < 20 ? 0xff0000 : 0x3c3c3c))) << "bar " << i + 1;
  }
  // Heights follow 0.3, 0.0, 0.7 … of the 80 px the waveform has.
  EXPECT_FLOAT_EQ(bars[0]->rect.height, 80 * (0.3f + 0.7f * 0.3f));
  // The share 0.0 still gives the minimum of 0.3, which is 24 px; the first bar has 0.3 + 0.21 =
  // 0.51 of 80, or 40.8 px.
  EXPECT_FLOAT_EQ(bars[1]->rect.height, 80 * 0.3f);
  // The track runs from 84 to 332 and the time box from 335 to 390.
  ASSERT_EQ(bar_row.size(), 2u);
  EXPECT_FLOAT_EQ(bar_row[0].x, 84);
  EXPECT_FLOAT_EQ(bar_row[0].width, 248);
  // The box starts 3 px after the track's end at 84 + 248 = 332 and ends 10 px before the bar's
  // right edge.
  EXPECT_FLOAT_EQ(bar_row[1].x, 335);
  EXPECT_FLOAT_EQ(bar_row[1].width, 55);
  // A playing element turns the shared play and pause button into a pause.
  EXPECT_EQ(scene_.control_actions.at("a_builtin_play_pause"), "audio_pause:a");
  EXPECT_EQ(all_of<zog::draw::DrawText>(painter_->commands).at(0)->run.text, "0:05 / 0:10");
}

TEST_F(MediaWidgets, AudioPlayersAreSharedByTheirIdAndAutoPlayOnce) {
  const base::testing::TempDir dir;
  const fs::path song = dir.write("pkg/song.ogg", "x");
  scene_.images.package_root = dir.path() / "pkg";
  use_host();
  // The volume is passed as an attribute value so that one node can give a double and the other an
  // integer.
  const auto node = [](std::string id, ir::AttrValue volume) {
    return media_node(std::move(id), ir::ViewNodeKind::Audio,
                      {{"src", std::string("song.ogg")}, {"audio_id", std::string("intro")}, {"autoplay", true},
                       {"controls", true}, {"volume", volume}});
  };
  paint(node("first", 1.5), {0, 0, 400, 60});
  paint(node("second", std::int64_t{1}), {0, 0, 400, 60});
  // Both nodes use the player "intro", so the second paint adds nothing: no load, no second
  // autoplay, and no volume, since 1.5 was already held to 1 and the integer 1 means the same.
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"load audio:intro " + song.string(), "loop audio:intro off",
                                                    "volume audio:intro 1.000000", "play audio:intro"}));
  // The entry is named after the node that drew the button, but the action names the shared
  // player.
  EXPECT_EQ(scene_.control_actions.at("second_builtin_play_pause"), "audio_pause:intro");
  // Paused by the user, it stays paused.
  ASSERT_TRUE(run_media_action(scene_, "audio_pause:intro"));
  fake_->calls.clear();
  // Autoplay is still set on the node, yet the paint sends nothing, and the button now offers
  // play.
  paint(node("first", 1.5), {0, 0, 400, 60});
  EXPECT_TRUE(fake_->calls.empty());
  EXPECT_EQ(scene_.control_actions.at("first_builtin_play_pause"), "audio_play:intro");
}

// ---- Camera and microphone.

TEST_F(MediaWidgets, CaptureAsksTheGateAndARefusalIsPrintedOnce) {
  // A default policy has no granted origin and allows neither capture.
  use_host(js::MediaOriginPolicy{});
  const ir::IrViewNode camera =
      media_node("c", ir::ViewNodeKind::Camera, {{"auto_start", true}, {"controls", true}});
  const ir::IrViewNode microphone = media_node("m", ir::ViewNodeKind::Microphone, {{"auto_start", true}});
  ::testing::internal::CaptureStderr();
  // Two frames, so that a refusal printed per frame would show up twice in the captured text.
  for (int frame = 0; frame < 2; ++frame) {
    paint(camera, {0, 0, 320, 240});
    paint(microphone, {0, 0, 200, 40});
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[media] camera capture refused for 'c': NotAllowedError: document origin is not granted "
            "media.camera.capture\n"
            "[media] microphone capture refused for 'm': NotAllowedError: document origin is not granted "
            "media.microphone.capture\n");
  // The gate refuses before its inner host is reached, so the fake sees no capture.
  EXPECT_TRUE(fake_->calls.empty());
  EXPECT_FALSE(scene_.camera_players.at("c")->track);
  // The microphone asks again each frame; the camera only once.
  EXPECT_FALSE(scene_.microphone_captures.at("m")->auto_started);
  EXPECT_TRUE(scene_.camera_players.at("c")->auto_started);
}

TEST_F(MediaWidgets, AGrantedCameraShowsItsPictureAndKeepsItAfterStopping) {
  use_host();
  // A single picture is queued for three paints; the later two have to draw the one that was kept.
  fake_->frames.push_back(js::VideoFrame{.data = std::vector<std::uint8_t>(4 * 2 * 2, 9), .width = 2, .height = 2,
                                         .stride = 8});
  const ir::IrViewNode one = media_node("c1", ir::ViewNodeKind::Camera,
                                        {{"camera_id", std::string("front")}, {"auto_start", true}});
  // This node has no auto_start of its own and shows the picture because it shares the camera
  // "front" with the first.
  const ir::IrViewNode two = media_node("c2", ir::ViewNodeKind::Camera, {{"camera_id", std::string("front")}});
  EXPECT_EQ(paint(one, {0, 0, 100, 100}).webview_frames.size(), 1u);
  EXPECT_EQ(paint(two, {0, 0, 100, 100}).webview_frames.size(), 1u);
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"capture video", "show camera:front"}));
  ASSERT_TRUE(run_media_action(scene_, "camera_stop:front"));
  // Stopped by the user, an auto-started camera stays stopped and shows its last picture.
  EXPECT_EQ(paint(one, {0, 0, 100, 100}).webview_frames.size(), 1u);
  // The track is stopped once, and the paint after it does not capture again although auto_start
  // is still set.
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"capture video", "show camera:front", "stop t1"}));
}

TEST_F(MediaWidgets, TheMicrophoneMeterTurnsAmberAndRedWhateverItsColour) {
  use_host();
  // Green is the node's own colour and holds at 0.5. The change to amber lies between 0.5 and 0.7,
  // the change to red between 0.7 and 0.9.
  const struct {
    float level;
    std::uint32_t colour;
  } cases[] = {{0.5f, 0x00ff00}, {0.7f, 0xffc107}, {0.9f, 0xf44336}};
  const ir::IrViewNode node = media_node("m", ir::ViewNodeKind::Microphone,
                                         {{"auto_start", true}, {"level_color", std::string("green")}});
  for (const auto& c : cases) {
    // The level is read anew in each frame, so the same microphone can go through all the rows.
    fake_->level.rms = c.level;
    paint(node, {0, 0, 208, 40});
    const auto drawn = fills();
    ASSERT_EQ(drawn.size(), 2u);
    // The meter has 200 of the 208 px for a full level, so 0.7 gives 140 px. The first fill is the
    // background.
    EXPECT_FLOAT_EQ(drawn[1]->rect.width, 200 * c.level);
    EXPECT_TRUE(near(colour_of(*drawn[1]), hex_color(c.colour))) << c.level;
  }
  // "none" draws the background alone; a name it does not know draws the meter.
  ir::IrViewNode none = node;
  none.attrs["visualization"] = std::string("none");
  paint(none, {0, 0, 208, 40});
  EXPECT_EQ(fills().size(), 1u);
}

TEST_F(MediaWidgets, VerticalBarsAverageTheirShareOfTheSamples) {
  use_host();
  // Loudness counts by magnitude: -0.5 makes the same 50 px bar as 0.5. The two zeros at the end
  // draw no bar, which leaves six rectangles for eight samples.
  fake_->samples = {0.5f, -0.5f, 1, 1, 0.25f, 0.25f, 0, 0};
  const ir::IrViewNode node = media_node("m", ir::ViewNodeKind::Microphone,
                                         {{"auto_start", true}, {"visualization", std::string("vertical_bars")}});
  paint(node, {0, 0, 160, 100});
  std::vector<PaintRect> bars;
  // The bars are 10 px apart, 160 over 16, and each is 8 px wide after a 1 px gap. The first one
  // with a sample is the second bar, hence x = 11.
  for (const FillRect* fill : fills()) {
    if (fill->z == 1) bars.push_back(fill->rect);
  }
  // Eight samples over sixteen bars: every other bar has one sample, the others none.
  EXPECT_EQ(bars, (std::vector<PaintRect>{{11, 50, 8, 50}, {31, 50, 8, 50}, {51, 0, 8, 100}, {71, 0, 8, 100},
                                          {91, 75, 8, 25}, {111, 75, 8, 25}}));
}

TEST(ViewMediaPolicy, APackageGrantsCaptureOnlyWithTheUsersConsent) {
  const base::testing::TempDir dir;
  (void)dir.write("app/pkg/zuno-package.json", R"({"capabilities": ["media.camera.capture"]})");
  const fs::path root = dir.path() / "app" / "pkg";
  // The package's own manifest asks for the camera, but that alone grants nothing. The registry
  // one directory above has to list the capability too.
  EXPECT_FALSE(view_media_policy(root).camera_granted);
  (void)dir.write("app/registry.json", R"({"capabilities": ["media.camera.capture"]})");
  // The policy is worked out again from the files at each call, so the registry written a moment
  // ago counts.
  const js::MediaOriginPolicy policy = view_media_policy(root);
  EXPECT_TRUE(policy.camera_granted);
  // The microphone is listed in neither file.
  EXPECT_FALSE(policy.microphone_granted);
  EXPECT_EQ(policy.document_origin, "file:" + root.string());
  // The question is answered from the policy alone, so a gate without a host can be asked.
  EXPECT_TRUE(js::MediaCapabilityGate(nullptr, policy).is_granted(js::CaptureKind::Camera));
  // Without a package there is nothing to grant, and the result is the default policy.
  EXPECT_EQ(view_media_policy(std::nullopt), js::MediaOriginPolicy{});
}

// ---- Images.

TEST_F(MediaWidgets, AnImageNeedsATextSource) {
  // Listens to one log target; the violation is logged there and the paint goes on without an
  // image.
  base::testing::LogCapture log("morva_scene::ir_renderer::media");
  // The src is present but is a number, which is treated like a missing one rather than turned
  // into text.
  paint(media_node("i", ir::ViewNodeKind::Image, {{"src", std::int64_t{3}}}), {0, 0, 100, 100});
  EXPECT_NE(log.text().find("image paint contract violation: Image node is missing explicit attrs.src"),
            std::string::npos)
      << log.text();
  EXPECT_TRUE(painter_->images.empty());

  const base::testing::TempDir dir;
  const fs::path picture = dir.write("pkg/pic.png", "not decoded here");
  scene_.images.package_root = dir.path() / "pkg";
  ir::IrViewNode image = media_node("i", ir::ViewNodeKind::Image, {{"src", std::string("pic.png")}});
  image.computed_style.object_fit = css::ObjectFit::Cover;
  paint(image, {0, 0, 100, 100}, 4);
  ASSERT_EQ(painter_->images.size(), 1u);
  // The relative src is resolved against the package root, and the painter gets the full path.
  EXPECT_EQ(painter_->images[0].path, picture);
  EXPECT_EQ(painter_->images[0].z, 6);
}

}  // namespace
}  // namespace morva::scene
