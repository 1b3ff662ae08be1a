// A media host for tests that answers every operation with nothing (no devices, no pictures, success); a test's
// host overrides what it looks at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-js/media/media_host.h"

namespace morva::js::testing {

// Implements the whole MediaHost interface with fixed answers, so a test can construct one
// directly or derive from it and replace single methods. No call leaves any state behind: after
// get_user_media succeeds, capture_active still says false and take_events stays empty.
// OneFrameMediaHost derives from it this way, changing just the answer of media_frame.
class NullMediaHost : public MediaHost {
 public:
  MediaResult<std::vector<MediaDeviceInfo>> enumerate_devices() const override { return {}; }
  // The capture kind is ignored, so camera and microphone alike read as granted and a permission
  // check does not stop the code under test.
  MediaResult<PermissionState> permission_state(CaptureKind) const override { return PermissionState::Granted; }
  MediaResult<MediaStreamDescriptor> get_user_media(MediaRequest) override { return {}; }
  MediaResult<void> stop_track(std::string_view) override { return {}; }
  MediaResult<MediaElementState> load_media(std::string_view, const MediaSource&) override { return {}; }
  MediaResult<MediaElementState> play_media(std::string_view) override { return {}; }
  MediaResult<MediaElementState> pause_media(std::string_view) override { return {}; }
  MediaResult<MediaElementState> seek_media(std::string_view, double) override { return {}; }
  MediaResult<void> set_media_muted(std::string_view, bool) override { return {}; }
  // std::nullopt is a successful result that holds no frame, not an error.
  MediaResult<std::optional<VideoFrame>> media_frame(std::string_view) override { return std::nullopt; }
  MediaResult<std::optional<MicrophoneLevel>> microphone_level(std::string_view) override { return std::nullopt; }
  MediaResult<std::optional<MicrophoneSamples>> microphone_samples(std::string_view) override {
    return std::nullopt;
  }
  MediaResult<std::optional<FrameInfo>> capture_frame(std::string_view) override { return std::nullopt; }
  MediaResult<void> shutdown() override { return {}; }
  // Agrees with the empty list from live_video_elements; a subclass that changes one has to change
  // the other as well.
  bool has_live_video() const override { return false; }
  std::vector<std::string> live_video_elements() const override { return {}; }
  std::vector<HostEvent> take_events() override { return {}; }
  bool capture_active() const override { return false; }
  MediaResult<MediaElementState> media_element_state(std::string_view) override { return {}; }
  MediaResult<void> set_media_loop(std::string_view, bool) override { return {}; }
  MediaResult<void> set_media_playback_rate(std::string_view, double) override { return {}; }
  MediaResult<void> set_media_volume(std::string_view, double) override { return {}; }
};

// A media host whose every element shows the same picture (or none).
class OneFrameMediaHost : public NullMediaHost {
 public:
  explicit OneFrameMediaHost(std::optional<VideoFrame> frame) : frame_(std::move(frame)) {}
  // Ignores the element id. Returning a member does not move from it, so frame_ is still there for
  // the next call.
  MediaResult<std::optional<VideoFrame>> media_frame(std::string_view) override { return frame_; }

 private:
  std::optional<VideoFrame> frame_;
};

}  // namespace morva::js::testing
