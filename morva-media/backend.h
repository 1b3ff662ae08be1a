// What the Linux media host asks of a media backend: cameras shared by their tracks, microphone captures, and
// video and audio players. The GStreamer backend (gstreamer_backend.h) serves a running shell; tests give the host
// a backend of their own.
//
// Captures and players publish their newest picture or samples from the backend's own threads into shared slots;
// every operation here runs on the UI thread and only copies out of a slot or starts an asynchronous change.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morva-js/media/media_host.h"
#include "morva-media/media_error.h"

namespace morva::media {

using js::VideoFrame;

// One consumer of the process's shared camera. Dropping the last track of a camera stops it.
class CameraTrack {
 public:
  virtual ~CameraTrack() = default;
  // The newest picture, copied once per new picture and kept for the next calls: the same picture comes back
  // until a newer one is published; nothing before the first.
  [[nodiscard]] virtual std::optional<VideoFrame> latest_camera_frame() = 0;
};

// Samples taken out of a microphone capture: one channel (the device's channels averaged).
struct MicrophoneUpdate {
  std::vector<float> samples;
  std::int64_t timestamp_us = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 1;
};

// The loudness of a run of samples: the root mean square and the largest magnitude, each at most 1. Samples that
// are not numbers are skipped.
struct SampleLevel {
  float rms = 0;
  float peak = 0;
};
[[nodiscard]] SampleLevel measure_level(std::span<const float> samples);

// The level of the last packet a capture received.
struct MicrophoneReading {
  float rms = 0;
  float peak = 0;
  std::uint32_t sample_rate = 0;
};

class MicrophoneCapture {
 public:
  virtual ~MicrophoneCapture() = default;
  // Starts capturing unless it already does. A device that fails later is logged, not reported: the capture then
  // yields no samples.
  [[nodiscard]] virtual BackendResult<void> spawn_microphone_capture() = 0;
  // Stops capturing and waits for the device to close; the level reads 0 afterwards.
  [[nodiscard]] virtual BackendResult<void> stop_microphone_capture() = 0;
  // The samples that arrived since the last take, taken out; nothing when none arrived.
  [[nodiscard]] virtual std::optional<MicrophoneUpdate> take_microphone_update() = 0;
  [[nodiscard]] virtual MicrophoneReading last_reading() const = 0;
};

enum class EnginePlaybackState : std::uint8_t {
  Idle = 0,
  Loading = 1,
  Playing = 3,
  Paused = 4,
  Ended = 5,
  Failed = 6,
};

struct PlayerStatus {
  std::uint64_t current_ms = 0;
  std::uint64_t duration_ms = 0;  // 0 while unknown
  EnginePlaybackState state = EnginePlaybackState::Idle;
};

// A player of local media files. Commands never wait for the media: a load, play or seek takes effect as soon as
// the file allows (a play asked for before the file is ready plays once it is).
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  // `source` is a local file path; anything naming a scheme ("://") is refused.
  [[nodiscard]] virtual BackendResult<void> load(std::string_view source) = 0;
  [[nodiscard]] virtual BackendResult<void> play() = 0;
  [[nodiscard]] virtual BackendResult<void> pause() = 0;
  [[nodiscard]] virtual BackendResult<void> stop() = 0;
  [[nodiscard]] virtual BackendResult<void> seek(double seconds) = 0;
  // Clamped to 0 to 1.
  virtual void set_volume(double volume) = 0;
  virtual void set_loop(bool looping) = 0;
  // Brings the state up to date with what the media reported and answers it.
  [[nodiscard]] virtual PlayerStatus status() = 0;
};

class VideoPlayer : public AudioPlayer {
 public:
  virtual void set_muted(bool muted) = 0;
  virtual void set_playback_rate(double rate) = 0;
  // The newest picture when one was published since the last call, else nothing: each picture is handed out
  // once. Pictures come only while playing; a paused or seeked player keeps its last one.
  [[nodiscard]] virtual std::optional<VideoFrame> video_frame_snapshot() = 0;
};

class MediaBackend {
 public:
  virtual ~MediaBackend() = default;
  // A track of the shared camera, starting one when none is live. Never fails: a camera that cannot be opened is
  // logged, and its tracks receive no pictures.
  [[nodiscard]] virtual std::unique_ptr<CameraTrack> open_camera() = 0;
  // An idle microphone capture.
  [[nodiscard]] virtual std::unique_ptr<MicrophoneCapture> new_microphone_state() = 0;
  [[nodiscard]] virtual BackendResult<std::unique_ptr<VideoPlayer>> spawn_video_player() = 0;
  [[nodiscard]] virtual BackendResult<std::unique_ptr<AudioPlayer>> spawn_audio_player() = 0;
};

}  // namespace morva::media
