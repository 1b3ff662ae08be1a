#include "morva-scene/page/tick/observer_delivery.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/layout_rect_source.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::scene {

namespace {

spdlog::logger& observer_log() { return base::logger("morva_scene::web_page_runtime::observers"); }

// A target id inside single quotes: quotes and backslashes escaped, line breaks written as escapes, so the batch
// stays one valid script whatever the id holds.
void append_quoted(std::string& out, std::string_view text) {
  out += '\'';
  for (const char c : text) {
    switch (c) {
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '\'';
}

void append_rect(std::string& out, const base::Rect& rect) {
  out += "{x:" + script_number(rect.x) + ",y:" + script_number(rect.y) + ",width:" + script_number(rect.width) +
         ",height:" + script_number(rect.height) + "}";
}

// "[{id:1,records:[...]},...]" from records already written as script text, grouped by observer.
std::string batch_text(const std::map<std::uint32_t, std::vector<std::string>>& groups) {
  std::string out = "[";
  bool first_group = true;
  for (const auto& [id, records] : groups) {
    if (!first_group) out += ',';
    first_group = false;
    out += "{id:" + std::to_string(id) + ",records:[";
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i > 0) out += ',';
      out += records[i];
    }
    out += "]}";
  }
  out += ']';
  return out;
}

void call_page(WebPageRuntime& runtime, std::string_view entry, const std::string& batch, std::string_view failure) {
  const std::string source = "if (globalThis.__morva && __morva." + std::string(entry) + ") { __morva." +
                             std::string(entry) + "(" + batch + "); }";
  if (base::Result<void> ran = js::try_eval(runtime.engine, source); !ran) {
    observer_log().warn("{} error={}", failure, ran.error().one_line());
  }
  (void)js::pump_microtasks(runtime.engine);
}

}  // namespace

std::string script_number(float value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0) return "0";
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc{}) return "0";
  return std::string(buffer, end);
}

std::optional<base::Rect> observed_content_rect(const web::ViewDocument& document, std::uint32_t node) {
  if (!document.contains(node)) return std::nullopt;
  const std::optional<web::Fragment>& fragment = web::geometry(document, node).layout_fragment;
  if (!fragment) return std::nullopt;
  return base::Rect{fragment->content_rect.x - fragment->padding_rect.x,
                      fragment->content_rect.y - fragment->padding_rect.y, fragment->content_rect.width,
                      fragment->content_rect.height};
}

Intersection intersect_with_viewport(const base::Rect& box, double viewport_width, double viewport_height,
                                     float margin) {
  const float m = margin;
  const float left = std::max(box.x, -m);
  const float top = std::max(box.y, -m);
  const float right = std::min(box.x + box.width, static_cast<float>(viewport_width) + m);
  const float bottom = std::min(box.y + box.height, static_cast<float>(viewport_height) + m);
  const float iw = std::max(0.0f, right - left);
  const float ih = std::max(0.0f, bottom - top);
  const float area = box.width * box.height;
  return Intersection{.ratio = area > 0 ? iw * ih / area : 0.0f, .rect = base::Rect{left, top, iw, ih}};
}

bool crosses_threshold(std::span<const float> thresholds, float previous, float ratio) {
  if (previous < 0) return true;
  return std::any_of(thresholds.begin(), thresholds.end(), [&](float t) {
    return t == 0 ? (ratio > 0) != (previous > 0) : (ratio >= t) != (previous >= t);
  });
}

std::uint32_t deliver_mutation_records(WebPageRuntime& runtime) {
  if (!runtime.dom_bridge) return 0;
  std::map<std::uint32_t, std::vector<js::MutationRecordEntry>> pending;
  {
    auto state = runtime.dom_bridge->observers.mutation.borrow_mut();
    js::drop_transient_registrations(*state);
    const bool any = std::any_of(state->pending.begin(), state->pending.end(),
                                 [](const auto& entry) { return !entry.second.empty(); });
    if (!any) return 0;
    pending = std::exchange(state->pending, {});
  }
  std::string batch = "[";
  std::uint32_t observers = 0;
  for (const auto& [id, records] : pending) {
    if (records.empty()) continue;
    if (observers > 0) batch += ',';
    batch += "{\"id\":" + std::to_string(id) + ",\"records\":" + js::mutation_records_json(records) + "}";
    ++observers;
  }
  batch += ']';
  call_page(runtime, "fireMutationObservers", batch, "[web-js] error firing MutationObserver callbacks");
  return observers;
}

std::uint32_t deliver_resize_observations(WebPageRuntime& runtime) {
  if (!runtime.dom_bridge) return 0;
  if (runtime.dom_bridge->observers.resize.borrow()->observations.empty()) return 0;
  {
    auto layout = runtime.dom_bridge->layout_read.borrow_mut();
    layout->force_flush = true;
    web::advance_computed_style_count();
    js::flush_layout_for_read(*layout);
  }
  std::map<std::uint32_t, std::vector<std::string>> groups;
  {
    auto state = runtime.dom_bridge->observers.resize.borrow_mut();
    const auto layout = runtime.dom_bridge->layout_read.borrow();
    std::optional<base::SharedCell<web::ViewDocument>::Ref> document;
    if (runtime.documents) document.emplace(runtime.documents->document.borrow());
    for (js::ResizeObservation& observation : state->observations) {
      const std::optional<js::NodeId> node = js::parse_node_id(observation.target);
      if (!node || !document || !js::has_layout_record(*layout, &**document, *node)) continue;
      const std::optional<base::Rect> content = observed_content_rect(**document, *node);
      if (!content) continue;
      const bool changed = std::fabs(content->width - observation.last_width) > kResizeTolerance ||
                           std::fabs(content->height - observation.last_height) > kResizeTolerance;
      if (!changed) continue;
      observation.last_width = content->width;
      observation.last_height = content->height;
      std::string record = "{target:";
      append_quoted(record, observation.target);
      record += ",contentRect:";
      append_rect(record, *content);
      record += '}';
      groups[observation.observer_id].push_back(std::move(record));
    }
  }
  if (groups.empty()) return 0;
  call_page(runtime, "fireResizeObservers", batch_text(groups), "[web-js] error firing ResizeObserver callbacks");
  return static_cast<std::uint32_t>(groups.size());
}

std::uint32_t deliver_intersection_observations(WebPageRuntime& runtime) {
  if (!runtime.dom_bridge) return 0;
  std::map<std::uint32_t, std::vector<std::string>> groups;
  {
    auto state = runtime.dom_bridge->observers.intersection.borrow_mut();
    if (state->observations.empty()) return 0;
    const auto layout = runtime.dom_bridge->layout_read.borrow();
    static const js::IntersectionOptions kDefaults{.thresholds = {0.0f}, .root_margin = 0};
    for (js::IntersectionObservation& observation : state->observations) {
      const std::optional<js::NodeId> node = js::parse_node_id(observation.target);
      if (!node) continue;
      const std::optional<js::LayoutRect> rect = js::cached_layout_rect(*layout, *node);
      if (!rect) continue;
      const auto options_at = state->options.find(observation.observer_id);
      const js::IntersectionOptions& options = options_at != state->options.end() ? options_at->second : kDefaults;
      const base::Rect box{rect->x, rect->y, rect->width, rect->height};
      const Intersection hit =
          intersect_with_viewport(box, state->viewport_width, state->viewport_height, options.root_margin);
      if (!crosses_threshold(options.thresholds, observation.last_ratio, hit.ratio)) continue;
      observation.last_intersecting = hit.ratio > 0;
      observation.last_ratio = hit.ratio;
      std::string record = "{target:";
      append_quoted(record, observation.target);
      record += ",isIntersecting:";
      record += observation.last_intersecting ? "true" : "false";
      record += ",intersectionRatio:" + script_number(hit.ratio) + ",boundingClientRect:";
      append_rect(record, box);
      record += ",intersectionRect:";
      append_rect(record, hit.rect);
      record += '}';
      groups[observation.observer_id].push_back(std::move(record));
    }
  }
  if (groups.empty()) return 0;
  call_page(runtime, "fireIntersectionObservers", batch_text(groups),
            "[web-js] error firing IntersectionObserver callbacks");
  return static_cast<std::uint32_t>(groups.size());
}

}  // namespace morva::scene
