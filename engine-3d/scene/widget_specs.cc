/*
 * Maps the JSON of a canvas's objects, lights and environment onto the spec structs and reads
 * those three texts. The describe overloads pair JSON field names with struct members, the
 * read_json overloads choose a variant's alternative by its tag, and read_text parses a text and
 * deserialises it through them. Values left out of geometries, materials, lights and transforms
 * stay absent here; viewport.cc fills in the defaults when it builds items and lights. Failures
 * come back in the Result.
 */
#include "engine-3d/scene/widget_specs.h"

#include <array>

#include "engine-3d/json/json_forms.h"

namespace engine3d {

using morva::base::field;
using morva::base::Presence;
using morva::base::record;
using morva::base::Result;

// Fields a tagged record's array form must still give are Optional; fields any array form may leave out are Default.

constexpr auto describe(std::type_identity<CubeGeometry>) {
  // An absent size has to remain distinguishable from a given one: widget_shape uses the shared
  // default cube for the former and builds a sized mesh for the latter.
  return record<CubeGeometry>("Geometry3DSpec::Cube", field("size", &CubeGeometry::size, Presence::Optional));
}
constexpr auto describe(std::type_identity<SphereGeometry>) {
  return record<SphereGeometry>("Geometry3DSpec::Sphere", field("radius", &SphereGeometry::radius, Presence::Optional),
                                field("segments", &SphereGeometry::segments, Presence::Optional));
}
constexpr auto describe(std::type_identity<CapsuleGeometry>) {
  // The two dimensions are optional independently. If only one is given, widget_shape supplies the
  // other, 0.25 for the radius or 1 for the height.
  return record<CapsuleGeometry>("Geometry3DSpec::Capsule",
                                 field("radius", &CapsuleGeometry::radius, Presence::Optional),
                                 field("height", &CapsuleGeometry::height, Presence::Optional));
}
constexpr auto describe(std::type_identity<CylinderGeometry>) {
  // As with the capsule, one dimension may come alone; the radius then defaults to 0.5 and the
  // height to 1.
  return record<CylinderGeometry>("Geometry3DSpec::Cylinder",
                                  field("radius", &CylinderGeometry::radius, Presence::Optional),
                                  field("height", &CylinderGeometry::height, Presence::Optional));
}
constexpr auto describe(std::type_identity<PlaneGeometry>) {
  // One number serves for both sides, so a plane from an element is square.
  return record<PlaneGeometry>("Geometry3DSpec::Plane", field("size", &PlaneGeometry::size, Presence::Optional));
}
constexpr auto describe(std::type_identity<EllipsoidGeometry>) {
  // The radii come as one value for all three axes, so a single axis cannot be left out.
  return record<EllipsoidGeometry>("Geometry3DSpec::Ellipsoid",
                                   field("radii", &EllipsoidGeometry::radii, Presence::Optional));
}
constexpr auto describe(std::type_identity<ModelGeometry>) {
  // Not optional, unlike the dimensions of the other shapes: there is no default model to fall
  // back on.
  return record<ModelGeometry>("Geometry3DSpec::Model", field("src", &ModelGeometry::src));
}

constexpr auto describe(std::type_identity<FlatMaterial>) {
  // The colour is taken as plain text. Its digits are examined later by parse_hex_color3d, which
  // replaces bad ones with grey, so a misspelt colour does not make the reading fail.
  return record<FlatMaterial>("Material3DSpec::Flat", field("color", &FlatMaterial::color));
}
constexpr auto describe(std::type_identity<PhongMaterial>) {
  return record<PhongMaterial>("Material3DSpec::Phong", field("color", &PhongMaterial::color),
                               field("specular_power", &PhongMaterial::specular_power, Presence::Optional),
                               field("specular_strength", &PhongMaterial::specular_strength, Presence::Optional));
}
constexpr auto describe(std::type_identity<PbrMaterial>) {
  // Only the base colour must be given; surface_of uses metallic 0, roughness 0.5 and black
  // emission for the rest.
  return record<PbrMaterial>("Material3DSpec::Pbr", field("base_color", &PbrMaterial::base_color),
                             field("metallic", &PbrMaterial::metallic, Presence::Optional),
                             field("roughness", &PbrMaterial::roughness, Presence::Optional),
                             field("emissive", &PbrMaterial::emissive, Presence::Optional));
}

constexpr auto describe(std::type_identity<DirectionalLight3D>) {
  return record<DirectionalLight3D>("Light3DSpec::Directional", field("direction", &DirectionalLight3D::direction),
                                    field("color", &DirectionalLight3D::color, Presence::Optional),
                                    field("intensity", &DirectionalLight3D::intensity, Presence::Optional));
}
constexpr auto describe(std::type_identity<PointLight3D>) {
  // Without a range the light gets kRange, 50, in widget_lights.
  return record<PointLight3D>("Light3DSpec::Point", field("position", &PointLight3D::position),
                              field("color", &PointLight3D::color, Presence::Optional),
                              field("intensity", &PointLight3D::intensity, Presence::Optional),
                              field("range", &PointLight3D::range, Presence::Optional));
}
constexpr auto describe(std::type_identity<SpotLight3D>) {
  // A spot needs both a place and a direction; an absent angle becomes 45 in widget_lights.
  return record<SpotLight3D>("Light3DSpec::Spot", field("position", &SpotLight3D::position),
                             field("direction", &SpotLight3D::direction),
                             field("color", &SpotLight3D::color, Presence::Optional),
                             field("intensity", &SpotLight3D::intensity, Presence::Optional),
                             field("angle", &SpotLight3D::angle, Presence::Optional),
                             field("penumbra", &SpotLight3D::penumbra, Presence::Optional));
}
constexpr auto describe(std::type_identity<AmbientLight3D>) {
  // Nothing is required here: an ambient light without fields is white at intensity 0.3.
  return record<AmbientLight3D>("Light3DSpec::Ambient", field("color", &AmbientLight3D::color, Presence::Optional),
                                field("intensity", &AmbientLight3D::intensity, Presence::Optional));
}

namespace {

// The reader receives these names and the variant with nothing else to link them, so keep the
// three lists in the order of their variants' alternatives, and extend both together.
constexpr std::array<std::string_view, 7> kGeometryNames{"Cube",  "Sphere",    "Capsule", "Cylinder",
                                                         "Plane", "Ellipsoid", "Model"};
constexpr std::array<std::string_view, 3> kMaterialNames{"Flat", "Phong", "Pbr"};
constexpr std::array<std::string_view, 4> kLightNames{"Directional", "Point", "Spot", "Ambient"};

}  // namespace

Result<void> read_json(const Json& value, Geometry3DSpec& out) {
  return read_internally_tagged(value, kGeometryNames, "internally tagged enum Geometry3DSpec", false, out.shape);
}
Result<void> read_json(const Json& value, Material3DSpec& out) {
  return read_internally_tagged(value, kMaterialNames, "internally tagged enum Material3DSpec", false, out.surface);
}
Result<void> read_json(const Json& value, Light3DSpec& out) {
  return read_internally_tagged(value, kLightNames, "internally tagged enum Light3DSpec", false, out.light);
}

constexpr auto describe(std::type_identity<Transform3DSpec>) {
  // Parts are independent, and an absent one is the identity's: a transform with only a position
  // of 1, 0, 0 is a pure shift along x.
  return record<Transform3DSpec>("Transform3DSpec", field("position", &Transform3DSpec::position, Presence::Default),
                                 field("rotation", &Transform3DSpec::rotation, Presence::Default),
                                 field("scale", &Transform3DSpec::scale, Presence::Default));
}
constexpr auto describe(std::type_identity<Object3DSpec>) {
  // The material is required for a model too, although add_widget_object does not use it there.
  return record<Object3DSpec>("Object3DSpec", field("id", &Object3DSpec::id),
                              field("geometry", &Object3DSpec::geometry), field("material", &Object3DSpec::material),
                              field("transform", &Object3DSpec::transform, Presence::Default),
                              field("visible", &Object3DSpec::visible, Presence::Default));
}
constexpr auto describe(std::type_identity<Environment3DSpec>) {
  // An environment with neither field still counts as one: create_environment then builds the
  // skybox and leaves its settings alone.
  return record<Environment3DSpec>(
      "Environment3DSpec", field("background", &Environment3DSpec::background, Presence::Default),
      field("ambient_intensity", &Environment3DSpec::ambient_intensity, Presence::Default));
}

namespace {

// A text that is not valid JSON returns its error from the first line, before any record is looked
// at. The describe overloads have deduced return types, so they must be defined ahead of the code
// that uses them, which is why the readers stand last.
template <class T>
Result<T> read_text(std::string_view json_text) {
  MORVA_TRY_ASSIGN(const Json value, parse_json_keeping_repeats(json_text));
  return morva::base::json::deserialize<T>(value);
}

}  // namespace

Result<std::vector<Object3DSpec>> read_object_list(std::string_view json_text) {
  return read_text<std::vector<Object3DSpec>>(json_text);
}

// When the list comes back empty, set_up leaves the viewport's lights unchanged.
Result<std::vector<Light3DSpec>> read_light_list(std::string_view json_text) {
  return read_text<std::vector<Light3DSpec>>(json_text);
}

Result<Environment3DSpec> read_environment(std::string_view json_text) {
  return read_text<Environment3DSpec>(json_text);
}

}  // namespace engine3d
