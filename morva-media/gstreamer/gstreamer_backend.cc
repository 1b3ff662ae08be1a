/*
 * Offers the namespace's camera, microphone and player functions as one MediaBackend, whose
 * methods forward without keeping state.
 */
#include "morva-media/gstreamer_backend.h"

namespace morva::media {

namespace {

class GstreamerBackend final : public MediaBackend {
 public:
  // Without the media:: qualifier, the name would resolve to this member itself and recurse
  // without end.
  std::unique_ptr<CameraTrack> open_camera() override { return media::open_camera(); }
  std::unique_ptr<MicrophoneCapture> new_microphone_state() override { return media::new_microphone_state(); }
  BackendResult<std::unique_ptr<VideoPlayer>> spawn_video_player() override { return media::spawn_video_player(); }
  BackendResult<std::unique_ptr<AudioPlayer>> spawn_audio_player() override { return media::spawn_audio_player(); }
};

}  // namespace

std::shared_ptr<MediaBackend> gstreamer_media_backend() { return std::make_shared<GstreamerBackend>(); }

}  // namespace morva::media
