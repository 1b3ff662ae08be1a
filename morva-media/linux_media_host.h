// The Linux media host: one per page runtime, on the UI thread, wrapped in the capability gate. It keeps the
// page's streams, tracks and media elements in tables keyed by text ids, turns capture requests into camera and
// microphone captures and loads into players or into live streams shown by an element, answers the painter's
// picture requests and queues the events the page collects. It offers one default device of each kind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "morva-js/media/media_host.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-media/backend.h"

namespace morva::media {

class LinuxMediaHost final : public js::MediaHost {
 public:
  LinuxMediaHost(std::shared_ptr<MediaBackend> backend, js::MediaHostConfig config);
  // Stops everything first; a failure is logged.
  ~LinuxMediaHost() override;
  LinuxMediaHost(const LinuxMediaHost&) = delete;
  LinuxMediaHost& operator=(const LinuxMediaHost&) = delete;

  [[nodiscard]] js::MediaResult<std::vector<js::MediaDeviceInfo>> enumerate_devices() const override;
  [[nodiscard]] js::MediaResult<js::PermissionState> permission_state(js::CaptureKind kind) const override;
  [[nodiscard]] js::MediaResult<js::MediaStreamDescriptor> get_user_media(js::MediaRequest request) override;
  [[nodiscard]] js::MediaResult<void> stop_track(std::string_view track_id) override;
  [[nodiscard]] js::MediaResult<js::MediaElementState> load_media(std::string_view element_id,
                                                                  const js::MediaSource& source) override;
  [[nodiscard]] js::MediaResult<js::MediaElementState> play_media(std::string_view element_id) override;
  [[nodiscard]] js::MediaResult<js::MediaElementState> pause_media(std::string_view element_id) override;
  [[nodiscard]] js::MediaResult<js::MediaElementState> seek_media(std::string_view element_id,
                                                                  double seconds) override;
  [[nodiscard]] js::MediaResult<void> set_media_muted(std::string_view element_id, bool muted) override;
  [[nodiscard]] js::MediaResult<std::optional<VideoFrame>> media_frame(std::string_view element_id) override;
  [[nodiscard]] js::MediaResult<std::optional<js::MicrophoneLevel>> microphone_level(
      std::string_view track_id) override;
  [[nodiscard]] js::MediaResult<std::optional<js::MicrophoneSamples>> microphone_samples(
      std::string_view track_id) override;
  [[nodiscard]] js::MediaResult<std::optional<js::FrameInfo>> capture_frame(std::string_view track_id) override;
  [[nodiscard]] js::MediaResult<void> shutdown() override;
  [[nodiscard]] bool has_live_video() const override;
  [[nodiscard]] std::vector<std::string> live_video_elements() const override;
  [[nodiscard]] std::vector<js::HostEvent> take_events() override;
  [[nodiscard]] bool capture_active() const override;
  [[nodiscard]] js::MediaResult<js::MediaElementState> media_element_state(std::string_view element_id) override;
  [[nodiscard]] js::MediaResult<void> set_media_loop(std::string_view element_id, bool looping) override;
  [[nodiscard]] js::MediaResult<void> set_media_playback_rate(std::string_view element_id, double rate) override;
  [[nodiscard]] js::MediaResult<void> set_media_volume(std::string_view element_id, double volume) override;

 private:
  struct VideoMedia {
    std::unique_ptr<VideoPlayer> player;
    bool playing = false;
  };
  struct AudioMedia {
    std::unique_ptr<AudioPlayer> player;
  };
  struct StreamMedia {
    std::string stream_id;
    bool playing = false;
  };
  using ElementMedia = std::variant<VideoMedia, AudioMedia, StreamMedia>;
  template <typename T>
  using Table = std::map<std::string, T, std::less<>>;

  [[nodiscard]] js::MediaResult<std::string> decoder_source(const js::UrlMediaSource& source) const;
  [[nodiscard]] js::MediaResult<void> load_url(std::string_view element_id, const js::UrlMediaSource& source);
  [[nodiscard]] bool stream_has_live_video(std::string_view stream_id) const;
  [[nodiscard]] const std::string* first_live_video_track(std::string_view stream_id) const;
  [[nodiscard]] bool element_shows_live_video(const ElementMedia& media) const;
  [[nodiscard]] std::string next_track_id(js::TrackKind kind);
  // The element's player, video or audio; none for a stream.
  [[nodiscard]] static AudioPlayer* player_of(ElementMedia& media);

  std::shared_ptr<MediaBackend> backend_;
  js::MediaSourceResolver source_resolver_;
  std::vector<js::HostEvent> events_;
  Table<std::vector<std::string>> streams_;
  Table<js::TrackDescriptor> tracks_;
  Table<std::unique_ptr<CameraTrack>> camera_tracks_;
  Table<std::unique_ptr<MicrophoneCapture>> microphone_tracks_;
  Table<ElementMedia> elements_;
  std::uint64_t stream_counter_ = 0;
  std::uint64_t track_counter_ = 0;
};

// The factory the shell installs: a Linux host over the GStreamer backend for every page.
[[nodiscard]] std::shared_ptr<const js::MediaHostFactory> linux_media_host_factory();

}  // namespace morva::media
