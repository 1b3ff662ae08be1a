// Picture sources of canvas drawing: the pattern budget, the conversion of decoded pixels to premultiplied sRGB,
// canvases and decoded images resolved against the realm and its asset host, and the asset state's look-ups.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "morva-js/assets/asset_jobs.h"
#include "morva-js/assets/canvas_images.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-js/tests/null_media_host.h"

namespace morva::js {
namespace {

using base::json::Json;

// A resolved source gives an empty string, so comparing with an error name also fails when
// something resolved that should have been refused.
std::string error_of(const ResolvedImageAnswer& answer) {
  const auto* refused = std::get_if<std::string_view>(&answer);
  return refused ? std::string(*refused) : std::string();
}

// Compares whole variants, so a case fails when a size comes back in place of an error name as
// well as when the value differs.
TEST(CanvasImageSources, TheBudgetCountsStoredPatternsUnlessTheSourceIsTemporary) {
  struct Case {
    ImageSourceBudget budget;
    std::uint64_t width, height;
    std::variant<std::uint64_t, std::string_view> answer;
  };
  // 4096 × 2048 × 4 is 33,554,432 bytes, exactly 32 MiB, which fits an empty budget; with 4 bytes
  // already stored it does not. The 1024 stored patterns refuse even a single pixel by count. A
  // temporary source passes both limits. 8193 × 1 is just 32,772 bytes, so it is refused for its
  // side and not its size.
  const Case cases[] = {
      {{}, 4096, 2048, std::uint64_t{33554432}},
      {{.bytes = 4, .count = 1}, 4096, 2048, std::string_view("QuotaExceededError")},
      {{.bytes = 4, .count = 1, .temporary = true}, 4096, 2048, std::uint64_t{33554432}},
      {{.bytes = 1024 * 4, .count = 1024}, 1, 1, std::string_view("QuotaExceededError")},
      {{.bytes = 1024 * 4, .count = 1024, .temporary = true}, 1, 1, std::uint64_t{4}},
      {{}, 0, 10, std::string_view("InvalidStateError")},
      {{}, 8193, 1, std::string_view("InvalidStateError")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_source_budget(c.budget, c.width, c.height), c.answer) << c.width << "x" << c.height;
  }
}

TEST(CanvasImageSources, DecodedPixelsBecomePremultipliedSrgb) {
  // Describes one pixel whatever the number of bytes; a test with more pixels sets the width
  // afterwards.
  const auto pixels = [](std::vector<std::uint8_t> bytes, std::string space, bool premultiplied) {
    return RgbaBitmap{.color_space = std::move(space),
                      .pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)),
                      .width = 1,
                      .height = 1,
                      .premultiplied = premultiplied};
  };
  // Copies the pixels out of the answer, and throws if the answer is an error name.
  const auto bytes = [](const ResolvedImageAnswer& answer) {
    return *std::get<ResolvedImageSource>(answer).pixels;
  };
  // (c × 128 + 127) / 255 in integers: 200 gives 100, 2 gives 1.
  EXPECT_EQ(bytes(finish_image_source(pixels({200, 100, 2, 128}, "srgb", false))),
            (std::vector<std::uint8_t>{100, 50, 1, 128}));
  // A picture drawn again reuses its premultiplied copy; another picture, even of the same bytes, gets its own.
  const RgbaBitmap straight = pixels({200, 100, 2, 128}, "srgb", false);
  // Comparing the shared pointers compares addresses, so equality means the same buffer was handed
  // out again and not just equal bytes.
  const auto first = std::get<ResolvedImageSource>(finish_image_source(straight)).pixels;
  EXPECT_EQ(std::get<ResolvedImageSource>(finish_image_source(straight)).pixels, first);
  // Drawing another picture in between and then the first again shows that a kept copy is matched
  // to its own picture and not simply to the latest one.
  const RgbaBitmap other = pixels({0, 0, 255, 255}, "srgb", false);
  EXPECT_EQ(bytes(finish_image_source(other)), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(bytes(finish_image_source(straight)), (std::vector<std::uint8_t>{100, 50, 1, 128}));
  // An opaque picture is its own premultiplied form and is shared as it is; one whose last texel alone is
  // translucent is not.
  const RgbaBitmap opaque = pixels({200, 100, 2, 255}, "srgb", false);
  EXPECT_EQ(std::get<ResolvedImageSource>(finish_image_source(opaque)).pixels, opaque.pixels);
  // The first texel is opaque, so a check that stops before the last one would share these pixels
  // unconverted.
  RgbaBitmap last_translucent = pixels({200, 100, 2, 255, 200, 100, 2, 128}, "srgb", false);
  last_translucent.width = 2;
  EXPECT_EQ(bytes(finish_image_source(last_translucent)),
            (std::vector<std::uint8_t>{200, 100, 2, 255, 100, 50, 1, 128}));
  // The opaque picture still has its bytes after the other conversions, which must therefore write
  // to buffers of their own.
  EXPECT_EQ(bytes(finish_image_source(opaque)), (std::vector<std::uint8_t>{200, 100, 2, 255}));
  const RgbaBitmap ready = pixels({10, 20, 30, 40}, "srgb", true);
  EXPECT_EQ(std::get<ResolvedImageSource>(finish_image_source(ready)).pixels, ready.pixels);
  // Display P3's white is sRGB's; its pure green lies outside sRGB and is clipped there.
  EXPECT_EQ(bytes(finish_image_source(pixels({255, 255, 255, 255}, "display-p3", true))),
            (std::vector<std::uint8_t>{255, 255, 255, 255}));
  // Premultiplied 128 at alpha 128 is full green at half opacity. In sRGB its red falls below zero
  // and is cut to 0, and its green exceeds the maximum and is capped, which comes to about 128
  // after the alpha. The bound leaves room for rounding.
  const std::vector<std::uint8_t> green = bytes(finish_image_source(pixels({0, 128, 0, 128}, "display-p3", true)));
  EXPECT_EQ(green[3], 128);
  EXPECT_EQ(green[0], 0);
  EXPECT_GT(green[1], 120);
  // The colour space alone causes the refusal; zero pixels would need no conversion.
  EXPECT_EQ(error_of(finish_image_source(pixels({0, 0, 0, 0}, "srgb-linear", false))), "NotSupportedError");
}

// A canvas realm linked to an asset state that holds one opaque 2 × 2 image under token 7. The
// image is marked as not origin-clean so that tests can see the flag carried through, and as
// premultiplied so that its pixels can be shared without conversion.
struct RealmWithAssets {
  RealmWithAssets() {
    attach_canvas_asset_host(realm, assets);
    const std::uint64_t token = 7;
    assets.borrow_mut()->images.emplace(
        token, RetainedImage{.pixels = std::make_shared<const std::vector<std::uint8_t>>(2 * 2 * 4, 255),
                             .width = 2,
                             .height = 2,
                             .color_space = "srgb",
                             .premultiplied = true,
                             .origin_clean = false});
  }
  // The mutable borrow ends with the return statement while the reference lives on, so later calls
  // can borrow the realm again. The reference is good only as long as the page keeps its realm.
  CanvasRealmState& state() { return *canvas_state(*realm.borrow_mut()); }

  CanvasRealmHandle realm = CanvasRealmHandle::make();
  base::SharedCell<AssetState> assets{AssetState(128 * kMiB)};
};

TEST(CanvasImageSources, CanvasesResolveFromTheirSurfaceOrAsBlankPictures) {
  RealmWithAssets page;
  CanvasRealmState& state = page.state();
  // A canvas without a surface is a transparent picture of its size.
  const ResolvedImageAnswer blank = resolve_canvas_image_source(
      state, Json::parse(R"({"canvas":{"id":"99","width":4,"height":3,"mode":"none","revision":0}})"));
  ASSERT_TRUE(std::holds_alternative<ResolvedImageSource>(blank));
  // No surface has the id 99, so the size comes from the request: 4 × 3 × 4 = 48 zero bytes.
  EXPECT_EQ(*std::get<ResolvedImageSource>(blank).pixels, std::vector<std::uint8_t>(4 * 3 * 4, 0));

  // A drawn surface gives its bitmap and stops queueing: its rectangles leave the realm's count.
  CanvasSurface& surface = add_surface(state, 5, CanvasSurface{.width = 2, .height = 1});
  // Creates the bitmap that the next line writes to.
  ensure_backing_pixels(surface);
  surface.bitmap->pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  // A default rectangle raises the count without changing the picture, so the eight bytes above
  // are expected back unchanged.
  queue_rect(state, surface, {});
  ASSERT_EQ(state.queued_rects, 1u);
  const ResolvedImageAnswer drawn = resolve_canvas_image_source(
      state, Json::parse(R"({"canvas":{"id":"5","width":2,"height":1,"mode":"2d","revision":0}})"));
  ASSERT_TRUE(std::holds_alternative<ResolvedImageSource>(drawn));
  EXPECT_EQ(*std::get<ResolvedImageSource>(drawn).pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(surface.bitmap_backed);
  EXPECT_EQ(state.queued_rects, 0u);

  // Malformed sources answer TypeError: a canvas id that is a number, a negative image token, no
  // source at all. Well-formed ones that cannot be drawn answer InvalidStateError, such as the
  // zero width or token 8, which the asset state does not hold.
  const struct {
    const char* source;
    const char* error;
  } refused[] = {
      {R"({"canvas":{"id":5,"width":2,"height":1}})", "TypeError"},
      {R"({"canvas":{"id":"5","width":0,"height":1}})", "InvalidStateError"},
      {R"({"canvas":{"id":"5","width":2,"height":1,"mode":"webgpu"}})", "InvalidStateError"},
      {R"({"video":"3"})", "InvalidStateError"},  // the page has no media host
      {R"({"image":8})", "InvalidStateError"},
      {R"({"image":-1})", "TypeError"},
      {R"({})", "TypeError"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(error_of(resolve_canvas_image_source(state, Json::parse(c.source))), c.error) << c.source;
  }
}

TEST(CanvasImageSources, DecodedImagesKeepTheirOrigin) {
  RealmWithAssets page;
  const ResolvedImageAnswer image = resolve_canvas_image_source(page.state(), Json::parse(R"({"image":7})"));
  ASSERT_TRUE(std::holds_alternative<ResolvedImageSource>(image));
  EXPECT_FALSE(std::get<ResolvedImageSource>(image).origin_clean);
  // The same buffer as in the asset state, by address: resolving does not copy an image that is
  // ready to draw.
  EXPECT_EQ(std::get<ResolvedImageSource>(image).pixels, page.assets.borrow()->images.at(7).pixels);

  const auto found = lookup_decoded_image(*page.assets.borrow(), 7);
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->origin_clean);
  // The look-up explains itself after the error name, whereas resolving a source answers the bare
  // name.
  EXPECT_EQ(lookup_decoded_image(*page.assets.borrow(), 8).error(),
            "InvalidStateError: image is closed or unavailable");

  // Without an asset host no image resolves.
  CanvasRealm bare;
  EXPECT_EQ(error_of(resolve_canvas_image_source(*canvas_state(bare), Json::parse(R"({"image":7})"))),
            "InvalidStateError");
}

TEST(CanvasImageSources, VideoFramesBecomePremultipliedRgbaWithTheRegisteredOrigin) {
  // Two pixels a row, one of padding: red at half alpha, then opaque blue.
  const VideoFrame rgba{.data = {255, 0, 0, 128, 0, 0, 255, 255, 9, 9, 9, 9},
                        .width = 2, .height = 1, .stride = 12, .format = PixelFormat::RGBA8};
  // The same picture with red and blue swapped in its bytes, so both layouts must give the same
  // result.
  VideoFrame bgra = rgba;
  bgra.data = {0, 0, 255, 128, 255, 0, 0, 255, 9, 9, 9, 9};
  bgra.format = PixelFormat::BGRA8;
  // Red at half alpha is (255 × 128 + 127) / 255 = 128. The padding bytes of 9 are gone: the
  // output rows are packed.
  const std::vector<std::uint8_t> expected{128, 0, 0, 128, 0, 0, 255, 255};
  // Gives the page a media host holding this one frame and asks for media "12". An empty optional
  // stands for a host without a current frame.
  const auto resolve = [](RealmWithAssets& page, std::optional<VideoFrame> frame) {
    attach_canvas_video_frames(*page.realm.borrow_mut(),
                               SharedMediaHost::make(std::make_unique<testing::OneFrameMediaHost>(std::move(frame))));
    return resolve_canvas_image_source(page.state(), Json::parse(R"({"video":"12"})"));
  };
  for (const VideoFrame& frame : {rgba, bgra}) {
    RealmWithAssets page;
    const ResolvedImageAnswer answer = resolve(page, frame);
    ASSERT_TRUE(std::holds_alternative<ResolvedImageSource>(answer)) << error_of(answer);
    const ResolvedImageSource& resolved = std::get<ResolvedImageSource>(answer);
    EXPECT_EQ(*resolved.pixels, expected);
    EXPECT_EQ(resolved.width, 2u);
    // The asset host never registered media "12": reading it back is refused.
    EXPECT_FALSE(resolved.origin_clean);
  }

  // Changes a copy of the good frame, so each refused case differs from it in one respect.
  const auto with = [&rgba](auto change) {
    VideoFrame frame = rgba;
    change(frame);
    return frame;
  };
  // Two pixels need 8 bytes, so a stride of 7 cannot hold a row, and 11 bytes fall short of the 12
  // that stride × height asks for. Layouts other than four bytes a pixel are reported as
  // unsupported, not as invalid.
  const struct {
    const char* what;
    std::optional<VideoFrame> frame;
    const char* error;
  } refused[] = {
      {"no current frame", std::nullopt, "InvalidStateError"},
      {"planar pixels", with([](VideoFrame& f) { f.format = PixelFormat::I420; }), "NotSupportedError"},
      {"three bytes a pixel", with([](VideoFrame& f) { f.format = PixelFormat::RGB8; }), "NotSupportedError"},
      {"a row shorter than its pixels", with([](VideoFrame& f) { f.stride = 7; }), "InvalidStateError"},
      {"a byte short", with([](VideoFrame& f) { f.data.resize(11); }), "InvalidStateError"},
      {"no pixels wide", with([](VideoFrame& f) { f.width = 0; }), "InvalidStateError"},
  };
  for (const auto& c : refused) {
    RealmWithAssets page;
    EXPECT_EQ(error_of(resolve(page, c.frame)), c.error) << c.what;
  }

  // Exactly stride × height bytes is enough; a registered same-origin source stays readable.
  RealmWithAssets page;
  // The key is the id the source names; registering it here is what turns the origin flag from
  // false to true.
  page.assets.borrow_mut()->registered_media_sources["12"] = MediaSourceData{.origin_clean = true};
  const ResolvedImageAnswer tight = resolve(page, with([](VideoFrame& f) { f.stride = 8; f.data.resize(8); }));
  ASSERT_TRUE(std::holds_alternative<ResolvedImageSource>(tight)) << error_of(tight);
  EXPECT_TRUE(std::get<ResolvedImageSource>(tight).origin_clean);
  EXPECT_EQ(*std::get<ResolvedImageSource>(tight).pixels, expected);

  // A host another caller holds gives no frame rather than a conflicting borrow.
  const SharedMediaHost busy = SharedMediaHost::make(std::make_unique<testing::OneFrameMediaHost>(rgba));
  attach_canvas_video_frames(*page.realm.borrow_mut(), busy);
  // The borrow must have a name to last until the end of the test. A temporary would be released
  // before the call below.
  const auto held = busy.borrow_mut();
  EXPECT_EQ(error_of(resolve_canvas_image_source(page.state(), Json::parse(R"({"video":"12"})"))),
            "InvalidStateError");
}

TEST(CanvasImageSources, JobsSnapshotCanvasesThroughTheRealm) {
  RealmWithAssets page;
  // Nothing has been drawn here, yet the snapshot has 1 × 1 × 4 = 4 bytes. The origin flag is
  // cleared to show that the snapshot carries it.
  CanvasSurface& surface = add_surface(page.state(), 5, CanvasSurface{.width = 1, .height = 1});
  surface.origin_clean = false;
  const auto snapshot = [&page](const char* canvas) {
    return snapshot_canvas_source(*page.assets.borrow(), Json::parse(canvas));
  };
  const auto taken = snapshot(R"({"id":"5","mode":"2d"})");
  ASSERT_TRUE(taken);
  EXPECT_TRUE(taken->premultiplied);
  EXPECT_FALSE(taken->origin_clean);
  EXPECT_EQ(taken->pixels->size(), 4u);
  // A job needs a surface that exists, unlike drawing, where an unknown canvas id resolves to a
  // blank picture.
  EXPECT_EQ(snapshot(R"({"id":"6","mode":"2d"})").error(), "InvalidStateError: canvas retired");
  EXPECT_EQ(snapshot(R"({"id":6,"mode":"2d"})").error(), "InvalidStateError: canvas id");
  EXPECT_EQ(snapshot(R"({"id":"5","mode":"webgpu"})").error(), "InvalidStateError: canvas readback unavailable");

  // An export job reads the canvas when it is queued; what cannot be read is refused before anything runs.
  EXPECT_EQ(queue_asset_job(page.assets, R"({"kind":"canvas-encode","node":"404"})", std::nullopt),
            R"({"error":"InvalidStateError: canvas snapshot failed"})");
  EXPECT_EQ(queue_asset_job(page.assets, R"({"kind":"bitmap","canvas":{"id":"6","mode":"2d"}})", std::nullopt),
            R"({"error":"InvalidStateError: canvas retired"})");
  // Both refusals above came back at once as the answer, and neither left a job behind.
  EXPECT_TRUE(page.assets.borrow()->jobs.empty());

  // The asset state's link does not keep the canvases alive.
  base::SharedCell<AssetState> assets = page.assets;
  // Drops the old realm together with its canvases. Canvas 5 could be read a moment ago, so the
  // new error shows that the asset state held no owning link to it.
  page = RealmWithAssets();
  EXPECT_EQ(snapshot_canvas_source(*assets.borrow(), Json::parse(R"({"id":"5","mode":"2d"})")).error(),
            "InvalidStateError: canvas realm unavailable");
  EXPECT_EQ(queue_asset_job(assets, R"({"kind":"canvas-encode","node":"1"})", std::nullopt),
            R"({"error":"InvalidStateError: canvas realm unavailable"})");
}

}  // namespace
}  // namespace morva::js
