// Turning a frame's image and texture commands into the unified pass's textured draws: images named by path,
// loaded through the image cache, and textures composited by key (retained layers, canvases, masks).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/gpu/image_cache.h"
#include "zog-draw/gpu/pass_manager.h"

namespace zog::draw {

// An image of the given size placed in `rect` by `mode`: 0 stretches to the rectangle; 1 fits inside it
// (contain), centred; any other value covers it, centred, overflowing it evenly.
[[nodiscard]] PaintRect fit_image_rect(const PaintRect& rect, float image_width, float image_height,
                                       std::uint8_t mode);

// The corners of a rectangle mapped through a transform: top-left, top-right, bottom-right, bottom-left.
[[nodiscard]] std::array<Vec2, 4> quad_corners(const Transform2D& transform, const PaintRect& rect);

// Whether sampling the texture gives linear values (an sRGB or float format).
[[nodiscard]] bool samples_linear(WGPUTexture texture);

// An image draw of `image` fitted into `rect` by `mode`, the part that a cover fit pushes past the rectangle cut
// away through the texture coordinates. None when nothing of it is visible.
[[nodiscard]] std::optional<TexturedDraw> fitted_image_draw(const CachedImage& image, const PaintRect& rect,
                                                            std::uint8_t mode, const Transform2D& transform);

// The draws of the list's layer draws, raster images and external textures (kinds 4, 18 and 29), in the order of
// `sort_commands_by_z`, each with the clip and opacity in force where it was recorded. Images are looked up by
// their resolved path and loaded now; one that cannot be loaded, and a texture key that names no texture, draw
// nothing. `scale` is the device pixels per layout pixel of the frame.
[[nodiscard]] std::vector<TexturedDraw> collect_textured_draws(const DrawList& commands, float scale,
                                                               ImageCache& images, const PassManager& textures);

// The list's backdrop filters (kind 28) as effect groups, in z order, each clipped by its own device clip and the
// clip in force where it was recorded.
[[nodiscard]] std::vector<EffectGroup> collect_backdrop_groups(const DrawList& commands);

}  // namespace zog::draw
