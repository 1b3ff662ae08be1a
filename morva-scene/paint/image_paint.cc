#include "morva-scene/paint/image_paint.h"

#include "morva-scene/paint/border_geometry.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/paint/painter_helpers.h"
#include "morva-scene/paint/inline_svg.h"

namespace morva::scene {

using zog::draw::PaintRect;

namespace {

std::uint8_t painter_fit(web::ReplacedFitMode fit) {
  switch (fit) {
    case web::ReplacedFitMode::Fill: return 0;
    case web::ReplacedFitMode::Contain: return 1;
    case web::ReplacedFitMode::Cover: return 2;
  }
  return 0;
}

// The SVG file to draw: inline markup through the cache folder, otherwise the key when resolution vouched for it.
std::optional<std::filesystem::path> svg_file(std::string_view source, std::string_view key) {
  if (source.starts_with(kInlineSvgPrefix)) {
    const auto folder = image_cache_folder();
    if (!folder) return std::nullopt;
    return inline_svg_file(*folder, source.substr(kInlineSvgPrefix.size()));
  }
  return vouched_image_path(key);
}

}  // namespace

void draw_image_source(zog::draw::Painter& painter, std::string_view source, std::string_view key,
                       const ImageGeometry& geometry, std::int32_t z) {
  const std::int32_t zz = saturating_z(z, 2);
  const PaintRect& rect = geometry.rect;
  if (!is_svg_source(source) && !is_svg_source(key)) {
    // Only a file that resolution handed out is drawn: an unresolved source never becomes a path.
    const auto path = vouched_image_path(key);
    if (!path) return;
    if (geometry.clip) painter.push_clip_rect(*geometry.clip);
    painter.draw_image(*path, {rect.x, rect.y}, {rect.width, rect.height}, painter_fit(geometry.fit), zz);
    if (geometry.clip) painter.pop_clip();
    return;
  }
  const auto path = svg_file(source, key);
  if (!path) return;
  if (geometry.clip) painter.push_clip_rect(*geometry.clip);
  const auto clip = painter.local_clip_rect();
  if (!clip || zog::draw::intersect_rects(rect, *clip)) {
    // An SVG fills its rectangle whatever the fit, drawn in order with its own colours.
    painter.commands.emplace_back(zog::draw::DrawSvg{zz, {rect.x, rect.y}, {rect.width, rect.height},
                                                     painter.current_transform(), std::nullopt, *path});
  }
  if (geometry.clip) painter.pop_clip();
}

}  // namespace morva::scene
