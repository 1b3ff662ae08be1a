// The paint of replaced elements: where an image, inline svg, video poster or canvas picture is drawn in its
// element's content box, and what it is drawn from.
#pragma once

#include "morva-web/dom/view_node.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/paint/render_payloads.h"

namespace morva::web {

// The replaced payload of an `img`, `svg`, `canvas` or `video`: where its picture is drawn in its content box by
// `object-fit`, the paint source (a url, "inline-svg:" markup or "morva-live-video:" and the node id) and the
// `Image` render kind (a canvas gets the geometry only). An image without a url and an svg without markup get
// nothing. Other tags are left alone.
void replaced_payload(const ViewNode& node, const NodeGeometry& placed, RenderPayload& payload);

}  // namespace morva::web
