/*
 * Applies scene messages to a canvas's viewport, choosing a handler by the payload's type. A
 * set-up starts a new scene and fills in environment, lights, objects and the axis gizmo; an
 * update changes existing items in place. An added object's geometry becomes a mesh key and its
 * material a surface, and the resulting item index is registered under the object's id. Later
 * updates depend on that registration to find the item. The state lives in the viewport, not here.
 */
#include "engine-3d/scene/scene_messages.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "morva-base/log.h"
#include "morva-base/overloaded.h"

namespace engine3d {
namespace {

namespace fs = std::filesystem;

// Given to each point and spot light built from a message; directional and ambient lights take no
// range.
constexpr float kProtocolLightRange = 50.0f;
constexpr std::string_view kDefaultMaterialColor = "#cccccc";

spdlog::logger& log() {
  return morva::base::logger("morva_scene::ir_renderer::runner::frame_handler::about_to_wait_canvas3d");
}

Vec3 to_vec3(const SceneVec3& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// The lambdas name SceneLight as their result because std::visit needs one common return type. A
// new light type in the variant won't compile until it has a lambda here.
SceneLight scene_light(const LightSpec& spec) {
  return std::visit(morva::base::Overloaded{
                        [](const DirectionalLightSpec& l) -> SceneLight {
                          return SceneDirectionalLight{to_vec3(l.direction), l.color, l.intensity};
                        },
                        [](const PointLightSpec& l) -> SceneLight {
                          return ScenePointLight{to_vec3(l.position), l.color, l.intensity, kProtocolLightRange};
                        },
                        [](const SpotLightSpec& l) -> SceneLight {
                          return spot_light(to_vec3(l.position), to_vec3(l.direction), l.color, l.intensity, l.angle,
                                            kProtocolLightRange);
                        },
                        [](const AmbientLightSpec& l) -> SceneLight {
                          return SceneAmbientLight{l.color, l.intensity};
                        },
                    },
                    spec.light);
}

// A protocol material as the element's material records say it: colours become hex texts, read back as the
// element's colours are.
Material3DSpec widget_material(const std::optional<MaterialSpec>& material) {
  // An object without a material gets a grey Phong surface, with shininess left unset for the
  // later conversion to settle.
  if (!material) return Material3DSpec{PhongMaterial{std::string(kDefaultMaterialColor), std::nullopt, std::nullopt}};
  return std::visit(
      morva::base::Overloaded{
          [](const FlatSurface& m) {
            // The hex text keeps 8 bits per channel, so colours lose some precision: 0.5 is
            // written as 80, which stands for 128/255, about 0.502.
            return Material3DSpec{FlatMaterial{color_hex(m.color[0], m.color[1], m.color[2])}};
          },
          [](const PhongSurface& m) {
            return Material3DSpec{
                PhongMaterial{color_hex(m.color[0], m.color[1], m.color[2]), m.shininess, std::nullopt}};
          },
          [](const PbrSurface& m) {
            return Material3DSpec{PbrMaterial{color_hex(m.base_color[0], m.base_color[1], m.base_color[2]), m.metallic,
                                              m.roughness, std::nullopt}};
          },
      },
      material->surface);
}

// Protocol sizes are doubles and are narrowed to float here. The model case returns an empty shape
// just to complete the visit; add_protocol_object handles models before it calls this.
SizedShape protocol_shape(const GeometrySpec& geometry) {
  const auto f = [](double v) { return static_cast<float>(v); };
  return std::visit(morva::base::Overloaded{
                        [&](const CubeShape& s) {
                          // Half extents win over the edge length when both are present.
                          if (s.half_extents) return sized_box(to_vec3(*s.half_extents));
                          // The size is a full edge while the box takes half extents: a size of 2
                          // gives 1 on each axis.
                          const float half = f(s.size) / 2;
                          return sized_box({half, half, half});
                        },
                        [&](const SphereShape& s) { return sized_sphere(f(s.radius)); },
                        [&](const CapsuleShape& s) { return sized_capsule(f(s.radius), f(s.height)); },
                        [&](const CylinderShape& s) { return sized_cylinder(f(s.radius), f(s.height)); },
                        [&](const PlaneShape& s) { return sized_plane(f(s.width), f(s.height)); },
                        [&](const EllipsoidShape& s) { return sized_ellipsoid(to_vec3(s.radii)); },
                        [&](const ModelShape&) { return SizedShape{}; },
                    },
                    geometry.shape);
}

// One bar of the gizmo. Its extents are halves, so 0.5 makes a bar of length 1, and the
// translation places the bar's model matrix.
struct GizmoBar {
  Vec3 half_extents;
  Vec3 translation;
  Vec4 color;
};

// The axis gizmo every scene set-up adds: a red x, a green y and a blue z bar from the origin.
constexpr GizmoBar kGizmo[3] = {
    {{0.5f, 0.015f, 0.015f}, {0.25f, 0.025f, 0}, {0.9f, 0.2f, 0.2f, 1}},
    {{0.015f, 0.5f, 0.015f}, {0, 0.275f, 0}, {0.2f, 0.9f, 0.2f, 1}},
    {{0.015f, 0.015f, 0.5f}, {0, 0.025f, 0.25f}, {0.2f, 0.2f, 0.95f, 1}},
};

void add_gizmo(Canvas3dViewport& viewport) {
  for (int axis = 0; axis < 3; ++axis) {
    const GizmoBar& bar = kGizmo[axis];
    SizedShape shape = sized_box(bar.half_extents);
    // The axis number gives each bar a name of its own, gizmo_0 to gizmo_2.
    const std::string name = "gizmo_" + std::to_string(axis);
    shape.name = name;
    const auto key = viewport.shape_mesh(shape);
    // A bar without a mesh is skipped and the others are still added. The item's index is dropped
    // without registering an id, so this function gives scene updates no id for the bars.
    if (!key) continue;
    (void)viewport.add_item(*key, translation(bar.translation), bar.color, DrawMaterial{MaterialKind::Phong}, true);
  }
}

void apply_setup(Canvas3dViewport& viewport, std::string_view canvas_id, const SceneSetup& setup,
                 const std::optional<fs::path>& package_root) {
  log().info("canvas3d: received scene_setup for {} ({} objects)", canvas_id, setup.objects.size());
  // Has to come before the calls below, which fill the new scene.
  viewport.start_scene();
  if (setup.environment) {
    // Only red, green and blue are passed on, as the hex text has no place for alpha.
    const SceneRgba& bg = setup.environment->background_color;
    viewport.create_environment(
        Environment3DSpec{color_hex(bg[0], bg[1], bg[2]), setup.environment->ambient_intensity});
  }
  // A set-up without lights keeps the lights the canvas had.
  if (!setup.lights.empty()) {
    std::vector<SceneLight> lights;
    lights.reserve(setup.lights.size());
    for (const LightSpec& light : setup.lights) lights.push_back(scene_light(light));
    // The new lights replace the whole set; they aren't merged with the earlier ones.
    viewport.set_lights(std::move(lights));
  }
  for (const SceneObject& object : setup.objects) add_protocol_object(viewport, object, package_root);
  add_gizmo(viewport);
}

// Entries with an unknown id are skipped without stopping the rest. Each list is applied in order,
// so the last entry for an id wins.
void apply_update(Canvas3dViewport& viewport, const SceneUpdate& update) {
  for (const TransformUpdate& t : update.transforms) {
    const auto index = viewport.find_object(t.id);
    if (!index) continue;
    // The matrix is replaced as a whole. Parts missing from the update take their defaults, not
    // the item's earlier values: a position alone resets the rotation to none and the scale to 1.
    if (DrawItem* item = viewport.item(*index)) item->model = transform_matrix(t.position, t.rotation, t.scale);
  }
  for (const ColorUpdate& c : update.colors) {
    const auto index = viewport.find_object(c.id);
    if (!index) continue;
    if (DrawItem* item = viewport.item(*index)) item->color = c.color;
  }
  for (const VisibilityUpdate& v : update.visibility) {
    const auto index = viewport.find_object(v.id);
    if (!index) continue;
    // A hidden item stays in the draw list, so its index remains valid and a later update can show
    // it again.
    if (DrawItem* item = viewport.item(*index)) item->visible = v.visible;
  }
}

}  // namespace

std::string color_hex(float red, float green, float blue) {
  const auto channel = [](float c) {
    // Clamping comes before scaling: 1.5 becomes 1 and then 255. Halves round away from zero, so
    // 0.5 gives 127.5 and then 128.
    const float scaled = std::round(std::clamp(c, 0.0f, 1.0f) * 255.0f);
    // NaN fails every comparison and becomes 0.
    return static_cast<unsigned>(scaled >= 0 ? std::min(scaled, 255.0f) : 0.0f);
  };
  // Exactly enough for the hash sign, six digits and the terminator. Channels must not exceed 255,
  // or a third digit would cut the text short.
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", channel(red), channel(green), channel(blue));
  return text;
}

Mat4 transform_matrix(const std::optional<SceneVec3>& position, const std::optional<SceneQuat>& rotation,
                      const std::optional<SceneVec3>& scale) {
  // The identity rotation in x, y, z, w order. It stays in use when the rotation is missing or
  // can't be normalised.
  Vec4 q{0, 0, 0, 1};
  if (rotation) {
    const Vec4 raw{static_cast<float>((*rotation)[0]), static_cast<float>((*rotation)[1]),
                   static_cast<float>((*rotation)[2]), static_cast<float>((*rotation)[3])};
    const float norm = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2] + raw[3] * raw[3]);
    // Scaling to unit length keeps a rotation from also stretching the object: {0, 0, 0, 2} has
    // norm 2 and becomes {0, 0, 0, 1}. A zero norm would divide by zero, and a NaN or infinite one
    // would spread into the matrix.
    if (norm > 0 && std::isfinite(norm)) q = {raw[0] / norm, raw[1] / norm, raw[2] / norm, raw[3] / norm};
  }
  return compose_trs(position ? to_vec3(*position) : Vec3{0, 0, 0}, quaternion_rotation(q),
                     scale ? to_vec3(*scale) : Vec3{1, 1, 1});
}

void add_protocol_object(Canvas3dViewport& viewport, const SceneObject& object,
                         const std::optional<fs::path>& package_root) {
  const Mat4 model = object.transform ? transform_matrix(object.transform->position, object.transform->rotation,
                                                         object.transform->scale)
                                      : kIdentity;
  // Models must leave here, because protocol_shape has no mesh for them. The viewport gets the id,
  // matrix and visibility along with the URI, but not the object's material.
  if (const auto* model_shape = std::get_if<ModelShape>(&object.geometry.shape)) {
    viewport.load_model(object.id, model_shape->uri, model, object.visible, package_root);
    return;
  }
  const auto key = viewport.shape_mesh(protocol_shape(object.geometry));
  // Without a mesh the object isn't added and this call registers no id for it.
  if (!key) return;
  const ItemSurface surface = surface_of(widget_material(object.material));
  // Hidden objects are added too, so a visibility update can show them later. The id is registered
  // only once an item exists, which keeps it from pointing at an index that was never given out.
  if (const auto index = viewport.add_item(*key, model, surface.color, surface.material, object.visible)) {
    viewport.set_object(object.id, *index);
  }
}

void apply_scene_message(Canvas3dViewport& viewport, std::string_view canvas_id, const SceneMessage& message,
                         const std::optional<fs::path>& package_root) {
  // Scene commands are accepted and do nothing here; their empty lambda is needed because the
  // visit must cover each payload type.
  std::visit(morva::base::Overloaded{
                 [&](const SceneSetup& setup) { apply_setup(viewport, canvas_id, setup, package_root); },
                 [&](const SceneUpdate& update) { apply_update(viewport, update); },
                 [&](const ObjectAdd& add) { add_protocol_object(viewport, add.object, package_root); },
                 [&](const ObjectRemove& remove) { viewport.remove_object(remove.id); },
                 [](const SceneCommand&) {},
             },
             message.payload);
}

}  // namespace engine3d
