// The canvas effects pipeline: draws that composite with another operation, cast a shadow or run filters go
// through a transparent layer larger than the canvas, filtered, shadowed and composited through the clips.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "zog-draw/canvas2d/raster/blend.h"
#include "zog-draw/canvas2d/raster/paint.h"
#include "zog-draw/canvas2d/records.h"
#include "zog-draw/geometry/canvas_bitmap.h"

namespace zog::draw::canvas2d {

inline constexpr std::string_view kQuotaExceeded = "QuotaExceededError";
inline constexpr double kMaxMargin = 8192;
inline constexpr std::uint64_t kMaxLayerSide = 16384;
inline constexpr std::uint64_t kLayerBudget = 268435456;

// The shadow colour is visible and either blurred or moved.
[[nodiscard]] bool has_visible_shadow(const Draw& draw);

// The margin (whole pixels on every side of the canvas) that the draw's shadow and filters can reach across; none
// past 8192.
[[nodiscard]] std::optional<std::uint32_t> effects_margin(const Draw& draw);

// Operations that change the canvas where the layer is transparent, so they work over the whole canvas.
[[nodiscard]] bool changes_uncovered_pixels(CompositeOp op);

// The Draw moved by (dx, dy): its path, its transform's translation and its paint's matrix.
[[nodiscard]] Draw moved_draw(const Draw& draw, double dx, double dy);

// The straight colour, as levels, of every pixel of the layer a draw paints: a solid paint's channels as bytes
// when no filter changes them; else none.
[[nodiscard]] std::optional<std::array<std::uint8_t, 3>> solid_layer_colour(const Draw& draw);

// The entry point for path, text and image draws: none when drawn (or when there was nothing to draw), otherwise
// the error name ("QuotaExceededError").
[[nodiscard]] std::optional<std::string_view> raster_canvas_draw_with_effects(CanvasBitmap& bitmap, const Draw& draw,
                                                                            const CanvasImages& images);

}  // namespace zog::draw::canvas2d
