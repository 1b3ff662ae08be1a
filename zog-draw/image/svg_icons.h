// SVG icons as GPU textures: read (from the file, else from the asset provider), recoloured by their style,
// rendered at a scale and kept in a cache bounded by bytes, least recently used leaving first. Used on the UI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/geometry/computations.h"
#include "zog-draw/gpu/gpu_object.h"
#include "zog-draw/image/image_cache.h"

namespace zog::draw {

// What an icon's texture depends on. Colours are packed 8-bit sRGB, so colours that round to the same bytes share
// an entry.
struct SvgIconKey {
  std::string path;
  std::optional<FileStamp> stamp;
  float scale = 1;
  std::optional<float> stroke_width;
  std::optional<std::uint32_t> fill;
  std::optional<std::uint32_t> stroke;
  friend bool operator==(const SvgIconKey&, const SvgIconKey&) = default;
};

struct SvgIconKeyHash {
  std::size_t operator()(const SvgIconKey& key) const;
};

[[nodiscard]] SvgIconKey svg_icon_key(std::string_view path, float scale, const std::optional<SvgStyle>& style);

// Premultiplied RGBA8 (as an SVG renderer gives it) to the icon texture's texels: premultiplied in linear light,
// then sRGB-encoded, alpha kept. Sampling the sRGB texture then gives the premultiplied linear colour the image
// program expects.
void encode_icon_texels(std::span<std::uint8_t> rgba);

class SvgIconCache {
 public:
  static constexpr std::uint64_t kDefaultBudget = 134'217'728;

  // `max_dimension` 0 reads the device's largest 2D texture side.
  explicit SvgIconCache(WGPUDevice device, std::uint32_t max_dimension = 0, std::uint64_t budget = kDefaultBudget);

  // The icon at `path` rendered at `scale` device pixels per document pixel, in `style`: a view of its texture and
  // its pixel size. None for a scale that is not positive and finite, a file that cannot be read (nor supplied by
  // the asset provider), markup that is not UTF-8 when a style is given, markup that does not parse, or a size
  // beyond the largest texture.
  [[nodiscard]] std::optional<ImageView> rasterize(std::string_view path, float scale,
                                                   const std::optional<SvgStyle>& style, WGPUQueue queue);

  [[nodiscard]] bool contains(const SvgIconKey& key) const { return entries_.contains(key); }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] std::uint64_t used() const { return used_; }

 private:
  struct Entry {
    SharedTexture texture;
    std::uint64_t use = 0;
    std::uint64_t bytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };

  WGPUDevice device_;
  std::uint32_t max_dimension_;
  std::uint64_t budget_;
  std::uint64_t uses_ = 0;
  std::uint64_t used_ = 0;
  std::unordered_map<SvgIconKey, Entry, SvgIconKeyHash> entries_;
  std::deque<SvgIconKey> recency_;  // least recent first
};

}  // namespace zog::draw
