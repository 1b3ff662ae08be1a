// The GStreamer backend: the camera (v4l2src), the microphone (pulsesrc), and players of local files (playbin),
// with test sources in their place when MORVA_MEDIA_FAKE_DEVICES=1: a live SMPTE pattern at 640 × 480 and 30
// pictures a second for the camera, a 440 Hz sine at half volume and 48 kHz for the microphone, and a sink that
// only keeps the clock for the sound.
#pragma once

#include <memory>

#include "morva-media/backend.h"

namespace morva::media {

// A track of the process's shared camera (one pipeline for every live track).
[[nodiscard]] std::unique_ptr<CameraTrack> open_camera();
// Whether the process has a shared camera whose pipeline runs.
[[nodiscard]] bool camera_capture_running();

[[nodiscard]] std::unique_ptr<MicrophoneCapture> new_microphone_state();

[[nodiscard]] BackendResult<std::unique_ptr<VideoPlayer>> spawn_video_player();
[[nodiscard]] BackendResult<std::unique_ptr<AudioPlayer>> spawn_audio_player();

// The backend as the Linux media host uses it.
[[nodiscard]] std::shared_ptr<MediaBackend> gstreamer_media_backend();

}  // namespace morva::media
