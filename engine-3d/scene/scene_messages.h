// Applying scene messages to a canvas's viewport, on the UI thread between frames: a Setup replaces the scene, an
// Update changes objects in place, ObjectAdd and ObjectRemove add and hide objects. Protocol objects become draw
// items through the same meshes, materials and lights as the element's own objects.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine-3d/math/orbit_camera.h"
#include "engine-3d/protocol/scene_protocol.h"
#include "engine-3d/scene/viewport.h"

namespace engine3d {

// Applies one message of the canvas `canvas_id` to its viewport. Models resolve inside `package_root`.
void apply_scene_message(Canvas3dViewport& viewport, std::string_view canvas_id, const SceneMessage& message,
                         const std::optional<std::filesystem::path>& package_root);

// Adds a protocol object: its mesh, material, placement and visibility, under its id.
void add_protocol_object(Canvas3dViewport& viewport, const SceneObject& object,
                         const std::optional<std::filesystem::path>& package_root);

// Translation x rotation x scale; an absent part is the identity's. A rotation is normalised first; one of length
// zero is no rotation.
[[nodiscard]] Mat4 transform_matrix(const std::optional<SceneVec3>& position, const std::optional<SceneQuat>& rotation,
                                    const std::optional<SceneVec3>& scale);

// "#rrggbb" of three 0..1 channels (clamped, rounded half away from zero).
[[nodiscard]] std::string color_hex(float red, float green, float blue);

}  // namespace engine3d
