/*
 * Turns tightly packed RGBA pixels into the bytes of an image file, entirely in memory.
 * encode_image is the only way in: it normalises the extension, checks the pixel buffer against
 * the dimensions, then picks the encoder. The helpers index pixels without checks of their own and
 * rely on those tests having run. PNG and JPEG go through the shared js encoders, GIF and WebP
 * through their libraries, and BMP is written byte by byte here.
 */
#include "morva-scene/window/snapshots/image_files.h"

#include <gif_lib.h>
#include <webp/encode.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "morva-base/text.h"
#include "morva-js/assets/encode.h"

namespace morva::scene {

namespace {

constexpr int kJpegQuality = 75;
constexpr float kWebpQuality = 75.0f;

// JPEG takes three channels, so alpha is dropped, not blended: a transparent pixel keeps its
// stored colour. The end pointer is exclusive, so bytes i to i + 2 are copied.
std::vector<uint8_t> rgb_of(const RgbaImage& image) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) rgb.insert(rgb.end(), &image.pixels[i], &image.pixels[i + 3]);
  return rgb;
}

// Low byte first whatever the host's byte order, as BMP requires; put_u32 builds on it, so
// 0x12345678 is written as 78 56 34 12.
void put_u16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  put_u16(out, v & 0xffff);
  put_u16(out, v >> 16);
}

// A bottom-up 24-bit BMP with a BITMAPINFOHEADER, rows padded to four bytes.
std::vector<uint8_t> encode_bmp(const RgbaImage& image) {
  // Rounds the row up to a multiple of four: a width of 5 needs 15 bytes, (15 + 3) & ~3 is 16, and
  // the pad loop adds one zero. encode_image's size limit keeps row * height within 32 bits.
  const uint32_t row = (image.width * 3 + 3) & ~3u;
  const uint32_t data = row * image.height;
  std::vector<uint8_t> out;
  out.reserve(54 + data);
  out.push_back('B');
  out.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels written two fields later.
  put_u32(out, 54 + data);
  put_u32(out, 0);
  put_u32(out, 54);
  put_u32(out, 40);
  put_u32(out, image.width);
  put_u32(out, image.height);
  put_u16(out, 1);
  put_u16(out, 24);
  put_u32(out, 0);  // uncompressed
  put_u32(out, data);
  put_u32(out, 3780);  // 96 dpi
  put_u32(out, 3780);
  put_u32(out, 0);
  put_u32(out, 0);
  // A positive height in the header means the bottom row comes first, so rows are walked from
  // height - 1 down to 0.
  for (uint32_t y = image.height; y-- > 0;) {
    const uint8_t* src = &image.pixels[static_cast<std::size_t>(y) * image.width * 4];
    for (uint32_t x = 0; x < image.width; ++x, src += 4) {
      // BMP stores blue, green, red; alpha is left out.
      out.push_back(src[2]);
      out.push_back(src[1]);
      out.push_back(src[0]);
    }
    for (uint32_t pad = image.width * 3; pad < row; ++pad) out.push_back(0);
  }
  return out;
}

// giflib's output callback: UserData is the vector given to EGifOpen, which must stay alive until
// the file is closed. Returning fewer bytes than asked would signal a write error.
int gif_write(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// The image reduced to a 256-colour palette (giflib's median cut), one frame.
base::Result<std::vector<uint8_t>> encode_gif(const RgbaImage& image) {
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  // GifQuantizeBuffer wants one plane per channel and writes one palette index per pixel.
  std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
  for (std::size_t i = 0; i < count; ++i) {
    red[i] = image.pixels[i * 4];
    green[i] = image.pixels[i * 4 + 1];
    blue[i] = image.pixels[i * 4 + 2];
  }
  int colours = 256;
  GifColorType palette[256];
  if (GifQuantizeBuffer(image.width, image.height, &colours, red.data(), green.data(), blue.data(), indices.data(),
                        palette) == GIF_ERROR) {
    return base::fail("gif colour quantization failed");
  }
  // Sized 256 rather than by the count that quantization returns in colours, because giflib
  // accepts only powers of two.
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(GifMakeMapObject(256, palette), GifFreeMapObject);
  if (!map) return base::fail("gif colour map allocation failed");
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  if (!gif) return base::fail(std::string("gif: ") + GifErrorString(error));
  bool ok = EGifPutScreenDesc(gif, static_cast<int>(image.width), static_cast<int>(image.height), 8, 0, map.get()) !=
                GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, static_cast<int>(image.width), static_cast<int>(image.height), false,
                             nullptr) != GIF_ERROR;
  for (uint32_t y = 0; ok && y < image.height; ++y) {
    ok = EGifPutLine(gif, &indices[static_cast<std::size_t>(y) * image.width], static_cast<int>(image.width)) !=
         GIF_ERROR;
  }
  // Read before closing, because EGifCloseFile frees the handle. An earlier drawing error takes
  // precedence over a failure to close.
  const int last_error = gif->Error;
  if (EGifCloseFile(gif, &error) == GIF_ERROR && ok) return base::fail(std::string("gif: ") + GifErrorString(error));
  if (!ok) return base::fail(std::string("gif: ") + GifErrorString(last_error));
  return out;
}

base::Result<std::vector<uint8_t>> encode_webp(const RgbaImage& image) {
  uint8_t* output = nullptr;
  const std::size_t size = WebPEncodeRGBA(image.pixels.data(), static_cast<int>(image.width),
                                          static_cast<int>(image.height), static_cast<int>(image.width * 4),
                                          kWebpQuality, &output);
  if (size == 0 || !output) return base::fail("webp encoding failed");
  // The buffer belongs to libwebp, so it is copied out and then released with WebPFree.
  std::vector<uint8_t> out(output, output + size);
  WebPFree(output);
  return out;
}

}  // namespace

base::Result<std::vector<uint8_t>> encode_image(std::string_view extension, const RgbaImage& image) {
  std::string ext = base::ascii_lowercase(extension);
  // std::filesystem's extension() keeps the dot, so ".PNG" from a path ends up as "png" here.
  if (ext.starts_with('.')) ext.erase(0, 1);
  // Comes before the format is looked at, so a wrong buffer is reported even for an unknown
  // extension. screenshot_replies recognises this message by its first words, "pixel buffer".
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return base::fail("pixel buffer size mismatch for " + std::to_string(image.width) + "x" +
                      std::to_string(image.height));
  }
  // An empty 0x0 image passes the length test above and is stopped here. The upper bound also
  // keeps the encoders' width * 4 strides and 32-bit sizes from overflowing.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    return base::fail("image size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                      " cannot be encoded");
  }
  if (ext == "png" || ext == "jpg" || ext == "jpeg") {
    js::EncodeOutputBuffer buffer(SIZE_MAX);
    const std::span<const uint8_t> pixels(image.pixels);
    if (ext == "png") {
      MORVA_TRY(js::encode_png(pixels, image.width, image.height, buffer));
    } else {
      const std::vector<uint8_t> rgb = rgb_of(image);
      MORVA_TRY(js::encode_jpeg(rgb, image.width, image.height, kJpegQuality, buffer));
    }
    return buffer.bytes();
  }
  if (ext == "gif") return encode_gif(image);
  if (ext == "webp") return encode_webp(image);
  if (ext == "bmp") return encode_bmp(image);
  return base::fail("unsupported image format \"" + std::string(extension) + "\"");
}

}  // namespace morva::scene
