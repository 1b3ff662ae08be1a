// Drawing an image source (a decoded raster, an SVG file or inline SVG) into its replaced rectangle, and the
// background layers that draw images and gradients.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/paint/stream_items.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/painter/painter.h"
#include "zog-draw/text/text_provider.h"

namespace morva::scene {

// From an image source text to the key of its decoded image; none while it is not available (or never).
using ImageResolver = std::function<std::optional<std::string>(std::string_view source)>;

// Where and how a replaced image is drawn.
struct ImageGeometry {
  zog::draw::PaintRect rect;
  std::optional<zog::draw::PaintRect> clip;
  web::ReplacedFitMode fit = web::ReplacedFitMode::Fill;
};

// Draws the image named by `source` (decoded under `key`) at order value z + 2, saturating.
void draw_image_source(zog::draw::Painter& painter, std::string_view source, std::string_view key,
                       const ImageGeometry& geometry, std::int32_t z);

// One background image or gradient layer of a box.
void paint_background_layer(zog::draw::Painter& painter, const web::BackgroundImageLayerItem& layer, std::int32_t z,
                            const zog::draw::TextProvider& provider, const ImageResolver& resolve_image);

}  // namespace morva::scene
