// The capability gate every caller holds in place of the platform media host: it forwards every operation, except
// that device enumeration, permission queries and capture requests are tested against the page's origin and the
// app's media grants.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "morva-js/media/media_host.h"

namespace morva::js {

// The four values fixed when a page runtime is built.
struct MediaOriginPolicy {
  // The page's origin; present only when the page is a secure context.
  std::optional<std::string> document_origin;
  // The origin the app's media grants apply to.
  std::optional<std::string> granted_origin;
  // The app holds "media.camera.capture" and "media.microphone.capture".
  bool camera_granted = false;
  bool microphone_granted = false;

  friend bool operator==(const MediaOriginPolicy&, const MediaOriginPolicy&) = default;
};

inline constexpr std::string_view kCameraCapability = "media.camera.capture";
inline constexpr std::string_view kMicrophoneCapability = "media.microphone.capture";

class MediaCapabilityGate final : public MediaHost {
 public:
  MediaCapabilityGate(std::unique_ptr<MediaHost> inner, MediaOriginPolicy policy);

  // Both origins present and equal byte for byte, and the kind's grant held.
  [[nodiscard]] bool is_granted(CaptureKind kind) const;
  [[nodiscard]] const MediaOriginPolicy& policy() const { return policy_; }
  [[nodiscard]] MediaHost& inner() { return *inner_; }

  [[nodiscard]] MediaResult<std::vector<MediaDeviceInfo>> enumerate_devices() const override;
  [[nodiscard]] MediaResult<PermissionState> permission_state(CaptureKind kind) const override;
  [[nodiscard]] MediaResult<MediaStreamDescriptor> get_user_media(MediaRequest request) override;

  [[nodiscard]] MediaResult<void> stop_track(std::string_view track_id) override {
    return inner_->stop_track(track_id);
  }
  [[nodiscard]] MediaResult<MediaElementState> load_media(std::string_view element_id,
                                                          const MediaSource& source) override {
    return inner_->load_media(element_id, source);
  }
  [[nodiscard]] MediaResult<MediaElementState> play_media(std::string_view element_id) override {
    return inner_->play_media(element_id);
  }
  [[nodiscard]] MediaResult<MediaElementState> pause_media(std::string_view element_id) override {
    return inner_->pause_media(element_id);
  }
  [[nodiscard]] MediaResult<MediaElementState> seek_media(std::string_view element_id, double seconds) override {
    return inner_->seek_media(element_id, seconds);
  }
  [[nodiscard]] MediaResult<void> set_media_muted(std::string_view element_id, bool muted) override {
    return inner_->set_media_muted(element_id, muted);
  }
  [[nodiscard]] MediaResult<std::optional<VideoFrame>> media_frame(std::string_view element_id) override {
    return inner_->media_frame(element_id);
  }
  [[nodiscard]] MediaResult<std::optional<MicrophoneLevel>> microphone_level(std::string_view track_id) override {
    return inner_->microphone_level(track_id);
  }
  [[nodiscard]] MediaResult<std::optional<MicrophoneSamples>> microphone_samples(
      std::string_view track_id) override {
    return inner_->microphone_samples(track_id);
  }
  [[nodiscard]] MediaResult<std::optional<FrameInfo>> capture_frame(std::string_view track_id) override {
    return inner_->capture_frame(track_id);
  }
  [[nodiscard]] MediaResult<void> shutdown() override { return inner_->shutdown(); }
  [[nodiscard]] bool has_live_video() const override { return inner_->has_live_video(); }
  [[nodiscard]] std::vector<std::string> live_video_elements() const override {
    return inner_->live_video_elements();
  }
  [[nodiscard]] std::vector<HostEvent> take_events() override { return inner_->take_events(); }
  [[nodiscard]] bool capture_active() const override { return inner_->capture_active(); }
  [[nodiscard]] MediaResult<MediaElementState> media_element_state(std::string_view element_id) override {
    return inner_->media_element_state(element_id);
  }
  [[nodiscard]] MediaResult<void> set_media_loop(std::string_view element_id, bool looping) override {
    return inner_->set_media_loop(element_id, looping);
  }
  [[nodiscard]] MediaResult<void> set_media_playback_rate(std::string_view element_id, double rate) override {
    return inner_->set_media_playback_rate(element_id, rate);
  }
  [[nodiscard]] MediaResult<void> set_media_volume(std::string_view element_id, double volume) override {
    return inner_->set_media_volume(element_id, volume);
  }

 private:
  std::unique_ptr<MediaHost> inner_;
  MediaOriginPolicy policy_;
};

}  // namespace morva::js
