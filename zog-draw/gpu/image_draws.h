// Turning a frame's image and texture commands into the unified pass's textured draws: images named by path,
// loaded through the image cache, and textures composited by key (retained layers, canvases, masks).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/pass_manager.h"
#include "zog-draw/image/image_cache.h"
#include "zog-draw/image/svg_icons.h"

namespace zog::draw {

// An image of the given size placed in `rect` by `mode`: 0 stretches to the rectangle; 1 fits inside it
// (contain), centred; any other value covers it, centred, overflowing it evenly.
[[nodiscard]] PaintRect fit_image_rect(const PaintRect& rect, float image_width, float image_height,
                                       std::uint8_t mode);

// The corners of a rectangle mapped through a transform: top-left, top-right, bottom-right, bottom-left.
[[nodiscard]] std::array<Vec2, 4> quad_corners(const Transform2D& transform, const PaintRect& rect);

// An image draw of `image` fitted into `rect` by `mode`, the part that a cover fit pushes past the rectangle cut
// away through the texture coordinates. None when nothing of it is visible.
[[nodiscard]] std::optional<TexturedDraw> fitted_image_draw(const ImageView& image, const PaintRect& rect,
                                                            std::uint8_t mode, const Transform2D& transform);

// Where a frame's image and icon draws get their textures. The views handed to draws are kept in `keep_alive`
// until the frame is submitted, so an eviction while the frame is collected cannot free one.
struct FrameImages {
  ImageCache& images;
  SvgIconCache& icons;
  WGPUQueue queue = nullptr;
  std::vector<ImageView>& keep_alive;
};

// The draw of an SVG icon placed in `rect` through `transform` at `scale` device pixels per logical pixel: the
// icon keeps its aspect ratio, fitted to the rectangle from its top-left corner, and is rendered at the device
// size it covers. None when the icon is unavailable or its size degenerate.
[[nodiscard]] std::optional<TexturedDraw> svg_icon_draw(FrameImages& sources, const std::filesystem::path& path,
                                                        const PaintRect& rect, const Transform2D& transform,
                                                        const std::optional<SvgStyle>& style, float scale);

// The draws of the list's layer draws, SVG icons, raster images and external textures (kinds 4, 17, 18 and 29),
// in the order of `sort_commands_by_z`, each with the clip and opacity in force where it was recorded. Images are
// looked up by their resolved path and loaded now; one that cannot be loaded, an icon that cannot be rendered and
// a texture key that names no texture draw nothing. `scale` is the device pixels per layout pixel of the frame.
[[nodiscard]] std::vector<TexturedDraw> collect_textured_draws(const DrawList& commands, float scale,
                                                               FrameImages& sources, const PassManager& textures);

// The list's backdrop filters (kind 28) as effect groups, in z order, each clipped by its own device clip and the
// clip in force where it was recorded.
[[nodiscard]] std::vector<EffectGroup> collect_backdrop_groups(const DrawList& commands);

}  // namespace zog::draw
