// Playback of local files through GStreamer, on clips the tests encode themselves; the sound goes to a sink that
// only keeps the clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "morva-media/tests/clips.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-base/testing/sanitizers.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-media/gstreamer_backend.h"
#include "morva-media/linux_media_host.h"

namespace morva::media {
namespace {

using base::testing::kSanitizerSlowdown;
using base::testing::ScopedEnv;
using base::testing::TempDir;
using namespace std::chrono_literals;

// Waits for the media pipeline; under the sanitizers its decoding runs several times slower, so the waits are longer.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The limit is stretched here, so the tests state their limits for a normal build. The qualified
  // name matters: without it this function would call itself without end.
  return testing::wait_until(done, limit * kSanitizerSlowdown);
}

// Reads one RGBA pixel at the middle of the picture. The bounds leave room for the small colour
// shifts of video coding, so the red need not be exactly 255, 0, 0. The size test comes first, so
// an empty or short buffer gives false instead of a read past its end.
bool is_red_at_centre(const VideoFrame& frame) {
  // Assumes four bytes a pixel and rows without padding. For 160 by 120 that is (60 * 160 + 80) *
  // 4 = 38720. Widening the height first keeps the product in std::size_t.
  const std::size_t at = (std::size_t{frame.height} / 2 * frame.width + frame.width / 2) * 4;
  return frame.data.size() > at + 3 && frame.data[at] > 200 && frame.data[at + 1] < 60 && frame.data[at + 2] < 60 &&
         frame.data[at + 3] == 255;
}

// GoogleTest builds a new fixture for each test, so the variable is set and the directory made
// before the body spawns a player.
class Playback : public ::testing::Test {
 protected:
  ScopedEnv fake_{{"MORVA_MEDIA_FAKE_DEVICES", "1"}};
  TempDir dir_;

  // Encodes the clip on the first call in a test and returns the same path afterwards. It uses
  // EXPECT because the ASSERT macros cannot be used in a function that returns a value; an empty
  // text from the encoder means success.
  std::filesystem::path red_webm() {
    const auto path = dir_.path() / "red.webm";
    if (!std::filesystem::exists(path)) {
      EXPECT_EQ(testing::make_red_webm(path), "");
    }
    return path;
  }

  // Returns null after recording the failure, so callers assert the pointer before using it. The
  // message is built only when the expectation fails, which is when there is an error to read.
  static std::unique_ptr<VideoPlayer> video_player() {
    auto player = spawn_video_player();
    EXPECT_TRUE(player.has_value()) << player.error().display();
    return player ? std::move(*player) : nullptr;
  }

  // Polls the status, so a state that lasts for less than the gap between two looks can be missed.
  static bool reaches(VideoPlayer& player, EnginePlaybackState state, std::chrono::milliseconds limit) {
    return wait_until([&] { return player.status().state == state; }, limit);
  }
};

TEST_F(Playback, APlayAskedForBeforeTheFileIsReadyPlaysEachPictureOnceToTheEnd) {
  std::unique_ptr<VideoPlayer> player = video_player();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->load(red_webm().string()).has_value());
  // Nothing waits for Paused between load and play; that gap is what this test is about.
  ASSERT_TRUE(player->play().has_value());
  const auto started = std::chrono::steady_clock::now();

  int pictures = 0;
  bool all_red = true;
  bool handed_out_twice = false;
  const bool ended = wait_until(
      [&] {
        // The picture is taken before the state is read, so one that is ready when the player ends
        // still counts.
        if (std::optional<VideoFrame> frame = player->video_frame_snapshot()) {
          ++pictures;
          // The stride of 640 is 160 pixels of four bytes, which is_red_at_centre relies on.
          all_red = all_red && frame->width == 160 && frame->height == 120 && frame->stride == 640 &&
                    is_red_at_centre(*frame);
          handed_out_twice = handed_out_twice || player->video_frame_snapshot().has_value();
        }
        return player->status().state == EnginePlaybackState::Ended;
      },
      6s);
  ASSERT_TRUE(ended) << "state " << static_cast<int>(player->status().state);
  // The pictures keep to the clock: two seconds of video take two seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms);
  EXPECT_TRUE(all_red);
  // Sixty pictures play in two seconds; a busy machine may let a few pass between two looks.
  EXPECT_GT(pictures, 30);
  EXPECT_LE(pictures, 60);
  // A look right after a picture was taken finds nothing new (a new one would need 33 ms).
  EXPECT_FALSE(handed_out_twice);
  EXPECT_NEAR(static_cast<double>(player->status().duration_ms) / 1000.0, 2.0, 0.05);
  EXPECT_FALSE(player->video_frame_snapshot().has_value());
}

TEST_F(Playback, SeekingWhilePausedMovesTheTimeButMakesNoPicture) {
  std::unique_ptr<VideoPlayer> player = video_player();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->load(red_webm().string()).has_value());
  // load returns before the clip is ready, so the seek waits for the player to settle.
  ASSERT_TRUE(reaches(*player, EnginePlaybackState::Paused, 3s));
  // The seek is given in seconds while the status counts milliseconds: 1.0 must land between 950
  // and 1050.
  ASSERT_TRUE(player->seek(1.0).has_value());
  EXPECT_TRUE(wait_until([&] { return player->status().current_ms >= 950; }, 2s))
      << player->status().current_ms << " ms";
  EXPECT_LE(player->status().current_ms, 1050u);
  EXPECT_EQ(player->status().state, EnginePlaybackState::Paused);
  // No snapshot was taken earlier in this test, so this also rules out a picture left over from
  // loading.
  EXPECT_FALSE(player->video_frame_snapshot().has_value());
}

TEST_F(Playback, AnAudioFileOnAVideoPlayerPlaysWithoutPictures) {
  const auto ogg = dir_.path() / "sine.ogg";
  ASSERT_EQ(testing::make_sine_ogg(ogg), "");
  std::unique_ptr<VideoPlayer> player = video_player();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->load(ogg.string()).has_value());
  ASSERT_TRUE(player->play().has_value());
  ASSERT_TRUE(reaches(*player, EnginePlaybackState::Playing, 3s));
  // A moving time shows that the clock runs, which the Playing state alone would not.
  EXPECT_TRUE(wait_until([&] { return player->status().current_ms > 200; }, 2s));
  EXPECT_GT(player->status().duration_ms, 900u);
  EXPECT_FALSE(player->video_frame_snapshot().has_value());

  // The same file plays on an audio player.
  auto audio = spawn_audio_player();
  ASSERT_TRUE(audio.has_value());
  ASSERT_TRUE((*audio)->load(ogg.string()).has_value());
  ASSERT_TRUE((*audio)->play().has_value());
  EXPECT_TRUE(wait_until([&] { return (*audio)->status().state == EnginePlaybackState::Playing; }, 3s));
}

TEST_F(Playback, FileNamesWithBlanksHashesAndPercentSignsPlay) {
  // In a URI, `#` starts the fragment and `%` an escape, so a path pasted in unescaped would be
  // cut after "a b" or hold the broken escape "%.w".
  for (const char* name : {"a b#1.webm", "100%.webm"}) {
    const auto path = dir_.path() / name;
    std::filesystem::copy_file(red_webm(), path, std::filesystem::copy_options::overwrite_existing);
    std::unique_ptr<VideoPlayer> player = video_player();
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->load(path.string()).has_value());
    ASSERT_TRUE(player->play().has_value());
    // A picture proves that the file was found and decoded, not merely accepted by load.
    EXPECT_TRUE(wait_until([&] { return player->video_frame_snapshot().has_value(); }, 3s)) << name;
  }
}

TEST_F(Playback, AMissingFileFails) {
  std::unique_ptr<VideoPlayer> player = video_player();
  ASSERT_TRUE(player);
  // load itself succeeds for a missing file; the failure shows up later in the state.
  ASSERT_TRUE(player->load((dir_.path() / "missing.webm").string()).has_value());
  EXPECT_TRUE(reaches(*player, EnginePlaybackState::Failed, 2s));
}

TEST_F(Playback, ThroughTheHostANetworkSourceFailsAndIsNeverFetched) {
  // The server has no routes and serves only to record whether a request reached it.
  net::testing::LoopbackServer server(net::testing::route_table({}));
  LinuxMediaHost host(gstreamer_media_backend(), {});
  // The file URL names a clip that exists, so its refusal comes from the URL form and not from a
  // missing file.
  for (const std::string& url : {server.url("/a.webm"), std::string("file://") + red_webm().string()}) {
    auto loaded = host.load_media("1", js::UrlMediaSource{url, js::SourceMediaType::Video});
    ASSERT_FALSE(loaded.has_value()) << url;
    EXPECT_EQ(loaded.error().display(), "NotSupportedError: the media decoder reads local files only");
  }
  // Nor does a playlist file get its segments downloaded.
  const auto playlist = dir_.write("list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" +
                                                    server.url("/seg0.ts") + "\n#EXT-X-ENDLIST\n");
  std::unique_ptr<VideoPlayer> player = video_player();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->load(playlist.string()).has_value());
  ASSERT_TRUE(player->play().has_value());
  EXPECT_TRUE(reaches(*player, EnginePlaybackState::Failed, 3s));
  // Leaves time for a late request to arrive before the log is read. The log covers the refused
  // load above as well as the playlist.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(server.requests().empty());

  // A path plays: the element's state follows the player.
  ASSERT_TRUE(host.load_media("1", js::UrlMediaSource{red_webm().string(), js::SourceMediaType::Video}));
  auto played = host.play_media("1");
  ASSERT_TRUE(played.has_value());
  EXPECT_TRUE(played->needs_frame_invalidation);
  EXPECT_TRUE(host.has_live_video());
  // The outer value says that the call worked, the inner one that a picture is there yet.
  EXPECT_TRUE(wait_until([&] { return host.media_frame("1").value().has_value(); }, 3s));
}

}  // namespace
}  // namespace morva::media
