// The players and captures of a precompiled view's media widgets. A view plays and captures through a media host
// of its own, made once from the factory the shell installed and wrapped in the capability gate with the policy of
// the view's package, so a view's camera and microphone need the app's capability and the user's consent as a
// page's do. A build without a media host has no players: creating one fails with a fixed text.
//
// Each widget keeps one shared record per key in the scene state (an element id, or the `audio_id`, `camera_id`
// or `microphone_id` it names); a key whose creation failed keeps an empty record, so it is not tried again. The
// operations below are what painting and the clicks on the built-in buttons do with a record. Everything runs on
// the UI thread; the host does its blocking work on threads of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-js/media/media_host.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-ir/view_node.h"

namespace morva::scene {

struct ViewSceneState;

inline constexpr std::string_view kPlaybackUnavailable = "media playback is not available in this build";
inline constexpr std::string_view kCaptureUnavailable = "media capture is not available in this build";

// What video and audio players share: the host, the player's element there and what it was last told.
struct MediaPlayerRecord {
  js::SharedMediaHost host;
  std::string element;  // the player's element id in the host
  bool auto_play_done = false;
  // Sent again only when it changes.
  std::optional<bool> loop;
};

struct VideoPlayerRecord : MediaPlayerRecord {
  std::optional<double> playback_rate;  // sent again only when it changes
  // The last picture: the host hands each picture out once.
  std::optional<js::VideoFrame> frame;
};

struct AudioPlayerRecord : MediaPlayerRecord {};

struct CameraRecord {
  js::SharedMediaHost host;
  std::string element;             // shows the capture's stream
  std::optional<std::string> track;  // the live camera track while capturing
  bool auto_started = false;
  // The last picture, shown on after the capture stops.
  std::optional<js::VideoFrame> frame;
  std::string last_failure;
};

struct MicrophoneRecord {
  js::SharedMediaHost host;
  std::optional<std::string> track;  // the live microphone track while capturing
  bool auto_started = false;
  bool muted = false;
  float gain = 1.0f;
  std::string last_failure;
};

// The view's host: made on first use; none (remembered) in a build without one.
struct ViewMediaHost {
  std::optional<js::SharedMediaHost> host;
  bool tried = false;
};

// The gate's policy for a view whose package lies in `package_root`: the package folder is the view's origin, and
// its manifest and consent registry grant capture as a local app's page's do. No root grants nothing.
[[nodiscard]] js::MediaOriginPolicy view_media_policy(const std::optional<std::filesystem::path>& package_root);

// The folder the view's media are looked for in: its package root, else the shell's active package root.
[[nodiscard]] std::optional<std::filesystem::path> view_package_root(const ViewSceneState& scene);

// The scene's host, made on the first call from the installed factory.
[[nodiscard]] std::optional<js::SharedMediaHost> view_media_host(ViewSceneState& scene);

// The local file a view's video or audio `src` names, canonical, inside the package root (R/src, R/assets/src,
// R/assets/<file name>) or, without one, inside MORVA_PACKAGE_PATH; else a file that asset lookup finds inside one
// of its folders. An http(s) URL comes back unchanged. None when nothing inside those folders matches: a source
// never reaches a file outside them.
[[nodiscard]] std::optional<std::string> resolve_view_media_source(std::string_view src,
                                                                   const std::optional<std::filesystem::path>& root);

// ---- Creating records: a failure is the text the widget prints.

[[nodiscard]] js::MediaResult<std::shared_ptr<VideoPlayerRecord>> create_video_player(ViewSceneState& scene,
                                                                                      std::string_view key,
                                                                                      const std::string& source);
[[nodiscard]] js::MediaResult<std::shared_ptr<AudioPlayerRecord>> create_audio_player(ViewSceneState& scene,
                                                                                      std::string_view key,
                                                                                      const std::string& source);
[[nodiscard]] js::MediaResult<std::shared_ptr<CameraRecord>> create_camera(ViewSceneState& scene,
                                                                           std::string_view key);
[[nodiscard]] js::MediaResult<std::shared_ptr<MicrophoneRecord>> create_microphone(ViewSceneState& scene);

// ---- Players.

// The element's state now; a paused element at 0 when the host cannot say.
[[nodiscard]] js::MediaElementState player_state(const js::SharedMediaHost& host, const std::string& element);
[[nodiscard]] inline bool is_playing(const js::MediaElementState& state) {
  return state.playback_state == js::ElementPlaybackState::Playing;
}
// Position over duration; 0 while the duration is unknown or 0. Not held to 1.
[[nodiscard]] double player_progress(const js::MediaElementState& state);

[[nodiscard]] js::MediaResult<void> play_player(MediaPlayerRecord& record);
void pause_player(MediaPlayerRecord& record);
// Paused and back at the start.
void stop_player(MediaPlayerRecord& record);

// ---- Captures: a start asks the capability gate; its refusal is handed back.

[[nodiscard]] js::MediaResult<void> start_camera_capture(CameraRecord& record);
void stop_camera_capture(CameraRecord& record);
// The picture to show: a new one from a live capture, kept, else the one kept last.
[[nodiscard]] const js::VideoFrame* camera_frame(CameraRecord& record);

[[nodiscard]] js::MediaResult<void> start_microphone_capture(MicrophoneRecord& record);
void stop_microphone_capture(MicrophoneRecord& record);
// The samples that arrived since the last take; empty when none did or nothing captures.
[[nodiscard]] std::vector<float> take_microphone_samples(MicrophoneRecord& record);
// The level and the peak (0 … 1) of what the microphone heard last; 0 while it does not capture.
struct MicrophoneLoudness {
  float level = 0;
  float peak = 0;
};
[[nodiscard]] MicrophoneLoudness microphone_loudness(MicrophoneRecord& record);

// Prints "[media] {what} for '{key}': {error}" once for each new failure text of a record.
void report_media_failure(std::string& last_failure, std::string_view what, std::string_view key,
                          const js::MediaHostError& error);
// A start whose refusal is reported so ("camera capture refused", "microphone capture refused"); true when the
// capture runs.
bool start_camera_or_report(CameraRecord& camera, std::string_view key);
bool start_microphone_or_report(MicrophoneRecord& microphone, std::string_view key);

// ---- The built-in buttons.

// Runs a button's action text ("video_play:v1", "audio_stop:intro", "camera_start:cam", ...) on the record it
// names; false when the text names no kind or no record.
bool run_media_action(ViewSceneState& scene, std::string_view action);

// Whether an intent is a media command ("video_play:", "camera_stop:", ... followed by a target).
[[nodiscard]] bool is_media_intent(std::string_view intent);
// A media command of a click: its target is the registry's key, else the id of the first node of `nodes` whose
// `node_id` it is; then the action runs as `run_media_action` runs it. False when nothing ran.
bool run_media_intent(ViewSceneState& scene, const std::vector<ir::IrViewNode>& nodes, std::string_view intent);

}  // namespace morva::scene
