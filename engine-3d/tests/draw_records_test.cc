// What the renderer computes on the CPU: uniform layouts, light packing, batching, the lighting summary of a
// scene's lights, and the colour and placement conversions of scene descriptions and messages.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "engine-3d/render/draw_records.h"
#include "engine-3d/scene/scene_messages.h"
#include "engine-3d/scene/viewport.h"

namespace engine3d {
namespace {

// Checks values computed on the CPU against numbers worked out by hand, with no graphics device
// involved. Each test builds its input in place, calls free functions and compares the result, so
// the tests share no state and can run in any order. Comparison is exact where the arithmetic or
// the bit pattern is, and within 1e-6 where rounding may differ. The expected sizes, offsets and
// packed bits have to agree with what the shaders read, so a change here needs a matching change
// there.
TEST(DrawRecordsTest, UniformsHaveTheShadersLayout) {
  EXPECT_EQ(sizeof(CameraUniform), 80u);
  EXPECT_EQ(sizeof(Lighting3d), 48u);
  EXPECT_EQ(sizeof(LightsUniform), 416u);
  EXPECT_EQ(sizeof(MaterialUniform), 48u);
  EXPECT_EQ(offsetof(LightsUniform, count), 12u);
  // The lights start at byte 32, and eight entries of 48 bytes give 384 more, hence the 416 above.
  // Offsets are checked too because swapped fields can leave a size unchanged.
  EXPECT_EQ(offsetof(LightsUniform, lights), 32u);
  EXPECT_EQ(offsetof(MaterialUniform, emissive), 32u);
  EXPECT_EQ(offsetof(Lighting3d, ambient), 28u);
}

TEST(DrawRecordsTest, LightsPackEightEntriesAndSumEveryAmbient) {
  std::vector<SceneLight> lights;
  for (int i = 0; i < 9; ++i) lights.push_back(SceneDirectionalLight{{0, 1, 0}, {1, 1, 1}, static_cast<float>(i)});
  lights.push_back(SceneAmbientLight{{1, 0.5f, 0}, 0.5f});
  lights.push_back(SceneAmbientLight{{0, 0, 1}, 1.0f});
  const LightsUniform packed = pack_lights(lights);
  // Nine directional lights went in; the ninth, with intensity 8, is dropped. Ambient lights take
  // no entry, so the two behind it still count.
  EXPECT_EQ(packed.count, 8u);
  EXPECT_EQ(packed.lights[7].intensity, 7.0f);
  // Each ambient colour is scaled by its intensity before adding: (1, 0.5, 0) at 0.5 plus (0, 0,
  // 1) at 1 gives (0.5, 0.25, 1). The intensity is thereby used up and reported as 1.
  EXPECT_EQ(packed.ambient_color, (Vec3{0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(packed.ambient_intensity, 1.0f);

  const LightsUniform point_and_spot = pack_lights(std::vector<SceneLight>{
      ScenePointLight{{1, 2, 3}, {1, 1, 1}, 2, 50},
      SceneSpotLight{{0, 5, 0}, {0, -1, 0}, {1, 1, 1}, 1, 60, 60, 0},
  });
  EXPECT_EQ(point_and_spot.lights[0].light_type, 1.0f);
  EXPECT_EQ(point_and_spot.lights[0].params[0], 50.0f);
  EXPECT_EQ(point_and_spot.lights[1].light_type, 2.0f);
  // The cone angle is stored as a cosine: 60 degrees gives 0.5.
  EXPECT_NEAR(point_and_spot.lights[1].params[0], 0.5f, 1e-6f);
  // The direction travels as raw bits in a float slot. Each axis takes ten bits, x lowest, with -1
  // to 1 mapped onto 0 to 1023: (0, -1, 0) becomes 511, 0, 511.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(point_and_spot.lights[1].params[3]), 0x1FF001FFu);
  EXPECT_EQ(pack_direction({0, -1, 0}), 0x1FF001FFu);
  // Out-of-range axes are clamped, 2 to 1023 and -3 to 0, and NaN becomes 0.
  EXPECT_EQ(pack_direction({std::nanf(""), 2, -3}), 1023u << 10);
}

TEST(DrawRecordsTest, LightingSummaryOfASceneLightList) {
  const Lighting3d defaults = lighting_for({});
  EXPECT_EQ(defaults.direction, (Vec3{0.3f, 1.0f, 0.5f}));
  EXPECT_EQ(defaults.ambient, 0.15f);
  const Lighting3d lit = lighting_for(std::vector<SceneLight>{
      SceneAmbientLight{{1, 1, 1}, 0.2f},
      SceneDirectionalLight{{1, 0, 0}, {1, 0.5f, 0}, 2},
      SceneDirectionalLight{{0, 0, 1}, {1, 1, 1}, 1},
      SceneAmbientLight{{1, 1, 1}, 0.2f},
  });
  EXPECT_EQ(lit.direction, (Vec3{1, 0, 0}));
  // Only the first directional light counts, its colour multiplied by its intensity of 2. The
  // ambient lights add up to 0.4 and replace the default 0.15.
  EXPECT_EQ(lit.color, (Vec3{2, 1, 0}));
  EXPECT_NEAR(lit.ambient, 0.4f, 1e-6f);
  const SceneSpotLight spot = spot_light({0, 1, 0}, {0, -1, 0}, {1, 1, 1}, 1, 40, 50);
  // The inner angle is nine tenths of the outer: 40 gives 36.
  EXPECT_EQ(spot.inner_angle, 36.0f);
  EXPECT_EQ(spot.outer_angle, 40.0f);
}

TEST(DrawRecordsTest, BatchesGroupEqualMeshesAndMaterials) {
  DrawMaterial pbr{MaterialKind::Pbr, 0.5f, 0.5f, {0, 0, 0}, {1, 1, 1, 1}};
  DrawMaterial pbr_one_bit = pbr;
  // The nearest float below 1 is enough to make a different material.
  pbr_one_bit.base_color[0] = std::nextafter(1.0f, 0.0f);
  std::vector<DrawItem> items{
      {{MeshKind::Cube, 0}, kIdentity, {1, 0, 0, 1}, pbr, true},
      {{MeshKind::Cube, 0}, kIdentity, {0, 1, 0, 1}, pbr_one_bit, true},
      {{MeshKind::Cube, 0}, kIdentity, {0, 0, 1, 1}, pbr, true},
      {{MeshKind::Sphere, 9}, kIdentity, {1, 1, 1, 1}, DrawMaterial{MaterialKind::Flat}, true},
      {{MeshKind::Sphere, 3}, kIdentity, {1, 1, 1, 1}, DrawMaterial{MaterialKind::Flat}, true},
      {MeshKey::custom(5), kIdentity, {1, 1, 1, 1}, DrawMaterial{MaterialKind::Phong}, false},
  };
  const auto batches = build_batches(items);
  // Items 0 and 2 share a batch although item 1 lies between them, since the instance colour is
  // not part of the grouping. The last item, with its flag false, gives none.
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].instances.size(), 2u);
  EXPECT_EQ(batches[0].instances[1].color, (Vec4{0, 0, 1, 1}));
  EXPECT_EQ(batches[1].instances.size(), 1u);
  // Primitive keys ignore their id: one sphere mesh whatever a caller asks.
  EXPECT_EQ(batches[2].instances.size(), 2u);
  EXPECT_NE(material_hash(DrawMaterial{MaterialKind::Flat}), material_hash(DrawMaterial{MaterialKind::Phong}));
}

TEST(DrawRecordsTest, ColourTexts) {
  struct Case {
    std::string text;
    Vec4 rgba;
  };
  // Leading hash signs are all skipped, and a wrong length gives grey 0.8 throughout. An
  // unreadable pair gives 0.8, or 204/255, in its own channel only. Length counts bytes, so two
  // two-byte letters and 00 make six; that literal is split because the hex escape would otherwise
  // swallow the zeros.
  const std::vector<Case> cases{
      {"#abc", {0xAA / 255.0f, 0xBB / 255.0f, 0xCC / 255.0f, 1}},
      {"##ffffff", {1, 1, 1, 1}},
      {"#12345", {0.8f, 0.8f, 0.8f, 1}},
      {"#gg0000", {204 / 255.0f, 0, 0, 1}},
      {"336699", {0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}},
      {"#\xC3\xA9\xC3\xA9"
       "00",
       {0.8f, 0.8f, 0, 1}},
  };
  for (const Case& c : cases) {
    const Vec4 rgba = parse_hex_color3d(c.text);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rgba[i], c.rgba[i], 1e-6f) << c.text << " channel " << i;
  }
  // Channels are rounded to the nearest step: 0.5 is 127.5 and becomes 128, or 80 in hex.
  EXPECT_EQ(color_hex(0.5f, 0.25f, 1.0f), "#8040ff");
  EXPECT_EQ(color_hex(0.1f, 0.1f, 0.1f), "#1a1a1a");
  // Values are clamped to 0 and 1 first, and NaN becomes 0.
  EXPECT_EQ(color_hex(-1.0f, 2.0f, std::nanf("")), "#00ff00");
}

TEST(DrawRecordsTest, ProtocolPlacements) {
  // A position alone: no rotation and unit scale, whatever the object had.
  const Mat4 moved = transform_matrix(SceneVec3{1, 2, 3}, std::nullopt, std::nullopt);
  EXPECT_EQ(moved, translation({1, 2, 3}));
  // Rotations are normalised; one of length zero is none.
  const Mat4 doubled = transform_matrix(std::nullopt, SceneQuat{0, 0, 2, 0}, std::nullopt);
  // The quaternion has w last, so (0, 0, 2, 0) scaled to length one is a half turn about z.
  const Mat4 half_turn = quaternion_rotation({0, 0, 1, 0});
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(doubled[i], half_turn[i], 1e-6f);
  // Dividing by the zero length would fill the matrix with NaN.
  EXPECT_EQ(transform_matrix(std::nullopt, SceneQuat{0, 0, 0, 0}, std::nullopt), kIdentity);
  const Mat4 all = transform_matrix(SceneVec3{1, 0, 0}, SceneQuat{0, 0, 0, 1}, SceneVec3{2, 3, 4});
  EXPECT_EQ(all, compose_trs({1, 0, 0}, kIdentity, {2, 3, 4}));

  // Equal shapes share one key; the name and every parameter tell them apart.
  const float unit[] = {1.0f};
  const float other[] = {2.0f};
  EXPECT_EQ(protocol_mesh_key("sphere", unit), protocol_mesh_key("sphere", unit));
  EXPECT_NE(protocol_mesh_key("sphere", unit), protocol_mesh_key("sphere", other));
  EXPECT_NE(protocol_mesh_key("sphere", unit), protocol_mesh_key("cube", unit));
}

}  // namespace
}  // namespace engine3d
