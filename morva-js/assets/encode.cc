/*
 * Turns a canvas snapshot into an image file in memory and wraps it as a JSON answer.
 * encode_canvas picks the format, encode_snapshot checks the snapshot and reshapes its pixels to
 * what that format takes, and encode_png or encode_jpeg drives the library, whose output reaches
 * an EncodeOutputBuffer through a sink callback. A library error or a full buffer jumps back into
 * write_png or write_jpeg, which answers a small number that the encoder turns into a failed
 * Result. encode_canvas then drops the message and gives the empty answer.
 */
#include "morva-js/assets/encode.h"

#include <png.h>
// jpeglib.h needs the standard types declared first.
#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <nlohmann/json.hpp>

#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::js {

namespace {

// ---- PNG. libpng reports errors by longjmp, so the frame that calls setjmp holds no object with a destructor.

struct PngSink {
  EncodeOutputBuffer* out;
  // The jump carries just the value 1, so this flag is what lets write_png answer 2 for a full
  // buffer.
  bool over_budget;
};

// png_error does not return: it ends in png_fail_quietly and the setjmp in write_png, so the flag
// must be set first. The Result of the write is a temporary of the condition, already destroyed
// when the jump happens.
void png_write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (!sink->out->write({data, length})) {
    sink->over_budget = true;
    png_error(png, "canvas encoder output budget exceeded");
  }
}
void png_flush_nothing(png_structp) {}
void png_warning_ignored(png_structp, png_const_charp) {}
// Failures are reported to the caller as values, not printed.
[[noreturn]] void png_fail_quietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// 0 on success, 1 on a codec failure, 2 when the output passed its budget.
int write_png(png_structp png, png_infop info, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
              PngSink* sink) {
  // Set before the first call that can fail; sink is not changed after this point, so it can still
  // be read after a jump.
  if (setjmp(png_jmpbuf(png))) return sink->over_budget ? 2 : 1;
  png_set_write_fn(png, sink, png_write_bytes, png_flush_nothing);
  png_set_compression_level(png, 6);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Written by hand so that it follows pHYs, as the export's chunk order has it.
  static png_byte kRelativeColorimetric[1] = {PNG_sRGB_INTENT_RELATIVE};
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("sRGB"), kRelativeColorimetric, 1);
  for (std::uint32_t row = 0; row < height; ++row) {
    png_write_row(png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(row) * width * 4));
  }
  png_write_end(png, nullptr);
  return 0;
}

// ---- JPEG, with the same care about longjmp.

struct JpegError {
  // Must stay the first member: libjpeg hands back a pointer to it, which jpeg_fail casts to the
  // whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// An error_exit handler may not return, and libjpeg's default one ends the process; this one jumps
// to the setjmp in write_jpeg.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

struct JpegSink {
  // First for the same reason as in JpegError: info->dest points here and the callbacks cast it to
  // JpegSink.
  jpeg_destination_mgr manager;
  EncodeOutputBuffer* out;
  bool over_budget;
  JOCTET chunk[16384];
};

void jpeg_sink_init(j_compress_ptr info) {
  auto* sink = reinterpret_cast<JpegSink*>(info->dest);
  sink->manager.next_output_byte = sink->chunk;
  sink->manager.free_in_buffer = sizeof sink->chunk;
}
// libjpeg calls this when the chunk is full. The whole chunk is written without looking at
// free_in_buffer, then the pointers are reset; returning FALSE would instead ask for suspension.
boolean jpeg_sink_empty(j_compress_ptr info) {
  auto* sink = reinterpret_cast<JpegSink*>(info->dest);
  if (!sink->out->write({sink->chunk, sizeof sink->chunk})) {
    sink->over_budget = true;
    jpeg_fail(reinterpret_cast<j_common_ptr>(info));
  }
  jpeg_sink_init(info);
  return TRUE;
}
void jpeg_sink_term(j_compress_ptr info) {
  auto* sink = reinterpret_cast<JpegSink*>(info->dest);
  const std::size_t used = sizeof sink->chunk - sink->manager.free_in_buffer;
  if (!sink->out->write({sink->chunk, used})) {
    sink->over_budget = true;
    jpeg_fail(reinterpret_cast<j_common_ptr>(info));
  }
}

int write_jpeg(jpeg_compress_struct* info, JpegError* error, JpegSink* sink, const std::uint8_t* rgb,
               std::uint32_t width, std::uint32_t height, int quality) {
  if (setjmp(error->jump)) return sink->over_budget ? 2 : 1;
  jpeg_create_compress(info);
  // Set after jpeg_create_compress, which resets the struct and would wipe a destination stored
  // earlier.
  info->dest = &sink->manager;
  info->image_width = width;
  info->image_height = height;
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  jpeg_set_defaults(info);
  // The quality scales the standard tables the IJG way; baseline keeps every entry within 8 bits.
  jpeg_set_quality(info, quality, TRUE);
  // jpeg_set_defaults gives the luma component 2x2 sampling, which halves the chroma on both axes,
  // so the factors are overwritten after it.
  for (int c = 0; c < info->num_components; ++c) {
    info->comp_info[c].h_samp_factor = 1;
    info->comp_info[c].v_samp_factor = 1;
  }
  info->write_JFIF_header = TRUE;
  info->density_unit = 1;  // dots per inch
  info->X_density = 96;
  info->Y_density = 96;
  jpeg_start_compress(info, TRUE);
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(info->next_scanline) * width * 3);
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return 0;
}

base::Result<void> encode_snapshot(const RgbaBitmap& snapshot, bool jpeg, const nlohmann::json& request,
                                   EncodeOutputBuffer& out) {
  if (!snapshot.origin_clean) return base::fail("SecurityError");
  const std::size_t expected = static_cast<std::size_t>(snapshot.width) * snapshot.height * 4;
  if (snapshot.color_space != "srgb" || !snapshot.pixels || snapshot.pixels->size() != expected) {
    return base::fail("unsupported bitmap");
  }
  const std::vector<std::uint8_t>& pixels = *snapshot.pixels;
  if (jpeg) {
    // The canvas composited over opaque black.
    std::vector<std::uint8_t> rgb(expected / 4 * 3);
    for (std::size_t p = 0; p < expected / 4; ++p) {
      const unsigned alpha = pixels[p * 4 + 3];
      for (std::size_t c = 0; c < 3; ++c) {
        const unsigned value = pixels[p * 4 + c];
        // Over black the backdrop adds nothing, so the composite is the premultiplied value: 200
        // at alpha 128 gives (25600 + 127) / 255 = 100. Premultiplied input already is that.
        rgb[p * 3 + c] = static_cast<std::uint8_t>(snapshot.premultiplied ? value : (value * alpha + 127) / 255);
      }
    }
    return encode_jpeg(rgb, snapshot.width, snapshot.height, jpeg_quality(request), out);
  }
  std::vector<std::uint8_t> rgba = pixels;
  if (snapshot.premultiplied) {
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
      const unsigned alpha = rgba[p + 3];
      for (std::size_t c = 0; c < 3; ++c) {
        // PNG stores straight alpha. Adding alpha / 2 rounds to nearest: 100 at alpha 128 gives
        // (25500 + 64) / 128 = 199. A channel above its alpha would pass 255 and is capped, and
        // alpha 0 is kept from the division.
        rgba[p + c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (rgba[p + c] * 255u + alpha / 2) / alpha));
      }
    }
  }
  return encode_png(rgba, snapshot.width, snapshot.height, out);
}

}  // namespace

base::Result<void> EncodeOutputBuffer::write(std::span<const std::uint8_t> bytes) {
  // bytes_ never grows past limit_, so the subtraction cannot wrap, whereas adding the two sizes
  // could.
  if (bytes.size() > limit_ - bytes_.size()) return base::fail("canvas encoder output budget exceeded");
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return {};
}

int jpeg_quality(const nlohmann::json& request) {
  int quality = 92;
  const auto found = request.is_object() ? request.find("quality") : request.end();
  if (found != request.end() && found->is_number()) {
    const double q = found->get<double>();
    // 0.5 gives 50, and 0 gives 0, which the last clamp lifts to 1. Values outside 0 to 1 leave
    // 92, and so does NaN, which fails the comparison.
    if (q >= 0.0 && q <= 1.0) quality = static_cast<int>(std::clamp(std::round(q * 100.0), 0.0, 255.0));
  }
  return std::clamp(quality, 1, 100);
}

base::Result<void> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                              EncodeOutputBuffer& out) {
  if (width == 0 || height == 0) return base::fail("PNG image has a zero side");
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4) return base::fail("PNG pixel buffer size");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail_quietly, png_warning_ignored);
  if (png == nullptr) return base::fail("PNG encoder could not start");
  png_infop info = png_create_info_struct(png);
  PngSink sink{&out, false};
  const int outcome = info == nullptr ? 1 : write_png(png, info, rgba.data(), width, height, &sink);
  // Reached on each outcome, also when info is null, because a jump lands inside write_png and not
  // past this frame.
  png_destroy_write_struct(&png, &info);
  if (outcome == 2) return base::fail("canvas encoder output budget exceeded");
  if (outcome != 0) return base::fail("PNG encoding failed");
  return {};
}

base::Result<void> encode_jpeg(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                               int quality, EncodeOutputBuffer& out) {
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    return base::fail("JPEG image sides must be 1 to 65535");
  }
  if (rgb.size() != static_cast<std::size_t>(width) * height * 3) return base::fail("JPEG pixel buffer size");
  // Zeroed, so that jpeg_destroy_compress below finds no memory manager to free if creation fails
  // early.
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.output_message = jpeg_quiet;
  // Owned by this frame and not by write_jpeg, where a jump would skip the destructor.
  auto sink = std::make_unique<JpegSink>();
  sink->manager.init_destination = jpeg_sink_init;
  sink->manager.empty_output_buffer = jpeg_sink_empty;
  sink->manager.term_destination = jpeg_sink_term;
  sink->out = &out;
  sink->over_budget = false;
  const int outcome = write_jpeg(&info, &error, sink.get(), rgb.data(), width, height, std::clamp(quality, 1, 100));
  jpeg_destroy_compress(&info);
  if (outcome == 2) return base::fail("canvas encoder output budget exceeded");
  if (outcome != 0) return base::fail("JPEG encoding failed");
  return {};
}

nlohmann::json encode_canvas(const nlohmann::json& request, const std::optional<RgbaBitmap>& snapshot) {
  const auto type_member = request.is_object() ? request.find("type") : request.end();
  const bool jpeg = type_member != request.end() && type_member->is_string() &&
                    base::equals_ignoring_ascii_case(type_member->get<std::string>(), "image/jpeg");
  const std::string type = jpeg ? "image/jpeg" : "image/png";
  // Without a snapshot the type is PNG even if JPEG was asked for; a failed encoding below keeps
  // the chosen type.
  if (!snapshot) return {{"body", nullptr}, {"type", "image/png"}, {"url", "data:,"}};
  EncodeOutputBuffer out;
  if (!encode_snapshot(*snapshot, jpeg, request, out)) return {{"body", nullptr}, {"type", type}, {"url", "data:,"}};
  const std::span<const std::uint8_t> bytes = out.bytes();
  std::string base64 =
      base::encode_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const auto kind = request.is_object() ? request.find("kind") : request.end();
  if (kind != request.end() && kind->is_string() && kind->get<std::string>() == "canvas-encode") {
    return {{"body", std::move(base64)}, {"type", type}};
  }
  return {{"url", "data:" + type + ";base64," + base64}, {"type", type}};
}

}  // namespace morva::js
