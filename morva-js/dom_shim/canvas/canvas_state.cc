#include "morva-js/dom_shim/canvas/canvas_state.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace morva::js {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMaxCanvasSide = 8192;

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kMaxU64 / a) return kMaxU64;
  return a * b;
}

}  // namespace

void clear_surface(CanvasSurface& surface) {
  surface.commands.clear();
  surface.bitmap.reset();
  surface.identity = std::make_shared<const CanvasSurfaceIdentity>();
  surface.clear_pending = true;
  surface.bitmap_backed = false;
  surface.upload_pending = false;
  surface.origin_clean = true;
}

CanvasRealmState* canvas_state(CanvasRealm& realm) {
  if (realm.disposed) return nullptr;
  if (!realm.state) realm.state = std::make_shared<CanvasRealmState>();
  return realm.state.get();
}

const CanvasRealmState* canvas_state(const CanvasRealm& realm) {
  static const CanvasRealmState kEmpty;
  if (realm.disposed) return nullptr;
  return realm.state ? realm.state.get() : &kEmpty;
}

void attach_canvas_document(CanvasRealm& realm, base::SharedCell<web::ViewDocument> document) {
  if (CanvasRealmState* state = canvas_state(realm)) state->document = std::move(document);
}

void attach_canvas_change_hook(CanvasRealm& realm, std::function<void(std::string_view node)> hook) {
  if (CanvasRealmState* state = canvas_state(realm)) state->change_hook = std::move(hook);
}

std::uint64_t retained_surface_bytes(const CanvasRealmState& state) {
  std::uint64_t total = 0;
  for (const auto& [id, surface] : state.surfaces) {
    const std::uint64_t bytes =
        saturating_mul(saturating_mul(surface.width, surface.height), kSurfaceBytesPerPixel);
    total = bytes > kMaxU64 - total ? kMaxU64 : total + bytes;
  }
  return total;
}

void ensure_backing_pixels(CanvasSurface& surface) {
  if (surface.bitmap) return;
  surface.bitmap = zog::draw::CanvasBitmap::create(surface.width, surface.height, surface.alpha);
}

std::optional<std::string_view> check_canvas_buffer_size(std::int64_t width, std::int64_t height,
                                                         std::uint64_t bytes_per_pixel) {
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
  const auto entry_at = state->entries.find(node->get_ref<const std::string&>());
  if (entry_at == state->entries.end()) return std::string("InvalidStateError");
  const CanvasEntry& entry = entry_at->second;
  const auto surface_at = state->surfaces.find(entry.canvas_id);
  CanvasSurface* surface = surface_at == state->surfaces.end() ? nullptr : &surface_at->second;
  if (surface != nullptr && !surface->origin_clean) return std::string("SecurityError");
  if (entry.width == 0 || entry.height == 0) return std::monostate{};
  if (retained_surface_bytes(*state) > kRetainedSurfaceBudget) return std::string("QuotaExceededError");
  if (const auto refused = check_canvas_buffer_size(entry.width, entry.height, 4)) return std::string(*refused);

  RgbaBitmap answer;
  answer.premultiplied = true;
  answer.width = entry.width;
  answer.height = entry.height;
  if (surface != nullptr) {
    ensure_backing_pixels(*surface);
    surface->bitmap_backed = true;
    surface->commands.clear();
    if (!surface->bitmap) return std::string("QuotaExceededError");
    answer.pixels = surface->bitmap->snapshot().pixels;
    answer.origin_clean = surface->origin_clean;
  } else if (entry.mode == CanvasMode::WebGpu) {
    return std::string("InvalidStateError");
  } else {
    answer.pixels = std::make_shared<const std::vector<std::uint8_t>>(
        static_cast<std::size_t>(entry.width) * entry.height * 4, std::uint8_t{0});
  }
  if (!answer.origin_clean) return std::string("SecurityError");
  return answer;
}

}  // namespace morva::js
