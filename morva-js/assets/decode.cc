/*
 * Turns a JSON request plus bytes, or an existing bitmap, into an RGBA bitmap that is cropped,
 * optionally flipped and resized, and given the requested alpha form. decode_image_bitmap drives
 * it: it picks one source (ready bitmap, raw ImageData or encoded file), checks the buffer's
 * shape, and then crop, flip, resize and alpha run in that order on a fresh buffer. Encoded files
 * pass through the drawing library, while their ICC profile and EXIF orientation are read
 * separately from the same bytes and applied before the crop. Resampling expects premultiplied
 * samples, so the alpha state is tracked from step to step. The paint budget writer at the end
 * stands apart and shares no state with the decoding.
 */
#include "morva-js/assets/decode.h"

#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "morva-js/assets/pixel_colors.h"
#include "zog-draw/image/decode.h"
#include "zog-draw/image/svg_raster.h"

namespace morva::js {

namespace {

// Caps the inflated size of a PNG profile, so that a small compressed chunk cannot grow without
// bound in memory.
constexpr std::size_t kMaxIccBytes = 4 * 1024 * 1024;

// ---- Metadata readers.

std::uint32_t be32(const std::uint8_t* p) {
  // Each byte is widened before its shift; a plain uint8_t would promote to int, and a top byte of
  // 0x80 or more would land in the sign bit. Bytes 00 00 01 0A give 266.
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// The orientation tag (0x0112) of IFD0 of a TIFF-structured EXIF block.
std::optional<std::uint16_t> exif_orientation(std::span<const std::uint8_t> tiff) {
  // JPEG segments arrive here with this prefix still on, other containers may omit it. All offsets
  // below count from the TIFF header, so it has to go first.
  if (tiff.size() >= 6 && std::memcmp(tiff.data(), "Exif\0\0", 6) == 0) tiff = tiff.subspan(6);
  // Eight bytes hold the byte-order mark, the magic number and the IFD offset. This minimum also
  // keeps the size - 2 below from wrapping.
  if (tiff.size() < 8) return std::nullopt;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return std::nullopt;
  const auto u16 = [&](std::size_t at) -> std::uint16_t {
    return little ? static_cast<std::uint16_t>(tiff[at] | tiff[at + 1] << 8)
                  : static_cast<std::uint16_t>(tiff[at] << 8 | tiff[at + 1]);
  };
  const std::uint32_t ifd = little ? le32(&tiff[4]) : be32(&tiff[4]);
  // Leaves room for the two-byte entry count that is read next; the offset comes from the file and
  // can be any 32-bit value.
  if (ifd > tiff.size() - 2) return std::nullopt;
  const std::uint16_t count = u16(ifd);
  for (std::size_t i = 0; i < count; ++i) {
    // Entries are 12 bytes: tag, type, count, then a value field at +8. With the IFD at 8, entry 1
    // starts at 8 + 2 + 12 = 22 and its value at 30. Entries only move forward, so the first one
    // that overruns the block ends the search.
    const std::size_t entry = ifd + 2 + i * 12;
    if (entry + 12 > tiff.size()) break;
    // Type 3 is a 16-bit SHORT, stored at the start of the value field in either byte order, which
    // is why u16 at +8 suffices. A value outside 1 to 8 is passed over and the search goes on.
    if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
      const std::uint16_t value = u16(entry + 8);
      if (value >= 1 && value <= 8) return value;
    }
  }
  return std::nullopt;
}

// Inflates a whole zlib stream, or gives nullopt when it is corrupt, cut short or inflates past
// kMaxIccBytes. There is no partial result.
std::optional<std::string> inflate_bytes(std::span<const std::uint8_t> compressed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  int status = Z_OK;
  // A truncated stream cannot loop forever: once the input is used up and no progress is possible,
  // inflate returns Z_BUF_ERROR, which ends the loop and counts as failure.
  while (status == Z_OK) {
    char chunk[16384];
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - stream.avail_out);
    // Tested after each chunk, so the string can pass the cap by at most one chunk. Overwriting
    // the status also rejects a stream that ended in that very chunk.
    if (out.size() > kMaxIccBytes) status = Z_MEM_ERROR;
  }
  // Reached on success and on failure alike, because the loop has no early return; zlib's internal
  // state is released here.
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// Walks the chunks after the 8-byte signature, which the caller has already matched. A chunk is
// length, type, data and CRC, so 12 bytes surround the data: a 13-byte chunk at 8 is followed by
// one at 33. The CRC is not checked.
void read_png_metadata(std::span<const std::uint8_t> bytes, ImageMetadata& metadata) {
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = be32(&bytes[at]);
    // The loop condition guarantees that the subtraction does not wrap. Comparing this way round
    // also avoids adding an untrusted length to the position.
    if (length > bytes.size() - at - 12) break;
    const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const auto data = bytes.subspan(at + 8, length);
    if (type == "eXIf") {
      if (auto orientation = exif_orientation(data)) metadata.orientation = *orientation;
    } else if (type == "iCCP") {
      const auto end_of_name = std::find(data.begin(), data.end(), std::uint8_t{0});
      const std::size_t offset = static_cast<std::size_t>(end_of_name - data.begin()) + 2;  // the name, 0, method
      // Without a terminating 0 the name runs to the end of the data, the offset becomes size + 2
      // and the chunk is ignored. A stream that fails to inflate leaves the profile unset, so the
      // image is treated as having none.
      if (offset <= data.size()) metadata.icc_profile = inflate_bytes(data.subspan(offset));
    } else if (type == "IDAT" || type == "IEND") {
      // eXIf may follow the image data; keep reading until the end.
      if (type == "IEND") break;
    }
    at += 12 + length;
  }
}

// Walks the marker segments from just after the start-of-image marker and stops at the scan data.
// ICC parts are gathered on the way and joined at the end.
void read_jpeg_metadata(std::span<const std::uint8_t> bytes, ImageMetadata& metadata) {
  std::map<int, std::string> icc_parts;
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == 0xff) {
    const std::uint8_t marker = bytes[at + 1];
    // These markers stand alone with no length field; reading one would take the next marker's
    // bytes for a length.
    if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
      at += 2;
      continue;
    }
    // After start of scan comes entropy-coded data that cannot be walked as segments, so metadata
    // is looked for only ahead of it.
    if (marker == 0xda || marker == 0xd9) break;
    const std::size_t length = static_cast<std::size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    // The stored length counts its own two bytes, so anything below 2 is malformed and would make
    // length - 2 wrap. A length of 16 means 14 bytes of data, and the next marker is 18 bytes on.
    if (length < 2 || at + 2 + length > bytes.size()) break;
    const auto data = bytes.subspan(at + 4, length - 2);
    if (marker == 0xe1 && data.size() > 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
      if (auto orientation = exif_orientation(data)) metadata.orientation = *orientation;
    } else if (marker == 0xe2 && data.size() > 14 && std::memcmp(data.data(), "ICC_PROFILE\0", 12) == 0) {
      // A large profile is split over several segments: a 12-byte identifier, the part's number,
      // the number of parts, then the data from byte 14. Keying by part number puts them in order
      // wherever they sit in the file; a repeated number replaces the earlier part.
      icc_parts[data[12]].assign(reinterpret_cast<const char*>(data.data() + 14), data.size() - 14);
    }
    at += 2 + length;
  }
  if (!icc_parts.empty()) {
    std::string profile;
    for (const auto& [sequence, part] : icc_parts) profile += part;
    metadata.icc_profile = std::move(profile);
  }
}

// Walks the RIFF chunks that follow the 12-byte RIFF/WEBP header. Unlike in PNG, lengths are
// little-endian and the profile is stored uncompressed.
void read_webp_metadata(std::span<const std::uint8_t> bytes, ImageMetadata& metadata) {
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const std::string_view type(reinterpret_cast<const char*>(&bytes[at]), 4);
    const std::uint32_t length = le32(&bytes[at + 4]);
    if (length > bytes.size() - at - 8) break;
    const auto data = bytes.subspan(at + 8, length);
    if (type == "EXIF") {
      if (auto orientation = exif_orientation(data)) metadata.orientation = *orientation;
    } else if (type == "ICCP") {
      metadata.icc_profile = std::string(reinterpret_cast<const char*>(data.data()), data.size());
    }
    // RIFF pads odd chunks to an even length, and the pad byte is not counted in the length: 5
    // bytes of data advance by 8 + 5 + 1 = 14. Without the pad every later chunk would be misread.
    at += 8 + length + (length & 1);
  }
}

// ---- Colour management.

base::Result<void> apply_icc_profile(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                                     const std::string& icc) {
  // Converts the pixels to sRGB in place and keeps alpha as it was. Only RGB and grey profiles fit
  // the decoder's RGBA output; others, such as CMYK, are an error rather than being ignored.
  cmsHPROFILE profile = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (profile == nullptr) return base::fail("invalid ICC profile");
  const cmsColorSpaceSignature model = cmsGetColorSpace(profile);
  if (model != cmsSigRgbData && model != cmsSigGrayData) {
    cmsCloseProfile(profile);
    return base::fail("unsupported raster ICC color model");
  }
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const bool grey = model == cmsSigGrayData;
  // The extra alpha channel is not colour managed, and lcms carries it across only when the
  // copy-alpha flag is set.
  cmsHTRANSFORM transform = cmsCreateTransform(profile, grey ? TYPE_GRAYA_8 : TYPE_RGBA_8, srgb, TYPE_RGBA_8,
                                               INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
  // A built transform no longer needs its profiles, so both are closed before the null test and
  // neither outcome leaks them.
  cmsCloseProfile(srgb);
  cmsCloseProfile(profile);
  if (transform == nullptr) return base::fail("ICC transform could not be built");
  const std::size_t count = static_cast<std::size_t>(width) * height;
  if (grey) {
    // The grey value is the red channel.
    std::vector<std::uint8_t> grey_alpha(count * 2);
    for (std::size_t p = 0; p < count; ++p) {
      grey_alpha[p * 2] = rgba[p * 4];
      grey_alpha[p * 2 + 1] = rgba[p * 4 + 3];
    }
    cmsDoTransform(transform, grey_alpha.data(), rgba.data(), static_cast<cmsUInt32Number>(count));
  } else {
    // The source is copied so that the transform reads from one buffer and writes to another.
    std::vector<std::uint8_t> input = rgba;
    cmsDoTransform(transform, input.data(), rgba.data(), static_cast<cmsUInt32Number>(count));
  }
  cmsDeleteTransform(transform);
  return {};
}

// ---- Resampling on premultiplied RGBA, first vertically then horizontally.

struct Filter {
  // Half-width of the kernel in samples, at a scale of 1; resample_axis widens it when shrinking.
  double support;
  double (*weight)(double);
};

double triangle(double x) { return std::max(0.0, 1.0 - std::fabs(x)); }
// Weight 1 at 0 and 0 at the other whole distances, so samples that line up are kept as they are.
// Between 1 and 2 it dips below zero (-0.0625 at 1.5), so results can overshoot the input range.
double catmull_rom(double x) {
  x = std::fabs(x);
  if (x < 1.0) return 1.5 * x * x * x - 2.5 * x * x + 1.0;
  if (x < 2.0) return -0.5 * x * x * x + 2.5 * x * x - 4.0 * x + 2.0;
  return 0.0;
}
double sinc(double x) {
  // The limit at 0; the quotient below would be 0/0 there.
  if (x == 0.0) return 1.0;
  const double pi_x = M_PI * x;
  return std::sin(pi_x) / pi_x;
}
double lanczos3(double x) { return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// One axis: `lines` runs of `from` samples (`stride` apart within a run, `step` between runs) become runs of
// `to` samples.
std::vector<float> resample_axis(const std::vector<float>& in, std::uint32_t from, std::uint32_t to,
                                 std::uint32_t lines, bool vertical, std::uint32_t width, const Filter* filter) {
  // vertical: in is width x from, out is width x to; horizontal: in is from x lines, out is to x lines.
  std::vector<float> out(static_cast<std::size_t>(to) * lines * 4);
  const double scale = static_cast<double>(from) / to;
  // When shrinking, the kernel is stretched by the scale so that every input sample contributes;
  // when enlarging it keeps its natural width.
  const double filter_scale = std::max(scale, 1.0);
  for (std::uint32_t o = 0; o < to; ++o) {
    std::vector<std::pair<std::uint32_t, double>> taps;
    if (filter == nullptr) {
      // Nearest sample, taken at the output pixel's centre: going from 4 to 2 picks inputs 1 and
      // 3. The min guards the last index against rounding.
      taps.emplace_back(std::min<std::uint32_t>(from - 1, static_cast<std::uint32_t>((o + 0.5) * scale)), 1.0);
    } else {
      // Maps the centre of an output sample to input coordinates, where sample j sits at j. From 4
      // to 2 the scale is 2, so output 0 is centred at 0.5, midway between inputs 0 and 1.
      const double center = (o + 0.5) * scale - 0.5;
      const double support = filter->support * filter_scale;
      const auto first = static_cast<std::int64_t>(std::floor(center - support));
      const auto last = static_cast<std::int64_t>(std::ceil(center + support));
      double total = 0.0;
      std::map<std::uint32_t, double> sums;
      for (std::int64_t j = first; j <= last; ++j) {
        const double w = filter->weight((static_cast<double>(j) - center) / filter_scale);
        if (w == 0.0) continue;
        // Taps beyond an edge count towards the edge sample. From 4 to 2 with the triangle, output
        // 0 has weights 0.25, 0.75, 0.75 and 0.25 at -1 to 2; the first joins index 0, giving 1,
        // 0.75 and 0.25.
        sums[static_cast<std::uint32_t>(std::clamp<std::int64_t>(j, 0, from - 1))] += w;
        total += w;
      }
      // Dividing by the total makes the weights sum to 1 and so keeps flat areas at their level:
      // 1, 0.75 and 0.25 over 2 become 0.5, 0.375 and 0.125.
      for (const auto& [index, w] : sums) taps.emplace_back(index, total != 0.0 ? w / total : 0.0);
    }
    for (std::uint32_t line = 0; line < lines; ++line) {
      std::array<double, 4> sum{};
      for (const auto& [index, w] : taps) {
        // In the vertical pass a line is a column and the index picks the row; in the horizontal
        // pass the roles swap and the row length is `from`.
        const std::size_t at = vertical ? (static_cast<std::size_t>(index) * width + line) * 4
                                        : (static_cast<std::size_t>(line) * from + index) * 4;
        for (std::size_t c = 0; c < 4; ++c) sum[c] += w * in[at + c];
      }
      const std::size_t to_at = vertical ? (static_cast<std::size_t>(o) * width + line) * 4
                                         : (static_cast<std::size_t>(line) * to + o) * 4;
      for (std::size_t c = 0; c < 4; ++c) out[to_at + c] = static_cast<float>(sum[c]);
    }
  }
  return out;
}

std::vector<std::uint8_t> resize(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t to_width, std::uint32_t to_height, const std::string& quality) {
  static constexpr Filter kTriangle{1.0, triangle};
  static constexpr Filter kCatmullRom{2.0, catmull_rom};
  static constexpr Filter kLanczos{3.0, lanczos3};
  // A quality that is not one of these three names, "low" included, gets the triangle filter.
  const Filter* filter = quality == "pixelated" ? nullptr
                         : quality == "medium"  ? &kCatmullRom
                         : quality == "high"    ? &kLanczos
                                                : &kTriangle;
  std::vector<float> samples(rgba.begin(), rgba.end());
  // The vertical pass fixes the height first, so the horizontal one runs over to_height lines.
  // Samples stay float between the passes, so rounding happens once, at the end.
  samples = resample_axis(samples, height, to_height, width, true, width, filter);
  samples = resample_axis(samples, width, to_width, to_height, false, width, filter);
  std::vector<std::uint8_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Kernels with negative lobes can yield values below 0 or above 255, which would not survive
    // the cast without the clamp.
    out[i] = static_cast<std::uint8_t>(std::clamp(std::round(samples[i]), 0.0f, 255.0f));
  }
  return out;
}

// ---- Request members.

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  // The pointer leads into the caller's object and is valid only while that object lives
  // unchanged. Null covers both a missing name and a value that is not an object.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::string string_member(const nlohmann::json& object, const char* name, std::string fallback = "") {
  const nlohmann::json* value = member(object, name);
  // A member of the wrong type counts as missing, so a malformed option falls back instead of
  // raising an error.
  return value != nullptr && value->is_string() ? value->get<std::string>() : fallback;
}

std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, const char* name) {
  const nlohmann::json* value = member(object, name);
  // Floating-point numbers are refused even when whole, so 100.0 counts as absent, as does a
  // negative integer.
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (!value->is_number_unsigned() && value->get<std::int64_t>() < 0) return std::nullopt;
  return value->get<std::uint64_t>();
}

std::uint64_t unsigned_element(const nlohmann::json& array, std::size_t index) {
  // Missing, non-integer and negative elements all read as 0, which check_bitmap_dimension then
  // rejects for a width or height.
  if (index >= array.size() || !array[index].is_number_integer()) return 0;
  if (!array[index].is_number_unsigned() && array[index].get<std::int64_t>() < 0) return 0;
  return array[index].get<std::uint64_t>();
}

std::int64_t signed_element(const nlohmann::json& array, std::size_t index) {
  if (index >= array.size() || !array[index].is_number_integer()) return 0;
  if (array[index].is_number_unsigned()) {
    // Values above the signed range saturate instead of turning negative.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(array[index].get<std::uint64_t>(), INT64_MAX));
  }
  return array[index].get<std::int64_t>();
}

base::Result<RgbaBitmap> image_data_source(const nlohmann::json& request,
                                           std::optional<std::span<const std::uint8_t>> bytes) {
  // The dereference relies on the caller having found "size" and checked that it is an array.
  const nlohmann::json& size = *member(request, "size");
  MORVA_TRY_ASSIGN(const std::uint32_t width, check_bitmap_dimension(unsigned_element(size, 0)));
  MORVA_TRY_ASSIGN(const std::uint32_t height, check_bitmap_dimension(unsigned_element(size, 1)));
  if (!bytes) return base::fail("missing ImageData pixels");
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  const std::string color_space = string_member(request, "colorSpace", "srgb");
  RgbaBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  if (string_member(request, "pixelFormat") == "rgba-float16") {
    // Four half-float channels take 8 bytes a pixel, so a 2 by 2 image must bring exactly 32
    // bytes.
    if (bytes->size() != pixels * 8) return base::fail("ImageData float16 byte length");
    std::vector<std::uint8_t> converted = convert_pixel_colors(*bytes, color_space, true, true);
    set_premultiplied(converted, false);
    if (converted.size() != pixels * 4) return base::fail("ImageData byte length");
    bitmap.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(converted));
    // The float path was converted above, so its label is fixed; the 8-bit path below keeps its
    // bytes untouched and passes on the request's colour space instead.
    bitmap.color_space = "srgb";
  } else {
    if (bytes->size() != pixels * 4) return base::fail("ImageData byte length");
    bitmap.pixels = std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(), bytes->end());
    bitmap.color_space = color_space;
  }
  return bitmap;
}

// SVG at the document's own size, with straight alpha: the drawing library renders it (premultiplied).
std::optional<RgbaBitmap> rasterize_svg(std::span<const std::uint8_t> bytes) {
  const std::optional<zog::draw::SvgRaster> raster = zog::draw::rasterize_svg_bytes(bytes);
  if (!raster || !raster->pixels) return std::nullopt;
  std::vector<std::uint8_t> rgba = *raster->pixels;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    // At 0 the division below is impossible, and at 255 both alpha forms are equal.
    if (a == 0 || a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      // Straight alpha in integer arithmetic.
      rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
    }
  }
  RgbaBitmap bitmap;
  bitmap.width = raster->width;
  bitmap.height = raster->height;
  bitmap.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  return bitmap;
}

base::Result<RgbaBitmap> encoded_source(const nlohmann::json& options, std::span<const std::uint8_t> bytes) {
  auto decoded = zog::draw::decode_image(bytes, zog::draw::DecodeLimits{kMaxBitmapSide});
  if (!decoded) {
    // Bytes of no raster format are read as an SVG document.
    if (decoded.error().message() == "unsupported image format") {
      if (auto svg = rasterize_svg(bytes)) return std::move(*svg);
      return base::fail("invalid SVG image");
    }
    return base::fail("InvalidStateError: " + decoded.error().message());
  }
  // The side limit alone still allows a very large area, so the product is checked too, in 64 bits
  // to avoid wrapping.
  if (static_cast<std::uint64_t>(decoded->width) * decoded->height > kMaxBitmapPixels) {
    return base::fail("decoded pixel budget exceeded");
  }
  const ImageMetadata metadata = read_image_metadata(bytes);
  std::vector<std::uint8_t> pixels = std::move(decoded->pixels);
  std::uint32_t width = decoded->width;
  std::uint32_t height = decoded->height;
  if (metadata.icc_profile && string_member(options, "colorSpaceConversion") != "none") {
    MORVA_TRY(apply_icc_profile(pixels, width, height, *metadata.icc_profile));
  }
  // Updates width and height as well, since orientations 5 to 8 swap them; they must be read into
  // the bitmap only afterwards.
  if (metadata.orientation != 1) pixels = apply_orientation(pixels, width, height, metadata.orientation);
  RgbaBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  return bitmap;
}

}  // namespace

base::Result<std::uint32_t> check_bitmap_dimension(std::uint64_t value) {
  // The range test runs on the full 64-bit value before the cast, so a huge request is refused
  // rather than wrapped to a small size.
  if (value < 1 || value > kMaxBitmapSide) return base::fail("InvalidStateError: bitmap dimensions exceed decoder limits");
  return static_cast<std::uint32_t>(value);
}

// Picks the reader by leading bytes, not by a declared type. Each reader starts past the signature
// matched here, and any other format yields the default metadata.
ImageMetadata read_image_metadata(std::span<const std::uint8_t> bytes) {
  ImageMetadata metadata;
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
    read_png_metadata(bytes, metadata);
  } else if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
    read_jpeg_metadata(bytes, metadata);
  } else if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
             std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    read_webp_metadata(bytes, metadata);
  }
  return metadata;
}

// Builds the upright image by asking, for each output pixel, which stored pixel belongs there. For
// a 3 by 2 image with orientation 6 the output is 2 by 3, and its top-left pixel comes from column
// 0, row 1. Width and height are read as the stored size and overwritten with the new one;
// orientation 1 or an unknown value copies unchanged.
std::vector<std::uint8_t> apply_orientation(const std::vector<std::uint8_t>& rgba, std::uint32_t& width,
                                            std::uint32_t& height, std::uint16_t orientation) {
  const std::uint32_t w = width;
  const std::uint32_t h = height;
  const bool swap = orientation >= 5 && orientation <= 8;
  const std::uint32_t out_w = swap ? h : w;
  const std::uint32_t out_h = swap ? w : h;
  std::vector<std::uint8_t> out(rgba.size());
  for (std::uint32_t y = 0; y < out_h; ++y) {
    for (std::uint32_t x = 0; x < out_w; ++x) {
      std::uint32_t sx = x;
      std::uint32_t sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;                  // mirrored
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;  // rotated 180
        case 4: sy = h - 1 - y; break;                  // mirrored vertically
        case 5: sx = y; sy = x; break;                  // transposed
        case 6: sx = y; sy = h - 1 - x; break;          // rotated 90 clockwise
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;  // transversed
        case 8: sx = w - 1 - y; sy = x; break;          // rotated 90 counter-clockwise
        default: break;
      }
      std::memcpy(&out[(static_cast<std::size_t>(y) * out_w + x) * 4],
                  &rgba[(static_cast<std::size_t>(sy) * w + sx) * 4], 4);
    }
  }
  width = out_w;
  height = out_h;
  return out;
}

base::Result<RgbaBitmap> decode_image_bitmap(const nlohmann::json& request,
                                             std::optional<std::span<const std::uint8_t>> bytes,
                                             const std::optional<RgbaBitmap>& source_bitmap) {
  // Static, because the options reference below may be bound to it for the rest of the call.
  static const nlohmann::json kNoOptions = nlohmann::json::object();
  const nlohmann::json* options_member = member(request, "options");
  const nlohmann::json& options = options_member != nullptr && options_member->is_object() ? *options_member : kNoOptions;

  RgbaBitmap source;
  if (source_bitmap) {
    // Shares the pixel buffer rather than copying it; the steps below write only to their own new
    // vector, so the caller's bitmap is not altered.
    source = *source_bitmap;
  } else if (const nlohmann::json* size = member(request, "size"); size != nullptr && size->is_array()) {
    MORVA_TRY_ASSIGN(source, image_data_source(request, bytes));
  } else {
    if (!bytes) return base::fail("missing encoded image");
    MORVA_TRY_ASSIGN(source, encoded_source(options, *bytes));
  }
  const std::uint32_t w = source.width;
  const std::uint32_t h = source.height;
  // The crop copies rows by computed offsets with no further check of the buffer size, so sources
  // from every branch must match their stated dimensions here.
  if (!source.pixels || source.pixels->size() != static_cast<std::size_t>(w) * h * 4) {
    return base::fail("bitmap shape");
  }

  std::int64_t sx = 0;
  std::int64_t sy = 0;
  std::int64_t sw = w;
  std::int64_t sh = h;
  if (const nlohmann::json* crop = member(request, "crop"); crop != nullptr && crop->is_array()) {
    if (crop->size() < 4) return base::fail("TypeError: crop needs four numbers");
    sx = signed_element(*crop, 0);
    sy = signed_element(*crop, 1);
    sw = signed_element(*crop, 2);
    sh = signed_element(*crop, 3);
  }
  // Tested before the general dimension check so that a zero crop reports RangeError instead of
  // InvalidStateError.
  if (sw == 0 || sh == 0) return base::fail("RangeError: crop dimensions cannot be zero");
  // Negates in unsigned arithmetic because -INT64_MIN does not exist as a signed value; it becomes
  // 2^63.
  const auto magnitude = [](std::int64_t v) { return v < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v); };
  MORVA_TRY_ASSIGN(const std::uint32_t cw, check_bitmap_dimension(magnitude(sw)));
  MORVA_TRY_ASSIGN(const std::uint32_t ch, check_bitmap_dimension(magnitude(sh)));
  if (static_cast<std::uint64_t>(cw) * ch > kMaxBitmapPixels) return base::fail("bitmap pixel budget exceeded");

  // A negative size moves the rectangle left or up; it never mirrors.
  const std::int64_t left = sx + std::min<std::int64_t>(sw, 0);
  // With sy = 10 and sh = -4 the top is 6 and rows 6 to 9 are taken, in their usual order.
  const std::int64_t top = sy + std::min<std::int64_t>(sh, 0);
  const std::vector<std::uint8_t>& in = *source.pixels;
  // Starts as transparent black, which remains wherever the crop reaches outside the source: with
  // sx = -2 and sw = 4, columns 0 and 1 stay empty and 2 and 3 take source columns 0 and 1.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(cw) * ch * 4, 0);
  for (std::uint32_t j = 0; j < ch; ++j) {
    const std::int64_t y = top + j;
    if (y < 0 || y >= h) continue;
    for (std::uint32_t i = 0; i < cw; ++i) {
      const std::int64_t x = left + i;
      if (x < 0 || x >= w) continue;
      std::memcpy(&pixels[(static_cast<std::size_t>(j) * cw + i) * 4], &in[(static_cast<std::size_t>(y) * w + x) * 4], 4);
    }
  }
  bool premultiplied = source.premultiplied;
  std::uint32_t width = cw;
  std::uint32_t height = ch;

  if (string_member(options, "imageOrientation") == "flipY") {
    // Swaps rows in pairs from the outside in; with 5 rows, 0 and 4 then 1 and 3 change places and
    // the middle one stays.
    for (std::uint32_t j = 0; j < height / 2; ++j) {
      std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(j) * width * 4,
                       pixels.begin() + static_cast<std::ptrdiff_t>(j + 1) * width * 4,
                       pixels.begin() + static_cast<std::ptrdiff_t>(height - 1 - j) * width * 4);
    }
  }

  std::optional<std::uint64_t> rw = unsigned_member(options, "resizeWidth");
  std::optional<std::uint64_t> rh = unsigned_member(options, "resizeHeight");
  if (rw || rh) {
    const auto saturating = [](double v) {
      // Converting a double beyond the 64-bit range is undefined, so values near 2^64 become
      // UINT64_MAX, which the dimension check refuses. The lower bound of 1 keeps a thin image
      // from vanishing.
      return v >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(std::max(1.0, std::ceil(v)));
    };
    // A single given side derives the other from the cropped size, rounded up: 300 by 200 with
    // resizeWidth 100 gives 66.67, so 67.
    if (!rw) rw = saturating(static_cast<double>(*rh) * width / height);
    if (!rh) rh = saturating(static_cast<double>(*rw) * height / width);
    MORVA_TRY_ASSIGN(const std::uint32_t to_width, check_bitmap_dimension(*rw));
    MORVA_TRY_ASSIGN(const std::uint32_t to_height, check_bitmap_dimension(*rh));
    if (static_cast<std::uint64_t>(to_width) * to_height > kMaxBitmapPixels) {
      return base::fail("resize pixel budget exceeded");
    }
    // Averaging straight colours would let the hidden colour of transparent pixels bleed into
    // their neighbours. This runs even if the size turns out unchanged, and the flag must follow
    // so that the final step can undo it.
    if (!premultiplied) set_premultiplied(pixels, true);
    premultiplied = true;
    if (to_width != width || to_height != height) {
      pixels = resize(pixels, width, height, to_width, to_height, string_member(options, "resizeQuality", "low"));
      width = to_width;
      height = to_height;
    }
  }

  // Any other value, or none, means straight alpha. Converting only on a difference avoids
  // needless rounding loss.
  const bool want_premultiplied = string_member(options, "premultiplyAlpha") == "premultiply";
  if (want_premultiplied != premultiplied) set_premultiplied(pixels, want_premultiplied);

  RgbaBitmap result;
  result.color_space = source.color_space;
  // Cropping or scaling does not remove a picture's cross-origin taint, so the flag travels with
  // the pixels.
  result.origin_clean = source.origin_clean;
  result.width = width;
  result.height = height;
  result.premultiplied = want_premultiplied;
  result.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  return result;
}

base::Result<void> PaintBudgetWriter::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // The whole remainder must fit, so an over-budget call fails before writing anything: with 40
    // left, a write of 50 leaves both file and budget as they were.
    if (bytes.size() > budget_) return base::fail("decoded image paint budget exceeded");
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
    if (written == 0) {
      if (errno == EINTR) continue;
      if (std::ferror(file_) != 0) {
        return base::fail(base::Error("failed to write " + path_.string(), base::Error(std::strerror(errno))));
      }
      return base::fail("failed to write whole buffer");
    }
    // Only bytes actually accepted are charged, and a short write goes round again with the rest.
    // Both sides of the budget test shrink equally, so it cannot fail midway.
    budget_ -= written;
    bytes = bytes.subspan(written);
  }
  return {};
}

}  // namespace morva::js
