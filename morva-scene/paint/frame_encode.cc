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

void compose_into(const DrawList& commands, DrawList& out) {
  for (const DrawCmd& cmd : commands) {
    const auto* retained = std::get_if<zog::draw::RetainedScene>(&cmd);
    if (!retained) {
      out.push_back(cmd);
      continue;
    }
    if (!retained->scene) continue;
    static const zog::draw::ScrollOffsets kNoOffsets;
    compose_into(zog::draw::place_scene_commands(*retained->scene, retained->transform,
                                                 retained->offsets ? *retained->offsets : kNoOffsets),
                 out);
  }
}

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

DrawList compose_retained_scenes(const DrawList& commands) {
  DrawList out;
  out.reserve(commands.size());
  compose_into(commands, out);
  return out;
}

DrawList prepare_for_gpu(const DrawList& commands, float scale) {
  DrawList out = compose_retained_scenes(commands);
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
    const zog::draw::TextRunKey key{text->run.text,  text->run.family, std::max(text->run.size * s, 1.0f),
                                    text->run.size,  text->run.color,  text->run.weight,
                                    text->run.italic ? std::uint8_t{1} : std::uint8_t{0}};
    const zog::draw::PaintColor colour = with_opacity(run_colour(*text), draw.opacity);
    const zog::draw::Vec2 origin = text->transform.apply(text->run.origin);
    zog::draw::GpuTextRun run;
    run.z = static_cast<float>(draw.z);
    run.clip = draw.clip;
    for (const zog::draw::ShapedGlyph& glyph : shaper.get_or_shape(key, provider)) {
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

}  // namespace morva::scene
