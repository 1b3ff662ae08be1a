// The hit geometry behind a page's `elementFromPoint` family: after every rendered frame the window publishes its
// hits (which the commits after that frame keep current) into the page's cell, and
// `__morva_native.elementIdsFromPoint` (x, y) reads it: undefined before the first frame, null for a point outside
// the viewport, else the ids of the nodes at the point, topmost first, joined by "," (the document's background
// left out).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-web/dom/node_id.h"

namespace morva::js {
class EngineRealm;
}

namespace morva::scene {

// One entry of the frame's hit geometry at a point.
struct PointerHit {
  web::NodeId node = 0;
  std::uint64_t depth = 0;
  bool top_layer = false;
};

// Every entry that takes pointer input at a point of the document, topmost first, where scrolling moved it.
class PointerHitSource {
 public:
  virtual ~PointerHitSource() = default;
  [[nodiscard]] virtual std::vector<PointerHit> hits_at(float x, float y) const = 0;
};

struct PointerGeometry {
  std::shared_ptr<const PointerHitSource> hits;
  // Added to a viewport point to give the document point the hits are found at.
  float origin_x = 0;
  float origin_y = 0;
  // CSS pixels.
  float viewport_width = 0;
  float viewport_height = 0;
};

// None before the first frame.
using PointerGeometryCell = base::SharedCell<std::optional<PointerGeometry>>;

struct ElementIdsAtPoint {
  enum class Kind : std::uint8_t { Undefined, Null, Ids };
  Kind kind = Kind::Undefined;
  std::string ids;
};

// The answer of `elementIdsFromPoint` for a viewport point (NaN for a missing coordinate).
[[nodiscard]] ElementIdsAtPoint element_ids_from_point(const std::optional<PointerGeometry>& geometry, double x,
                                                       double y);

// Puts `elementIdsFromPoint` on `__morva_native` (made when missing or not an object), reading `cell`.
[[nodiscard]] base::Result<void> install_pointer_geometry(js::EngineRealm& realm, const PointerGeometryCell& cell);

}  // namespace morva::scene
