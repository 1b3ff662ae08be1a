// What the buttons and the seek track of a page media element's control bar do: each press becomes a short script
// run in the page, so that the element's script-visible state, its events and the native media host stay in step.
// The seek track here is the progress track the control bar draws.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morva::scene {

struct MediaControlCommand {
  enum class Kind : std::uint8_t { Play, Pause, Stop, ToggleMute, Seek };
  Kind kind = Kind::Play;
  float fraction = 0;  // Seek only, 0 to 1

  friend bool operator==(const MediaControlCommand&, const MediaControlCommand&) = default;
};

// The seek track of a bar `w` × `h` (over the picture, or free-standing): its left offset from the rectangle's
// left edge and its width; none for an empty rectangle or a track narrower than 32 px.
struct SeekTrack {
  float left = 0;
  float width = 0;

  friend bool operator==(const SeekTrack&, const SeekTrack&) = default;
};
[[nodiscard]] std::optional<SeekTrack> seek_track_rect(bool overlay, float w, float h);

// The script that runs `command` on the element with `key` (its node id in decimal) and evaluates to true when it
// did. A seek fraction outside 0 … 1 is held to it.
[[nodiscard]] std::string media_control_script(std::string_view key, const MediaControlCommand& command);

// Evaluates a script in the page (microtasks run after it) and gives its value as text; none when it threw.
using PageScriptEvaluator = std::function<std::optional<std::string>(const std::string& script)>;

// Runs the command through the page: true only when the script ran and gave true. A missing element, a seek on
// an element without a finite positive duration and a script error give false; the error's text stays in
// `globalThis.__morva_lastMediaControlError`.
[[nodiscard]] bool run_media_control(const PageScriptEvaluator& evaluate, std::string_view key,
                                     const MediaControlCommand& command);

}  // namespace morva::scene
