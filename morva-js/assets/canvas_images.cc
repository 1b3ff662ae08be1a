/*
 * Turns a canvas, a video or a decoded image, named in a JSON request, into pixels a 2D canvas can
 * draw, or into the name of a script error. The two entry points first refuse when the retained
 * surfaces are over their budget, then hand over to the resolver for the kind of source, which
 * checks the picture's size against the pattern budget. Pixels that don't come straight from a
 * canvas bitmap pass through finish_image_source, which settles color space and alpha. The lookup
 * and snapshot functions at the end instead give pixels in their stored form, labelled with both.
 */
#include "morva-js/assets/canvas_images.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>

#include "morva-js/assets/pixel_colors.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/media/media_host.h"

namespace morva::js {

namespace {

using json = base::json::Json;

// An unsigned 64-bit decimal number written as text, the canvas ids of the state answers.
std::optional<std::uint64_t> decimal_id(const json* value) {
  // A null pointer, a JSON number, an empty text, a sign, a blank, trailing characters ("7a") and
  // a value beyond 64 bits all give nothing.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return id;
}

// Skips finish_image_source, since a bitmap snapshot is already premultiplied sRGB, as
// snapshot_canvas_source labels it. The image has no origin flag of its own, so the caller passes
// it.
ResolvedImageSource from_bitmap(const zog::draw::CanvasImage& image, bool origin_clean) {
  return ResolvedImageSource{image.pixels, image.width, image.height, origin_clean};
}

// Reads a canvas in one of three ways: a WebGPU canvas through the asset host, a known 2D surface
// from its bitmap, and an id without a surface as a blank picture. The size named in the request
// is checked before any pixels are fetched.
ResolvedImageAnswer resolve_canvas(CanvasRealmState& state, const json& canvas, const ImageSourceBudget& budget) {
  const std::optional<std::uint64_t> id = decimal_id(request_member(canvas, "id"));
  const std::optional<std::uint64_t> width = non_negative_integer(request_member(canvas, "width"));
  const std::optional<std::uint64_t> height = non_negative_integer(request_member(canvas, "height"));
  if (!id || !width || !height) return "TypeError";
  const auto checked = check_source_budget(budget, *width, *height);
  // The check answers with either a byte count or an error name; the name is passed on unchanged.
  if (const auto* refused = std::get_if<std::string_view>(&checked)) return *refused;

  const json* mode = request_member(canvas, "mode");
  // The pixels of a WebGPU canvas are not among `surfaces`, so the installed readback supplies
  // them. Its detailed error text is dropped here, because this answer carries only the error's
  // name.
  if (mode != nullptr && mode->is_string() && *mode == "webgpu") {
    if (!state.asset_host) return "InvalidStateError";
    std::expected<RgbaBitmap, std::string> snapshot = snapshot_canvas_source(*state.asset_host->borrow(), canvas);
    if (!snapshot) return "InvalidStateError";
    return finish_image_source(*snapshot);
  }
  if (const auto at = state.surfaces.find(*id); at != state.surfaces.end()) {
    CanvasSurface& surface = at->second;
    // The bitmap is tested only after both calls, which may change the surface;
    // snapshot_canvas_source keeps the same order.
    ensure_backing_pixels(surface);
    make_bitmap_backed(state, surface);
    if (!surface.bitmap) return "InvalidStateError";
    return from_bitmap(surface.bitmap->snapshot(), surface.origin_clean);
  }
  // An id without a surface is not an error here: it draws as an empty picture of the requested
  // size, and with nothing drawn on it, it can't be tainted.
  const std::optional<zog::draw::CanvasBitmap> blank = zog::draw::CanvasBitmap::create(
      static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height), true);
  if (!blank) return "QuotaExceededError";
  return from_bitmap(blank->snapshot(), true);
}

// The video's current picture. The media host is borrowed only to take the frame, which comes back as a copy.
ResolvedImageAnswer resolve_video(const CanvasRealmState& state, const std::string& media_id,
                                  const ImageSourceBudget& budget) {
  if (!state.video_frames) return "InvalidStateError";
  const std::optional<VideoFrame> frame = state.video_frames(media_id);
  if (!frame) return "InvalidStateError";
  const auto checked = check_source_budget(budget, frame->width, frame->height);
  if (const auto* refused = std::get_if<std::string_view>(&checked)) return *refused;
  if (frame->format != PixelFormat::BGRA8 && frame->format != PixelFormat::RGBA8) return "NotSupportedError";
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(frame->width) * 4;
  // Guards the row copies below against reading past the frame. A frame 3 pixels wide has 12 bytes
  // of pixels a row; with a stride of 16 and a height of 2 it must hold 32 bytes, and the 4
  // padding bytes of each row are left out of the copy.
  if (frame->stride < row_bytes || frame->data.size() < static_cast<std::uint64_t>(frame->stride) * frame->height) {
    return "InvalidStateError";
  }
  // Rows packed tightly in red, green, blue, alpha order.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(row_bytes * frame->height);
  const bool swap = frame->format == PixelFormat::BGRA8;
  for (std::uint32_t y = 0; y < frame->height; ++y) {
    const std::uint8_t* from = frame->data.data() + static_cast<std::size_t>(y) * frame->stride;
    std::uint8_t* to = bytes->data() + static_cast<std::size_t>(y) * row_bytes;
    std::copy_n(from, row_bytes, to);
    if (swap) {
      // Swaps the first and third byte of each pixel: 10, 20, 30, 255 becomes 30, 20, 10, 255.
      for (std::uint64_t i = 0; i < row_bytes; i += 4) std::swap(to[i], to[i + 2]);
    }
  }
  // A video the asset host did not register (played from its URL, or a page without assets) taints.
  bool origin_clean = false;
  if (state.asset_host) {
    const AssetState& assets = *state.asset_host->borrow();
    if (const auto at = assets.registered_media_sources.find(media_id); at != assets.registered_media_sources.end()) {
      origin_clean = at->second.origin_clean;
    }
  }
  // Labelled as straight alpha, so finish_image_source multiplies the colors unless the whole
  // frame is opaque.
  return finish_image_source(RgbaBitmap{.color_space = "srgb",
                                        .pixels = std::move(bytes),
                                        .width = frame->width,
                                        .height = frame->height,
                                        .premultiplied = false,
                                        .origin_clean = origin_clean});
}

// The size is known only from the retained image, so the budget is checked after the lookup. That
// costs little, as the lookup shares the pixel buffer and doesn't copy it.
ResolvedImageAnswer resolve_image(const CanvasRealmState& state, std::uint64_t token,
                                  const ImageSourceBudget& budget) {
  if (!state.asset_host) return "InvalidStateError";
  std::expected<RgbaBitmap, std::string> image = lookup_decoded_image(*state.asset_host->borrow(), token);
  if (!image) return "InvalidStateError";
  const auto checked = check_source_budget(budget, image->width, image->height);
  if (const auto* refused = std::get_if<std::string_view>(&checked)) return *refused;
  return finish_image_source(*image);
}

}  // namespace

// Gives the picture's size in bytes, at four a pixel (100 by 50 gives 20000), or the name of the
// error. A temporary source is spared the bytes and the count of the patterns already held, but
// must still fit the byte limit by itself.
std::variant<std::uint64_t, std::string_view> check_source_budget(const ImageSourceBudget& budget,
                                                                 std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0 || width > kMaxImageSourceSide || height > kMaxImageSourceSide) {
    return "InvalidStateError";
  }
  const std::uint64_t bytes = width * height * 4;
  const std::uint64_t held = budget.temporary ? 0 : budget.bytes;
  // `held` is compared first, because the unsigned difference after it would wrap to a huge number
  // if `held` were above the limit.
  if (held > kMaxPatternBytes || bytes > kMaxPatternBytes - held) return "QuotaExceededError";
  if (!budget.temporary && budget.count >= kMaxPatterns) return "QuotaExceededError";
  return bytes;
}

// Shares the given buffer where it can already be drawn as it is, and builds a new one only for
// sRGB pixels with some transparency or for Display P3.
ResolvedImageAnswer finish_image_source(const RgbaBitmap& pixels) {
  // The buffer must have exactly four bytes a pixel, which the loops below rely on when they step
  // through it.
  if (!pixels.pixels || pixels.pixels->size() != static_cast<std::uint64_t>(pixels.width) * pixels.height * 4) {
    return "InvalidStateError";
  }
  ResolvedImageSource answer{pixels.pixels, pixels.width, pixels.height, pixels.origin_clean};
  if (pixels.color_space == "srgb") {
    if (pixels.premultiplied) return answer;
    // A page draws one picture many times: the premultiplied copy of the last one is kept (with the picture
    // itself, so that no other picture can come to share its address).
    struct Premultiplied {
      std::shared_ptr<const std::vector<std::uint8_t>> straight;
      std::shared_ptr<const std::vector<std::uint8_t>> premultiplied;
    };
    // One per thread, so it needs no lock. It keeps both buffers alive until another straight sRGB
    // picture replaces them. The pointer alone identifies a picture, so a buffer must not be
    // written to once it has been passed in here.
    thread_local Premultiplied last;
    // Can't match while the cache is still empty, since a null pixel pointer was refused above.
    if (last.straight == pixels.pixels) {
      answer.pixels = last.premultiplied;
      return answer;
    }
    // An opaque picture is its own premultiplied form: it is shared, not copied.
    const std::vector<std::uint8_t>& straight = *pixels.pixels;
    // Steps over the alpha bytes at 3, 7, 11 and so on, and stops at the first that isn't 255.
    std::size_t at = 3;
    while (at < straight.size() && straight[at] == 255) at += 4;
    if (at >= straight.size()) {
      // Remembered as its own result, so the next draw of this picture skips the scan too.
      last = {pixels.pixels, pixels.pixels};
      return answer;
    }
    std::vector<std::uint8_t> bytes = straight;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
      const unsigned a = bytes[i + 3];
      // Adding 127 rounds to the nearest value: color 201 at alpha 128 gives (25728 + 127) / 255 =
      // 101, where plain division would give 100. Alpha 0 gives 0.
      for (std::size_t c = 0; c < 3; ++c) bytes[i + c] = static_cast<std::uint8_t>((bytes[i + c] * a + 127) / 255);
    }
    answer.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    last = {pixels.pixels, answer.pixels};
    return answer;
  }
  if (pixels.color_space == "display-p3" || pixels.color_space == "display-p3-linear") {
    std::vector<std::uint8_t> straight = *pixels.pixels;
    // The conversion is given straight colors, so premultiplied ones are divided by their alpha
    // first.
    if (pixels.premultiplied) {
      for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
        const unsigned a = straight[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
          // Half of alpha is added for rounding: color 100 at alpha 128 gives (64 + 25500) / 128 =
          // 199. A color greater than its alpha would pass 255 and is capped, and alpha 0 gives 0
          // instead of a division by zero.
          straight[i + c] =
              a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (a / 2 + straight[i + c] * 255u) / a));
        }
      }
    }
    // The result isn't kept in `last`, so each draw of a Display P3 picture converts it again.
    answer.pixels = std::make_shared<const std::vector<std::uint8_t>>(
        convert_pixel_colors(straight, pixels.color_space, false, true));
    return answer;
  }
  return "NotSupportedError";
}

namespace {

// Adds up the patterns the canvas realm holds at this moment. A buffer shared by two patterns
// counts twice. For a temporary source the sums stay 0, as check_source_budget doesn't use them.
ImageSourceBudget image_source_budget(const CanvasRealmState& state, bool temporary) {
  ImageSourceBudget budget{.temporary = temporary};
  if (!temporary) {
    budget.count = state.patterns.size();
    for (const auto& [id, image] : state.patterns) {
      if (image.pixels) budget.bytes += image.pixels->size();
    }
  }
  return budget;
}

}  // namespace

// Tries canvas, video and image in that order, and the first member of the right type decides. A
// member of the wrong type is passed over: with a number under "canvas" and a text under "video",
// the video is used.
ResolvedImageAnswer resolve_canvas_image_source(CanvasRealmState& state, const json& source) {
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return "QuotaExceededError";
  const json* temporary = request_member(source, "temporary");
  // Only a JSON true makes the source temporary; if the member is absent or of another type, the
  // full pattern budget applies.
  const ImageSourceBudget budget =
      image_source_budget(state, temporary != nullptr && temporary->is_boolean() && temporary->get<bool>());
  if (const json* canvas = request_member(source, "canvas"); canvas != nullptr && canvas->is_object()) {
    return resolve_canvas(state, *canvas, budget);
  }
  if (const json* video = request_member(source, "video"); video != nullptr && video->is_string()) {
    return resolve_video(state, video->get_ref<const std::string&>(), budget);
  }
  if (const std::optional<std::uint64_t> token = non_negative_integer(request_member(source, "image"))) {
    return resolve_image(state, *token, budget);
  }
  return "TypeError";
}

// For a caller that already has the image's token, under the same surface and pattern budgets as a
// JSON request.
ResolvedImageAnswer resolve_canvas_image_token(const CanvasRealmState& state, std::uint64_t token, bool temporary) {
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return "QuotaExceededError";
  return resolve_image(state, token, image_source_budget(state, temporary));
}

std::expected<RgbaBitmap, std::string> lookup_decoded_image(const AssetState& state, std::uint64_t token) {
  const auto at = state.images.find(token);
  // The bitmap returned below holds its own share of the pixels, so it stays readable after
  // close_image has dropped the token.
  if (at == state.images.end() || !at->second.pixels) {
    return std::unexpected("InvalidStateError: image is closed or unavailable");
  }
  const RetainedImage& image = at->second;
  return RgbaBitmap{.color_space = image.color_space,
                    .pixels = image.pixels,
                    .width = image.width,
                    .height = image.height,
                    .premultiplied = image.premultiplied,
                    .origin_clean = image.origin_clean};
}

std::expected<RgbaBitmap, std::string> snapshot_canvas_source(const AssetState& state, const json& canvas) {
  const json* mode = request_member(canvas, "mode");
  // Any mode but "2d", a missing one included, goes to the readback, which exists only once it has
  // been installed.
  if (mode == nullptr || !mode->is_string() || *mode != "2d") {
    if (!state.canvas_readback) return std::unexpected(std::string(kCanvasReadbackUnavailable));
    return state.canvas_readback(canvas);
  }
  // The state holds the canvas realm only weakly, so the realm may be gone by now; the upgraded
  // handle keeps it alive until this function returns.
  const std::optional<base::SharedCell<CanvasRealm>> realm = state.canvas_realm.upgrade();
  if (!realm) return std::unexpected("InvalidStateError: canvas realm unavailable");
  const std::optional<std::uint64_t> id = decimal_id(request_member(canvas, "id"));
  if (!id) return std::unexpected("InvalidStateError: canvas id");
  // Borrowed for writing, since preparing the surface can change it. `canvases` and `surface`
  // point into the realm, so the borrow has to last until the snapshot is taken.
  auto borrowed = realm->borrow_mut();
  CanvasRealmState* canvases = canvas_state(*borrowed);
  if (canvases == nullptr) return std::unexpected("InvalidStateError: canvas realm unavailable");
  const auto at = canvases->surfaces.find(*id);
  // Unlike in resolve_canvas, a missing surface is an error here, not a blank picture.
  if (at == canvases->surfaces.end()) return std::unexpected("InvalidStateError: canvas retired");
  CanvasSurface& surface = at->second;
  ensure_backing_pixels(surface);
  make_bitmap_backed(*canvases, surface);
  if (!surface.bitmap) return std::unexpected("InvalidStateError: empty canvas");
  const zog::draw::CanvasImage pixels = surface.bitmap->snapshot();
  // The pixels are handed on premultiplied and labelled so; a caller that needs straight alpha has
  // to convert them.
  return RgbaBitmap{.color_space = "srgb",
                    .pixels = pixels.pixels,
                    .width = pixels.width,
                    .height = pixels.height,
                    .premultiplied = true,
                    .origin_clean = surface.origin_clean};
}

}  // namespace morva::js
