/*
 * Draws an SVG icon into a texture on the calling thread and keeps it for later frames. rasterize
 * builds a key from the path, file stamp, scale and style, and answers from entries_ when it can.
 * Otherwise the markup passes through icon_bytes, recolor_svg when a style sets something,
 * SvgDocument and encode_icon_texels before it is uploaded. used_ and recency_ change together
 * with entries_, and decide what leaves once the budget is exceeded.
 */
#include "zog-draw/image/svg_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

#include "morva-base/text.h"
#include "zog-draw/gpu/resource_pool.h"
#include "zog-draw/gpu/surface_config.h"
#include "zog-draw/image/icon_sources.h"
#include "zog-draw/image/svg_raster.h"

namespace zog::draw {

namespace {

std::optional<std::uint32_t> packed(const std::optional<PaintColor>& color) {
  if (!color) return std::nullopt;
  return paint_color_to_rgba8(*color);
}

// Rounds to the nearest whole number, 23.6 to 24. The negated test also sends NaN to 0, which
// rasterize then refuses as a size, and large values are capped because converting them would be
// undefined.
std::uint32_t saturating_round(double value) {
  if (!(value >= 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(std::lround(value));
}

// The icon's markup: a readable file wins over a built-in icon of the same name.
std::optional<std::vector<std::uint8_t>> icon_bytes(std::string_view path) {
  std::error_code error;
  const bool has_metadata = std::filesystem::exists(std::filesystem::path(path), error) && !error;
  if (!has_metadata) {
    // The provider is asked only when no file exists at the path. If it has nothing either, the
    // read below fails and gives none.
    if (const AssetProvider* provider = asset_provider()) {
      if (auto bytes = (*provider)(path)) return bytes;
    }
  }
  auto bytes = morva::base::read_file_bytes(std::string(path));
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// One linear channel as an sRGB-encoded byte.
std::uint8_t encode_linear(float linear) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(linear_to_srgb(linear) * 255.0f), 0L, 255L));
}

}  // namespace

std::size_t SvgIconKeyHash::operator()(const SvgIconKey& key) const {
  std::size_t hash = std::hash<std::string>{}(key.path);
  const auto mix = [&](std::uint64_t value) { hash = hash * 1099511628211ULL ^ std::hash<std::uint64_t>{}(value); };
  if (key.stamp) {
    mix(key.stamp->first);
    mix(key.stamp->second);
  }
  mix(std::hash<float>{}(key.scale));
  if (key.stroke_width) mix(std::hash<float>{}(*key.stroke_width));
  if (key.fill) mix(*key.fill);
  // Shifted so that a key with only a fill and a key with only a stroke of the same colour do not
  // hash alike.
  if (key.stroke) mix(std::uint64_t{*key.stroke} << 1);
  return hash;
}

SvgIconKey svg_icon_key(std::string_view path, float scale, const std::optional<SvgStyle>& style) {
  SvgIconKey key{std::string(path), file_stamp(std::filesystem::path(path)), scale};
  // A style with no field set gives the same key as no style at all; rasterize leaves the markup
  // unchanged in both cases, so they can share a texture.
  if (style) {
    key.stroke_width = style->stroke_width;
    key.fill = packed(style->fill);
    key.stroke = packed(style->stroke);
  }
  return key;
}

void encode_icon_texels(std::span<std::uint8_t> rgba) {
  for (std::size_t at = 0; at + 4 <= rgba.size(); at += 4) {
    std::uint8_t* p = rgba.data() + at;
    const std::uint32_t alpha = p[3];
    // Opaque and empty texels encode to themselves; only the partly covered ones need the arithmetic.
    if (alpha == 255 || alpha == 0) {
      if (alpha == 0) p[0] = p[1] = p[2] = 0;
      continue;
    }
    std::array<std::uint32_t, 3> straight{};
    for (std::size_t c = 0; c < 3; ++c) {
      // Undoes the premultiplication, with 0.5 added so that the truncating cast rounds: a channel
      // of 40 under alpha 200 gives 51.5 and becomes 51. The clamp catches a channel larger than
      // its alpha.
      const double value = p[c] / (alpha / 255.0) + 0.5;
      straight[c] = static_cast<std::uint32_t>(std::clamp(value, 0.0, 255.0));
    }
    const PaintColor linear =
        srgba8_to_linear_premul(straight[0] | straight[1] << 8 | straight[2] << 16 | alpha << 24);
    p[0] = encode_linear(linear.r);
    p[1] = encode_linear(linear.g);
    p[2] = encode_linear(linear.b);
  }
}

SvgIconCache::SvgIconCache(WGPUDevice device, std::uint32_t max_dimension, std::uint64_t budget)
    : device_(device),
      max_dimension_(max_dimension != 0 ? max_dimension : device_max_texture_dimension(device)),
      budget_(budget) {}

std::optional<ImageView> SvgIconCache::rasterize(std::string_view path, float scale,
                                                 const std::optional<SvgStyle>& style, WGPUQueue queue) {
  // Written as a negation to refuse NaN as well. A NaN scale never equals itself, so its key could
  // not be found again.
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
  const SvgIconKey key = svg_icon_key(path, scale, style);
  if (const auto hit = entries_.find(key); hit != entries_.end()) {
    hit->second.use = ++uses_;
    std::erase(recency_, key);
    recency_.push_back(key);
    const Entry& entry = hit->second;
    return ImageView{default_view(entry.texture->get()), entry.texture, entry.width, entry.height};
  }

  // Nothing is stored on the failing paths from here on, so a later call for the same icon tries
  // again.
  auto bytes = icon_bytes(path);
  if (!bytes) return std::nullopt;
  if (style && (style->fill || style->stroke || style->stroke_width)) {
    const std::string_view markup(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto recolored = recolor_svg(markup, {key.fill, key.stroke, style->stroke_width});
    if (!recolored) return std::nullopt;
    bytes->assign(recolored->begin(), recolored->end());
  }
  const auto document = SvgDocument::parse(*bytes, std::filesystem::path(path));
  if (!document) return std::nullopt;
  // The document length is rounded before scaling: 24.4 becomes 24, and at scale 1.5 the icon is
  // 36 pixels wide. A length of 1 at scale 0.25 rounds to 0 and is refused below.
  const std::uint32_t width = saturating_round(double(svg_pixel_length(document->width())) * scale);
  const std::uint32_t height = saturating_round(double(svg_pixel_length(document->height())) * scale);
  if (width < 1 || height < 1 || width > max_dimension_ || height > max_dimension_ || device_ == nullptr) {
    return std::nullopt;
  }
  auto pixels = document->render(width, height, scale, scale);
  if (!pixels) return std::nullopt;
  encode_icon_texels(*pixels);
  auto texture = std::make_shared<const GpuTexture>(
      create_texture(device_, "svg-raster",
                     {WGPUTextureFormat_RGBA8UnormSrgb, width, height,
                      WGPUTextureUsage_CopyDst | WGPUTextureUsage_TextureBinding}));
  write_texture_rgba(queue, *pixels, texture->get(), width * 4, width, height);

  const std::uint64_t size = std::uint64_t{width} * height * 4;
  // The lookup above missed, so no old entry is replaced here and adding the full size keeps used_
  // exact.
  entries_.insert_or_assign(key, Entry{texture, ++uses_, size, width, height});
  used_ += size;
  recency_.push_back(key);
  // An icon larger than the whole budget pushes out every entry and then itself. The view returned
  // below still holds the texture.
  while (used_ > budget_ && !recency_.empty()) {
    const SvgIconKey oldest = std::move(recency_.front());
    recency_.pop_front();
    if (const auto found = entries_.find(oldest); found != entries_.end()) {
      used_ -= std::min(used_, found->second.bytes);
      entries_.erase(found);
    }
  }
  return ImageView{default_view(texture->get()), texture, width, height};
}

}  // namespace zog::draw
