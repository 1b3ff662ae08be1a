/*
 * Parses SVG markup with librsvg, draws it through cairo and returns tightly packed premultiplied
 * RGBA bytes. SvgDocument::parse yields a document that owns its librsvg handle and knows its
 * size; render draws it at a given pixel size and scale. rasterize_svg_bytes joins the two under
 * fixed size limits. recolor_svg works before parsing, on the markup as plain text, so its result
 * has to be parsed like any other document. The C objects are released by hand on each path,
 * except the handle, which a shared pointer holds.
 */
#include "zog-draw/image/svg_raster.h"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

#include "morva-base/utf8.h"

namespace zog::draw {

namespace {

RsvgHandle* as_handle(const std::shared_ptr<void>& handle) { return static_cast<RsvgHandle*>(handle.get()); }

// The size librsvg reports in pixels; a document with only a view box takes the box's size, one with neither the
// size browsers give a replaced element without one.
std::pair<float, float> document_size(RsvgHandle* handle) {
  double width = 0;
  double height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) != FALSE) {
    return {static_cast<float>(width), static_cast<float>(height)};
  }
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_view_box = FALSE;
  RsvgLength length_w{};
  RsvgLength length_h{};
  RsvgRectangle view_box{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &length_w, &has_height, &length_h, &has_view_box,
                                       &view_box);
  // Reached when the document has no size in pixels of its own, as with percentage lengths. A view
  // box of 0 0 24 24 then gives 24 x 24.
  if (has_view_box != FALSE) return {static_cast<float>(view_box.width), static_cast<float>(view_box.height)};
  return {100.0f, 100.0f};
}

// Red sits in the lowest byte: 0x80332211 gives #112233, and the alpha byte 0x80 is dropped. Eight
// characters hold the seven of the colour and the terminator.
std::string hex_color(std::uint32_t rgba) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "#%02x%02x%02x", rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF);
  return text.data();
}

std::string shortest_number(float value) {
  std::array<char, 32> text{};
  // to_chars ignores the locale, so the decimal separator stays a point as SVG needs. It writes no
  // terminator, hence the end taken from result.ptr.
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return std::string(text.data(), result.ptr);
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Rewrites the value of every `name="..."`: `value_for` gets the old value and gives the new one. An attribute
// whose closing quote is missing is left as it is, with the rest of the text.
template <typename ValueFor>
std::string rewrite_attribute(std::string_view text, std::string_view opening, ValueFor value_for) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t found = text.find(opening, at);
    if (found == std::string_view::npos) break;
    const std::size_t value_start = found + opening.size();
    const std::size_t close = text.find('"', value_start);
    if (close == std::string_view::npos) break;
    // Copies up to and including the opening quote. For fill="red" found at 3, the value starts at
    // 9, the closing quote is at 12, and the next search begins at 13.
    out.append(text.substr(at, value_start - at));
    out.append(value_for(text.substr(value_start, close - value_start)));
    out.push_back('"');
    at = close + 1;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

std::optional<SvgDocument> SvgDocument::parse(std::span<const std::uint8_t> bytes,
                                              const std::filesystem::path& document_path) {
  RsvgHandle* raw = rsvg_handle_new_with_flags(RSVG_HANDLE_FLAGS_NONE);
  if (raw == nullptr) return std::nullopt;
  // From here each early return releases the handle through the shared pointer.
  std::shared_ptr<void> handle(raw, g_object_unref);
  // librsvg resolves references against a base file, and loads only files in that file's folder or below it.
  if (!document_path.empty()) {
    // The base has to be set before the stream is read, since references are resolved during
    // loading. The handle takes its own reference, so this one is released at once.
    GFile* base = g_file_new_for_path(std::filesystem::absolute(document_path).c_str());
    rsvg_handle_set_base_gfile(raw, base);
    g_object_unref(base);
  }
  // The stream reads the caller's bytes in place, without a copy or a free function. That holds
  // because the read is synchronous and the stream is released before this method returns.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()),
                                                             nullptr);
  GError* error = nullptr;
  const gboolean read = rsvg_handle_read_stream_sync(raw, stream, nullptr, &error);
  g_object_unref(stream);
  if (error != nullptr) g_error_free(error);
  if (read == FALSE) return std::nullopt;
  SvgDocument document;
  document.handle_ = std::move(handle);
  // The raw pointer is still valid after the move: the document now owns the handle.
  std::tie(document.width_, document.height_) = document_size(raw);
  return document;
}

std::optional<std::vector<std::uint8_t>> SvgDocument::render(std::uint32_t width, std::uint32_t height,
                                                             double scale_x, double scale_y) const {
  // cairo takes signed sizes, so anything above the int range is refused before the casts.
  if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      height > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  // cairo reports failure through an error surface and not a null pointer, and that surface is
  // destroyed like any other.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale_x, scale_y);
  // The viewport is in document units and the context scale turns it into pixels: a 24 x 24
  // document at scale 2 covers 48 x 48.
  const RsvgRectangle viewport{0, 0, width_, height_};
  GError* error = nullptr;
  const gboolean drawn = rsvg_handle_render_document(as_handle(handle_), cr, &viewport, &error);
  if (error != nullptr) g_error_free(error);
  cairo_destroy(cr);
  std::optional<std::vector<std::uint8_t>> pixels;
  if (drawn != FALSE) {
    // Drawing may still be pending in cairo, so the surface is flushed before its memory is read.
    cairo_surface_flush(surface);
    // cairo's ARGB32 is premultiplied, one native-endian 32-bit word per pixel.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows in the surface may be padded, so each is found by the stride, while the output has no
    // gaps.
    const int stride = cairo_image_surface_get_stride(surface);
    pixels.emplace(std::size_t{width} * height * 4);
    std::uint8_t* out = pixels->data();
    for (std::uint32_t y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
      for (std::uint32_t x = 0; x < width; ++x, out += 4) {
        // Shifting the whole word gives the same result in either byte order: 0x80402010 is
        // written as 0x40, 0x20, 0x10, 0x80.
        const std::uint32_t argb = row[x];
        out[0] = static_cast<std::uint8_t>(argb >> 16);
        out[1] = static_cast<std::uint8_t>(argb >> 8);
        out[2] = static_cast<std::uint8_t>(argb);
        out[3] = static_cast<std::uint8_t>(argb >> 24);
      }
    }
  }
  cairo_surface_destroy(surface);
  return pixels;
}

// Gives at least 1, also for zero, negative and NaN lengths, so rasterize_svg_bytes can divide by
// the result. 23.5 becomes 24 and 0.4 becomes 1.
std::uint32_t svg_pixel_length(double length) {
  const double rounded = std::round(length);
  if (!(rounded >= 1)) return 1;
  if (rounded >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(rounded);
}

std::optional<SvgRaster> rasterize_svg_bytes(std::span<const std::uint8_t> bytes,
                                             std::optional<std::pair<std::uint32_t, std::uint32_t>> target) {
  const auto document = SvgDocument::parse(bytes);
  if (!document) return std::nullopt;
  const std::uint32_t intrinsic_w = svg_pixel_length(document->width());
  const std::uint32_t intrinsic_h = svg_pixel_length(document->height());
  const auto [width, height] = target.value_or(std::pair{intrinsic_w, intrinsic_h});
  if (width < 1 || height < 1 || width > kMaxSvgRasterSide || height > kMaxSvgRasterSide ||
      std::uint64_t{width} * height > kMaxSvgRasterPixels) {
    return std::nullopt;
  }
  // Each axis has its own scale, so a target of another shape stretches the image: 24 x 12 drawn
  // into 48 x 48 is scaled by 2 and by 4.
  auto pixels = document->render(width, height, double(width) / intrinsic_w, double(height) / intrinsic_h);
  if (!pixels) return std::nullopt;
  return SvgRaster{std::make_shared<const std::vector<std::uint8_t>>(std::move(*pixels)), width, height};
}

std::optional<std::string> recolor_svg(std::string_view markup, const SvgRecolor& colors) {
  if (!morva::base::is_valid_utf8(markup)) return std::nullopt;
  std::string text(markup);
  // Only strokes given as currentColor change, in either kind of quotes; a stroke with a fixed
  // colour keeps it.
  if (colors.stroke) {
    const std::string color = hex_color(*colors.stroke);
    replace_all(text, R"(stroke="currentColor")", "stroke=\"" + color + "\"");
    replace_all(text, R"(stroke='currentColor')", "stroke='" + color + "'");
  }
  if (colors.fill) {
    const std::string color = hex_color(*colors.fill);
    // Shapes without a fill inherit the root's, so a root tag that has none is given one. The
    // offset 5 is the length of the searched text, which puts the attribute right after the space.
    if (const std::size_t root = text.find("<svg "); root != std::string::npos) {
      const std::size_t end = text.find('>', root);
      const std::string_view tag = std::string_view(text).substr(root, end == std::string::npos ? end : end - root);
      if (tag.find("fill=") == std::string_view::npos) text.insert(root + 5, "fill=\"" + color + "\" ");
    }
    // Every double-quoted fill is replaced except none, which keeps outline shapes hollow: under a
    // root with fill none, a path filled red takes the new colour and the root stays as it is.
    text = rewrite_attribute(text, "fill=\"", [&](std::string_view value) {
      return value == "none" ? std::string("none") : color;
    });
  }
  if (colors.stroke_width) {
    const std::string width = shortest_number(*colors.stroke_width);
    text = rewrite_attribute(text, "stroke-width=\"", [&](std::string_view) { return width; });
  }
  return text;
}

}  // namespace zog::draw
