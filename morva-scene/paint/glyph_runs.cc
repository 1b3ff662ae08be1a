#include "morva-scene/paint/glyph_runs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "morva-base/error.h"
#include "morva-base/locked.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/shaping/shape.h"

namespace morva::scene {
namespace {

// A glyph's raster and where it sits from its pen position (FreeType's bitmap left and top).
struct Raster {
  std::shared_ptr<const zog::draw::GlyphBitmap> bitmap;
  FT_Int left = 0;
  FT_Int top = 0;
};

// One glyph of one face at one size and one set of variation values.
struct RasterKey {
  FT_Face face = nullptr;
  std::uint32_t glyph = 0;
  std::uint32_t size_bits = 0;
  std::uint64_t settings = 0;
  friend bool operator==(const RasterKey&, const RasterKey&) = default;
};
struct RasterKeyHash {
  std::size_t operator()(const RasterKey& key) const {
    std::size_t h = std::hash<const void*>{}(key.face);
    const auto mix = [&](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix((std::uint64_t{key.glyph} << 32) | key.size_bits);
    mix(key.settings);
    return h;
  }
};

// FreeType faces opened from the provider's font bytes, kept for the process (one per font file in use), and
// the glyphs rasterised with them, shared by every run that uses them. The library and its faces are not safe
// for concurrent use: every rasterisation holds the lock.
struct FaceTable {
  FT_Library library = nullptr;
  // The bytes are held so that FreeType's view of them stays valid.
  std::map<std::pair<const zog::text::FontData*, std::uint32_t>,
           std::pair<std::shared_ptr<const zog::text::FontData>, FT_Face>>
      faces;
  // Emptied whole when full, which keeps memory flat without tracking use.
  static constexpr std::size_t kRasterLimit = 16384;
  std::unordered_map<RasterKey, Raster, RasterKeyHash> rasters;

  FaceTable() {
    if (FT_Init_FreeType(&library) != 0) base::invariant_failed("FreeType could not be initialised");
  }

  FT_Face face_for(const zog::text::FontFace& font) {
    const std::shared_ptr<const zog::text::FontData>& data = font.data();
    const auto key = std::make_pair(data.get(), font.face_index());
    if (const auto it = faces.find(key); it != faces.end()) return it->second.second;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data->data(), static_cast<FT_Long>(data->size()),
                           static_cast<FT_Long>(font.face_index()), &face) != 0) {
      face = nullptr;
    }
    faces.emplace(key, std::make_pair(data, face));
    return face;
  }
};

base::Locked<FaceTable>& face_table() {
  static auto* table = new base::Locked<FaceTable>();
  return *table;
}

// Sets the face's variation axes that the run names (weight, optical size, italic, slant) to their values
// within the axis ranges; the others keep their defaults.
void apply_variations(FT_Library library, FT_Face face, std::span<const zog::text::VariationSetting> settings) {
  if (!FT_HAS_MULTIPLE_MASTERS(face)) return;
  FT_MM_Var* axes = nullptr;
  if (FT_Get_MM_Var(face, &axes) != 0) return;
  std::vector<FT_Fixed> coords(axes->num_axis);
  for (FT_UInt i = 0; i < axes->num_axis; ++i) {
    const FT_Var_Axis& axis = axes->axis[i];
    coords[i] = axis.def;
    for (const zog::text::VariationSetting& setting : settings) {
      const FT_ULong tag = FT_MAKE_TAG(setting.tag[0], setting.tag[1], setting.tag[2], setting.tag[3]);
      if (tag != axis.tag) continue;
      const auto value = static_cast<FT_Fixed>(std::lround(double{setting.value} * 65536.0));
      coords[i] = std::clamp(value, axis.minimum, axis.maximum);
    }
  }
  (void)FT_Set_Var_Design_Coordinates(face, axes->num_axis, coords.data());
  (void)FT_Done_MM_Var(library, axes);
}

// The glyph's grayscale coverage, unhinted, at the face's current size; none for a glyph without ink.
std::shared_ptr<const zog::draw::GlyphBitmap> rasterize_glyph(FT_Face face, FT_UInt glyph, FT_Int* left,
                                                              FT_Int* top) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0) return nullptr;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return nullptr;
  const FT_Bitmap& source = face->glyph->bitmap;
  if (source.width == 0 || source.rows == 0 || source.pixel_mode != FT_PIXEL_MODE_GRAY) return nullptr;
  auto bitmap = std::make_shared<zog::draw::GlyphBitmap>();
  bitmap->width = source.width;
  bitmap->height = source.rows;
  bitmap->pixels.resize(std::size_t{source.width} * source.rows);
  for (unsigned row = 0; row < source.rows; ++row) {
    const unsigned char* line = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
    std::copy_n(line, source.width, bitmap->pixels.data() + std::size_t{row} * source.width);
  }
  *left = face->glyph->bitmap_left;
  *top = face->glyph->bitmap_top;
  return bitmap;
}

zog::draw::TextRunRequest request_for(const zog::draw::TextRunKey& key) {
  zog::draw::TextRunRequest request;
  request.text = key.text;
  request.family = key.family;
  request.size = key.device_size;
  request.logical_size = key.logical_size;
  request.weight = key.weight;
  request.italic = key.style != 0;
  return request;
}

}  // namespace

std::vector<zog::draw::ShapedGlyph> shape_and_rasterize(const zog::draw::TextProvider& provider,
                                                        const zog::draw::TextRunKey& key) {
  std::vector<zog::draw::ShapedGlyph> glyphs;
  // Rasterising needs the faces the run is shaped with, which only the system provider exposes.
  const auto* system = dynamic_cast<const zog::draw::SystemTextProvider*>(&provider);
  if (system == nullptr || key.text.empty()) return glyphs;
  const zog::draw::TextRunRequest request = request_for(key);
  // Shaped as the provider measures the run, so the glyphs land where the layout's widths say.
  const zog::text::FontFace primary = system->resolve_family(request);
  const float weight = std::isnan(request.weight) ? 400.0f : std::clamp(request.weight, 100.0f, 900.0f);
  const std::vector<zog::text::VariationSetting> settings =
      zog::draw::font_variation_settings(weight, request, request.italic);
  const float size = std::max(request.size, 1.0f);
  std::uint64_t settings_hash = 0;
  for (const zog::text::VariationSetting& setting : settings) {
    settings_hash = settings_hash * 1000003u + std::bit_cast<std::uint32_t>(setting.value);
  }
  float pen = 0.0f;
  for (const zog::draw::FontRun& piece : system->split_font_runs(request, primary)) {
    const std::string_view slice = std::string_view(request.text).substr(piece.start, piece.end - piece.start);
    if (slice.empty()) continue;
    const zog::text::LayoutRun run = zog::text::shape_text(slice, piece.start, piece.end, piece.face, size, settings);
    face_table().with([&](FaceTable& table) {
      FT_Face face = table.face_for(piece.face);
      if (face == nullptr) return;
      // Glyphs are rasterised at whole-pixel origins, so one raster serves the glyph wherever it is drawn.
      bool sized = false;
      bool usable = true;
      for (std::size_t g = 0; g < run.glyphs.size() && usable; ++g) {
        const RasterKey key{face, run.glyphs[g], std::bit_cast<std::uint32_t>(size), settings_hash};
        auto found = table.rasters.find(key);
        if (found == table.rasters.end()) {
          if (!sized) {
            apply_variations(table.library, face, settings);
            // At 72 dots per inch a size in points is a size in pixels.
            usable = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72) == 0;
            sized = true;
            if (!usable) break;
          }
          Raster raster;
          raster.bitmap = rasterize_glyph(face, run.glyphs[g], &raster.left, &raster.top);
          if (table.rasters.size() >= FaceTable::kRasterLimit) table.rasters.clear();
          found = table.rasters.emplace(key, std::move(raster)).first;
        }
        const Raster& raster = found->second;
        const auto [x, y] = g < run.positions.size() ? run.positions[g] : std::pair<float, float>{0.0f, 0.0f};
        glyphs.push_back(
            {raster.bitmap, pen + x + static_cast<float>(raster.left), y - static_cast<float>(raster.top)});
      }
    });
    pen += run.width;
  }
  return glyphs;
}

struct GlyphRunShaper::Cache {
  struct Key {
    std::string text;
    std::optional<std::string> family;
    std::uint32_t size_bits = 0;
    std::uint32_t weight_bits = 0;
    std::uint8_t style = 0;
    std::uint64_t provider = 0;
    std::uint64_t generation = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      std::size_t h = std::hash<std::string>{}(key.text);
      const auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
      mix(key.family ? std::hash<std::string>{}(*key.family) : 0);
      mix((std::size_t{key.size_bits} << 32) | key.weight_bits);
      mix(key.style);
      mix(key.provider);
      mix(key.generation);
      return h;
    }
  };
  // Enough for every run of a large page; emptied whole beyond it, which keeps memory flat without tracking use.
  static constexpr std::size_t kLimit = 4096;
  base::Locked<std::unordered_map<Key, std::vector<zog::draw::ShapedGlyph>, KeyHash>> runs;
};

GlyphRunShaper::GlyphRunShaper() : cache_(std::make_shared<Cache>()) {}

std::vector<zog::draw::ShapedGlyph> GlyphRunShaper::get_or_shape(const zog::draw::TextRunKey& key,
                                                                 const zog::draw::TextProvider& provider) {
  Cache::Key cache_key{key.text,
                       key.family,
                       std::bit_cast<std::uint32_t>(key.device_size),
                       std::bit_cast<std::uint32_t>(key.weight),
                       key.style,
                       provider.serial(),
                       provider.font_generation()};
  const auto found = cache_->runs.with([&](auto& runs) -> std::optional<std::vector<zog::draw::ShapedGlyph>> {
    const auto it = runs.find(cache_key);
    if (it == runs.end()) return std::nullopt;
    return it->second;
  });
  if (found) return *found;
  std::vector<zog::draw::ShapedGlyph> glyphs = shape_and_rasterize(provider, key);
  cache_->runs.with([&](auto& runs) {
    if (runs.size() >= Cache::kLimit && !runs.contains(cache_key)) runs.clear();
    runs.insert_or_assign(std::move(cache_key), glyphs);
  });
  return glyphs;
}

std::size_t GlyphRunShaper::cached_runs() const {
  return cache_->runs.with([](const auto& runs) { return runs.size(); });
}

std::shared_ptr<const zog::draw::GlyphMask> glyph_mask(const zog::draw::GlyphBitmap& bitmap) {
  auto rgba = std::make_shared<zog::draw::GlyphMask>();
  rgba->width = bitmap.width;
  rgba->height = bitmap.height;
  const std::size_t pixels = std::size_t{bitmap.width} * bitmap.height;
  if (bitmap.format == zog::draw::GlyphFormat::Color) {
    const auto bytes = static_cast<std::ptrdiff_t>(std::min(pixels * 4, bitmap.pixels.size()));
    rgba->rgba.assign(bitmap.pixels.begin(), bitmap.pixels.begin() + bytes);
  } else {
    // Coverage in the colour channels with alpha 0: the text pipeline tints it with the run's colour.
    rgba->rgba.reserve(pixels * 4);
    for (std::size_t i = 0; i < pixels && i < bitmap.pixels.size(); ++i) {
      const std::uint8_t c = bitmap.pixels[i];
      rgba->rgba.insert(rgba->rgba.end(), {c, c, c, 0});
    }
  }
  rgba->rgba.resize(pixels * 4, 0);
  return rgba;
}

std::vector<zog::draw::GpuTextRun> gpu_text_runs(std::span<const zog::draw::GlyphRecord> glyphs) {
  std::vector<zog::draw::GpuTextRun> runs;
  // A bitmap drawn several times (shadow copies, repeated runs) is converted once.
  std::unordered_map<const zog::draw::GlyphBitmap*, std::shared_ptr<const zog::draw::GlyphMask>> masks;
  masks.reserve(256);
  for (const zog::draw::GlyphRecord& record : glyphs) {
    if (!record.bitmap || record.width == 0 || record.height == 0) continue;
    std::shared_ptr<const zog::draw::GlyphMask>& mask = masks[record.bitmap.get()];
    if (!mask) mask = glyph_mask(*record.bitmap);
    const float z = static_cast<float>(record.z);
    if (runs.empty() || runs.back().z != z) runs.push_back({{}, z, std::nullopt});
    runs.back().glyphs.push_back({mask, record.x, record.y, record.color});
  }
  return runs;
}

}  // namespace morva::scene
