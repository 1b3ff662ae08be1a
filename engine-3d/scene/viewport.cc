/*
 * Turns an element's description into meshes, draw items, lights and a camera, and records the 3D
 * pass into an offscreen texture when something has changed. set_up runs the specs through the
 * helpers at the top; an object becomes one item over a primitive or sized mesh, or goes to
 * load_model, which queues an item per primitive. Object ids map to positions in the renderer's
 * draw list, so a removed item is hidden and its slot reused instead of being erased. Changes
 * raise content_version_, which render_frame compares with drawn_version_ to decide whether the
 * last picture still holds.
 */
#include "engine-3d/scene/viewport.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine-3d/mesh/gltf_import.h"
#include "engine-3d/render/gpu_objects.h"
#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "morva-base/siphash.h"
#include "morva-base/text.h"
#include "zog-draw/gpu/resource_pool.h"

namespace engine3d {
namespace {

namespace fs = std::filesystem;

// Textures are kept within the side every WebGPU device supports.
constexpr std::uint32_t kMaxTargetSide = 8192;

spdlog::logger& log() { return morva::base::logger("morva_scene::canvas3d_viewport"); }

// Device pixels of a CSS length, truncated: negative or NaN gives 0, and the side stays within what a texture
// may have.
std::uint32_t device_pixels(float css, float scale) {
  const float pixels = css * scale;
  if (!(pixels > 0)) return 0;
  // Tested before the cast, because converting a float beyond the integer's range is undefined;
  // infinity ends here too. Below the limit, a length of 300.5 at scale 1.5 is 450.75 and gives
  // 450.
  if (pixels >= static_cast<float>(kMaxTargetSide)) return kMaxTargetSide;
  return static_cast<std::uint32_t>(pixels);
}

// An absent colour is white. A text that is present but has unreadable channels gets the 204 of
// parse_hex_color3d for them, which is 0.8.
Vec3 rgb_of(const std::optional<std::string>& text) {
  if (!text) return {1, 1, 1};
  const Vec4 c = parse_hex_color3d(*text);
  return {c[0], c[1], c[2]};
}

// The scene lights of an element's light list, placed as scene servers' lights are.
constexpr float kRange = 50.0f;

// Fills in what a spec leaves out: white, intensity 1 (0.3 for ambient), a point range of 50 and a
// spot angle of 45. Spots take kRange as their range. The order of the specs is kept.
std::vector<SceneLight> widget_lights(const std::vector<Light3DSpec>& specs) {
  std::vector<SceneLight> out;
  for (const Light3DSpec& spec : specs) {
    out.push_back(std::visit(
        morva::base::Overloaded{
            [](const DirectionalLight3D& l) -> SceneLight {
              return SceneDirectionalLight{l.direction, rgb_of(l.color), l.intensity.value_or(1.0f)};
            },
            [](const PointLight3D& l) -> SceneLight {
              return ScenePointLight{l.position, rgb_of(l.color), l.intensity.value_or(1.0f), l.range.value_or(kRange)};
            },
            [](const SpotLight3D& l) -> SceneLight {
              return spot_light(l.position, l.direction, rgb_of(l.color), l.intensity.value_or(1.0f),
                                l.angle.value_or(45.0f), kRange);
            },
            [](const AmbientLight3D& l) -> SceneLight {
              return SceneAmbientLight{rgb_of(l.color), l.intensity.value_or(0.3f)};
            },
        },
        spec.light));
  }
  return out;
}

// The shape an element asks for: a parameterised shape when it gives dimensions, else the kind's default mesh.
std::variant<MeshKind, SizedShape, std::string> widget_shape(const Geometry3DSpec& geometry) {
  using Shape = std::variant<MeshKind, SizedShape, std::string>;
  // A capsule or cylinder counts as sized as soon as one dimension is given, and the other is
  // filled in: a capsule with only height 2 gets radius 0.25. A string result is a model's path,
  // which add_widget_object passes to load_model.
  return std::visit(morva::base::Overloaded{
                        [](const CubeGeometry& g) -> Shape {
                          if (!g.size) return MeshKind::Cube;
                          // sized_box takes half extents, so a size of 2 along an axis becomes 1.
                          return sized_box(*g.size * 0.5f);
                        },
                        [](const SphereGeometry& g) -> Shape {
                          if (!g.radius) return MeshKind::Sphere;
                          return sized_sphere(*g.radius);
                        },
                        [](const CapsuleGeometry& g) -> Shape {
                          if (!g.radius && !g.height) return MeshKind::Capsule;
                          return sized_capsule(g.radius.value_or(0.25f), g.height.value_or(1.0f));
                        },
                        [](const CylinderGeometry& g) -> Shape {
                          if (!g.radius && !g.height) return MeshKind::Cylinder;
                          return sized_cylinder(g.radius.value_or(0.5f), g.height.value_or(1.0f));
                        },
                        [](const PlaneGeometry& g) -> Shape {
                          if (!g.size) return MeshKind::Plane;
                          return sized_plane(*g.size, *g.size);
                        },
                        [](const EllipsoidGeometry& g) -> Shape {
                          if (!g.radii) return MeshKind::Ellipsoid;
                          return sized_ellipsoid(*g.radii);
                        },
                        [](const ModelGeometry& g) -> Shape { return g.src; },
                    },
                    geometry.shape);
}

// The model file under the package root: the path itself, else under "assets"; none without a root.
std::optional<fs::path> resolve_model_path(std::string_view model_path, const std::optional<fs::path>& root) {
  if (!root) return std::nullopt;
  const fs::path relative(model_path);
  // With an error code, a failing existence check counts as "not there" instead of throwing.
  std::error_code error;
  const fs::path direct = *root / relative;
  if (fs::exists(direct, error)) return direct;
  const fs::path in_assets = *root / "assets" / relative;
  if (fs::exists(in_assets, error)) return in_assets;
  // Neither candidate exists; the first is still returned, so that load_model has a full path to
  // show in its warning.
  return direct;
}

std::optional<std::uint8_t> hex_byte(char high, char low) {
  const auto h = morva::base::hex_digit_value(high);
  const auto l = morva::base::hex_digit_value(low);
  // One bad digit voids the pair. For 'c' and '8' the values are 12 and 8, giving 12 * 16 + 8 =
  // 200.
  if (!h || !l) return std::nullopt;
  return static_cast<std::uint8_t>(*h * 16 + *l);
}

}  // namespace

// Channels fall back one by one: "#zz8000" gives 204, 128, 0, while a text of the wrong length
// leaves all three at 204.
Vec4 parse_hex_color3d(std::string_view text) {
  constexpr std::uint8_t kFallback = 204;
  const auto first = text.find_first_not_of('#');
  // An empty text or one of '#' alone has no first digit, and substr at npos would throw, so it
  // becomes an empty view and takes the fallback.
  const std::string_view digits = first == std::string_view::npos ? std::string_view() : text.substr(first);
  std::uint8_t rgb[3] = {kFallback, kFallback, kFallback};
  if (digits.size() == 6) {
    for (int i = 0; i < 3; ++i) rgb[i] = hex_byte(digits[2 * i], digits[2 * i + 1]).value_or(kFallback);
  } else if (digits.size() == 3) {
    // A short digit is read twice, as in CSS: "#f80" means ff, 88, 00, which is 255, 136, 0.
    for (int i = 0; i < 3; ++i) rgb[i] = hex_byte(digits[i], digits[i]).value_or(kFallback);
  }
  return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
}

std::uint64_t protocol_mesh_key(std::string_view name, std::span<const float> parameters) {
  std::string bytes(name);
  // No UTF-8 text contains this byte, so the end of a name cannot be confused with the parameter
  // bytes that follow.
  bytes.push_back(static_cast<char>(0xFF));
  for (const float p : parameters) {
    // The key follows the bits and not the numeric value, so 0.0 and -0.0 get different keys. 1.0f
    // is 0x3F800000 and adds the bytes 00 00 80 3F, whatever the machine's own byte order.
    const auto bits = std::bit_cast<std::uint32_t>(p);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
  }
  return morva::base::siphash13(bytes);
}

// In these factories the parameters and the builder must carry the same numbers: shape_mesh looks
// a mesh up by the former and builds it with the latter. Captures are by value, so the shape can
// outlive the arguments it was made from, and the name views a string literal.
SizedShape sized_box(const Vec3& h) {
  return {"cube", {h[0], h[1], h[2]}, [h] { return box_mesh(h[0], h[1], h[2]); }};
}
SizedShape sized_sphere(float radius) {
  return {"sphere", {radius}, [radius] { return sphere_mesh(radius); }};
}
// The key holds the full height while capsule_mesh gets half of it: a height of 1 is passed on as
// 0.5.
SizedShape sized_capsule(float radius, float height) {
  return {"capsule", {radius, height}, [radius, height] { return capsule_mesh(radius, height / 2); }};
}
SizedShape sized_cylinder(float radius, float height) {
  return {"cylinder", {radius, height}, [radius, height] { return cylinder_mesh(radius, height / 2); }};
}
SizedShape sized_plane(float width, float depth) {
  return {"plane", {width, depth}, [width, depth] { return plane_mesh(width, depth); }};
}
SizedShape sized_ellipsoid(const Vec3& r) {
  return {"ellipsoid", {r[0], r[1], r[2]}, [r] { return ellipsoid_mesh(r[0], r[1], r[2]); }};
}

ItemSurface surface_of(const Material3DSpec& spec) {
  return std::visit(morva::base::Overloaded{
                        [](const FlatMaterial& m) {
                          return ItemSurface{parse_hex_color3d(m.color), DrawMaterial{MaterialKind::Flat}};
                        },
                        [](const PhongMaterial& m) {
                          return ItemSurface{parse_hex_color3d(m.color), DrawMaterial{MaterialKind::Phong}};
                        },
                        [](const PbrMaterial& m) {
                          const Vec4 base = parse_hex_color3d(m.base_color);
                          Vec3 emissive{0, 0, 0};
                          if (m.emissive) {
                            const Vec4 e = parse_hex_color3d(*m.emissive);
                            emissive = {e[0], e[1], e[2]};
                          }
                          // The base colour is stored twice, as the item's colour and in the
                          // material record, so code that changes one on an existing item has to
                          // consider the other.
                          return ItemSurface{base, DrawMaterial{MaterialKind::Pbr, m.metallic.value_or(0.0f),
                                                                m.roughness.value_or(0.5f), emissive, base}};
                        },
                    },
                    spec.surface);
}

// Members are initialised in the order of their declaration, so color_format_ has to stay declared
// before renderer_, which reads it. ensure_targets creates the colour texture in this same format,
// since the pass and its target must agree.
Canvas3dViewport::Canvas3dViewport(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat surface_format)
    : device_(device),
      queue_(queue),
      color_format_(srgb_variant(surface_format)),
      renderer_(device, queue, color_format_) {}

void Canvas3dViewport::set_up(const CanvasDescription& description, const std::optional<fs::path>& package_root) {
  initialised_ = true;
  camera_.look_from(description.camera_position, description.camera_target);
  camera_.fov = description.fov * kDegreesToRadians;
  camera_.near = description.near;
  camera_.far = description.far;
  camera_.up = {0, 1, 0};
  auto_rotate_speed_ = description.auto_rotate;
  orbit_enabled_ = description.orbit;
  pan_enabled_ = description.pan;
  zoom_enabled_ = description.zoom;
  orthographic_ = description.orthographic;
  if (description.environment) create_environment(*description.environment);
  object_ids_.clear();
  for (const Object3DSpec& object : description.objects) add_widget_object(object, package_root);
  // An empty list leaves the current lights in place instead of switching them off.
  if (!description.lights.empty()) set_lights(widget_lights(description.lights));
  // The camera fields and switches above are written without raising the version, so this makes
  // the next frame draw even when the description has no objects or lights.
  ++content_version_;
}

// A model takes its materials from its file, so object.material counts for the other shapes only.
// An object whose mesh or item is refused returns before set_object, so no id is tied to an item
// that does not exist.
void Canvas3dViewport::add_widget_object(const Object3DSpec& object, const std::optional<fs::path>& package_root) {
  const Transform3DSpec& t = object.transform;
  const Mat4 model =
      compose_trs(t.position.value_or(Vec3{0, 0, 0}), euler_rotation_degrees(t.rotation.value_or(Vec3{0, 0, 0})),
                  t.scale.value_or(Vec3{1, 1, 1}));
  const auto shape = widget_shape(object.geometry);
  if (const auto* model_path = std::get_if<std::string>(&shape)) {
    load_model(object.id, *model_path, model, object.visible, package_root);
    return;
  }
  std::optional<MeshKey> key;
  if (const auto* kind = std::get_if<MeshKind>(&shape)) {
    ensure_primitive_mesh(*kind);
    key = MeshKey{*kind, 0};
  } else {
    key = shape_mesh(std::get<SizedShape>(shape));
  }
  if (!key) return;
  const ItemSurface surface = surface_of(object.material);
  if (const auto index = add_item(*key, model, surface.color, surface.material, object.visible)) {
    set_object(object.id, *index);
  }
}

FrameOutcome Canvas3dViewport::render_frame(WGPUCommandEncoder encoder, float css_width, float css_height,
                                            float scale) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0f;
  const std::uint32_t width = device_pixels(css_width, scale);
  const std::uint32_t height = device_pixels(css_height, scale);
  // Leaving before the rotation step means that a canvas without pixels does not turn on unseen;
  // it resumes from the angle it had.
  if (width == 0 || height == 0) return FrameOutcome::Skipped;
  // At a speed of 90 the yaw grows by 1.5 degrees a frame, held in radians. The version rises with
  // it, so a turning canvas is drawn again in each frame that has pixels.
  if (auto_rotate_speed_ != 0) {
    // One sixtieth of a second's turn a frame, whatever the frame rate.
    auto_rotate_angle_ += auto_rotate_speed_ * kDegreesToRadians * 0.016666668f;
    camera_.yaw = auto_rotate_angle_;
    ++content_version_;
  }
  // Has to run before the version test: after a resize the textures are new and empty, and the
  // version it raises stops the test from keeping a picture that is gone.
  ensure_targets(width, height);
  if (drawn_version_ == content_version_) return FrameOutcome::Kept;

  CameraUniform uniform;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // The view matrix is applied to a point first and the projection second, so the two arguments
  // cannot be swapped.
  uniform.view_proj = mat4_mul(camera_.projection(aspect, orthographic_), camera_.view_matrix());
  uniform.eye_pos = camera_.eye_position();
  renderer_.render(encoder, color_view_.get(), depth_view_.get(), uniform, lights_, lighting_, meshes_,
                   skybox_ ? &*skybox_ : nullptr);
  drawn_version_ = content_version_;
  return FrameOutcome::Rendered;
}

void Canvas3dViewport::ensure_targets(std::uint32_t width, std::uint32_t height) {
  // depth_ stands for both targets, which are created together; it is empty until the first frame
  // with pixels.
  if (depth_ && width == target_width_ && height == target_height_) return;
  depth_ = zog::draw::create_texture(
      device_, "3d-depth", {WGPUTextureFormat_Depth32Float, width, height, WGPUTextureUsage_RenderAttachment});
  depth_view_ = zog::draw::default_view(depth_.get());
  color_ = zog::draw::create_texture(
      device_, "3d-offscreen",
      {color_format_, width, height,
       WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding | WGPUTextureUsage_CopySrc});
  color_view_ = zog::draw::default_view(color_.get());
  target_width_ = width;
  target_height_ = height;
  ++content_version_;
}

// A refused drag leaves the version alone, so it does not cause a redraw; zoom works the same way.
void Canvas3dViewport::orbit(float dx, float dy) {
  if (!orbit_enabled_) return;
  orbit_drag(camera_, dx, dy);
  ++content_version_;
}

void Canvas3dViewport::zoom(float amount) {
  if (!zoom_enabled_) return;
  wheel_zoom(camera_, amount);
  ++content_version_;
}

// Ids and free slots hold indices into the draw list, so the three are emptied together. Meshes,
// lights, camera and environment stay, and so does shape_meshes_: the limit on shape meshes runs
// on across scenes.
void Canvas3dViewport::start_scene() {
  initialised_ = true;
  renderer_.draw_list().clear();
  object_ids_.clear();
  free_slots_.clear();
  ++content_version_;
}

std::optional<std::size_t> Canvas3dViewport::add_item(const MeshKey& mesh, const Mat4& model, const Vec4& color,
                                                      const DrawMaterial& material, bool visible) {
  std::optional<std::size_t> index;
  // Freed slots are tried before the list grows, so a full canvas can take a new object once
  // another has been removed. The slot freed last is filled first, and other items keep their
  // indices.
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
    renderer_.draw_list()[*index] = DrawItem{mesh, model, color, material, true};
  } else {
    index = renderer_.queue_mesh(mesh, model, color, material);
  }
  if (!index) {
    if (!warned_items_) {
      warned_items_ = true;
      log().warn("canvas3d: the canvas holds {} draw items; further objects are left out", Renderer3d::kMaxDrawItems);
    }
    return std::nullopt;
  }
  renderer_.draw_list()[*index].visible = visible;
  ++content_version_;
  return index;
}

DrawItem* Canvas3dViewport::item(std::size_t index) {
  auto& list = renderer_.draw_list();
  if (index >= list.size()) return nullptr;
  // Raised when the pointer is handed out, since later writes through it cannot be seen here. A
  // caller that only looks therefore costs a redraw as well.
  ++content_version_;
  return &list[index];
}

void Canvas3dViewport::set_object(const std::string& id, std::size_t index) { object_ids_.insert_or_assign(id, index); }

std::optional<std::size_t> Canvas3dViewport::find_object(const std::string& id) const {
  const auto found = object_ids_.find(id);
  if (found == object_ids_.end()) return std::nullopt;
  return found->second;
}

void Canvas3dViewport::remove_object(const std::string& id) {
  const auto found = object_ids_.find(id);
  if (found == object_ids_.end()) return;
  // Copied out first, because erasing the entry ends the life of what the iterator points to.
  const std::size_t index = found->second;
  object_ids_.erase(found);
  // Each item is named by one id at most (every item gets its id when added), so its slot is free now.
  if (DrawItem* removed = item(index)) {
    removed->visible = false;
    free_slots_.push_back(index);
  }
}

void Canvas3dViewport::set_lights(std::vector<SceneLight> lights) {
  // Must read the list before the next line moves it away.
  lighting_ = lighting_for(lights);
  lights_ = std::move(lights);
  ++content_version_;
}

void Canvas3dViewport::create_environment(const Environment3DSpec& environment) {
  // Built once and then kept: later calls change only the parts their spec gives, so an absent
  // background leaves the earlier one standing.
  if (!skybox_) skybox_.emplace(device_, color_format_);
  if (environment.background) {
    const Vec4 color = parse_hex_color3d(*environment.background);
    skybox_->set_background(device_, queue_, {color[0], color[1], color[2], color[3]});
  }
  if (environment.ambient_intensity) skybox_->set_intensity(*environment.ambient_intensity);
  ++content_version_;
}

std::optional<MeshKey> Canvas3dViewport::shape_mesh(const SizedShape& shape) {
  const std::uint64_t id = protocol_mesh_key(shape.name, shape.parameters);
  const MeshKey key = MeshKey::custom(id);
  // Asked before the limit, so a full canvas still places further objects of shapes it already
  // holds; only a new shape is refused.
  if (meshes_.contains(key)) return key;
  if (shape_meshes_ >= kMaxShapeMeshes) {
    if (!warned_meshes_) {
      warned_meshes_ = true;
      log().warn("canvas3d: the canvas holds {} shape meshes; objects of further shapes are left out", kMaxShapeMeshes);
    }
    return std::nullopt;
  }
  ++shape_meshes_;
  meshes_.register_custom(id, device_, queue_, shape.build());
  return key;
}

void Canvas3dViewport::ensure_primitive_mesh(MeshKind kind) { build_primitive_mesh(meshes_, device_, queue_, kind); }

void Canvas3dViewport::load_model(const std::string& object_id, std::string_view model_path, const Mat4& model,
                                  bool visible, const std::optional<fs::path>& package_root) {
  const auto resolved = resolve_model_path(model_path, package_root);
  const std::string shown = resolved ? resolved->string() : std::string(model_path);
  auto imported = resolved ? load_gltf(*resolved, *package_root)
                           : morva::base::Result<GltfImport>(morva::base::fail("model path escapes the package root"));
  if (!imported) {
    log().warn("Failed to load glTF model '{}': {}", shown, imported.error().message());
    return;
  }
  // Hashing the resolved path gives objects of the same model the same keys, and insert_if_absent
  // then keeps the meshes that are already there.
  const std::uint64_t model_id = morva::base::siphash13(shown);
  for (std::size_t j = 0; j < imported->meshes.size(); ++j) {
    const MeshKey key = MeshKey::custom(model_id + j);
    meshes_.insert_if_absent(key, device_, queue_, imported->meshes[j]);
  }
  for (std::size_t n = 0; n < imported->node_instances.size(); ++n) {
    const NodeInstance& node = imported->node_instances[n];
    for (std::size_t k = 0; k < node.primitive_count; ++k) {
      // A primitive past the end of the index list uses material 0. If that index has no material
      // either, the grey Phong surface below stays.
      const std::uint32_t material_index = k < node.material_indices.size() ? node.material_indices[k] : 0;
      Vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
      DrawMaterial material{MaterialKind::Phong};
      if (material_index < imported->materials.size()) {
        const GltfMaterial& m = imported->materials[material_index];
        color = m.base_color;
        material = DrawMaterial{MaterialKind::Pbr, m.metallic, m.roughness, m.emissive, m.base_color};
      }
      // Must arrive at a key registered in the loop above, where mesh j has model_id + j: with
      // first_primitive 2 and k 1 this is mesh 3.
      const MeshKey key = MeshKey::custom(model_id + node.first_primitive + k);
      // The node's own placement in the model is applied first, then that of the object.
      const auto index = add_item(key, mat4_mul(model, node.world), color, material, visible);
      // The draw list is full: the rest of the model is left out, while the primitives already
      // queued stay.
      if (!index) return;
      // For the object "chair" the first item is "chair", and the first primitive of the second
      // node instance is "chair:1:0".
      set_object(n == 0 && k == 0 ? object_id : object_id + ":" + std::to_string(n) + ":" + std::to_string(k), *index);
    }
  }
}

}  // namespace engine3d
