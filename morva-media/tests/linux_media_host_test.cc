// The Linux media host's tables, ids and events over a backend the test controls: cameras whose pictures the test
// publishes, microphones whose samples it hands over, players that record their commands.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "morva-media/linux_media_host.h"

namespace morva::media {
namespace {

using js::ElementEvent;
using js::ElementPlaybackState;
using js::FrameInvalidated;
using js::HostEvent;
using js::MediaHostError;
using js::MediaHostErrorKind;
using js::StreamMediaSource;
using js::StreamStarted;
using js::TrackEnded;
using js::UrlMediaSource;

// Two by two pixels at 4 bytes make 16 bytes in rows of 8. One shade fills them all, so pictures
// of different shades compare unequal.
VideoFrame picture(std::uint8_t shade) {
  return VideoFrame{.data = std::vector<std::uint8_t>(4 * 2 * 2, shade), .width = 2, .height = 2, .stride = 8};
}

// What the test sees of the backend.
struct BackendLog {
  // The one shared camera: its newest picture and how many tracks hold it.
  std::optional<VideoFrame> camera_picture;
  int camera_tracks = 0;
  // Counts how often the number of tracks rose from zero, not how many tracks were opened.
  int cameras_opened = 0;
  // While set, starting the microphone fails with this error.
  std::optional<LinuxMediaError> microphone_failure;
  int microphones_capturing = 0;
  std::vector<MicrophoneUpdate> microphone_updates;  // handed out one per take
  // The stored level is fixed and its two values differ, so a test can tell it from a level
  // measured from samples.
  MicrophoneReading reading{0.25f, 0.75f, 48000};
  int video_players = 0;
  int audio_players = 0;
  std::vector<std::string> commands;  // "<kind>:<command>[ <argument>]"
  // One status serves both kinds of player and does not react to commands: it says Playing at 1500
  // ms even after a pause, until a test changes it. What the host reports differently is therefore
  // its own doing.
  PlayerStatus status{.current_ms = 1500, .duration_ms = 2000, .state = EnginePlaybackState::Playing};
  std::vector<VideoFrame> video_pictures;  // handed out one per snapshot
};

class FakeCameraTrack final : public CameraTrack {
 public:
  explicit FakeCameraTrack(std::shared_ptr<BackendLog> log) : log_(std::move(log)) {
    // The old count is compared before it is raised, so the first track opens the camera and later
    // ones join it.
    if (log_->camera_tracks++ == 0) ++log_->cameras_opened;
  }
  ~FakeCameraTrack() override { --log_->camera_tracks; }
  // Answers a copy and leaves the picture in place, so repeated calls see the same one, unlike the
  // players' snapshots.
  std::optional<VideoFrame> latest_camera_frame() override { return log_->camera_picture; }

 private:
  std::shared_ptr<BackendLog> log_;
};

class FakeMicrophone final : public MicrophoneCapture {
 public:
  explicit FakeMicrophone(std::shared_ptr<BackendLog> log) : log_(std::move(log)) {}
  // Dropping a microphone that still captures lowers the shared count, so a test sees a release by
  // destruction as well as by an explicit stop.
  ~FakeMicrophone() override { (void)stop_microphone_capture(); }
  BackendResult<void> spawn_microphone_capture() override {
    // The failure is answered before the flag or the count changes, so a refused start leaves
    // nothing to undo.
    if (log_->microphone_failure) return std::unexpected(*log_->microphone_failure);
    // The flag makes repeated starts and stops count once, which keeps the shared number equal to
    // the microphones now capturing.
    if (!capturing_) ++log_->microphones_capturing;
    capturing_ = true;
    return {};
  }
  BackendResult<void> stop_microphone_capture() override {
    if (capturing_) --log_->microphones_capturing;
    capturing_ = false;
    return {};
  }
  // Hands out the updates in order, oldest first, and answers nothing once they are used up, as a
  // real microphone does between packets.
  std::optional<MicrophoneUpdate> take_microphone_update() override {
    if (log_->microphone_updates.empty()) return std::nullopt;
    MicrophoneUpdate update = std::move(log_->microphone_updates.front());
    log_->microphone_updates.erase(log_->microphone_updates.begin());
    return update;
  }
  MicrophoneReading last_reading() const override { return log_->reading; }

 private:
  std::shared_ptr<BackendLog> log_;
  bool capturing_ = false;
};

// One class stands in for both kinds of player, which works because a video player is also an
// audio player. The kind given at construction prefixes its commands and shows which player
// received them.
class FakePlayer final : public VideoPlayer {
 public:
  FakePlayer(std::shared_ptr<BackendLog> log, std::string kind) : log_(std::move(log)), kind_(std::move(kind)) {}
  // Recording the destruction lets tests check when the host lets a player go and what came before
  // it.
  ~FakePlayer() override { record("drop"); }
  BackendResult<void> load(std::string_view source) override { return record("load " + std::string(source)); }
  BackendResult<void> play() override { return record("play"); }
  BackendResult<void> pause() override { return record("pause"); }
  BackendResult<void> stop() override { return record("stop"); }
  // std::to_string writes six decimals, so a seek to 0.5 is logged as "seek 0.500000" and the
  // expected lists must spell it that way.
  BackendResult<void> seek(double seconds) override { return record("seek " + std::to_string(seconds)); }
  void set_volume(double volume) override { (void)record("volume " + std::to_string(volume)); }
  void set_loop(bool looping) override { (void)record(looping ? "loop on" : "loop off"); }
  PlayerStatus status() override { return log_->status; }
  void set_muted(bool muted) override { (void)record(muted ? "mute" : "unmute"); }
  void set_playback_rate(double rate) override { (void)record("rate " + std::to_string(rate)); }
  // Each picture is moved out once, so a second call finds the next one or nothing.
  std::optional<VideoFrame> video_frame_snapshot() override {
    if (log_->video_pictures.empty()) return std::nullopt;
    VideoFrame frame = std::move(log_->video_pictures.front());
    log_->video_pictures.erase(log_->video_pictures.begin());
    return frame;
  }

 private:
  // Commands succeed without exception here, so failures in the player tests come from the host's
  // own checks.
  BackendResult<void> record(std::string command) {
    log_->commands.push_back(kind_ + ":" + command);
    return {};
  }
  std::shared_ptr<BackendLog> log_;
  std::string kind_;
};

class FakeBackend final : public MediaBackend {
 public:
  explicit FakeBackend(std::shared_ptr<BackendLog> log) : log_(std::move(log)) {}
  std::unique_ptr<CameraTrack> open_camera() override { return std::make_unique<FakeCameraTrack>(log_); }
  std::unique_ptr<MicrophoneCapture> new_microphone_state() override {
    return std::make_unique<FakeMicrophone>(log_);
  }
  // The count rises per player made, which lets a test tell a reused player from a new one.
  BackendResult<std::unique_ptr<VideoPlayer>> spawn_video_player() override {
    ++log_->video_players;
    return std::make_unique<FakePlayer>(log_, "video");
  }
  BackendResult<std::unique_ptr<AudioPlayer>> spawn_audio_player() override {
    ++log_->audio_players;
    return std::make_unique<FakePlayer>(log_, "audio");
  }

 private:
  std::shared_ptr<BackendLog> log_;
};

// Members are initialised in the order they are declared, and making the host needs the backend
// record, so the host must stay last. It is then also destroyed first, while the resolver and the
// record its parts refer to still exist.
class LinuxHost : public ::testing::Test {
 protected:
  std::shared_ptr<BackendLog> backend_ = std::make_shared<BackendLog>();
  js::MediaSourceResolver resolver_;
  std::unique_ptr<LinuxMediaHost> host_ = make_host();

  std::unique_ptr<LinuxMediaHost> make_host() {
    return std::make_unique<LinuxMediaHost>(std::make_shared<FakeBackend>(backend_),
                                            js::MediaHostConfig{[this](std::string_view url) {
                                              // The resolver is looked up on each call, so a test
                                              // can set it after the host is built. With none set,
                                              // the answer is an empty resolution, and a plain
                                              // path such as "/srv/a.webm" still loads.
                                              return resolver_ ? resolver_(url) : js::MediaSourceResolution{};
                                            }});
  }
  // A failed request is recorded as a test failure and answered with an empty descriptor, so a
  // caller that goes on to at(0) gets an exception rather than undefined behaviour.
  js::MediaStreamDescriptor capture(js::MediaRequest request) {
    auto stream = host_->get_user_media(request);
    EXPECT_TRUE(stream.has_value());
    return stream.value_or(js::MediaStreamDescriptor{});
  }
};

TEST_F(LinuxHost, TheFirstCaptureNumbersTheStreamAndItsTracksVideoFirst) {
  // The request names audio first, yet the video track leads the list.
  const js::MediaStreamDescriptor stream = capture({.audio = true, .video = true});
  EXPECT_EQ(stream.id, "linux-stream-1");
  ASSERT_EQ(stream.tracks.size(), 2u);
  EXPECT_EQ(stream.tracks[0], (js::TrackDescriptor{.id = "linux-video-track-1",
                                                   .label = "Linux Camera",
                                                   .device_id = "default-camera",
                                                   .kind = js::TrackKind::Video}));
  EXPECT_EQ(stream.tracks[1], (js::TrackDescriptor{.id = "linux-audio-track-2",
                                                   .label = "Linux Microphone",
                                                   .device_id = "default-microphone",
                                                   .kind = js::TrackKind::Audio}));
  // Taking the events also empties the queue, and the two tracks together announce a single
  // stream.
  EXPECT_EQ(host_->take_events(), std::vector<HostEvent>{StreamStarted{"linux-stream-1"}});
  EXPECT_TRUE(host_->capture_active());
  EXPECT_EQ(backend_->microphones_capturing, 1);
  // Tracks share one counter across kinds and streams: video took 1 and audio 2, so the next video
  // track is 3.
  EXPECT_EQ(capture({.video = true}).tracks.at(0).id, "linux-video-track-3");
}

// The camera track opens before the microphone fails, so the host has to undo it. A track left
// behind would keep the camera on for a stream the page never received.
TEST_F(LinuxHost, AMicrophoneThatCannotStartClosesTheCameraTrackOfTheSameRequest) {
  backend_->microphone_failure = LinuxMediaError{LinuxMediaErrorKind::CaptureFailed, "no pipeline"};
  auto refused = host_->get_user_media({.audio = true, .video = true});
  ASSERT_FALSE(refused.has_value());
  // The backend's message gains the prefix of its error kind, and a capture failure becomes
  // NotReadable.
  EXPECT_EQ(refused.error(), (MediaHostError{MediaHostErrorKind::NotReadable, "Capture error: no pipeline"}));
  EXPECT_EQ(backend_->camera_tracks, 0);
  EXPECT_FALSE(host_->capture_active());
  // No stream may be announced for a request that failed.
  EXPECT_TRUE(host_->take_events().empty());
  // The number given to the abandoned track leads to no picture, and asking for it is not an
  // error.
  EXPECT_EQ(host_->capture_frame("linux-video-track-1"), std::nullopt);
}

TEST_F(LinuxHost, StoppingTracks) {
  backend_->camera_picture = picture(9);
  const auto first = capture({.video = true});
  const auto second = capture({.video = true});
  // The element is bound to the second stream, so stopping the first stream's track must not
  // disturb it.
  ASSERT_TRUE(host_->load_media("5", StreamMediaSource{second.id}).has_value());
  EXPECT_EQ(backend_->camera_tracks, 2);
  (void)host_->take_events();

  ASSERT_TRUE(host_->stop_track(first.tracks[0].id).has_value());
  // Two tracks held the shared camera. One remains, so the element below still gets its picture.
  EXPECT_EQ(backend_->camera_tracks, 1);
  EXPECT_EQ(host_->media_frame("5").value(), picture(9));
  EXPECT_EQ(host_->live_video_elements(), std::vector<std::string>{"5"});

  // An id the host never made ends all the same.
  ASSERT_TRUE(host_->stop_track("no-such-track").has_value());
  ASSERT_TRUE(host_->stop_track(second.tracks[0].id).has_value());
  // The events keep the order of the calls, and the unknown id is reported just like the real
  // ones.
  EXPECT_EQ(host_->take_events(),
            (std::vector<HostEvent>{TrackEnded{first.tracks[0].id}, TrackEnded{"no-such-track"},
                                    TrackEnded{second.tracks[0].id}}));
  EXPECT_FALSE(host_->has_live_video());
  EXPECT_TRUE(host_->live_video_elements().empty());
  EXPECT_FALSE(host_->capture_active());
  // The fake camera still has a picture to give, so the empty answer comes from the ended track.
  EXPECT_EQ(host_->media_frame("5").value(), std::nullopt);
}

TEST_F(LinuxHost, StoppingEverythingEndsEachLiveTrackOnce) {
  const auto stream = capture({.audio = true, .video = true});
  // The microphone track is ended and its event taken beforehand, so the shutdown has just the
  // camera track left to announce.
  ASSERT_TRUE(host_->stop_track(stream.tracks[1].id).has_value());
  ASSERT_TRUE(host_->load_media("3", UrlMediaSource{"/srv/a.webm", js::SourceMediaType::Video}).has_value());
  (void)host_->take_events();

  ASSERT_TRUE(host_->shutdown().has_value());
  EXPECT_EQ(host_->take_events(), std::vector<HostEvent>{TrackEnded{stream.tracks[0].id}});
  EXPECT_EQ(backend_->camera_tracks, 0);
  EXPECT_EQ(backend_->microphones_capturing, 0);
  EXPECT_EQ(backend_->commands.back(), "video:drop");
  // The player is stopped before it is destroyed. The last two commands are read from the end
  // because loading came earlier.
  EXPECT_EQ(backend_->commands.at(backend_->commands.size() - 2), "video:stop");
  // The shutdown also forgets what the element had loaded, so playing it fails as on an element
  // that never had media.
  EXPECT_EQ(host_->play_media("3").error().message, "media element has no loaded source");

  // Shutting down again succeeds and repeats no events, since no live track is left.
  ASSERT_TRUE(host_->shutdown().has_value());
  EXPECT_TRUE(host_->take_events().empty());
}

TEST_F(LinuxHost, ElementsWithoutMedia) {
  auto played = host_->play_media("4");
  ASSERT_FALSE(played.has_value());
  EXPECT_EQ(played.error(), (MediaHostError{MediaHostErrorKind::InvalidState, "media element has no loaded source"}));
  // Muting needs a loaded source, unlike pausing, which succeeds below and even sends its event.
  EXPECT_EQ(host_->set_media_muted("4", true).error().kind, MediaHostErrorKind::InvalidState);
  // Pausing an element without media is no error.
  auto paused = host_->pause_media("4");
  ASSERT_TRUE(paused.has_value());
  EXPECT_EQ(paused->ready_state, 2);
  EXPECT_EQ(host_->take_events(), (std::vector<HostEvent>{ElementEvent{"4", "pause"}}));
  EXPECT_EQ(host_->media_frame("4").value(), std::nullopt);

  const auto stream = capture({.video = true});
  ASSERT_TRUE(host_->load_media("4", StreamMediaSource{stream.id}).has_value());
  // A camera stream counts as loaded media, so the refusal names seeking rather than a missing
  // source.
  EXPECT_EQ(host_->seek_media("4", 1).error(),
            (MediaHostError{MediaHostErrorKind::InvalidState, "media element does not support seeking"}));
}

TEST_F(LinuxHost, PlayingAVideo) {
  // A source of unspecified type goes to a video player, as the first command at the end shows.
  auto loaded = host_->load_media("8", UrlMediaSource{"/srv/clip.webm", js::SourceMediaType::Unspecified});
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, (js::MediaElementState{.element_id = "8", .ready_state = 1}));
  // The fake status already says Playing, but nothing asked for playback yet, so the element must
  // not count as live.
  EXPECT_FALSE(host_->has_live_video());

  auto played = host_->play_media("8");
  ASSERT_TRUE(played.has_value());
  // The player's milliseconds become seconds: 1500 gives 1.5 and 2000 gives 2.0.
  EXPECT_EQ(*played, (js::MediaElementState{.element_id = "8",
                                            .ready_state = 4,
                                            .playback_state = ElementPlaybackState::Playing,
                                            .current_time = 1.5,
                                            .duration = 2.0,
                                            .needs_frame_invalidation = true}));
  // The first event stems from the load and the other two from play. The frame's time is in
  // microseconds: 1500 ms × 1000 = 1,500,000.
  EXPECT_EQ(host_->take_events(),
            (std::vector<HostEvent>{ElementEvent{"8", "loadedmetadata"}, ElementEvent{"8", "playing"},
                                    FrameInvalidated{"8", 1'500'000}}));
  EXPECT_TRUE(host_->has_live_video());

  // A video's picture is handed out once; a stream's on every call.
  backend_->video_pictures = {picture(1)};
  EXPECT_EQ(host_->media_frame("8").value(), picture(1));
  EXPECT_EQ(host_->media_frame("8").value(), std::nullopt);

  auto seeked = host_->seek_media("8", 0.5);
  ASSERT_TRUE(seeked.has_value());
  EXPECT_EQ(seeked->playback_state, ElementPlaybackState::Paused);
  // The answer holds the position asked for, not the 1.5 s the player's status still reports, and
  // it wants a redraw although the element is paused.
  EXPECT_EQ(seeked->current_time, 0.5);
  EXPECT_TRUE(seeked->needs_frame_invalidation);
  ASSERT_TRUE(host_->set_media_muted("8", true).has_value());

  // An unknown duration is absent, not zero.
  backend_->status.duration_ms = 0;
  auto paused = host_->pause_media("8");
  ASSERT_TRUE(paused.has_value());
  EXPECT_EQ(paused->duration, std::nullopt);
  // The status continues to say Playing after the pause, so liveness follows the commands given to
  // the host.
  EXPECT_FALSE(host_->has_live_video());
  // The seek reached the player with no pause command before it, although the state answered was
  // Paused.
  EXPECT_EQ(backend_->commands, (std::vector<std::string>{"video:load /srv/clip.webm", "video:play",
                                                          "video:seek 0.500000", "video:mute", "video:pause"}));
}

TEST_F(LinuxHost, PlayersTheShellDrivesReportTheirStateAndTakeLoopRateAndVolume) {
  EXPECT_EQ(host_->media_element_state("v").error().kind, MediaHostErrorKind::InvalidState);
  ASSERT_TRUE(host_->load_media("v", UrlMediaSource{"/v.webm", js::SourceMediaType::Video}).has_value());
  ASSERT_TRUE(host_->load_media("a", UrlMediaSource{"/a.ogg", js::SourceMediaType::Audio}).has_value());

  // Each row sets what the player reports and names what the element must show. Loading has no
  // counterpart of its own and appears as Paused, and of these states just Playing asks for new
  // frames.
  const struct {
    EnginePlaybackState engine;
    ElementPlaybackState element;
    bool frames;
  } states[] = {{EnginePlaybackState::Playing, ElementPlaybackState::Playing, true},
                {EnginePlaybackState::Ended, ElementPlaybackState::Ended, false},
                {EnginePlaybackState::Paused, ElementPlaybackState::Paused, false},
                {EnginePlaybackState::Loading, ElementPlaybackState::Paused, false}};
  for (const auto& c : states) {
    backend_->status.state = c.engine;
    const auto state = host_->media_element_state("v");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->playback_state, c.element) << static_cast<int>(c.engine);
    EXPECT_EQ(state->current_time, 1.5);
    EXPECT_EQ(state->duration, 2.0);
    EXPECT_EQ(state->needs_frame_invalidation, c.frames);
  }

  ASSERT_TRUE(host_->set_media_loop("a", true).has_value());
  // A volume above 1 is accepted and limited: 1.5 reaches the player as 1.000000 in the list
  // below.
  ASSERT_TRUE(host_->set_media_volume("a", 1.5).has_value());
  ASSERT_TRUE(host_->set_media_playback_rate("v", 2).has_value());
  // A rate of 0 is refused before it reaches the player, so the list holds the rate of 2 alone.
  EXPECT_EQ(host_->set_media_playback_rate("v", 0).error().kind, MediaHostErrorKind::Type);
  // Changing the rate takes a video player; an audio element refuses it with a different error
  // kind than a bad value.
  EXPECT_EQ(host_->set_media_playback_rate("a", 2).error().kind, MediaHostErrorKind::NotSupported);
  EXPECT_EQ(backend_->commands, (std::vector<std::string>{"video:load /v.webm", "audio:load /a.ogg", "audio:loop on",
                                                          "audio:volume 1.000000", "video:rate 2.000000"}));
}

TEST_F(LinuxHost, LoadsReuseAPlayerOfTheSameKindAndReplaceOneOfAnother) {
  const UrlMediaSource video{"/a.webm", js::SourceMediaType::Video};
  ASSERT_TRUE(host_->load_media("1", video).has_value());
  ASSERT_TRUE(host_->play_media("1").has_value());
  // The second load goes to the player that already exists: the count stays at 1 and the command
  // list has no drop between the two loads.
  ASSERT_TRUE(host_->load_media("1", video).has_value());
  EXPECT_EQ(backend_->video_players, 1);
  // A reloaded video no longer plays.
  EXPECT_FALSE(host_->has_live_video());

  // Another kind of media needs another player. The list shows "/b.ogg" loading before the video
  // player is dropped, so the old one is let go after the new one has its source.
  ASSERT_TRUE(host_->load_media("1", UrlMediaSource{"/b.ogg", js::SourceMediaType::Audio}).has_value());
  EXPECT_EQ(backend_->audio_players, 1);
  // An audio player is muted through its volume, 0 for muted and 1 for unmuted, where a video
  // player gets a mute command.
  ASSERT_TRUE(host_->set_media_muted("1", true).has_value());
  ASSERT_TRUE(host_->set_media_muted("1", false).has_value());

  // A stream replaces the player; the element then shows the camera's picture on every call.
  backend_->camera_picture = picture(4);
  const auto stream = capture({.video = true});
  // Binding the stream drops the audio player, which is the last command in the list.
  ASSERT_TRUE(host_->load_media("1", StreamMediaSource{stream.id}).has_value());
  EXPECT_EQ(host_->media_frame("1").value(), picture(4));
  EXPECT_EQ(host_->media_frame("1").value(), picture(4));
  EXPECT_EQ(backend_->commands,
            (std::vector<std::string>{"video:load /a.webm", "video:play", "video:load /a.webm", "audio:load /b.ogg",
                                      "video:drop", "audio:volume 0.000000", "audio:volume 1.000000",
                                      "audio:drop"}));
}

TEST_F(LinuxHost, TheDecoderGetsLocalPathsOnly) {
  // An empty resolution means the resolver has nothing to say about the URL, so the host judges
  // the URL itself. A resolved path replaces the URL, and a resolver's error text reaches the page
  // unchanged as NotSupported.
  struct Case {
    const char* url;
    js::MediaSourceResolution resolution;  // what the page's resolver answers
    std::optional<MediaHostError> error;
    const char* decoded;
  };
  const MediaHostError local_only{MediaHostErrorKind::NotSupported, "the media decoder reads local files only"};
  const Case cases[] = {
      {"http://127.0.0.1:9/a.webm", std::nullopt, local_only, nullptr},
      {"https://cdn.test/a.webm", std::nullopt, local_only, nullptr},
      {"file:///srv/a.webm", std::expected<std::string, std::string>("/srv/a.webm"), std::nullopt, "/srv/a.webm"},
      {"zuno-asset://app/missing.webm",
       std::expected<std::string, std::string>(std::unexpect, "ZUNO media file does not exist: /app/missing.webm"),
       MediaHostError{MediaHostErrorKind::NotSupported, "ZUNO media file does not exist: /app/missing.webm"},
       nullptr},
      // A resolver must not hand the decoder a URL either.
      {"x:a", std::expected<std::string, std::string>("ftp://a.test/b"), local_only, nullptr},
  };
  for (const Case& c : cases) {
    backend_->commands.clear();
    // The lambda refers to this round's case, which is sound because the resolver is replaced at
    // the start of the next round before any load.
    resolver_ = [&](std::string_view) { return c.resolution; };
    auto loaded = host_->load_media("2", UrlMediaSource{c.url, js::SourceMediaType::Video});
    if (c.error) {
      ASSERT_FALSE(loaded.has_value()) << c.url;
      EXPECT_EQ(loaded.error(), *c.error) << c.url;
      // A refusal must come before the player is touched, so neither a load nor a drop may be
      // recorded.
      EXPECT_TRUE(backend_->commands.empty()) << c.url;
    } else {
      ASSERT_TRUE(loaded.has_value()) << c.url;
      // The player must receive the resolver's path, "/srv/a.webm", and not the file URL the page
      // gave.
      EXPECT_EQ(backend_->commands.back(), std::string("video:load ") + c.decoded);
    }
  }
}

TEST_F(LinuxHost, MicrophoneLevels) {
  const auto stream = capture({.audio = true});
  const std::string& id = stream.tracks.at(0).id;
  // Four squares of 0.25 average to 0.25, whose root is 0.5. The peak is also 0.5, so both differ
  // from the stored 0.25 and 0.75.
  backend_->microphone_updates = {MicrophoneUpdate{.samples = {0.5f, -0.5f, 0.5f, -0.5f}, .sample_rate = 48000}};

  auto level = host_->microphone_level(id);
  ASSERT_TRUE(level.has_value() && level->has_value());
  EXPECT_FLOAT_EQ((*level)->rms, 0.5f);
  EXPECT_FLOAT_EQ((*level)->peak, 0.5f);
  EXPECT_TRUE((*level)->has_samples);
  EXPECT_EQ((*level)->sample_rate, 48000u);
  EXPECT_EQ((*level)->channels, 1u);

  // The level took the samples: the next reading is the last stored level, and no samples wait.
  level = host_->microphone_level(id);
  // With no samples waiting, the host falls back to the microphone's stored level and marks it as
  // not freshly measured.
  EXPECT_FALSE((*level)->has_samples);
  EXPECT_FLOAT_EQ((*level)->rms, 0.25f);
  EXPECT_FLOAT_EQ((*level)->peak, 0.75f);
  EXPECT_EQ(host_->microphone_samples(id).value(), std::nullopt);
  // An id that belongs to no microphone yields an empty level, not an error.
  EXPECT_EQ(host_->microphone_level("linux-video-track-9").value(), std::nullopt);
}

TEST(SampleLevels, AreRootMeanSquareAndPeakAtMostOne) {
  struct Case {
    std::vector<float> samples;
    float rms, peak;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The second row gives (0.36 + 0.64) / 2 = 0.5, root 0.7071, with the peak taken from the
  // magnitude of -0.8. The third would reach about 2.55 and 3 without the limit of 1. The empty
  // row must give zeros instead of dividing by zero. In the last row the NaN is left out of the
  // count too: counted as silence it would give √(0.25 / 2) ≈ 0.354, not 0.5.
  const Case cases[] = {
      {{}, 0, 0},
      {{0.6f, -0.8f}, 0.70710677f, 0.8f},
      {{2.0f, -3.0f}, 1, 1},
      {{nan, 0.5f}, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    const SampleLevel level = measure_level(c.samples);
    EXPECT_FLOAT_EQ(level.rms, c.rms);
    EXPECT_FLOAT_EQ(level.peak, c.peak);
  }
}

TEST(LinuxMediaErrors, MapToHostKindsWithTheirDisplayText) {
  struct Case {
    LinuxMediaErrorKind kind;
    MediaHostErrorKind host;
    const char* text;
  };
  // Several backend kinds can share one host kind: a failed seek and a timeout both become Abort.
  // The prefix in the text then tells them apart, so it is checked along with the kind.
  const Case cases[] = {
      {LinuxMediaErrorKind::InvalidSource, MediaHostErrorKind::NotSupported, "Invalid media source: m"},
      {LinuxMediaErrorKind::LoadFailed, MediaHostErrorKind::NotReadable, "Failed to load media: m"},
      {LinuxMediaErrorKind::PermissionDenied, MediaHostErrorKind::NotAllowed, "Permission denied: m"},
      {LinuxMediaErrorKind::DeviceNotAvailable, MediaHostErrorKind::NotFound, "Device not available: m"},
      {LinuxMediaErrorKind::SeekFailed, MediaHostErrorKind::Abort, "Seek failed: m"},
      {LinuxMediaErrorKind::Timeout, MediaHostErrorKind::Abort, "Operation timed out: m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((LinuxMediaError{c.kind, "m"}.to_host_error()), (MediaHostError{c.host, c.text}));
  }
}

}  // namespace
}  // namespace morva::media
