// Placeholder definitions so the library links while its painters are written in parallel branches. Each
// branch deletes the definitions it implements; the file goes when the branches are merged.
#include "morva-scene/paint/box_paint.h"
#include "morva-scene/paint/image_paint.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/replay.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-scene/paint/text_paint.h"

namespace morva::scene {

// boxes and images (box branch)
void paint_border(zog::draw::Painter&, const css::Sides<css::Border>&, const CornerLengths&,
                  const zog::draw::PaintRect&, std::int32_t) {}
void paint_outline(zog::draw::Painter&, float, css::BorderStyle, const css::Color&, float, const CornerLengths&,
                   const zog::draw::PaintRect&, std::int32_t) {}
void paint_box_shadows(zog::draw::Painter&, std::span<const css::BoxShadow>, const CornerLengths&,
                       const zog::draw::PaintRect&, std::int32_t) {}
void draw_image_source(zog::draw::Painter&, std::string_view, std::string_view, const ImageGeometry&, std::int32_t) {}
void paint_background_layer(zog::draw::Painter&, const web::BackgroundImageLayerItem&, std::int32_t,
                            const zog::draw::TextProvider&, const ImageResolver&) {}

}  // namespace morva::scene
