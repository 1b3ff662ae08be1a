/*
 * Draws a media element's control bar in two steps: `media_bar_layout` turns the rectangle and the
 * overlay flag into positions, then `paint_media_controls` issues the painter calls from them. The
 * layout takes no other input, so the same rectangle and flag give the same positions wherever it
 * is called. Playback state changes colours, icons, progress and label text, but not where the
 * pieces sit. The progress fill and the label both ask `known_duration`, so they agree on whether
 * a length is known.
 */
#include "morva-scene/paint/media_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/painter_helpers.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using zog::draw::PaintColor;
using zog::draw::PaintPath;
using zog::draw::PaintRect;
using zog::draw::RoundedRect;

namespace {

struct BarColors {
  PaintColor bar;
  PaintColor idle;
  PaintColor active;
  PaintColor icon;
  PaintColor track;
  PaintColor progress;
  PaintColor label;
};

const BarColors& bar_colors(bool overlay) {
  static const BarColors kOverlay{hex_color(0x020617, 226), hex_color(0x374151, 230), hex_color(0x111827),
                                  hex_color(0xffffff),      hex_color(0x4b5563),      hex_color(0xf9fafb),
                                  hex_color(0xf9fafb)};
  static const BarColors kFreeStanding{hex_color(0xf3f4f6), hex_color(0xe5e7eb), hex_color(0x111827),
                                       hex_color(0x111827), hex_color(0xd1d5db), hex_color(0x111827),
                                       hex_color(0x4b5563)};
  return overlay ? kOverlay : kFreeStanding;
}

const PaintColor kWhite{1, 1, 1, 1};

// A returned value is finite and above 0, so callers may divide by it, and it also proves that
// `state` holds a value.
std::optional<double> known_duration(const std::optional<MediaPlaybackState>& state) {
  if (!state || !std::isfinite(state->duration) || !(state->duration > 0)) return std::nullopt;
  return state->duration;
}

zog::draw::SolidBrush solid(PaintColor color) { return {color}; }

RoundedRect pill(float x, float y, float width, float height) { return {{x, y, width, height}, {999, 999, 999, 999}}; }

}  // namespace

MediaBarLayout media_bar_layout(const PaintRect& rect, bool overlay) {
  const float x = rect.x;
  const float w = rect.width;
  const float h = rect.height;
  MediaBarLayout bar;
  // An overlay bar is never taller than its picture, while a free-standing one keeps at least 36:
  // in a box 20 high it starts 8 above the box and ends 8 below it.
  bar.height = overlay ? std::min(h, 46.0f) : std::clamp(h, 36.0f, 48.0f);
  // An overlay bar sits at the bottom of the picture; a free-standing one is centred in its box.
  bar.top = overlay ? rect.y + h - bar.height : rect.y + (h - bar.height) / 2;
  bar.center_y = bar.top + bar.height / 2;
  bar.pad = std::clamp(0.06f * w, 6.0f, 12.0f);
  // Only an overlay less than 32 high gets smaller buttons, since a free-standing bar is at least
  // 36 high.
  bar.diameter = std::clamp(bar.height, 22.0f, 32.0f);
  const float r = bar.diameter / 2;
  bar.icon = std::max(r, 12.0f);
  bar.play_x = x + bar.pad + r;
  bar.pause_x = bar.play_x + bar.diameter + 6;
  bar.stop_x = bar.pause_x + bar.diameter + 6;
  bar.track_x = bar.stop_x + r + 16;
  // The second clamp reserves room at the right for the label and the volume button. Free-standing
  // at x = 0 with w = 300: pad 12 and diameter 32 put the buttons at 28, 66 and 104 and the track
  // at 136, the reserve is 105, and 300 - 12 - 105 - 136 leaves a track of 47. The floor of 0
  // covers narrow boxes, where the difference goes negative.
  bar.track_length = std::max(x + w - bar.pad - std::clamp(0.35f * w, 54.0f, 110.0f) - bar.track_x, 0.0f);
  bar.has_track = bar.track_length >= 32;
  bar.has_label = w >= 260;
  bar.label_x = std::min(bar.track_x + bar.track_length + 12, x + w - 86);
  // At w = 180 with buttons 32 wide, stop ends near 119 and volume begins near 137, so the two do
  // not touch.
  bar.has_volume = w >= 180;
  bar.volume_x = x + w - bar.pad - r;
  return bar;
}

std::uint64_t whole_seconds(double seconds) {
  // The negated test also catches NaN, for which every ordered comparison is false.
  if (!(seconds > 0)) return 0;
  // As a double the literal rounds to 2^64, the first value that does not fit. The test has to
  // come before the cast, because converting an out-of-range double to an integer is undefined.
  return seconds >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                           : static_cast<std::uint64_t>(seconds);
}

std::string format_media_time(double seconds) {
  const std::uint64_t s = whole_seconds(seconds);
  // The largest count gives 18 digits of minutes, so with the colon, two digits and the terminator
  // 22 characters are enough.
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                static_cast<unsigned long long>(s % 60));
  return text;
}

std::string media_time_label(const std::optional<MediaPlaybackState>& state) {
  const std::optional<double> duration = known_duration(state);
  return format_media_time(state ? state->current_time : 0.0) + " / " +
         (duration ? format_media_time(*duration) : std::string("--:--"));
}

void paint_media_controls(zog::draw::Painter& painter, const PaintRect& rect, bool overlay, std::int32_t z,
                          const std::optional<MediaPlaybackState>& state) {
  // Negated so that NaN sizes return here too, before they reach the clamps of the layout.
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const BarColors& colors = bar_colors(overlay);
  const MediaBarLayout bar = media_bar_layout(rect, overlay);
  // Three layers keep the order: the bar, then button faces and the track, then icons, progress
  // and label. Near the top of the integer range they saturate to the same value.
  const std::int32_t bar_z = saturating_z(z, 4);
  const std::int32_t button_z = saturating_z(z, 5);
  const std::int32_t icon_z = saturating_z(z, 6);
  const bool playing = state && !state->paused;
  const bool muted = state && state->muted;
  const float cy = bar.center_y;
  const float r = bar.diameter / 2;
  const float o = bar.icon;

  painter.fill_rounded_rect_clipped(
      {{rect.x, bar.top, std::max(rect.width, 1.0f), std::max(bar.height, 1.0f)}, {6, 6, 6, 6}}, solid(colors.bar),
      bar_z);

  // Play: a triangle pointing right, lit while playing.
  painter.fill_circle_clipped({bar.play_x, cy}, r, solid(playing ? colors.active : colors.idle), button_z);
  // The corners average to about 0.03 of the icon size right of the button's centre, so the
  // triangle looks centred although its tip reaches further out than its base.
  PaintPath triangle;
  triangle.move_to(bar.play_x - 0.2f * o, cy - 0.4f * o);
  triangle.line_to(bar.play_x + 0.5f * o, cy);
  triangle.line_to(bar.play_x - 0.2f * o, cy + 0.4f * o);
  triangle.close();
  painter.fill_path_clipped(std::move(triangle), playing ? kWhite : colors.icon, icon_z);

  // Pause: two bars, lit while paused.
  painter.fill_circle_clipped({bar.pause_x, cy}, r, solid(playing ? colors.idle : colors.active), button_z);
  const float bar_width = std::max(0.2f * o, 2.0f);
  const float bar_height = 0.65f * o;
  const PaintColor pause_icon = playing ? colors.icon : kWhite;
  // Each bar starts an eighth of the icon size from the centre: at size 16 the bars are 3.2 wide
  // with a gap of 4.
  painter.fill_rect_clipped({bar.pause_x - o / 8 - bar_width, cy - bar_height / 2, bar_width, bar_height},
                            solid(pause_icon), icon_z);
  painter.fill_rect_clipped({bar.pause_x + o / 8, cy - bar_height / 2, bar_width, bar_height}, solid(pause_icon),
                            icon_z);

  // Stop: a square.
  painter.fill_circle_clipped({bar.stop_x, cy}, r, solid(colors.idle), button_z);
  const float side = 0.55f * o;
  painter.fill_rect_clipped({bar.stop_x - side / 2, cy - side / 2, side, side}, solid(colors.icon), icon_z);

  const std::optional<double> duration = known_duration(state);
  if (bar.has_track) {
    const float k = bar.track_length;
    painter.fill_rounded_rect_clipped(pill(bar.track_x, cy - 2, k, 4), solid(colors.track), button_z);
    if (duration) {
      // A position past the end fills the track and a negative one gives 0. A NaN position stays
      // NaN through the clamp and fails the test below, so no fill is drawn.
      const float f = std::clamp(static_cast<float>(state->current_time / *duration), 0.0f, 1.0f);
      if (f > 0) {
        // Any progress shows at least 4 pixels, as wide as the track is high: 1% of a 47 track
        // would be 0.47. The clamp's bounds stay in order because a drawn track is at least 32
        // long.
        painter.fill_rounded_rect_clipped(pill(bar.track_x, cy - 2, std::clamp(f * k, 4.0f, k), 4),
                                          solid(colors.progress), icon_z);
      }
    }
  }

  if (bar.has_label) {
    painter.draw_text_run_plain({bar.label_x, cy + 4}, media_time_label(state), 12, 400, colors.label, icon_z);
  }

  if (bar.has_volume) {
    const float vx = bar.volume_x;
    painter.fill_circle_clipped({vx, cy}, r, solid(colors.idle), button_z);
    // The box ends at -0.1 of the icon size, where the cone starts with the same height, so the
    // two shapes join into one speaker.
    painter.fill_rect_clipped({vx - 0.3f * o, cy - 0.175f * o, 0.2f * o, 0.35f * o}, solid(colors.icon), icon_z);
    PaintPath speaker;
    speaker.move_to(vx - 0.1f * o, cy - 0.175f * o);
    speaker.line_to(vx + 0.15f * o, cy - 0.4f * o);
    speaker.line_to(vx + 0.15f * o, cy + 0.4f * o);
    speaker.line_to(vx - 0.1f * o, cy + 0.175f * o);
    speaker.close();
    painter.fill_path_clipped(std::move(speaker), colors.icon, icon_z);
    const float stroke = std::max(0.08f * o, 1.0f);
    PaintPath first;
    PaintPath second;
    // Muted draws two strokes crossing at 0.3 of the icon size right of the centre, otherwise two
    // sound waves. Both branches fill both paths, so the stroke calls below serve either case.
    if (muted) {
      first.move_to(vx + 0.18f * o, cy - 0.18f * o);
      first.line_to(vx + 0.42f * o, cy + 0.18f * o);
      second.move_to(vx + 0.42f * o, cy - 0.18f * o);
      second.line_to(vx + 0.18f * o, cy + 0.18f * o);
    } else {
      first.move_to(vx + 0.2f * o, cy - 0.24f * o);
      first.quad_to({vx + 0.42f * o, cy}, {vx + 0.2f * o, cy + 0.24f * o});
      second.move_to(vx + 0.34f * o, cy - 0.36f * o);
      second.quad_to({vx + 0.66f * o, cy}, {vx + 0.34f * o, cy + 0.36f * o});
    }
    painter.stroke_path_clipped(std::move(first), stroke, colors.icon, icon_z);
    painter.stroke_path_clipped(std::move(second), stroke, colors.icon, icon_z);
  }
}

}  // namespace morva::scene
