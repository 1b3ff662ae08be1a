/*
 * Keeps rasterised text runs in one locked map for the whole process and adjusts glyph coverage.
 * CachedRunShaper turns a painter's key into a request, gets the raster run through TextRunCache
 * and converts its glyphs to the painter's bitmaps. The coverage flag is tied to the map: changing
 * it alters what adjust_coverage returns, so set_coverage_flag also empties the cache.
 */
#include "zog-draw/text/text_run_cache.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "morva-base/locked.h"
#include "morva-base/siphash.h"

namespace zog::draw {
namespace {

// Floats are held as their bit patterns, which makes equality exact and consistent with the hash:
// a NaN size equals itself and can be found again, while 0.0 and -0.0 are separate keys.
struct RunKey {
  std::uint64_t text = 0;
  std::uint64_t family = 0;
  std::uint64_t provider = 0;
  std::uint64_t generation = 0;
  std::uint32_t size = 0;
  std::uint32_t logical_size = 0;
  std::uint32_t weight = 0;
  std::uint8_t style = 0;

  friend bool operator==(const RunKey&, const RunKey&) = default;
};

struct RunKeyHash {
  std::size_t operator()(const RunKey& key) const {
    // The text and family are already SipHash values; mixing the rest in keeps the map's hash cheap.
    std::uint64_t h = key.text ^ std::rotl(key.family, 17);
    for (const std::uint64_t v : {key.provider, key.generation,
                                  (std::uint64_t{key.size} << 32) | key.logical_size,
                                  (std::uint64_t{key.weight} << 8) | key.style}) {
      h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
  }
};

using RunMap = std::unordered_map<RunKey, std::shared_ptr<const RasterRun>, RunKeyHash>;

// Allocated once and never freed, so the map stays usable while other static objects are being
// destroyed at exit.
morva::base::Locked<RunMap>& run_map() {
  static auto* map = new morva::base::Locked<RunMap>();
  return *map;
}

std::atomic<bool> g_coverage_flag{false};

float srgb_decode(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

std::uint64_t text_run_hash(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 1);
  bytes.append(text);
  bytes.push_back(static_cast<char>(0xFF));
  return morva::base::siphash13(bytes);
}

std::shared_ptr<const RasterRun> TextRunCache::get_or_shape(const TextProvider& provider, const ShapeRunFn& shape,
                                                            const TextRunRequest& request) {
  const RunKey key{text_run_hash(request.text),
                   request.family ? text_run_hash(*request.family) : 0,
                   provider.serial(),
                   provider.font_generation(),
                   std::bit_cast<std::uint32_t>(request.size),
                   std::bit_cast<std::uint32_t>(request.logical_size),
                   std::bit_cast<std::uint32_t>(request.weight),
                   static_cast<std::uint8_t>(request.italic ? 1 : 0)};
  {
    auto map = run_map().lock();
    if (const auto it = map->find(key); it != map->end()) return it->second;
  }
  auto shaped = std::make_shared<const RasterRun>(shape(provider, request));
  auto map = run_map().lock();
  if (const auto it = map->find(key); it != map->end()) return it->second;
  // Clearing before the insertion keeps the new run in the map. Callers that hold earlier runs are
  // unaffected, since the map drops only its own references.
  if (map->size() >= kClearAt) map->clear();
  map->emplace(key, shaped);
  return shaped;
}

// The cache holds the raster runs, not the converted glyphs, so a hit still builds new bitmaps
// here. The request's colour and fill_word stay at their defaults; neither is part of RunKey.
ShapedRun CachedRunShaper::get_or_shape(const TextRunKey& key, const TextProvider& provider) {
  TextRunRequest request;
  request.text = key.text;
  request.family = key.family;
  request.size = key.device_size;
  request.logical_size = key.logical_size;
  request.weight = key.weight;
  // Any non-zero style asks for italic, so all such styles share one cached run.
  request.italic = key.style != 0;
  const std::shared_ptr<const RasterRun> run = TextRunCache::get_or_shape(provider, rasterize_run, request);
  std::vector<ShapedGlyph> glyphs;
  glyphs.reserve(run->size());
  for (const RasterGlyph& glyph : *run) {
    auto bitmap = std::make_shared<GlyphBitmap>();
    bitmap->width = glyph.bitmap.width;
    bitmap->height = glyph.bitmap.height;
    if (glyph.bitmap.kind == GlyphRaster::Kind::Color) {
      bitmap->format = GlyphFormat::Color;
      bitmap->pixels = glyph.bitmap.data;
    } else {
      bitmap->pixels.reserve(glyph.bitmap.data.size() / 4);
      // Masks have four bytes a pixel; starting at 1 and stepping by 4 takes the second byte of
      // each.
      for (std::size_t i = 1; i < glyph.bitmap.data.size(); i += 4) bitmap->pixels.push_back(glyph.bitmap.data[i]);
    }
    glyphs.push_back({std::move(bitmap), glyph.x, glyph.y});
  }
  return std::make_shared<const std::vector<ShapedGlyph>>(std::move(glyphs));
}

std::size_t TextRunCache::size() { return run_map().lock()->size(); }

void clear_text_run_cache() { run_map().lock()->clear(); }

bool set_coverage_flag(bool flag) {
  const bool changed = g_coverage_flag.exchange(flag) != flag;
  if (changed) clear_text_run_cache();
  return changed;
}

bool coverage_flag() { return g_coverage_flag.load(); }

float adjust_coverage(float x) {
  // std::clamp passes NaN through, so it has to be replaced first.
  if (std::isnan(x)) x = 0;
  x = std::clamp(x, 0.0f, 1.0f);
  if (x == 0.0f || x == 1.0f || coverage_flag()) return x;
  return 1.0f - srgb_decode(1.0f - x);
}

std::uint8_t adjust_coverage_8(std::uint8_t c) {
  // Adding 0.5 makes the truncating cast round to nearest: with the flag unset, 128 becomes about
  // 200.9, then 201. For 255 the sum is 255.5, which the clamp brings back to 255.
  const float y = adjust_coverage(static_cast<float>(c) / 255.0f) * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(std::clamp(y, 0.0f, 255.0f));
}

}  // namespace zog::draw
