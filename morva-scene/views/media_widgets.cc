/*
 * Paints a view's image, video, audio, camera and microphone elements through the painter in
 * ElementPaintContext, keeping no state in this code between calls. What must outlast a frame,
 * such as players, captures and the settings last accepted by the host, sits in records held in
 * maps of c.scene, which find_or_create fills at an element's first paint. The four widgets with
 * such a record look it up, pass on auto-play or auto-start, and then draw from the record's
 * current state, so that order matters. Drawing layers are offsets from the element's z. Buttons
 * do not act during painting: they register a hit region and an action text under one key. A
 * playing player or a record with a track raises c.scene.media_needs_frames, which is set here and
 * not cleared.
 */
#include "morva-scene/views/media_widgets.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-scene/paint/controls/fixed_colors.h"
#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/views/element_paint.h"
#include "morva-scene/views/media_players.h"
#include "morva-scene/views/view_state.h"
#include "morva-scene/views/widget_support.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using zog::draw::PaintColor;
using zog::draw::PaintPath;
using zog::draw::PaintRect;
using zog::draw::Vec2;

namespace {

spdlog::logger& log() { return base::logger("morva_scene::ir_renderer::media"); }

const PaintColor kWhite{1, 1, 1, 1};

// Layer offsets go through saturating_z rather than plain addition, as a signed z near the top of
// its range would overflow with offsets as large as 103.
std::int32_t at(std::int32_t z, std::int64_t offset) { return saturating_z(z, offset); }
// Hit regions take an unsigned order, so a negative layer is held at 0 first. Cast directly, -1
// would become 4294967295 and lie above every other region.
std::uint32_t hit_order(std::int32_t z, std::int64_t offset) {
  return static_cast<std::uint32_t>(std::max(saturating_z(z, offset), 0));
}
PaintRect at_least_one(const PaintRect& r) { return {r.x, r.y, std::max(r.width, 1.0f), std::max(r.height, 1.0f)}; }
zog::draw::SolidBrush solid(PaintColor color) { return {color}; }

void fill(ElementPaintContext& c, const PaintRect& rect, PaintColor color, std::int32_t z) {
  c.painter.fill_rect_clipped(rect, solid(color), z);
}

void disc(ElementPaintContext& c, float cx, float cy, float r, PaintColor color, std::int32_t z) {
  c.painter.fill_circle_clipped({cx, cy}, r, solid(color), z);
}

// A built-in button's hit region under `key`, and the action text its click runs.
void button(ElementPaintContext& c, const std::string& key, const PaintRect& rect, std::uint32_t z,
            std::string action) {
  // The region and the action must carry the same key, since the key is what ties a click on the
  // region to the text registered on the next line. Two buttons with equal keys would share one
  // action, hence the element id at the front of the keys built below.
  c.painter.add_hit_region(c.scene.hit_ids.intern(key), rect, z);
  register_control_action(c.scene, key, std::move(action));
}

// What a creation failure prints: the fixed text of a build without a host, else the host's error with its name.
std::string failure_text(const js::MediaHostError& error) {
  // The two fixed texts are compared by their whole message. They are complete as they stand, so
  // display() is left for errors that come from a real host.
  if (error.message == kPlaybackUnavailable || error.message == kCaptureUnavailable) return error.message;
  return error.display();
}

// A picture's pixels as tightly packed rows.
std::vector<std::uint8_t> packed_pixels(const js::VideoFrame& frame) {
  const std::size_t row = static_cast<std::size_t>(frame.width) * 4;
  // A stride of 0 is taken to mean that the rows are already packed, so the data is copied as it
  // is, the same as when the stride equals the row length.
  if (frame.stride == row || frame.stride == 0) return frame.data;
  std::vector<std::uint8_t> pixels;
  pixels.reserve(row * frame.height);
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    // Copies the pixel bytes of each row and drops the padding behind them. With a width of 100
    // and a stride of 512, row 3 starts at byte 1536 and 400 bytes are taken from there.
    const std::size_t start = static_cast<std::size_t>(y) * frame.stride;
    // Stops before a row that would run past the data. The result is then shorter than row *
    // height, so callers test the frame with drawable first, which requires enough bytes for all
    // the rows.
    if (start + row > frame.data.size()) break;
    pixels.insert(pixels.end(), frame.data.begin() + static_cast<std::ptrdiff_t>(start),
                  frame.data.begin() + static_cast<std::ptrdiff_t>(start + row));
  }
  return pixels;
}

// Accepts RGBA8 frames whose data covers what packed_pixels will read. The last row needs no
// padding: 100 by 50 pixels with a stride of 512 need 512 * 49 + 400 = 25488 bytes, not 25600.
// Taking the larger of stride and width * 4 covers a stride of 0, which stands for packed rows.
bool drawable(const js::VideoFrame& frame) {
  return frame.usable() && frame.format == js::PixelFormat::RGBA8 &&
         frame.data.size() >= static_cast<std::size_t>(std::max<std::uint32_t>(frame.stride, frame.width * 4)) *
                                  (frame.height - 1) +
                                  static_cast<std::size_t>(frame.width) * 4;
}

// The picture fitted into the rectangle at z + 2; with `letterbox`, black first where a contained picture leaves
// the rectangle uncovered.
void draw_frame(ElementPaintContext& c, const js::VideoFrame& frame, const PaintRect& rect, std::uint8_t fit,
                bool letterbox, std::int32_t z) {
  const PaintRect fitted =
      media_fit_rect(rect, static_cast<float>(frame.width), static_cast<float>(frame.height), fit);
  // A covering picture is at least as large as the rectangle on both sides, so black is painted
  // just for a picture that falls short on one of them. It goes to z + 1, under the picture at z +
  // 2.
  if (letterbox && (fitted.width < rect.width || fitted.height < rect.height)) {
    fill(c, rect, PaintColor{0, 0, 0, 1}, at(z, 1));
  }
  c.painter.draw_rgba_image(packed_pixels(frame), frame.width, frame.height, {fitted.x, fitted.y},
                            {fitted.width, fitted.height}, at(z, 2));
}

// The total is shown as --:-- when the duration is missing, infinite, not a number or not above
// zero, as with a stream without an end or a player that has not read its length yet. The current
// time is printed in either case.
std::string time_label(const js::MediaElementState& state) {
  const bool known = state.duration && std::isfinite(*state.duration) && *state.duration > 0;
  return format_player_time(state.current_time) + " / " +
         (known ? format_player_time(*state.duration) : std::string("--:--"));
}

// ---- Video.

void paint_video_bar(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect,
                     const js::MediaElementState& state, std::int32_t z) {
  const std::string& id = node.id;
  const float x = rect.x;
  const float w = rect.width;
  // The bar takes the lowest 48 units of the rectangle and cy is its middle line. All controls are
  // placed from cy and from the left or right edge, so a change of the bar's height has to move
  // both constants.
  const float t = rect.y + rect.height - 48;
  const float cy = t + 24;
  c.painter.fill_rounded_rect_clipped({{x, t, std::max(w, 1.0f), 48}, {6, 6, 6, 6}}, hex_brush(0x020617), at(z, 3));

  const float px = x + 28;
  disc(c, px, cy, 16, hex_color(0x10b981), at(z, 3));
  // The icon lies 100 layers above its disc at z + 3, and the button's hit region 100 above that.
  paint_play_triangle(c.painter, px, cy, 16, at(z, 103));
  // Video players are stored under the node's id, so the same id serves for the region's key and
  // for the action's target. The audio bar has to keep the two apart.
  button(c, id + "_builtin_play", {px - 16, cy - 16, 32, 32}, hit_order(z, 203), "video_play:" + id);

  const float qx = px + 38;
  disc(c, qx, cy, 16, hex_color(0xf59e0b), at(z, 3));
  fill(c, {qx - 5.2f, cy - 4.8f, 3.2f, 9.6f}, kWhite, at(z, 103));
  fill(c, {qx + 2, cy - 4.8f, 3.2f, 9.6f}, kWhite, at(z, 103));
  button(c, id + "_builtin_pause", {qx - 16, cy - 16, 32, 32}, hit_order(z, 203), "video_pause:" + id);

  const float sx = qx + 38;
  disc(c, sx, cy, 16, hex_color(0xef4444), at(z, 3));
  fill(c, {sx - 4, cy - 4, 8, 8}, kWhite, at(z, 103));
  button(c, id + "_builtin_stop", {sx - 16, cy - 16, 32, 32}, hit_order(z, 13), "video_stop:" + id);

  const float tx = sx + 44;
  // The track lies between the stop button and a strip of 138 units kept at the right for the time
  // and the speaker. At w = 640 it starts at x + 148 and is 640 - 138 - 148 = 354 wide, so the
  // time starts at x + 514 and the speaker disc at x + 596. On a narrow bar the track keeps a
  // width of 100.
  const float tw = std::max(x + w - 138 - tx, 100.0f);
  c.painter.fill_rounded_rect_clipped({{tx, cy - 2, tw, 4}, {999, 999, 999, 999}}, hex_brush(0x1f2937), at(z, 3));
  c.painter.draw_text_run_plain({tx + tw + 12, cy + 4}, time_label(state), 12, 400, hex_color(0xe5e7eb),
                                at(z, 103));

  const float vx = x + w - 28;
  disc(c, vx, cy, 16, hex_color(0x1f2937), at(z, 3));
  fill(c, {vx - 4.8f, cy - 2.8f, 3.2f, 5.6f}, kWhite, at(z, 103));
  // The cone widens from the small box on its left, whose right edge it shares at vx - 1.6, and
  // ends at vx + 2.4. The two strokes that follow cross just right of that edge.
  PaintPath speaker;
  speaker.move_to(vx - 1.6f, cy - 2.8f);
  speaker.line_to(vx + 2.4f, cy - 6.4f);
  speaker.line_to(vx + 2.4f, cy + 6.4f);
  speaker.line_to(vx - 1.6f, cy + 2.8f);
  speaker.close();
  c.painter.fill_path_clipped(std::move(speaker), kWhite, at(z, 103));
  PaintPath first;
  first.move_to(vx + 2.4f, cy - 2.4f);
  first.line_to(vx + 7.2f, cy + 2.4f);
  PaintPath second;
  second.move_to(vx + 7.2f, cy - 2.4f);
  second.line_to(vx + 2.4f, cy + 2.4f);
  c.painter.stroke_path_clipped(std::move(first), 1.28f, kWhite, at(z, 103));
  c.painter.stroke_path_clipped(std::move(second), 1.28f, kWhite, at(z, 103));
}

// Plays an auto-play player once: a user's pause afterwards is kept.
void auto_play_once(MediaPlayerRecord& record, bool auto_play) {
  if (!auto_play || record.auto_play_done) return;
  // A player that already plays counts as done without a second play call. When play_player fails,
  // auto_play_done stays false and the next paint tries again.
  if (is_playing(player_state(record.host, record.element)) || play_player(record)) record.auto_play_done = true;
}

// Passes the loop flag to the host when it differs from the last value the host accepted. An empty
// sent differs from both true and false, so the first call goes through. A refused call leaves
// sent unchanged, and the next paint repeats it.
void send_loop(js::SharedMediaHost& host, const std::string& element, std::optional<bool>& sent, bool loop) {
  if (sent == loop) return;
  if (host.borrow_mut()->get()->set_media_loop(element, loop)) sent = loop;
}

// ---- Audio.

void paint_waveform(ElementPaintContext& c, const PaintRect& rect, PaintColor wave, double progress, std::int32_t z) {
  // Draws 40 bars in a made-up pattern: no audio samples are read, and progress just decides how
  // many bars get the wave colour. The 40 units taken from the height leave room for the control
  // bar below.
  const float h = std::max(rect.height - 40, 10.0f);
  // The 86 units are 78 for the 39 gaps of 2 plus 4 at each side. At a width of 486 a bar is 10
  // wide and the step is 12, so the last bar starts at 4 + 39 * 12 = 472 and ends at 482, 4 short
  // of the edge.
  const float unit = (rect.width - 86) / 40;
  const float bar_width = std::max(unit, 1.0f);
  const float step = unit + 2;
  for (int i = 1; i <= 40; ++i) {
    // Bars run through the digits 3, 0, 7, 4, 1, 8, 5, 2, 9, 6 and then repeat, because 7 and 10
    // share no factor. The first bar has k = 0.3 and so a height of 0.3 + 0.21 = 0.51 of h. The
    // pattern depends on i alone, so it stays still from frame to frame.
    const float k = static_cast<float>((3 + 7 * (i - 1)) % 10) / 10.0f;
    const float bar_height = std::max(h * (0.3f + 0.7f * k), 1.0f);
    // A bar counts as played once progress reaches its right end in fortieths: at 0.5 the bars 1
    // to 20 are coloured, and at 0 none is.
    const bool played = static_cast<double>(i) / 40.0 <= progress;
    fill(c, {rect.x + 4 + step * static_cast<float>(i - 1), rect.y + 4 + (h - bar_height) / 2, bar_width, bar_height},
         played ? wave : hex_color(0x3c3c3c), at(z, 1));
  }
}

// Takes both the node and the record key because they can differ: nodes with the same audio_id
// share one player. Regions are keyed by the node's id, so each node's buttons stay apart, while
// the actions name the shared player by key.
void paint_audio_bar(ElementPaintContext& c, const ir::IrViewNode& node, const std::string& key, const PaintRect& rect,
                     const js::MediaElementState& state, std::int32_t z) {
  const std::string& id = node.id;
  const float x = rect.x;
  const float w = rect.width;
  const float t = rect.y + rect.height - 36;
  const float cy = t + 18;
  const bool playing = is_playing(state);
  const auto progress = static_cast<float>(player_progress(state));
  fill(c, {x, t, w, 36}, hex_color(0x141414, 220), at(z, 2));

  const float cx = x + 20;
  disc(c, cx, cy, 12, hex_color(0x3b82f6), at(z, 3));
  if (playing) {
    fill(c, {cx - 5, cy - 5, 3, 10}, kWhite, at(z, 4));
    fill(c, {cx + 2, cy - 5, 3, 10}, kWhite, at(z, 4));
  } else {
    paint_play_triangle(c.painter, cx, cy, 12, at(z, 4));
  }
  // One button does both jobs. Its icon and its action come from the same playing value, so a
  // click does what the icon showed when the frame was painted.
  button(c, id + "_builtin_play_pause", {cx - 12, cy - 12, 24, 24}, hit_order(z, 10),
         (playing ? "audio_pause:" : "audio_play:") + key);

  const float sx = cx + 42;
  disc(c, sx, cy, 12, hex_color(0x646464), at(z, 3));
  fill(c, {sx - 4, cy - 4, 8, 8}, kWhite, at(z, 4));
  button(c, id + "_builtin_stop", {sx - 12, cy - 12, 24, 24}, hit_order(z, 10), "audio_stop:" + key);

  const float tx = sx + 22;
  // The track keeps 68 units free at the right for the time box, which starts 65 from the edge. At
  // w = 400 the track starts at x + 84 and is 400 - 84 - 68 = 248 long; a progress of 0.25 fills
  // 62 of it and puts the knob at x + 146.
  const float length = std::max(x + w - tx - 68, 1.0f);
  fill(c, {tx, cy - 2, length, 4}, hex_color(0x3c3c3c), at(z, 3));
  // Nothing is filled at zero progress, while any progress above it shows at least 1 unit.
  if (length * progress > 0) fill(c, {tx, cy - 2, std::max(length * progress, 1.0f), 4}, hex_color(0x3b82f6), at(z, 4));
  disc(c, tx + length * progress, cy, 6, kWhite, at(z, 5));

  fill(c, {x + w - 65, cy - 6, 55, 14}, hex_color(0x000000, 100), at(z, 3));
  c.painter.draw_text_run_plain({x + w - 62, cy + 4}, time_label(state), 10, 400, hex_color(0xe5e7eb), at(z, 4));
}

// ---- Camera and microphone.

void paint_start_stop(ElementPaintContext& c, const std::string& id, std::string_view kind, const std::string& key,
                      float cx, float sx, float cy, float radius, float square, std::int32_t disc_z,
                      std::int32_t icon_z, std::uint32_t hit_z) {
  disc(c, cx, cy, radius, hex_color(0x10b981), disc_z);
  paint_play_triangle(c.painter, cx, cy, radius, icon_z);
  // kind is the prefix of the action text, so "camera" gives camera_start: followed by the
  // record's key. The region's key uses the node's id, for the same reason as in the audio bar.
  button(c, id + "_builtin_start", {cx - radius, cy - radius, 2 * radius, 2 * radius}, hit_z,
         std::string(kind) + "_start:" + key);
  disc(c, sx, cy, radius, hex_color(0xef4444), disc_z);
  fill(c, {sx - square / 2, cy - square / 2, square, square}, kWhite, icon_z);
  button(c, id + "_builtin_stop", {sx - radius, cy - radius, 2 * radius, 2 * radius}, hit_z,
         std::string(kind) + "_stop:" + key);
}

// Stands in for the meter when no capture could be created: a dark box with a microphone made of
// two rectangles.
void paint_microphone_sign(ElementPaintContext& c, const PaintRect& rect, std::int32_t z) {
  fill(c, at_least_one(rect), hex_color(0x282828), z);
  // The sign is limited by both sides and by 30 units. In a box of 200 by 50 the candidates are
  // 80, 30 and 20, so m is 20; the body is then 8 by 12 and the foot 12 by 2, centred in the box.
  const float m = std::min({0.4f * rect.width, 30.0f, 0.4f * rect.height});
  const float ix = rect.x + (rect.width - m) / 2;
  const float iy = rect.y + (rect.height - m) / 2;
  fill(c, {ix + 0.3f * m, iy, 0.4f * m, 0.6f * m}, hex_color(0x646464, 200), at(z, 1));
  fill(c, {ix + 0.2f * m, iy + 0.8f * m, 0.6f * m, 0.1f * m}, hex_color(0x505050, 200), at(z, 1));
}

// Splits the samples into 16 groups in order and draws the mean absolute value of each as a bar
// rising from the bottom edge. Absolute values are needed because the positive and negative halves
// of a wave would cancel in a plain mean.
void paint_vertical_bars(ElementPaintContext& c, const PaintRect& rect, const std::vector<float>& samples,
                         PaintColor color, std::int32_t z) {
  const std::size_t n = samples.size();
  const float pitch = rect.width / 16;
  for (std::size_t i = 0; i < 16; ++i) {
    // Integer bounds make the groups meet without gaps or overlap, even when n is no multiple of
    // 16. With 100 samples the groups start at 0, 6, 12, 18 and 25. With fewer than 16 samples
    // some groups are empty and draw nothing.
    const std::size_t begin = n * i / 16;
    const std::size_t end = std::min(n * (i + 1) / 16, n);
    float v = 0;
    if (end > begin) {
      float sum = 0;
      for (std::size_t s = begin; s < end; ++s) sum += std::fabs(samples[s]);
      v = std::min(sum / static_cast<float>(end - begin), 1.0f);
    }
    const float b = v * rect.height;
    if (b > 0) {
      fill(c, {rect.x + pitch * static_cast<float>(i) + 1, rect.y + rect.height - b, std::max(pitch - 2, 1.0f),
               std::max(b, 1.0f)},
           color, at(z, 1));
    }
  }
}

// Draws one bar per sample, mirrored about the middle line. In a box 100 high the amplitude is 45,
// so a sample of 0.5 or -0.5 gives a bar 45 tall; samples beyond 1 are held at 45. Bars of half a
// unit or less to each side are left out, so silence shows just the background.
void paint_sample_wave(ElementPaintContext& c, const PaintRect& rect, const std::vector<float>& samples,
                       PaintColor color, std::int32_t z) {
  if (samples.empty()) return;
  const float pitch = rect.width / static_cast<float>(samples.size());
  const float amplitude = 0.9f * rect.height / 2;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float a = std::min(amplitude, amplitude * std::fabs(samples[i]));
    if (a > 0.5f) {
      fill(c, {rect.x + pitch * static_cast<float>(i), rect.y + rect.height / 2 - a, std::max(pitch, 1.0f), 2 * a},
           color, at(z, 1));
    }
  }
}

// Draws up to five nested, centred squares, one more for each fifth the level passes. A level of
// 0.5 passes 0, 0.2 and 0.4 but not 0.6, so three are drawn. Silence draws none, as the comparison
// is strict.
void paint_circular(ElementPaintContext& c, const PaintRect& rect, float level, PaintColor color, std::int32_t z) {
  const float cx = rect.x + rect.width / 2;
  const float cy = rect.y + rect.height / 2;
  const float radius = 0.45f * std::min(rect.width, rect.height);
  for (int k = 1; k <= 5; ++k) {
    if (!(level > static_cast<float>(k - 1) / 5)) continue;
    const float shade = 0.3f + 0.7f * static_cast<float>(k - 1) / 5;
    // Alpha is shade, and the colour channels are multiplied by it twice: once to dim the colour
    // and once more to go with that alpha. The innermost square has shade 0.3 and thus 0.09 of the
    // colour.
    const PaintColor ring{color.r * shade * shade, color.g * shade * shade, color.b * shade * shade, shade};
    const float half = radius * static_cast<float>(k) / 5;
    fill(c, {cx - half, cy - half, 2 * half, 2 * half}, ring, at(z, k));
  }
}

void paint_level_meter(ElementPaintContext& c, const PaintRect& rect, const MicrophoneLoudness& loudness,
                       PaintColor color, bool show_peak, std::int32_t z) {
  // Both the bar and the peak mark are measured along the width less 4 units at each side. At a
  // width of 208 a level of 0.5 gives a bar of 100, and a peak of 0.8 puts the mark at 4 + 160 - 2
  // = 162 from the left.
  const float length = rect.width - 8;
  const float level = loudness.level;
  if (level * length > 0) {
    // The whole bar changes colour with the level: the element's own colour below 0.6, amber from
    // 0.6 and red from 0.8.
    const PaintColor bar = level < 0.6f ? color : level < 0.8f ? hex_color(0xffc107) : hex_color(0xf44336);
    fill(c, {rect.x + 4, rect.y + 4, std::max(level * length, 1.0f), std::max(rect.height - 8, 1.0f)}, bar, at(z, 1));
  }
  if (show_peak && loudness.peak > 0.01f) {
    fill(c, {rect.x + 4 + length * loudness.peak - 2, rect.y + 4, 3, std::max(rect.height - 8, 1.0f)},
         hex_color(0xffffff, 200), at(z, 2));
  }
}

template <typename Record, typename Create>
Record* find_or_create(std::unordered_map<std::string, std::shared_ptr<Record>>& records, const std::string& key,
                       std::string_view what, const std::string& named, Create create) {
  // try_emplace puts a null pointer under a new key before create runs. If create fails the null
  // stays, so later paints return null at once, without trying again or printing the error again.
  // create must not add to the same map, as a rehash would make the iterator invalid.
  auto [it, created] = records.try_emplace(key);
  if (created) {
    auto record = create();
    if (record) {
      it->second = std::move(*record);
    } else {
      base::write_stderr_line("Failed to create " + std::string(what) + " for '" + named +
                              "': " + failure_text(record.error()));
    }
  }
  return it->second.get();
}

}  // namespace

std::uint8_t media_fit_mode(css::ObjectFit fit) {
  switch (fit) {
    case css::ObjectFit::Cover: return kFitCover;
    case css::ObjectFit::Fill: return kFitFill;
    // The values that end up as contain are listed instead of using a default, so a compiler can
    // warn when a new ObjectFit value is not handled.
    case css::ObjectFit::Contain:
    case css::ObjectFit::None:
    case css::ObjectFit::ScaleDown: break;
  }
  return kFitContain;
}

void paint_image_widget(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                        const PaintRect& rect, std::int32_t z) {
  const std::string name = node.node_id.value_or("<none>");
  const std::optional<std::string> src = attr_text(node, "src");
  if (!src || src->empty()) {
    log().error("image paint contract violation: Image node is missing explicit attrs.src (node {})", name);
    return;
  }
  std::optional<std::string> key;
  // An inline SVG source is its own key and skips the lookup among the scene's images.
  if (src->starts_with("inline-svg:")) {
    key = *src;
  } else {
    key = resolve_image_source(c.scene.images, *src);
  }
  // Nothing is painted while the source has no key. The lookup runs at every paint, so the image
  // appears once it resolves.
  if (!key) {
    log().warn("image URL resolution failed (still loading or error) node={} src={}", name, *src);
    return;
  }
  log().debug("painting image node={} src={} key={} rect=({}, {}, {}, {})", name, *src, *key, rect.x, rect.y,
              rect.width, rect.height);
  web::ReplacedFitMode fit = web::ReplacedFitMode::Contain;
  if (style.object_fit == css::ObjectFit::Fill) fit = web::ReplacedFitMode::Fill;
  if (style.object_fit == css::ObjectFit::Cover) fit = web::ReplacedFitMode::Cover;
  draw_image_source(c.painter, *src, *key, {rect, std::nullopt, fit}, z);
}

void paint_video_widget(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                        const PaintRect& rect, std::int32_t z) {
  // Written as a negated test so that a width or height that is not a number is turned away too.
  // No player is created for such a box, so a collapsed element costs nothing until it gets a
  // size.
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const std::optional<std::string> src = attr_text(node, "src");
  if (!src) return;
  // Resolved before find_or_create, so a missing file leaves no null record behind and a file that
  // appears later can still be played.
  const std::optional<std::string> source = resolve_view_media_source(*src, view_package_root(c.scene));
  if (!source) {
    // A file that is missing, or lies outside the package and asset folders.
    fill(c, at_least_one(rect), hex_color(0x963232), z);
    return;
  }
  VideoPlayerRecord* record = find_or_create(c.scene.video_players, node.id, "video player", *source,
                                             [&] { return create_video_player(c.scene, node.id, *source); });
  if (record == nullptr) {
    fill(c, at_least_one(rect), hex_color(0x323232), z);
    return;
  }

  const bool auto_play = attr_flag(node, "autoplay") || attr_flag(node, "auto_play");
  auto_play_once(*record, auto_play);
  if (const auto rate = attr_fraction(node, "playback_rate")) {
    // The rate is held between 0.25 and 4, so 8 becomes 4. The comparison that follows uses the
    // clamped value, which is also what the record stores, so an out-of-range attribute is not
    // sent again on every paint.
    const double clamped = std::clamp(static_cast<float>(*rate), 0.25f, 4.0f);
    if (record->playback_rate != clamped &&
        record->host.borrow_mut()->get()->set_media_playback_rate(record->element, clamped)) {
      record->playback_rate = clamped;
    }
  }
  // A new picture replaces the stored one if the host has one and it is drawable. Otherwise the
  // last good picture stays in the record and is painted again, so a gap between frames does not
  // flash back to the poster.
  if (auto frame = record->host.borrow_mut()->get()->media_frame(record->element); frame && *frame &&
                                                                                   drawable(**frame)) {
    record->frame = std::move(**frame);
  }
  if (record->frame) {
    draw_frame(c, *record->frame, rect, media_fit_mode(style.object_fit), true, z);
  } else if (const auto poster = attr_text(node, "poster")) {
    // The poster is found as the view's images are, so it too stays inside the package.
    if (const auto key = resolve_image_source(c.scene.images, *poster)) {
      draw_image_source(c.painter, *poster, *key, {rect, std::nullopt, web::ReplacedFitMode::Fill}, z);
    }
  } else {
    fill(c, at_least_one(rect), hex_color(0x323232), z);
  }
  send_loop(record->host, record->element, record->loop, attr_flag(node, "loop_playback"));

  // Read after auto-play, so a player started during this paint already counts as playing and asks
  // for further frames.
  const js::MediaElementState state = player_state(record->host, record->element);
  if (is_playing(state)) c.scene.media_needs_frames = true;
  if (attr_flag(node, "controls") && !attr_flag(node, "custom_controls")) paint_video_bar(c, node, rect, state, z);
}

void paint_audio_widget(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect, std::int32_t z) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  // Nodes that name the same audio_id share one record and hence one player. Without the attribute
  // the node's own id keeps them apart.
  const std::string key = attr_text(node, "audio_id").value_or(node.id);
  const std::optional<std::string> src = attr_text(node, "src");
  // Tested before the record is looked up, so a node without src stores nothing under its key.
  if (!src) {
    paint_audio_placeholder(c.painter, rect, z);
    return;
  }
  AudioPlayerRecord* record =
      find_or_create(c.scene.audio_players, key, "audio player", key,
                     [&]() -> js::MediaResult<std::shared_ptr<AudioPlayerRecord>> {
                       const auto source = resolve_view_media_source(*src, view_package_root(c.scene));
                       if (!source) {
                         // A file that cannot be resolved is reported as a creation failure.
                         // find_or_create then prints it once and keeps the null, so the node
                         // shows the placeholder from then on.
                         return js::media_error(js::MediaHostErrorKind::NotFound,
                                                "no file '" + *src + "' inside the package or asset folders");
                       }
                       auto created = create_audio_player(c.scene, key, *source);
                       if (!created) return created;
                       AudioPlayerRecord& audio = **created;
                       // Loop and volume are set while the record is being created, which puts
                       // them before auto_play_once can start the sound. Volume is sent at this
                       // point alone and held between 0 and 1; loop is checked again at every
                       // paint below.
                       send_loop(audio.host, audio.element, audio.loop, attr_flag(node, "loop_playback"));
                       if (const auto volume = attr_fraction(node, "volume")) {
                         (void)audio.host.borrow_mut()->get()->set_media_volume(audio.element,
                                                                              std::clamp(*volume, 0.0, 1.0));
                       }
                       return created;
                     });
  if (record == nullptr) {
    paint_audio_placeholder(c.painter, rect, z);
    return;
  }

  const bool auto_play = attr_flag(node, "autoplay") || attr_flag(node, "auto_play");
  auto_play_once(*record, auto_play);
  send_loop(record->host, record->element, record->loop, attr_flag(node, "loop_playback"));
  const js::MediaElementState state = player_state(record->host, record->element);
  if (is_playing(state)) c.scene.media_needs_frames = true;

  const PaintColor background = parse_color_attr(attr_text(node, "player_background")).value_or(hex_color(0x1e1e1e));
  const PaintColor wave = parse_color_attr(attr_text(node, "waveform_color")).value_or(hex_color(0x3b82f6));
  c.painter.draw_rounded_box({rect, {4, 4, 4, 4}}, solid(background), true, 1.0f, solid(hex_color(0x3c3c3c)), z);
  // The waveform is painted at z + 1 and the bar from z + 2 up, so the bar covers the waveform
  // where they meet.
  if (attr_flag(node, "show_waveform")) paint_waveform(c, rect, wave, player_progress(state), z);
  if (attr_flag(node, "controls")) paint_audio_bar(c, node, key, rect, state, z);
}

void paint_camera_widget(ElementPaintContext& c, const ir::IrViewNode& node, const css::ComputedStyle& style,
                         const PaintRect& rect, std::int32_t z) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const std::string key = attr_text(node, "camera_id").value_or(node.id);
  CameraRecord* record = find_or_create(c.scene.camera_players, key, "camera player", key,
                                        [&] { return create_camera(c.scene, key); });
  if (record == nullptr) {
    paint_image_placeholder(c.painter, rect, z);
    return;
  }
  if (attr_flag(node, "auto_start") && !record->auto_started) {
    // Asked once: a camera the user stopped, or one the gate refused, is not started again by itself.
    record->auto_started = true;
    (void)start_camera_or_report(*record, key);
  }
  if (record->track) c.scene.media_needs_frames = true;
  if (const js::VideoFrame* frame = camera_frame(*record); frame && drawable(*frame)) {
    // No black is added around a contained camera picture, so what lies behind the element shows
    // at its sides.
    draw_frame(c, *frame, rect, media_fit_mode(style.object_fit), false, z);
  } else {
    // Painted at z + 2, the layer the picture itself would take.
    paint_image_placeholder(c.painter, rect, at(z, 2));
  }
  if (attr_flag(node, "controls")) {
    const float t = rect.y + rect.height - 40;
    const float cy = t + 20;
    c.painter.fill_rounded_rect_clipped({{rect.x, t, std::max(rect.width, 1.0f), 40}, {6, 6, 6, 6}},
                                        hex_brush(0x020617, 220), at(z, 3));
    const float cx = rect.x + 26;
    paint_start_stop(c, node.id, "camera", key, cx, cx + 36, cy, 14, 10, at(z, 3), at(z, 103), hit_order(z, 203));
  }
}

void paint_microphone_widget(ElementPaintContext& c, const ir::IrViewNode& node, const PaintRect& rect,
                             std::int32_t z) {
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const std::string key = attr_text(node, "microphone_id").value_or(node.id);
  MicrophoneRecord* record = find_or_create(c.scene.microphone_captures, key, "microphone capture", key,
                                            [&] { return create_microphone(c.scene); });
  if (record == nullptr) {
    paint_microphone_sign(c, rect, z);
    return;
  }
  // auto_started takes the result of the start here, unlike the camera's flag, which is set before
  // the attempt.
  if (attr_flag(node, "auto_start") && !record->auto_started) {
    // A start the gate refused is asked again next frame; its refusal is printed once.
    record->auto_started = start_microphone_or_report(*record, key);
  }
  if (record->track) c.scene.media_needs_frames = true;

  const PaintColor level_color = parse_color_attr(attr_text(node, "level_color")).value_or(hex_color(0x4caf50));
  const PaintColor background = parse_color_attr(attr_text(node, "meter_background")).value_or(hex_color(0x282828));
  fill(c, at_least_one(rect), background, z);
  // A missing or unknown name falls through to the level meter. "none" leaves just the background,
  // and samples are taken from the record in the two modes that draw them.
  const std::string visualization = attr_text(node, "visualization").value_or("");
  if (visualization == "vertical_bars") {
    paint_vertical_bars(c, rect, take_microphone_samples(*record), level_color, z);
  } else if (visualization == "waveform") {
    paint_sample_wave(c, rect, take_microphone_samples(*record), level_color, z);
  } else if (visualization == "circular") {
    paint_circular(c, rect, microphone_loudness(*record).level, level_color, z);
  } else if (visualization != "none") {
    paint_level_meter(c, rect, microphone_loudness(*record), level_color, attr_flag(node, "show_peak"), z);
  }
  if (attr_flag(node, "controls")) {
    const float cy = rect.y + rect.height / 2;
    paint_start_stop(c, node.id, "microphone", key, rect.x + rect.width - 50, rect.x + rect.width - 20, cy, 12, 8,
                     at(z, 2), at(z, 3), hit_order(z, 10));
  }
}

}  // namespace morva::scene
