// Retained scroll scenes as the hit index and frame painting read them: re-expressing a scene's commands for the
// live scroll offsets, and flattening a display list so that two frames differing only in scene placement or scroll
// offsets compare equal.
#pragma once

#include <functional>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/hit/hit_index.h"

namespace zog::draw {

// The scene's commands with every transform moved for the entry's placement and live scroll offsets. Each
// BeginScrollLayer gains a PushTransform before it and each EndScrollLayer a PopTransform after it, so the
// result stays balanced. `keep`, when given, sees every other command in order, as recorded, with the
// translation its transform is to get; a command it refuses is left out, so a caller drops what cannot be
// seen without copying it first.
using PlacementFilter = std::function<bool(const DrawCmd& command, Vec2 shift)>;
[[nodiscard]] DrawList place_scene_commands(const ScrollScene& scene, const Transform2D& entry_transform,
                                            const ScrollOffsets& offsets, const PlacementFilter& keep = {});

// Builds the entry's sub-index once, over the placed commands, with the outer index's target size.
void build_scene_sub_index(const HitIndex& outer, const HitSceneEntry& entry);

// The list with transform scopes folded into its clips and retained scenes stripped of placement and offsets.
[[nodiscard]] DrawList flatten_display_list(const DrawList& list);

// Calls `visit` for each RetainedScene command of the list, in order.
void for_each_retained_scene(const DrawList& list,
                             const std::function<void(const Transform2D&, const std::shared_ptr<const ScrollScene>&,
                                                      const std::shared_ptr<const ScrollOffsets>&)>& visit);

}  // namespace zog::draw
