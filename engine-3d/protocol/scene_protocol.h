// The 3D scene protocol: the messages a scene server and a 3D canvas exchange over WebSocket, one JSON value per
// WebSocket message, with their decoder and encoder.
//
// A Setup describes a whole scene; Update, ObjectAdd and ObjectRemove change it; Command carries a playback
// command. Tagged records carry their case in the member "type" beside their fields. The decoder also takes
// every record as an array of its fields in order (the encoder never writes that form); members a record does not
// name are ignored, a member given twice is refused.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine3d {

inline constexpr std::uint32_t SCENE_PROTOCOL_VERSION = 1;

using SceneVec3 = std::array<double, 3>;
using SceneQuat = std::array<double, 4>;  // x, y, z, w
using SceneRgb = std::array<float, 3>;
using SceneRgba = std::array<float, 4>;

struct TransformFull {
  SceneVec3 position{0, 0, 0};
  SceneQuat rotation{0, 0, 0, 1};
  SceneVec3 scale{1, 1, 1};
  friend bool operator==(const TransformFull&, const TransformFull&) = default;
};

struct CubeShape {
  double size = 1.0;  // full edge length, used when half_extents is absent
  std::optional<SceneVec3> half_extents;
  friend bool operator==(const CubeShape&, const CubeShape&) = default;
};
struct SphereShape {
  double radius = 1.0;
  std::uint32_t segments = 32;
  friend bool operator==(const SphereShape&, const SphereShape&) = default;
};
struct CapsuleShape {
  double radius = 1.0;
  double height = 2.0;  // full height
  friend bool operator==(const CapsuleShape&, const CapsuleShape&) = default;
};
struct CylinderShape {
  double radius = 1.0;
  double height = 2.0;
  std::uint32_t segments = 32;
  friend bool operator==(const CylinderShape&, const CylinderShape&) = default;
};
struct PlaneShape {
  double width = 1.0;
  double height = 1.0;
  friend bool operator==(const PlaneShape&, const PlaneShape&) = default;
};
struct EllipsoidShape {
  SceneVec3 radii{0, 0, 0};
  friend bool operator==(const EllipsoidShape&, const EllipsoidShape&) = default;
};
struct ModelShape {
  std::string uri;
  friend bool operator==(const ModelShape&, const ModelShape&) = default;
};
struct GeometrySpec {
  std::variant<CubeShape, SphereShape, CapsuleShape, CylinderShape, PlaneShape, EllipsoidShape, ModelShape> shape;
  friend bool operator==(const GeometrySpec&, const GeometrySpec&) = default;
};

struct FlatSurface {
  SceneRgba color{};
  friend bool operator==(const FlatSurface&, const FlatSurface&) = default;
};
struct PhongSurface {
  SceneRgba color{};
  float shininess = 32.0f;
  friend bool operator==(const PhongSurface&, const PhongSurface&) = default;
};
struct PbrSurface {
  SceneRgba base_color{};
  float metallic = 0.0f;
  float roughness = 0.5f;
  friend bool operator==(const PbrSurface&, const PbrSurface&) = default;
};
struct MaterialSpec {
  std::variant<FlatSurface, PhongSurface, PbrSurface> surface;
  friend bool operator==(const MaterialSpec&, const MaterialSpec&) = default;
};

struct DirectionalLightSpec {
  SceneVec3 direction{};
  SceneRgb color{1, 1, 1};
  float intensity = 1.0f;
  friend bool operator==(const DirectionalLightSpec&, const DirectionalLightSpec&) = default;
};
struct PointLightSpec {
  SceneVec3 position{};
  SceneRgb color{1, 1, 1};
  float intensity = 1.0f;
  friend bool operator==(const PointLightSpec&, const PointLightSpec&) = default;
};
struct SpotLightSpec {
  SceneVec3 position{};
  SceneVec3 direction{};
  SceneRgb color{1, 1, 1};
  float intensity = 1.0f;
  float angle = 45.0f;  // cone angle in degrees
  friend bool operator==(const SpotLightSpec&, const SpotLightSpec&) = default;
};
struct AmbientLightSpec {
  SceneRgb color{1, 1, 1};
  float intensity = 0.3f;
  friend bool operator==(const AmbientLightSpec&, const AmbientLightSpec&) = default;
};
struct LightSpec {
  std::variant<DirectionalLightSpec, PointLightSpec, SpotLightSpec, AmbientLightSpec> light;
  friend bool operator==(const LightSpec&, const LightSpec&) = default;
};

struct EnvironmentSpec {
  SceneRgba background_color{0.1f, 0.1f, 0.1f, 1.0f};
  std::optional<std::string> skybox_uri;
  float ambient_intensity = 1.0f;
  friend bool operator==(const EnvironmentSpec&, const EnvironmentSpec&) = default;
};

struct SceneObject {
  std::string id;
  GeometrySpec geometry;
  std::optional<MaterialSpec> material;
  std::optional<TransformFull> transform;
  bool visible = true;
  friend bool operator==(const SceneObject&, const SceneObject&) = default;
};

struct SceneSetup {
  std::uint32_t version = 0;
  std::vector<SceneObject> objects;
  std::vector<LightSpec> lights;
  std::optional<EnvironmentSpec> environment;
  friend bool operator==(const SceneSetup&, const SceneSetup&) = default;
};

// Replaces an object's whole placement: a part left out is the identity's, not the object's earlier value.
struct TransformUpdate {
  std::string id;
  std::optional<SceneVec3> position;
  std::optional<SceneQuat> rotation;
  std::optional<SceneVec3> scale;
  friend bool operator==(const TransformUpdate&, const TransformUpdate&) = default;
};
struct ColorUpdate {
  std::string id;
  SceneRgba color{};
  friend bool operator==(const ColorUpdate&, const ColorUpdate&) = default;
};
struct VisibilityUpdate {
  std::string id;
  bool visible = true;
  friend bool operator==(const VisibilityUpdate&, const VisibilityUpdate&) = default;
};
struct SceneUpdate {
  std::uint64_t seq = 0;
  std::vector<TransformUpdate> transforms;
  std::vector<ColorUpdate> colors;
  std::vector<VisibilityUpdate> visibility;
  friend bool operator==(const SceneUpdate&, const SceneUpdate&) = default;
};

struct ObjectAdd {
  SceneObject object;
  friend bool operator==(const ObjectAdd&, const ObjectAdd&) = default;
};
struct ObjectRemove {
  std::string id;
  friend bool operator==(const ObjectRemove&, const ObjectRemove&) = default;
};

struct PauseAction {
  friend bool operator==(const PauseAction&, const PauseAction&) = default;
};
struct PlayAction {
  friend bool operator==(const PlayAction&, const PlayAction&) = default;
};
struct ResetAction {
  friend bool operator==(const ResetAction&, const ResetAction&) = default;
};
struct StepAction {
  friend bool operator==(const StepAction&, const StepAction&) = default;
};
struct SetSpeedAction {
  double speed = 0;
  friend bool operator==(const SetSpeedAction&, const SetSpeedAction&) = default;
};
struct CommandAction {
  std::variant<PauseAction, PlayAction, ResetAction, StepAction, SetSpeedAction> action;
  friend bool operator==(const CommandAction&, const CommandAction&) = default;
};
struct SceneCommand {
  CommandAction action;
  friend bool operator==(const SceneCommand&, const SceneCommand&) = default;
};

struct SceneMessage {
  std::variant<SceneSetup, SceneUpdate, ObjectAdd, ObjectRemove, SceneCommand> payload;
  friend bool operator==(const SceneMessage&, const SceneMessage&) = default;
};

struct SceneProtocolError {
  enum class Kind : std::uint8_t { Serialization, Deserialization, UnsupportedVersion };
  Kind kind = Kind::Deserialization;
  std::string message;        // the reader's or writer's message
  std::uint32_t version = 0;  // the version an UnsupportedVersion received

  // "serialization error: …", "deserialization error: …", "unsupported protocol version 2 (expected 1)".
  [[nodiscard]] std::string text() const;
};

// Reads one message. A reading failure's message ends with the place it was noticed (" at line 1 column 17"); a
// Setup of another version is UnsupportedVersion.
[[nodiscard]] std::expected<SceneMessage, SceneProtocolError> decode_scene_message(std::string_view text);

// Compact JSON: tagged records begin with "type", every field follows in declaration order (a Cube's absent
// half_extents left out, other absent values as null), floats in the shortest form of their width with a fraction
// or exponent, NaN and infinities as null.
[[nodiscard]] std::expected<std::string, SceneProtocolError> encode_scene_message(const SceneMessage& message);

}  // namespace engine3d
