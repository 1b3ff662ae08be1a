/*
 * Plays video and audio and captures camera and microphone for a view, by passing requests from
 * per-widget records to one media host kept in the scene. The host is made lazily under a policy
 * derived from the package root, and the create functions put it into each record, so later calls
 * need only the record. Players address the host by element id; captures hold a track id whose
 * presence means "capturing". Click intents are mapped to a record key, then dispatched by verb to
 * the same play, pause, start and stop functions that other callers use. Most host errors become
 * neutral values here, while creating, playing and starting hand theirs back.
 */
#include "morva-scene/views/media_players.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/shell_slots.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-js/media/media_policy.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/views/view_state.h"
#include "zog-draw/gpu/asset_paths.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

using js::MediaHostError;
using js::MediaHostErrorKind;

// Turns a result into a plain value: the error is dropped and `fallback` comes back instead, for
// callers that have nowhere to show a failure.
template <typename T>
T failed_quietly(const js::MediaResult<T>& result, T fallback) {
  return result ? *result : std::move(fallback);
}

// A file lookup inside the asset folders finds: the one `resolve_asset_path` gives, when it lies inside one.
std::optional<fs::path> asset_file(std::string_view src) {
  const fs::path found = zog::draw::resolve_asset_path(fs::path(src));
  // A relative result is tried under each root in turn and the first hit wins; an absolute one is
  // kept as it is and only tested against the roots.
  for (const fs::path& root : zog::draw::asset_roots()) {
    if (auto file = contained_file(root, found.is_absolute() ? found : root / found)) return file;
  }
  return std::nullopt;
}

// Tries three places in order, first match wins. For "clips/a.mp4" these are R/clips/a.mp4,
// R/assets/clips/a.mp4 and R/assets/a.mp4. Joining an absolute path replaces the root, so every
// candidate goes through `contained_file` instead of being taken from the join alone.
std::optional<fs::path> package_file(const fs::path& root, std::string_view src) {
  const fs::path path(src);
  if (auto file = contained_file(root, root / path)) return file;
  if (auto file = contained_file(root, root / "assets" / path)) return file;
  const fs::path name = path.filename();
  // A source such as "clips/" has an empty file name, and "." or ".." would name a folder, so the
  // last candidate is not built from them.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return contained_file(root, root / "assets" / name);
}

// The caller supplies the text, so playback and capture each report a missing host in their own
// words.
js::MediaResult<js::SharedMediaHost> host_or(ViewSceneState& scene, std::string_view unavailable) {
  if (auto host = view_media_host(scene)) return *host;
  return js::media_error(MediaHostErrorKind::NotSupported, std::string(unavailable));
}

// Error texts as the widgets print them: the message alone, as the platform's players word theirs.
js::MediaResult<void> as_void(const js::MediaResult<js::MediaElementState>& result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

}  // namespace

js::MediaOriginPolicy view_media_policy(const std::optional<fs::path>& package_root) {
  if (!package_root) return {};
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(*package_root, ec), ec);
  if (ec) return {};
  auto url = base::Url::from_file_path((folder / "MORVA.MANIFEST.json").string());
  if (!url) return {};
  return js::media_origin_policy(url->href());
}

std::optional<fs::path> view_package_root(const ViewSceneState& scene) {
  return scene.images.package_root ? scene.images.package_root : base::current_package_root();
}

std::optional<js::SharedMediaHost> view_media_host(ViewSceneState& scene) {
  ViewMediaHost& slot = scene.media_host;
  if (!slot.tried) {
    // Set before the attempt, so a host that could not be made is not asked for again on later
    // calls. The policy is likewise fixed here: a package root that changes afterwards does not
    // reach the host already made.
    slot.tried = true;
    slot.host = js::create_page_media_host(view_media_policy(view_package_root(scene)), {});
  }
  return slot.host;
}

std::optional<std::string> resolve_view_media_source(std::string_view src, const std::optional<fs::path>& root) {
  if (base::is_http_url(src)) return std::string(src);
  // Must come before the lookups: joining an empty path to a root names the root folder itself.
  if (src.empty()) return std::nullopt;
  std::optional<fs::path> file;
  // A given root takes precedence: MORVA_PACKAGE_PATH is then not consulted, even when the package
  // holds no match. The asset folders are the last resort in either case.
  if (root) {
    file = package_file(*root, src);
  } else if (const auto package = base::env_trimmed("MORVA_PACKAGE_PATH"); package && !package->empty()) {
    file = contained_file(fs::path(*package), fs::path(*package) / fs::path(src));
  }
  if (!file) file = asset_file(src);
  if (!file) return std::nullopt;
  return base::utf8_with_replacement(file->string());
}

namespace {

// Gets the host, builds the record and loads the source into the record's element. The record is
// returned only once loading succeeded, so a caller never holds a player without a source.
template <typename Record>
js::MediaResult<std::shared_ptr<Record>> create_player(ViewSceneState& scene, std::string element,
                                                       const std::string& source, js::SourceMediaType type) {
  auto host = host_or(scene, kPlaybackUnavailable);
  if (!host) return std::unexpected(host.error());
  // The inner braces fill the `MediaPlayerRecord` base; the fields the derived record adds keep
  // their defaults.
  auto record = std::make_shared<Record>(Record{{.host = *host, .element = std::move(element)}});
  auto loaded = host->borrow_mut()->get()->load_media(record->element, js::UrlMediaSource{source, type});
  if (!loaded) return std::unexpected(loaded.error());
  return record;
}

}  // namespace

js::MediaResult<std::shared_ptr<VideoPlayerRecord>> create_video_player(ViewSceneState& scene, std::string_view key,
                                                                        const std::string& source) {
  // All players and cameras of a scene share one host, so the prefix keeps a video, an audio and a
  // camera with the same key apart: "video:intro" and "audio:intro" are different elements.
  return create_player<VideoPlayerRecord>(scene, "video:" + std::string(key), source, js::SourceMediaType::Video);
}

js::MediaResult<std::shared_ptr<AudioPlayerRecord>> create_audio_player(ViewSceneState& scene, std::string_view key,
                                                                        const std::string& source) {
  return create_player<AudioPlayerRecord>(scene, "audio:" + std::string(key), source, js::SourceMediaType::Audio);
}

// Only prepares the record: nothing is captured until `start_camera_capture`, which also gives the
// element its stream.
js::MediaResult<std::shared_ptr<CameraRecord>> create_camera(ViewSceneState& scene, std::string_view key) {
  auto host = host_or(scene, kCaptureUnavailable);
  if (!host) return std::unexpected(host.error());
  return std::make_shared<CameraRecord>(CameraRecord{.host = *host, .element = "camera:" + std::string(key)});
}

// Has no element id, since samples and level are read from the host by track id.
js::MediaResult<std::shared_ptr<MicrophoneRecord>> create_microphone(ViewSceneState& scene) {
  auto host = host_or(scene, kCaptureUnavailable);
  if (!host) return std::unexpected(host.error());
  return std::make_shared<MicrophoneRecord>(MicrophoneRecord{.host = *host});
}

// ---- Players.

js::MediaElementState player_state(const js::SharedMediaHost& host, const std::string& element) {
  return failed_quietly(host.borrow_mut()->get()->media_element_state(element), js::MediaElementState{});
}

// 30 s into a 120 s clip gives 0.25. A missing, infinite, NaN, zero or negative duration gives 0,
// which keeps the division from producing infinity or NaN.
double player_progress(const js::MediaElementState& state) {
  if (!state.duration || !std::isfinite(*state.duration) || !(*state.duration > 0)) return 0.0;
  return state.current_time / *state.duration;
}

js::MediaResult<void> play_player(MediaPlayerRecord& record) {
  return as_void(record.host.borrow_mut()->get()->play_media(record.element));
}

void pause_player(MediaPlayerRecord& record) { (void)record.host.borrow_mut()->get()->pause_media(record.element); }

// Pauses, then seeks to 0 under a single borrow of the host. Both results are ignored, so the seek
// is tried even when the pause failed.
void stop_player(MediaPlayerRecord& record) {
  auto host = record.host.borrow_mut();
  (void)(*host)->pause_media(record.element);
  (void)(*host)->seek_media(record.element, 0);
}

// ---- Captures.

namespace {

// A capture of one kind through the gate: the stream's first track of that kind.
js::MediaResult<js::MediaStreamDescriptor> capture(js::MediaHost& host, bool video) {
  return host.get_user_media(js::MediaRequest{.audio = !video, .video = video});
}

// Skips tracks that have already ended: of an ended and a live video track, the live one is
// returned.
std::optional<std::string> first_track(const js::MediaStreamDescriptor& stream, js::TrackKind kind) {
  for (const js::TrackDescriptor& track : stream.tracks) {
    if (track.kind == kind && !track.ended) return track.id;
  }
  return std::nullopt;
}

}  // namespace

// Captures, picks the live video track, shows the stream in the record's element and only then
// stores the track id. A start while capturing succeeds at once without a new request to the host.
js::MediaResult<void> start_camera_capture(CameraRecord& record) {
  if (record.track) return {};
  auto host = record.host.borrow_mut();
  auto stream = capture(**host, true);
  if (!stream) return std::unexpected(stream.error());
  auto track = first_track(*stream, js::TrackKind::Video);
  if (!track) return js::media_error(MediaHostErrorKind::NotReadable, "the capture gave no camera track");
  // When the element cannot show the stream, the track just opened is stopped here: its id is not
  // in the record yet, so `stop_camera_capture` could not reach it.
  if (auto shown = (*host)->load_media(record.element, js::StreamMediaSource{stream->id}); !shown) {
    (void)(*host)->stop_track(*track);
    return std::unexpected(shown.error());
  }
  record.track = std::move(track);
  return {};
}

void stop_camera_capture(CameraRecord& record) {
  if (!record.track) return;
  (void)record.host.borrow_mut()->get()->stop_track(*record.track);
  // Cleared whatever `stop_track` answered, so the record counts as idle and can be started again.
  // `frame` is left alone.
  record.track.reset();
}

// The pointer leads into the record itself: a later call may overwrite the picture it shows, and
// it must not outlive the record. Null until a first usable picture has arrived.
const js::VideoFrame* camera_frame(CameraRecord& record) {
  if (record.track) {
    auto frame = record.host.borrow_mut()->get()->media_frame(record.element);
    // An error leaves the picture kept last.
    if (frame && *frame && (*frame)->usable()) record.frame = std::move(**frame);
  }
  return record.frame ? &*record.frame : nullptr;
}

js::MediaResult<void> start_microphone_capture(MicrophoneRecord& record) {
  if (record.track) return {};
  auto host = record.host.borrow_mut();
  auto stream = capture(**host, false);
  if (!stream) return std::unexpected(stream.error());
  auto track = first_track(*stream, js::TrackKind::Audio);
  if (!track) return js::media_error(MediaHostErrorKind::NotReadable, "the capture gave no microphone track");
  // Takes the muted flag of the chosen track, matched by id. This has to run before the next line
  // moves `track` away, because the comparison reads it.
  record.muted = std::ranges::any_of(stream->tracks, [&](const js::TrackDescriptor& t) { return t.id == *track && t.muted; });
  record.track = std::move(track);
  return {};
}

void stop_microphone_capture(MicrophoneRecord& record) {
  if (!record.track) return;
  (void)record.host.borrow_mut()->get()->stop_track(*record.track);
  record.track.reset();
}

// No capture, a host error and no new samples all look the same to the caller: an empty vector.
std::vector<float> take_microphone_samples(MicrophoneRecord& record) {
  if (!record.track) return {};
  auto samples = record.host.borrow_mut()->get()->microphone_samples(*record.track);
  if (!samples || !*samples) return {};
  return std::move((*samples)->data);
}

// A muted track reads as silence without asking the host. Otherwise the gain scales both values:
// with gain 0.5, an rms of 0.4 and a peak of 0.8 give 0.2 and 0.4.
MicrophoneLoudness microphone_loudness(MicrophoneRecord& record) {
  if (!record.track || record.muted) return {};
  auto level = record.host.borrow_mut()->get()->microphone_level(*record.track);
  if (!level || !*level) return {};
  return {(*level)->rms * record.gain, (*level)->peak * record.gain};
}

void report_media_failure(std::string& last_failure, std::string_view what, std::string_view key,
                          const MediaHostError& error) {
  std::string text = error.display();
  // Only the latest text is remembered, and `what` and `key` are not compared. A refusal repeated
  // on every attempt prints once, while texts arriving as A, B, A print three times.
  if (text == last_failure) return;
  base::diag("media", std::string(what) + " for '" + std::string(key) + "': " + text);
  last_failure = std::move(text);
}

// ---- The built-in buttons.

bool start_camera_or_report(CameraRecord& camera, std::string_view key) {
  auto started = start_camera_capture(camera);
  if (!started) report_media_failure(camera.last_failure, "camera capture refused", key, started.error());
  // Also true when the capture was already running, since starting it again counts as success.
  return started.has_value();
}

bool start_microphone_or_report(MicrophoneRecord& microphone, std::string_view key) {
  auto started = start_microphone_capture(microphone);
  if (!started) report_media_failure(microphone.last_failure, "microphone capture refused", key, started.error());
  return started.has_value();
}

bool run_media_action(ViewSceneState& scene, std::string_view action) {
  // Splits at the first colon, so a key may contain colons itself: "video_play:a:b" has the key
  // "a:b".
  const std::size_t colon = action.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view verb = action.substr(0, colon);
  const std::string key(action.substr(colon + 1));
  // Runs `act` on the key's record, when there is one.
  const auto on = [&](auto& records, auto act) {
    const auto it = records.find(key);
    // An empty record, left by a failed creation, counts as no record.
    if (it == records.end() || !it->second) return false;
    act(*it->second);
    // True says that a record was found and acted on, not that the host agreed: a refused play or
    // start is logged and still gives true.
    return true;
  };
  const auto play = [&](std::string_view kind) {
    // `key` is captured by reference, which holds because `on` runs the lambda before this
    // function returns.
    return [&key, kind](MediaPlayerRecord& r) {
      if (auto played = play_player(r); !played) {
        base::diag("media", std::string(kind) + " command failed for '" + key + "': " + played.error().display());
      }
    };
  };
  if (verb == "video_play") return on(scene.video_players, play("video"));
  if (verb == "video_pause") return on(scene.video_players, pause_player);
  if (verb == "video_stop") return on(scene.video_players, stop_player);
  if (verb == "audio_play") return on(scene.audio_players, play("audio"));
  if (verb == "audio_pause") return on(scene.audio_players, pause_player);
  if (verb == "audio_stop") return on(scene.audio_players, stop_player);
  if (verb == "camera_start") {
    return on(scene.camera_players, [&](CameraRecord& r) { (void)start_camera_or_report(r, key); });
  }
  if (verb == "camera_stop") return on(scene.camera_players, stop_camera_capture);
  if (verb == "microphone_start") {
    return on(scene.microphone_captures, [&](MicrophoneRecord& r) { (void)start_microphone_or_report(r, key); });
  }
  if (verb == "microphone_stop") return on(scene.microphone_captures, stop_microphone_capture);
  return false;
}

namespace {

// The registry a media command's verb acts on has an entry under `key`.
bool registry_holds(const ViewSceneState& scene, std::string_view verb, const std::string& key) {
  // Only the part before the underscore matters. Any other verb falls through to the microphones,
  // so callers must have checked the verb with `is_media_intent` first.
  if (verb.starts_with("video_")) return scene.video_players.contains(key);
  if (verb.starts_with("audio_")) return scene.audio_players.contains(key);
  if (verb.starts_with("camera_")) return scene.camera_players.contains(key);
  return scene.microphone_captures.contains(key);
}

}  // namespace

// The colon belongs to each prefix, so "video_player:x" is no match and a matching intent has a
// colon to split at. The target may still be empty.
bool is_media_intent(std::string_view intent) {
  static constexpr std::string_view kVerbs[] = {
      "video_play:",  "video_pause:", "video_stop:",      "audio_play:",     "audio_pause:",
      "audio_stop:",  "camera_start:", "camera_stop:", "microphone_start:", "microphone_stop:"};
  return std::any_of(std::begin(kVerbs), std::end(kVerbs), [&](std::string_view verb) { return intent.starts_with(verb); });
}

bool run_media_intent(ViewSceneState& scene, const std::vector<ir::IrViewNode>& nodes, std::string_view intent) {
  if (!is_media_intent(intent)) return false;
  const std::size_t colon = intent.find(':');
  const std::string_view verb = intent.substr(0, colon);
  const std::string target(intent.substr(colon + 1));
  std::string key = target;
  // A registry key wins over a node's `node_id` of the same text. An entry with an empty record
  // counts as held too, so no node is searched for and the action then returns false.
  if (!registry_holds(scene, verb, target)) {
    const auto named = std::find_if(nodes.begin(), nodes.end(),
                                    [&](const ir::IrViewNode& node) { return node.node_id == target; });
    // With target "clip" absent from the registry and a node whose `node_id` is "clip" and `id` is
    // "n7", "video_play:clip" runs as "video_play:n7". Without such a node the target stays the
    // key and the action finds no record.
    if (named != nodes.end()) key = named->id;
  }
  return run_media_action(scene, std::string(verb) + ":" + key);
}

}  // namespace morva::scene
