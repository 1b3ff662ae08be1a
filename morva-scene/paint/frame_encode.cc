#include "morva-scene/paint/frame_encode.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>
#include <variant>

#include "morva-base/overloaded.h"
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

zog::draw::PaintColor scaled(zog::draw::PaintColor c, float opacity) {
  return {c.r * opacity, c.g * opacity, c.b * opacity, c.a * opacity};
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

// Coverage bytes as the text pass's masks want them: the coverage in the three colour channels, alpha 0.
std::shared_ptr<const zog::draw::GlyphMask> coverage_mask(const zog::draw::GlyphBitmap& bitmap) {
  auto mask = std::make_shared<zog::draw::GlyphMask>();
  mask->width = bitmap.width;
  mask->height = bitmap.height;
  if (bitmap.format == zog::draw::GlyphFormat::Color) {
    mask->rgba = bitmap.pixels;
    return mask;
  }
  mask->rgba.reserve(bitmap.pixels.size() * 4);
  for (const std::uint8_t c : bitmap.pixels) mask->rgba.insert(mask->rgba.end(), {c, c, c, 0});
  return mask;
}

// FreeType faces made over the bytes the text provider's faces share, one per (bytes, index), with the
// rasters of the glyphs drawn so far.
class RasterRunShaper final : public zog::draw::TextRunShaper {
 public:
  RasterRunShaper() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~RasterRunShaper() override {
    for (auto& [key, face] : faces_) {
      if (face) FT_Done_Face(face);
    }
    if (library_) FT_Done_FreeType(library_);
  }
  RasterRunShaper(const RasterRunShaper&) = delete;
  RasterRunShaper& operator=(const RasterRunShaper&) = delete;

  std::vector<zog::draw::ShapedGlyph> get_or_shape(const zog::draw::TextRunKey& key,
                                                   const zog::draw::TextProvider& provider) override {
    const auto* system = dynamic_cast<const zog::draw::SystemTextProvider*>(&provider);
    if (!system || !library_ || key.text.empty()) return {};
    // Registered fonts change what a family resolves to: the provider's generation is part of the key.
    RunKey run_key{provider.serial(), provider.font_generation(), key.text, key.family, key.device_size, key.weight,
                   key.style};
    if (const auto found = runs_.find(run_key); found != runs_.end()) return found->second;
    if (runs_.size() >= kMaxRuns) runs_.clear();
    std::vector<zog::draw::ShapedGlyph> shaped = shape(key, *system);
    runs_.emplace(std::move(run_key), shaped);
    return shaped;
  }

 private:
  // Runs kept before the cache starts again.
  static constexpr std::size_t kMaxRuns = 8192;
  using RunKey = std::tuple<std::uint64_t, std::uint64_t, std::string, std::optional<std::string>, float, float,
                            std::uint8_t>;

  std::vector<zog::draw::ShapedGlyph> shape(const zog::draw::TextRunKey& key,
                                            const zog::draw::SystemTextProvider& system) {
    std::vector<zog::draw::ShapedGlyph> out;
    zog::draw::TextRunRequest request;
    request.text = key.text;
    request.family = key.family;
    request.size = key.device_size;
    request.logical_size = key.logical_size;
    request.weight = key.weight;
    request.italic = key.style != 0;
    request.color = key.color;
    // The same pieces, settings and size the provider measures the run with, so glyphs land where layout put them.
    const zog::text::FontFace primary = system.resolve_family(request);
    const float weight = std::isnan(request.weight) ? 400.0f : std::clamp(request.weight, 100.0f, 900.0f);
    const std::vector<zog::text::VariationSetting> settings =
        zog::draw::font_variation_settings(weight, request, request.italic);
    const float size = std::max(request.size, 1.0f);
    float pen = 0;
    for (const zog::draw::FontRun& piece : system.split_font_runs(request, primary)) {
      const std::string_view slice = std::string_view(request.text).substr(piece.start, piece.end - piece.start);
      if (slice.empty()) continue;
      const zog::text::LayoutRun run = zog::text::shape_text(slice, piece.start, piece.end, piece.face, size, settings);
      FT_Face face = face_for(piece.face);
      for (std::size_t g = 0; g < run.glyphs.size() && face; ++g) {
        const Raster* raster = raster_for(face, piece.face, run.glyphs[g], size);
        if (!raster || !raster->bitmap) continue;
        const auto [x, y] = g < run.positions.size() ? run.positions[g] : std::pair<float, float>{0, 0};
        out.push_back({raster->bitmap, std::round(pen + x) + raster->left, std::round(y) - raster->top});
      }
      pen += run.width;
    }
    return out;
  }

  struct Raster {
    std::shared_ptr<const zog::draw::GlyphBitmap> bitmap;  // none for a glyph without ink
    float left = 0;
    float top = 0;  // above the baseline, positive upwards
  };

  FT_Face face_for(const zog::text::FontFace& font) {
    const auto key = std::make_pair(font.data().get(), font.face_index());
    const auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, font.data()->data(), static_cast<FT_Long>(font.data()->size()),
                           static_cast<FT_Long>(font.face_index()), &face) != 0) {
      face = nullptr;
    }
    // The face borrows the bytes: keep them alive for as long as it lives.
    keep_alive_.push_back(font.data());
    faces_.emplace(key, face);
    return face;
  }

  const Raster* raster_for(FT_Face face, const zog::text::FontFace& font, std::uint16_t glyph, float size) {
    const auto key = std::make_tuple(font.data().get(), font.face_index(), glyph, size);
    const auto found = rasters_.find(key);
    if (found != rasters_.end()) return &found->second;
    Raster raster;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) == 0 &&
        FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& source = face->glyph->bitmap;
      if (source.width > 0 && source.rows > 0 && source.pixel_mode == FT_PIXEL_MODE_GRAY) {
        auto bitmap = std::make_shared<zog::draw::GlyphBitmap>();
        bitmap->format = zog::draw::GlyphFormat::Coverage;
        bitmap->width = source.width;
        bitmap->height = source.rows;
        bitmap->pixels.resize(std::size_t{source.width} * source.rows);
        for (unsigned row = 0; row < source.rows; ++row) {
          const unsigned char* line = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
          std::copy(line, line + source.width, bitmap->pixels.begin() + static_cast<std::ptrdiff_t>(row) * source.width);
        }
        raster.bitmap = std::move(bitmap);
        raster.left = static_cast<float>(face->glyph->bitmap_left);
        raster.top = static_cast<float>(face->glyph->bitmap_top);
      }
    }
    return &rasters_.emplace(key, std::move(raster)).first->second;
  }

  FT_Library library_ = nullptr;
  std::map<std::pair<const zog::text::FontData*, std::uint32_t>, FT_Face> faces_;
  std::vector<std::shared_ptr<const zog::text::FontData>> keep_alive_;
  std::map<std::tuple<const zog::text::FontData*, std::uint32_t, std::uint16_t, float>, Raster> rasters_;
  std::map<RunKey, std::vector<zog::draw::ShapedGlyph>> runs_;
};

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
    const zog::draw::PaintColor colour = scaled(run_colour(*text), draw.opacity);
    const zog::draw::Vec2 origin = text->transform.apply(text->run.origin);
    zog::draw::GpuTextRun run;
    run.z = static_cast<float>(draw.z);
    run.clip = draw.clip;
    for (const zog::draw::ShapedGlyph& glyph : shaper.get_or_shape(key, provider)) {
      if (!glyph.bitmap) continue;
      auto& mask = masks[glyph.bitmap];
      if (!mask) mask = coverage_mask(*glyph.bitmap);
      // The glyph's top-left on the device pixel grid, so its texels are not resampled.
      const float x = std::round(origin.x * s + glyph.offset_x) / s;
      const float y = std::round(origin.y * s + glyph.offset_y) / s;
      run.glyphs.push_back({mask, x, y, colour});
    }
    if (!run.glyphs.empty()) runs.push_back(std::move(run));
  }
  // The text pass batches runs itself; what matters here is the recorded order within one z.
  return runs;
}

std::shared_ptr<zog::draw::TextRunShaper> make_raster_run_shaper() { return std::make_shared<RasterRunShaper>(); }

}  // namespace morva::scene
