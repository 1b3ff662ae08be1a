/*
 * Checks the display list's building blocks: how packed colours become paint colours, what can be
 * asked of a command whatever its kind, when two lists count as equal, and how errors are worded.
 * Equality follows values rather than bytes or addresses, with one exception: a retained scene is
 * compared by its id and scroll offsets, not by the commands it holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/display_list/errors.h"

namespace zog::draw {
namespace {

TEST(ColorConversion, PackedColoursBecomePremultipliedLinear) {
  EXPECT_EQ(srgba8_to_linear_premul(0xFF000000), (PaintColor{0, 0, 0, 1}));
  // Premultiplying by zero alpha wipes out the white channels, so a fully transparent colour has a
  // single form.
  EXPECT_EQ(srgba8_to_linear_premul(0x00FFFFFF), (PaintColor{0, 0, 0, 0}));
  EXPECT_EQ(srgba8_to_linear_premul(0xFFFFFFFF), (PaintColor{1, 1, 1, 1}));
  const PaintColor half = srgba8_to_linear_premul(0x80FFFFFF);
  // White is 1 in linear light, so what remains in each channel is the alpha. Alpha itself is
  // scaled by 1/255 and does not go through the sRGB curve.
  const float alpha = 128.0f / 255.0f;
  EXPECT_FLOAT_EQ(half.a, alpha);
  EXPECT_FLOAT_EQ(half.r, alpha);
  EXPECT_FLOAT_EQ(half.g, alpha);
  EXPECT_FLOAT_EQ(half.b, alpha);
  // Red in the low byte.
  EXPECT_EQ(srgba8_to_linear_premul(0xFF0000FF), (PaintColor{1, 0, 0, 1}));
}

TEST(ColorConversion, ByteTenIsLinearAndElevenTakesThePower) {
  // The sRGB curve changes formula at 0.04045: 10 / 255 is about 0.0392, below it, and 11 / 255 is
  // about 0.0431, above it.
  const float ten = srgba8_to_linear_premul(0xFF00000A).r;
  EXPECT_FLOAT_EQ(ten, (10.0f / 255.0f) * 0.07739938f);
  const float eleven = srgba8_to_linear_premul(0xFF00000B).r;
  // The constants are 1 / 1.055 and 0.055 / 1.055, which folds the standard (c + 0.055) / 1.055
  // into one fused multiply-add.
  EXPECT_FLOAT_EQ(eleven, std::pow(std::fma(11.0f / 255.0f, 0.9478673f, 0.0521327f), 2.4f));
  // The linear formula would give a different value for 11.
  EXPECT_NE(eleven, (11.0f / 255.0f) * 0.07739938f);
}

TEST(DrawCommands, ZKeysAndTransformsFollowTheKind) {
  // An empty z key marks a command that opens a scope instead of drawing at a depth of its own.
  EXPECT_FALSE(z_key(DrawCmd{PushClip{}}));
  EXPECT_FALSE(z_key(DrawCmd{BeginScrollLayer{}}));
  EXPECT_FALSE(z_key(DrawCmd{PushFilter{}}));
  EXPECT_EQ(z_key(DrawCmd{FillRect{7}}), 7);
  EXPECT_EQ(z_key(DrawCmd{TextureQuad{-3}}), -3);
  EXPECT_EQ(z_key(DrawCmd{BackdropFilter{{}, {}, {}, {}, 4}}), 4);
  // These pin the numbers given to the kinds, so a change in the numbering shows up here.
  EXPECT_EQ(kind_of(DrawCmd{CompositeTexture{}}), 29u);
  EXPECT_EQ(kind_of(DrawCmd{DrawTextLine{}}), 19u);
  EXPECT_EQ(command_transform(DrawCmd{PushTransform{}}), nullptr);
  EXPECT_EQ(command_transform(DrawCmd{TextureQuad{}}), nullptr);
  EXPECT_NE(command_transform(DrawCmd{StrokePath{}}), nullptr);
}

TEST(DrawCommands, ListsCompareFieldByField) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DrawList with_nan{FillRect{0, {nan, 0, 1, 1}}};
  const DrawList copy = with_nan;
  // NaN differs from itself, so a list that holds one is unequal even to its own copy.
  EXPECT_FALSE(draw_lists_equal(with_nan, copy));
  // 0 equals -0.
  EXPECT_TRUE(draw_lists_equal({FillRect{0, {0.0f, 0, 1, 1}}}, {FillRect{0, {-0.0f, 0, 1, 1}}}));
  EXPECT_FALSE(draw_lists_equal({FillRect{}}, {FillRect{}, PopClip{}}));
  EXPECT_FALSE(draw_lists_equal({PopClip{}}, {PopTransform{}}));

  // Unused points of a path command are not compared.
  PathCmd a{PathVerb::MoveTo, {Vec2{1, 2}, Vec2{5, 5}}};
  PathCmd b{PathVerb::MoveTo, {Vec2{1, 2}, Vec2{9, 9}}};
  EXPECT_EQ(a, b);
  // As MoveTo the two agreed on their single used point. QuadTo also uses the second, where (5, 5)
  // and (9, 9) differ.
  b.verb = PathVerb::QuadTo;
  a.verb = PathVerb::QuadTo;
  EXPECT_NE(a, b);

  // The kinds no painter operation records copy and compare like the others.
  const DrawList rare{StrokeRect{2, 1, {0, 0, 5, 5}}, HitRoundedRect{4}, HitEllipse{5},
                      DrawTextLine{1, {}, 9, "a", "b", "serif", 20.0f},
                      PushFilter{MaskStackFilter{{MaskLayer{MaskFilter{3, {}, MaskPlacement{}, true}, 1, 0}}}},
                      PopFilter{}};
  DrawList rare_copy = rare;
  EXPECT_TRUE(draw_lists_equal(rare, rare_copy));
  // Editing the copy must leave the original alone; if they shared the filter, the lists would
  // still compare equal.
  std::get<PushFilter>(rare_copy[4]).filter = MaskStackFilter{};
  EXPECT_FALSE(draw_lists_equal(rare, rare_copy));
}

TEST(DrawCommands, RetainedScenesCompareByIdAndOffsets) {
  auto scene_a = std::make_shared<ScrollScene>(ScrollScene{std::make_shared<DrawList>(DrawList{FillRect{}}), 42, {}});
  auto scene_b = std::make_shared<ScrollScene>(ScrollScene{std::make_shared<DrawList>(), 42, {}});
  auto offsets = std::make_shared<const ScrollOffsets>(ScrollOffsets{{"k", {0, 5}}});
  const DrawCmd a = RetainedScene{{}, scene_a, offsets};
  const DrawCmd b = RetainedScene{{}, scene_b, std::make_shared<const ScrollOffsets>(*offsets)};
  // Equal although scene_a holds a rectangle and scene_b nothing, because both have id 42. A scene
  // whose commands change therefore needs a new id. The offsets are separate objects with the same
  // contents.
  EXPECT_EQ(a, b);
  const DrawCmd other_offsets = RetainedScene{{}, scene_a, std::make_shared<const ScrollOffsets>()};
  EXPECT_NE(a, other_offsets);
  auto scene_c = std::make_shared<ScrollScene>(ScrollScene{scene_a->commands, 43, {}});
  // The command list is the very same object here; the id 43 alone makes the difference.
  EXPECT_NE(a, (DrawCmd{RetainedScene{{}, scene_c, offsets}}));

  // A copy shares the scene rather than copying it.
  const long holders = scene_a.use_count();
  const DrawCmd copy = a;
  EXPECT_EQ(std::get<RetainedScene>(copy).scene.get(), scene_a.get());
  EXPECT_EQ(scene_a.use_count(), holders + 1);
}

TEST(DrawingErrors, MessagesJoinTheirPieces) {
  EXPECT_EQ(message_of(UnalignedUpload{6, 4}), "buffer upload length 6 is not aligned to 4 bytes");
  EXPECT_EQ(message_of(UnalignedOffset{258, 256}), "buffer upload offset 258 is not aligned to 256 bytes");
  EXPECT_EQ(message_of(SizeOverflow{}), "buffer upload length does not fit in a 64-bit GPU buffer size");
  EXPECT_EQ(debug_form(UploadError{UnalignedUpload{6, 4}}), "UnalignedUpload { byte_len: 6, alignment: 4 }");
  EXPECT_EQ(to_error(UnalignedUpload{6, 4}).message(), "buffer upload length 6 is not aligned to 4 bytes");
  EXPECT_EQ(debug_form(FontError{InvalidFont{}}), "InvalidFont");
  // Only the prefix is checked, since the rest of the text comes from the system's error message
  // and varies by platform.
  EXPECT_TRUE(debug_form(FontError{FontIoError{std::make_error_code(std::errc::no_such_file_or_directory)}})
                  .starts_with("Io("));
}

}  // namespace
}  // namespace zog::draw
