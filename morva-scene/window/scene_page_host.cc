/*
 * Turns a hit test or a node id in text form into the page's own records; an id from the first
 * function can be passed to the second.
 */
#include "morva-scene/window/scene_page_host.h"

#include <string>

#include "morva-web/dom/dynamic_export.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

std::optional<PageHit> page_hit_at(const WebHitGeometry& geometry, const WebScrollContext& scroll, float x, float y) {
  const std::optional<WebHit> hit = first_hit(geometry, {x, y}, scroll);
  if (!hit) return std::nullopt;
  const web::NodeId node = hit->rect.node_id;
  return PageHit{std::to_string(node), node, hit->rect.rect};
}

std::optional<ir::IrViewNode> page_node_record(const web::ViewDocument& document, std::string_view id) {
  const std::optional<web::NodeId> node_id = web::parse_u32(id);
  // Only the plain decimal form of an id passes: "007", even if parsed as 7, prints back as "7"
  // and gives nothing.
  if (!node_id || std::to_string(*node_id) != id) return std::nullopt;
  const web::ViewNode* node = document.node(*node_id);
  if (node == nullptr) return std::nullopt;
  web::DynamicExportContext context;
  // The context holds a pointer to the node's style, not a copy.
  context.computed_styles.emplace(*node_id, &node->computed_style.get());
  return document.export_view_node(*node, *node_id, context);
}

}  // namespace morva::scene
