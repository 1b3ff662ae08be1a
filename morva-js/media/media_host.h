// The one interface through which a page reaches cameras, microphones and the playback of audio and video, and the
// records that cross it. The page's media natives, the frame painter, the window runner and the page runtime's
// shutdown call it on the UI thread; implementations do their blocking work on threads of their own.
//
// Element ids are chosen by the caller (a DOM node's id in decimal for a real element); stream and track ids by the
// host. Every failure is a `MediaHostError`; no operation stops the program on bad input.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morva::js {

// The kinds of failure, in their fixed order; each is shown to pages under a DOM exception name.
enum class MediaHostErrorKind : std::uint8_t {
  Abort = 0,
  InvalidState = 1,
  NotAllowed = 2,
  NotFound = 3,
  NotReadable = 4,
  NotSupported = 5,
  Overconstrained = 6,
  // Shown as "NotAllowedError", but the page's script asks again: the user has not answered yet.
  PermissionPending = 7,
  Type = 8,
};

// "AbortError", "InvalidStateError", ... "TypeError".
[[nodiscard]] std::string_view media_error_name(MediaHostErrorKind kind);

struct MediaHostError {
  MediaHostErrorKind kind = MediaHostErrorKind::Abort;
  std::string message;

  [[nodiscard]] std::string_view name() const { return media_error_name(kind); }
  [[nodiscard]] bool pending_permission() const { return kind == MediaHostErrorKind::PermissionPending; }
  // The name, a colon, a blank and the message.
  [[nodiscard]] std::string display() const;

  friend bool operator==(const MediaHostError&, const MediaHostError&) = default;
};

template <typename T>
using MediaResult = std::expected<T, MediaHostError>;

[[nodiscard]] inline std::unexpected<MediaHostError> media_error(MediaHostErrorKind kind, std::string message) {
  return std::unexpected(MediaHostError{kind, std::move(message)});
}

enum class MediaDeviceKind : std::uint8_t { AudioInput = 0, AudioOutput = 1, VideoInput = 2 };
// "audioinput", "audiooutput", "videoinput".
[[nodiscard]] std::string_view media_device_kind_name(MediaDeviceKind kind);

struct MediaDeviceInfo {
  std::string device_id;
  std::string group_id;
  std::string label;
  MediaDeviceKind kind = MediaDeviceKind::AudioInput;
  friend bool operator==(const MediaDeviceInfo&, const MediaDeviceInfo&) = default;
};

enum class CaptureKind : std::uint8_t { Camera = 0, Microphone = 1 };
enum class PermissionState : std::uint8_t { Granted = 1, Denied = 2 };
enum class FacingMode : std::uint8_t { Environment = 0, User = 1, Unspecified = 255 };

// A capture request. Packed as a word, byte 0 is the audio flag, byte 1 the video flag and byte 2 the facing mode.
struct MediaRequest {
  bool audio = false;
  bool video = false;
  FacingMode facing_mode = FacingMode::Unspecified;

  [[nodiscard]] constexpr std::uint32_t to_word() const {
    return std::uint32_t{audio} | (std::uint32_t{video} << 8) | (std::uint32_t{static_cast<std::uint8_t>(facing_mode)} << 16);
  }
  [[nodiscard]] static constexpr MediaRequest from_word(std::uint32_t word) {
    return {.audio = (word & 0xffu) != 0,
            .video = ((word >> 8) & 0xffu) != 0,
            .facing_mode = static_cast<FacingMode>((word >> 16) & 0xffu)};
  }
  friend constexpr bool operator==(const MediaRequest&, const MediaRequest&) = default;
};

enum class TrackKind : std::uint8_t { Audio = 0, Video = 1 };

struct TrackDescriptor {
  std::string id;
  std::string label;
  std::string device_id;
  TrackKind kind = TrackKind::Audio;
  bool ended = false;
  bool muted = false;
  friend bool operator==(const TrackDescriptor&, const TrackDescriptor&) = default;
};

struct MediaStreamDescriptor {
  std::string id;
  std::vector<TrackDescriptor> tracks;
  friend bool operator==(const MediaStreamDescriptor&, const MediaStreamDescriptor&) = default;
};

enum class SourceMediaType : std::uint8_t { Audio = 0, Video = 1, Unspecified = 2 };

// The source of a media element: a resource to play, or a captured stream.
struct UrlMediaSource {
  std::string url;
  SourceMediaType media_type = SourceMediaType::Unspecified;
};
struct StreamMediaSource {
  std::string stream_id;
};
using MediaSource = std::variant<UrlMediaSource, StreamMediaSource>;

enum class ElementPlaybackState : std::uint8_t { Paused = 0, Playing = 1, Ended = 2 };
// "paused", "playing", "ended".
[[nodiscard]] std::string_view element_playback_state_name(ElementPlaybackState state);

struct MediaElementState {
  std::string element_id;
  std::uint8_t ready_state = 0;  // the HTML media ready state, 0 to 4
  ElementPlaybackState playback_state = ElementPlaybackState::Paused;
  double current_time = 0;  // seconds
  std::optional<double> duration;
  bool needs_frame_invalidation = false;  // the element shows pictures that change
  friend bool operator==(const MediaElementState&, const MediaElementState&) = default;
};

enum class PixelFormat : std::uint8_t { BGRA8 = 0, RGBA8 = 1, NV12 = 2, I420 = 3, RGB8 = 4 };
// "BGRA8", "RGBA8", "NV12", "I420", "RGB8".
[[nodiscard]] std::string_view pixel_format_name(PixelFormat format);

// One picture of a camera or a video. The Linux backend gives tightly packed RGBA8 rows, top row first.
struct VideoFrame {
  std::vector<std::uint8_t> data;
  std::int64_t timestamp_us = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;  // bytes per row
  PixelFormat format = PixelFormat::RGBA8;

  // A frame the painter can draw: bytes, and a size that is not empty.
  [[nodiscard]] bool usable() const { return !data.empty() && width != 0 && height != 0; }
  friend bool operator==(const VideoFrame&, const VideoFrame&) = default;
};

struct FrameInfo {
  std::int64_t timestamp_us = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const FrameInfo&, const FrameInfo&) = default;
};

struct MicrophoneLevel {
  std::int64_t timestamp_us = 0;
  float rms = 0;   // 0 to 1
  float peak = 0;  // 0 to 1
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  bool has_samples = false;  // computed from samples that arrived since the last take
  friend bool operator==(const MicrophoneLevel&, const MicrophoneLevel&) = default;
};

struct MicrophoneSamples {
  std::vector<float> data;  // -1 to 1, one channel
  std::int64_t timestamp_us = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  friend bool operator==(const MicrophoneSamples&, const MicrophoneSamples&) = default;
};

// What a host queues for `take_events`.
struct StreamStarted {
  std::string stream_id;
  friend bool operator==(const StreamStarted&, const StreamStarted&) = default;
};
struct TrackEnded {
  std::string track_id;
  friend bool operator==(const TrackEnded&, const TrackEnded&) = default;
};
struct ElementEvent {
  std::string element_id;
  std::string name;  // "loadedmetadata", "playing", "pause"
  friend bool operator==(const ElementEvent&, const ElementEvent&) = default;
};
struct FrameInvalidated {
  std::string element_id;
  std::int64_t time_us = 0;
  friend bool operator==(const FrameInvalidated&, const FrameInvalidated&) = default;
};
using HostEvent = std::variant<StreamStarted, TrackEnded, ElementEvent, FrameInvalidated>;

// The operations, in their fixed order. The const ones only read state.
class MediaHost {
 public:
  virtual ~MediaHost() = default;

  // 1
  [[nodiscard]] virtual MediaResult<std::vector<MediaDeviceInfo>> enumerate_devices() const = 0;
  // 2
  [[nodiscard]] virtual MediaResult<PermissionState> permission_state(CaptureKind kind) const = 0;
  // 3
  [[nodiscard]] virtual MediaResult<MediaStreamDescriptor> get_user_media(MediaRequest request) = 0;
  // 4
  [[nodiscard]] virtual MediaResult<void> stop_track(std::string_view track_id) = 0;
  // 5
  [[nodiscard]] virtual MediaResult<MediaElementState> load_media(std::string_view element_id,
                                                                  const MediaSource& source) = 0;
  // 6, 7
  [[nodiscard]] virtual MediaResult<MediaElementState> play_media(std::string_view element_id) = 0;
  [[nodiscard]] virtual MediaResult<MediaElementState> pause_media(std::string_view element_id) = 0;
  // 8
  [[nodiscard]] virtual MediaResult<MediaElementState> seek_media(std::string_view element_id, double seconds) = 0;
  // 9
  [[nodiscard]] virtual MediaResult<void> set_media_muted(std::string_view element_id, bool muted) = 0;
  // 10: the element's picture to paint, with the element id of a node in decimal.
  [[nodiscard]] virtual MediaResult<std::optional<VideoFrame>> media_frame(std::string_view element_id) = 0;
  // 11 to 13
  [[nodiscard]] virtual MediaResult<std::optional<MicrophoneLevel>> microphone_level(std::string_view track_id) = 0;
  [[nodiscard]] virtual MediaResult<std::optional<MicrophoneSamples>> microphone_samples(
      std::string_view track_id) = 0;
  [[nodiscard]] virtual MediaResult<std::optional<FrameInfo>> capture_frame(std::string_view track_id) = 0;
  // 14: stops every capture and player; the page is retired.
  [[nodiscard]] virtual MediaResult<void> shutdown() = 0;
  // 15: whether moving video is on screen, so frames must keep coming.
  [[nodiscard]] virtual bool has_live_video() const = 0;
  // 16: the elements that show moving video, in no particular order.
  [[nodiscard]] virtual std::vector<std::string> live_video_elements() const = 0;
  // 17: the queued events, oldest first; the queue is left empty.
  [[nodiscard]] virtual std::vector<HostEvent> take_events() = 0;
  // Whether a camera or microphone track is live, so the window shows that the page is capturing.
  [[nodiscard]] virtual bool capture_active() const = 0;

  // What a player that the shell drives itself needs (the players of precompiled views, which have no page script
  // to keep the element's state):
  // the element's state now: Ended once a player has reached the end, its current time and its duration;
  [[nodiscard]] virtual MediaResult<MediaElementState> media_element_state(std::string_view element_id) = 0;
  // whether a player starts over at the end;
  [[nodiscard]] virtual MediaResult<void> set_media_loop(std::string_view element_id, bool looping) = 0;
  // a video player's speed, a positive finite factor;
  [[nodiscard]] virtual MediaResult<void> set_media_playback_rate(std::string_view element_id, double rate) = 0;
  // a player's volume, held to 0 … 1.
  [[nodiscard]] virtual MediaResult<void> set_media_volume(std::string_view element_id, double volume) = 0;
};

}  // namespace morva::js
