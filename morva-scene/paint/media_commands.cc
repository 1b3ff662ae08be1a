/*
 * Builds the JavaScript text for a control bar press and reduces the page's answer to a bool. A
 * command picks a body, and wrap puts it into a function that looks up the element, supplies the
 * helpers the bodies call and catches what they throw. The bodies therefore make sense only inside
 * wrap, and each must return true or false itself.
 */
#include "morva-scene/paint/media_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "morva-base/json/json.h"
#include "morva-scene/paint/media_controls.h"

#include <nlohmann/json.hpp>

namespace morva::scene {

namespace {

// Finds the element (`media`), or makes the script answer false; `body` runs with it and gives the answer. An
// exception leaves its message for the page and answers false.
std::string wrap(const std::string& key_literal, std::string_view body) {
  // `key_literal` is spliced in as source text, so it must already be a complete JavaScript
  // literal. `media`, `controlTime` and `remember` are the names a body may rely on.
  std::string script = R"((() => {
  const controlTime = () => (typeof performance !== "undefined" && performance && typeof performance.now === "function"
      ? performance.now() : Date.now()) / 1000;
  const remember = (error) => {
    globalThis.__morva_lastMediaControlError = String(error && (error.message || error.name) || error);
  };
  try {
    const dom = globalThis.__morva_dom;
    const media = dom && typeof dom.getOrCreateElement === "function" ? dom.getOrCreateElement()";
  script += key_literal;
  script += R"() : null;
    if (!media) return false;
)";
  script += body;
  script += R"(
  } catch (error) {
    remember(error);
    return false;
  }
})())";
  return script;
}

// play() may return a promise. The script answers true without waiting for it, and a later
// rejection only leaves its message.
constexpr std::string_view kPlay = R"(    if (typeof media.play !== "function") return false;
    media.__morva_control_state_time = controlTime();
    const played = media.play();
    if (played && typeof played.catch === "function") played.catch(remember);
    return true;)";

constexpr std::string_view kPause = R"(    if (typeof media.pause === "function") media.pause();
    return true;)";

// Setting the position has its own try, so an element that refuses it still gets its time stamp
// and `ended` reset.
constexpr std::string_view kStop = R"(    if (typeof media.pause === "function") media.pause();
    try { media.currentTime = 0; } catch (ignored) {}
    media.__morva_control_state_time = controlTime();
    media.ended = false;
    return true;)";

// The page's flag flips first and stays flipped if the native call fails; that failure is only
// recorded, and the answer is still true. The element's media id names the native player, with the
// node key standing in when there is none.
std::string toggle_mute(const std::string& key_literal) {
  return R"(    media.muted = !media.muted;
    const native = globalThis.__morva_media_native;
    if (native && typeof native.setMediaMuted === "function") {
      try {
        const id = media.__morva_media_id !== undefined && media.__morva_media_id !== null
            ? String(media.__morva_media_id) : String()" +
         key_literal + R"();
        let answer = native.setMediaMuted(id, media.muted ? "true" : "false");
        if (typeof answer === "string") answer = JSON.parse(answer);
        if (!answer || typeof answer !== "object" || answer.ok !== true) {
          globalThis.__morva_lastMediaControlError = String(answer && answer.message || "native mute failed");
        }
      } catch (error) {
        remember(error);
      }
    }
    try { media.dispatchEvent(new Event("volumechange")); } catch (ignored) {}
    return true;)";
}

std::string seek(float fraction) {
  char number[32];
  // Nine significant digits are enough to carry any float unchanged.
  std::snprintf(number, sizeof number, "%.9g", static_cast<double>(fraction));
  // The fraction is scaled in the page, where the duration is known: 0.25 of 80 seconds seeks to
  // 20. An unknown (NaN) or endless duration answers false.
  return std::string(R"(    const duration = Number(media.duration);
    if (!Number.isFinite(duration) || duration <= 0) return false;
    media.currentTime = )") +
         number + R"( * duration;
    media.__morva_control_state_time = controlTime();
    media.ended = false;
    return true;)";
}

}  // namespace

std::optional<SeekTrack> seek_track_rect(bool overlay, float w, float h) {
  // Written as a negated comparison so that NaN sizes are refused too.
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  // The bar is laid out at the origin, so `track_x` is already the offset from the left edge.
  const MediaBarLayout bar = media_bar_layout({0, 0, w, h}, overlay);
  if (!bar.has_track) return std::nullopt;
  return SeekTrack{bar.track_x, bar.track_length};
}

std::string media_control_script(std::string_view key, const MediaControlCommand& command) {
  // Written as a JSON string, so quotes and backslashes in the key are escaped and cannot end the
  // literal early.
  const std::string key_literal = base::json::to_text(base::json::Json(std::string(key)));
  switch (command.kind) {
    case MediaControlCommand::Kind::Play: return wrap(key_literal, kPlay);
    case MediaControlCommand::Kind::Pause: return wrap(key_literal, kPause);
    case MediaControlCommand::Kind::Stop: return wrap(key_literal, kStop);
    case MediaControlCommand::Kind::ToggleMute: return wrap(key_literal, toggle_mute(key_literal));
    case MediaControlCommand::Kind::Seek: {
      // clamp would let NaN through, so a value that is not finite becomes 0 first; 1.7 becomes 1.
      const float fraction = std::isfinite(command.fraction) ? std::clamp(command.fraction, 0.0f, 1.0f) : 0.0f;
      return wrap(key_literal, seek(fraction));
    }
  }
  // Reached only by a kind outside the enumeration; the text is itself a script that gives false.
  return "false";
}

bool run_media_control(const PageScriptEvaluator& evaluate, std::string_view key, const MediaControlCommand& command) {
  if (!evaluate) return false;
  const std::optional<std::string> answer = evaluate(media_control_script(key, command));
  // Compares the text of the answer, so a script that threw and any value other than true both
  // count as not done.
  return answer && *answer == "true";
}

}  // namespace morva::scene
