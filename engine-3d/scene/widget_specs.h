// The records a 3D canvas element describes its scene with, read from the JSON text of its attributes
// `objects_json` (a list of Object3DSpec), `lights_json` (a list of Light3DSpec) and `environment_json` (one
// Environment3DSpec). Colours stay the hex texts they were written as; the viewport reads them
// (parse_hex_color3d).
//
// A record is an object of its fields (members that name no field skipped, a field given twice refused) or an
// array of its fields in order. Tagged records carry their variant in "type", matched exactly; their array form
// starts with the variant name and gives every field. One bad element fails its whole list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine-3d/math/orbit_camera.h"
#include "morva-base/error.h"

namespace engine3d {

struct CubeGeometry {
  std::optional<Vec3> size;
};
struct SphereGeometry {
  std::optional<float> radius;
  std::optional<std::uint32_t> segments;
};
struct CapsuleGeometry {
  std::optional<float> radius;
  std::optional<float> height;
};
struct CylinderGeometry {
  std::optional<float> radius;
  std::optional<float> height;
};
struct PlaneGeometry {
  std::optional<float> size;
};
struct EllipsoidGeometry {
  std::optional<Vec3> radii;
};
struct ModelGeometry {
  std::string src;  // a glTF model's path, resolved against the package
};
struct Geometry3DSpec {
  std::variant<CubeGeometry, SphereGeometry, CapsuleGeometry, CylinderGeometry, PlaneGeometry, EllipsoidGeometry,
               ModelGeometry>
      shape;
};

struct FlatMaterial {
  std::string color;
};
struct PhongMaterial {
  std::string color;
  std::optional<float> specular_power;
  std::optional<float> specular_strength;
};
struct PbrMaterial {
  std::string base_color;
  std::optional<float> metallic;        // 0 when absent
  std::optional<float> roughness;       // 0.5 when absent
  std::optional<std::string> emissive;  // black when absent
};
struct Material3DSpec {
  std::variant<FlatMaterial, PhongMaterial, PbrMaterial> surface;
};

struct Transform3DSpec {
  std::optional<Vec3> position;  // (0, 0, 0) when absent
  std::optional<Vec3> rotation;  // Euler degrees about x, y, z
  std::optional<Vec3> scale;     // (1, 1, 1) when absent
};

struct Object3DSpec {
  std::string id;
  Geometry3DSpec geometry;
  Material3DSpec material;
  Transform3DSpec transform;
  bool visible = true;
};

struct DirectionalLight3D {
  Vec3 direction{};
  std::optional<std::string> color;
  std::optional<float> intensity;
};
struct PointLight3D {
  Vec3 position{};
  std::optional<std::string> color;
  std::optional<float> intensity;
  std::optional<float> range;
};
struct SpotLight3D {
  Vec3 position{};
  Vec3 direction{};
  std::optional<std::string> color;
  std::optional<float> intensity;
  std::optional<float> angle;
  std::optional<float> penumbra;
};
struct AmbientLight3D {
  std::optional<std::string> color;
  std::optional<float> intensity;
};
struct Light3DSpec {
  std::variant<DirectionalLight3D, PointLight3D, SpotLight3D, AmbientLight3D> light;
};

struct Environment3DSpec {
  std::optional<std::string> background;  // the solid skybox's colour
  std::optional<float> ambient_intensity;
};

[[nodiscard]] morva::base::Result<std::vector<Object3DSpec>> read_object_list(std::string_view json_text);
[[nodiscard]] morva::base::Result<std::vector<Light3DSpec>> read_light_list(std::string_view json_text);
[[nodiscard]] morva::base::Result<Environment3DSpec> read_environment(std::string_view json_text);

}  // namespace engine3d
