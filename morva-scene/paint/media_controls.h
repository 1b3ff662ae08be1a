// The control bar the engine draws over (or in place of) a page's audio and video elements that ask for controls:
// a rounded bar with play, pause and stop buttons, a progress track, a time label and a volume button, in the
// colours of a bar laid over a picture or of a free-standing one. The bar only draws; presses on it are read by
// the window's input against the same geometry (`media_bar_layout`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "morva-scene/paint/replay.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {
class Painter;
}

namespace morva::scene {

// Where the bar's pieces sit for an element rectangle; centres and the track in the rectangle's own frame.
struct MediaBarLayout {
  float top = 0;
  float height = 0;  // H
  float center_y = 0;
  float pad = 0;
  float diameter = 0;   // D, of every button
  float icon = 0;       // O, the size the icons scale with
  float play_x = 0;
  float pause_x = 0;
  float stop_x = 0;
  float track_x = 0;
  float track_length = 0;  // K; the track is drawn only from 32 on
  bool has_track = false;
  bool has_label = false;
  float label_x = 0;
  bool has_volume = false;
  float volume_x = 0;
};

// The layout of a bar over a picture (`overlay`) or free-standing, in the rectangle (x, y, w, h).
[[nodiscard]] MediaBarLayout media_bar_layout(const zog::draw::PaintRect& rect, bool overlay);

// The whole seconds of a time: negative and NaN times count as 0, and a count past the largest unsigned 64-bit
// value stops there.
[[nodiscard]] std::uint64_t whole_seconds(double seconds);

// Minutes, a colon and two digits of seconds: 5 → "0:05", 754 → "12:34", 4500 → "75:00"; negative and NaN
// seconds count as 0.
[[nodiscard]] std::string format_media_time(double seconds);

// "0:05 / 3:20": the current time and the duration, or "--:--" while the duration is unknown (0 or less, or not
// finite).
[[nodiscard]] std::string media_time_label(const std::optional<MediaPlaybackState>& state);

// Draws the bar of a media element at order values from z + 4 on; nothing for an empty rectangle. Without a state
// the bar shows a paused element with no progress.
void paint_media_controls(zog::draw::Painter& painter, const zog::draw::PaintRect& rect, bool overlay,
                          std::int32_t z, const std::optional<MediaPlaybackState>& state);

}  // namespace morva::scene
