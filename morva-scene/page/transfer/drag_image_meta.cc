/*
 * Works out which picture follows the pointer during a page drag and where it is drawn. A
 * generated script returns one bar-separated line, which is split by position and parsed into
 * numbers; the query then settles on a node, a rectangle and offsets, taking them from the page's
 * answer when it names a node and from the session otherwise. Placement reads the resulting meta
 * together with the session's pointer, and the page-image flag decides which of its fields count.
 */
#include "morva-scene/page/transfer/drag_image_meta.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-web/util/numbers.h"

namespace morva::scene {
namespace {

// The fallback size of a drag image whose rectangle has no positive width or height.
constexpr float kFallbackWidth = 24.0f;
constexpr float kFallbackHeight = 18.0f;

std::optional<float> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one finite number: "12" passes, while "12px" stops early and gives
  // none.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<std::string_view> split_bar(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find('|', at);
    // Empty fields are kept so positions hold: "7||3" gives "7", "", "3". Even an empty text
    // yields one part, so the first element exists for callers.
    parts.push_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

}  // namespace

std::string drag_image_meta_script(std::string_view store_id) {
  return "(function(D){if(!D||typeof D.getDragImageMeta!=='function')return '';var m=D.getDragImageMeta(" +
         nlohmann::json(std::string(store_id)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         ");if(!m||m.nodeId===undefined||m.nodeId===null)return '';var r=m.rect||{};"
         "function n(v){v=Number(v);return isFinite(v)?String(v):'';}"
         "return [String(m.nodeId),n(m.x),n(m.y),n(r.x),n(r.y),n(r.width),n(r.height)].join('|');})"
         "(globalThis.__morva_dom)";
}

std::optional<DragImageMeta> query_drag_image_meta(const DragSession* session,
                                                   std::optional<std::pair<float, float>> start, const PageEval& eval,
                                                   const NodeRectLookup& rect) {
  if (session == nullptr || session->external) return std::nullopt;
  std::optional<std::string> answer = eval ? eval(drag_image_meta_script(session->drag_id)) : std::nullopt;
  std::string node_text = session->source;
  std::optional<base::Rect> image_rect;
  std::pair<float, float> offsets{session->pointer_x, session->pointer_y};
  bool page_image = false;
  if (answer && !answer->empty()) {
    const std::vector<std::string_view> parts = split_bar(*answer);
    std::array<std::optional<float>, 6> numbers{};
    // Part 0 is the node id, so number i comes from part i + 1; fields absent from a short answer
    // stay empty.
    for (std::size_t i = 0; i < numbers.size() && i + 1 < parts.size(); ++i) numbers[i] = parse_number(parts[i + 1]);
    if (!parts[0].empty()) {
      page_image = true;
      node_text = std::string(parts[0]);
      const auto& [ox, oy, rx, ry, rw, rh] = numbers;
      // The page's rectangle is used only when all six numbers parsed and both sides are positive;
      // otherwise the node's laid-out rectangle stands in.
      if (rx && ry && rw && rh && ox && oy && *rw > 0 && *rh > 0) {
        image_rect = base::Rect{*rx, *ry, *rw, *rh};
      } else {
        image_rect = rect ? rect(node_text) : std::nullopt;
        if (!image_rect) return std::nullopt;
      }
      offsets = {ox.value_or(0.0f), oy.value_or(0.0f)};
    }
  }
  if (!page_image) {
    image_rect = session->source_rect;
    if (!image_rect && rect) image_rect = rect(session->source);
    if (!image_rect) return std::nullopt;
  }
  const std::optional<web::NodeId> node = web::parse_u32(node_text);
  if (!node) return std::nullopt;
  DragImageMeta meta;
  meta.node = *node;
  meta.x = image_rect->x;
  meta.y = image_rect->y;
  meta.width = image_rect->width > 0 ? image_rect->width : kFallbackWidth;
  meta.height = image_rect->height > 0 ? image_rect->height : kFallbackHeight;
  meta.offset_x = offsets.first;
  meta.offset_y = offsets.second;
  const std::pair<float, float> from = start.value_or(std::pair{session->pointer_x, session->pointer_y});
  // Without a page image the offsets are the current pointer, so this is the movement negated:
  // start 10, pointer 30 gives -20, and subtracting it in the placement shifts the ghost by +20.
  meta.hotspot_x = from.first - meta.offset_x;
  meta.hotspot_y = from.second - meta.offset_y;
  meta.page_image = page_image;
  return meta;
}

base::Rect drag_ghost_placement(const DragImageMeta& meta, const DragSession& session, float scroll_x,
                                float scroll_y) {
  if (meta.page_image) {
    return {session.pointer_x - meta.offset_x, session.pointer_y - meta.offset_y, meta.width, meta.height};
  }
  return {meta.x - meta.hotspot_x - scroll_x, meta.y - meta.hotspot_y - scroll_y, meta.width, meta.height};
}

}  // namespace morva::scene
