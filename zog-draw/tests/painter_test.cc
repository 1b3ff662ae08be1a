/*
 * Checks what a Painter records for each drawing call, by reading its public command list,
 * deferred lists and state stacks directly. Pushes change the transform, clip and opacity stacks,
 * and later draws take their state from the tops of those stacks. Depending on the clip and on
 * open layers, a draw is dropped, cut, appended to the ordered commands or put in a deferred list
 * such as images, icons or glyphs. Text also needs a shaper and a provider, which two small fakes
 * supply. The last tests cover glyph placement, device pixel snapping and the default widget
 * colours.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "zog-draw/painter/painter.h"
#include "zog-draw/painter/widget_style.h"
#include "zog-draw/text/text_provider.h"

namespace zog::draw {
namespace {

const Brush kRed = SolidBrush{{1, 0, 0, 1}};

TEST(Painter, NewPainterHasOnlyRootEntries) {
  Painter p(2, 200, 100);
  EXPECT_EQ(p.transforms, std::vector<Transform2D>{Transform2D{}});
  // The clip stack already holds one root entry, yet no clip is reported: the root stands for
  // "unclipped".
  EXPECT_FALSE(p.local_clip_rect());
  EXPECT_EQ(p.opacities, std::vector<float>{1.0f});
  // Nothing is open, so these pops must neither record a command nor remove the root entries that
  // later draws read from the top of each stack.
  p.pop_clip();
  p.pop_opacity();
  EXPECT_TRUE(p.commands.empty());
  EXPECT_EQ(p.clip_rects.size(), 1u);
  EXPECT_EQ(p.clip_shapes.size(), 1u);
  EXPECT_EQ(p.opacities.size(), 1u);
  // An extra pop of the transform still records, and keeps the root.
  p.pop_transform();
  EXPECT_EQ(p.commands.size(), 1u);
  EXPECT_EQ(p.transforms.size(), 1u);
  EXPECT_EQ(p.target_width, 200u);
}

TEST(Painter, PushTransformRecordsTheProduct) {
  Painter p(1, 100, 100);
  p.push_transform({2, 0, 0, 2, 10, 20});
  p.push_transform(Transform2D{});
  // Index 1 is the identity push: it still records a command, and that command holds the whole
  // accumulated transform, not the matrix passed in.
  EXPECT_EQ(std::get<PushTransform>(p.commands[1]).transform, (Transform2D{2, 0, 0, 2, 10, 20}));
  p.push_transform({1, 0, 0, 1, 5, 5});
  // The new matrix applies inside the old one, so its offset is scaled first: x is 2 * 5 + 10 = 20
  // and y is 2 * 5 + 20 = 30.
  EXPECT_EQ(p.current_transform(), (Transform2D{2, 0, 0, 2, 20, 30}));
  p.fill_rect({0, 0, 1, 1}, kRed, 3);
  EXPECT_EQ(std::get<FillRect>(p.commands.back()).transform, (Transform2D{2, 0, 0, 2, 20, 30}));
}

// A scroll layer is two commands, a translation by the negated offset (120 down becomes y -120)
// and the begin marker. Ending it records the mirror image, the end marker and then the transform
// pop, so the two scopes nest properly.
TEST(Painter, ScrollLayerRecordsTranslationThenBegin) {
  Painter p(1, 100, 100);
  p.begin_scroll_layer("layer", "key", {0, 120}, {-1, -1});
  ASSERT_EQ(p.commands.size(), 2u);
  EXPECT_EQ(std::get<PushTransform>(p.commands[0]).transform, (Transform2D{1, 0, 0, 1, 0, -120}));
  const auto& begin = std::get<BeginScrollLayer>(p.commands[1]);
  EXPECT_EQ(begin.origin, (Vec2{0, -120}));
  EXPECT_EQ(begin.outer_linear, (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(begin.scroll_key, "key");
  EXPECT_EQ(p.scroll_depth, 1u);
  p.end_scroll_layer();
  EXPECT_TRUE(std::holds_alternative<EndScrollLayer>(p.commands[2]));
  EXPECT_TRUE(std::holds_alternative<PopTransform>(p.commands[3]));
  EXPECT_EQ(p.scroll_depth, 0u);
  // The depth is back at 0, so one more end aborts with this message. The death test runs the call
  // in a child process, leaving this one alive.
  EXPECT_DEATH(p.end_scroll_layer(), "unbalanced scroll layer");
}

// Outside a scroll layer an image is tested against the clip and, if visible, goes to the images
// list rather than the commands. Inside one it is recorded as a command even when it lies far
// outside the clip.
TEST(Painter, DrawImageRecordsInScrollLayersAndCullsOutsideThem) {
  Painter p(1, 100, 100);
  p.push_clip_rect({0, 0, 50, 50});
  p.draw_image("far.png", {500, 500}, {10, 10}, 0, 1);
  EXPECT_TRUE(p.images.empty());
  EXPECT_EQ(p.commands.size(), 1u);  // only the PushClip
  p.draw_image("near.png", {10, 10}, {10, 10}, 2, 1);
  ASSERT_EQ(p.images.size(), 1u);
  EXPECT_EQ(p.images[0].device_clip, (PaintRect{0, 0, 50, 50}));

  p.begin_keyed_scroll_layer("s", {0, 0});
  // The same position was dropped above; only the open scroll layer makes the difference.
  p.draw_image("far.png", {500, 500}, {10, 10}, 1, 1);
  EXPECT_TRUE(std::holds_alternative<DrawImage>(p.commands.back()));

  Painter bare(1, 100, 100);
  bare.draw_image("a.png", {0, 0}, {10, 10}, 0, 0);
  ASSERT_EQ(bare.images.size(), 1u);
  EXPECT_EQ(bare.images[0].opacity, 1.0f);
  // With no clip pushed, both clips are absent rather than set to the target's size.
  EXPECT_FALSE(bare.images[0].device_clip);
  EXPECT_FALSE(bare.images[0].rounded_clip);
}

// Icons outside the clip record nothing; inside an opacity group they are ordered, else deferred with their state.
TEST(Painter, SvgIconsAreCulledOrderedInLayersOrDeferred) {
  const SvgStyle style{std::nullopt, PaintColor{1, 0, 0, 1}, 2.5f};
  Painter p(1, 100, 100);
  p.push_clip_rounded_rect({{0, 0, 50, 50}, {4, 4, 4, 4}});
  p.draw_svg_icon("images/far.svg", {60, 60}, {16, 16}, style, 3);
  EXPECT_TRUE(p.icons.empty());
  const std::size_t before = p.commands.size();
  p.push_opacity(0.5f);
  p.draw_svg_icon("images/check.svg", {10, 10}, {16, 16}, style, 3);
  // The two new commands are the opacity push and the icon itself.
  ASSERT_EQ(p.commands.size(), before + 2);
  const auto* ordered = std::get_if<DrawSvg>(&p.commands.back());
  ASSERT_NE(ordered, nullptr);
  EXPECT_EQ(ordered->style, style);
  EXPECT_EQ(ordered->z, 3);
  EXPECT_TRUE(p.icons.empty());
  // The group must be closed here, or the next icon would become a command too instead of reaching
  // the deferred list.
  p.pop_opacity();

  p.draw_svg_icon("images/check.svg", {10, 10}, {16, 16}, style, 4);
  ASSERT_EQ(p.icons.size(), 1u);
  const IconRecord& icon = p.icons[0];
  EXPECT_EQ(icon.rect, (PaintRect{10, 10, 16, 16}));
  EXPECT_EQ(icon.style, style);
  EXPECT_EQ(icon.opacity, 1.0f);
  EXPECT_EQ(icon.z, 4);
  ASSERT_TRUE(icon.rounded_clip);
  EXPECT_EQ(icon.rounded_clip->radii, (std::array<float, 4>{4, 4, 4, 4}));
}

// A clip that misses the current one becomes an empty rectangle, which is not the same as having
// no clip: the clipped draws that follow record nothing.
TEST(Painter, ClipOutsideTheClipLeavesAZeroSizeClipThatDropsDraws) {
  Painter p(2, 200, 200);
  p.push_clip_rect({10, 10, 20, 20});
  EXPECT_EQ(p.clip_rects.back(), (PaintRect{20, 20, 40, 40}));  // device pixels
  EXPECT_EQ(p.local_clip_rect(), (PaintRect{10, 10, 20, 20}));
  p.push_clip_rect({60, 60, 10, 10});
  // In device pixels the outer clip spans 20 to 60 and the new one 120 to 140. They don't meet, so
  // the size falls to 0 while the origin stays at the outer clip's corner.
  EXPECT_EQ(p.clip_rects.back(), (PaintRect{20, 20, 0, 0}));
  const auto before = p.commands.size();
  p.fill_rect_clipped({0, 0, 100, 100}, kRed, 1);
  p.fill_rounded_rect_clipped({{0, 0, 100, 100}, {4, 4, 4, 4}}, kRed, 1);
  p.stroke_rounded_rect_clipped({{0, 0, 100, 100}, {}}, 2, kRed, 1);
  p.fill_circle_clipped({10, 10}, 5, kRed, 1);
  EXPECT_EQ(p.commands.size(), before);
}

TEST(Painter, RoundedRectKeepsCornersCutByLessThanHalfAPixel) {
  Painter p(1, 200, 200);
  p.push_clip_rect({10.4f, 0, 200, 200});
  p.fill_rounded_rect_clipped({{10, 10, 50, 50}, {5, 6, 7, 8}}, kRed, 1);
  // The clip takes 0.4 px off the left edge, under the half-pixel limit, so the box is recorded
  // uncut with its four radii.
  EXPECT_EQ(std::get<FillRoundedRect>(p.commands.back()).rrect, (RoundedRect{{10, 10, 50, 50}, {5, 6, 7, 8}}));
  p.pop_clip();
  p.push_clip_rect({10.6f, 0, 200, 200});
  p.fill_rounded_rect_clipped({{10, 10, 50, 50}, {5, 6, 7, 8}}, kRed, 1);
  const auto& cut = std::get<FillRoundedRect>(p.commands.back()).rrect;
  EXPECT_FLOAT_EQ(cut.rect.x, 10.6f);
  // A cut of 0.6 px moves the left edge to 10.6 and squares off the two corners on that side,
  // entries 0 and 3. The right-hand corners were not touched by the clip and keep 6 and 7.
  EXPECT_EQ(cut.radii, (std::array<float, 4>{0, 6, 7, 0}));
}

TEST(Painter, ClippedShapesCullOrCut) {
  Painter p(1, 200, 200);
  p.push_clip_rect({0, 0, 100, 100});
  // A circle the clip cuts by 1 px is not drawn at all.
  p.fill_circle_clipped({10, 50}, 11, kRed, 1);
  // The circle spans x -1 to 21. The last command is still the clip push, which shows that nothing
  // was recorded.
  EXPECT_FALSE(std::holds_alternative<FillEllipse>(p.commands.back()));
  p.fill_circle_clipped({50, 50}, 10, kRed, 1);
  EXPECT_TRUE(std::holds_alternative<FillEllipse>(p.commands.back()));
  // A gradient rectangle is cut to the clip.
  p.fill_rect_clipped({50, 50, 100, 100}, LinearGradientBrush{}, 1);
  // The rectangle runs from 50 to 150 and the clip ends at 100, leaving 50 on each side.
  EXPECT_EQ(std::get<FillRect>(p.commands.back()).rect, (PaintRect{50, 50, 50, 50}));
  p.fill_path_clipped(PaintPath{{PathCmd{PathVerb::MoveTo, {Vec2{300, 300}}}}}, {}, 1);
  // The path's only point lies outside the clip, so the last command is still the gradient
  // rectangle from before.
  EXPECT_TRUE(std::holds_alternative<FillRect>(p.commands.back()));

  // Under a rounded clip a solid rectangle becomes a path of the whole rectangle carrying the clip.
  p.push_clip_rounded_rect({{0, 0, 80, 80}, {10, 10, 10, 10}});
  EXPECT_TRUE(std::holds_alternative<PushRoundedClip>(p.commands.back()));
  p.fill_rect_clipped({20, 20, 100, 100}, kRed, 2);
  const auto& path = std::get<FillPath>(p.commands.back());
  ASSERT_TRUE(path.rclip);
  EXPECT_EQ(path.rclip->radii, (std::array<float, 4>{10, 10, 10, 10}));
  // The bounds still reach 120, past the clip's edge at 80: the path is not cut here, and the clip
  // it carries has to do that.
  EXPECT_EQ(path_bounds(path.path), (PaintRect{20, 20, 100, 100}));
  p.fill_rect_clipped({20, 20, 100, 100}, LinearGradientBrush{}, 2);
  // A gradient keeps the rectangle form under a rounded clip and is cut to the clip's bounds, 80 -
  // 20 = 60 on each side.
  EXPECT_EQ(std::get<FillRect>(p.commands.back()).rect, (PaintRect{20, 20, 60, 60}));
}

TEST(Painter, ScopesRecordTheirCommandsAndStacks) {
  Painter p(2, 100, 100);
  // The mark notes the stack sizes before anything is pushed; truncate_to uses it below to undo
  // the whole test.
  const Painter::Mark start = p.mark();
  p.push_opacity(1.7f);
  p.push_opacity(0.5f);
  // Opacity is clamped to 1 before it is recorded, so 1.7 cannot brighten what is nested in it.
  EXPECT_EQ(std::get<PushOpacity>(p.commands[0]).opacity, 1.0f);
  EXPECT_EQ(p.opacities.back(), 0.5f);
  EXPECT_TRUE(p.has_open_layers());
  p.pop_opacity();
  p.pop_opacity();
  EXPECT_FALSE(p.has_open_layers());
  p.push_transform({2, 0, 0, 2, 5, 0});
  p.push_clip_rounded_rect({{1, 1, 10, 10}, {1, 2, 3, 4}});
  // The transform applies first, then the scale of 2: x is (1 * 2 + 5) * 2 = 14, y is 1 * 2 * 2 =
  // 4, and lengths and radii grow by 4.
  EXPECT_EQ(p.clip_shapes.back().rect, (PaintRect{14, 4, 40, 40}));
  EXPECT_EQ(std::get<PushRoundedClip>(p.commands.back()).radii, (std::array<float, 4>{4, 8, 12, 16}));
  // Asking for the local clip undoes both factors and returns the radii as they were passed.
  EXPECT_EQ(p.local_clip_rounded_rect()->radii, (std::array<float, 4>{1, 2, 3, 4}));
  p.draw_external_texture({0, 0, 4, 4}, 77, 3, 1);
  const auto& texture = std::get<CompositeTexture>(p.commands.back());
  EXPECT_TRUE(texture.premultiplied);
  EXPECT_EQ(texture.rclip->radii, (std::array<float, 4>{4, 8, 12, 16}));
  EXPECT_EQ(texture.dclip, p.clip_rects.back());
  p.draw_webview_frame(std::vector<std::uint8_t>(16), 2, 2, {0, 0, 2, 2}, 5);
  p.draw_webview_frame(std::vector<std::uint8_t>(16), 2, 2, {900, 900, 2, 2}, 5);  // outside the clip
  // Only the first frame counts. The external texture went into the commands, which these counts
  // leave out.
  EXPECT_EQ(p.content_counts(), (ContentCounts{0, 0, 0, 1, 0, 0, 0, 0, 0}));
  p.add_hit_region(9, {0, 0, 1, 1}, 0xFFFFFFF0u);
  // The unsigned order does not fit a signed 32-bit value, so it is held at the maximum instead of
  // wrapping to a negative one that would sort below everything.
  EXPECT_EQ(std::get<HitRect>(p.commands.back()).z, std::numeric_limits<std::int32_t>::max());
  // Taken back to the start, with a clip and a transform still open, the painter is as it was made.
  p.truncate_to(start);
  EXPECT_TRUE(p.commands.empty());
  EXPECT_EQ(p.content_counts(), ContentCounts{});
  EXPECT_EQ(p.transforms.size(), start.transforms);
  EXPECT_EQ(p.clip_rects.size(), start.clip_rects);
  EXPECT_EQ(p.clip_shapes.size(), start.clip_shapes);
  EXPECT_EQ(p.opacities.size(), start.opacities);
  // The depth counters have to be rolled back with the stacks; otherwise later draws would still
  // act as if a scope were open.
  EXPECT_EQ(p.clip_depth, 0u);
  EXPECT_FALSE(p.has_open_layers());
}

// With no shaper set, text is recorded as a DrawText command even outside layers, and its optical
// size follows the font size.
TEST(Painter, TextTakesTheOrderedPathWithoutAShaperOrInsideLayers) {
  Painter p(1, 100, 100);
  p.draw_text_run_plain({1, 2}, "hi", 12, 400, {0, 0, 0, 1}, 4);
  const auto& text = std::get<DrawText>(p.commands.back());
  EXPECT_EQ(text.run.optical_size, 12.0f);
  EXPECT_FALSE(text.brush);
  // Without a provider the width is an estimate from the character count: 10 characters at size 20
  // give 110, or 0.55 of the size each.
  EXPECT_EQ(measure_text_width(nullptr, "0123456789", 20), 110.0f);
}

// Returns the same single glyph for any key, a 4x4 coverage bitmap offset by 1 in x and y, and
// keeps the key so that a test can see what size was requested.
class FixedShaper : public TextRunShaper {
 public:
  ShapedRun get_or_shape(const TextRunKey& key, const TextProvider&) override {
    last_key = key;
    auto bitmap = std::make_shared<GlyphBitmap>(GlyphBitmap{GlyphFormat::Coverage, 4, 4, std::vector<std::uint8_t>(16)});
    // Each pixel holds its own index, so a cropped copy shows exactly which rows and columns
    // survived.
    for (std::uint8_t i = 0; i < 16; ++i) bitmap->pixels[i] = i;
    return std::make_shared<const std::vector<ShapedGlyph>>(std::vector<ShapedGlyph>{{bitmap, 1.0f, 1.0f}});
  }
  TextRunKey last_key;
};

// Has no fonts and measures nothing. It only fills the provider slot, as FixedShaper ignores the
// provider it is handed.
class NoTextProvider : public TextProvider {
 public:
  std::vector<std::pair<std::uint32_t, float>> glyph_advances(std::string_view, float) const override { return {}; }
  std::uint64_t font_generation() const override { return 0; }
  std::optional<LineMetrics> line_metrics(float) const override { return std::nullopt; }
  std::optional<LineMetrics> family_line_metrics(float, const std::optional<std::string>&, std::uint16_t,
                                                 bool) const override {
    return std::nullopt;
  }
  float measure_run(const TextRunRequest&) const override { return 0; }
  morva::base::Result<bool> register_font_bytes(const std::string&, std::vector<std::uint8_t>, std::uint16_t,
                                                bool) override {
    return false;
  }
};

TEST(Painter, ShapedTextSnapsSmallRunsAndCropsToTheClip) {
  auto shaper = std::make_shared<FixedShaper>();
  Painter p(1.5f, 100, 100);
  p.text_provider = std::make_shared<NoTextProvider>();
  p.run_shaper = shaper;
  p.draw_text_run({10.1f, 10.1f}, "a", 14, 400, 0, std::nullopt, {0, 0, 0, 1}, 1);
  ASSERT_EQ(p.glyphs.size(), 1u);
  EXPECT_TRUE(p.commands.empty());
  // Shaping is asked for in device pixels: 14 * 1.5 = 21.
  EXPECT_FLOAT_EQ(shaper->last_key.device_size, 21.0f);
  // Glyph positions are kept in local units, so they are multiplied by the scale before testing
  // for a whole device pixel.
  const float x = p.glyphs[0].x * 1.5f;
  EXPECT_FLOAT_EQ(x, std::round(x));
  p.draw_text_run({10.1f, 10.1f}, "a", 16, 400, 0, std::nullopt, {0, 0, 0, 1}, 1);
  // Size 16 is past the small sizes that snap, so the same start point keeps its fraction.
  EXPECT_NE(p.glyphs[1].x * 1.5f, std::round(p.glyphs[1].x * 1.5f));

  // Inside an opacity group the run is recorded in order.
  p.push_opacity(1);
  p.draw_text_run({0, 0}, "a", 14, 400, 0, std::nullopt, {0, 0, 0, 1}, 1);
  EXPECT_TRUE(std::holds_alternative<DrawText>(p.commands.back()));
  p.pop_opacity();

  // A clip through the glyph keeps the rows and columns inside it, copied.
  Painter clipped(1, 100, 100);
  clipped.text_provider = p.text_provider;
  clipped.run_shaper = shaper;
  clipped.push_clip_rect({0, 0, 13, 100});
  clipped.draw_text_run({10, 10}, "a", 16, 400, 0, std::nullopt, {0, 0, 0, 1}, 1);
  ASSERT_EQ(clipped.glyphs.size(), 1u);
  // The glyph starts at 10 + 1 = 11 and covers columns 11 to 14. The clip ends at 13, which leaves
  // two columns and all four rows.
  EXPECT_EQ(clipped.glyphs[0].width, 2u);
  EXPECT_EQ(clipped.glyphs[0].bitmap->pixels, (std::vector<std::uint8_t>{0, 1, 4, 5, 8, 9, 12, 13}));
}

// A glyph lands on the raster shifted nearest to its pen's part of a pixel, in quarters, with that raster's left
// edge on a whole pixel; a glyph without shifted rasters is rounded to the nearest pixel.
TEST(Painter, GlyphsTakeTheRasterOfTheirQuarterPixel) {
  // Each call makes a separate object, so the rasters can be told apart by address although their
  // contents are equal.
  const auto raster = [] { return std::make_shared<const GlyphBitmap>(); };
  ShapedGlyph glyph{raster(), 3.0f - 1.0f, -10.0f};
  glyph.pen_x = 3.0f;
  // Entries 0 to 2 are the rasters for a quarter, a half and three quarters of a pixel. The last
  // has its left edge one pixel further right, at 3 instead of 2.
  glyph.shifted = {{{raster(), 3.0f - 1.0f}, {raster(), 3.0f - 1.0f}, {raster(), 3.0f}}};
  struct Case {
    float run_x;
    int raster;  // 0 unshifted, 1..3 the quarter
    float x;
  };
  // A run at 10.5 puts the pen at 13.5: raster 2, with its left edge at 10 + 2 = 12. At 10.8 the
  // pen is nearest 13.75, so raster 3 gives 10 + 3 = 13. At 10.9 it is nearest 14, which carries
  // into the next pixel: the unshifted raster at 11 + 2 = 13. The negative start rounds down to
  // -1, giving -1 + 2 = 1.
  for (const Case& c : {Case{10.0f, 0, 12.0f}, Case{10.1f, 0, 12.0f}, Case{10.2f, 1, 12.0f}, Case{10.5f, 2, 12.0f},
                        Case{10.8f, 3, 13.0f}, Case{10.9f, 0, 13.0f}, Case{-0.5f, 2, 1.0f}}) {
    const GlyphPlacement placed = place_glyph(glyph, c.run_x);
    const std::shared_ptr<const GlyphBitmap>& expected =
        c.raster == 0 ? glyph.bitmap : glyph.shifted[static_cast<std::size_t>(c.raster - 1)].bitmap;
    EXPECT_EQ(placed.bitmap->get(), expected.get()) << "run at " << c.run_x;
    EXPECT_EQ(placed.x, c.x) << "run at " << c.run_x;
  }
  const ShapedGlyph unshifted{raster(), 2.0f, -10.0f};
  // The left edge is at 10.6 + 2 = 12.6, which rounds to 13; the next case, 12.4, rounds to 12.
  EXPECT_EQ(place_glyph(unshifted, 10.6f).x, 13.0f);
  EXPECT_EQ(place_glyph(unshifted, 10.4f).x, 12.0f);
}

TEST(Painter, SnappedBoxesLandOnDevicePixels) {
  Painter p(2, 100, 100);
  p.push_transform({1, 0, 0, 1, 0.1f, 0});
  p.draw_snapped_rounded_box({{10.2f, 10, 5.1f, 5}, {}}, kRed, 1, kRed, 3);
  const auto& fill = std::get<FillRoundedRect>(p.commands[1]);
  // The left edge falls at (10.2 + 0.1) * 2 = 20.6 device pixels and snaps to 21. The recorded x
  // is local, so the translation must be added back before scaling.
  EXPECT_FLOAT_EQ((fill.rrect.rect.x + 0.1f) * 2, 21.0f);
  // The border is ordered one above the value passed in, so it draws over the fill.
  EXPECT_EQ(std::get<StrokeRoundedRect>(p.commands[2]).z, 4);
  // An elliptical border is a closed 65-point path.
  p.draw_ellipse_box({50, 50}, {20, 10}, std::nullopt, 1, kRed, 1);
  const auto& stroke = std::get<StrokePath>(p.commands.back());
  // The 65 points take one command each and the close adds the last.
  EXPECT_EQ(stroke.path.commands.size(), 66u);
  EXPECT_EQ(stroke.z, 2);
}

TEST(WidgetStyle, DefaultsAreThePackedColours) {
  const WidgetStyle style = default_widget_style();
  EXPECT_EQ(style.colour_5, (PaintColor{0, 0, 0, 1}));
  EXPECT_EQ(style.colour_7, srgba8_to_linear_premul(0xFF2626DC));
  EXPECT_EQ(style.length_1, 14.0f);
  EXPECT_TRUE(style.flag);
  const WidgetStyleSource source;
  EXPECT_EQ(source.colour_32(), (PaintColor{1, 1, 1, 1}));
  // Colours are held as linear premultiplied values, so the packed constant goes through the same
  // conversion before the comparison.
  EXPECT_EQ(source.colour_10(), srgba8_to_linear_premul(0x50F6823F));
  EXPECT_EQ(source.record_colours()[0], style.colour_1);
}

}  // namespace
}  // namespace zog::draw
