/*
 * Asks the page's script runtime for the playback state of media elements and turns the JSON
 * replies into values keyed by node id. For each element with native controls, the collector
 * builds a script, evaluates it in the page and parses the returned string. The clock that moves
 * playback on is kept on the page's media object, so nothing is remembered here between calls.
 */
#include "morva-scene/window/frames/media_control_states.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace morva::scene {

// The script also writes to the element. The first query that finds it playing only sets the time
// base and adds nothing; a query 0.5 s later adds 0.5 to `currentTime`, capped at a known
// duration, where it marks the element paused and ended. A missing DOM or element gives an empty
// string, which the parser rejects.
std::string media_state_query(std::uint32_t node_id) {
  // Node 7 becomes the text "7" with its quotes, ready to stand as a script string literal.
  const std::string id = nlohmann::json(std::to_string(node_id)).dump();
  return R"((() => {
  const dom = globalThis.__morva_dom;
  if (!dom || typeof dom.getOrCreateElement !== "function") return "";
  const media = dom.getOrCreateElement()" + id + R"();
  if (!media) return "";
  const clock = typeof performance !== "undefined" && performance && typeof performance.now === "function"
      ? performance.now() : Date.now();
  const now = clock / 1000;
  let current = Number(media.currentTime);
  if (!Number.isFinite(current) || current < 0) current = 0;
  let duration = Number(media.duration);
  if (!Number.isFinite(duration) || duration <= 0) duration = null;
  let paused = !!media.paused;
  if (!paused && media.__morva_control_state_playing !== true) {
    media.__morva_control_state_time = now;
    media.__morva_control_state_playing = true;
  } else if (paused) {
    media.__morva_control_state_playing = false;
  }
  if (!paused && Number.isFinite(media.__morva_control_state_time)) {
    current += Math.max(0, now - media.__morva_control_state_time);
    if (duration !== null) current = Math.min(current, duration);
    media.__morva_current_time = current;
    if (duration !== null && current >= duration) {
      paused = true;
      media.paused = true;
      media.ended = true;
    }
  }
  media.__morva_control_state_time = now;
  return JSON.stringify({paused, muted: !!media.muted, currentTime: current, duration});
})())";
}

std::optional<MediaPlaybackState> parse_media_state_reply(std::string_view reply) {
  // With exceptions turned off, malformed text comes back as a discarded value, tested next.
  const auto json = nlohmann::json::parse(reply, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  MediaPlaybackState state;
  const auto paused = json.find("paused");
  // The type test must come before `get<bool>`, which throws on a value of another type.
  state.paused = paused == json.end() || !paused->is_boolean() || paused->get<bool>();
  const auto muted = json.find("muted");
  state.muted = muted != json.end() && muted->is_boolean() && muted->get<bool>();
  if (const auto current = json.find("currentTime"); current != json.end() && current->is_number()) {
    state.current_time = current->get<float>();
  }
  if (const auto duration = json.find("duration"); duration != json.end() && duration->is_number()) {
    // Checked as a double before narrowing; the script's null for an unknown duration never gets
    // here.
    const double seconds = duration->get<double>();
    if (std::isfinite(seconds) && seconds > 0) state.duration = static_cast<float>(seconds);
  }
  return state;
}

std::unordered_map<std::uint32_t, MediaPlaybackState> collect_media_control_states(const web::ViewDocument& document,
                                                                                  PageRuntimeDriver& runtime) {
  std::unordered_map<std::uint32_t, MediaPlaybackState> states;
  // The document keeps its media elements as nodes come and go, so a frame's cost follows them, not the page.
  for (const web::TagKind kind : {web::TagKind::Audio, web::TagKind::Video}) {
    for (const web::NodeId id : document.live_elements(kind)) {
      const web::ViewNode* node = document.node(id);
      // Only the attribute's presence counts, so an empty `controls` qualifies.
      if (node == nullptr || !node->attributes.contains("controls")) continue;
      const std::optional<std::string> reply = runtime.eval_to_string(media_state_query(id));
      if (!reply) continue;
      if (std::optional<MediaPlaybackState> state = parse_media_state_reply(*reply)) states.emplace(id, *state);
    }
  }
  return states;
}

}  // namespace morva::scene
