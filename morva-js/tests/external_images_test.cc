// External image copies on a host whose logical device only counts: the texel bytes each destination format
// receives, the rows a region reads (flipped or not), and the order and texts of the copy's checks, the source
// bounds reckoned in 64 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/custody.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/webgpu/state/external_images.h"
#include "morva-js/webgpu/state/textures.h"

namespace morva::js {
namespace {

using base::json::Json;
using Bytes = std::vector<std::uint8_t>;

// The byte count is not compared with width × height × 4, which lets a test build an image whose
// record promises more pixels than it holds. The bytes sit behind a shared pointer to const, so a
// copy of the returned struct shares them and can differ in a flag alone.
ExternalImagePixels image(std::uint32_t width, std::uint32_t height, Bytes pixels, bool premultiplied = false,
                          std::string color_space = "srgb") {
  return ExternalImagePixels{.color_space = std::move(color_space),
                             .pixels = std::make_shared<const Bytes>(std::move(pixels)),
                             .width = width,
                             .height = height,
                             .premultiplied = premultiplied,
                             .origin_clean = true};
}

// Looks the format up and converts in one step. A name missing from the table is reported with
// EXPECT and answered with no bytes, because gtest's ASSERT macros return void and cannot stand in
// a function that returns a value.
Bytes convert(const ExternalImagePixels& source, std::string_view format, ExternalCopyRegion region) {
  const ExternalCopyFormat* found = external_copy_format(format);
  EXPECT_NE(found, nullptr) << format;
  return found ? convert_external_pixels(source, *found, region) : Bytes();
}

// Lowest byte first, the order in which a packed texel word lies in the result: 0x11223344 becomes
// 44 33 22 11. Each cast keeps the low eight bits of the shifted word.
Bytes le32(std::uint32_t word) {
  return {std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(word >> 16), std::uint8_t(word >> 24)};
}

// Half floats of 240/255, 250/255 and 241/255 sit exactly halfway between two 11- and 10-bit values: the cut rounds
// to the even one (down, up and down), which neither truncation nor rounding half up gives for all three.
constexpr std::uint32_t kSmallFloatTies = 0x3B8u | 0x3BEu << 11 | 0x1DCu << 22;

TEST(ExternalImageTest, EachDestinationFormatReceivesItsTexelBytes) {
  struct Case {
    const char* format;
    Bytes pixel;
    bool premultiplied_source;
    bool premultiply;
    Bytes expected;
  };
  // The same pixel through several formats shows channel choice and order: bgra8unorm turns 10,
  // 20, 30 into 30, 20, 10, and the -srgb names store the bytes as they are, with no second
  // transfer curve. Wider channels are little-endian: 1.0 is 0x3C00 as a half float, hence 0,
  // 0x3C. For alpha, 128 × 255 / 128 gives 255, and 200 × 128 / 255 gives 100.4, written as 100.
  // Alpha 0 has no quotient, so the colour comes out as 0.
  const std::vector<Case> cases = {
      {"r8unorm", {10, 20, 30, 40}, false, false, {10}},
      {"rg8unorm", {10, 20, 30, 40}, false, false, {10, 20}},
      {"rgba8unorm-srgb", {10, 20, 30, 40}, false, false, {10, 20, 30, 40}},
      {"bgra8unorm", {10, 20, 30, 40}, false, false, {30, 20, 10, 40}},
      {"bgra8unorm-srgb", {10, 20, 30, 40}, false, false, {30, 20, 10, 40}},
      {"rg16unorm", {255, 0, 30, 40}, false, false, {0xFF, 0xFF, 0, 0}},
      {"rgba16float", {255, 0, 0, 255}, false, false, {0, 0x3C, 0, 0, 0, 0, 0, 0x3C}},
      {"r32float", {255, 0, 0, 255}, false, false, {0, 0, 0x80, 0x3F}},
      {"rgb10a2unorm", {255, 255, 255, 255}, false, false, le32(0xFFFFFFFFu)},
      {"rgb10a2unorm", {0, 0, 0, 0}, false, false, le32(0)},
      {"rg11b10ufloat", {240, 250, 241, 255}, false, false, le32(kSmallFloatTies)},
      // A premultiplied source is divided by its alpha; a premultiplied destination multiplied again.
      {"rgba8unorm", {128, 0, 0, 128}, true, false, {255, 0, 0, 128}},
      {"rgba8unorm", {128, 0, 0, 128}, true, true, {128, 0, 0, 128}},
      {"rgba8unorm", {200, 0, 0, 128}, false, true, {100, 0, 0, 128}},
      {"rgba8unorm", {9, 9, 9, 0}, true, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Bytes written = convert(image(1, 1, c.pixel, c.premultiplied_source), c.format,
                                  {.width = 1, .height = 1, .premultiply = c.premultiply});
    // The casts to int make the message print numbers; a uint8_t would be streamed as a character.
    EXPECT_EQ(written, c.expected) << c.format << " from " << int(c.pixel[0]) << "," << int(c.pixel[3]);
  }
}

TEST(ExternalImageTest, ColoursChangeOnlyBetweenSrgbAndDisplayP3) {
  const ExternalImagePixels red = image(1, 1, {255, 0, 0, 255});
  // Equal spaces must give the exact bytes, hence EQ; the converted values below allow one step
  // for rounding.
  EXPECT_EQ(convert(red, "rgba8unorm", {.width = 1, .height = 1, .color_space = "srgb"}), (Bytes{255, 0, 0, 255}));
  // sRGB red lies inside Display P3: less red, some green and blue.
  const Bytes in_p3 = convert(red, "rgba8unorm", {.width = 1, .height = 1, .color_space = "display-p3"});
  EXPECT_NEAR(in_p3[0], 234, 1);
  EXPECT_NEAR(in_p3[1], 51, 1);
  EXPECT_NEAR(in_p3[2], 35, 1);
  EXPECT_EQ(in_p3[3], 255);
  const ExternalImagePixels p3_red = image(1, 1, {255, 0, 0, 255}, false, "display-p3");
  EXPECT_EQ(convert(p3_red, "rgba8unorm", {.width = 1, .height = 1, .color_space = "display-p3"}),
            (Bytes{255, 0, 0, 255}));
  // P3's red is outside sRGB: clamped when written as unorm, kept when written as floats.
  const Bytes floats = convert(p3_red, "r32float", {.width = 1, .height = 1, .color_space = "srgb"});
  // The bytes are copied into a float because reading them through a cast pointer would break the
  // aliasing rules. P3 red comes to about 1.09 in sRGB and a clamp would leave 1.0, so the 1.05
  // limit tells the two apart.
  float value = 0;
  std::memcpy(&value, floats.data(), sizeof value);
  EXPECT_GT(value, 1.05f);
}

TEST(ExternalImageTest, ARegionReadsFromItsOriginAndFlipYStartsWithItsLastRow) {
  // 3×3 pixels whose red byte is 10 × row + column.
  Bytes pixels;
  // The red byte names the pixel: 21 is row 2, column 1, so an expected list shows directly which
  // pixels were read and in what order.
  for (std::uint8_t row = 0; row < 3; ++row) {
    for (std::uint8_t column = 0; column < 3; ++column) {
      // The sum is an int after promotion and needs the cast, since a braced list refuses
      // narrowing.
      pixels.insert(pixels.end(), {std::uint8_t(10 * row + column), 0, 0, 255});
    }
  }
  const ExternalImagePixels source = image(3, 3, pixels);
  EXPECT_EQ(convert(source, "r8unorm", {.source_x = 1, .source_y = 1, .width = 2, .height = 2}),
            (Bytes{11, 12, 21, 22}));
  // The flip is taken within the region: its rows 1 and 2 swap while the columns keep their order.
  // Flipping the whole image first would give 11, 12, 1, 2 instead.
  EXPECT_EQ(convert(source, "r8unorm", {.source_x = 1, .source_y = 1, .width = 2, .height = 2, .flip_y = true}),
            (Bytes{21, 22, 11, 12}));
  EXPECT_EQ(convert(source, "r8unorm", {.width = 1, .height = 3, .flip_y = true}), (Bytes{20, 10, 0}));
}

// A device with a queue and a 4×4 destination of each usage the checks tell apart.
struct CopyFixture {
  // Declared before the host and so destroyed after it.
  std::shared_ptr<gpu::GpuGovernance> governance = gpu::GpuGovernance::create(gpu::GpuPolicy::standard());
  WebGpuHost host;
  GpuToken device = kInvalidGpuToken;
  GpuToken queue = kInvalidGpuToken;

  // The adapter description and the logical device go into the host before the first request,
  // because both requests work on that host. at() throws when a key is absent, so a refused device
  // request ends the test here instead of leaving invalid tokens behind.
  CopyFixture() {
    gpu::AdapterDescription adapter;
    const auto rows = webgpu::webgpu_limit_rows();
    // Row i of the limit table fills limit i, so the two must keep the same order.
    for (std::size_t i = 0; i < rows.size(); ++i) adapter.limits[i] = rows[i].default_value;
    host.adapter = adapter;
    host.logical_device = gpu::LogicalDevice::create_without_device(governance);
    const base::Result<double> token = request_adapter(host, "{}");
    const Json made = request_device(host, static_cast<GpuToken>(*token), "{}");
    device = made.at("device").get<GpuToken>();
    queue = made.at("queue").get<GpuToken>();
  }
  // The request names no mip count, and the texture gets one level, which the "mip level 1 of 1"
  // case relies on. The usage bits are WebGPU's: 0x02 is COPY_DST, 0x04 TEXTURE_BINDING and 0x10
  // RENDER_ATTACHMENT.
  GpuToken texture(std::uint32_t usage, std::string_view format = "rgba8unorm") {
    const Json made = create_texture(
        host, device, Json{{"format", format}, {"width", 4}, {"height", 4}, {"usage", usage}}.dump());
    return made.at("token").get<GpuToken>();
  }
};

TEST(ExternalImageTest, TheCopysChecksAnswerInTheirOrder) {
  CopyFixture f;
  const GpuToken target = f.texture(0x02 | 0x10);
  const GpuToken sampled = f.texture(0x04 | 0x02);
  // The token is kept after the destruction, so the copy meets a texture that once was valid
  // rather than an unknown number.
  const GpuToken destroyed = f.texture(0x02 | 0x10);
  ASSERT_TRUE(destroy_texture(f.host, destroyed));
  const ExternalImagePixels two_by_two = image(2, 2, Bytes(16, 255));
  ExternalImagePixels tainted = two_by_two;
  tainted.origin_clean = false;
  // Its record says 2×2, its bytes hold one pixel.
  const ExternalImagePixels short_pixels = image(2, 2, Bytes(4, 255));

  // Refusals come in different shapes: an exception answer carries a name and no "ok" key, a
  // failure carries "ok" false. Whole JSON values are compared, so an extra or missing key fails a
  // case too.
  const auto exception = [](std::string_view name, std::string_view message) {
    return Json{{"exception", name}, {"error", message}};
  };
  const auto failure = [](std::string_view message) { return Json{{"ok", false}, {"error", message}}; };
  const Json bounds = exception("OperationError", "external image copy exceeds source bounds");
  struct Case {
    const char* name;
    Json request;
    // Holds the pixels, or the error text that came in their place. The part of the text before
    // the colon names the exception and the rest is the message, its leading space included; a
    // text without a name is answered as InvalidStateError.
    std::expected<ExternalImagePixels, std::string> source;
    Json expected;
  };
  const Json base{{"queue", f.queue}, {"texture", target}, {"size", {2, 2, 1}}};
  // Works on a copy of base. update() replaces whole top-level values, so a size of {-1} leaves a
  // one-element array and not the old height beside it.
  const auto with = [&](Json changes) {
    Json request = base;
    request.update(changes);
    return request;
  };
  // The tainted source also names an unknown texture, so its answer shows which check runs first.
  // In 32 bits 4294967295 + 2 would wrap to 1 and pass a width of 2; in 64 bits it is 4294967297
  // and fails. On the destination side 3 + 2 = 5 exceeds the width of 4.
  const std::vector<Case> cases = {
      {"a copy", base, two_by_two, Json{{"ok", true}}},
      {"size [0, 1, 1]", with({{"size", {0, 1, 1}}}), two_by_two, Json{{"ok", true}}},
      {"a tainted source, before the destination", with({{"texture", 999}}), tainted,
       exception("SecurityError", "external image is not origin-clean")},
      {"an unknown image", base, std::unexpected("InvalidStateError: image is closed or unavailable"),
       exception("InvalidStateError", " image is closed or unavailable")},
      {"an error without a name", base, std::unexpected("no pixels"), exception("InvalidStateError", "no pixels")},
      {"sourceOrigin.x 4294967295, width 2", with({{"sourceOrigin", {4294967295u, 0, 0}}, {"size", {2, 1, 1}}}),
       two_by_two, bounds},
      {"sourceOrigin.y 4294967295, height 2", with({{"sourceOrigin", {0, 4294967295u, 0}}}), two_by_two, bounds},
      {"a source wider than its bytes", base, short_pixels, bounds},
      {"two layers", with({{"size", {2, 2, 2}}}), two_by_two, bounds},
      {"a negative size", with({{"size", {-1}}}), two_by_two, failure("invalid copy extent")},
      {"a fractional origin", with({{"origin", {0.5}}}), two_by_two, failure("invalid destination origin")},
      {"a source origin of text", with({{"sourceOrigin", "0"}}), two_by_two, failure("invalid source origin")},
      {"no queue", with({{"queue", target}}), two_by_two, failure("invalid queue")},
      {"no texture", with({{"texture", f.queue}}), two_by_two, failure("invalid destination texture")},
      {"a destroyed texture", with({{"texture", destroyed}}), two_by_two,
       failure("destination texture is invalid, destroyed or belongs to another device")},
      {"no RENDER_ATTACHMENT", with({{"texture", sampled}}), two_by_two,
       failure("external-copy destination requires a renderable 2D color texture with COPY_DST and "
               "RENDER_ATTACHMENT")},
      {"mip level 1 of 1", with({{"mipLevel", 1}}), two_by_two,
       failure("external-copy destination requires a renderable 2D color texture with COPY_DST and "
               "RENDER_ATTACHMENT")},
      {"past the destination", with({{"origin", {3, 0, 0}}}), two_by_two,
       failure("external-copy destination bounds exceeded")},
      {"an origin near 2^32", with({{"origin", {0, 4294967295u, 0}}}), two_by_two,
       failure("external-copy destination bounds exceeded")},
      {"colour space rec2020", with({{"colorSpace", "rec2020"}}), two_by_two,
       Json{{"typeError", true}, {"error", "invalid color space"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(copy_external_image(f.host, c.request, c.source), c.expected) << c.name;
}

TEST(ExternalImageTest, AFormatOutsideTheTableIsNoDestination) {
  CopyFixture f;
  // Both textures have the usages the copy asks for, so only the format can cause the refusal.
  const GpuToken depth = f.texture(0x02 | 0x10, "depth32float");
  const GpuToken integers = f.texture(0x02 | 0x10, "rgba8uint");
  for (const GpuToken texture : {depth, integers}) {
    const Json answer = copy_external_image(
        f.host, Json{{"queue", f.queue}, {"texture", texture}, {"size", {1, 1, 1}}}, image(1, 1, Bytes(4, 0)));
    // value() gives an empty text when there is no "error" key, so a copy that went through shows
    // up as a mismatch instead of an exception.
    EXPECT_EQ(answer.value("error", ""),
              "external-copy destination requires a renderable 2D color texture with COPY_DST and RENDER_ATTACHMENT");
  }
  EXPECT_EQ(external_copy_format("rgba8uint"), nullptr);
  EXPECT_EQ(external_copy_format("rgba16float")->bytes_per_texel, 8);
}

}  // namespace
}  // namespace morva::js
