// Placement: the position pass's walk over the box tree the size pass recorded. It writes every reached node's
// border box and fragment into the geometry table, moving boxes where a container's final size differs from the one
// the size pass used (flex lines and grid tracks are distributed again), and carries the displacement down so
// that absolutely positioned boxes move with their containing block.
#pragma once

#include <unordered_map>
#include <vector>

#include "morva-web/dom/view_document.h"
#include "morva-web/layout/content_distribution.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/size_pass_output.h"

namespace morva::web {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend bool operator==(Vec2, Vec2) = default;
};

// What every placement step reads and writes.
struct PlacementContext {
  NodeMap& nodes;
  GeometryTable& geometry;
  const LayoutBoxes& boxes;
  const NodeIdMap<ScrollExtent>& scroll_extents;
};

// Places the node from its box record (nothing without one), with the parent's content origin, its
// displacement and the displacement of its containing block.
void place_node(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 displacement, Vec2 cb_displacement);

// Places a node at `position` (relative to `origin`); the displacement grows by how far that is from
// `reference`, where the size pass put it. Writes the node and places its children.
void place_box(const PlacementContext& context, NodeId id, const LayoutBox& box, Vec2 origin, Vec2 position,
               Vec2 reference, Vec2 size, Vec2 displacement, Vec2 cb_displacement);

// Places the children of a box whose content box starts at `origin`.
void place_children(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 size, Vec2 displacement,
                    Vec2 cb_displacement);

// The absolutely and fixed positioned children of a container, once its flow children are placed.
void place_out_of_flow(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 displacement,
                       Vec2 cb_displacement);

// The children of a container with neither flex, grid nor block placements.
void place_flow_children(const PlacementContext& context, NodeId id, Vec2 origin, Vec2 displacement,
                         Vec2 cb_displacement);


// Moves a node and all its descendants; a move of at most 1.1920929e-7 on both axes changes nothing.
void translate_subtree(const NodeMap& nodes, GeometryTable& geometry, NodeId id, float dx, float dy);

// Tags whose scrollable overflow is their border box, whatever the size pass measured inside them: img, svg,
// canvas, video, audio and iframe.
[[nodiscard]] bool is_replaced_tag(const ViewNode& node);

// A fragment for a box placed at `border_box`; `current` is the size pass's fragment of the node, if any.
[[nodiscard]] Fragment fragment_from_box(const Rect& border_box, const LayoutBox& box,
                                         const NodeIdMap<ScrollExtent>& scroll_extents, NodeId id,
                                         const std::optional<Fragment>& current, bool replaced);

}  // namespace morva::web
