// The live web page as a scene's runtime host reaches it: a document point against the page's hit geometry, and a
// node of the page as a view-format record (what the developer tools' picker shows and copies), and the page's
// element snapshot they draw from.
#pragma once

#include <optional>
#include <string_view>

#include "morva-ir/view_node.h"
#include "morva-scene/input/web_hit_geometry.h"
#include "morva-scene/page/navigation/page_snapshot.h"
#include "morva-scene/page/navigation/runtime_host.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

// The topmost entry that takes pointer input at a document point, its scroll containers' offsets applied: its node
// id (in decimal, and as the number) and its box in document coordinates.
[[nodiscard]] std::optional<PageHit> page_hit_at(const WebHitGeometry& geometry, const WebScrollContext& scroll,
                                                 float x, float y);

// The box of the node named by a hit's decimal id where scrolling has moved it, in the same coordinates: its first
// entry's, whether or not it takes pointer input; nothing for another text or a node with no entry.
[[nodiscard]] std::optional<HostRect> page_node_box_at(const WebHitGeometry& geometry, const WebScrollContext& scroll,
                                                       std::string_view id);

// The node named by a hit's decimal id, with its computed style; nothing for another text or a node the document
// does not hold.
[[nodiscard]] std::optional<ir::IrViewNode> page_node_record(const web::ViewDocument& document, std::string_view id);

// The document's element tree from its document node down, each element with its view kind (as the page's node
// records have it), its element children, its shared computed style and its laid-out border box.
[[nodiscard]] PageSnapshot snapshot_page_elements(const web::ViewDocument& document);

}  // namespace morva::scene
