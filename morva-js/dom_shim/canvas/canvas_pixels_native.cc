/*
 * Moves pixels between scripts and a canvas surface that keeps premultiplied 8-bit sRGB, while
 * scripts see straight channels, as bytes or half floats, in the colour space they name. A JSON
 * request is resolved to a canvas and pixel settings, then a read copies a rectangle out or a
 * write puts part of an image in. Refusals travel as error names in the string arm of the result.
 * Both directions ask for backing pixels before touching the bitmap, and a write that changed
 * pixels then reports its rows and node to the shared realm state. The origin-clean flag gates
 * reads and the export check, not writes.
 */
#include "morva-js/dom_shim/canvas/canvas_pixels_native.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "morva-js/assets/encode.h"
#include "morva-js/assets/pixel_colors.h"
#include "morva-js/dom_shim/media/canvas_media_helpers.h"
#include "morva-js/engine/v8/native.h"

namespace morva::js {

namespace {

using nlohmann::json;

struct PixelSettings {
  std::string color_space = "srgb";
  bool half_float = false;

  // Four channels of one byte each, or of two for half floats: a 10 by 10 image takes 400 or 800
  // bytes. Buffer checks, allocation and the length test of a write all rest on this.
  [[nodiscard]] std::uint64_t bytes_per_pixel() const { return half_float ? 8 : 4; }
};

// The colour space and pixel format of a request; "TypeError" for a value that names neither.
std::variant<PixelSettings, std::string> read_pixel_settings(const json& request) {
  // A request that is no object gets the defaults here and is refused later, for its missing node
  // or size.
  if (!request.is_object()) return PixelSettings{};
  // Views into strings owned by `request`, which outlives them. One left empty means the key was
  // absent; a key that is present but null is refused, since null is not a string.
  std::optional<std::string_view> color_space;
  std::optional<std::string_view> pixel_format;
  for (const auto& [key, out] : {std::pair{"colorSpace", &color_space}, std::pair{"pixelFormat", &pixel_format}}) {
    const auto at = request.find(key);
    if (at == request.end()) continue;
    if (!at->is_string()) return std::string("TypeError");
    *out = at->get_ref<const std::string&>();
  }
  base::Result<ImageDataSettings> settings = image_data_settings(color_space, pixel_format);
  if (!settings) return std::string("TypeError");
  return PixelSettings{.color_space = settings->color_space,
                       .half_float = settings->pixel_format == PixelFormat::RgbaFloat16};
}

// Exactly N integers in the signed 32-bit range.
template <std::size_t N>
std::optional<std::array<std::int64_t, N>> read_integers(const json& request, const char* key) {
  if (!request.is_object()) return std::nullopt;
  const auto at = request.find(key);
  if (at == request.end() || !at->is_array() || at->size() != N) return std::nullopt;
  std::array<std::int64_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    const json& v = (*at)[i];
    // A number written as 1.0 is a float to the parser and is refused, though its value is whole.
    if (!v.is_number_integer()) return std::nullopt;
    // Tested as unsigned before the signed read: 18446744073709551615 would turn into -1 there and
    // pass the range check below.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    const auto value = v.get<std::int64_t>();
    // Staying within 32 bits lets the callers add two values, or multiply two lengths, in 64 bits
    // without overflow: the largest product, 2^31 by 2^31, is 2^62.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    out[i] = value;
  }
  return out;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  // Overflow needs both operands to have the same sign, so the sign of `b` alone tells which end
  // to stop at.
  if (__builtin_add_overflow(a, b, &out)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

// Rounds a 0 to 1 channel to the nearest byte, so 0.25 gives 63.75 and then 64. The negated
// comparison also sends NaN to 0, and a channel above its alpha, which divides to more than 1,
// stops at 255.
std::uint8_t unorm8(double v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0));
}

// `at` counts channels, not bytes. A half float takes two bytes, low byte first, so channel 5
// lands in bytes 10 and 11.
void put_channel(std::uint8_t* out, std::size_t at, double v, bool half_float) {
  if (!half_float) {
    out[at] = unorm8(v);
    return;
  }
  const std::uint16_t half = float_to_half(v);
  out[at * 2] = static_cast<std::uint8_t>(half & 0xff);
  out[at * 2 + 1] = static_cast<std::uint8_t>(half >> 8);
}

// Every straight 8-bit channel of a premultiplied one by its alpha, as the general read computes it.
const std::array<std::array<std::uint8_t, 256>, 256>& unpremultiply_table() {
  // Built on first use and kept for the life of the process, indexed by alpha and then by channel:
  // alpha 200 with channel 50 gives 0.25, stored as 64. The loop starts at alpha 1, which avoids
  // dividing by zero and leaves row 0 black.
  static const auto table = [] {
    std::array<std::array<std::uint8_t, 256>, 256> out{};
    for (std::size_t a = 1; a < 256; ++a) {
      const double alpha = a / 255.0;
      for (std::size_t c = 0; c < 256; ++c) out[a][c] = unorm8((c / 255.0) / alpha);
    }
    return out;
  }();
  return table;
}

// A read of at most this many pixels (a page's check of one pixel, say) works each out by the table's own
// formula: the table's 65,536 divisions cost a fresh process more than half a millisecond.
constexpr std::int64_t kFewPixels = 64;

// The part of the rectangle (x, y, w, h) that lies on the canvas, read as straight 8-bit sRGB into `out` (already
// zero where the rectangle is off the canvas).
void read_plain_pixels(const std::vector<std::uint8_t>& pixels, std::int64_t width, std::int64_t height,
                       std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint8_t* out) {
  // Columns and rows count from the rectangle's own corner, not the canvas's. With x = -3, w = 10
  // and a canvas 5 wide, columns 3 to 7 are read from canvas columns 0 to 4. The caller must have
  // found an overlap first, or `length` could go negative and wrap.
  const std::int64_t first_column = std::max<std::int64_t>(0, -x), end_column = std::min(w, width - x);
  const std::int64_t first_row = std::max<std::int64_t>(0, -y), end_row = std::min(h, height - y);
  const auto length = static_cast<std::size_t>(end_column - first_column) * 4;
  // Judged by the whole rectangle, not the part on the canvas: 8 by 8 takes the formula, 9 by 8
  // the table.
  const bool few = w * h <= kFewPixels;
  for (std::int64_t row = first_row; row < end_row; ++row) {
    const std::uint8_t* from = pixels.data() + (static_cast<std::size_t>(y + row) * width + (x + first_column)) * 4;
    std::uint8_t* to = out + static_cast<std::size_t>(row * w + first_column) * 4;
    if (!few) {
      map_pixels_by_alpha(from, to, length, unpremultiply_table());
      continue;
    }
    for (std::size_t p = 0; p < length; p += 4) {
      const std::uint8_t a = from[p + 3];
      const double alpha = a / 255.0;
      // This must stay the same formula as the table's, or a pixel's value would depend on how
      // large a read it was part of. Alpha 0 is caught first, because a non-zero channel divided
      // by it is infinite and would come out as 255.
      for (std::size_t c = 0; c < 3; ++c) to[p + c] = a == 0 ? 0 : unorm8((from[p + c] / 255.0) / alpha);
      to[p + 3] = a;
    }
  }
}

// Points into the realm's state without owning it, so it must not outlive the call. `node` is a
// copy, kept to name the canvas when a write reports its change.
struct Target {
  CanvasRealmState* state = nullptr;
  CanvasSurface* surface = nullptr;
  std::string node;
};

// The canvas of the request's `node`, with the checks every action shares.
std::variant<Target, std::string> pixel_target(CanvasRealm& realm, const json& request) {
  CanvasRealmState* state = canvas_state(realm);
  // The budget is tested before the request, so a realm over it answers QuotaExceededError even
  // when the node is missing.
  if (state != nullptr && retained_surface_bytes(*state) > kRetainedSurfaceBudget) {
    return std::string("QuotaExceededError");
  }
  if (state == nullptr) return std::string("InvalidStateError");
  const auto node = request.is_object() ? request.find("node") : request.end();
  if (node == request.end() || !node->is_string()) return std::string("TypeError");
  const std::optional<CanvasTarget> target = find_canvas(*state, node->get_ref<const std::string&>());
  if (!target || target->surface == nullptr) return std::string("InvalidStateError");
  return Target{state, target->surface, node->get<std::string>()};
}

CanvasPixelsResult read_pixels(const Target& target, const json& request, const PixelSettings& settings) {
  CanvasSurface& surface = *target.surface;
  const std::optional<std::array<std::int64_t, 4>> rect = read_integers<4>(request, "rect");
  if (!rect) return std::string("TypeError");
  // A negative width or height reaches left or up from the given corner: [10, 10, -4, 2] becomes x
  // 6, y 10, 4 wide and 2 high.
  const std::int64_t x = (*rect)[0] + std::min<std::int64_t>((*rect)[2], 0);
  const std::int64_t y = (*rect)[1] + std::min<std::int64_t>((*rect)[3], 0);
  const std::int64_t w = std::abs((*rect)[2]);
  const std::int64_t h = std::abs((*rect)[3]);
  if (const auto refused = check_canvas_buffer_size(w, h, settings.bytes_per_pixel())) return std::string(*refused);
  ensure_backing_pixels(surface);
  make_bitmap_backed(*target.state, surface);
  // Edges that only touch do not overlap: x equal to the canvas width, or x + w equal to 0, shares
  // no column.
  const bool overlaps = x < surface.width && y < surface.height && x + w > 0 && y + h > 0;
  // Missing backing pixels matter only when some would be read; a rectangle wholly off the canvas
  // still gets its transparent black.
  if (overlaps && !surface.bitmap) return std::string("QuotaExceededError");

  const auto count = static_cast<std::size_t>(w * h);
  const std::size_t size = count * settings.bytes_per_pixel();
  // A rectangle wholly on the canvas has every byte written below; only one reaching off it starts as
  // transparent black (zero bytes in both formats).
  const bool inside = x >= 0 && y >= 0 && x + w <= surface.width && y + h <= surface.height;
  PixelBytes out{.data = make_script_bytes(size), .size = size};
  if (!inside) std::fill_n(out.data.get(), size, std::uint8_t{0});
  const bool plain = settings.color_space == "srgb" && !settings.half_float;
  // Has to come before the bitmap is dereferenced: a surface without one gets this far only when
  // nothing overlaps.
  if (!overlaps) return out;
  const std::vector<std::uint8_t>& pixels = surface.bitmap->pixels;
  if (plain) {
    read_plain_pixels(pixels, surface.width, surface.height, x, y, w, h, out.data.get());
    return out;
  }
  // The general path, for half floats or another colour space, works pixel by pixel. Pixels off
  // the canvas are skipped and keep the zeros filled in above.
  for (std::int64_t row = 0; row < h; ++row) {
    const std::int64_t cy = y + row;
    if (cy < 0 || cy >= surface.height) continue;
    for (std::int64_t column = 0; column < w; ++column) {
      const std::int64_t cx = x + column;
      if (cx < 0 || cx >= surface.width) continue;
      const std::size_t from = (static_cast<std::size_t>(cy) * surface.width + static_cast<std::size_t>(cx)) * 4;
      // Counted in channels, as put_channel expects, and not scaled for half floats here; `from`
      // is a byte offset into the 8-bit canvas.
      const std::size_t to = static_cast<std::size_t>(row * w + column) * 4;
      const double alpha = pixels[from + 3] / 255.0;
      std::array<double, 3> colour{0, 0, 0};
      if (alpha > 0) {
        for (int c = 0; c < 3; ++c) colour[c] = (pixels[from + c] / 255.0) / alpha;
      }
      // The conversion takes straight colour, so it follows the division by alpha. Alpha itself is
      // written unconverted.
      if (!plain) colour = convert_color_space(colour, "srgb", settings.color_space);
      for (int c = 0; c < 3; ++c) put_channel(out.data.get(), to + c, colour[c], settings.half_float);
      put_channel(out.data.get(), to + 3, alpha, settings.half_float);
    }
  }
  return out;
}

CanvasPixelsResult write_pixels(const Target& target, const json& request, const PixelSettings& settings,
                                const std::optional<std::span<const std::uint8_t>>& bytes) {
  const std::optional<std::array<std::int64_t, 2>> size = read_integers<2>(request, "size");
  if (!size) return std::string("TypeError");
  const std::int64_t image_width = (*size)[0];
  const std::int64_t image_height = (*size)[1];
  if (const auto refused = check_canvas_buffer_size(image_width, image_height, settings.bytes_per_pixel())) {
    return std::string(*refused);
  }
  const auto image_pixels = static_cast<std::uint64_t>(image_width * image_height);
  // The length must match exactly, 24 bytes for a 2 by 3 image in 8 bits. The row offsets below
  // come from the size alone, so this test is what keeps them within the data.
  if (!bytes || bytes->size() != image_pixels * settings.bytes_per_pixel()) return std::string("InvalidStateError");
  const std::optional<std::array<std::int64_t, 2>> destination = read_integers<2>(request, "destination");
  const std::optional<std::array<std::int64_t, 4>> dirty = read_integers<4>(request, "dirty");
  if (!destination || !dirty) return std::string("TypeError");

  CanvasSurface& surface = *target.surface;
  // 8-bit sRGB goes straight from the image data into the canvas, each row once; other formats are converted
  // whole first.
  const bool plain = settings.color_space == "srgb" && !settings.half_float;
  // The conversion covers the whole image however small the dirty rectangle is, and its result is
  // already in the canvas's own form.
  const std::vector<std::uint8_t> converted =
      plain ? std::vector<std::uint8_t>{}
            : convert_pixel_colors(*bytes, settings.color_space, settings.half_float, surface.alpha);
  ensure_backing_pixels(surface);
  // Without pixels to write to, the call still answers as a success with an empty result, and
  // nothing is marked as changed.
  if (!surface.bitmap || (!plain && converted.size() != image_pixels * 4)) return PixelBytes{};
  const std::span<const std::uint8_t> source = plain ? *bytes : std::span<const std::uint8_t>(converted);

  const auto [dx, dy] = *destination;
  auto [dirty_x, dirty_y, dirty_w, dirty_h] = *dirty;
  // The corner moves before the sign is flipped: x 8 with width -3 becomes x 5 with width 3.
  if (dirty_w < 0) {
    dirty_x = saturating_add(dirty_x, dirty_w);
    dirty_w = -dirty_w;
  }
  if (dirty_h < 0) {
    dirty_y = saturating_add(dirty_y, dirty_h);
    dirty_h = -dirty_h;
  }
  // The bounds are in image coordinates, the overlap of canvas, dirty rectangle and image. A fully
  // dirty image 20 wide at dx 90 on a canvas 100 wide writes columns 0 to 9; at dx -5 it starts
  // from column 5, which lands on canvas column 0.
  const std::int64_t first_column = std::max({std::int64_t{0}, -dx, dirty_x});
  const std::int64_t end_column = std::min({static_cast<std::int64_t>(surface.width) - dx,
                                            saturating_add(dirty_x, dirty_w), image_width});
  const std::int64_t first_row = std::max({std::int64_t{0}, -dy, dirty_y});
  const std::int64_t end_row = std::min({static_cast<std::int64_t>(surface.height) - dy,
                                         saturating_add(dirty_y, dirty_h), image_height});
  if (first_column >= end_column || first_row >= end_row) return PixelBytes{};

  std::vector<std::uint8_t>& pixels = surface.bitmap->pixels;
  const auto run = static_cast<std::size_t>(end_column - first_column) * 4;
  for (std::int64_t row = first_row; row < end_row; ++row) {
    const std::size_t from = static_cast<std::size_t>(row * image_width + first_column) * 4;
    const std::size_t to =
        (static_cast<std::size_t>(dy + row) * surface.width + static_cast<std::size_t>(dx + first_column)) * 4;
    // Plain rows are still straight and are premultiplied on the way in; converted rows are copied
    // as they are. Either way a pixel has 4 bytes on both sides, so one run length serves both.
    if (plain) {
      premultiply_srgb_pixels(source.subspan(from, run), pixels.data() + to, surface.alpha);
    } else {
      std::memcpy(pixels.data() + to, source.data() + from, run);
    }
  }
  make_bitmap_backed(*target.state, surface);
  // Rows are given in canvas coordinates with the end exclusive. `first_row` is at least -dy, so
  // the sum is never negative and the cast cannot wrap.
  mark_rows_changed(surface, static_cast<std::uint32_t>(dy + first_row), static_cast<std::uint32_t>(dy + end_row));
  target.state->changed(target.node);
  return PixelBytes{};
}

}  // namespace

CanvasPixelsResult canvas_pixels_answer(CanvasRealm& realm, std::string_view action, std::string_view json_text,
                                        const std::optional<std::span<const std::uint8_t>>& bytes) {
  const json request = json::parse(json_text, nullptr, false);
  // Text that does not parse counts as null. The conditional yields a temporary, a copy of the
  // request when it did parse, and the reference keeps it alive to the end of the function.
  const json& args = request.is_discarded() ? json() : request;
  if (action == "write") {
    // The image itself is checked before the canvas is looked at.
    const auto settings = read_pixel_settings(args);
    if (const auto* refused = std::get_if<std::string>(&settings)) return *refused;
    // write_pixels reads and checks the size again; this earlier pass settles which error wins, so
    // a missing size answers TypeError even where there is no canvas.
    const std::optional<std::array<std::int64_t, 2>> size = read_integers<2>(args, "size");
    if (!size) return std::string("TypeError");
    const std::uint64_t per_pixel = std::get<PixelSettings>(settings).bytes_per_pixel();
    if (const auto refused = check_canvas_buffer_size((*size)[0], (*size)[1], per_pixel)) {
      return std::string(*refused);
    }
  }
  auto target = pixel_target(realm, args);
  if (const auto* refused = std::get_if<std::string>(&target)) return *refused;
  const Target& canvas = std::get<Target>(target);
  // Tested before the settings and the rectangle, so a canvas that is not origin-clean answers
  // SecurityError even to a malformed read.
  if (action == "read" && !canvas.surface->origin_clean) return std::string("SecurityError");
  const auto settings = read_pixel_settings(args);
  if (const auto* refused = std::get_if<std::string>(&settings)) return *refused;
  if (action == "read") return read_pixels(canvas, args, std::get<PixelSettings>(settings));
  if (action == "write") return write_pixels(canvas, args, std::get<PixelSettings>(settings), bytes);
  // An unknown action gets here only after the canvas and settings checks, so it may be answered
  // with one of their errors instead.
  return std::string("TypeError");
}

std::string canvas_encode_answer(CanvasRealm& realm, std::string_view json_text) {
  const json parsed = json::parse(json_text, nullptr, false);
  const json& request = parsed.is_discarded() ? json() : parsed;
  // Only an error other than the quota one ends the call, as a JSON object with the name under
  // "error". Otherwise the encoder runs, with an empty snapshot when no bitmap came back.
  CanvasPixelsAnswer pixels = read_canvas_pixels(realm, request);
  std::optional<RgbaBitmap> snapshot;
  if (auto* refused = std::get_if<std::string>(&pixels)) {
    // An over-large canvas exports as "data:,", like one without pixels.
    if (*refused != "QuotaExceededError") return json{{"error", *refused}}.dump();
  } else if (auto* bitmap = std::get_if<RgbaBitmap>(&pixels)) {
    snapshot = std::move(*bitmap);
  }
  return encode_canvas(request, snapshot).dump();
}

// Answers an empty string when the canvas may be exported, else an error name. A missing or
// malformed node is InvalidStateError here, where the pixel calls answer TypeError.
std::string canvas_export_check_answer(CanvasRealm& realm, std::string_view json_text) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return "InvalidStateError";
  const json request = json::parse(json_text, nullptr, false);
  const auto node = request.is_object() ? request.find("node") : request.end();
  if (node == request.end() || !node->is_string()) return "InvalidStateError";
  const std::optional<CanvasTarget> target = find_canvas(*state, node->get_ref<const std::string&>());
  if (!target) return "InvalidStateError";
  // A canvas that is known but has no surface passes the check.
  if (target->surface != nullptr && !target->surface->origin_clean) return "SecurityError";
  return {};
}

base::Result<void> install_canvas_pixel_natives(EngineRealm& realm, const CanvasRealmHandle& canvas) {
  MORVA_TRY(register_global_fn(
      realm, "__morva_canvasPixels", [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
        const std::string action = native_arg_string(args, 0);
        const std::string json_text = native_arg_string(args, 1);
        // The image data's bytes are read where they lie: nothing below runs script.
        const std::optional<std::span<const std::uint8_t>> bytes =
            action == "write" ? native_arg_byte_view(args, 2) : std::nullopt;
        CanvasPixelsResult result = canvas_pixels_answer(*canvas.borrow_mut(), action, json_text, bytes);
        // Script tells the outcomes apart by type: a string is an error name, an array buffer is
        // success. A finished write gives an empty buffer.
        if (auto* refused = std::get_if<std::string>(&result)) return ScriptValue::string(std::move(*refused));
        PixelBytes& read = std::get<PixelBytes>(result);
        return native_array_buffer(args, std::move(read.data), read.size);
      }));
  MORVA_TRY(register_global_fn(realm, "__morva_canvasEncode",
                               [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
                                 return ScriptValue::string(
                                     canvas_encode_answer(*canvas.borrow_mut(), native_arg_string(args, 0)));
                               }));
  return register_global_fn(realm, "__morva_canvasExportCheck",
                            [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
                              return ScriptValue::string(
                                  canvas_export_check_answer(*canvas.borrow_mut(), native_arg_string(args, 0)));
                            });
}

}  // namespace morva::js
