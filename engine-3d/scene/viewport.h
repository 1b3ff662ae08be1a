// The whole state behind one 3D canvas element: renderer, meshes, draw list and object ids, lights, camera,
// interaction settings, environment and render targets. The first frame sets it up from the element's
// description; every frame then draws it into an offscreen texture that the 2D renderer shows as an image. Scene
// messages change the same state between frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine-3d/math/orbit_camera.h"
#include "engine-3d/mesh/mesh_cache.h"
#include "engine-3d/render/draw_records.h"
#include "engine-3d/render/renderer3d.h"
#include "engine-3d/render/skybox.h"
#include "engine-3d/scene/widget_specs.h"
#include "zog-draw/gpu/gpu_object.h"

namespace engine3d {

// A colour text "#rrggbb" or "#rgb" (any number of leading '#') as linear RGBA with alpha 1; a channel that does
// not parse, or a text of another length, gives 204.
[[nodiscard]] Vec4 parse_hex_color3d(std::string_view text);

// The mesh key of a primitive shape with parameters: a Custom key over SipHash-1-3 of the name, a 0xFF byte and
// each parameter's 32-bit pattern (little-endian), so equal shapes share one mesh.
[[nodiscard]] std::uint64_t protocol_mesh_key(std::string_view name, std::span<const float> parameters);

// A primitive shape of given dimensions: the name and parameters its mesh key is made of, and its builder.
struct SizedShape {
  std::string_view name;
  std::vector<float> parameters;
  std::function<MeshData()> build;
};
[[nodiscard]] SizedShape sized_box(const Vec3& half_extents);
[[nodiscard]] SizedShape sized_sphere(float radius);
[[nodiscard]] SizedShape sized_capsule(float radius, float height);   // full height of the band
[[nodiscard]] SizedShape sized_cylinder(float radius, float height);  // full height
[[nodiscard]] SizedShape sized_plane(float width, float depth);
[[nodiscard]] SizedShape sized_ellipsoid(const Vec3& radii);

// The colour and material of an item drawn with a material record: the colour parsed from its hex text (alpha
// 1), and for Pbr its factors (metallic 0 and roughness 0.5 when absent, emissive black when absent).
struct ItemSurface {
  Vec4 color;
  DrawMaterial material;
};
[[nodiscard]] ItemSurface surface_of(const Material3DSpec& material);

// What an element says about its canvas, read from its attributes.
struct CanvasDescription {
  std::vector<Object3DSpec> objects;
  std::vector<Light3DSpec> lights;
  std::optional<Environment3DSpec> environment;
  float auto_rotate = 0.0f;  // degrees a second
  bool orbit = true;
  bool pan = true;
  bool zoom = true;
  Vec3 camera_position{0, 5, 10};
  Vec3 camera_target{0, 0, 0};
  float fov = 45.0f;  // degrees
  float near = 0.1f;
  float far = 1000.0f;
  bool orthographic = false;
};

enum class FrameOutcome : std::uint8_t {
  Skipped,   // no pixels (a side truncated to 0): nothing drawn, the texture kept
  Kept,      // nothing changed since the last frame: the texture holds it already
  Rendered,  // the pass was recorded
};

class Canvas3dViewport {
 public:
  // The most meshes of parameterised shapes one canvas builds; further shapes are left out.
  static constexpr std::size_t kMaxShapeMeshes = 1024;

  // Colour targets take the sRGB form of the window surface's format.
  Canvas3dViewport(WGPUDevice device, WGPUQueue queue, WGPUTextureFormat surface_format);

  [[nodiscard]] bool initialised() const { return initialised_; }
  // The first frame's set-up: camera, environment, objects and lights of the description. Model paths resolve
  // inside `package_root`.
  void set_up(const CanvasDescription& description, const std::optional<std::filesystem::path>& package_root);

  // One frame at `css_width` x `css_height` CSS pixels and `scale` device pixels each: auto-rotation, targets,
  // camera, and the pass on `encoder` unless nothing changed since the last one.
  FrameOutcome render_frame(WGPUCommandEncoder encoder, float css_width, float css_height, float scale);
  // The colour texture of the last frame drawn, or null before the first.
  [[nodiscard]] WGPUTexture color_texture() const { return color_.get(); }

  // Pointer drag and wheel zoom, when the element allows them.
  void orbit(float dx, float dy);
  void zoom(float amount);
  [[nodiscard]] const OrbitCamera& camera() const { return camera_; }
  // Whether the canvas turns by itself from frame to frame.
  [[nodiscard]] bool auto_rotates() const { return auto_rotate_speed_ != 0.0f; }

  // ---- Scene content, as set-up and scene messages change it ----

  // Empties the draw list and the object ids and marks the state set up: a scene server's new scene.
  void start_scene();
  // Appends an item (or fills the slot of a removed one), hidden when `visible` is false; none when the canvas
  // holds as many items as it can (one warning).
  std::optional<std::size_t> add_item(const MeshKey& mesh, const Mat4& model, const Vec4& color,
                                      const DrawMaterial& material, bool visible);
  // The item to change (its change is drawn from the next frame on), or null.
  [[nodiscard]] DrawItem* item(std::size_t index);
  [[nodiscard]] std::size_t item_count() const { return renderer_.draw_list().size(); }
  void set_object(const std::string& id, std::size_t index);
  [[nodiscard]] std::optional<std::size_t> find_object(const std::string& id) const;
  // Forgets the id; the item it named is hidden and its slot may be filled by a later object.
  void remove_object(const std::string& id);
  void set_lights(std::vector<SceneLight> lights);
  [[nodiscard]] const std::vector<SceneLight>& lights() const { return lights_; }
  [[nodiscard]] const Lighting3d& lighting() const { return lighting_; }

  // Builds or refreshes the environment: the skybox objects once, a new solid cube map for a background colour,
  // the intensity when given.
  void create_environment(const Environment3DSpec& environment);
  [[nodiscard]] const Skybox* skybox() const { return skybox_ ? &*skybox_ : nullptr; }

  // The key of a sized shape's mesh, built on first use; none when the canvas already holds as many such meshes
  // as it may (one warning).
  std::optional<MeshKey> shape_mesh(const SizedShape& shape);
  // A primitive kind's default mesh.
  void ensure_primitive_mesh(MeshKind kind);
  [[nodiscard]] const MeshCache& meshes() const { return meshes_; }

  // Imports a glTF model inside the package root and queues one item per drawn primitive: the first under
  // `object_id`, the others under "{object_id}:{node instance}:{primitive}". A failure is logged and queues nothing.
  void load_model(const std::string& object_id, std::string_view model_path, const Mat4& model, bool visible,
                  const std::optional<std::filesystem::path>& package_root);

 private:
  void add_widget_object(const Object3DSpec& object, const std::optional<std::filesystem::path>& package_root);
  void ensure_targets(std::uint32_t width, std::uint32_t height);

  WGPUDevice device_;
  WGPUQueue queue_;
  WGPUTextureFormat color_format_;
  Renderer3d renderer_;
  MeshCache meshes_;
  std::vector<SceneLight> lights_;
  Lighting3d lighting_;
  std::optional<Skybox> skybox_;
  std::unordered_map<std::string, std::size_t> object_ids_;
  std::vector<std::size_t> free_slots_;
  OrbitCamera camera_;
  float auto_rotate_speed_ = 0.0f;
  float auto_rotate_angle_ = 0.0f;
  bool orbit_enabled_ = true;
  bool pan_enabled_ = true;
  bool zoom_enabled_ = true;
  bool orthographic_ = false;
  bool initialised_ = false;
  std::size_t shape_meshes_ = 0;
  bool warned_items_ = false;
  bool warned_meshes_ = false;
  zog::draw::GpuTexture depth_;
  zog::draw::GpuTextureView depth_view_;
  zog::draw::GpuTexture color_;
  zog::draw::GpuTextureView color_view_;
  std::uint32_t target_width_ = 0;
  std::uint32_t target_height_ = 0;
  // Everything that shows in the picture bumps the version; a frame whose version was drawn already is kept.
  std::uint64_t content_version_ = 1;
  std::uint64_t drawn_version_ = 0;
};

}  // namespace engine3d
