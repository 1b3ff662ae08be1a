/*
 * Turns page calls into work on captures and players, and answers each with a result and often a
 * queued event. Track ids tie the tables together: a stream lists them, tracks_ holds their
 * descriptors, and the two capture tables own the devices. An element holds either a player or
 * just a stream id, so a stream's picture is looked up through those tables at each request.
 * Events pile up in events_ until take_events hands them over. Nothing here locks, so the calls
 * must not overlap between threads.
 */
#include "morva-media/linux_media_host.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "morva-media/gstreamer_backend.h"

namespace morva::media {

using js::ElementEvent;
using js::ElementPlaybackState;
using js::FrameInvalidated;
using js::MediaDeviceKind;
using js::MediaElementState;
using js::MediaHostErrorKind;
using js::MediaResult;
using js::TrackKind;

namespace {

spdlog::logger& log() { return base::logger("morva_media::linux_host"); }

// These ids go into both the device list and the track descriptors, so a page can match a track to
// its device.
constexpr const char* kCameraDeviceId = "default-camera";
constexpr const char* kMicrophoneDeviceId = "default-microphone";
constexpr const char* kNoLoadedSource = "media element has no loaded source";
constexpr const char* kLocalFilesOnly = "the media decoder reads local files only";

// The HTML media ready states the answers use.
constexpr std::uint8_t kHaveMetadata = 1;
constexpr std::uint8_t kHaveCurrentData = 2;
constexpr std::uint8_t kHaveEnoughData = 4;

// Gives a bare std::unexpected, so a method can return it whatever value type its MediaResult has.
std::unexpected<js::MediaHostError> host_error(const LinuxMediaError& error) {
  return std::unexpected(error.to_host_error());
}

// A player's position in the two units needed: seconds for the element state, milliseconds for the
// frame event.
struct Times {
  double current_time = 0;
  std::optional<double> duration;
  std::uint64_t current_ms = 0;
};

// A duration of 0 counts as unknown and leaves the optional empty. A status of 1500 ms out of 4000
// ms gives current_time 1.5 and duration 4.0.
Times times_of(const PlayerStatus& status) {
  Times times;
  times.current_ms = status.current_ms;
  times.current_time = static_cast<double>(status.current_ms) / 1000.0;
  if (status.duration_ms > 0) times.duration = static_cast<double>(status.duration_ms) / 1000.0;
  return times;
}

}  // namespace

// Only source_resolver is kept from the config. It may be empty, which decoder_source checks
// before calling it.
LinuxMediaHost::LinuxMediaHost(std::shared_ptr<MediaBackend> backend, js::MediaHostConfig config)
    : backend_(std::move(backend)), source_resolver_(std::move(config.source_resolver)) {}

// This runs after an explicit shutdown too. The tables that call cleared are empty by then, so
// nothing in them is stopped twice.
LinuxMediaHost::~LinuxMediaHost() {
  if (auto stopped = shutdown(); !stopped) {
    log().warn("failed to shut down Linux media host cleanly: {}", stopped.error().display());
  }
}

// The list is fixed and probes no hardware, so the microphone it names can still fail to start in
// get_user_media.
MediaResult<std::vector<js::MediaDeviceInfo>> LinuxMediaHost::enumerate_devices() const {
  return std::vector<js::MediaDeviceInfo>{
      {kMicrophoneDeviceId, "linux-default", "Default Microphone", MediaDeviceKind::AudioInput},
      {"default-audio-output", "linux-default", "Default Audio Output", MediaDeviceKind::AudioOutput},
      {kCameraDeviceId, "linux-camera", "Default Camera", MediaDeviceKind::VideoInput},
  };
}

MediaResult<js::PermissionState> LinuxMediaHost::permission_state(js::CaptureKind) const {
  // The gate in front decides; what reaches the host was granted.
  return js::PermissionState::Granted;
}

// Both kinds draw on one counter: the first request of a new host, for video and audio, gets
// linux-video-track-1 and linux-audio-track-2.
std::string LinuxMediaHost::next_track_id(TrackKind kind) {
  return std::string("linux-") + (kind == TrackKind::Video ? "video" : "audio") + "-track-" +
         std::to_string(++track_counter_);
}

// Sets up the camera, then the microphone, and fills streams_ and queues StreamStarted only after
// both, so a failed request leaves no stream behind and announces none.
MediaResult<js::MediaStreamDescriptor> LinuxMediaHost::get_user_media(js::MediaRequest request) {
  if (!request.audio && !request.video) {
    return js::media_error(MediaHostErrorKind::Type, "at least one of audio or video must be requested");
  }
  // The number is spent even when the microphone then fails, so stream ids can have gaps but do
  // not repeat within a host.
  js::MediaStreamDescriptor stream{.id = "linux-stream-" + std::to_string(++stream_counter_), .tracks = {}};

  std::optional<std::string> video_track;
  if (request.video) {
    js::TrackDescriptor track{.id = next_track_id(TrackKind::Video),
                              .label = "Linux Camera",
                              .device_id = kCameraDeviceId,
                              .kind = TrackKind::Video};
    // open_camera has no error result to check, unlike the microphone's start below, which is the
    // one step that can fail once the request is accepted.
    camera_tracks_[track.id] = backend_->open_camera();
    tracks_[track.id] = track;
    // Copied for the undo below, because track is moved from on the next line.
    video_track = track.id;
    stream.tracks.push_back(std::move(track));
  }
  if (request.audio) {
    std::unique_ptr<MicrophoneCapture> capture = backend_->new_microphone_state();
    // Started before any audio entry exists, so a failure has only the camera track to undo. The
    // capture itself goes with its unique_ptr.
    if (auto started = capture->spawn_microphone_capture(); !started) {
      // The page never sees this request's camera track, so it is closed rather than left capturing.
      if (video_track) {
        camera_tracks_.erase(*video_track);
        tracks_.erase(*video_track);
      }
      return host_error(started.error());
    }
    js::TrackDescriptor track{.id = next_track_id(TrackKind::Audio),
                              .label = "Linux Microphone",
                              .device_id = kMicrophoneDeviceId,
                              .kind = TrackKind::Audio};
    microphone_tracks_[track.id] = std::move(capture);
    tracks_[track.id] = track;
    stream.tracks.push_back(std::move(track));
  }

  // The stream stores ids only. Whether a track has ended is read from tracks_, so stop_track need
  // not touch this list.
  std::vector<std::string>& ids = streams_[stream.id];
  for (const auto& track : stream.tracks) ids.push_back(track.id);
  events_.emplace_back(js::StreamStarted{stream.id});
  return stream;
}

// The descriptor is marked ended but stays in tracks_, where lookups skip it by that flag. An id
// found in no table still succeeds and queues TrackEnded.
MediaResult<void> LinuxMediaHost::stop_track(std::string_view track_id) {
  if (auto it = tracks_.find(track_id); it != tracks_.end()) it->second.ended = true;
  // Dropping the CameraTrack is the whole release here; there is no stop call whose failure would
  // need reporting.
  if (auto it = camera_tracks_.find(track_id); it != camera_tracks_.end()) camera_tracks_.erase(it);
  if (auto it = microphone_tracks_.find(track_id); it != microphone_tracks_.end()) {
    // Taken out of the table before stopping, so a failed stop cannot leave the capture behind for
    // the level and sample calls to find.
    std::unique_ptr<MicrophoneCapture> capture = std::move(it->second);
    microphone_tracks_.erase(it);
    if (auto stopped = capture->stop_microphone_capture(); !stopped) return host_error(stopped.error());
  }
  events_.emplace_back(js::TrackEnded{std::string(track_id)});
  return {};
}

// Turns the page's URL into what a player may open. The resolver can return nothing, which keeps
// the URL as it is, or an error, which is passed on as NotSupported, or a replacement text.
MediaResult<std::string> LinuxMediaHost::decoder_source(const js::UrlMediaSource& source) const {
  std::string decoded = source.url;
  if (source_resolver_) {
    if (js::MediaSourceResolution resolved = source_resolver_(source.url)) {
      // The optional is known to be set here, so the first dereference gives the expected inside
      // it and the second gives its text.
      if (!*resolved) return js::media_error(MediaHostErrorKind::NotSupported, resolved->error());
      decoded = **resolved;
    }
  }
  // The decoder would fetch a URL itself, past the page's network guard and CORS: network media reach it only
  // as files the page has fetched.
  if (decoded.find("://") != std::string::npos) {
    // The test comes after resolving, so a network URL passes if the resolver mapped it to a plain
    // path, and a resolver answer that is itself a URL is refused. Each scheme written with :// is
    // caught, file included.
    return js::media_error(MediaHostErrorKind::NotSupported, kLocalFilesOnly);
  }
  return decoded;
}

// The source is settled before the element is touched, so a refused URL changes nothing. A player
// of the right kind is loaded again in place. Otherwise a new player is loaded first and stored
// only on success, so when that load fails the element keeps its old media.
MediaResult<void> LinuxMediaHost::load_url(std::string_view element_id, const js::UrlMediaSource& url) {
  auto source = decoder_source(url);
  if (!source) return std::unexpected(source.error());
  auto it = elements_.find(element_id);

  if (url.media_type == js::SourceMediaType::Audio) {
    log().debug("loading audio media source: {} -> {}", url.url, *source);
    if (it != elements_.end()) {
      if (auto* audio = std::get_if<AudioMedia>(&it->second)) {
        if (auto loaded = audio->player->load(*source); !loaded) return host_error(loaded.error());
        return {};
      }
    }
    auto player = backend_->spawn_audio_player();
    if (!player) return host_error(player.error());
    if (auto loaded = (*player)->load(*source); !loaded) return host_error(loaded.error());
    // This may replace a video or stream entry under the same id. An old player is then released
    // through its unique_ptr, without a call to stop.
    elements_.insert_or_assign(std::string(element_id), AudioMedia{std::move(*player)});
    return {};
  }

  log().debug("loading video media source: {} -> {}", url.url, *source);
  if (it != elements_.end()) {
    if (auto* video = std::get_if<VideoMedia>(&it->second)) {
      // Cleared before the load, so the element leaves live_video_elements whether or not the load
      // succeeds, and returns to it with the next play_media.
      video->playing = false;
      if (auto loaded = video->player->load(*source); !loaded) return host_error(loaded.error());
      return {};
    }
  }
  auto player = backend_->spawn_video_player();
  if (!player) return host_error(player.error());
  if (auto loaded = (*player)->load(*source); !loaded) return host_error(loaded.error());
  elements_.insert_or_assign(std::string(element_id), VideoMedia{std::move(*player), false});
  return {};
}

// A stream is attached by id alone: an unknown id is accepted and simply shows no live video.
// Either kind of source is answered as paused with metadata, without asking a player for its
// status.
MediaResult<MediaElementState> LinuxMediaHost::load_media(std::string_view element_id,
                                                          const js::MediaSource& source) {
  if (const auto* stream = std::get_if<js::StreamMediaSource>(&source)) {
    log().debug("browser media: attach stream element={} stream={} has_video={}", element_id, stream->stream_id,
                stream_has_live_video(stream->stream_id));
    elements_.insert_or_assign(std::string(element_id), StreamMedia{stream->stream_id, false});
  } else if (auto loaded = load_url(element_id, std::get<js::UrlMediaSource>(source)); !loaded) {
    return std::unexpected(loaded.error());
  }
  events_.emplace_back(ElementEvent{std::string(element_id), "loadedmetadata"});
  return MediaElementState{.element_id = std::string(element_id),
                           .ready_state = kHaveMetadata,
                           .playback_state = ElementPlaybackState::Paused};
}

// The answer says playing as soon as play() succeeds. For what the player itself reports,
// media_element_state is the method to ask.
MediaResult<MediaElementState> LinuxMediaHost::play_media(std::string_view element_id) {
  auto it = elements_.find(element_id);
  if (it == elements_.end()) return js::media_error(MediaHostErrorKind::InvalidState, kNoLoadedSource);
  Times times;
  bool needs_frames = false;
  if (auto* stream = std::get_if<StreamMedia>(&it->second)) {
    // A stream has no player, so playing is just a flag, and the answer keeps time 0 and no
    // duration.
    stream->playing = true;
    needs_frames = stream_has_live_video(stream->stream_id);
  } else {
    // player_of cannot return null here, because the stream, the one kind without a player, took
    // the branch above.
    AudioPlayer& player = *player_of(it->second);
    if (auto done = player.play(); !done) return host_error(done.error());
    times = times_of(player.status());
    if (auto* video = std::get_if<VideoMedia>(&it->second)) {
      video->playing = true;
      needs_frames = true;
    }
  }

  events_.emplace_back(ElementEvent{std::string(element_id), "playing"});
  if (needs_frames) {
    // Milliseconds times 1000 give microseconds: a position of 1500 ms is sent as 1500000. A
    // stream sends 0.
    events_.emplace_back(
        FrameInvalidated{std::string(element_id), static_cast<std::int64_t>(times.current_ms) * 1000});
  }
  return MediaElementState{.element_id = std::string(element_id),
                           .ready_state = kHaveEnoughData,
                           .playback_state = ElementPlaybackState::Playing,
                           .current_time = times.current_time,
                           .duration = times.duration,
                           .needs_frame_invalidation = needs_frames};
}

// Unlike play_media, this accepts an unknown element: it queues the pause event and answers paused
// at time 0.
MediaResult<MediaElementState> LinuxMediaHost::pause_media(std::string_view element_id) {
  Times times;
  if (auto it = elements_.find(element_id); it != elements_.end()) {
    if (auto* stream = std::get_if<StreamMedia>(&it->second)) {
      stream->playing = false;
    } else {
      AudioPlayer& player = *player_of(it->second);
      // A failed pause returns before the flag is cleared and the event queued, so a playing video
      // still counts as live.
      if (auto done = player.pause(); !done) return host_error(done.error());
      times = times_of(player.status());
      if (auto* video = std::get_if<VideoMedia>(&it->second)) video->playing = false;
    }
  }
  events_.emplace_back(ElementEvent{std::string(element_id), "pause"});
  return MediaElementState{.element_id = std::string(element_id),
                           .ready_state = kHaveCurrentData,
                           .playback_state = ElementPlaybackState::Paused,
                           .current_time = times.current_time,
                           .duration = times.duration};
}

// An unknown element and a stream both leave player null and get the same error. The answer
// repeats the position asked for and does not read one back from the player.
MediaResult<MediaElementState> LinuxMediaHost::seek_media(std::string_view element_id, double seconds) {
  auto it = elements_.find(element_id);
  AudioPlayer* player = it == elements_.end() ? nullptr : player_of(it->second);
  if (player == nullptr) {
    return js::media_error(MediaHostErrorKind::InvalidState, "media element does not support seeking");
  }
  if (auto done = player->seek(seconds); !done) return host_error(done.error());
  // The answer says paused even while the player goes on playing: the page applies the position only.
  return MediaElementState{.element_id = std::string(element_id),
                           .ready_state = kHaveCurrentData,
                           .playback_state = ElementPlaybackState::Paused,
                           .current_time = seconds,
                           .needs_frame_invalidation = true};
}

// The table entry owns the player, and loading another kind of media or shutting down destroys it,
// so use the pointer at once and do not store it. Video comes back as an AudioPlayer too, which
// lets play, pause, seek, loop and volume share one path.
AudioPlayer* LinuxMediaHost::player_of(ElementMedia& media) {
  if (auto* video = std::get_if<VideoMedia>(&media)) return video->player.get();
  if (auto* audio = std::get_if<AudioMedia>(&media)) return audio->player.get();
  return nullptr;
}

MediaResult<void> LinuxMediaHost::set_media_muted(std::string_view element_id, bool muted) {
  auto it = elements_.find(element_id);
  if (it == elements_.end()) return js::media_error(MediaHostErrorKind::InvalidState, kNoLoadedSource);
  // std::visit compiles only if each kind of ElementMedia is handled, so a new kind has to settle
  // here what muting means. Video has its own mute call, audio is muted through its volume, and a
  // stream accepts the call without effect.
  std::visit(base::Overloaded{
                 [&](VideoMedia& video) { video.player->set_muted(muted); },
                 // Unmuting restores full volume.
                 [&](AudioMedia& audio) { audio.player->set_volume(muted ? 0.0 : 1.0); },
                 [](StreamMedia&) {},
             },
             it->second);
  return {};
}

// Null stands for an unknown stream, one without video and one whose video tracks have all ended.
// The pointer leads into the id list in streams_, so it is valid only while that entry stays
// unchanged.
const std::string* LinuxMediaHost::first_live_video_track(std::string_view stream_id) const {
  auto stream = streams_.find(stream_id);
  if (stream == streams_.end()) return nullptr;
  for (const std::string& id : stream->second) {
    auto track = tracks_.find(id);
    if (track != tracks_.end() && track->second.kind == TrackKind::Video && !track->second.ended) return &id;
  }
  return nullptr;
}

bool LinuxMediaHost::stream_has_live_video(std::string_view stream_id) const {
  return first_live_video_track(stream_id) != nullptr;
}

// Having no picture is an empty answer and not an error, as for audio or an unknown element. The
// playing flags are not consulted, so a paused element can still be painted.
MediaResult<std::optional<VideoFrame>> LinuxMediaHost::media_frame(std::string_view element_id) {
  auto it = elements_.find(element_id);
  if (it == elements_.end()) return std::nullopt;
  if (auto* video = std::get_if<VideoMedia>(&it->second)) return video->player->video_frame_snapshot();
  if (auto* stream = std::get_if<StreamMedia>(&it->second)) {
    const std::string* track = first_live_video_track(stream->stream_id);
    if (track == nullptr) return std::nullopt;
    auto camera = camera_tracks_.find(*track);
    if (camera == camera_tracks_.end()) return std::nullopt;
    return camera->second->latest_camera_frame();
  }
  return std::nullopt;
}

// Measures new samples if there are any and otherwise falls back on the capture's last reading.
// has_samples is set to true only in the first case, which lets the caller tell them apart.
MediaResult<std::optional<js::MicrophoneLevel>> LinuxMediaHost::microphone_level(std::string_view track_id) {
  auto it = microphone_tracks_.find(track_id);
  if (it == microphone_tracks_.end()) return std::nullopt;
  js::MicrophoneLevel level{.channels = 1};
  if (std::optional<MicrophoneUpdate> update = it->second->take_microphone_update()) {
    const SampleLevel measured = measure_level(update->samples);
    level.rms = measured.rms;
    level.peak = measured.peak;
    level.sample_rate = update->sample_rate;
    level.has_samples = true;
  } else {
    const MicrophoneReading reading = it->second->last_reading();
    // The reading comes straight from the capture, so it is brought into range here. measure_level
    // caps its own results.
    level.rms = std::clamp(reading.rms, 0.0f, 1.0f);
    level.peak = std::clamp(reading.peak, 0.0f, 1.0f);
    level.sample_rate = reading.sample_rate;
  }
  return level;
}

// An empty answer means an unknown track or no update at the moment; neither is an error.
MediaResult<std::optional<js::MicrophoneSamples>> LinuxMediaHost::microphone_samples(std::string_view track_id) {
  auto it = microphone_tracks_.find(track_id);
  if (it == microphone_tracks_.end()) return std::nullopt;
  std::optional<MicrophoneUpdate> update = it->second->take_microphone_update();
  if (!update) return std::nullopt;
  // The update is local to this call, so its samples can be moved out.
  return js::MicrophoneSamples{.data = std::move(update->samples),
                               .timestamp_us = 0,
                               .sample_rate = update->sample_rate,
                               .channels = 1};
}

// Reports only the size of the latest picture, with a fixed timestamp of 0. The pictures
// themselves go out through media_frame.
MediaResult<std::optional<js::FrameInfo>> LinuxMediaHost::capture_frame(std::string_view track_id) {
  auto it = camera_tracks_.find(track_id);
  if (it == camera_tracks_.end()) return std::nullopt;
  std::optional<VideoFrame> frame = it->second->latest_camera_frame();
  if (!frame) return std::nullopt;
  return js::FrameInfo{.timestamp_us = 0, .width = frame->width, .height = frame->height};
}

// Carries on past failures, so one device that will not stop does not keep the others open. Only
// the first error is returned; microphones are stopped before players, so theirs comes first.
MediaResult<void> LinuxMediaHost::shutdown() {
  std::optional<js::MediaHostError> first_failure;
  auto note = [&](const BackendResult<void>& result) {
    if (!result && !first_failure) first_failure = result.error().to_host_error();
  };
  camera_tracks_.clear();
  // Stopped one by one before the table is cleared, since destroying a capture would give no
  // result to note.
  for (auto& [id, capture] : microphone_tracks_) note(capture->stop_microphone_capture());
  microphone_tracks_.clear();
  for (auto& [id, media] : elements_) {
    if (AudioPlayer* player = player_of(media)) note(player->stop());
  }
  elements_.clear();
  // Tracks that already ended are skipped, so shutdown does not announce them again. events_ is
  // not cleared, and the caller can still collect these events afterwards.
  for (auto& [id, track] : tracks_) {
    if (track.ended) continue;
    track.ended = true;
    events_.emplace_back(js::TrackEnded{id});
  }
  tracks_.clear();
  streams_.clear();
  if (first_failure) return std::unexpected(std::move(*first_failure));
  return {};
}

// A video counts while its playing flag is set, a stream as long as it has a video track that has
// not ended, even if the element is paused.
bool LinuxMediaHost::element_shows_live_video(const ElementMedia& media) const {
  if (const auto* video = std::get_if<VideoMedia>(&media)) return video->playing;
  if (const auto* stream = std::get_if<StreamMedia>(&media)) return stream_has_live_video(stream->stream_id);
  return false;
}

bool LinuxMediaHost::has_live_video() const {
  return std::ranges::any_of(elements_, [&](const auto& entry) { return element_shows_live_video(entry.second); });
}

// The ids are copies in the table's text order, so the list stays valid when elements are loaded
// or removed later.
std::vector<std::string> LinuxMediaHost::live_video_elements() const {
  std::vector<std::string> ids;
  for (const auto& [id, media] : elements_) {
    if (element_shows_live_video(media)) ids.push_back(id);
  }
  return ids;
}

// The exchange leaves an empty queue behind, so an event is handed over once, in the order it was
// added.
std::vector<js::HostEvent> LinuxMediaHost::take_events() { return std::exchange(events_, {}); }

// Ended descriptors stay in tracks_ until shutdown, so the flag has to be checked; a table with
// entries does not by itself mean a capture is running.
bool LinuxMediaHost::capture_active() const {
  return std::ranges::any_of(tracks_, [](const auto& entry) { return !entry.second.ended; });
}

// Starts from metadata only and raises the ready state when the player's status allows it. Nothing
// is changed and no event is queued.
MediaResult<MediaElementState> LinuxMediaHost::media_element_state(std::string_view element_id) {
  auto it = elements_.find(element_id);
  if (it == elements_.end()) return js::media_error(MediaHostErrorKind::InvalidState, kNoLoadedSource);
  MediaElementState state{.element_id = std::string(element_id), .ready_state = kHaveMetadata};
  if (const auto* stream = std::get_if<StreamMedia>(&it->second)) {
    state.playback_state = stream->playing ? ElementPlaybackState::Playing : ElementPlaybackState::Paused;
    state.needs_frame_invalidation = stream_has_live_video(stream->stream_id);
    return state;
  }
  const PlayerStatus status = player_of(it->second)->status();
  const Times times = times_of(status);
  state.current_time = times.current_time;
  state.duration = times.duration;
  // Idle, Loading and Failed keep the starting values, so they look alike to the page. There is no
  // default label, which lets a compiler warn when a state is added to the enum.
  switch (status.state) {
    case EnginePlaybackState::Playing:
      state.playback_state = ElementPlaybackState::Playing;
      state.ready_state = kHaveEnoughData;
      break;
    case EnginePlaybackState::Ended:
      state.playback_state = ElementPlaybackState::Ended;
      state.ready_state = kHaveCurrentData;
      break;
    case EnginePlaybackState::Paused: state.ready_state = kHaveCurrentData; break;
    case EnginePlaybackState::Idle:
    case EnginePlaybackState::Loading:
    case EnginePlaybackState::Failed: break;
  }
  // Must come after the switch, which sets playback_state. A paused or ended video asks for no
  // more pictures, and audio never does.
  state.needs_frame_invalidation =
      std::holds_alternative<VideoMedia>(it->second) && state.playback_state == ElementPlaybackState::Playing;
  return state;
}

MediaResult<void> LinuxMediaHost::set_media_loop(std::string_view element_id, bool looping) {
  auto it = elements_.find(element_id);
  if (it == elements_.end()) return js::media_error(MediaHostErrorKind::InvalidState, kNoLoadedSource);
  // A stream has no player to loop, so the call succeeds and does nothing.
  if (AudioPlayer* player = player_of(it->second)) player->set_loop(looping);
  return {};
}

MediaResult<void> LinuxMediaHost::set_media_playback_rate(std::string_view element_id, double rate) {
  // NaN would slip past rate <= 0, since comparisons with it are false; isfinite catches it along
  // with infinity. This check precedes the lookup, so a bad rate gives the Type error even for an
  // unknown element.
  if (!std::isfinite(rate) || rate <= 0) {
    return js::media_error(MediaHostErrorKind::Type, "playback rate must be a positive finite number");
  }
  auto it = elements_.find(element_id);
  if (it == elements_.end()) return js::media_error(MediaHostErrorKind::InvalidState, kNoLoadedSource);
  // Asks for the video entry directly rather than through player_of, because audio is refused here
  // as well as streams.
  auto* video = std::get_if<VideoMedia>(&it->second);
  if (video == nullptr) {
    return js::media_error(MediaHostErrorKind::NotSupported, "media element does not support a playback rate");
  }
  video->player->set_playback_rate(rate);
  return {};
}

MediaResult<void> LinuxMediaHost::set_media_volume(std::string_view element_id, double volume) {
  auto it = elements_.find(element_id);
  if (it == elements_.end()) return js::media_error(MediaHostErrorKind::InvalidState, kNoLoadedSource);
  if (AudioPlayer* player = player_of(it->second)) {
    // NaN is handled first because std::clamp would not bring it into range. So 1.7 becomes 1.0,
    // -0.2 becomes 0.0 and NaN becomes 0.0.
    player->set_volume(std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0));
  }
  return {};
}

namespace {

// Holds no state, so one factory can serve many pages; each call makes a host with its own tables
// and counters.
class LinuxMediaHostFactory final : public js::MediaHostFactory {
 public:
  std::unique_ptr<js::MediaHost> create_media_host(js::MediaHostConfig config) const override {
    return std::make_unique<LinuxMediaHost>(gstreamer_media_backend(), std::move(config));
  }
};

}  // namespace

std::shared_ptr<const js::MediaHostFactory> linux_media_host_factory() {
  return std::make_shared<LinuxMediaHostFactory>();
}

}  // namespace morva::media
