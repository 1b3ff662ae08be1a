// The records a canvas element describes its scene with, the attribute rules of its vectors, and the image id its
// picture is registered under.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine-3d/scene/widget_specs.h"
#include "engine-3d/service/canvas3d_engine.h"

namespace engine3d {
namespace {

// Covers the three ways a record may be written: an object, an object with its fields in another
// order, and an array that gives the values by position.
TEST(WidgetSpecsTest, ObjectListsReadWholeOrNotAtAll) {
  const auto read = read_object_list(R"([
    {"id": "a", "geometry": {"type": "Cube"}, "material": {"type": "Flat", "color": "#ff0000"}},
    {"id": "b", "geometry": {"radius": 2, "type": "Sphere"}, "material": {"type": "Phong", "color": "#00ff00"},
     "transform": {"position": null, "rotation": [0, 90, 0]}, "visible": false, "comment": "skipped"},
    ["c", ["Model", "ship.gltf"], ["Pbr", "#0000ff", 1, 0.2, "#111111"]]
  ])");
  // Stops the test here on failure, since the lines below dereference the result.
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->size(), 3u);
  const Object3DSpec& cube = (*read)[0];
  EXPECT_TRUE(std::holds_alternative<CubeGeometry>(cube.geometry.shape));
  EXPECT_EQ(std::get<FlatMaterial>(cube.material.surface).color, "#ff0000");
  EXPECT_TRUE(cube.visible);
  // A record without a transform leaves position, rotation and scale unset instead of filling in
  // values.
  EXPECT_FALSE(cube.transform.position || cube.transform.rotation || cube.transform.scale);
  const Object3DSpec& sphere = (*read)[1];
  EXPECT_EQ(std::get<SphereGeometry>(sphere.geometry.shape).radius, 2.0f);
  // A null position reads as absent and does not disturb the rotation given beside it.
  EXPECT_FALSE(sphere.transform.position);
  EXPECT_EQ(sphere.transform.rotation, (Vec3{0, 90, 0}));
  EXPECT_FALSE(sphere.visible);
  const Object3DSpec& ship = (*read)[2];
  EXPECT_EQ(std::get<ModelGeometry>(ship.geometry.shape).src, "ship.gltf");
  const auto& pbr = std::get<PbrMaterial>(ship.material.surface);
  // In the array form the values follow the variant name by position: after the colour, 1 becomes
  // metallic, and the last entry becomes emissive.
  EXPECT_EQ(pbr.metallic, 1.0f);
  EXPECT_EQ(pbr.emissive, "#111111");
}

// One fault anywhere must reject the list, so that a canvas never gets part of its scene.
TEST(WidgetSpecsTest, FaultsFailTheWholeAttribute) {
  const std::string good =
      R"({"id": "a", "geometry": {"type": "Cube"}, "material": {"type": "Flat", "color": "#fff"}})";
  // Each pair holds a label, printed when the expectation fails, and a text with one fault. The
  // first text puts three good objects before the bad one, which would expose a reader that
  // returns what it had read so far.
  const std::vector<std::pair<std::string, std::string>> bad_objects{
      {"a fourth object whose material has no type",
       "[" + good + "," + good + "," + good +
           R"(, {"id": "d", "geometry": {"type": "Cube"}, "material": {"color": "#fff"}}])"},
      {"visible null", R"([{"id": "a", "geometry": {"type": "Cube"}, "material": {"type": "Flat", "color": "#fff"},
                             "visible": null}])"},
      {"segments with a fraction", R"([{"id": "a", "geometry": {"type": "Sphere", "segments": 2.5},
                                         "material": {"type": "Flat", "color": "#fff"}}])"},
      {"negative segments", R"([{"id": "a", "geometry": {"type": "Sphere", "segments": -1},
                                  "material": {"type": "Flat", "color": "#fff"}}])"},
      {"lower-case variant", R"([{"id": "a", "geometry": {"type": "sphere"},
                                   "material": {"type": "Flat", "color": "#fff"}}])"},
      {"a field given twice", R"([{"id": "a", "id": "b", "geometry": {"type": "Cube"},
                                    "material": {"type": "Flat", "color": "#fff"}}])"},
      {"a type given twice", R"([{"id": "a", "geometry": {"type": "Cube", "type": "Cube"},
                                   "material": {"type": "Flat", "color": "#fff"}}])"},
      {"a model without src", R"([{"id": "a", "geometry": {"type": "Model"},
                                    "material": {"type": "Flat", "color": "#fff"}}])"},
      {"text after the value", "[" + good + "] x"},
      {"not a list", good},
  };
  for (const auto& [name, text] : bad_objects) EXPECT_FALSE(read_object_list(text)) << name;

  // Checks the nesting limit from both sides. The string is 128 opening and 128 closing brackets,
  // 256 characters, which is one level too deep. Taking 254 characters from index 1 drops the
  // outermost pair and leaves 127 levels.
  std::string deep;
  for (int i = 0; i < 128; ++i) deep += "[";
  for (int i = 0; i < 128; ++i) deep += "]";
  const auto too_deep = read_object_list(deep);
  ASSERT_FALSE(too_deep);
  // The message is compared because both inputs are rejected; only the text tells the depth limit
  // from an ordinary record fault.
  EXPECT_THAT(too_deep.error().message(), ::testing::HasSubstr("recursion limit exceeded"));
  // 127 levels parse; the list of lists then fails as a record, not for its depth.
  const auto deep_enough = read_object_list(deep.substr(1, 254));
  ASSERT_FALSE(deep_enough);
  EXPECT_THAT(deep_enough.error().message(), ::testing::Not(::testing::HasSubstr("recursion")));
}

// Mixes the array and object forms in one list, then checks which omissions each form allows.
TEST(WidgetSpecsTest, LightsAndEnvironment) {
  const auto lights = read_light_list(R"([
    ["Point", [1, 2, 3], "#ffffff", 2, 10],
    {"type": "Ambient"},
    {"type": "Spot", "position": [0, 5, 0], "direction": [0, -1, 0], "angle": 30}
  ])");
  ASSERT_TRUE(lights) << lights.error().message();
  ASSERT_EQ(lights->size(), 3u);
  // Position, colour and two numbers follow the variant name; the last number, 10, is the range.
  EXPECT_EQ(std::get<PointLight3D>((*lights)[0].light).range, 10.0f);
  // In the object form an omitted intensity is accepted and stays unset, so later code can tell it
  // from a given value.
  EXPECT_FALSE(std::get<AmbientLight3D>((*lights)[1].light).intensity);

  // Array forms of tagged records must be complete; a spot light needs its direction.
  EXPECT_FALSE(read_light_list(R"([["Point", [1, 2, 3]]])"));
  EXPECT_FALSE(read_light_list(R"([{"type": "Spot", "position": [0, 5, 0]}])"));
  // A direction needs three components; two are a fault and are not padded with zero.
  EXPECT_FALSE(read_light_list(R"([{"type": "Directional", "direction": [0, 1]}])"));

  // An environment has no variant name, and both of its empty forms are valid with nothing set.
  // This differs from the lights above, whose arrays must be complete.
  for (const char* empty : {"[]", "{}"}) {
    const auto environment = read_environment(empty);
    ASSERT_TRUE(environment) << empty;
    EXPECT_FALSE(environment->background || environment->ambient_intensity) << empty;
  }
  const auto environment = read_environment(R"(["#102030", 0.5])");
  ASSERT_TRUE(environment);
  EXPECT_EQ(environment->background, "#102030");
  // Null is not an empty environment: it fails, while an empty object succeeds.
  EXPECT_FALSE(read_environment("null"));
  // A repeated field is a fault even though either value alone would be accepted; neither the
  // first nor the last wins.
  EXPECT_FALSE(read_environment(R"({"background": "#000", "background": "#fff"})"));
}

// Faults stay within their attribute here: the objects fail and come out as an empty list, while
// the light and the field of view in the same request are still used.
TEST(WidgetSpecsTest, RequestsDescribeTheirCanvas) {
  morva::scene::Canvas3dRequest request;
  request.objects_json = R"([{"id": "a", "geometry": {"type": "Cube"}, "material": {"type": "Flat"}}])";
  request.lights_json = R"([{"type": "Ambient"}])";
  request.environment_json = "null";
  request.fov = 60;
  const CanvasDescription description = describe_request(request);
  EXPECT_TRUE(description.objects.empty());  // the material lacks its colour
  EXPECT_EQ(description.lights.size(), 1u);
  EXPECT_FALSE(description.environment);
  EXPECT_EQ(description.fov, 60.0f);
  // The request sets no camera position, so this is the value a description has without one.
  EXPECT_EQ(description.camera_position, (Vec3{0, 5, 10}));
}

}  // namespace
}  // namespace engine3d
