// Camera and microphone capture through GStreamer, with the test sources that stand in for the devices.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "morva-media/tests/clips.h"
#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-media/gstreamer_backend.h"
#include "morva-media/linux_media_host.h"

namespace morva::media {
namespace {

using base::testing::ScopedEnv;
using namespace std::chrono_literals;
using testing::wait_until;

// Polls for up to 2 s. The assignment inside the predicate keeps the very picture that ended the
// wait, so no second call is needed, and on a timeout the result stays empty.
std::optional<VideoFrame> first_frame(CameraTrack& track) {
  std::optional<VideoFrame> frame;
  wait_until([&] { return (frame = track.latest_camera_frame()).has_value(); }, 2s);
  return frame;
}

// The variable is set before the first track opens and, being declared first, is restored after
// both tracks are gone. Dropping one of two tracks must leave the shared pipeline running, and
// dropping the last must stop it.
TEST(CameraCapture, TheFakeCameraSharesOnePipelineBetweenItsTracks) {
  ScopedEnv fake{{"MORVA_MEDIA_FAKE_DEVICES", "1"}};
  std::unique_ptr<CameraTrack> first = open_camera();
  std::optional<VideoFrame> frame = first_frame(*first);
  ASSERT_TRUE(frame.has_value()) << "no picture within 2 s";
  EXPECT_EQ(frame->width, 640u);
  EXPECT_EQ(frame->height, 480u);
  // 640 pixels at 4 bytes each make 2560 bytes a row, so the rows carry no padding and the buffer
  // holds 2560 × 480 = 1,228,800 bytes.
  EXPECT_EQ(frame->stride, 2560u);
  EXPECT_EQ(frame->format, js::PixelFormat::RGBA8);
  ASSERT_EQ(frame->data.size(), 2560u * 480u);
  // The SMPTE pattern's first bar is a light grey, opaque.
  EXPECT_GT(frame->data[0], 150);
  EXPECT_EQ(frame->data[0], frame->data[1]);
  EXPECT_EQ(frame->data[3], 255);
  EXPECT_TRUE(camera_capture_running());

  std::unique_ptr<CameraTrack> second = open_camera();
  ASSERT_TRUE(first_frame(*second).has_value());
  first.reset();
  EXPECT_TRUE(camera_capture_running());
  // A picture already copied comes back while no newer one is published.
  EXPECT_TRUE(second->latest_camera_frame().has_value());
  second.reset();
  EXPECT_FALSE(camera_capture_running());
}

TEST(CameraCapture, WithoutACameraTheTrackGetsNoPicturesAndTheLogSaysWhy) {
  std::error_code ec;
  // The overload with an error code yields an empty range when /dev cannot be read, so the test
  // then goes on instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    if (entry.path().filename().string().starts_with("video")) GTEST_SKIP() << "this machine has a camera";
  }
  ScopedEnv real{{"MORVA_MEDIA_FAKE_DEVICES", std::nullopt}};
  // The capture must be in place before the track opens, because the log is read straight after
  // open_camera returns, without waiting.
  base::testing::LogCapture log("morva_media::camera");
  // Opening without a camera still answers a track that can be asked for pictures. The failure
  // shows in the log rather than in the return value.
  std::unique_ptr<CameraTrack> track = open_camera();
  EXPECT_NE(log.text().find("camera capture failed: Device not available: no camera found"), std::string::npos)
      << log.text();
  // A passing run spends the full 300 ms here, since the condition is expected to stay false.
  EXPECT_FALSE(wait_until([&] { return track->latest_camera_frame().has_value(); }, 300ms));
  EXPECT_FALSE(camera_capture_running());
}

TEST(MicrophoneCapture, TheFakeMicrophoneIsAHalfVolumeSineThroughTheHost) {
  ScopedEnv fake{{"MORVA_MEDIA_FAKE_DEVICES", "1"}};
  LinuxMediaHost host(gstreamer_media_backend(), {});
  auto stream = host.get_user_media({.audio = true});
  ASSERT_TRUE(stream.has_value()) << stream.error().display();
  const std::string id = stream->tracks.at(0).id;

  // Once samples flow, let a few packets gather and measure them.
  ASSERT_TRUE(wait_until(
      [&] {
        // Three layers are checked in turn: the host's error, the absence of a level, and a level
        // that was not measured from fresh samples.
        auto first = host.microphone_level(id);
        return first.has_value() && first->has_value() && (*first)->has_samples;
      },
      1s));
  // Each level call takes the waiting samples, so the pause lets new ones gather and the mean
  // covers many periods of the sine.
  std::this_thread::sleep_for(150ms);
  auto level = host.microphone_level(id);
  ASSERT_TRUE(level.has_value() && level->has_value());
  EXPECT_TRUE((*level)->has_samples);
  // A sine of amplitude 0.5 has a root mean square of 0.5 / √2 ≈ 0.354.
  EXPECT_NEAR((*level)->rms, 0.354, 0.01);
  EXPECT_NEAR((*level)->peak, 0.50, 0.01);
  EXPECT_EQ((*level)->sample_rate, 48000u);
  EXPECT_EQ((*level)->channels, 1u);
  // The level took what had arrived.
  EXPECT_EQ(host.microphone_samples(id).value(), std::nullopt);

  ASSERT_TRUE(wait_until([&] { return host.microphone_samples(id).value().has_value(); }, 1s));
  ASSERT_TRUE(host.stop_track(id).has_value());
  // A stopped track is no error: the call succeeds and holds no level.
  EXPECT_EQ(host.microphone_level(id).value(), std::nullopt);
}

TEST(MicrophoneCapture, StoppingClearsTheLevel) {
  ScopedEnv fake{{"MORVA_MEDIA_FAKE_DEVICES", "1"}};
  std::unique_ptr<MicrophoneCapture> capture = new_microphone_state();
  ASSERT_TRUE(capture->spawn_microphone_capture().has_value());
  ASSERT_TRUE(capture->spawn_microphone_capture().has_value());  // already capturing: nothing more
  // The limit of 0.4 lies below the sine's peak of 0.5. The reading fills without anyone taking an
  // update.
  ASSERT_TRUE(wait_until([&] { return capture->last_reading().peak > 0.4f; }, 1s));
  EXPECT_EQ(capture->last_reading().sample_rate, 48000u);
  ASSERT_TRUE(capture->stop_microphone_capture().has_value());
  // Exact zeros are compared because stopping resets the reading instead of measuring silence.
  EXPECT_EQ(capture->last_reading().rms, 0);
  EXPECT_EQ(capture->last_reading().peak, 0);
  // Capturing can start again.
  ASSERT_TRUE(capture->spawn_microphone_capture().has_value());
  EXPECT_TRUE(wait_until([&] { return capture->take_microphone_update().has_value(); }, 1s));
}

TEST(CameraCapture, AStreamElementShowsTheCameraOnEveryCall) {
  ScopedEnv fake{{"MORVA_MEDIA_FAKE_DEVICES", "1"}};
  LinuxMediaHost host(gstreamer_media_backend(), {});
  auto stream = host.get_user_media({.video = true});
  ASSERT_TRUE(stream.has_value());
  ASSERT_TRUE(host.load_media("12", js::StreamMediaSource{stream->id}).has_value());
  // The first picture needs time to arrive, but the next call must answer at once, even if no
  // newer picture has come.
  ASSERT_TRUE(wait_until([&] { return host.media_frame("12").value().has_value(); }, 2s));
  EXPECT_TRUE(host.media_frame("12").value().has_value());
  // Here the picture is asked for by track id, while media_frame goes by element id.
  auto info = host.capture_frame(stream->tracks[0].id);
  ASSERT_TRUE(info.has_value() && info->has_value());
  EXPECT_EQ((*info)->width, 640u);
  EXPECT_EQ((*info)->height, 480u);
  EXPECT_TRUE(host.has_live_video());
  // Shutting down must release the camera while the host object still exists.
  ASSERT_TRUE(host.shutdown().has_value());
  EXPECT_FALSE(camera_capture_running());
}

}  // namespace
}  // namespace morva::media
