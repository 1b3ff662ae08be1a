/*
 * Keeps a page's canvas bookkeeping: entries map a node id to a canvas id, and that id leads to
 * the surface with its queue and bitmap. Two running totals, retained_bytes and queued_rects,
 * stand in for walking all surfaces, so surfaces are added, resized, queued to, drained and swept
 * through the functions here, which adjust the totals in step. Most work starts at canvas_state,
 * which answers null for a disposed realm, and find_canvas. Pixel export makes a surface
 * bitmap-backed, which ends its queue.
 */
#include "morva-js/dom_shim/canvas/canvas_state.h"

#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/media/media_host.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/view_document.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace morva::js {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxCanvasSide = 8192;

// Tests by division before multiplying, because the product itself would wrap. With a and b both
// 2^32, kMaxU64 / a is 2^32 - 1, b is larger, and the answer is kMaxU64.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kMaxU64 / a) return kMaxU64;
  return a * b;
}

// A 300 × 150 surface counts 300 × 150 × 24 = 1,080,000 bytes, whether or not its bitmap has been
// made yet.
std::uint64_t surface_bytes(const CanvasSurface& surface) {
  return saturating_mul(saturating_mul(surface.width, surface.height), kSurfaceBytesPerPixel);
}

}  // namespace

// The pointer leads into `object` and is good only while that object lives unchanged.
const base::json::Json* request_member(const base::json::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto at = object.find(key);
  return at == object.end() ? nullptr : &*at;
}

std::optional<std::uint64_t> non_negative_integer(const base::json::Json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // Unsigned values are taken first, since those above the int64 maximum would not survive the
  // signed read below. A number written as 3.0 is a float and was refused above.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  const auto signed_value = value->get<std::int64_t>();
  if (signed_value < 0) return std::nullopt;
  return static_cast<std::uint64_t>(signed_value);
}

// The total is lowered before the queue is cleared, as it needs the queue's size; the min keeps it
// from wrapping below zero.
void drain_queued_rects(CanvasRealmState& state, CanvasSurface& surface) {
  state.queued_rects -= std::min(state.queued_rects, surface.commands.size());
  surface.commands.clear();
}

void make_bitmap_backed(CanvasRealmState& state, CanvasSurface& surface) {
  drain_queued_rects(state, surface);
  surface.bitmap_backed = true;
}

void mark_rows_changed(CanvasSurface& surface, std::uint32_t first, std::uint32_t end) {
  surface.upload_pending = true;
  surface.changed_rows.widen(first, std::min(end, surface.height));
}

void mark_bitmap_changed(CanvasSurface& surface) { mark_rows_changed(surface, 0, surface.height); }

// Rounds outwards so that partly covered rows count: top 10.2 and bottom 20.1 on height 150 give
// {10, 21}.
std::pair<std::uint32_t, std::uint32_t> rows_reaching(double top, double bottom, std::uint32_t height) {
  if (!std::isfinite(top) || !std::isfinite(bottom)) return {0, height};
  const auto row = [height](double v) {
    // Clamping must come before the cast, because converting a negative or too large double to
    // uint32 is undefined.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(height)));
  };
  return {row(std::floor(top)), row(std::ceil(bottom))};
}

void clear_surface(CanvasRealmState& state, CanvasSurface& surface) {
  drain_queued_rects(state, surface);
  surface.bitmap.reset();
  // A fresh allocation, so a holder of the old pointer sees a different address and can tell that
  // the surface was reset.
  surface.identity = std::make_shared<const CanvasSurfaceIdentity>();
  surface.clear_pending = true;
  surface.bitmap_backed = false;
  surface.upload_pending = false;
  surface.changed_rows = {};
  surface.origin_clean = true;
}

CanvasRealmState* canvas_state(CanvasRealm& realm) {
  if (realm.disposed) return nullptr;
  if (!realm.state) realm.state = std::make_shared<CanvasRealmState>();
  return realm.state.get();
}

// A const realm cannot be given a state, so one without any reads as a shared empty state; null
// still means disposed.
const CanvasRealmState* canvas_state(const CanvasRealm& realm) {
  static const CanvasRealmState kEmpty;
  if (realm.disposed) return nullptr;
  return realm.state ? realm.state.get() : &kEmpty;
}

void attach_canvas_document(CanvasRealm& realm, base::SharedCell<web::ViewDocument> document) {
  if (CanvasRealmState* state = canvas_state(realm)) state->document = std::move(document);
  web::advance_size_write_count();
}

void attach_canvas_change_hook(CanvasRealm& realm, std::function<void(std::string_view node)> hook) {
  if (CanvasRealmState* state = canvas_state(realm)) state->change_hook = std::move(hook);
}

void attach_canvas_context_policy(CanvasRealm& realm,
                                  std::function<std::optional<std::string>(std::string_view context_id)> policy) {
  if (CanvasRealmState* state = canvas_state(realm)) state->context_policy = std::move(policy);
}

std::uint64_t retained_surface_bytes(const CanvasRealmState& state) { return state.retained_bytes; }

CanvasSurface& add_surface(CanvasRealmState& state, std::uint64_t canvas_id, CanvasSurface surface) {
  const std::uint64_t bytes = surface_bytes(surface);
  // Compared against the room left, as adding first could wrap. Once at kMaxU64 the gauge stays
  // there.
  state.retained_bytes = bytes > kMaxU64 - state.retained_bytes ? kMaxU64 : state.retained_bytes + bytes;
  // The map does not move its elements, so the reference stays good until this surface is erased.
  return state.surfaces.insert_or_assign(canvas_id, std::move(surface)).first->second;
}

// Erases from both maps, so a CanvasTarget found earlier may dangle afterwards. An entry whose key
// does not parse as a node id is dropped as well.
std::size_t sweep_released_canvases(CanvasRealmState& state) {
  if (!state.document) return 0;
  std::size_t freed = 0;
  const auto document = state.document->borrow();
  for (auto at = state.entries.begin(); at != state.entries.end();) {
    const std::optional<NodeId> id = parse_node_id(at->first);
    if (id && (document->contains(*id) || document->is_detached(*id))) {
      ++at;
      continue;
    }
    // The surface goes before the entry, whose canvas_id is needed to find it. An entry without a
    // surface is erased but not counted in the answer.
    if (const auto surface = state.surfaces.find(at->second.canvas_id); surface != state.surfaces.end()) {
      drain_queued_rects(state, surface->second);
      if (state.retained_bytes != kMaxU64) {
        state.retained_bytes -= std::min(state.retained_bytes, surface_bytes(surface->second));
      }
      state.surfaces.erase(surface);
      ++freed;
    }
    at = state.entries.erase(at);
  }
  // Only ever lowers the mark: answered at 6 and now at step 2, it becomes 2, so steps 3 and up
  // can be answered again.
  if (freed != 0) state.crowding_answered = std::min(state.crowding_answered, crowding_step(state));
  return freed;
}

// Both shares round down. With 40 surfaces and 100 MiB, by_count is 40 × 8 / 128 = 2 and by_bytes
// is 100 / 32 = 3, so the step is 3. The caps on count and bytes hold the result at 8.
std::uint32_t crowding_step(const CanvasRealmState& state) {
  constexpr std::uint64_t kSteps = 8;
  const std::uint64_t by_count = std::min<std::uint64_t>(state.surfaces.size(), kMaxSurfaces) * kSteps / kMaxSurfaces;
  const std::uint64_t by_bytes =
      std::min(state.retained_bytes, kRetainedSurfaceBudget) / (kRetainedSurfaceBudget / kSteps);
  return static_cast<std::uint32_t>(std::max(by_count, by_bytes));
}

void resize_surface(CanvasRealmState& state, CanvasSurface& surface, std::uint32_t width, std::uint32_t height) {
  // A saturated gauge cannot be taken apart again; it stays saturated, which refuses new work as it should.
  if (state.retained_bytes != kMaxU64) state.retained_bytes -= std::min(state.retained_bytes, surface_bytes(surface));
  surface.width = width;
  surface.height = height;
  const std::uint64_t bytes = surface_bytes(surface);
  state.retained_bytes = bytes > kMaxU64 - state.retained_bytes ? kMaxU64 : state.retained_bytes + bytes;
}

void queue_rect(CanvasRealmState& state, CanvasSurface& surface, const zog::draw::CanvasRectDraw& rect) {
  surface.commands.push_back(rect);
  ++state.queued_rects;
}

// Looks up without creating anything. The pointers lead into the realm's maps and hold until the
// entry or surface is erased.
std::optional<CanvasTarget> find_canvas(CanvasRealmState& state, std::string_view node) {
  const auto entry = state.entries.find(node);
  if (entry == state.entries.end()) return std::nullopt;
  const auto surface = state.surfaces.find(entry->second.canvas_id);
  return CanvasTarget{&entry->second, surface == state.surfaces.end() ? nullptr : &surface->second};
}

void attach_canvas_asset_host(const CanvasRealmHandle& realm, const base::SharedCell<AssetState>& assets) {
  {
    auto canvas = realm.borrow_mut();
    CanvasRealmState* state = canvas_state(*canvas);
    if (state == nullptr) return;
    state->asset_host = assets;
  }
  assets.borrow_mut()->canvas_realm = realm.downgrade();
}

void attach_canvas_video_frames(CanvasRealm& realm, const base::SharedCell<std::unique_ptr<MediaHost>>& media) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return;
  // A host someone else holds (its painter, a native) has no picture to give rather than a conflicting borrow.
  state->video_frames = [media](std::string_view media_id) -> std::optional<VideoFrame> {
    if (media.is_borrowed()) return std::nullopt;
    auto host = media.borrow_mut();
    if (!*host) return std::nullopt;
    MediaResult<std::optional<VideoFrame>> frame = (*host)->media_frame(media_id);
    // A failed call and a missing host both read as no picture, so the caller gets no reason.
    if (!frame) return std::nullopt;
    return std::move(*frame);
  };
}

void ensure_backing_pixels(CanvasSurface& surface) {
  if (surface.bitmap) return;
  surface.bitmap = zog::draw::CanvasBitmap::create(surface.width, surface.height, surface.alpha);
}

std::optional<std::string_view> check_canvas_buffer_size(std::int64_t width, std::int64_t height,
                                                         std::uint64_t bytes_per_pixel) {
  // Sides below 1 are refused first, which also keeps a negative side from becoming a huge
  // unsigned number in the product below. At 4 bytes per pixel, 4096 × 4096 is exactly 64 MiB and
  // passes, while 8192 × 8192 passes the side test but fails on bytes.
  if (width < 1 || height < 1) return "IndexSizeError";
  if (width > kMaxCanvasSide || height > kMaxCanvasSide) return "QuotaExceededError";
  const std::uint64_t bytes = saturating_mul(
      saturating_mul(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)), bytes_per_pixel);
  if (bytes > zog::draw::CanvasBitmap::kMaxBytes) return "QuotaExceededError";
  return std::nullopt;
}

CanvasPixelsAnswer read_canvas_pixels(CanvasRealm& realm, const nlohmann::json& request) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return std::string("InvalidStateError");
  const nlohmann::json* node = request.is_object() && request.contains("node") ? &request["node"] : nullptr;
  if (node == nullptr || !node->is_string()) return std::string("TypeError");
  const std::optional<CanvasTarget> target = find_canvas(*state, node->get_ref<const std::string&>());
  if (!target) return std::string("InvalidStateError");
  const CanvasEntry& entry = *target->entry;
  CanvasSurface* surface = target->surface;
  // Tested ahead of size and budget, so a tainted canvas answers SecurityError even when a side is
  // 0.
  if (surface != nullptr && !surface->origin_clean) return std::string("SecurityError");
  // Must precede the size check, which would answer IndexSizeError for a side of 0 instead of no
  // pixels.
  if (entry.width == 0 || entry.height == 0) return std::monostate{};
  // The export may have to make a bitmap, so it is held to the gauge like other work that adds
  // pixels.
  if (retained_surface_bytes(*state) > kRetainedSurfaceBudget) return std::string("QuotaExceededError");
  if (const auto refused = check_canvas_buffer_size(entry.width, entry.height, 4)) return std::string(*refused);

  RgbaBitmap answer;
  answer.premultiplied = true;
  answer.width = entry.width;
  answer.height = entry.height;
  if (surface != nullptr) {
    ensure_backing_pixels(*surface);
    make_bitmap_backed(*state, *surface);
    if (!surface->bitmap) return std::string("QuotaExceededError");
    answer.pixels = surface->bitmap->snapshot().pixels;
    answer.origin_clean = surface->origin_clean;
  } else if (entry.mode == CanvasMode::WebGpu) {
    return std::string("InvalidStateError");
  } else {
    // A canvas that has no surface and is not WebGPU exports as transparent black: 300 × 150 gives
    // 180,000 zero bytes. The cast makes the product size_t from the start, and the size check
    // above has already bounded it.
    answer.pixels = std::make_shared<const std::vector<std::uint8_t>>(
        static_cast<std::size_t>(entry.width) * entry.height * 4, std::uint8_t{0});
  }
  if (!answer.origin_clean) return std::string("SecurityError");
  return answer;
}

}  // namespace morva::js
