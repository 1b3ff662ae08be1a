/*
 * Turns encoded image bytes into RGBA pixels by way of the library that matches their leading
 * bytes. decode_image sniffs the format, checks the size in the header against the limits and
 * hands the bytes to one decoder, which opens them afresh. Each decoder passes its size through
 * checked_size, which allocates the output, and only then reads pixels into it. Library failures
 * come back as error results, and the library state is released on those paths too.
 */
#include "zog-draw/image/decode.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <csetjmp>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "morva-base/text.h"

namespace zog::draw {

using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

namespace {

// The length test comes first, so memcmp cannot read past the end: "WEBP" at 8 needs at least 12
// bytes.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

std::optional<ImageFormat> sniff(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (starts_with(bytes, "\xff\xd8\xff")) return ImageFormat::Jpeg;
  if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return ImageFormat::Gif;
  // RIFF also opens other containers, such as WAV, so the tag after the four-byte length decides.
  if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return ImageFormat::WebP;
  return std::nullopt;
}

std::string_view format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::WebP: return "WebP";
  }
  return "image";
}

// Refuses a size the caller cannot use before anything of that size is allocated or decoded.
Result<void> check_size(std::uint64_t width, std::uint64_t height, std::string_view format,
                        const DecodeLimits& limits) {
  if (width == 0 || height == 0) return fail("invalid " + std::string(format) + " image: it has no pixels");
  if (limits.max_side != 0 && (width > limits.max_side || height > limits.max_side)) {
    return fail(std::string(format) + " image of " + std::to_string(width) + "x" + std::to_string(height) +
                " is larger than the largest texture side " + std::to_string(limits.max_side));
  }
  // Both sides come from 32-bit values, so the 64-bit product cannot wrap. With the default limit,
  // 16384x16384 is exactly 2^28 and passes, while 16385x16384 is refused.
  if (width * height > limits.max_pixels) {
    return fail(std::string(format) + " image of " + std::to_string(width) + "x" + std::to_string(height) +
                " has more than " + std::to_string(limits.max_pixels) + " pixels");
  }
  return {};
}

Result<DecodedImage> checked_size(std::uint64_t width, std::uint64_t height, std::string_view format,
                                  const DecodeLimits& limits) {
  MORVA_TRY(check_size(width, height, format, limits));
  DecodedImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  // The new bytes are zero, which is transparent black. decode_gif relies on this for pixels that
  // its frame does not cover.
  image.pixels.resize(width * height * 4);
  return image;
}

Result<DecodedImage> decode_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    const std::string message = png.message;
    png_image_free(&png);
    return fail("invalid PNG image: " + message);
  }
  // Asks libpng to convert palette, grey and 16-bit files alike to four 8-bit channels, matching
  // the buffer of width * height * 4 bytes.
  png.format = PNG_FORMAT_RGBA;
  auto image = checked_size(png.width, png.height, "PNG", limits);
  // The header read left libpng state behind, which a refused size must release as well.
  if (!image) {
    png_image_free(&png);
    return image;
  }
  // A row stride of 0 means tightly packed rows. This call releases the libpng state itself, so
  // the success path has no png_image_free.
  if (png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr) == 0) {
    const std::string message = png.message;
    png_image_free(&png);
    return fail("invalid PNG image: " + message);
  }
  return image;
}

// libjpeg reports errors through a callback that must not return; it jumps back to the decoder with the message.
struct JpegErrors {
  // Must stay the first member: libjpeg holds a pointer to it, and jpeg_error_exit casts that
  // pointer back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Warnings (a truncated file, a bad marker) are not worth a line each; a decode that cannot go on fails instead.
void jpeg_quiet(j_common_ptr) {}

void jpeg_error_exit(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  // The message is formatted before the jump because the callers read it from the struct
  // afterwards. The jump lands at the latest setjmp on this buffer, whose function must still be
  // running.
  std::longjmp(errors->jump, 1);
}

// Reads every row into `out`, which the caller sized after the header; returns false after a libjpeg error. No
// object with a destructor lives in this frame, so the jump back out skips nothing.
bool read_jpeg_rows(jpeg_decompress_struct* info, JpegErrors* errors, std::uint8_t* out) {
  // Armed again here, since the jump point set in read_jpeg_header died when that function
  // returned.
  if (setjmp(errors->jump) != 0) return false;
  jpeg_start_decompress(info);
  const std::size_t stride = std::size_t{info->output_width} * 4;
  while (info->output_scanline < info->output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out anew for each
    // call. At a width of 100, row 3 starts at byte 1200.
    JSAMPROW row = out + std::size_t{info->output_scanline} * stride;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

bool read_jpeg_header(jpeg_decompress_struct* info, JpegErrors* errors, std::span<const std::uint8_t> bytes) {
  if (setjmp(errors->jump) != 0) return false;
  // libjpeg reads straight from these bytes and makes no copy, so they must outlive the decompress
  // object.
  jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(info, TRUE);
  // The output format has to be chosen after the header, which resets it to a default, and before
  // decompression starts. Computing the output dimensions here lets the caller check them and size
  // the buffer first.
  info->out_color_space = JCS_EXT_RGBA;
  jpeg_calc_output_dimensions(info);
  return true;
}

Result<DecodedImage> decode_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  // Set after jpeg_std_error, which fills in the default handlers. The default error_exit would
  // end the process.
  errors.manager.error_exit = jpeg_error_exit;
  errors.manager.output_message = jpeg_quiet;
  jpeg_create_decompress(&info);
  Result<DecodedImage> image = fail("invalid JPEG image");
  if (!read_jpeg_header(&info, &errors, bytes)) {
    image = fail(std::string("invalid JPEG image: ") + errors.message);
  } else {
    image = checked_size(info.output_width, info.output_height, "JPEG", limits);
    // The image has a destructor, but it lives in this frame, which a jump into read_jpeg_rows
    // leaves intact.
    if (image && !read_jpeg_rows(&info, &errors, image->pixels.data())) {
      image = fail(std::string("invalid JPEG image: ") + errors.message);
    }
  }
  jpeg_destroy_decompress(&info);
  return image;
}

// A read cursor over the caller's bytes, which giflib gets back through UserData. It must outlive
// the GIF handle.
struct GifSource {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

int read_gif_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  // Near the end fewer bytes are given than asked for, which giflib takes as a read error. With 10
  // bytes and an offset of 8, a request for 6 returns 2, and the next returns 0.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), source->bytes.size() - source->offset);
  std::memcpy(out, source->bytes.data() + source->offset, n);
  source->offset += n;
  return static_cast<int>(n);
}

// Reads the records up to the first image: its descriptor is then in `gif->Image`, and the last graphics control
// block before it in `control`. False on a read error or a file without images.
bool read_to_first_image(GifFileType* gif, GraphicsControlBlock& control) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    // After the descriptor the stream stands at the frame's pixel data, ready for DGifGetLine.
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
    if (type == TERMINATE_RECORD_TYPE) return false;
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    // The first byte of a block is its length and the data follows. A control block of the wrong
    // length is refused and leaves `control` as it was.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      (void)DGifExtensionToGCB(block[0], block + 1, &control);
    }
    // The remaining sub-blocks must be read through to the null block, or the next record type
    // would be read from the middle of the extension.
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
  }
}

// The first frame drawn onto the logical screen, which starts fully transparent. Later frames are not read, so an
// animation's length costs nothing.
Result<DecodedImage> decode_gif(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  GifSource source{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read_gif_bytes, &error);
  if (gif == nullptr) return fail(std::string("invalid GIF image: ") + GifErrorString(error));
  // Closes the handle on each return below. It is declared after `source`, so it runs while the
  // cursor still exists.
  struct Closer {
    GifFileType* gif;
    ~Closer() {
      int ignored = 0;
      DGifCloseFile(gif, &ignored);
    }
  } closer{gif};
  // Clamping at zero keeps a negative size from wrapping to a huge unsigned one; checked_size then
  // refuses the zero.
  auto image = checked_size(static_cast<std::uint32_t>(std::max(gif->SWidth, 0)),
                            static_cast<std::uint32_t>(std::max(gif->SHeight, 0)), "GIF", limits);
  if (!image) return image;
  GraphicsControlBlock control{};
  // Matches no palette index, so a file without a control block has no transparent colour.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  if (!read_to_first_image(gif, control)) {
    // A file that simply ends without an image sets no giflib error, and the string is then null.
    const char* reason = GifErrorString(gif->Error);
    return fail(std::string("invalid GIF image: ") + (reason ? reason : "no frames"));
  }
  const GifImageDesc& desc = gif->Image;
  // A frame's own colour table takes the place of the global one.
  const ColorMapObject* colors = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (colors == nullptr) return fail("invalid GIF image: no colour table");
  // The frame's size is independent of the screen's, which is all that checked_size saw. A 1x1
  // screen can carry a 65535x65535 frame, and this test bounds the work of reading its lines.
  if (desc.Width <= 0 || desc.Height <= 0 ||
      std::uint64_t(desc.Width) * std::uint64_t(desc.Height) > limits.max_pixels) {
    return fail("invalid GIF image: a frame of " + std::to_string(desc.Width) + "x" + std::to_string(desc.Height));
  }
  // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
  std::vector<int> rows;
  // For a height of 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  if (desc.Interlace) {
    for (const auto& [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
      for (int y = start; y < desc.Height; y += step) rows.push_back(y);
    }
  } else {
    for (int y = 0; y < desc.Height; ++y) rows.push_back(y);
  }
  std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
  for (const int y : rows) {
    if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) {
      const char* reason = GifErrorString(gif->Error);
      return fail(std::string("invalid GIF image: ") + (reason ? reason : "truncated frame"));
    }
    const int sy = desc.Top + y;
    if (sy < 0 || sy >= static_cast<int>(image->height)) continue;
    for (int x = 0; x < desc.Width; ++x) {
      const int sx = desc.Left + x;
      const int index = line[static_cast<std::size_t>(x)];
      if (sx < 0 || sx >= static_cast<int>(image->width)) continue;
      // Transparent indices and those beyond the colour table leave the zeroed pixel alone.
      if (index == control.TransparentColor || index >= colors->ColorCount) continue;
      const GifColorType& c = colors->Colors[index];
      std::uint8_t* out = image->pixels.data() + (std::size_t(sy) * image->width + std::size_t(sx)) * 4;
      out[0] = c.Red;
      out[1] = c.Green;
      out[2] = c.Blue;
      out[3] = 255;
    }
  }
  return image;
}

// Still and animated files alike through the animation decoder, which composes the first frame's canvas.
Result<DecodedImage> decode_webp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  WebPAnimDecoderOptions options;
  if (WebPAnimDecoderOptionsInit(&options) == 0) return fail("invalid WebP image: decoder version mismatch");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  // Only points at the input, which therefore has to stay alive until the decoder is deleted.
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return fail("invalid WebP image: the data could not be parsed");
  WebPAnimInfo info;
  std::uint8_t* pixels = nullptr;
  int timestamp = 0;
  Result<DecodedImage> image = fail("invalid WebP image: the first frame could not be decoded");
  if (WebPAnimDecoderGetInfo(decoder, &info) != 0) {
    image = checked_size(info.canvas_width, info.canvas_height, "WebP", limits);
    if (image && WebPAnimDecoderGetNext(decoder, &pixels, &timestamp) != 0) {
      // `pixels` points into a buffer owned by the decoder, so the canvas is copied out before the
      // decoder is deleted.
      std::memcpy(image->pixels.data(), pixels, image->pixels.size());
    } else if (image) {
      // Reached only when the size was accepted, so a refusal from checked_size keeps its own
      // message.
      image = fail("invalid WebP image: the first frame could not be decoded");
    }
  }
  WebPAnimDecoderDelete(decoder);
  return image;
}

// Header readers: each reads no further than the dimensions.
std::optional<ImageHeader> png_header(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return std::nullopt;
  const ImageHeader header{ImageFormat::Png, image.width, image.height};
  png_image_free(&image);
  return header;
}

// Kept free of objects with destructors, which the error jump would skip.
bool read_jpeg_size(std::span<const std::uint8_t> bytes, ImageHeader& header, JpegErrors& errors) {
  jpeg_decompress_struct info{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_error_exit;
  errors.manager.output_message = jpeg_quiet;
  // `info` starts zeroed, so destroying it is harmless even when the error comes before it is
  // fully created.
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // No scaling is requested in decode_jpeg, so these match the output dimensions it checks.
  header = {ImageFormat::Jpeg, info.image_width, info.image_height};
  jpeg_destroy_decompress(&info);
  return true;
}

std::optional<ImageHeader> jpeg_header(std::span<const std::uint8_t> bytes) {
  ImageHeader header;
  JpegErrors errors{};
  if (!read_jpeg_size(bytes, header, errors)) return std::nullopt;
  return header;
}

std::optional<ImageHeader> gif_header(std::span<const std::uint8_t> bytes) {
  GifSource source{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read_gif_bytes, &error);
  if (gif == nullptr) return std::nullopt;
  // This is the logical screen, the same size that decode_gif gives its result, and not the size
  // of the first frame.
  const ImageHeader header{ImageFormat::Gif, static_cast<std::uint32_t>(std::max(gif->SWidth, 0)),
                           static_cast<std::uint32_t>(std::max(gif->SHeight, 0))};
  DGifCloseFile(gif, &error);
  return header;
}

std::optional<ImageHeader> webp_header(std::span<const std::uint8_t> bytes) {
  int width = 0;
  int height = 0;
  if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) == 0) return std::nullopt;
  return ImageHeader{ImageFormat::WebP, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace

std::optional<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes) {
  const auto format = sniff(bytes);
  if (!format) return std::nullopt;
  std::optional<ImageHeader> header;
  switch (*format) {
    case ImageFormat::Png: header = png_header(bytes); break;
    case ImageFormat::Jpeg: header = jpeg_header(bytes); break;
    case ImageFormat::Gif: header = gif_header(bytes); break;
    case ImageFormat::WebP: header = webp_header(bytes); break;
  }
  // A header with a zero side counts as unreadable. In decode_image such a file goes on to its
  // decoder, whose own size check reports the missing pixels.
  if (header && (header->width == 0 || header->height == 0)) return std::nullopt;
  return header;
}

Result<DecodedImage> decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  const auto format = sniff(bytes);
  if (!format) return fail("unsupported image format");
  // The header's size is checked first, so a small file declaring a huge image costs nothing to refuse.
  if (const auto header = read_image_header(bytes)) {
    MORVA_TRY(check_size(header->width, header->height, format_name(*format), limits));
  }
  // An unreadable header is no error by itself: the bytes still come here, so that the decoder can
  // say what is wrong with them.
  switch (*format) {
    case ImageFormat::Png: return decode_png(bytes, limits);
    case ImageFormat::Jpeg: return decode_jpeg(bytes, limits);
    case ImageFormat::Gif: return decode_gif(bytes, limits);
    case ImageFormat::WebP: return decode_webp(bytes, limits);
  }
  return fail("unsupported image format");
}

Result<DecodedImage> decode_image_file(const std::filesystem::path& path, const DecodeLimits& limits) {
  auto bytes = morva::base::read_file_bytes(path.string());
  if (!bytes) return fail(std::move(bytes.error()).context("cannot read image " + path.string()));
  // The span views the file's bytes without copying them, so `bytes` has to live until decoding is
  // done.
  auto image = decode_image({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, limits);
  if (!image) return fail(std::move(image.error()).context("cannot decode image " + path.string()));
  return image;
}

}  // namespace zog::draw
