// What the 3D renderer draws, on the CPU: draw items with their materials, the scene's lights, and the uniform
// records the shaders read, laid out byte for byte as the WGSL structures (std140-compatible). Packing the lights
// and grouping draw items into instanced batches happen here, so both can be checked without a device.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "engine-3d/math/orbit_camera.h"
#include "engine-3d/mesh/mesh_key.h"

namespace engine3d {

enum class MaterialKind : std::uint32_t { Flat, Phong, Pbr };

// The material of one draw. Flat and Phong use only the kind; Pbr carries its factors (the base colour itself
// reaches the shader through the instance colour).
struct DrawMaterial {
  MaterialKind kind = MaterialKind::Phong;
  float metallic = 0.0f;
  float roughness = 0.5f;
  Vec3 emissive{0, 0, 0};
  Vec4 base_color{1, 1, 1, 1};
};

struct DrawItem {
  MeshKey mesh;
  Mat4 model = kIdentity;
  Vec4 color{1, 1, 1, 1};
  DrawMaterial material;
  bool visible = true;
};

struct SceneDirectionalLight {
  Vec3 direction{0, 1, 0};  // towards the light
  Vec3 color{1, 1, 1};
  float intensity = 1.0f;
};
struct ScenePointLight {
  Vec3 position{0, 0, 0};
  Vec3 color{1, 1, 1};
  float intensity = 1.0f;
  float range = 0.0f;  // 0: no range, plain inverse square falloff
};
struct SceneSpotLight {
  Vec3 position{0, 0, 0};
  Vec3 direction{0, -1, 0};  // the way the spot points
  Vec3 color{1, 1, 1};
  float intensity = 1.0f;
  float inner_angle = 0.0f;  // degrees
  float outer_angle = 0.0f;  // degrees
  float range = 0.0f;
};
struct SceneAmbientLight {
  Vec3 color{1, 1, 1};
  float intensity = 1.0f;
};
using SceneLight = std::variant<SceneDirectionalLight, ScenePointLight, SceneSpotLight, SceneAmbientLight>;

// The Blinn-Phong light, also the LightUniform's bytes. The direction is stored as given; the shader normalises it.
struct Lighting3d {
  Vec3 direction{0.3f, 1.0f, 0.5f};
  float pad0 = 0.0f;
  Vec3 color{1, 1, 1};
  float ambient = 0.15f;
  float specular_power = 32.0f;
  float specular_strength = 0.3f;
  float pad1[2] = {0, 0};
};

struct CameraUniform {
  Mat4 view_proj = kIdentity;
  Vec3 eye_pos{0, 0, 0};
  float pad = 0.0f;
};

struct LightEntry {
  Vec3 pos_or_dir{0, 0, 0};
  float light_type = 0.0f;
  Vec3 color{0, 0, 0};
  float intensity = 0.0f;
  Vec4 params{0, 0, 0, 0};
};

inline constexpr std::uint32_t kMaxLights = 8;

struct LightsUniform {
  Vec3 ambient_color{0, 0, 0};
  std::uint32_t count = 0;
  float ambient_intensity = 0.0f;
  float pad0 = 0.0f;
  float pad1 = 0.0f;
  float pad2 = 0.0f;
  LightEntry lights[kMaxLights] = {};
};

struct MaterialUniform {
  Vec4 base_color{1, 1, 1, 1};
  float metallic = 0.0f;
  float roughness = 0.5f;
  float pad0[2] = {0, 0};
  Vec3 emissive{0, 0, 0};
  float pad1 = 0.0f;
};

// One instance of a batch: the model matrix's columns, then the colour.
struct InstanceData {
  Mat4 model = kIdentity;
  Vec4 color{1, 1, 1, 1};
};

// Materials are compared byte for byte: no padding between their fields.
static_assert(sizeof(DrawMaterial) == 40);
static_assert(sizeof(Lighting3d) == 48);
static_assert(sizeof(CameraUniform) == 80);
static_assert(sizeof(LightEntry) == 48);
static_assert(sizeof(LightsUniform) == 416);
static_assert(sizeof(MaterialUniform) == 48);
static_assert(sizeof(InstanceData) == 80);

// A spot light's axis as three 10-bit components: each clamped to [-1, 1], mapped to 0..1023 and truncated.
[[nodiscard]] std::uint32_t pack_direction(const Vec3& axis);

// The light-array uniform: ambient lights summed into one term (never limited), the others in order into at most
// eight entries.
[[nodiscard]] LightsUniform pack_lights(std::span<const SceneLight> lights);

// The Blinn-Phong light a scene's lights give: the defaults, then the first directional light's direction and its
// colour times its intensity, and as ambient the mean of the summed ambient colours times their intensities when
// that mean is above 0.
[[nodiscard]] Lighting3d lighting_for(std::span<const SceneLight> lights);

// A spot light's cone from its angle in degrees: full strength inside nine tenths of the angle, fading to nothing
// at the angle itself.
[[nodiscard]] SceneSpotLight spot_light(const Vec3& position, const Vec3& direction, const Vec3& color, float intensity,
                                        float angle, float range);

// Tells batches apart: the kind, and for Pbr every factor's bit pattern.
[[nodiscard]] std::uint64_t material_hash(const DrawMaterial& material);

[[nodiscard]] MaterialUniform material_uniform(const DrawMaterial& material);

// Draw items that share a mesh and an identical material, drawn with one instanced draw.
struct MeshBatch {
  MeshKey mesh;
  MaterialKind kind = MaterialKind::Phong;
  std::uint64_t material_hash = 0;
  DrawMaterial material;  // the first item's
  std::vector<InstanceData> instances;
};

// The visible items grouped by (mesh, material kind, material hash), instances in draw-list order, batches in the
// order of their first item.
[[nodiscard]] std::vector<MeshBatch> build_batches(std::span<const DrawItem> items);

}  // namespace engine3d
