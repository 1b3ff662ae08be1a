/*
 * Encodes small hand-built bitmaps to PNG and JPEG and reads the result back to check it byte by
 * byte or within a small tolerance. A bitmap goes into encode_canvas with a JSON request, and the
 * picture comes back as base64, under "body" when the request's kind is canvas-encode and
 * otherwise inside a data URL. From there PNG bytes go through a chunk walker or the image
 * decoder, and JPEG bytes through libjpeg, which exposes the tables and sampling a plain decode
 * would hide. The last test skips the JSON layer and drives the encoders directly against an
 * output buffer of limited size.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <nlohmann/json.hpp>

#include "morva-base/url.h"
#include "morva-js/assets/encode.h"
#include "zog-draw/image/decode.h"

namespace morva::js {
namespace {

// The pixel count is not checked against width and height, which EmptyAnswers uses to build a
// bitmap that is too short. Origin and colour space keep their defaults, so a test that needs
// others sets them on the returned bitmap.
RgbaBitmap bitmap(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels, bool premultiplied) {
  RgbaBitmap b;
  b.width = width;
  b.height = height;
  b.premultiplied = premultiplied;
  b.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  return b;
}

// Needs an answer with a string body: at() throws when the key is missing and get() when it is
// null. Bad base64 records a failure but returns no bytes, so the calling test carries on.
std::vector<std::uint8_t> body_bytes(const nlohmann::json& answer) {
  const auto decoded = base::decode_base64_strict(answer.at("body").get<std::string>());
  EXPECT_TRUE(decoded.has_value());
  return decoded ? std::vector<std::uint8_t>(decoded->begin(), decoded->end()) : std::vector<std::uint8_t>{};
}

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& png) {
  std::vector<PngChunk> chunks;
  // Starts after the 8-byte PNG signature. A chunk is a 4-byte length, a 4-byte type, the data and
  // a 4-byte checksum, 12 bytes beside its data: the 13 data bytes of IHDR put the next chunk at 8
  // + 25 = 33.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                      std::vector<std::uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

TEST(CanvasEncode, PngOfPremultipliedPixelIsStraightWithOnlyTheDensityAndSrgbChunks) {
  const nlohmann::json request = {{"type", "image/png"}, {"kind", "canvas-encode"}};
  const auto answer = encode_canvas(request, bitmap(1, 1, {128, 64, 0, 128}, true));
  EXPECT_EQ(answer.at("type"), "image/png");
  EXPECT_FALSE(answer.contains("url"));
  const auto png = body_bytes(answer);

  std::vector<std::string> types;
  for (const auto& chunk : png_chunks(png)) types.push_back(chunk.type);
  // The whole list is compared, order included, so an extra text or time chunk fails here. The PNG
  // standard wants pHYs and sRGB before IDAT.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "pHYs", "sRGB", "IDAT", "IEND"}));
  const auto chunks = png_chunks(png);
  // Two big-endian 32-bit densities, x then y, and a unit byte where 1 means the metre. 96 dots an
  // inch over 0.0254 is 3779.5, rounded to 3780 = 0x0ec4.
  EXPECT_EQ(chunks[1].data, (std::vector<std::uint8_t>{0, 0, 0x0e, 0xc4, 0, 0, 0x0e, 0xc4, 1}));  // 3780 a metre
  EXPECT_EQ(chunks[2].data, (std::vector<std::uint8_t>{1}));
  // IHDR data opens with four bytes each of width and height, so the bit depth is at index 8 and
  // the colour type at 9.
  EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
  EXPECT_EQ(chunks[0].data[9], 6);  // RGBA

  const auto decoded = zog::draw::decode_image(png);
  ASSERT_TRUE(decoded.has_value());
  // Dividing the alpha back out: 128 × 255 / 128 = 255, and 64 × 255 / 128 = 127.5, rounded up to
  // 128.
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{255, 128, 0, 128}));
}

TEST(CanvasEncode, TransparentPixelsAndDataUrls) {
  // Alpha 0 leaves nothing to divide by when the pixel is made straight, and it must come out as
  // zeros. With no kind in the request the answer carries a URL and no body.
  const auto answer = encode_canvas({{"type", "image/png"}}, bitmap(1, 1, {0, 0, 0, 0}, true));
  const std::string url = answer.at("url");
  ASSERT_TRUE(url.starts_with("data:image/png;base64,"));
  EXPECT_FALSE(answer.contains("body"));
  // 22 is the length of the prefix checked above.
  const auto png = base::decode_base64_strict(url.substr(22));
  ASSERT_TRUE(png.has_value());
  const auto decoded = zog::draw::decode_image({reinterpret_cast<const std::uint8_t*>(png->data()), png->size()});
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->pixels, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(CanvasEncode, EmptyAnswers) {
  const nlohmann::json empty_png = {{"body", nullptr}, {"type", "image/png"}, {"url", "data:,"}};
  const nlohmann::json empty_jpeg = {{"body", nullptr}, {"type", "image/jpeg"}, {"url", "data:,"}};
  // With no bitmap the answer says image/png even though JPEG was asked for. The refusals below,
  // where a bitmap exists, keep the requested type.
  EXPECT_EQ(encode_canvas({{"type", "image/jpeg"}}, std::nullopt), empty_png);

  RgbaBitmap tainted = bitmap(1, 1, {1, 2, 3, 255}, false);
  tainted.origin_clean = false;
  EXPECT_EQ(encode_canvas({{"type", "image/png"}}, tainted), empty_png);
  RgbaBitmap p3 = bitmap(1, 1, {1, 2, 3, 255}, false);
  p3.color_space = "display-p3";
  EXPECT_EQ(encode_canvas({{"type", "image/jpeg"}}, p3), empty_jpeg);
  EXPECT_EQ(encode_canvas({{"type", "image/png"}}, bitmap(0, 10, {}, false)), empty_png);
  EXPECT_EQ(encode_canvas({{"type", "image/jpeg"}}, bitmap(0, 10, {}, false)), empty_jpeg);
  // Three bytes where 2 × 2 pixels need 16.
  EXPECT_EQ(encode_canvas({{"type", "image/png"}}, bitmap(2, 2, {1, 2, 3}, false)), empty_png);

  // 70000 is beyond the 16-bit dimensions of a JPEG but well within the 32-bit ones of a PNG, so
  // the same bitmap fails in one format and encodes in the other.
  const RgbaBitmap wide = bitmap(70000, 1, std::vector<std::uint8_t>(70000 * 4, 255), false);
  EXPECT_EQ(encode_canvas({{"type", "image/jpeg"}}, wide), empty_jpeg);
  EXPECT_TRUE(encode_canvas({{"type", "image/png"}}, wide).at("url").get<std::string>().starts_with("data:image/png"));
}

TEST(CanvasEncode, TypeChoice) {
  const RgbaBitmap pixel = bitmap(1, 1, {10, 20, 30, 255}, false);
  EXPECT_EQ(encode_canvas({{"type", "IMAGE/Jpeg"}}, pixel).at("type"), "image/jpeg");
  // A type that is unsupported, empty, missing or not even a string falls back to PNG instead of
  // failing.
  for (const nlohmann::json& request : {nlohmann::json{{"type", "image/webp"}}, nlohmann::json{{"type", ""}},
                                        nlohmann::json::object(), nlohmann::json{{"type", 7}}}) {
    EXPECT_EQ(encode_canvas(request, pixel).at("type"), "image/png") << request.dump();
  }
}

TEST(CanvasEncode, JpegQualityFromTheRequest) {
  // Numbers from 0 to 1 become a percentage with a floor of 1: 0.5 gives 50, while 0.004 gives 0.4
  // and is raised to 1. Numbers outside that range are not clamped but replaced by the default, so
  // 1.5 gives 92 and not 100, as do strings and null.
  const std::vector<std::pair<nlohmann::json, int>> cases = {
      {0, 1}, {0.004, 1}, {0.005, 1}, {0.5, 50}, {1, 100}, {1.5, 92}, {-0.1, 92}, {"0.5", 92}, {nullptr, 92}};
  for (const auto& [quality, expected] : cases) {
    EXPECT_EQ(jpeg_quality({{"quality", quality}}), expected) << quality.dump();
  }
  EXPECT_EQ(jpeg_quality(nlohmann::json::object()), 92);
}

struct JpegFacts {
  int luminance_dc = 0;  // first entry of quantisation table 0
  std::vector<int> sampling;
  int density_unit = 0, x_density = 0, y_density = 0;
  std::vector<std::uint8_t> pixel;
};

// Reads the facts in the order libjpeg makes them available: tables, sampling and density after
// the header, pixels after decompression starts. The standard error handler ends the process on a
// fatal error, so broken bytes stop the whole test run.
JpegFacts read_jpeg(const std::vector<std::uint8_t>& bytes) {
  JpegFacts facts;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_read_header(&info, TRUE);
  facts.luminance_dc = info.quant_tbl_ptrs[0]->quantval[0];
  for (int c = 0; c < info.num_components; ++c) {
    // Packs both factors into one number: 11 is 1 × 1, while luminance over halved chroma would
    // read 22.
    facts.sampling.push_back(info.comp_info[c].h_samp_factor * 10 + info.comp_info[c].v_samp_factor);
  }
  facts.density_unit = info.density_unit;
  facts.x_density = info.X_density;
  facts.y_density = info.Y_density;
  // Must stand between reading the header, which sets a default output space, and starting
  // decompression, which uses it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  std::vector<std::uint8_t> row(info.output_width * 3);
  JSAMPROW rows[1] = {row.data()};
  jpeg_read_scanlines(&info, rows, 1);
  facts.pixel.assign(row.begin(), row.begin() + 3);
  // jpeg_finish_decompress would raise an error with rows still unread; destroying is allowed at
  // this stage.
  jpeg_destroy_decompress(&info);  // the rest of the rows are not needed
  return facts;
}

TEST(CanvasEncode, JpegAtHalfQualityHasFullChromaAnd96Dpi) {
  const auto answer =
      encode_canvas({{"type", "image/jpeg"}, {"quality", 0.5}, {"kind", "canvas-encode"}},
                    bitmap(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200), false));
  const JpegFacts facts = read_jpeg(body_bytes(answer));
  EXPECT_EQ(facts.luminance_dc, 16);  // the standard table unscaled: quality 50
  EXPECT_EQ(facts.sampling, (std::vector<int>{11, 11, 11}));
  EXPECT_EQ(facts.density_unit, 1);
  EXPECT_EQ(facts.x_density, 96);
  EXPECT_EQ(facts.y_density, 96);

  // Quality 1 scales the table by 50 (5000 / 1), capped at 255 for a baseline file.
  const auto low = encode_canvas({{"type", "image/jpeg"}, {"quality", 0}, {"kind", "canvas-encode"}},
                                 bitmap(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 200), false));
  // Quality 0 is raised to 1, and 16 × 50 = 800 is cut to 255.
  EXPECT_EQ(read_jpeg(body_bytes(low)).luminance_dc, 255);
}

// The pixels are grey 200 at alpha 0. Composed over black they give 0, whereas dropping the alpha
// would leave 200; the margin of 2 allows for lossy coding.
TEST(CanvasEncode, JpegComposesStraightAlphaOverBlack) {
  const auto answer = encode_canvas({{"type", "image/jpeg"}, {"quality", 1}, {"kind", "canvas-encode"}},
                                    bitmap(8, 8, [] {
                                      std::vector<std::uint8_t> p;
                                      for (int i = 0; i < 64; ++i) p.insert(p.end(), {200, 200, 200, 0});
                                      return p;
                                    }(), false));
  const auto pixel = read_jpeg(body_bytes(answer)).pixel;
  for (std::uint8_t channel : pixel) EXPECT_LE(channel, 2);
}

TEST(CanvasEncode, OutputBudget) {
  // The second write would bring the total to 12 of 10 bytes. It is refused whole, so the buffer
  // still holds the first 6.
  EncodeOutputBuffer buffer(10);
  const std::vector<std::uint8_t> six(6, 1);
  EXPECT_TRUE(buffer.write(six).has_value());
  const auto over = buffer.write(six);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message(), "canvas encoder output budget exceeded");
  EXPECT_EQ(buffer.bytes().size(), 6u);

  // Noise does not compress: a PNG of it passes a budget smaller than its pixels.
  std::vector<std::uint8_t> noise(64 * 64 * 4);
  // A fixed seed and wrapping 32-bit arithmetic give the same noise on each run. The top byte is
  // taken because the low bits of such a generator repeat quickly.
  std::uint32_t state = 1;
  for (auto& byte : noise) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  // The pixels are 16,384 bytes, four times this budget. The buffer's refusal has to surface as
  // the encoder's own error.
  EncodeOutputBuffer small(4096);
  const auto png = encode_png(noise, 64, 64, small);
  ASSERT_FALSE(png.has_value());
  EXPECT_EQ(png.error().message(), "canvas encoder output budget exceeded");
  EncodeOutputBuffer small_jpeg(1024);
  std::vector<std::uint8_t> rgb(64 * 64 * 3);
  for (auto& byte : rgb) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
  const auto jpeg = encode_jpeg(rgb, 64, 64, 100, small_jpeg);
  ASSERT_FALSE(jpeg.has_value());
  EXPECT_EQ(jpeg.error().message(), "canvas encoder output budget exceeded");
}

}  // namespace
}  // namespace morva::js
