#include "morva-js/dom_shim/canvas/canvas_context_natives.h"

#include <nlohmann/json.hpp>

#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "morva-base/log.h"
#include "morva-js/dom_shim/canvas/canvas_rect_request.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/engine/v8/native.h"
#include "morva-web/dom/form_controls/descriptors.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/view_document.h"
#include "zog-draw/canvas2d/raster/pixels.h"

namespace morva::js {

namespace {

constexpr std::uint32_t kDefaultWidth = 300;
constexpr std::uint32_t kDefaultHeight = 150;
constexpr std::size_t kMaxDiagnosticIdLength = 64;
constexpr std::uint32_t kCrowdedFromStep = 4;

// One counter for the whole process, so that canvas ids stay unique across page engines.
std::atomic<std::uint64_t> last_canvas_id{0};

struct CanvasSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The element's attribute size, when the node is a canvas element of the live document.
std::optional<CanvasSize> canvas_element_size(const CanvasRealmState& state, std::string_view node) {
  if (!state.document) return std::nullopt;
  const std::optional<NodeId> id = parse_node_id(node);
  if (!id) return std::nullopt;
  const auto document = state.document->borrow();
  const std::optional<std::string_view> tag = document->tag_name(*id);
  if (tag != "canvas") return std::nullopt;
  const std::optional<std::string> width = document->attribute(*id, "width");
  const std::optional<std::string> height = document->attribute(*id, "height");
  return CanvasSize{web::parse_non_negative_integer(width, kDefaultWidth),
                    web::parse_non_negative_integer(height, kDefaultHeight)};
}

// The entry of the node brought up to date with the element's size: a new one for a node seen the first time,
// else the revision moved by the generation (when both syncs have one) or by a change of size, and a "resize"
// without a generation always moving it, since the write it follows cleared the canvas. A surface of another
// revision is cleared and takes the entry's size. A new entry or a moved revision moves the size write count, which
// the context script watches in place of asking for the serial.
CanvasEntry& sync_canvas_entry(CanvasRealmState& state, std::string_view node, CanvasSize size, bool resize,
                               std::optional<std::uint64_t> generation) {
  auto at = state.entries.find(node);
  if (at == state.entries.end()) {
    CanvasEntry entry{.canvas_id = last_canvas_id.fetch_add(1) + 1, .width = size.width, .height = size.height};
    entry.generation_known = generation.has_value();
    entry.generation = generation.value_or(0);
    web::advance_size_write_count();
    return state.entries.emplace(std::string(node), entry).first->second;
  }
  CanvasEntry& entry = at->second;
  const std::uint64_t revision_before = entry.revision;
  const bool same_size = entry.width == size.width && entry.height == size.height;
  if (entry.generation_known && generation && *generation > entry.generation) {
    entry.revision += *generation - entry.generation;
    entry.width = size.width;
    entry.height = size.height;
  } else if ((generation || !resize) && same_size) {
  } else {
    ++entry.revision;
    entry.width = size.width;
    entry.height = size.height;
  }
  if (entry.revision != revision_before) web::advance_size_write_count();
  entry.generation_known = generation.has_value();
  entry.generation = generation.value_or(0);
  if (const auto surface_at = state.surfaces.find(entry.canvas_id); surface_at != state.surfaces.end()) {
    CanvasSurface& surface = surface_at->second;
    if (surface.revision != entry.revision) {
      surface.revision = entry.revision;
      resize_surface(state, surface, entry.width, entry.height);
      clear_surface(state, surface);
    }
  }
  return entry;
}

std::string_view mode_name(CanvasMode mode) {
  switch (mode) {
    case CanvasMode::None: return "none";
    case CanvasMode::WebGpu: return "webgpu";
    case CanvasMode::TwoD: return "2d";
  }
  return "none";
}

std::string_view diagnostic_code(std::string_view context_id) {
  if (context_id == "webgl" || context_id == "experimental-webgl") return "canvas-webgl-unsupported";
  if (context_id == "webgl2") return "canvas-webgl2-unsupported";
  if (context_id == "bitmaprenderer") return "canvas-bitmaprenderer-unsupported";
  return "canvas-context-unsupported";
}

void append_uint(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, written.ptr);
}

// Written by hand: the script asks for it on every use of a context.
std::string state_json(const CanvasEntry& entry, bool selected, std::optional<std::string_view> diagnostic) {
  std::string out = "{\"id\":\"";
  append_uint(out, entry.canvas_id);
  out += "\",\"width\":";
  append_uint(out, entry.width);
  out += ",\"height\":";
  append_uint(out, entry.height);
  out += ",\"revision\":";
  append_uint(out, entry.revision);
  out += ",\"mode\":\"";
  out += mode_name(entry.mode);
  out += selected ? "\",\"selected\":true" : "\",\"selected\":false";
  out += ",\"diagnostic\":";
  if (diagnostic) {
    out += '"';
    out += *diagnostic;
    out += '"';
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

// The node's entry, and its surface when it has one, for the 2D actions; none when the realm is disposed or the
// canvas is not in 2D mode.
struct TwoDTarget {
  CanvasRealmState* state = nullptr;
  CanvasEntry* entry = nullptr;
};

std::optional<TwoDTarget> two_d_target(CanvasRealm& realm, std::string_view node) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return std::nullopt;
  const auto at = state->entries.find(node);
  if (at == state->entries.end() || at->second.mode != CanvasMode::TwoD) return std::nullopt;
  return TwoDTarget{state, &at->second};
}

// Whether one more surface of `bytes` fits under the count and the budget.
bool surface_fits(const CanvasRealmState& state, std::uint64_t bytes) {
  if (state.surfaces.size() >= kMaxSurfaces) return false;
  const std::uint64_t retained = retained_surface_bytes(state);
  return retained <= kRetainedSurfaceBudget && bytes <= kRetainedSurfaceBudget - retained;
}

std::string init_2d(CanvasRealmState& state, CanvasEntry& entry, std::string_view node, std::string_view json) {
  if (state.surfaces.contains(entry.canvas_id)) return {};
  // Both sides are below 2^32, so the product by 24 fits.
  const std::uint64_t bytes = static_cast<std::uint64_t>(entry.width) * entry.height * kSurfaceBytesPerPixel;
  // Canvases script let go of are forgotten only when room is short, so that no other call walks the surfaces.
  if (!surface_fits(state, bytes) && (sweep_released_canvases(state) == 0 || !surface_fits(state, bytes))) {
    return "QuotaExceededError";
  }
  CanvasSurface surface{.revision = entry.revision, .width = entry.width, .height = entry.height};
  const base::json::Json options = base::json::Json::parse(json, nullptr, false);
  if (options.is_object()) {
    if (const auto alpha = options.find("alpha"); alpha != options.end() && alpha->is_boolean()) {
      surface.alpha = alpha->get<bool>();
    }
  }
  // The pixels are made with the context, which is made to be drawn on, rather than by its first draw.
  ensure_backing_pixels(add_surface(state, entry.canvas_id, std::move(surface)));
  state.changed(node);
  // Past half the count or the budget, each further eighth is answered once as crowded: the caller then has the
  // element objects of removed nodes let go and a collection made after the task, so that the canvases script no
  // longer holds are freed, and swept, before the room runs out.
  const std::uint32_t step = crowding_step(state);
  if (step >= kCrowdedFromStep && step > state.crowding_answered) {
    state.crowding_answered = step;
    return std::string(kCrowded);
  }
  return {};
}

// The rectangle as a closed path in canvas space: its corners mapped through the transform. One draw is kept and
// written over for every rectangle, so that a page's thousands of rectangles allocate no path each.
const zog::draw::canvas2d::Draw& rect_draw(const CanvasRectRequest& request) {
  namespace c2d = zog::draw::canvas2d;
  thread_local c2d::Draw draw = [] {
    c2d::Draw made;
    made.path = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {4}};
    made.rule = "nonzero";
    return made;
  }();
  const auto& m = request.transform;
  const auto corner = [&m](c2d::PathCommand& command, double x, double y) {
    command[1] = m[0] * x + m[2] * y + m[4];
    command[2] = m[1] * x + m[3] * y + m[5];
  };
  const auto [x, y, w, h] = request.rect;
  corner(draw.path[0], x, y);
  corner(draw.path[1], x + w, y);
  corner(draw.path[2], x + w, y + h);
  corner(draw.path[3], x, y + h);
  draw.transform = request.transform;
  draw.paint.color = request.color;
  draw.clear = request.clear;
  if (request.stroke > 0) {
    draw.stroke = c2d::StrokeStyle{.width = request.stroke, .cap = "butt", .join = "miter"};
  } else {
    draw.stroke.reset();
  }
  return draw;
}

// The rows a rectangle draw can change: its corners through the transform, grown by half the stroke and a pixel
// for anti-aliasing, clamped to the surface; every row when that does not compute.
std::pair<std::uint32_t, std::uint32_t> rect_rows(const CanvasRectRequest& request, std::uint32_t height) {
  const auto& [x, y, w, h] = request.rect;
  const auto& m = request.transform;
  const double grow = request.stroke / 2 + 1;
  double top = std::numeric_limits<double>::infinity();
  double bottom = -top;
  const std::array<std::pair<double, double>, 4> corners{{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
  for (const auto& [cx, cy] : corners) {
    const double device_y = m[1] * cx + m[3] * cy + m[5];
    top = std::min(top, device_y - grow);
    bottom = std::max(bottom, device_y + grow);
  }
  return rows_reaching(top, bottom, height);
}

std::string draw_2d(CanvasRealmState& state, CanvasEntry& entry, std::string_view node,
                    const std::optional<CanvasRectRequest>& request) {
  if (retained_surface_bytes(state) > kRetainedSurfaceBudget) return "QuotaExceededError";
  const bool queue_full = state.queued_rects >= kMaxQueuedRects;
  if (!request) return "TypeError";
  const auto at = state.surfaces.find(entry.canvas_id);
  if (at == state.surfaces.end()) return "InvalidStateError";
  CanvasSurface& surface = at->second;
  if (entry.width == 0 || entry.height == 0) {
    state.changed(node);
    return {};
  }
  // The queues drain only in a window frame; a page that draws no frames (hidden, or run headless) would refuse
  // every rectangle past the cap. Its bitmap already holds every queued rectangle, so it takes over the picture.
  if (queue_full) make_bitmap_backed(state, surface);
  ensure_backing_pixels(surface);
  const bool whole_clear = request->clear && request->transform == zog::draw::canvas2d::kIdentity &&
                           request->rect == std::array<double, 4>{0, 0, static_cast<double>(surface.width),
                                                                  static_cast<double>(surface.height)};
  if (surface.bitmap) {
    if (whole_clear) {
      std::fill(surface.bitmap->pixels.begin(), surface.bitmap->pixels.end(), std::uint8_t{0});
      if (!surface.alpha) {
        for (std::size_t i = 3; i < surface.bitmap->pixels.size(); i += 4) surface.bitmap->pixels[i] = 255;
      }
    } else {
      zog::draw::canvas2d::raster_canvas_draw(*surface.bitmap, rect_draw(*request), {});
    }
  }
  const auto [first_row, end_row] = whole_clear ? std::pair{0u, surface.height} : rect_rows(*request, surface.height);
  mark_rows_changed(surface, first_row, end_row);
  if (!surface.bitmap_backed) {
    queue_rect(state, surface, zog::draw::CanvasRectDraw{.x = request->rect[0],
                                                         .y = request->rect[1],
                                                         .w = request->rect[2],
                                                         .h = request->rect[3],
                                                         .transform = request->transform,
                                                         .color = request->color,
                                                         .line_width = request->stroke,
                                                         .clip = request->clear});
  }
  state.changed(node);
  return {};
}

}  // namespace

CanvasEntry* sync_canvas_element(CanvasRealmState& state, std::string_view node) {
  const std::optional<CanvasSize> size = canvas_element_size(state, node);
  if (!size) return nullptr;
  return &sync_canvas_entry(state, node, *size, false, std::nullopt);
}

std::string canvas_state_answer(CanvasRealm& realm, std::string_view node, std::string_view action,
                                std::string_view context_id) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return "null";
  const std::optional<CanvasSize> size = canvas_element_size(*state, node);
  if (!size) return "null";
  CanvasEntry& entry = sync_canvas_entry(*state, node, *size, action == "resize", std::nullopt);
  if (action != "select") return state_json(entry, false, std::nullopt);

  if (state->context_policy) {
    if (std::optional<std::string> refusal = state->context_policy(context_id)) {
      base::json::Json answer = base::json::Json::object();
      answer["policyError"] = std::move(*refusal);
      return base::json::to_text(answer);
    }
  }
  const std::optional<CanvasMode> requested = context_id == "webgpu" ? std::optional(CanvasMode::WebGpu)
                                              : context_id == "2d"   ? std::optional(CanvasMode::TwoD)
                                                                     : std::nullopt;
  if (entry.mode != CanvasMode::None) {
    const bool same = requested == entry.mode;
    if (same) return state_json(entry, true, std::nullopt);
    return state_json(entry, false, std::nullopt);
  }
  if (requested) {
    entry.mode = *requested;
    web::advance_size_write_count();
    return state_json(entry, true, std::nullopt);
  }
  const std::string_view code = diagnostic_code(context_id);
  if (!state->reported_diagnostics.emplace(entry.canvas_id, std::string(code)).second) {
    return state_json(entry, false, std::nullopt);
  }
  state->diagnostics.push_back(CanvasContextDiagnostic{
      .context_id = std::string(context_id.substr(0, kMaxDiagnosticIdLength)),
      .code = std::string(code),
      .canvas_id = entry.canvas_id,
  });
  base::logger("morva_js::canvas").warn("Unsupported canvas context; returning null");
  return state_json(entry, false, code);
}

double canvas_state_serial(CanvasRealm& realm, std::string_view node) {
  CanvasRealmState* state = canvas_state(realm);
  if (state == nullptr) return -1;
  const std::optional<CanvasSize> size = canvas_element_size(*state, node);
  if (!size) return -1;
  const CanvasEntry& entry = sync_canvas_entry(*state, node, *size, false, std::nullopt);
  // A size change always moves the revision, so the revision and the mode say when the snapshot changed.
  constexpr double kModes = 3;
  return static_cast<double>(entry.revision) * kModes + static_cast<double>(entry.mode);
}

std::string canvas_2d_answer(CanvasRealm& realm, std::string_view node, std::string_view action,
                             std::string_view json, const std::optional<std::vector<double>>& numbers) {
  const std::optional<TwoDTarget> target = two_d_target(realm, node);
  if (!target) return "InvalidStateError";
  CanvasRealmState& state = *target->state;
  CanvasEntry& entry = *target->entry;
  if (action == "init") {
    std::string refused = init_2d(state, entry, node, json);
    // A failed init leaves no trace, so that a later getContext may select again.
    if (!refused.empty() && !state.surfaces.contains(entry.canvas_id)) {
      entry.mode = CanvasMode::None;
      web::advance_size_write_count();
    }
    return refused;
  }
  if (action == "reset") {
    if (const auto at = state.surfaces.find(entry.canvas_id); at != state.surfaces.end()) clear_surface(state, at->second);
    state.changed(node);
    return {};
  }
  if (action == "draw") {
    return draw_2d(state, entry, node, numbers ? read_canvas_rect_numbers(*numbers) : read_canvas_rect_request(json));
  }
  return "TypeError";
}

std::string canvas_2d_draw_rect(CanvasRealm& realm, std::string_view node, const CanvasRectRequest& request) {
  const std::optional<TwoDTarget> target = two_d_target(realm, node);
  if (!target) return "InvalidStateError";
  return draw_2d(*target->state, *target->entry, node, request);
}

base::Result<void> install_canvas_state_native(EngineRealm& realm, const CanvasRealmHandle& canvas) {
  return register_global_fn(realm, "__morva_canvasState",
                            [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
                              const std::string node = native_arg_string(args, 0);
                              const std::string action = native_arg_string(args, 1);
                              if (action == "serial") {
                                return ScriptValue::number(canvas_state_serial(*canvas.borrow_mut(), node));
                              }
                              const std::string context_id = native_arg_string(args, 2);
                              return ScriptValue::string(
                                  canvas_state_answer(*canvas.borrow_mut(), node, action, context_id));
                            });
}

base::Result<void> install_canvas_size_watch_native(EngineRealm& realm, const CanvasRealmHandle& canvas) {
  return register_global_fn(realm, "__morva_canvasSizeWatch",
                            [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
                              {
                                auto held = canvas.borrow_mut();
                                if (held->disposed || held->size_watch_handed) return ScriptValue::null();
                                held->size_watch_handed = true;
                              }
                              // The script side only reads them; the counts are written by native code alone.
                              auto& counts = const_cast<web::WatchedWriteCounts&>(web::watched_write_counts());
                              return native_array_buffer_over(args, static_cast<void*>(&counts), sizeof counts);
                            });
}

base::Result<void> install_canvas_2d_native(EngineRealm& realm, const CanvasRealmHandle& canvas) {
  return register_global_fn(realm, "__morva_canvas2d", [canvas](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string node = native_arg_string(args, 0);
    const std::string action = native_arg_string(args, 1);
    const std::string json = native_arg_string(args, 2);
    std::string answer = canvas_2d_answer(*canvas.borrow_mut(), node, action, json, native_arg_f64s(args, 3));
    if (answer == kCrowded) request_collection(args.realm());
    return ScriptValue::string(std::move(answer));
  });
}

}  // namespace morva::js
