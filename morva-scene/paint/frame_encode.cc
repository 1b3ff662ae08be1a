#include "morva-scene/paint/frame_encode.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>
#include <variant>

#include "morva-base/overloaded.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/paint/painter_helpers.h"
#include "zog-draw/geometry/unified_geometry.h"
#include "zog-draw/hit/scroll_scene.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/shaping/shape.h"

namespace morva::scene {

using zog::draw::DrawCmd;
using zog::draw::DrawList;

namespace {

// How far from its baseline a run's glyphs may reach, in ems: ascent and descent stay well inside this even for
// tall scripts, stacked marks and colour glyphs.
constexpr float kGlyphReachEms = 4.0f;

// Whether no glyph of the run, moved by `shift` (logical pixels), can meet `rect` (at `scale` device pixels per
// logical pixel): its baseline lies further above or below the rectangle than any glyph reaches.
bool misses_rect(const zog::draw::DrawText& text, zog::draw::Vec2 shift, const zog::draw::PaintRect& rect, float scale) {
  const float baseline = (text.transform.apply(text.run.origin).y + shift.y) * scale;
  const float reach = std::max(text.run.size, 1.0f) * scale * kGlyphReachEms;
  return baseline + reach < rect.y || baseline - reach > rect.y + rect.height;
}

// Puts retained recordings in place and, given the frame's rectangle, leaves out the text runs that lie wholly
// above or below it, so a long document's recording is not copied whole for every frame. Nothing inside a
// filter is left out: a shadow or blur may carry what lies outside into the frame.
class Composer {
 public:
  explicit Composer(std::optional<zog::draw::PaintRect> frame) : frame_(frame) {}

  void compose(const DrawList& commands, DrawList& out, bool filter_here) {
    for (const DrawCmd& cmd : commands) {
      const auto* retained = std::get_if<zog::draw::RetainedScene>(&cmd);
      if (!retained) {
        if (!filter_here || keep(cmd, {})) out.push_back(cmd);
        continue;
      }
      if (!retained->scene) continue;
      static const zog::draw::ScrollOffsets kNoOffsets;
      zog::draw::PlacementFilter filter;
      if (frame_) filter = [this](const DrawCmd& placed, zog::draw::Vec2 shift) { return keep(placed, shift); };
      // The placed commands have been through the filter already.
      compose(zog::draw::place_scene_commands(*retained->scene, retained->transform,
                                              retained->offsets ? *retained->offsets : kNoOffsets, filter),
              out, false);
    }
  }

 private:
  bool keep(const DrawCmd& cmd, zog::draw::Vec2 shift) {
    if (std::holds_alternative<zog::draw::PushFilter>(cmd)) ++filters_open_;
    if (std::holds_alternative<zog::draw::PopFilter>(cmd) && filters_open_ > 0) --filters_open_;
    const auto* text = std::get_if<zog::draw::DrawText>(&cmd);
    return !text || !frame_ || filters_open_ > 0 || !misses_rect(*text, shift, *frame_, 1.0f);
  }

  std::optional<zog::draw::PaintRect> frame_;
  int filters_open_ = 0;
};

// The colour a run's glyphs take: its own, or for a brush its solid colour or first gradient stop.
zog::draw::PaintColor run_colour(const zog::draw::DrawText& text) {
  if (!text.brush) return text.run.color;
  return std::visit(base::Overloaded{
                        [](const zog::draw::SolidBrush& b) { return b.color; },
                        [](const auto& gradient) {
                          return gradient.stops.empty() ? zog::draw::PaintColor{} : gradient.stops.front().color;
                        },
                    },
                    *text.brush);
}

}  // namespace

zog::draw::PaintRect logical_frame(const zog::draw::Painter& painter) {
  const float s = std::isfinite(painter.scale_factor) && painter.scale_factor > 0 ? painter.scale_factor : 1.0f;
  return {0, 0, static_cast<float>(painter.width) / s, static_cast<float>(painter.height) / s};
}

bool draws_scenes_from_tiles(const DrawList& commands, float scale) {
  if (!(scale == 1.0f)) return false;
  bool any = false;
  for (const DrawCmd& cmd : commands) {
    if (std::holds_alternative<zog::draw::BeginScrollLayer>(cmd)) return false;
    if (const auto* retained = std::get_if<zog::draw::RetainedScene>(&cmd)) any = any || retained->scene != nullptr;
  }
  return any;
}

DrawList without_retained_scenes(const DrawList& commands) {
  DrawList out;
  out.reserve(commands.size());
  for (const DrawCmd& cmd : commands) {
    if (!std::holds_alternative<zog::draw::RetainedScene>(cmd)) out.push_back(cmd);
  }
  return out;
}

DrawList compose_retained_scenes(const DrawList& commands, std::optional<zog::draw::PaintRect> frame) {
  DrawList out;
  Composer(frame).compose(commands, out, true);
  return out;
}

DrawList prepare_for_gpu(const DrawList& commands, float scale, std::optional<zog::draw::PaintRect> frame) {
  DrawList out = compose_retained_scenes(commands, frame);
  const float s = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
  if (s == 1.0f) return out;
  const zog::draw::Transform2D device{s, 0, 0, s, 0, 0};
  for (DrawCmd& cmd : out) {
    if (auto* push = std::get_if<zog::draw::PushTransform>(&cmd)) push->transform = device.multiply(push->transform);
  }
  out.insert(out.begin(), zog::draw::PushTransform{device});
  out.emplace_back(zog::draw::PopTransform{});
  return out;
}

std::vector<zog::draw::GpuTextRun> gpu_text_runs(const DrawList& composed, zog::draw::TextRunShaper& shaper,
                                                const zog::draw::TextProvider& provider, float scale) {
  const float s = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
  std::vector<zog::draw::GpuTextRun> runs;
  // Masks of the glyph rasters met so far, kept across frames (the UI thread's): each holds its raster, so a
  // raster's address is never reused while its mask is cached.
  static std::map<std::shared_ptr<const zog::draw::GlyphBitmap>, std::shared_ptr<const zog::draw::GlyphMask>> masks;
  if (masks.size() >= 65536) masks.clear();
  for (const zog::draw::ScopedDraw& draw : zog::draw::sort_commands_by_z(composed)) {
    const auto* text = std::get_if<zog::draw::DrawText>(&composed[draw.index]);
    if (!text || text->run.text.empty()) continue;
    // Only the runs that meet the frame are shaped and rasterised: the rest of a long document costs nothing.
    if (draw.clip && misses_rect(*text, {}, *draw.clip, s)) continue;
    const zog::draw::TextRunKey key{text->run.text,  text->run.family, std::max(text->run.size * s, 1.0f),
                                    text->run.size,  text->run.color,  text->run.weight,
                                    text->run.italic ? std::uint8_t{1} : std::uint8_t{0}};
    const zog::draw::PaintColor colour = with_opacity(run_colour(*text), draw.opacity);
    const zog::draw::Vec2 origin = text->transform.apply(text->run.origin);
    zog::draw::GpuTextRun run;
    run.z = static_cast<float>(draw.z);
    run.clip = draw.clip;
    const zog::draw::ShapedRun shaped = shaper.get_or_shape(key, provider);
    for (const zog::draw::ShapedGlyph& glyph : *shaped) {
      if (!glyph.bitmap) continue;
      // The glyph's top-left on the device pixel grid, so its texels are not resampled; its place between pixels
      // is kept by the raster shifted to it.
      const zog::draw::GlyphPlacement placed = zog::draw::place_glyph(glyph, origin.x * s);
      const std::shared_ptr<const zog::draw::GlyphBitmap>& bitmap = *placed.bitmap;
      if (!bitmap) continue;
      auto& mask = masks[bitmap];
      if (!mask) mask = glyph_mask(*bitmap);
      const float y = std::round(origin.y * s + glyph.offset_y) / s;
      run.glyphs.push_back({mask, placed.x / s, y, colour});
    }
    if (!run.glyphs.empty()) runs.push_back(std::move(run));
  }
  // The text pass batches runs itself; what matters here is the recorded order within one z.
  return runs;
}

zog::draw::LayerText GpuFrameInput::layer_text() const {
  if (!tiled || provider == nullptr || shaper == nullptr) return {};
  return zog::draw::LayerText{shaper, provider, &tile_runs};
}

GpuFrameInput gpu_frame_input(const zog::draw::Painter& painter, zog::draw::TextRunShaper& shaper) {
  GpuFrameInput input;
  input.provider = painter.text_provider.get();
  input.shaper = &shaper;
  input.tiled = input.provider != nullptr && draws_scenes_from_tiles(painter.commands, painter.scale_factor);
  input.commands =
      input.tiled ? painter.commands : prepare_for_gpu(painter.commands, painter.scale_factor, logical_frame(painter));
  if (input.provider == nullptr) return input;
  const zog::draw::TextProvider& provider = *input.provider;
  input.text = gpu_text_runs(input.tiled ? without_retained_scenes(input.commands) : input.commands, shaper, provider,
                             painter.scale_factor);
  // The provider and shaper outlive the frame's drawing, as the painter's text provider does.
  input.tile_runs = [&shaper, &provider](const DrawList& commands, float scale) {
    return gpu_text_runs(commands, shaper, provider, scale);
  };
  return input;
}

}  // namespace morva::scene
