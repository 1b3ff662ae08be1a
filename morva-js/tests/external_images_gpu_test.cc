// External images on the shared native device (Dawn on SwiftShader): copied pixels read back from the destination
// in its own texel format, and WebGPU canvas snapshots, which draw the current texture through the canvas colour
// conversion and read it back as straight 8-bit pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-gpu-service/logical_device/readback.h"
#include "morva-js/webgpu/state/canvas.h"
#include "morva-js/webgpu/state/canvas_snapshot.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/external_images.h"
#include "morva-js/webgpu/state/textures.h"
#include "morva-js/tests/webgpu_gpu_fixture.h"

namespace morva::js {
namespace {

using base::json::Json;
using Bytes = std::vector<std::uint8_t>;

// Adds both ends of a round trip to the base fixture, which supplies host_, device_ and queue_:
// draw_canvas puts known pixels into a canvas's current texture, and read_back fetches the bytes
// of a texture named by its token.
class ExternalImageGpuTest : public WebGpuPageGpuTest {
 protected:
  // The first `width` texels' bytes of each row of mip level 0.
  Bytes read_back(GpuToken token, std::uint32_t width, std::uint32_t height, std::uint32_t texel_bytes) {
    const TextureRecord* texture = resolve_record<TextureRecord>(host_, token);
    EXPECT_TRUE(texture && texture->native);
    // EXPECT only records the failure, so this return is what prevents a null dereference. The
    // caller's comparison then fails on the empty result too.
    if (!texture || !texture->native) return {};
    const auto rows = gpu::read_texture(*host_.logical_device, *texture->native, {width, height, 1}, 256);
    EXPECT_TRUE(rows.has_value());
    if (!rows) return {};
    Bytes packed;
    for (std::uint32_t y = 0; y < height; ++y) {
      // Rows arrive 256 bytes apart and are packed tightly here. For 2×2 texels of 4 bytes, bytes
      // 0 to 7 and 256 to 263 are kept, 16 in all. A row must therefore fit in 256 bytes.
      packed.insert(packed.end(), rows->begin() + y * 256, rows->begin() + y * 256 + width * texel_bytes);
    }
    return packed;
  }

  static Json canvas_source(std::uint64_t width = 2, std::uint64_t height = 2) {
    return Json{{"id", "7"}, {"width", width}, {"height", height}, {"revision", 0}, {"mode", "webgpu"}};
  }
  // A configured 2×2 canvas whose current texture holds `pixels` (RGBA8, as the page wrote them).
  void draw_canvas(std::string_view alpha_mode, std::string_view color_space, const Bytes& pixels) {
    const Json configuration{{"alphaMode", alpha_mode}, {"colorSpace", color_space}, {"device", device_},
                             {"format", "rgba8unorm"},  {"usage", 0x12},             {"viewFormats", Json::array()}};
    // The order matters: a canvas is configured before its current texture is acquired, and the
    // token from that call names the texture to write. ASSERT returns from the function it stands
    // in, so this helper must stay void.
    ASSERT_EQ(canvas_context_operation(host_, "configure", canvas_source(), configuration), (Json{{"ok", true}}));
    const Json texture = canvas_context_operation(host_, "acquire", canvas_source(), Json());
    ASSERT_EQ(texture.at("result"), "ok") << texture.dump();
    // A row is 2 texels of 4 bytes, hence 8 bytes, and the pixels passed in must be 16 bytes long.
    const Json meta{{"queue", queue_}, {"texture", texture.at("token")}, {"size", {2, 2, 1}}, {"bytesPerRow", 8}};
    ASSERT_EQ(write_texture(host_, meta.dump(), pixels), (Json{{"ok", true}}));
  }
};

// Lowest byte first, as a packed 32-bit texel lies in memory: 0x01020304 becomes 4, 3, 2, 1.
Bytes le32(std::uint32_t word) {
  return {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16), std::uint8_t(word >> 24)};
}
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void expect_pixels_near(const Bytes& actual, const Bytes& expected, const char* what) {
  // The sizes must match before the loop, which indexes both lists by the length of the first.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // One step of difference is allowed, since the colour conversion and the division by alpha
    // both round.
    EXPECT_NEAR(actual[i], expected[i], 1) << what << " byte " << i;
  }
}

TEST_F(ExternalImageGpuTest, CopiedPixelsArriveInTheDestinationsTexelFormat) {
  const ExternalImagePixels source{.color_space = "srgb",
                                   .pixels = std::make_shared<const Bytes>(Bytes{10, 20, 30, 255, 40, 50, 60, 255,
                                                                                 255, 255, 255, 255, 0, 0, 0, 0}),
                                   .width = 2,
                                   .height = 2};
  struct Case {
    const char* format;
    std::uint32_t texel_bytes;
    bool flip_y;
    Bytes expected;
  };
  // Going from 8 to 10 bits multiplies by 1023/255 and rounds: 10 becomes 40, 50 becomes 200.6 and
  // so 201, 60 becomes 240.7 and so 241. Red takes the lowest bits. Flipping swaps whole rows and
  // leaves the order within a row alone, so the white and transparent texels come first.
  const std::vector<Case> cases = {
      {"bgra8unorm", 4, false, {30, 20, 10, 255, 60, 50, 40, 255, 255, 255, 255, 255, 0, 0, 0, 0}},
      {"rgba8unorm", 4, true, {255, 255, 255, 255, 0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 255}},
      // Opaque white is every bit set, transparent black none; 10 bits a colour, 2 for alpha.
      {"rgb10a2unorm", 4, true,
       joined({le32(0xFFFFFFFFu), le32(0), le32(40 | 80 << 10 | 120 << 20 | 3u << 30),
               le32(160 | 201 << 10 | 241 << 20 | 3u << 30)})},
  };
  for (const Case& c : cases) {
    const Json made = create_texture(
        host_, device_, Json{{"format", c.format}, {"width", 2}, {"height", 2}, {"usage", 0x01 | 0x02 | 0x10}}.dump());
    const GpuToken texture = made.at("token").get<GpuToken>();
    const Json request{{"queue", queue_}, {"texture", texture}, {"size", {2, 2, 1}}, {"flipY", c.flip_y}};
    ASSERT_EQ(copy_external_image(host_, request, source), (Json{{"ok", true}})) << c.format;
    // This comparison is exact, so a rounding difference of even one step in the 10-bit values
    // fails it.
    EXPECT_EQ(read_back(texture, 2, 2, c.texel_bytes), c.expected) << c.format;
  }
}

TEST_F(ExternalImageGpuTest, ASnapshotOfACanvasThatShowsNothingIsTransparentBlack) {
  // No context for the canvas at all, then one configured but never drawn.
  for (int configured = 0; configured < 2; ++configured) {
    if (configured == 1) {
      // Nothing is acquired after this, so the configured canvas still has no drawn texture to
      // show.
      const Json configuration{{"alphaMode", "premultiplied"}, {"colorSpace", "srgb"}, {"device", device_},
                               {"format", "rgba8unorm"}, {"usage", 0x10}};
      ASSERT_EQ(canvas_context_operation(host_, "configure", canvas_source(3, 2), configuration),
                (Json{{"ok", true}}));
    }
    const auto snapshot = snapshot_webgpu_canvas(host_, canvas_source(3, 2));
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_EQ(snapshot->width, 3u);
    EXPECT_EQ(snapshot->height, 2u);
    // 3 × 2 pixels of 4 bytes make 24. The unequal sides would also reveal a swapped width and
    // height.
    EXPECT_EQ(*snapshot->pixels, Bytes(24, 0));
    EXPECT_FALSE(snapshot->premultiplied);
    EXPECT_TRUE(snapshot->origin_clean);
  }
}

TEST_F(ExternalImageGpuTest, ASnapshotReadsTheCurrentTextureAsStraightPixels) {
  // Premultiplied as a page draws them: opaque red, transparent, half-covering green, opaque grey.
  const Bytes drawn = {255, 0, 0, 255, 0, 0, 0, 0, 0, 128, 0, 128, 64, 64, 64, 255};
  struct Case {
    const char* alpha_mode;
    const char* color_space;
    Bytes expected;
  };
  // The third pixel shows the division by alpha: green 128 over alpha 128 is full green, 255. In
  // the opaque case there is nothing to divide by, so 128 stays. Display P3 red lies outside sRGB,
  // so the step between must keep values beyond 0 to 1: clamped there, it would come back near
  // 234, 51, 35 and not 255, 0, 0.
  const std::vector<Case> cases = {
      {"premultiplied", "srgb", {255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 128, 64, 64, 64, 255}},
      // An opaque canvas's alpha is 1 whatever was drawn, and its colours are taken as they are.
      {"opaque", "srgb", {255, 0, 0, 255, 0, 0, 0, 255, 0, 128, 0, 255, 64, 64, 64, 255}},
      // Into sRGB primaries for composition and back into Display P3 for the picture.
      {"premultiplied", "display-p3", {255, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 128, 64, 64, 64, 255}},
  };
  for (const Case& c : cases) {
    draw_canvas(c.alpha_mode, c.color_space, drawn);
    // Counted after drawing and before the snapshot, so the canvas's own texture is in both counts
    // and only what the snapshot leaves behind could change the number.
    const std::uint32_t live = host_.logical_device->table().live_count();
    const auto snapshot = snapshot_webgpu_canvas(host_, canvas_source());
    ASSERT_TRUE(snapshot) << c.alpha_mode << ": " << snapshot.error();
    EXPECT_EQ(snapshot->color_space, c.color_space);
    expect_pixels_near(*snapshot->pixels, c.expected, c.alpha_mode);
    EXPECT_EQ(host_.logical_device->table().live_count(), live) << "the temporary frame is released";
  }
}

TEST_F(ExternalImageGpuTest, SnapshotRequestsOutsideItsLimitsAreRefused) {
  // Success also becomes a text, so accepted and refused sizes are checked the same way.
  const auto error = [&](const Json& source) {
    const auto snapshot = snapshot_webgpu_canvas(host_, source);
    return snapshot ? std::string("a picture") : snapshot.error();
  };
  EXPECT_EQ(error(canvas_source(0, 2)), "InvalidStateError: invalid canvas image dimensions");
  // This is only 8,193 pixels, so it is refused for the length of its side and not for its area.
  EXPECT_EQ(error(canvas_source(8193, 1)), "InvalidStateError: invalid canvas image dimensions");
  // This is 33,554,432 pixels, twice the largest area allowed, so the area is limited as well as
  // the sides.
  EXPECT_EQ(error(canvas_source(8192, 4096)), "InvalidStateError: invalid canvas image dimensions");
  // Both sizes are valid here, but the id is a number where canvas_source gives text, and the
  // revision and mode are left out. The error names the source and not the dimensions.
  EXPECT_EQ(error(Json{{"id", 7}, {"width", 2}, {"height", 2}}), "InvalidStateError: invalid canvas source");
  EXPECT_EQ(error(canvas_source(4096, 4096)), "a picture") << "16,777,216 pixels is the limit itself";
}

}  // namespace
}  // namespace morva::js
