// What the canvas natives keep for one page: every canvas element the script half asked about, the retained
// pixels of each 2D canvas, the pattern store, and the links the page runtime attaches (the live document, the
// change hook, the context policy). Also the three operations every canvas native leans on: the memory gauge,
// a surface's pixels made on first use, and a canvas's current pixels for export.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "morva-base/json/json.h"

#include "morva-base/shared_cell.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/assets/rgba_bitmap.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "zog-draw/canvas2d/raster/paint.h"
#include "zog-draw/canvas2d/text/fonts.h"
#include "zog-draw/geometry/canvas_bitmap.h"
#include "zog-draw/geometry/computations.h"

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

// The page's media host and its pictures (morva-js/media/media_host.h), named here only.
class MediaHost;
struct VideoFrame;

enum class CanvasMode : std::uint8_t { None = 0, WebGpu = 1, TwoD = 2 };

// One canvas element as the realm knows it, kept by `sync_canvas_entry`.
struct CanvasEntry {
  // Whether the last sync had a reset generation, and its value.
  bool generation_known = false;
  std::uint64_t generation = 0;
  // From one process-wide counter: the process's first canvas is 1; never reused, also not across pages.
  std::uint64_t canvas_id = 0;
  // Grows whenever the canvas must be cleared and its context reset.
  std::uint64_t revision = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  CanvasMode mode = CanvasMode::None;
};

// A refused context request.
struct CanvasContextDiagnostic {
  std::string context_id;  // at most its first 64 characters
  std::string code;
  std::uint64_t canvas_id = 0;
};

// The token by which the GPU side tells one life of a surface from the next: new whenever the surface is made or
// reset.
struct CanvasSurfaceIdentity {};

// The retained state of one 2D canvas.
struct CanvasSurface {
  // Rectangles queued for direct replay on the GPU while the surface is not bitmap-backed. A clearRect is queued
  // with `clip` set, the replay's erase switch.
  std::vector<zog::draw::CanvasRectDraw> commands;
  std::optional<zog::draw::CanvasBitmap> bitmap;
  std::shared_ptr<const CanvasSurfaceIdentity> identity = std::make_shared<const CanvasSurfaceIdentity>();
  std::uint64_t revision = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // False makes a new bitmap opaque black instead of transparent black.
  bool alpha = true;
  // Set when made or reset; the GPU executor clears it when it next takes the queue.
  bool clear_pending = true;
  // The bitmap is the complete picture: rectangles are no longer queued.
  bool bitmap_backed = false;
  // The bitmap changed since the GPU executor last uploaded it.
  bool upload_pending = false;
  // The rows of the bitmap those changes touched: the GPU executor writes only these.
  zog::draw::CanvasRowBand changed_rows;
  // False once cross-origin pixels were drawn.
  bool origin_clean = true;
};

struct CanvasRealmState;

// Drops the pixels and the queue and gives the surface a new identity; flags as new. Revision and size stay.
void clear_surface(CanvasRealmState& state, CanvasSurface& surface);

// Empties the surface's queue (the GPU took it, or the bitmap holds it), counted.
void drain_queued_rects(CanvasRealmState& state, CanvasSurface& surface);

// The bitmap changed in rows [first, end) (clamped to the surface), or in every row: the GPU executor uploads
// them with its next frame.
void mark_rows_changed(CanvasSurface& surface, std::uint32_t first, std::uint32_t end);
// The rows [first, end) a draw reaching from device y `top` to `bottom` can change on a surface `height` rows
// tall; every row when either does not compute.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> rows_reaching(double top, double bottom, std::uint32_t height);
void mark_bitmap_changed(CanvasSurface& surface);

// The bitmap becomes the whole picture: the queued rectangles are dropped (it already holds them).
void make_bitmap_backed(CanvasRealmState& state, CanvasSurface& surface);

struct CanvasRealmState {
  std::vector<CanvasContextDiagnostic> diagnostics;
  std::set<std::pair<std::uint64_t, std::string>, std::less<>> reported_diagnostics;
  std::map<std::uint64_t, CanvasSurface> surfaces;  // by canvas id; at most kMaxSurfaces
  // The pattern store, by pattern id, in the form the rasteriser samples; at most kMaxPatterns entries and
  // kMaxPatternBytes of pixels. Ids of sources that were not origin-clean are also in the tainted set.
  zog::draw::canvas2d::CanvasImages patterns;
  std::set<std::uint64_t> tainted_patterns;
  // Incremented before each pattern is stored: ids start at 1 and are never reused.
  std::uint64_t next_pattern_id = 0;
  std::map<std::string, CanvasEntry, std::less<>> entries;  // by node id text

  // Attached by the page runtime; absent means nobody is told, every context mode is allowed, and no element is
  // a canvas.
  std::function<void(std::string_view node)> change_hook;
  std::function<std::optional<std::string>(std::string_view context_id)> context_policy;
  std::optional<base::SharedCell<web::ViewDocument>> document;
  // Decoded images and WebGPU canvas read-back; absent in a page without asset support.
  std::optional<base::SharedCell<AssetState>> asset_host;
  // A video's current picture by its media id, which drawImage and createPattern read; absent in a page without
  // media. The media host behind it is borrowed only for the call.
  std::function<std::optional<VideoFrame>(std::string_view media_id)> video_frames;
  // The fonts canvas text draws with, the page's registered faces among them; made on first use.
  std::unique_ptr<zog::draw::canvas2d::CanvasFonts> fonts;
  // The text settings canvas text has drawn with, each read once and then named by its index; at most
  // kMaxTextStyles. A deque: a kept settings' place never moves, so a draw reads them where they are.
  std::deque<zog::draw::canvas2d::TextStyle> text_styles;

  // Kept as surfaces are made, resized and drained, so that no native walks every surface per call: width ×
  // height × 24 summed over the surfaces (saturating), and the rectangles queued on all of them.
  std::uint64_t retained_bytes = 0;
  std::size_t queued_rects = 0;
  // The crowding step (see `crowding_step`) last answered as crowded; a sweep that frees surfaces lowers it, so
  // that the steps are answered again as they fill up anew.
  std::uint32_t crowding_answered = 0;

  // Tells the change hook, when there is one.
  void changed(std::string_view node) const {
    if (change_hook) change_hook(node);
  }
};

inline constexpr std::size_t kMaxSurfaces = 128;
inline constexpr std::size_t kMaxTextStyles = 1024;
// Work that may make or grow canvas pixels is admitted while the gauge is at most this (256 MiB).
inline constexpr std::uint64_t kRetainedSurfaceBudget = 268435456;
// Bytes a surface counts for each of its pixels in the gauge.
inline constexpr std::uint64_t kSurfaceBytesPerPixel = 24;
// The rectangles all the surfaces of a realm may hold queued together.
inline constexpr std::size_t kMaxQueuedRects = 65536;
inline constexpr std::size_t kMaxPatterns = 1024;
inline constexpr std::uint64_t kMaxPatternBytes = 33554432;

// The member of a request object, or null (also when the request is not an object).
[[nodiscard]] const base::json::Json* request_member(const base::json::Json& object, const char* key);
// A JSON integer that is not negative, as the natives read ids and counts.
[[nodiscard]] std::optional<std::uint64_t> non_negative_integer(const base::json::Json* value);

// The realm's state, made when it has none yet. Null for a disposed realm.
[[nodiscard]] CanvasRealmState* canvas_state(CanvasRealm& realm);
[[nodiscard]] const CanvasRealmState* canvas_state(const CanvasRealm& realm);

// The page runtime's links: the live document (where canvas elements are found), the hook told after a
// canvas's pixels or surface changed, and the asset host (which links back weakly). Nothing on a disposed realm.
void attach_canvas_document(CanvasRealm& realm, base::SharedCell<web::ViewDocument> document);
void attach_canvas_change_hook(CanvasRealm& realm, std::function<void(std::string_view node)> hook);
// The check every context request passes first: a text refuses the request with that message (a
// "NotSupportedError"); replaces any earlier one.
void attach_canvas_context_policy(CanvasRealm& realm,
                                  std::function<std::optional<std::string>(std::string_view context_id)> policy);
void attach_canvas_asset_host(const CanvasRealmHandle& realm, const base::SharedCell<AssetState>& assets);
void attach_canvas_video_frames(CanvasRealm& realm, const base::SharedCell<std::unique_ptr<MediaHost>>& media);

// Width × height × 24 summed over every surface, each product and the sum saturating.
[[nodiscard]] std::uint64_t retained_surface_bytes(const CanvasRealmState& state);

// Stores a new surface under the canvas id, counted in the gauge.
CanvasSurface& add_surface(CanvasRealmState& state, std::uint64_t canvas_id, CanvasSurface surface);
// Forgets every canvas whose node the live document no longer has (script let go of it and it was freed): its
// entry and its surface go, and the gauge and the queued-rectangle count with them. Canvases in the document, or
// detached but still held, keep theirs. Answers how many surfaces went. Nothing without a document.
std::size_t sweep_released_canvases(CanvasRealmState& state);

// How full the realm's surfaces are, in eighths of the count or of the budget (whichever is fuller), 0 to 8.
[[nodiscard]] std::uint32_t crowding_step(const CanvasRealmState& state);

// Gives the surface a new size (it is cleared by the caller), keeping the gauge.
void resize_surface(CanvasRealmState& state, CanvasSurface& surface, std::uint32_t width, std::uint32_t height);
// Appends a rectangle to the surface's queue, counted.
void queue_rect(CanvasRealmState& state, CanvasSurface& surface, const zog::draw::CanvasRectDraw& rect);

// The canvas element's entry and its surface (null when it has no 2D surface), by node id text.
struct CanvasTarget {
  CanvasEntry* entry = nullptr;
  CanvasSurface* surface = nullptr;
};
[[nodiscard]] std::optional<CanvasTarget> find_canvas(CanvasRealmState& state, std::string_view node);

// Gives the surface its bitmap (zero-filled; opaque black without alpha) when it has none; a side of 0 or a
// bitmap over 64 MiB leaves it without one.
void ensure_backing_pixels(CanvasSurface& surface);

// No pixels (a side is 0), the pixels (premultiplied sRGB for a 2D canvas), or a DOM exception name.
using CanvasPixelsAnswer = std::variant<std::monostate, RgbaBitmap, std::string>;

// A canvas's current pixels for export; `request` names the canvas by its `node` member. A surface becomes
// bitmap-backed. WebGPU canvases answer "InvalidStateError": their read-back arrives with WebGPU.
[[nodiscard]] CanvasPixelsAnswer read_canvas_pixels(CanvasRealm& realm, const nlohmann::json& request);

// The canvas buffer check of pixel reads and exports: "IndexSizeError" for a side below 1, "QuotaExceededError"
// for a side over 8192 or more than 64 MiB at `bytes_per_pixel`; none when the size is admitted.
[[nodiscard]] std::optional<std::string_view> check_canvas_buffer_size(std::int64_t width, std::int64_t height,
                                                                       std::uint64_t bytes_per_pixel);

}  // namespace morva::js
