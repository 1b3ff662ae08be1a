// Canvases rendered on SwiftShader and read back: the clear, the three pipelines, the skybox, the viewport's frame
// steps, glTF models in a canvas, and the canvas service's hand-over to the 2D renderer.
#include <cmath>
#include <string>

#include "engine-3d/scene/scene_messages.h"
#include "engine-3d/service/canvas3d_engine.h"
#include "gpu_fixture.h"
#include "log_lines.h"
#include "morva-base/shell_slots.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-draw/gpu/renderer.h"

namespace engine3d {
namespace {

using testing::GpuTest;
using testing::near_rgba;
using testing::Rgba;

// An argument left empty leaves its request field unset, so describe_request falls back to its own
// defaults; the Phong test below relies on the same fallback for its light.
CanvasDescription description_of(const std::string& objects, const std::string& lights = "",
                                 const std::string& environment = "") {
  morva::scene::Canvas3dRequest request;
  if (!objects.empty()) request.objects_json = objects;
  if (!lights.empty()) request.lights_json = lights;
  if (!environment.empty()) request.environment_json = environment;
  return describe_request(request);
}

// The linear value a tone-mapped sRGB channel stood for: sRGB decoded, then Reinhard's c / (1 + c) undone.
double untone(std::uint8_t channel) {
  const double c = channel / 255.0;
  // Channel 188 is 0.737 as a fraction and about 0.503 once decoded, which the last step turns
  // into about 1.01.
  const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  // From y = c / (1 + c) follows c = y / (1 - y). The divisor shrinks to nothing as the channel
  // nears 255, so the result is only of use for colours that are not saturated.
  return linear / (1 - linear);
}

class CanvasRenderTest : public GpuTest {};

TEST_F(CanvasRenderTest, AnEmptyCanvasShowsTheClearColour) {
  auto viewport = make_viewport();
  viewport->set_up(description_of(""), std::nullopt);
  ASSERT_EQ(render(*viewport), FrameOutcome::Rendered);
  const auto image = read(viewport->color_texture());
  // An image without pixels would pass the loop below unchecked, so the size is asserted first.
  ASSERT_EQ(image.width, 64u);
  // Four bytes make a pixel: i = 260 is reported as pixel 65.
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    ASSERT_TRUE(near_rgba({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]},
                          {80, 80, 97, 255}, 1))
        << "pixel " << i / 4;
  }
}

TEST_F(CanvasRenderTest, FlatCubeAndSolidBackground) {
  auto cube = make_viewport();
  cube->set_up(description_of(R"([{"id": "c", "geometry": {"type": "Cube"},
                                   "material": {"type": "Flat", "color": "#ff0000"}}])"),
               std::nullopt);
  render(*cube);
  const auto image = read(cube->color_texture());
  // An exact 255 shows that Flat colours skip the tone mapping, which would bring a full channel
  // down to 0.5, or about 188 in sRGB.
  EXPECT_TRUE(near_rgba(centre(image), {255, 0, 0, 255}, 0));
  // The cube does not reach the corner, so the clear colour has to survive there next to a drawn
  // object.
  EXPECT_TRUE(near_rgba(testing::GpuTest::pixel(image, 0, 0), {80, 80, 97, 255}, 1));

  auto sky = make_viewport();
  sky->set_up(description_of("", "", R"({"background": "#ff0000"})"), std::nullopt);
  render(*sky);
  const auto red = read(sky->color_texture());
  // Every pixel is compared, not just the centre, because the background has to reach the edges
  // and corners too.
  for (std::size_t i = 0; i < red.pixels.size(); i += 4) {
    ASSERT_TRUE(
        near_rgba({red.pixels[i], red.pixels[i + 1], red.pixels[i + 2], red.pixels[i + 3]}, {255, 0, 0, 255}, 1))
        << "pixel " << i / 4;
  }
  // An environment with only an intensity draws no sky.
  auto dim = make_viewport();
  dim->set_up(description_of("", "", R"({"ambient_intensity": 0.5})"), std::nullopt);
  render(*dim);
  EXPECT_TRUE(near_rgba(centre(read(dim->color_texture())), {80, 80, 97, 255}, 1));
}

TEST_F(CanvasRenderTest, PbrBaseColourEntersTheShadingOnce) {
  // A metallic face seen and lit head-on reflects its base colour, so grey reflects half of what white does.
  const auto face_value = [&](const std::string& colour) {
    // Each colour gets its own viewport, so the two measurements differ in nothing but the base
    // colour.
    auto viewport = make_viewport();
    morva::scene::Canvas3dRequest request;
    request.objects_json = R"([{"id": "c", "geometry": {"type": "Cube"},
        "material": {"type": "Pbr", "base_color": ")" +
                           colour + R"(", "metallic": 1, "roughness": 0.5}}])";
    // The direction points towards the light: [0, 0, 1] lights the +z face, which is the one the
    // camera at z = 5 looks at.
    request.lights_json = R"([{"type": "Directional", "direction": [0, 0, 1]}])";
    request.camera_position = {0, 0, 5};
    viewport->set_up(describe_request(request), std::nullopt);
    render(*viewport);
    const Rgba c = centre(read(viewport->color_texture()));
    EXPECT_EQ(c[0], c[1]);
    // The tone curve is not linear, so channels can only be compared as a ratio after it has been
    // undone.
    return untone(c[0]);
  };
  const double grey = face_value("#808080");
  const double white = face_value("#ffffff");
  // Two values near zero would make the ratio below mostly 8-bit rounding, so the lit face has to
  // be clearly bright first.
  ASSERT_GT(white, 0.1);
  // 0x80 is 128 / 255 = 0.502, used as it stands. A base colour multiplied in twice would give
  // about 0.25 and one decoded from sRGB about 0.22, both far outside the tolerance of 0.03.
  EXPECT_NEAR(grey / white, 0.50, 0.03);

  // Without lights a Pbr object shows only its emissive colour.
  auto unlit = make_viewport();
  unlit->set_up(description_of(R"([{"id": "c", "geometry": {"type": "Cube"},
      "material": {"type": "Pbr", "base_color": "#ffffff", "emissive": "#000000"}}])"),
                std::nullopt);
  render(*unlit);
  // Black differs from the clear colour (80, 80, 97), so this also proves that the unlit cube was
  // drawn at all.
  EXPECT_TRUE(near_rgba(centre(read(unlit->color_texture())), {0, 0, 0, 255}, 1));
}

TEST_F(CanvasRenderTest, PhongLightsItsFaces) {
  // The default light comes from above: the cube's top is brighter than its front, both brighter than ambient.
  auto viewport = make_viewport();
  morva::scene::Canvas3dRequest request;
  request.objects_json = R"([{"id": "c", "geometry": {"type": "Cube", "size": [2, 2, 2]},
                              "material": {"type": "Phong", "color": "#ffffff"}}])";
  // From above and in front, the camera sees the top and the front face of the cube in one frame.
  request.camera_position = {0, 3, 4};
  viewport->set_up(describe_request(request), std::nullopt);
  render(*viewport);
  const auto image = read(viewport->color_texture());
  // Rows count downwards from the top of the image: row 20 is above the centre and falls on the
  // top face, row 44 is below it and falls on the front.
  const Rgba top = GpuTest::pixel(image, 32, 20);
  const Rgba front = GpuTest::pixel(image, 32, 44);
  EXPECT_GT(top[0], front[0]);
  EXPECT_GT(front[0], 120);
}

TEST_F(CanvasRenderTest, NormalsStayPerpendicularUnderUnevenScales) {
  // A sphere flattened to a lens, lit and seen from above: its top keeps facing the light away from the centre.
  // Normals turned by the model matrix itself would lean towards the rim and darken it.
  auto viewport = make_viewport();
  morva::scene::Canvas3dRequest request;
  // Take the sphere normal (0.71, 0.71, 0). Multiplied by the scales it becomes (2.1, 0.07, 0),
  // almost level; divided by them, as a normal has to be, it becomes (0.24, 7.1, 0), about two
  // degrees off the vertical.
  request.objects_json =
      R"([{"id": "lens", "geometry": {"type": "Sphere"}, "material": {"type": "Phong", "color": "#ffffff"},
                             "transform": {"scale": [3, 0.1, 3]}}])";
  request.lights_json = R"([{"type": "Directional", "direction": [0, 1, 0]}])";
  // The small z offset keeps the camera off the vertical axis, where its position would say
  // nothing about the yaw.
  request.camera_position = {0, 5, 0.01f};
  viewport->set_up(describe_request(request), std::nullopt);
  render(*viewport);
  const auto image = read(viewport->color_texture());
  // Both pixels lie halfway from the centre to an edge, one on each image axis. At the very centre
  // the normal points up with either way of turning it, so a pixel there would prove nothing.
  EXPECT_GT(GpuTest::pixel(image, 48, 32)[0], 240);
  EXPECT_GT(GpuTest::pixel(image, 32, 48)[0], 240);
}

TEST_F(CanvasRenderTest, FramesFollowSizeCameraAndChanges) {
  auto viewport = make_viewport();
  morva::scene::Canvas3dRequest request;
  request.objects_json =
      R"([{"id": "c", "geometry": {"type": "Cube"}, "material": {"type": "Flat", "color": "#fff"}}])";
  viewport->set_up(describe_request(request), std::nullopt);
  // A size below one pixel is skipped before any texture is made, so the getter still returns null
  // afterwards.
  EXPECT_EQ(render(*viewport, 0.3f), FrameOutcome::Skipped);
  EXPECT_EQ(viewport->color_texture(), nullptr);
  EXPECT_EQ(render(*viewport), FrameOutcome::Rendered);
  WGPUTexture first = viewport->color_texture();
  // Nothing changed: the texture holds the frame already.
  EXPECT_EQ(render(*viewport), FrameOutcome::Kept);
  viewport->orbit(10, 0);
  EXPECT_EQ(render(*viewport), FrameOutcome::Rendered);
  // A camera change redraws into the same texture; only the new size below replaces it, so whoever
  // holds the handle has to fetch it again after a resize.
  EXPECT_EQ(viewport->color_texture(), first);
  EXPECT_EQ(render(*viewport, 32), FrameOutcome::Rendered);
  EXPECT_NE(viewport->color_texture(), first);
  EXPECT_EQ(wgpuTextureGetWidth(viewport->color_texture()), 32u);
  // A changed item is drawn again.
  ASSERT_NE(viewport->item(0), nullptr);
  // Nothing was written through the pointer above. Asking a mutable viewport for an item already
  // counts as a change, so code that only reads items this way costs a redraw.
  EXPECT_EQ(render(*viewport, 32), FrameOutcome::Rendered);

  // Interaction flags: orbit and zoom only when allowed.
  auto fixed = make_viewport();
  request.orbit = false;
  request.zoom = false;
  fixed->set_up(describe_request(request), std::nullopt);
  // This has to be a copy: a reference would follow the camera and make the comparisons below true
  // whatever happened.
  const OrbitCamera before = fixed->camera();
  fixed->orbit(100, 100);
  fixed->zoom(300);
  EXPECT_EQ(fixed->camera().yaw, before.yaw);
  EXPECT_EQ(fixed->camera().distance, before.distance);

  // Auto-rotation turns the yaw from 0 by a sixtieth of a second's worth each frame.
  auto turning = make_viewport();
  // The rate is in degrees per second: 30 / 60 is half a degree a frame, or 0.0087266 radians. The
  // request still forbids orbit and zoom, so turning by itself does not depend on those flags.
  request.auto_rotate = 30;
  turning->set_up(describe_request(request), std::nullopt);
  render(*turning);
  // The step is already taken in the first frame, and it has a fixed length, so the expected yaw
  // does not depend on how long the test takes.
  EXPECT_NEAR(turning->camera().yaw, 0.0087266f, 1e-6f);
  // The turn changes the camera each time, so a frame that would otherwise be kept is drawn again.
  EXPECT_EQ(render(*turning), FrameOutcome::Rendered);
  EXPECT_NEAR(turning->camera().yaw, 2 * 0.0087266f, 1e-6f);
}

TEST_F(CanvasRenderTest, WidgetObjectsAndLightsSetUpTheScene) {
  auto viewport = make_viewport();
  viewport->set_up(description_of(R"([
      {"id": "a", "geometry": {"type": "Sphere"}, "material": {"type": "Flat", "color": "#fff"}},
      {"id": "b", "geometry": {"type": "Sphere", "radius": 2}, "material": {"type": "Flat", "color": "#fff"},
       "visible": false},
      {"id": "c", "geometry": {"type": "Sphere", "radius": 2}, "material": {"type": "Pbr", "base_color": "#336699"},
       "transform": {"position": [1, 2, 3], "scale": [2, 2, 2]}}])",
                                  R"([{"type": "Directional", "direction": [1, 0, 0], "intensity": 2},
                                      {"type": "Ambient", "color": "#ffffff", "intensity": 0.5}])"),
                   std::nullopt);
  // A hidden object takes up an item like the others, so the indices follow the order of the
  // request.
  ASSERT_EQ(viewport->item_count(), 3u);
  EXPECT_EQ(viewport->find_object("b"), 1u);
  const DrawItem& hidden = *viewport->item(1);
  EXPECT_FALSE(hidden.visible);
  const DrawItem& placed = *viewport->item(2);
  EXPECT_EQ(placed.mesh, hidden.mesh);  // one mesh for one sized shape
  // Index 0 belongs to the shape in its default size; a sphere with a radius of its own gets a
  // different key.
  EXPECT_NE(placed.mesh, (MeshKey{MeshKind::Sphere, 0}));
  EXPECT_EQ(viewport->item(0)->mesh, (MeshKey{MeshKind::Sphere, 0}));
  EXPECT_EQ(placed.material.kind, MaterialKind::Pbr);
  EXPECT_EQ(placed.material.roughness, 0.5f);
  // The matrix is stored by columns, so elements 12 to 14 are the translation. The scale of 2 acts
  // before it and leaves 1, 2, 3 as given.
  EXPECT_EQ((Vec3{placed.model[12], placed.model[13], placed.model[14]}), (Vec3{1, 2, 3}));
  // The list keeps both lights as they came, while lighting() folds them into one colour and one
  // ambient value.
  ASSERT_EQ(viewport->lights().size(), 2u);
  // White times intensity 2 gives 2 in each channel; the product is not clamped to 1.
  EXPECT_EQ(viewport->lighting().color, (Vec3{2, 2, 2}));
  EXPECT_EQ(viewport->lighting().ambient, 0.5f);
}

// A package with a two-node model: the first node draws one primitive, its child two.
std::filesystem::path write_model_package(const morva::base::testing::TempDir& dir) {
  std::string bin;
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // The accessor reads three indices; the fourth pads the data to a multiple of four bytes. Nine
  // floats take 36 bytes and four indices 8, which gives the 44 the JSON states.
  const std::uint16_t indices[] = {0, 1, 2, 0};
  bin.append(reinterpret_cast<const char*>(positions), sizeof(positions));
  bin.append(reinterpret_cast<const char*>(indices), sizeof(indices));
  dir.write("app/assets/models/model.bin", bin);
  // There is a single material, so index 4 names none. The three primitives share their data but
  // still count as three meshes.
  dir.write("app/assets/models/ship.gltf", R"({
    "asset": {"version": "2.0"},
    "buffers": [{"uri": "model.bin", "byteLength": 44}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 8}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0, 1, 0, 1]}}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]},
               {"primitives": [{"attributes": {"POSITION": 0}, "indices": 1},
                               {"attributes": {"POSITION": 0}, "indices": 1, "material": 4}]}],
    "nodes": [{"mesh": 0, "children": [1]}, {"mesh": 1}]})");
  // The root is a folder below the temporary directory, which leaves room for a file that exists
  // but lies outside the package.
  return dir.path() / "app";
}

TEST_F(CanvasRenderTest, ModelsLoadInsideThePackage) {
  testing::LogLines log("morva_scene::canvas3d_viewport");
  const morva::base::testing::TempDir dir;
  const auto root = write_model_package(dir);
  // The file really exists, so the refusal checked below comes from its path and not from a
  // missing file.
  dir.write("outside.gltf", "{}");
  auto viewport = make_viewport();
  viewport->set_up(description_of(R"([
      {"id": "ship", "geometry": {"type": "Model", "src": "models/ship.gltf"},
       "material": {"type": "Flat", "color": "#fff"}},
      {"id": "twin", "geometry": {"type": "Model", "src": "models/ship.gltf"},
       "material": {"type": "Flat", "color": "#fff"}},
      {"id": "lost", "geometry": {"type": "Model", "src": "../outside.gltf"},
       "material": {"type": "Flat", "color": "#fff"}}])"),
                   root);
  // Two objects with three primitives each; the refused model adds no item.
  ASSERT_EQ(viewport->item_count(), 6u);
  const DrawItem& first = *viewport->item(*viewport->find_object("ship"));
  // The material in the file wins over the Flat white that the object asks for.
  EXPECT_EQ(first.material.kind, MaterialKind::Pbr);
  EXPECT_EQ(first.color, (Vec4{0, 1, 0, 1}));
  // A primitive without a material, and one naming a material the file lacks, draw grey with Phong.
  const DrawItem& plain = *viewport->item(*viewport->find_object("ship:1:0"));
  EXPECT_EQ(plain.material.kind, MaterialKind::Pbr);  // index 0 when the primitive names none
  const DrawItem& missing = *viewport->item(*viewport->find_object("ship:1:1"));
  EXPECT_EQ(missing.material.kind, MaterialKind::Phong);
  EXPECT_EQ(missing.color, (Vec4{0.8f, 0.8f, 0.8f, 1}));
  // The second object shares the first one's meshes.
  EXPECT_EQ(viewport->item(*viewport->find_object("twin"))->mesh, first.mesh);
  EXPECT_FALSE(viewport->find_object("lost"));
  const auto failures = log.matching("Failed to load glTF model");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].text, "Failed to load glTF model '" + (root / "../outside.gltf").string() +
                                  "': model path escapes the package root");
  EXPECT_EQ(viewport->meshes().size(), 3u);  // one per primitive of the file

  // Without a package root nothing is read at all.
  auto rootless = make_viewport();
  // The path is absolute and names the file that loaded above, so only the lack of a root can stop
  // it.
  rootless->set_up(description_of(R"([{"id": "ship", "geometry": {"type": "Model", "src": ")" +
                                  (root / "assets/models/ship.gltf").string() +
                                  R"("}, "material": {"type": "Flat", "color": "#fff"}}])"),
                   std::nullopt);
  EXPECT_EQ(rootless->item_count(), 0u);
  // One refusal comes from the lost object and one from here, as the log keeps its earlier lines.
  EXPECT_EQ(log.matching("model path escapes the package root").size(), 2u);
}

TEST_F(CanvasRenderTest, TheServiceHandsTexturesToThe2dRenderer) {
  // The 2D renderer shares the device and queue with the canvases, because a texture can only be
  // used on the device that made it.
  zog::draw::Renderer renderer(device(), queue(), testing::kSurfaceFormat);
  Canvas3dEngine engine(nullptr);
  morva::scene::Canvas3dRequest request;
  request.key = "scene";
  request.rect = {0, 0, 64, 64};
  request.objects_json =
      R"([{"id": "c", "geometry": {"type": "Cube"}, "material": {"type": "Flat", "color": "#00ff00"}}])";
  morva::scene::Canvas3dRequest empty = request;
  empty.key = "empty";
  empty.rect.width = 0.3f;
  engine.render_requests(frame_of(renderer), {request, empty});
  const std::uint64_t id = morva::scene::canvas3d_image_id("scene");
  WGPUTexture registered = renderer.pass_manager().external_texture(id);
  ASSERT_NE(registered, nullptr);
  // The same handle on both sides shows that the canvas texture itself is registered, not a copy.
  EXPECT_EQ(registered, engine.viewport("scene")->color_texture());
  EXPECT_TRUE(near_rgba(centre(read(registered)), {0, 255, 0, 255}, 0));
  // A canvas too small to draw still gets its viewport, but no texture is registered for it, as
  // checked a few lines on.
  EXPECT_TRUE(engine.has_viewport("empty"));
  EXPECT_TRUE(engine.has_canvases());
  EXPECT_FALSE(engine.animating());
  EXPECT_EQ(renderer.pass_manager().external_texture(morva::scene::canvas3d_image_id("empty")), nullptr);

  // Later requests drive drawing only; the scene is set up once.
  request.objects_json = "[]";
  engine.render_requests(frame_of(renderer), {request});
  EXPECT_EQ(renderer.pass_manager().external_texture(id), registered);
  EXPECT_EQ(engine.viewport("scene")->item_count(), 1u);

  // The result tells whether a canvas with that key exists.
  EXPECT_TRUE(engine.orbit("scene", 10, 0));
  EXPECT_FALSE(engine.orbit("nowhere", 10, 0));
  EXPECT_TRUE(engine.zoom("scene", 30));
  EXPECT_FALSE(engine.apply_pending_messages());
  // A canvas that turns by itself asks for the frames after it.
  morva::scene::Canvas3dRequest turning = request;
  // A new key is needed, since a known canvas ignores changes to its scene fields. The object list
  // is still empty here, so turning needs no objects.
  turning.key = "turning";
  turning.auto_rotate = 30;
  engine.render_requests(frame_of(renderer), {turning});
  EXPECT_TRUE(engine.animating());
  engine.reset();
  EXPECT_FALSE(engine.has_viewport("scene"));
  EXPECT_FALSE(engine.has_canvases());
  EXPECT_FALSE(engine.animating());
}

}  // namespace
}  // namespace engine3d
