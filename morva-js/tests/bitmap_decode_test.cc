/*
 * Drives the image decoder from its three kinds of input (encoded bytes, raw ImageData and an
 * already decoded bitmap) and checks pixels, sizes and error texts. Most bitmap sources carry
 * their own coordinates as colours, so a wrong crop, flip or resize shows which source pixel was
 * taken. For metadata, helpers encode a small PNG and splice in an Exif or ICC chunk by hand,
 * which then goes through the same decode call. The last tests call the colour conversions, the
 * premultiplication, the argument reader and the size-limited writer directly.
 */
#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "morva-base/testing/temp_dir.h"
#include "morva-js/assets/decode.h"
#include "morva-js/assets/encode.h"
#include "morva-js/assets/pixel_colors.h"

namespace morva::js {
namespace {

// A source whose pixel (x, y) is (x, y, 0, 255).
RgbaBitmap coordinate_bitmap(std::uint32_t width, std::uint32_t height) {
  // Coordinates are cut to eight bits, so row 300 would store 44. Sources larger than 256 on a
  // side are therefore good for checking sizes, not pixels.
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) pixels.insert(pixels.end(), {std::uint8_t(x), std::uint8_t(y), 0, 255});
  }
  RgbaBitmap b;
  b.width = width;
  b.height = height;
  // The pixels are shared and const, so copies of the bitmap can refer to the same buffer.
  b.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  return b;
}

std::array<std::uint8_t, 4> pixel_at(const RgbaBitmap& b, std::uint32_t x, std::uint32_t y) {
  // Rows follow each other without padding, four bytes a pixel: in a bitmap 4 wide, (2, 3) starts
  // at (3 * 4 + 2) * 4 = 56. The cast makes the product size_t, so it doesn't wrap at 32 bits. The
  // coordinates are not checked.
  const std::size_t at = (static_cast<std::size_t>(y) * b.width + x) * 4;
  return {(*b.pixels)[at], (*b.pixels)[at + 1], (*b.pixels)[at + 2], (*b.pixels)[at + 3]};
}

std::string decode_error(const nlohmann::json& request, const RgbaBitmap& source) {
  // Passes the bitmap as the source and no encoded bytes. Success comes back as an empty text, so
  // a test can compare messages directly.
  const auto result = decode_image_bitmap(request, std::nullopt, source);
  return result ? "" : result.error().message();
}

TEST(BitmapDecode, NegativeCropMovesTheRectangleWithoutMirroring) {
  // A width of -4 from x = 10 covers 6 to 10, and the height likewise. The result is 4 x 4, its
  // pixel (0, 0) is source (6, 6) and its pixel (3, 3) is source (9, 9); mirroring would swap
  // those two.
  const auto result = decode_image_bitmap({{"crop", {10, 10, -4, -4}}}, std::nullopt, coordinate_bitmap(20, 20));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_EQ(result->width, 4u);
  ASSERT_EQ(result->height, 4u);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(pixel_at(*result, x, y), (std::array<std::uint8_t, 4>{std::uint8_t(6 + x), std::uint8_t(6 + y), 0, 255}));
    }
  }
}

TEST(BitmapDecode, CropOutsideTheSourceIsTransparentBlack) {
  const auto result = decode_image_bitmap({{"crop", {-2, -2, 4, 4}}}, std::nullopt, coordinate_bitmap(20, 20));
  ASSERT_TRUE(result.has_value());
  // With the crop starting at -2, output (1, 1) is source (-1, -1) and lies outside, while (2, 3)
  // is source (0, 1). Outside pixels have alpha 0, unlike the opaque source.
  EXPECT_EQ(pixel_at(*result, 1, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel_at(*result, 2, 3), (std::array<std::uint8_t, 4>{0, 1, 0, 255}));
}

TEST(BitmapDecode, LimitsAndErrors) {
  const RgbaBitmap source = coordinate_bitmap(4, 4);
  EXPECT_EQ(decode_error({{"crop", {0, 0, 0, 4}}}, source), "RangeError: crop dimensions cannot be zero");
  // Few pixels but one side too long, which tests the side limit alone. The next request keeps its
  // sides below 9000 and fails on the product, 4100 * 4100 = 16,810,000 pixels.
  EXPECT_EQ(decode_error({{"crop", {0, 0, 9000, 1}}}, source),
            "InvalidStateError: bitmap dimensions exceed decoder limits");
  EXPECT_EQ(decode_error({{"crop", {0, 0, 4100, 4100}}}, source), "bitmap pixel budget exceeded");
  // Three numbers instead of four are an error. The wording is left open.
  EXPECT_FALSE(decode_error({{"crop", {0, 0, 4}}}, source).empty());
  // Neither bytes nor a decoded source were given.
  EXPECT_EQ(decode_image_bitmap(nlohmann::json::object(), std::nullopt, std::nullopt).error().message(),
            "missing encoded image");
  // Bytes that match no known format end with the SVG error, so this message does not mean that
  // the input looked like SVG.
  const std::vector<std::uint8_t> junk = {'n', 'o', 'p', 'e'};
  EXPECT_EQ(decode_image_bitmap(nlohmann::json::object(), junk, std::nullopt).error().message(), "invalid SVG image");
  // A "size" in the request marks the bytes as raw ImageData, which changes the message for
  // missing bytes.
  EXPECT_EQ(decode_image_bitmap({{"size", {2, 2}}}, std::nullopt, std::nullopt).error().message(),
            "missing ImageData pixels");
  // A 2 x 2 image needs 2 * 2 * 4 = 16 bytes, so this is one short.
  const std::vector<std::uint8_t> short_pixels(15);
  EXPECT_EQ(decode_image_bitmap({{"size", {2, 2}}}, short_pixels, std::nullopt).error().message(),
            "ImageData byte length");
}

TEST(BitmapDecode, ResizeFlipAndAlpha) {
  // With the height alone given, the width follows the aspect ratio: 200 * 50 / 100 = 100.
  nlohmann::json request = {{"options", {{"resizeHeight", 50}}}};
  auto wide = decode_image_bitmap(request, std::nullopt, coordinate_bitmap(200, 100));
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->width, 100u);
  EXPECT_EQ(wide->height, 50u);
  auto thin = decode_image_bitmap(request, std::nullopt, coordinate_bitmap(3, 1000));
  ASSERT_TRUE(thin.has_value());
  // 3 * 50 / 1000 is 0.15, which would leave no column at all, so the width is held at 1.
  EXPECT_EQ(thin->width, 1u);

  auto blocks = decode_image_bitmap(
      {{"options", {{"resizeWidth", 4}, {"resizeHeight", 4}, {"resizeQuality", "pixelated"}}}}, std::nullopt,
      coordinate_bitmap(2, 2));
  ASSERT_TRUE(blocks.has_value());
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) {
      // Without blending, each source pixel becomes a 2 x 2 block, so halving the output
      // coordinate gives the source one.
      EXPECT_EQ(pixel_at(*blocks, x, y), (std::array<std::uint8_t, 4>{std::uint8_t(x / 2), std::uint8_t(y / 2), 0, 255}));
    }
  }

  auto flipped = decode_image_bitmap({{"options", {{"imageOrientation", "flipY"}}}}, std::nullopt, coordinate_bitmap(2, 3));
  ASSERT_TRUE(flipped.has_value());
  // The top row of the output is the last of the three source rows, so y = 0 reads source y = 2,
  // while x stays.
  EXPECT_EQ(pixel_at(*flipped, 1, 0), (std::array<std::uint8_t, 4>{1, 2, 0, 255}));

  RgbaBitmap translucent;
  translucent.width = 1;
  translucent.height = 1;
  translucent.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{200, 100, 50, 128});
  auto premultiplied = decode_image_bitmap({{"options", {{"premultiplyAlpha", "premultiply"}}}}, std::nullopt, translucent);
  ASSERT_TRUE(premultiplied.has_value());
  EXPECT_TRUE(premultiplied->premultiplied);
  // Each colour is multiplied by alpha / 255 and rounded: 200 * 128 / 255 = 100.4 becomes 100,
  // 50.2 becomes 50 and 25.1 becomes 25. Alpha itself stays.
  EXPECT_EQ(pixel_at(*premultiplied, 0, 0), (std::array<std::uint8_t, 4>{100, 50, 25, 128}));
}

TEST(BitmapDecode, ImageDataSources) {
  const std::vector<std::uint8_t> eight_bit = {1, 2, 3, 4};
  auto p3 = decode_image_bitmap({{"size", {1, 1}}, {"colorSpace", "display-p3"}}, eight_bit, std::nullopt);
  ASSERT_TRUE(p3.has_value());
  // Eight-bit pixels keep their values and take the page's colour space as a label; nothing is
  // converted.
  EXPECT_EQ(p3->color_space, "display-p3");
  EXPECT_EQ(pixel_at(*p3, 0, 0), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));

  // (1.0, 0.5, 0.0, 0.5) as little-endian half floats.
  const std::vector<std::uint8_t> half = {0x00, 0x3c, 0x00, 0x38, 0x00, 0x00, 0x00, 0x38};
  // The colours come out multiplied by alpha: 1.0 * 0.5 * 255 = 127.5 becomes 128, and 0.5 * 0.5 *
  // 255 = 63.75 becomes 64.
  EXPECT_EQ(convert_pixel_colors(half, "srgb", true, true), (std::vector<std::uint8_t>{128, 64, 0, 128}));
  auto straight = decode_image_bitmap({{"size", {1, 1}}, {"pixelFormat", "rgba-float16"}, {"colorSpace", "display-p3"}},
                                      half, std::nullopt);
  ASSERT_TRUE(straight.has_value());
  // Half-float pixels come out labelled srgb even though display-p3 was given, unlike the
  // eight-bit case above.
  EXPECT_EQ(straight->color_space, "srgb");
  auto srgb = decode_image_bitmap({{"size", {1, 1}}, {"pixelFormat", "rgba-float16"}}, half, std::nullopt);
  // Green and alpha are both 0.5 in the input, yet come out as 127 and 128. A change in rounding
  // or in the order of the steps would show here.
  EXPECT_EQ(pixel_at(*srgb, 0, 0), (std::array<std::uint8_t, 4>{255, 127, 0, 128}));
  // One half-float pixel takes 4 * 2 = 8 bytes, so the four bytes that suffice for an eight-bit
  // pixel are too few.
  EXPECT_EQ(decode_image_bitmap({{"size", {1, 1}}, {"pixelFormat", "rgba-float16"}}, eight_bit, std::nullopt)
                .error()
                .message(),
            "ImageData float16 byte length");
}

// A PNG of the pixels with an eXIf chunk carrying `orientation`, placed before IEND.
std::vector<std::uint8_t> png_with_orientation(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                               std::uint32_t height, std::uint16_t orientation) {
  EncodeOutputBuffer out;
  EXPECT_TRUE(encode_png(rgba, width, height, out).has_value());
  std::vector<std::uint8_t> png = out.bytes();
  // Big-endian TIFF: header, IFD0 at 8 with one SHORT entry, no next IFD.
  const std::vector<std::uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                          std::uint8_t(orientation >> 8), std::uint8_t(orientation), 0, 0, 0, 0, 0, 0};
  // The length field is big-endian. Its last byte is enough here, as the Exif block has 26 bytes.
  std::vector<std::uint8_t> chunk = {0, 0, 0, std::uint8_t(exif.size()), 'e', 'X', 'I', 'f'};
  chunk.insert(chunk.end(), exif.begin(), exif.end());
  // A PNG chunk's CRC covers the type and the data but not the length, hence the skipped first
  // four bytes.
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  chunk.insert(chunk.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
  // IEND is an empty chunk of 12 bytes (length, type and CRC), so 12 before the end is the place
  // just in front of it.
  png.insert(png.end() - 12, chunk.begin(), chunk.end());
  return png;
}

// The PNG chunk `type` with `data`, its length and CRC around it, put before IEND.
void insert_chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  // Writes the full four-byte length, since a packed ICC profile can exceed 255 bytes. The buffer
  // must already end in an IEND chunk, because the position is counted from its end without a
  // check.
  std::vector<std::uint8_t> chunk = {std::uint8_t(data.size() >> 24), std::uint8_t(data.size() >> 16),
                                     std::uint8_t(data.size() >> 8), std::uint8_t(data.size())};
  // Copies exactly four characters and leaves the terminating zero out.
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  chunk.insert(chunk.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
  png.insert(png.end() - 12, chunk.begin(), chunk.end());
}

// A one-pixel PNG whose iCCP chunk carries the profile.
std::vector<std::uint8_t> png_with_profile(cmsHPROFILE profile, const std::vector<std::uint8_t>& rgba) {
  cmsUInt32Number size = 0;
  // Without a buffer lcms just reports the size needed; the second call then fills the buffer.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> icc(size);
  cmsSaveProfileToMem(profile, icc.data(), &size);
  // Closes the caller's profile, so a handle passed to this function must not be used or closed
  // again.
  cmsCloseProfile(profile);
  // compressBound gives the worst case for allocating the buffer. compress then replaces the value
  // with the real length, and just that many bytes are copied below.
  uLongf packed_size = compressBound(size);
  std::vector<std::uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, icc.data(), size);
  // An iCCP chunk starts with a profile name, the zero that ends it and a zero for the compression
  // method; the zlib stream follows.
  std::vector<std::uint8_t> data = {'i', 'c', 'c', 0, 0};
  data.insert(data.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed_size));
  EncodeOutputBuffer out;
  EXPECT_TRUE(encode_png(rgba, 1, 1, out).has_value());
  std::vector<std::uint8_t> png = out.bytes();
  // The iCCP chunk must come before the image data: put it right after IHDR (8 + 25 bytes).
  std::vector<std::uint8_t> tail(png.begin() + 33, png.end());
  // Cuts the file down to the signature and IHDR. insert_chunk puts its chunk before a closing
  // IEND, so an empty one is appended for it and taken off again afterwards. Its zero CRC does no
  // harm, as it never reaches the finished file.
  png.resize(33);
  png.insert(png.end(), {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0, 0, 0, 0});
  insert_chunk(png, "iCCP", data);
  png.resize(png.size() - 12);
  // Puts back the image data and the real IEND saved above.
  png.insert(png.end(), tail.begin(), tail.end());
  return png;
}

TEST(BitmapDecode, EmbeddedIccProfiles) {
  const std::vector<std::uint8_t> pixel = {200, 100, 50, 255};
  const auto srgb = png_with_profile(cmsCreate_sRGBProfile(), pixel);
  EXPECT_TRUE(read_image_metadata(srgb).icc_profile.has_value());
  const auto same = decode_image_bitmap(nlohmann::json::object(), srgb, std::nullopt);
  ASSERT_TRUE(same.has_value()) << same.error().message();
  // Going through the embedded profile may shift a value by rounding, so a difference of 2 is
  // accepted.
  for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR((*same->pixels)[c], pixel[c], 2) << c;

  // A profile of neither an RGB nor a grey model is refused, unless the page asked to ignore profiles.
  const auto lab = png_with_profile(cmsCreateLab4Profile(nullptr), pixel);
  const auto refused = decode_image_bitmap(nlohmann::json::object(), lab, std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "unsupported raster ICC color model");
  const auto ignored = decode_image_bitmap({{"options", {{"colorSpaceConversion", "none"}}}}, lab, std::nullopt);
  ASSERT_TRUE(ignored.has_value());
  // With the profile ignored the pixels are not converted at all, so they must match exactly and
  // not just nearly.
  EXPECT_EQ(*ignored->pixels, pixel);
}

TEST(BitmapDecode, ExifOrientationTurnsTheImageUpright) {
  // Red then green in one row; orientation 6 means the picture must turn 90 degrees clockwise.
  const std::vector<std::uint8_t> row = {255, 0, 0, 255, 0, 255, 0, 255};
  const auto png = png_with_orientation(row, 2, 1, 6);
  EXPECT_EQ(read_image_metadata(png).orientation, 6);
  // The orientation is applied in both modes: switching off the colour conversion must not switch
  // off the turn.
  for (const char* conversion : {"default", "none"}) {
    const auto result = decode_image_bitmap({{"options", {{"colorSpaceConversion", conversion}}}}, png, std::nullopt);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(result->width, 1u);
    EXPECT_EQ(result->height, 2u);
    // Turning clockwise brings the left end of the row to the top, so red comes first and green
    // below it. The other direction would swap them.
    EXPECT_EQ(pixel_at(*result, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(*result, 0, 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  }
}

TEST(BitmapDecode, SvgDocumentsAreRasterisedAtTheirOwnSize) {
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2"><rect width="3" height="2" fill="#00ff00" fill-opacity="0.5"/></svg>)";
  const auto result = decode_image_bitmap(nlohmann::json::object(),
                                          std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()),
                                          std::nullopt);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(result->width, 3u);
  EXPECT_EQ(result->height, 2u);
  EXPECT_FALSE(result->premultiplied);
  const auto pixel = pixel_at(*result, 2, 1);
  // If the colour were still multiplied by the half alpha, green would be about 128 here.
  EXPECT_EQ(pixel[1], 255);  // straight alpha again
  EXPECT_NEAR(pixel[3], 128, 1);

  // 16 million pixels are refused with the same message as unreadable bytes, so the text does not
  // tell the two apart.
  const std::string huge = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000"/>)";
  EXPECT_EQ(decode_image_bitmap(nlohmann::json::object(),
                                std::span(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size()), std::nullopt)
                .error()
                .message(),
            "invalid SVG image");
}

TEST(BitmapDecode, EveryOrientationOfATwoByTwoImage) {
  // Pixels a b / c d, named by their red value.
  const std::vector<std::uint8_t> pixels = {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255};
  // Reads as rows: orientation 6 gives c a / d b, the picture turned clockwise, and 5 gives a c /
  // b d, which swaps rows and columns. All four values differ, so no two orientations can be
  // confused.
  const std::vector<std::pair<std::uint16_t, std::array<int, 4>>> cases = {
      {1, {1, 2, 3, 4}}, {2, {2, 1, 4, 3}}, {3, {4, 3, 2, 1}}, {4, {3, 4, 1, 2}},
      {5, {1, 3, 2, 4}}, {6, {3, 1, 4, 2}}, {7, {4, 2, 3, 1}}, {8, {2, 4, 1, 3}}};
  for (const auto& [orientation, expected] : cases) {
    // Set anew for each case, so no orientation starts from the size an earlier one left behind.
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    const auto out = apply_orientation(pixels, width, height, orientation);
    // Indices 0, 4, 8 and 12 are the red bytes of the four pixels in row order.
    EXPECT_EQ((std::array<int, 4>{out[0], out[4], out[8], out[12]}), expected) << orientation;
  }
}

TEST(ColorConversion, PredefinedSpaces) {
  // Full sRGB red lies inside the wider display-p3 range, so it becomes a weaker red with a little
  // green and blue, all between 0 and 1.
  const auto p3 = convert_color_space({1, 0, 0}, "srgb", "display-p3");
  EXPECT_NEAR(p3[0], 0.9175, 1e-4);
  EXPECT_NEAR(p3[1], 0.2003, 1e-4);
  EXPECT_NEAR(p3[2], 0.1386, 1e-4);
  // Undoes the sRGB curve: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.2140. The last check of this
  // test goes the other way.
  EXPECT_NEAR(convert_color_space({0.5, 0.5, 0.5}, "srgb", "srgb-linear")[0], 0.2140, 1e-4);
  const auto back = convert_color_space(p3, "display-p3", "srgb");
  EXPECT_NEAR(back[0], 1.0, 1e-6);
  EXPECT_NEAR(back[1], 0.0, 1e-6);
  // Equal spaces hand the values back untouched, even those outside 0 to 1; nothing is clamped.
  EXPECT_EQ(convert_color_space({2, -1, 7}, "srgb", "srgb"), (std::array<double, 3>{2, -1, 7}));

  const auto linear_p3 = convert_linear_gamut({1, 0, 0}, false, true);
  // The same red as 0.9175 above, but before the transfer curve is applied, since this function
  // works on linear values.
  EXPECT_FLOAT_EQ(linear_p3[0], 0.8225929f);
  EXPECT_EQ(convert_linear_gamut({1, 0, 0}, true, true), (std::array<float, 3>{1, 0, 0}));
  EXPECT_NEAR(linear_to_srgb({0.2140f, 0, 1})[0], 0.5f, 1e-3f);
}

TEST(ColorConversion, PremultiplyRoundTrip) {
  std::vector<std::uint8_t> pixels = {200, 100, 50, 128, 9, 9, 9, 0};
  set_premultiplied(pixels, true);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{100, 50, 25, 128, 0, 0, 0, 0}));
  set_premultiplied(pixels, false);
  // The way back loses precision: 100 * 255 / 128 = 199.2 gives 199 and not the original 200. A
  // pixel with alpha 0 has lost its colour for good and stays zero, without a division by alpha.
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{199, 100, 50, 128, 0, 0, 0, 0}));
}

TEST(AssetUtilities, ReadU32Triple) {
  const auto object = nlohmann::json::parse(R"({"a":[4],"b":[-1],"c":[4294967296],"d":"x","e":[1,2,3,4]})");
  // Missing entries are taken from the defaults.
  EXPECT_EQ(read_u32_triple(object, "a", {1, 1, 1}), (std::array<std::uint32_t, 3>{4, 1, 1}));
  // A negative number does not wrap to a large one. The next check does the same for 4294967296,
  // one more than 32 bits can hold.
  EXPECT_EQ(read_u32_triple(object, "b", {1, 1, 1}), std::nullopt);
  EXPECT_EQ(read_u32_triple(object, "c", {1, 1, 1}), std::nullopt);
  EXPECT_EQ(read_u32_triple(object, "d", {1, 1, 1}), std::nullopt);
  // Entries past the third are ignored and are no error.
  EXPECT_EQ(read_u32_triple(object, "e", {0, 0, 0}), (std::array<std::uint32_t, 3>{1, 2, 3}));
}

TEST(AssetUtilities, PaintBudgetWriter) {
  base::testing::TempDir dir;
  const auto path = dir.path() / "out.png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  PaintBudgetWriter writer(file, path, 10);
  const std::vector<std::uint8_t> ten(10, 7);
  // Uses up the budget of 10 exactly, which is still allowed, so the single byte that follows is
  // the first one over.
  EXPECT_TRUE(writer.write(ten).has_value());
  const auto over = writer.write(std::vector<std::uint8_t>{1});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message(), "decoded image paint budget exceeded");
  // Closing flushes the stdio buffer; the size on disk could be too small before that. Exactly 10
  // bytes then show that the refused write left nothing in the file.
  std::fclose(file);
  EXPECT_EQ(std::filesystem::file_size(path), 10u);
}

}  // namespace
}  // namespace morva::js
