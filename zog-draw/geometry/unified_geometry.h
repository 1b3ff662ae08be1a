// The CPU half of a frame's geometry upload: validates a command list through its compositor plan, resolves the
// clip and opacity every drawing command was recorded under, orders the drawing commands by z, and turns every
// shape into coloured triangles in an opaque list (drawn with depth testing) and a translucent list (drawn back to
// front), with the box shadows the shadow pass draws.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/geometry/compositor_plan.h"
#include "zog-draw/geometry/computations.h"
#include "zog-draw/geometry/geometry_list.h"

namespace zog::draw {

// A drawing command with the device clip and the opacity in force where it was recorded.
struct ScopedDraw {
  std::size_t index = 0;  // into the command list
  std::int32_t z = 0;
  ClipEntry clip;         // device pixels; an empty intersection is the rectangle (0, 0, 0, 0)
  float opacity = 1;
};

// The drawing commands of the list (those with a z) in stable z order, each carrying the clip and opacity of its
// recording place, so that sorting cannot move a command out of its clip. Stops the program on a retained scene,
// which its owner must compose into plain commands first.
[[nodiscard]] std::vector<ScopedDraw> sort_commands_by_z(const DrawList& commands);

struct OpaqueSegment {
  ClipEntry clip;
  std::size_t batch = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
};

struct TranslucentDraw {
  ClipEntry clip;
  std::int32_t z = 0;
  std::size_t batch = 0;
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
};

struct UnifiedGeometry {
  CompositorPlan plan;
  GeometryList opaque;
  std::vector<OpaqueSegment> opaque_segments;
  GeometryList translucent;
  std::vector<TranslucentDraw> translucent_draws;
  std::vector<ShadowInstance> shadows;
};

// The one shape a text line draws: its underline, in the line's own space (before its transform); none for a
// line without one.
[[nodiscard]] std::optional<PaintRect> text_line_underline(const DrawTextLine& line);

// Half a device pixel in the painter's units: 0.5 / scale for a positive normal scale, else 0.5.
[[nodiscard]] float feather_for_scale(float scale_factor);

// The geometry of the list, or the plan's message when its scopes do not balance. Index lists are padded to an
// even length.
[[nodiscard]] morva::base::Result<UnifiedGeometry> build_unified_geometry(const DrawList& commands,
                                                                           float scale_factor);

}  // namespace zog::draw
