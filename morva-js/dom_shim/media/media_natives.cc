/*
 * Installs script functions that pass device, capture and playback calls to a shared media host
 * and answer with JSON text. A call reads its arguments, borrows the host for the length of one
 * operation, and turns the result into a success or failure envelope; a host that is already
 * borrowed gives a failure instead. The plain natives go in first, because the prepared ones look
 * up the object those create and replace its loadMedia. Prepared loads also move file data inside
 * the asset state, from the map keyed by token to the map keyed by element, where it stays until
 * the element is unbound.
 */
#include "morva-js/dom_shim/media/media_natives.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"
#include "morva-base/json/text.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

namespace {

using base::json::Json;

// The script text in native_object spells this name out again; the two must stay equal, or the
// lookup after the script would not find the object it made.
constexpr std::string_view kNativeObject = "__morva_media_native";
constexpr std::string_view kEmptySuccess = R"({"ok":true,"value":{}})";
constexpr std::string_view kStaleSource = "InvalidStateError: media source is stale";

std::string success(Json value) { return base::json::to_text(Json{{"ok", true}, {"value", std::move(value)}}); }

std::string host_failure(const MediaHostError& error) {
  return base::json::to_text(Json{{"ok", false},
                                  {"name", std::string(error.name())},
                                  {"message", error.message},
                                  {"pendingPermission", error.pending_permission()}});
}

// Failures of a prepared load carry one fixed name whatever the cause, and no pendingPermission
// member; the cause is told by the message alone.
std::string prepared_failure(std::string_view message) {
  return base::json::to_text(Json{{"ok", false}, {"name", "NotSupportedError"}, {"message", std::string(message)}});
}

// JSON has no infinity or NaN, so such a value becomes an explicit null. A duration of 12.5 stays
// 12.5, an infinite one is null.
Json number_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// An absent duration and a non-finite one both come out as null, so script cannot tell them apart.
Json state_json(const MediaElementState& state) {
  Json out = Json::object();
  out["elementId"] = state.element_id;
  out["readyState"] = static_cast<unsigned>(state.ready_state);
  out["playbackState"] = std::string(element_playback_state_name(state.playback_state));
  out["currentTime"] = number_or_null(state.current_time);
  out["duration"] = state.duration ? number_or_null(*state.duration) : Json(nullptr);
  out["needsFrameInvalidation"] = state.needs_frame_invalidation;
  return out;
}

Json device_json(const MediaDeviceInfo& device) {
  Json out = Json::object();
  out["deviceId"] = device.device_id;
  out["groupId"] = device.group_id;
  out["kind"] = std::string(media_device_kind_name(device.kind));
  out["label"] = device.label;
  return out;
}

// Each track's ended flag becomes the text "ended" or "live", and a kind other than Audio is
// written as "video".
Json stream_json(const MediaStreamDescriptor& stream) {
  Json tracks = Json::array();
  for (const TrackDescriptor& track : stream.tracks) {
    Json t = Json::object();
    t["id"] = track.id;
    t["kind"] = track.kind == TrackKind::Audio ? "audio" : "video";
    t["label"] = track.label;
    t["deviceId"] = track.device_id;
    t["readyState"] = track.ended ? "ended" : "live";
    t["muted"] = track.muted;
    tracks.push_back(std::move(t));
  }
  Json out = Json::object();
  out["id"] = stream.id;
  out["tracks"] = std::move(tracks);
  return out;
}

// No level is a successful answer holding null, not a failure; failures of the host take the error
// branch of answer.
Json level_json(const std::optional<MicrophoneLevel>& level) {
  if (!level) return nullptr;
  Json out = Json::object();
  out["rms"] = level->rms;
  out["peak"] = level->peak;
  out["hasSamples"] = level->has_samples;
  out["sampleRate"] = level->sample_rate;
  out["channels"] = level->channels;
  out["timestampUs"] = level->timestamp_us;
  return out;
}

// The samples go out as one flat array in the order the host gave them, with the channel count
// beside it.
Json samples_json(const std::optional<MicrophoneSamples>& samples) {
  if (!samples) return nullptr;
  Json data = Json::array();
  for (float sample : samples->data) data.push_back(sample);
  Json out = Json::object();
  out["data"] = std::move(data);
  out["sampleRate"] = samples->sample_rate;
  out["channels"] = samples->channels;
  out["timestampUs"] = samples->timestamp_us;
  return out;
}

Json frame_json(const std::optional<FrameInfo>& frame) {
  if (!frame) return nullptr;
  Json out = Json::object();
  out["width"] = frame->width;
  out["height"] = frame->height;
  out["timestampUs"] = frame->timestamp_us;
  return out;
}

// The host for one call. The media host never calls back into script, so a borrow held here means a native
// reached itself through a script callback: answered as an error rather than stopping the page.
const MediaHostError kHostBusy{MediaHostErrorKind::InvalidState, "media host is busy"};

// Runs one host operation under an exclusive borrow. The callback must build its whole answer
// inside, because the borrow ends when this returns and only text leaves it. Any borrow already
// open, shared or exclusive, gives the busy failure.
template <typename Fn>
std::string with_host(const SharedMediaHost& host, Fn&& fn) {
  // Must come before borrow_mut, so that a nested call is answered with an error and does not
  // attempt a second borrow.
  if (host.is_borrowed()) return host_failure(kHostBusy);
  auto borrowed = host.borrow_mut();
  return fn(**borrowed);
}

// The converter runs only for a successful result, so it may use the value without checking it.
template <typename T, typename ToJson>
std::string answer(const MediaResult<T>& result, ToJson&& to_json) {
  if (!result) return host_failure(result.error());
  return success(to_json(*result));
}

std::string state_answer(const MediaResult<MediaElementState>& result) {
  return answer(result, [](const MediaElementState& state) { return Json{{"state", state_json(state)}}; });
}

// A success without a value still answers an empty object as "value", so script can read that
// member in either case.
std::string void_answer(const MediaResult<void>& result) {
  if (!result) return host_failure(result.error());
  return std::string(kEmptySuccess);
}

// Turns the source text into the host's source type, with each failure reported as a Type error.
// Members of the wrong JSON type count as missing, so {"kind":"stream","streamId":7} fails for its
// streamId.
MediaResult<MediaSource> parse_media_source(std::string_view text) {
  base::Result<Json> parsed = base::json::parse_json_text(text);
  if (!parsed) return media_error(MediaHostErrorKind::Type, "invalid media source JSON: " + parsed.error().one_line());
  const Json& source = *parsed;
  const auto text_member = [&](const char* key) -> std::optional<std::string> {
    if (!source.is_object()) return std::nullopt;
    auto found = source.find(key);
    if (found == source.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const std::optional<std::string> kind = text_member("kind");
  // An absent kind compares unequal to both names and so ends in the unsupported failure at the
  // bottom.
  if (kind == "stream") {
    std::optional<std::string> stream = text_member("streamId");
    if (!stream) return media_error(MediaHostErrorKind::Type, "stream media source is missing streamId");
    return StreamMediaSource{std::move(*stream)};
  }
  if (kind == "url") {
    std::optional<std::string> url = text_member("url");
    if (!url) return media_error(MediaHostErrorKind::Type, "URL media source is missing url");
    const std::optional<std::string> type = text_member("mediaType");
    // An absent or unknown mediaType is not an error; the host is told that the type is
    // unspecified.
    SourceMediaType media_type = SourceMediaType::Unspecified;
    if (type == "audio") media_type = SourceMediaType::Audio;
    if (type == "video") media_type = SourceMediaType::Video;
    return UrlMediaSource{std::move(*url), media_type};
  }
  return media_error(MediaHostErrorKind::Type, "unsupported media source kind");
}

// Parses before borrowing, so malformed text gets its own error even while the host is busy.
std::string load_source(const SharedMediaHost& host, std::string_view element, std::string_view source_text) {
  MediaResult<MediaSource> source = parse_media_source(source_text);
  if (!source) return host_failure(source.error());
  return with_host(host, [&](MediaHost& h) { return state_answer(h.load_media(element, *source)); });
}

// "true" only when the text is exactly that.
bool muted_argument(const NativeArgs& args) { return native_arg_string(args, 1) == "true"; }

// Reads the number at the start of the second argument: "12.5s" gives 12.5. Text without a leading
// number and a number too large for a double, such as "1e999", make stod throw and give 0.
double seconds_argument(const NativeArgs& args) {
  const std::string text = native_arg_string(args, 1);
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    return 0;
  }
  return used == 0 ? 0 : value;
}

base::Result<ScriptValue> text_value(std::string text) { return ScriptValue::string(std::move(text)); }

// Keeps an object that is already there, with the functions set on it, and makes an empty one
// otherwise. That lets several installers add to the same object.
base::Result<ScriptValue> native_object(EngineRealm& realm) {
  MORVA_TRY(eval_script(realm, "globalThis.__morva_media_native = globalThis.__morva_media_native || {};",
                        "morva:media-natives"));
  return get_global(realm, kNativeObject);
}

// Unbinds the element: any prepared source it held is dropped.
void unbind(const base::SharedCell<AssetState>& assets, const std::string& element) {
  assets.borrow_mut()->registered_media_sources.erase(element);
}

}  // namespace

MediaRequest media_request_from_constraints(std::string_view constraints_json) {
  // Text that does not parse becomes null, which has no members, so the request below asks for
  // neither audio nor video.
  const Json constraints = base::json::parse_json_text(constraints_json).value_or(Json(nullptr));
  const auto member = [&](const char* key) -> const Json* {
    if (!constraints.is_object()) return nullptr;
    auto found = constraints.find(key);
    return found == constraints.end() ? nullptr : &*found;
  };
  // An object, even an empty one, or the literal true asks for the medium; false, numbers, texts
  // and an absent member do not.
  const auto wanted = [](const Json* value) {
    return value != nullptr && (value->is_object() || (value->is_boolean() && value->get<bool>()));
  };
  MediaRequest request{.audio = wanted(member("audio")), .video = wanted(member("video"))};
  const Json* video = member("video");
  // A facing mode can only come from an object, so {"video":true} returns here with video wanted
  // and no mode chosen.
  if (video == nullptr || !video->is_object()) return request;
  auto facing = video->find("facingMode");
  if (facing == video->end()) return request;
  std::optional<std::string> mode;
  if (facing->is_object()) {
    // An "exact" member decides alone, even when it is not a text.
    auto exact = facing->find("exact");
    const Json* chosen = exact != facing->end() ? &*exact : nullptr;
    // "ideal" is looked at only when "exact" is absent. {"exact":3,"ideal":"user"} therefore picks
    // no mode.
    if (chosen == nullptr) {
      auto ideal = facing->find("ideal");
      if (ideal != facing->end()) chosen = &*ideal;
    }
    if (chosen != nullptr && chosen->is_string()) mode = chosen->get<std::string>();
  } else if (facing->is_array()) {
    // The first text in the list decides, known or not: [3,"user","environment"] gives "user",
    // while ["left","user"] gives "left" and so sets no facing mode.
    for (const Json& item : *facing) {
      if (item.is_string()) {
        mode = item.get<std::string>();
        break;
      }
    }
  } else if (facing->is_string()) {
    mode = facing->get<std::string>();
  }
  // Other texts leave facing_mode at its default and do not fail the request.
  if (mode == "user") request.facing_mode = FacingMode::User;
  if (mode == "environment") request.facing_mode = FacingMode::Environment;
  return request;
}

std::uint64_t media_token_from_number(double value) {
  // Written as a negated comparison so that NaN, for which each ordering test is false, also gives
  // 0.
  if (!(value > 0)) return 0;
  // The bound is 2 to the power 64. Converting a double that large to a 64-bit integer is
  // undefined in C++, so it is clamped before the cast. Below it the fraction is dropped: 3.9
  // gives 3.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

// Each function captures its own copy of the host handle, so it does not depend on the reference
// passed here. Installation stops at the first function that cannot be set, and those set before
// it remain on the object.
base::Result<void> install_media_natives(EngineRealm& realm, const SharedMediaHost& host) {
  MORVA_TRY_ASSIGN(ScriptValue object, native_object(realm));
  const auto set = [&](std::string_view name, NativeFn fn) {
    return set_function_property(realm, object, name, std::move(fn));
  };
  MORVA_TRY(set("enumerateDevices", [host](const NativeArgs&) -> base::Result<ScriptValue> {
    // This call only reads the host, so it takes a shared borrow and is refused only while an
    // exclusive one is open. The other natives here go through with_host, which refuses on either
    // kind.
    if (host.is_mutably_borrowed()) return text_value(host_failure(kHostBusy));
    auto borrowed = host.borrow();
    return text_value(answer((*borrowed)->enumerate_devices(), [](const std::vector<MediaDeviceInfo>& devices) {
      Json list = Json::array();
      for (const MediaDeviceInfo& device : devices) list.push_back(device_json(device));
      return Json{{"devices", std::move(list)}};
    }));
  }));
  MORVA_TRY(set("getUserMedia", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    // Constraints are read before the host is borrowed. Text that cannot be parsed still reaches
    // the host, as a request for nothing.
    const MediaRequest request = media_request_from_constraints(native_arg_string(args, 0));
    return text_value(with_host(host, [&](MediaHost& h) {
      return answer(h.get_user_media(request),
                    [](const MediaStreamDescriptor& stream) { return Json{{"stream", stream_json(stream)}}; });
    }));
  }));
  MORVA_TRY(set("stopTrack", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string track = native_arg_string(args, 0);
    return text_value(with_host(host, [&](MediaHost& h) { return void_answer(h.stop_track(track)); }));
  }));
  // Plain version, which knows nothing of the asset state; install_prepared_media_natives puts
  // another function under the same name.
  MORVA_TRY(set("loadMedia", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    return text_value(load_source(host, native_arg_string(args, 0), native_arg_string(args, 1)));
  }));
  MORVA_TRY(set("playMedia", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string element = native_arg_string(args, 0);
    return text_value(with_host(host, [&](MediaHost& h) { return state_answer(h.play_media(element)); }));
  }));
  MORVA_TRY(set("seekMedia", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string element = native_arg_string(args, 0);
    // Position arrives as text, and text that is no number seeks to 0.
    const double seconds = seconds_argument(args);
    return text_value(with_host(host, [&](MediaHost& h) { return state_answer(h.seek_media(element, seconds)); }));
  }));
  MORVA_TRY(set("setMediaMuted", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string element = native_arg_string(args, 0);
    const bool muted = muted_argument(args);
    return text_value(with_host(host, [&](MediaHost& h) { return void_answer(h.set_media_muted(element, muted)); }));
  }));
  MORVA_TRY(set("microphoneLevel", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string track = native_arg_string(args, 0);
    return text_value(with_host(host, [&](MediaHost& h) {
      return answer(h.microphone_level(track),
                    [](const std::optional<MicrophoneLevel>& level) { return Json{{"level", level_json(level)}}; });
    }));
  }));
  MORVA_TRY(set("microphoneSamples", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string track = native_arg_string(args, 0);
    return text_value(with_host(host, [&](MediaHost& h) {
      // The host may succeed without having samples; the answer is then {"samples":null} inside a
      // success envelope.
      return answer(h.microphone_samples(track), [](const std::optional<MicrophoneSamples>& samples) {
        return Json{{"samples", samples_json(samples)}};
      });
    }));
  }));
  MORVA_TRY(set("captureFrame", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string track = native_arg_string(args, 0);
    return text_value(with_host(host, [&](MediaHost& h) {
      return answer(h.capture_frame(track),
                    [](const std::optional<FrameInfo>& frame) { return Json{{"frame", frame_json(frame)}}; });
    }));
  }));
  MORVA_TRY(set("pauseMedia", [host](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string element = native_arg_string(args, 0);
    return text_value(with_host(host, [&](MediaHost& h) { return state_answer(h.pause_media(element)); }));
  }));
  return {};
}

// Must run after install_media_natives on the same realm: the object is fetched here, not made,
// and installing the plain natives later would put their loadMedia back over this one.
base::Result<void> install_prepared_media_natives(EngineRealm& realm, const SharedMediaHost& host,
                                                  const base::SharedCell<AssetState>& assets,
                                                  PreparedMediaPath prepared_path) {
  MORVA_TRY_ASSIGN(ScriptValue object, get_global(realm, kNativeObject));
  const auto set = [&](std::string_view name, NativeFn fn) {
    return set_function_property(realm, object, name, std::move(fn));
  };
  MORVA_TRY(set("discardPreparedMedia", [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::uint64_t token = media_token_from_number(native_arg_f64(args, 0, 0));
    // Erasing an unknown token does nothing, and success is answered either way, so a repeated
    // discard is harmless to the caller.
    assets.borrow_mut()->retained_media_sources.erase(token);
    return text_value(std::string(kEmptySuccess));
  }));
  MORVA_TRY(set("invalidateMedia", [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string element = native_arg_string(args, 0);
    auto state = assets.borrow_mut();
    // Clears the flag on an element that has a registered source. An element without one is left
    // alone and gets no entry.
    if (auto bound = state->registered_media_sources.find(element); bound != state->registered_media_sources.end()) {
      bound->second.frame_invalidation = false;
    }
    return text_value(std::string(kEmptySuccess));
  }));
  MORVA_TRY(set("loadMedia", [host, assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string element = native_arg_string(args, 0);
    // Comes first, so a load that then fails on its text, on a busy host or in the host itself
    // still leaves the element without its earlier entry.
    unbind(assets, element);
    MediaResult<MediaSource> source = parse_media_source(native_arg_string(args, 1));
    if (!source) return text_value(host_failure(source.error()));
    if (host.is_borrowed()) return text_value(host_failure(kHostBusy));
    // The borrow lasts for this statement alone and is over before the asset state is borrowed
    // below.
    MediaResult<MediaElementState> loaded = (*host.borrow_mut())->load_media(element, *source);
    if (!loaded) return text_value(host_failure(loaded.error()));
    // A stream's pictures keep changing, and the page's own capture may be read back; a URL source the page loaded
    // itself holds no retained file and has no entry, so a canvas drawing it is tainted.
    if (std::holds_alternative<StreamMediaSource>(*source)) {
      // Written only after the host accepted the source, so a failed load registers nothing.
      assets.borrow_mut()->registered_media_sources[element] =
          MediaSourceData{.frame_invalidation = true, .origin_clean = true};
    }
    return text_value(state_answer(loaded));
  }));
  // Takes the retained data by token, lets the host load its file, and on success hands the data
  // to the element. The data is held locally in between, and a failure on the way drops it.
  const auto load_prepared = [host, assets, prepared_path](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string element = native_arg_string(args, 0);
    unbind(assets, element);
    const std::uint64_t token = media_token_from_number(native_arg_f64(args, 1, 0));
    // Any text other than "audio", including an absent or misspelt type, loads as video.
    const SourceMediaType type =
        native_arg_string(args, 2) == "audio" ? SourceMediaType::Audio : SourceMediaType::Video;
    std::optional<MediaSourceData> retained;
    {
      // The inner scope ends the asset borrow before the host is called. Removing the entry makes
      // the token good for one load: a second call with the same token gets the stale source
      // failure.
      auto state = assets.borrow_mut();
      if (auto found = state->retained_media_sources.find(token); found != state->retained_media_sources.end()) {
        retained = std::move(found->second);
        state->retained_media_sources.erase(found);
      }
    }
    if (!retained) return text_value(prepared_failure(kStaleSource));
    if (host.is_borrowed()) return text_value(prepared_failure(kHostBusy.display()));
    // The path is published just for the load_media call that follows. The pointer itself may be
    // null, in which case nothing is published.
    if (prepared_path) *prepared_path = retained->file_path;
    MediaResult<MediaElementState> loaded =
        (*host.borrow_mut())->load_media(element, UrlMediaSource{retained->file_path, type});
    // Reset before the result is looked at, so the path is withdrawn after a failed load as well
    // as a successful one.
    if (prepared_path) prepared_path->reset();
    if (!loaded) return text_value(prepared_failure(loaded.error().display()));
    // From here the element's entry owns the data, until unbind erases it or another load replaces
    // it. The file path was copied into the source above, so moving the data now takes nothing
    // from the host.
    assets.borrow_mut()->registered_media_sources[element] = std::move(*retained);
    return text_value(state_answer(loaded));
  };
  MORVA_TRY(set("loadPreparedMedia", load_prepared));
  return {};
}

}  // namespace morva::js
