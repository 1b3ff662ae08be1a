#include "morva-scene/paint/glyph_runs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unicode/ubidi.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "morva-base/error.h"
#include "morva-base/locked.h"
#include "morva-base/utf8.h"
#include "zog-draw/text/glyph_raster.h"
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

// One glyph of one face at one size, one set of variation values and one shift (quarters of a pixel).
struct RasterKey {
  FT_Face face = nullptr;
  std::uint32_t glyph = 0;
  std::uint32_t size_bits = 0;
  std::uint64_t settings = 0;
  std::uint32_t quarter = 0;
  friend bool operator==(const RasterKey&, const RasterKey&) = default;
};
struct RasterKeyHash {
  std::size_t operator()(const RasterKey& key) const {
    std::size_t h = std::hash<const void*>{}(key.face);
    const auto mix = [&](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix((std::uint64_t{key.glyph} << 32) | key.size_bits);
    mix(key.settings);
    mix(key.quarter);
    return h;
  }
};

// The glyphs rasterised so far, shared by every run that uses them; emptied whole when full, which keeps memory
// flat without tracking use. Taken inside the FreeType face lock, never the other way round.
struct RasterTable {
  static constexpr std::size_t kRasterLimit = 16384;
  std::unordered_map<RasterKey, Raster, RasterKeyHash> rasters;
};

base::Locked<RasterTable>& raster_table() {
  static auto* table = new base::Locked<RasterTable>();
  return *table;
}

// The pen shifts a glyph is rasterised at: whole, a quarter, a half and three quarters of a pixel.
constexpr std::array<float, 4> kQuarterShifts{0.0f, 0.25f, 0.5f, 0.75f};

// A glyph's grayscale coverage, or a colour glyph's pixels (emoji), as a raster; no bitmap for a glyph without ink.
Raster raster_from(std::optional<zog::draw::GlyphImage> image) {
  Raster raster;
  if (!image || image->content == zog::draw::GlyphImage::Content::SubpixelMask) return raster;
  auto bitmap = std::make_shared<zog::draw::GlyphBitmap>();
  if (image->content == zog::draw::GlyphImage::Content::Color) bitmap->format = zog::draw::GlyphFormat::Color;
  bitmap->width = image->width;
  bitmap->height = image->height;
  bitmap->pixels = std::move(image->data);
  raster.bitmap = std::move(bitmap);
  raster.left = image->left;
  raster.top = image->top;
  return raster;
}

// A stretch of the text in one direction, as a byte range.
struct DirectionRun {
  std::size_t start = 0;
  std::size_t end = 0;
  bool right_to_left = false;
};

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

}  // namespace

bool may_hold_right_to_left(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0xD6; });
}

namespace {

// The text's stretches of one direction in visual order (the Unicode bidi algorithm), so a word of Hebrew inside
// English, or English inside Hebrew, is shaped in its own direction rather than in that of the whole run. A run
// does not carry its paragraph's direction, so the base direction is that of its first strong character (as for
// dir=auto); the line layout has already ordered the runs of a line among themselves.
std::vector<DirectionRun> visual_direction_runs(std::string_view text) {
  if (!may_hold_right_to_left(text)) return {{0, text.size(), false}};
  std::u16string units;
  std::vector<std::size_t> byte_of;  // the byte offset of each UTF-16 unit, then the text's end
  for (std::size_t at = 0; at < text.size();) {
    const base::Utf8Char c = base::decode_utf8_at(text, at);
    if (c.code_point < 0x10000) {
      units.push_back(static_cast<char16_t>(c.code_point));
      byte_of.push_back(at);
    } else {
      units.push_back(static_cast<char16_t>(U16_LEAD(c.code_point)));
      units.push_back(static_cast<char16_t>(U16_TRAIL(c.code_point)));
      byte_of.insert(byte_of.end(), {at, at});
    }
    at += c.length;
  }
  byte_of.push_back(text.size());
  UErrorCode status = U_ZERO_ERROR;
  const auto length = static_cast<std::int32_t>(units.size());
  const std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(length, 0, &status));
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(units.data()), length, UBIDI_DEFAULT_LTR, nullptr,
                &status);
  const std::int32_t count = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status)) return {{0, text.size(), false}};
  std::vector<DirectionRun> runs;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t start = 0;
    std::int32_t run_length = 0;
    const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &run_length);
    runs.push_back({byte_of[static_cast<std::size_t>(start)], byte_of[static_cast<std::size_t>(start + run_length)],
                    direction == UBIDI_RTL});
  }
  return runs;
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
  // Each stretch of one direction is shaped on its own, in visual order; within a right-to-left stretch the
  // pieces of different faces go from its logical end to its start.
  const std::vector<zog::draw::FontRun> pieces = system->split_font_runs(request, primary);
  std::vector<zog::draw::FontRun> visual;
  for (const DirectionRun& direction : visual_direction_runs(request.text)) {
    const std::size_t first = visual.size();
    for (const zog::draw::FontRun& piece : pieces) {
      const std::size_t start = std::max(piece.start, direction.start);
      const std::size_t end = std::min(piece.end, direction.end);
      if (start >= end) continue;
      zog::draw::FontRun part = piece;
      part.start = start;
      part.end = end;
      visual.push_back(std::move(part));
    }
    if (direction.right_to_left) std::reverse(visual.begin() + static_cast<std::ptrdiff_t>(first), visual.end());
  }
  for (const zog::draw::FontRun& piece : visual) {
    const std::string_view slice = std::string_view(request.text).substr(piece.start, piece.end - piece.start);
    if (slice.empty()) continue;
    const zog::text::LayoutRun run = zog::text::shape_text(slice, piece.start, piece.end, piece.face, size, settings);
    zog::draw::with_sized_face(piece.face, size, settings, [&](FT_Face face) {
      if (face == nullptr) return;
      // Each glyph is rasterised at four pen positions a quarter of a pixel apart, so wherever the run is drawn
      // the glyph keeps its place between pixels (within an eighth) instead of jumping to a whole pixel.
      auto table = raster_table().lock();
      const auto raster_of = [&](std::uint32_t glyph, std::uint32_t quarter) -> Raster {
        const auto key = [&](std::uint32_t q) {
          return RasterKey{face, glyph, std::bit_cast<std::uint32_t>(size), settings_hash, q};
        };
        // Returned by value: a later lookup may empty the table, but the shared rasters live on in the glyph.
        if (const auto found = table->rasters.find(key(quarter)); found != table->rasters.end()) return found->second;
        // A glyph met for the first time gets its four rasters from one load of its outline.
        std::vector<std::optional<zog::draw::GlyphImage>> images =
            zog::draw::render_shifted_glyph_images(face, glyph, kQuarterShifts, size);
        if (table->rasters.size() + images.size() > RasterTable::kRasterLimit) table->rasters.clear();
        for (std::uint32_t q = 0; q < images.size(); ++q) {
          table->rasters.insert_or_assign(key(q), raster_from(std::move(images[q])));
        }
        return table->rasters.at(key(quarter));
      };
      for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
        const auto [x, y] = g < run.positions.size() ? run.positions[g] : std::pair<float, float>{0.0f, 0.0f};
        const float origin = pen + x;
        zog::draw::ShapedGlyph glyph;
        const Raster whole = raster_of(run.glyphs[g], 0);
        glyph.bitmap = whole.bitmap;
        glyph.offset_x = origin + static_cast<float>(whole.left);
        glyph.offset_y = y - static_cast<float>(whole.top);
        glyph.pen_x = origin;
        if (whole.bitmap) {
          for (std::uint32_t quarter = 1; quarter <= 3; ++quarter) {
            const Raster shifted = raster_of(run.glyphs[g], quarter);
            glyph.shifted[quarter - 1] = {shifted.bitmap, origin + static_cast<float>(shifted.left)};
          }
        }
        glyphs.push_back(std::move(glyph));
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
  base::Locked<std::unordered_map<Key, zog::draw::ShapedRun, KeyHash>> runs;
};

GlyphRunShaper::GlyphRunShaper() : cache_(std::make_shared<Cache>()) {}

zog::draw::ShapedRun GlyphRunShaper::get_or_shape(const zog::draw::TextRunKey& key,
                                                  const zog::draw::TextProvider& provider) {
  Cache::Key cache_key{key.text,
                       key.family,
                       std::bit_cast<std::uint32_t>(key.device_size),
                       std::bit_cast<std::uint32_t>(key.weight),
                       key.style,
                       provider.serial(),
                       provider.font_generation()};
  // Under the lock only the shared run's count changes hands; its glyphs and their bitmaps are never copied.
  zog::draw::ShapedRun found = cache_->runs.with([&](auto& runs) -> zog::draw::ShapedRun {
    const auto it = runs.find(cache_key);
    return it == runs.end() ? nullptr : it->second;
  });
  if (found) return found;
  auto glyphs = std::make_shared<const std::vector<zog::draw::ShapedGlyph>>(shape_and_rasterize(provider, key));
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
