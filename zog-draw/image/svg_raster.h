// SVG documents to pixels, through librsvg on cairo: pages' SVG images (`rasterize_svg_bytes`) and the renderer's
// icons (svg_icons.h) both parse and render here. Also the text recolouring that icons are drawn with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zog::draw {

// A parsed SVG document. Rendering it does not change it; one document is used by one thread at a time.
class SvgDocument {
 public:
  // Parses `bytes`, the document at `document_path` when it has one: its relative references (images) then
  // resolve in that file's folder. None when the bytes are not an SVG document.
  [[nodiscard]] static std::optional<SvgDocument> parse(std::span<const std::uint8_t> bytes,
                                                        const std::filesystem::path& document_path = {});

  // The document's size in CSS pixels: its width and height, else its view box's, else 100 x 100.
  [[nodiscard]] float width() const { return width_; }
  [[nodiscard]] float height() const { return height_; }

  // Premultiplied RGBA8 rows of a transparent width x height canvas with the document drawn under a scale of
  // (scale_x, scale_y); none when the canvas cannot be made or the document fails to render.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> render(std::uint32_t width, std::uint32_t height,
                                                                double scale_x, double scale_y) const;

 private:
  std::shared_ptr<void> handle_;
  float width_ = 0;
  float height_ = 0;
};

// A document length as whole pixels: rounded, anything below 1 (NaN included) raised to 1, saturating at the
// 32-bit limit.
[[nodiscard]] std::uint32_t svg_pixel_length(double length);

// A rendered SVG image: premultiplied RGBA8 rows.
struct SvgRaster {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Largest canvas an SVG image may ask for: each side and the pixel count.
inline constexpr std::uint32_t kMaxSvgRasterSide = 8192;
inline constexpr std::uint64_t kMaxSvgRasterPixels = 4'194'304;

// Renders `bytes` at `target` (width, height) when given, else at the document's own size, stretched to it without
// keeping the aspect ratio. None for bytes that are not SVG, or a size with a side of 0 or above 8192, or more
// than 4,194,304 pixels.
[[nodiscard]] std::optional<SvgRaster> rasterize_svg_bytes(
    std::span<const std::uint8_t> bytes,
    std::optional<std::pair<std::uint32_t, std::uint32_t>> target = std::nullopt);

// What an icon's markup is recoloured with: colours as packed 8-bit sRGB RGBA (red in the low byte; alpha is not
// written), a stroke width in pixels.
struct SvgRecolor {
  std::optional<std::uint32_t> fill;
  std::optional<std::uint32_t> stroke;
  std::optional<float> stroke_width;
};

// The markup with its colours replaced by text substitution: `stroke="currentColor"` (either quote) takes the
// stroke colour; the root `<svg ` tag gains the fill colour when it has no fill, and every double-quoted fill
// except `none` takes it; every double-quoted stroke-width takes the width. None when the markup is not UTF-8.
[[nodiscard]] std::optional<std::string> recolor_svg(std::string_view markup, const SvgRecolor& colors);

}  // namespace zog::draw
