// Scene messages applied to a canvas on the device: set-ups, updates, added and removed objects, lights and the
// environment, and the limits that keep a server from growing a canvas without bound.
#include <string>

#include "engine-3d/scene/scene_messages.h"
#include "engine-3d/service/canvas3d_engine.h"
#include "gpu_fixture.h"
#include "log_lines.h"

namespace engine3d {
namespace {

using testing::GpuTest;
using testing::near_rgba;

SceneMessage message(const std::string& text) {
  // A message that does not decode fails the test with the decoder's text but does not stop it; an
  // empty message is returned so that the missing result is never dereferenced.
  auto decoded = decode_scene_message(text);
  EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().text());
  return decoded ? std::move(*decoded) : SceneMessage{};
}

// Each test starts from a canvas that a widget has already filled, with one blue cube and one
// directional light, so the messages act on an existing scene.
class SceneMessagesTest : public GpuTest {
 protected:
  void SetUp() override {
    // The base class goes first, as the viewport is made with what it sets up.
    GpuTest::SetUp();
    viewport_ = make_viewport();
    morva::scene::Canvas3dRequest request;
    request.objects_json = R"([{"id": "widget", "geometry": {"type": "Cube"},
                               "material": {"type": "Flat", "color": "#0000ff"}}])";
    request.lights_json = R"([{"type": "Directional", "direction": [1, 0, 0]}])";
    viewport_->set_up(describe_request(request), std::nullopt);
  }
  // No package root is passed, so a Model shape could not be loaded through this helper.
  void apply(const std::string& text) { apply_scene_message(*viewport_, "canvas", message(text), std::nullopt); }
  // The id is looked up on each call because a set-up or a removal can change which index it
  // stands for. An unknown id fails the test and falls back to item 0.
  const DrawItem& item(const std::string& id) {
    const auto index = viewport_->find_object(id);
    EXPECT_TRUE(index) << id;
    return *viewport_->item(index.value_or(0));
  }

  std::unique_ptr<Canvas3dViewport> viewport_;
};

TEST_F(SceneMessagesTest, UpdatesReachWidgetObjectsBeforeAnySetup) {
  apply(R"({"type": "Update", "seq": 1, "transforms": [{"id": "widget", "position": [1, 2, 3]}]})");
  // Rotation and scale are missing from the update, so the model is a pure translation.
  EXPECT_EQ(item("widget").model, translation({1, 2, 3}));
  apply(R"({"type": "Command", "action": {"type": "Reset"}})");
  // Reset leaves the widget's object in place.
  EXPECT_EQ(viewport_->item_count(), 1u);
}

TEST_F(SceneMessagesTest, SetupReplacesTheSceneAndKeepsLightsWhenItBringsNone) {
  // The light count is pinned down first, so that the same count after the set-up means the light
  // was kept.
  ASSERT_EQ(viewport_->lights().size(), 1u);
  apply(R"({"type": "Setup", "version": 1, "environment": {},
            "objects": [{"id": "a", "geometry": {"type": "Sphere"}},
                        {"id": "b", "geometry": {"type": "Cube", "half_extents": [1, 2, 3]},
                         "material": {"type": "Flat", "color": [0.5, 0.25, 1.0, 0.3]}}]})");
  EXPECT_EQ(viewport_->item_count(), 5u);  // two objects and the three gizmo bars
  EXPECT_EQ(viewport_->lights().size(), 1u);
  EXPECT_FALSE(viewport_->find_object("widget"));
  // No material: Phong in #cccccc.
  EXPECT_EQ(item("a").material.kind, MaterialKind::Phong);
  EXPECT_NEAR(item("a").color[0], 0.8f, 1e-6f);
  // A protocol colour goes through its hex text: #8040ff, alpha 1.
  const Vec4 b = item("b").color;
  // 0.5 * 255 = 127.5 rounds to 0x80 and 0.25 * 255 = 63.75 to 0x40. The item therefore holds
  // 0.50196 and not 0.5, and the alpha of 0.3 is lost because six hex digits have no room for it.
  EXPECT_NEAR(b[0], 0x80 / 255.0f, 1e-6f);
  EXPECT_NEAR(b[1], 0x40 / 255.0f, 1e-6f);
  EXPECT_EQ(b[2], 1.0f);
  EXPECT_EQ(b[3], 1.0f);
  // The gizmo bars come after the scene's objects, so with two objects the first bar is item 2.
  EXPECT_EQ(viewport_->item(2)->color, (Vec4{0.9f, 0.2f, 0.2f, 1}));
  // The default environment's background is #1a1a1a.
  ASSERT_NE(viewport_->skybox(), nullptr);
  EXPECT_TRUE(viewport_->skybox()->has_background());

  apply(R"({"type": "Update", "seq": 2, "colors": [{"id": "b", "color": [0.5, 0.25, 1.0, 0.3]}]})");
  // A colour in an update skips the hex text, so the floats arrive unchanged and alpha is kept.
  EXPECT_EQ(item("b").color, (Vec4{0.5f, 0.25f, 1.0f, 0.3f}));

  // Lights in a later set-up replace the list; two ambient lights of 0.2 give 0.4.
  apply(R"({"type": "Setup", "version": 1, "lights": [{"type": "Ambient", "intensity": 0.2},
                                                      {"type": "Ambient", "intensity": 0.2},
                                                      {"type": "Spot", "position": [0, 1, 0], "direction": [0, -1, 0],
                                                       "angle": 40}]})");
  ASSERT_EQ(viewport_->lights().size(), 3u);
  EXPECT_NEAR(viewport_->lighting().ambient, 0.4f, 1e-6f);
  const auto& spot = std::get<SceneSpotLight>(viewport_->lights()[2]);
  // The message gives one angle, which becomes the outer one; the inner cone is nine tenths of it,
  // 0.9 * 40 = 36. The range is not in the message and takes a default.
  EXPECT_EQ(spot.inner_angle, 36.0f);
  EXPECT_EQ(spot.outer_angle, 40.0f);
  EXPECT_EQ(spot.range, 50.0f);
  // A set-up without objects still clears the old ones, unlike one without lights; only the bars
  // are left.
  EXPECT_EQ(viewport_->item_count(), 3u);
}

TEST_F(SceneMessagesTest, UpdatesReplacePlacementsAndRemovedIdsGiveWayToNewObjects) {
  apply(R"({"type": "Setup", "version": 1,
            "objects": [{"id": "a", "geometry": {"type": "Cube"},
                         "transform": {"position": [5, 5, 5], "rotation": [0, 0, 1, 0], "scale": [2, 2, 2]}}]})");
  // Only the position is given, and the rotation and scale of 2 from the set-up are dropped, not
  // kept. The unknown id is passed over without harm to the entry before it.
  apply(R"({"type": "Update", "seq": 1, "transforms": [{"id": "a", "position": [1, 0, 0]}, {"id": "nobody"}]})");
  EXPECT_EQ(item("a").model, translation({1, 0, 0}));

  const std::size_t old_index = *viewport_->find_object("a");
  // Index and matrix are copied now, because the slot will later hold another object.
  const Mat4 old_model = item("a").model;
  apply(R"({"type": "ObjectRemove", "id": "a"})");
  EXPECT_FALSE(viewport_->find_object("a"));
  // Removal hides the item and forgets its id but leaves the slot in the list, so the indices of
  // other objects stay valid.
  EXPECT_FALSE(viewport_->item(old_index)->visible);
  apply(R"({"type": "ObjectRemove", "id": "a"})");
  // The id no longer leads to the slot, so an update cannot bring the removed object back into
  // view.
  apply(R"({"type": "Update", "seq": 2, "visibility": [{"id": "a", "visible": true}]})");
  EXPECT_FALSE(viewport_->item(old_index)->visible);

  apply(R"({"type": "ObjectAdd", "object": {"id": "a", "geometry": {"type": "Sphere"},
                                             "transform": {"position": [0, 3, 0]}}})");
  const std::size_t count = viewport_->item_count();
  const DrawItem& added = item("a");
  EXPECT_TRUE(added.visible);
  EXPECT_EQ(added.model, translation({0, 3, 0}));
  // The old object is drawn nowhere: its slot now holds the new one, so the list did not grow.
  EXPECT_EQ(count, 4u);
  // The old matrix may stay behind in a hidden slot, but no visible item may carry it.
  for (std::size_t i = 0; i < count; ++i) {
    const DrawItem& any = *viewport_->item(i);
    EXPECT_FALSE(any.visible && any.model == old_model) << i;
  }
}

TEST_F(SceneMessagesTest, EqualShapesShareMeshes) {
  apply(R"({"type": "Setup", "version": 1, "objects": [
      {"id": "s1", "geometry": {"type": "Sphere", "radius": 1, "segments": 8}},
      {"id": "s2", "geometry": {"type": "Sphere", "radius": 1, "segments": 64}},
      {"id": "p1", "geometry": {"type": "Plane", "width": 2, "height": 1}},
      {"id": "p2", "geometry": {"type": "Plane", "width": 2, "height": 5}}]})");
  // The segment count plays no part in choosing the mesh, so 8 and 64 share one; the planes differ
  // in height and may not.
  EXPECT_EQ(item("s1").mesh, item("s2").mesh);
  EXPECT_NE(item("p1").mesh, item("p2").mesh);
  const std::size_t meshes = viewport_->meshes().size();
  apply(R"({"type": "Setup", "version": 1, "objects": [{"id": "s1", "geometry": {"type": "Sphere", "radius": 1}}]})");
  // The two planes are no longer used, yet the count is unchanged: a set-up keeps the meshes of
  // earlier scenes.
  EXPECT_EQ(viewport_->meshes().size(), meshes);  // the bars and the sphere are reused
}

TEST_F(SceneMessagesTest, AServerCannotGrowACanvasWithoutBound) {
  testing::LogLines log("morva_scene::canvas3d_viewport");
  std::string objects;
  for (std::size_t i = 0; i < Canvas3dViewport::kMaxShapeMeshes + 10; ++i) {
    if (i > 0) objects += ",";
    // Each radius is different, so no two spheres can share a mesh and each object asks for a new
    // one.
    objects += R"({"id": "o)" + std::to_string(i) + R"(", "geometry": {"type": "Sphere", "radius": )" +
               std::to_string(1 + i) + "}}";
  }
  apply(R"({"type": "Setup", "version": 1, "objects": [)" + objects + "]}");
  EXPECT_EQ(viewport_->meshes().size(), Canvas3dViewport::kMaxShapeMeshes + 1);  // and the widget's cube
  EXPECT_TRUE(viewport_->find_object("o0"));
  EXPECT_FALSE(viewport_->find_object("o1030"));

  // Draw items stop at their limit too (with a shape the canvas holds already); the canvas keeps working.
  const SceneMessage add = message(R"({"type": "ObjectAdd",
                  "object": {"id": "x", "geometry": {"type": "Sphere", "radius": 1}, "visible": false}})");
  // The loop runs five past the limit. Each add takes another item even though the id is the same,
  // and the last five have to be turned away.
  for (std::size_t i = viewport_->item_count(); i < Renderer3d::kMaxDrawItems + 5; ++i) {
    apply_scene_message(*viewport_, "canvas", add, std::nullopt);
  }
  EXPECT_EQ(viewport_->item_count(), Renderer3d::kMaxDrawItems);
  EXPECT_EQ(render(*viewport_), FrameOutcome::Rendered);
  // One warning for each limit, however many objects it turned away.
  EXPECT_EQ(log.matching("shape meshes").size(), 1u);
  EXPECT_EQ(log.matching("draw items").size(), 1u);
}

TEST_F(SceneMessagesTest, AppliedMessagesShowInTheNextFrame) {
  apply(R"({"type": "Setup", "version": 1, "environment": {"background_color": [0, 1, 0, 1]},
            "objects": [{"id": "c", "geometry": {"type": "Cube", "size": 2},
                         "material": {"type": "Flat", "color": [1, 0, 0, 1]}}]})");
  render(*viewport_);
  auto image = read(viewport_->color_texture());
  EXPECT_TRUE(near_rgba(centre(image), {255, 0, 0, 255}, 0));
  // The corner shows the environment's background, given as floats, where the cube does not reach.
  EXPECT_TRUE(near_rgba(GpuTest::pixel(image, 0, 0), {0, 255, 0, 255}, 1));
  // An instance colour with alpha 0 lets the (white) vertex colour show.
  apply(R"({"type": "Update", "seq": 1, "colors": [{"id": "c", "color": [1, 0, 0, 0]}]})");
  // The test does not ask for items, which would by itself cause a redraw, so this frame is owed
  // to the message alone.
  EXPECT_EQ(render(*viewport_), FrameOutcome::Rendered);
  EXPECT_TRUE(near_rgba(centre(read(viewport_->color_texture())), {255, 255, 255, 255}, 0));
  apply(R"({"type": "Update", "seq": 2, "visibility": [{"id": "c", "visible": false}]})");
  render(*viewport_);
  // With the cube hidden, the centre shows the background that was behind it.
  EXPECT_TRUE(near_rgba(centre(read(viewport_->color_texture())), {0, 255, 0, 255}, 1));
}

}  // namespace
}  // namespace engine3d
