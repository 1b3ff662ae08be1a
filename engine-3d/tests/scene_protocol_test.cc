// The scene protocol's decoder (acceptance rules, defaults, the version check and the texts of its failures) and
// its encoder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine-3d/protocol/scene_protocol.h"

namespace engine3d {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

SceneMessage decoded(const std::string& text) {
  // A refused text fails the test but does not stop it. The default message returned then makes a
  // std::get for another alternative throw, so no check runs on the wrong payload.
  auto message = decode_scene_message(text);
  EXPECT_TRUE(message) << text << ": " << (message ? "" : message.error().text());
  return message ? *message : SceneMessage{};
}

std::string failure(const std::string& text) {
  auto message = decode_scene_message(text);
  EXPECT_FALSE(message) << text;
  // An unexpected success yields an empty text, so the caller's comparison fails as well.
  return message ? std::string() : message.error().text();
}

TEST(SceneProtocolTest, DecodesEveryMessageWithItsDefaults) {
  // The tag comes after another field here, as JSON objects have no fixed order.
  const auto setup = std::get<SceneSetup>(decoded(R"({"version": 1, "type": "Setup"})").payload);
  EXPECT_EQ(setup.version, 1u);
  EXPECT_TRUE(setup.objects.empty() && setup.lights.empty());
  // A missing environment stays absent, while the empty object in the next message gives one
  // filled with defaults.
  EXPECT_FALSE(setup.environment);

  // The second object names its geometry by number: 6 selects the Model shape. Its null material
  // reads the same as a missing one.
  const auto full = std::get<SceneSetup>(decoded(R"({"type": "Setup", "version": 1,
      "objects": [{"id": "s", "geometry": {"type": "Sphere"}, "transform": {}},
                  {"id": "m", "geometry": {"type": 6, "uri": "ship.glb"}, "material": null, "visible": false}],
      "lights": [{"type": "Spot", "position": [0, 1, 0], "direction": [0, -1, 0]}, {"type": "Ambient"}],
      "environment": {}})")
                                             .payload);
  ASSERT_EQ(full.objects.size(), 2u);
  EXPECT_EQ(std::get<SphereShape>(full.objects[0].geometry.shape).segments, 32u);
  // The comparison holds only if a transform is present, so an empty object counts as a transform
  // with default values and not as none.
  EXPECT_EQ(full.objects[0].transform, TransformFull{});
  EXPECT_TRUE(full.objects[0].visible);
  EXPECT_EQ(std::get<ModelShape>(full.objects[1].geometry.shape).uri, "ship.glb");
  EXPECT_FALSE(full.objects[1].material);
  EXPECT_EQ(std::get<SpotLightSpec>(full.lights[0].light).angle, 45.0f);
  EXPECT_EQ(std::get<AmbientLightSpec>(full.lights[1].light).intensity, 0.3f);
  ASSERT_TRUE(full.environment);
  EXPECT_EQ(full.environment->background_color, (SceneRgba{0.1f, 0.1f, 0.1f, 1.0f}));
  EXPECT_EQ(full.environment->ambient_intensity, 1.0f);

  const auto update = std::get<SceneUpdate>(decoded(R"({"type": "Update", "seq": 7,
      "transforms": [{"id": "a", "position": [1, 2, 3], "rotation": null}],
      "colors": [{"id": "a", "color": [1, 0, 0, 0.5]}], "visibility": [{"id": "a", "visible": false}]})")
                                                .payload);
  EXPECT_EQ(update.seq, 7u);
  EXPECT_EQ(update.transforms[0].position, (SceneVec3{1, 2, 3}));
  // A null rotation reads as not given, which lets an update name just the parts it carries.
  EXPECT_FALSE(update.transforms[0].rotation);
  EXPECT_EQ(update.colors[0].color[3], 0.5f);
  EXPECT_FALSE(update.visibility[0].visible);

  // Fields the decoder does not know are skipped.
  EXPECT_EQ(std::get<ObjectRemove>(decoded(R"({"type": "ObjectRemove", "id": "a", "extra": 1})").payload).id, "a");
  // The tag stands last, so the object has to be read before it is known which message it belongs
  // to.
  const auto add = std::get<ObjectAdd>(decoded(R"({"object": {"id": "c", "geometry": {"type": "Cube"},
      "material": {"type": "Pbr", "base_color": [1, 1, 1, 1]}}, "type": "ObjectAdd"})")
                                           .payload);
  const auto& pbr = std::get<PbrSurface>(add.object.material->surface);
  EXPECT_EQ(pbr.metallic, 0.0f);
  EXPECT_EQ(pbr.roughness, 0.5f);
  EXPECT_FALSE(std::get<CubeShape>(add.object.geometry.shape).half_extents);

  const auto pause =
      std::get<SceneCommand>(decoded(R"({"type": "Command", "action": {"type": "Pause", "x": 1}})").payload);
  EXPECT_TRUE(std::holds_alternative<PauseAction>(pause.action.action));
  // An action can be named by number too, here 4 for SetSpeed, and the whole number 2 is accepted
  // for a floating-point field.
  const auto speed =
      std::get<SceneCommand>(decoded(R"({"type": "Command", "action": {"type": 4, "speed": 2}})").payload);
  EXPECT_EQ(std::get<SetSpeedAction>(speed.action.action).speed, 2.0);

  // The array form, with trailing fields left out.
  const auto short_setup = std::get<SceneSetup>(decoded(R"(["Setup", 1])").payload);
  EXPECT_EQ(short_setup.version, 1u);
  // The array form also works for nested types. The light has only its tag and position, and its
  // intensity falls back to 1.
  const auto array_light = std::get<SceneSetup>(decoded(R"(["Setup", 1, [], [["Point", [1, 2, 3]]]])").payload);
  EXPECT_EQ(std::get<PointLightSpec>(array_light.lights[0].light).intensity, 1.0f);
  // White space after the message is allowed, while a second value there is a failure, as the next
  // test checks.
  decoded("{\"type\": \"Setup\", \"version\": 1}  \n\t");
}

TEST(SceneProtocolTest, FailuresNameTheirFault) {
  // Each pair holds a text and the start of its failure. The rules are stricter here than the
  // accepted forms above suggest: the message's own tag may not be a number, a list may not be
  // null, and an integer field refuses 1.0. Lengths leave out the tag, so ["Setup"] has length 0.
  // The version failure alone has no deserialization prefix, because that text is well formed.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"type": "setup", "version": 1})", "deserialization error: unknown variant `setup`, expected one of"},
      {R"({"type": "Setup", "version": 2})", "unsupported protocol version 2 (expected 1)"},
      {"{}", "deserialization error: missing field `type`"},
      {"5", "deserialization error: invalid type: integer `5`, expected internally tagged enum SceneMessage"},
      {"null", "deserialization error: invalid type: unit value, expected internally tagged enum SceneMessage"},
      {R"({"type": 0, "version": 1})", "deserialization error: invalid type"},
      {R"({"type": "Setup"})", "deserialization error: missing field `version`"},
      {R"({"type": "Setup", "version": 1.0})", "deserialization error: invalid type: floating point `1.0`"},
      {R"({"type": "Setup", "version": -1})", "deserialization error: invalid value: integer `-1`"},
      {R"({"type": "Setup", "version": 1, "type": "Setup"})", "deserialization error: duplicate field `type`"},
      {R"({"type": "Update"})", "deserialization error: missing field `seq`"},
      {R"({"type": "Update", "seq": 1, "transforms": null})",
       "deserialization error: invalid type: unit value, expected a sequence"},
      {R"({"type": "Update", "seq": 1, "transforms": [{"id": "a", "rotation": [0, 0, 1]}]})",
       "deserialization error: invalid length 3, expected an array of length 4"},
      {R"({"type": "Update", "seq": 1, "visibility": [{"id": "a"}]})",
       "deserialization error: missing field `visible`"},
      {R"(["Setup"])", "deserialization error: invalid length 0, expected struct SceneSetup with 4 elements"},
      {R"({"type": "ObjectAdd", "object": {"id": "m", "geometry": ["Model"]}})",
       "deserialization error: invalid length 0, expected struct variant GeometrySpec::Model with 1 element"},
      {R"({"type": "ObjectAdd", "object": {"id": "m", "geometry": {"type": 7}}})", "deserialization error: "},
      {R"({"type": "ObjectAdd", "object": {"id": "m", "geometry": {"type": "Sphere", "segments": 16.0}}})",
       "deserialization error: invalid type: floating point `16.0`"},
      {R"({"type": "ObjectAdd", "object": {"id": "m", "geometry": {"type": "Cube"}, "material": {"type": "Flat"}}})",
       "deserialization error: missing field `color`"},
      {R"({"type": "Setup", "version": 1, "lights": [{"type": "Point"}]})",
       "deserialization error: missing field `position`"},
      {R"({"type": "Setup", "version": 1} {})", "deserialization error: trailing characters at line 1 column"},
      {R"({"type": "Setup", "version": 1)", "deserialization error: "},
  };
  for (const auto& [text, expected] : cases) EXPECT_THAT(failure(text), StartsWith(expected)) << text;

  // Every reading failure ends with where it was noticed.
  EXPECT_THAT(failure("{}"), MatchesRegex(".* at line 1 column [0-9]+"));
  EXPECT_THAT(failure("{\n\"type\": \"Nope\"\n}"), HasSubstr(" at line 3 column 1"));

  // The message is the first level: 127 levels in all are read, 128 are not.
  const auto nested = [](int arrays) {
    // The arrays sit in an unknown field, so nesting counts even in values that are skipped. The
    // object around them adds one level: nested(126) is 127 deep and passes, nested(127) is 128
    // deep and fails.
    return R"({"type": "Setup", "version": 1, "x": )" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  EXPECT_THAT(failure(nested(127)), HasSubstr("recursion limit exceeded"));
  decoded(nested(126));
}

TEST(SceneProtocolTest, EncodesCompactlyAndReadsBack) {
  SceneObject cube;
  cube.id = "c";
  cube.geometry.shape = CubeShape{};
  SceneSetup setup;
  setup.version = 1;
  setup.objects.push_back(cube);
  const std::string cube_text = *encode_scene_message(SceneMessage{setup});
  // Absent optionals are written as null, apart from the half extents, which are left out
  // entirely. A whole float keeps its decimal point, as in 1.0.
  EXPECT_EQ(cube_text, R"({"type":"Setup","version":1,"objects":[{"id":"c","geometry":{"type":"Cube","size":1.0},)"
                       R"("material":null,"transform":null,"visible":true}],"lights":[],"environment":null})");

  SceneObject sphere;
  // The quotes have to be escaped in the text and restored by the decoder, which the round trip
  // below checks.
  sphere.id = "s \"quoted\"";
  sphere.geometry.shape = SphereShape{0.1, 12};
  sphere.material = MaterialSpec{PbrSurface{{0.1f, 0.2f, 0.3f, 1.0f}, 1.0f, 0.35f}};
  sphere.transform = TransformFull{{1.5, 0, -2}, {0, 0, 0, 1}, {1, 1, 1}};
  SceneSetup rich;
  rich.version = 1;
  rich.objects.push_back(sphere);
  rich.lights.push_back(LightSpec{SpotLightSpec{{0, 1, 0}, {0, -1, 0}, {1, 1, 1}, 2.5f, 30.0f}});
  rich.environment = EnvironmentSpec{};
  // Most values differ from their defaults, so a field lost on the way would show up as a
  // difference after reading back.
  const std::vector<SceneMessage> messages{
      SceneMessage{rich},
      SceneMessage{SceneUpdate{42,
                               {TransformUpdate{"a", SceneVec3{1, 2, 3}, std::nullopt, std::nullopt}},
                               {ColorUpdate{"a", {1, 0, 0, 0.3f}}},
                               {VisibilityUpdate{"a", false}}}},
      SceneMessage{ObjectRemove{"x"}},
      SceneMessage{SceneCommand{CommandAction{SetSpeedAction{0.5}}}},
      SceneMessage{SceneCommand{CommandAction{StepAction{}}}},
  };
  for (const SceneMessage& message : messages) {
    const auto text = encode_scene_message(message);
    ASSERT_TRUE(text);
    // No string in these messages contains a colon or comma followed by a space, so finding one
    // would mean padding between tokens.
    EXPECT_EQ(text->find(": "), std::string::npos) << *text;
    EXPECT_EQ(text->find(", "), std::string::npos) << *text;
    const auto back = decode_scene_message(*text);
    ASSERT_TRUE(back) << *text << ": " << back.error().text();
    // Equality is exact for floats too, so the shortest text written for a number has to read back
    // to the same value.
    EXPECT_EQ(*back, message) << *text;
  }
  // 32-bit floats in their own shortest form, 64-bit ones in theirs.
  const std::string rich_text = *encode_scene_message(SceneMessage{rich});
  // Widened to 64 bits first, the 32-bit 0.1 would be written as 0.10000000149011612.
  EXPECT_THAT(rich_text, HasSubstr(R"("base_color":[0.1,0.2,0.3,1.0])"));
  EXPECT_THAT(rich_text, HasSubstr(R"("radius":0.1,"segments":12)"));
  EXPECT_THAT(rich_text, HasSubstr(R"("intensity":2.5,"angle":30.0)"));
  EXPECT_THAT(rich_text, HasSubstr(R"("skybox_uri":null)"));

  // A value that is not finite is written as null, which the reader then refuses where a number is needed.
  SceneSetup nan_light;
  nan_light.version = 1;
  nan_light.lights.push_back(LightSpec{DirectionalLightSpec{{0, 1, 0}, {1, 1, 1}, std::nanf("")}});
  const std::string nan_text = *encode_scene_message(SceneMessage{nan_light});
  EXPECT_THAT(nan_text, HasSubstr(R"("intensity":null)"));
  // Intensity may be left out but may not be null, so such a message is encoded without a failure
  // and only refused on reading.
  EXPECT_FALSE(decode_scene_message(nan_text));

  // Half extents only when given.
  SceneObject boxed = cube;
  // The size stays in place next to the half extents, which are written as three floats: 0.5, 1.0,
  // 2.0.
  boxed.geometry.shape = CubeShape{1.0, SceneVec3{0.5, 1, 2}};
  ObjectAdd add{boxed};
  EXPECT_THAT(*encode_scene_message(SceneMessage{add}), HasSubstr(R"("half_extents":[0.5,1.0,2.0])"));
}

}  // namespace
}  // namespace engine3d
