/*
 * Keeps the page's matchMedia queries with their last results and works out which of them flip
 * when the environment changes. The facts stored in the registry are the shared input:
 * registration evaluates a new query against them, and set_media_facts replaces them before
 * re-evaluating the entries. media_facts builds such facts from a viewport and a device list, and
 * media_environment_of translates them into the style engine's types for an evaluation.
 */
#include "morva-js/dom_shim/window/media_query_registry.h"

#include <fmt/format.h>

namespace morva::js {

web::MediaEnvironment media_environment_of(const MediaFacts& facts) {
  // The sizes are cast because a braced initialiser rejects an implicit narrowing from double to
  // float. An unknown pointer or hover code, such as 3, becomes None.
  return web::MediaEnvironment{
      .viewport_width = static_cast<float>(facts.width),
      .viewport_height = static_cast<float>(facts.height),
      .any_pointer_coarse = facts.any_coarse,
      .any_pointer_fine = facts.any_fine,
      .any_hover = facts.any_hover,
      .hover = facts.hover == 1 ? web::HoverCapability::Hover : web::HoverCapability::None,
      .pointer = facts.pointer == 2   ? web::PointerAccuracy::Fine
                 : facts.pointer == 1 ? web::PointerAccuracy::Coarse
                                      : web::PointerAccuracy::None,
      .color_scheme = facts.color_scheme,
      .reduced_motion = facts.reduced_motion,
  };
}

std::string evaluate_media_query(MediaQueryRegistry& registry, std::string_view query) {
  MediaQueryEntry entry{.text = std::string(query), .condition = web::parse_media_query_list(query),
                        .id = registry.next_id++};
  entry.matches = entry.condition.evaluate(media_environment_of(registry.environment));
  // A first query that matches answers "1:1", and a second that does not answers "2:0".
  std::string answer = fmt::format("{}:{}", entry.id, entry.matches ? '1' : '0');
  registry.entries.push_back(std::move(entry));
  return answer;
}

std::vector<std::uint32_t> reevaluate_media_queries(MediaQueryRegistry& registry) {
  std::vector<std::uint32_t> changed;
  const web::MediaEnvironment environment = media_environment_of(registry.environment);
  for (MediaQueryEntry& entry : registry.entries) {
    const bool now = entry.condition.evaluate(environment);
    // The stored result is updated together with the report, so a second run with the same facts
    // returns an empty list.
    if (now != entry.matches) {
      entry.matches = now;
      changed.push_back(entry.id);
    }
  }
  return changed;
}

std::vector<std::uint32_t> set_media_facts(MediaQueryRegistry& registry, const MediaFacts& facts) {
  // The facts must be stored first, because the re-evaluation reads them from the registry.
  registry.environment = facts;
  return reevaluate_media_queries(registry);
}

std::uint8_t media_query_matches(const std::vector<MediaQueryEntry>& entries, std::uint32_t id) {
  for (const MediaQueryEntry& entry : entries) {
    if (entry.id == id) return entry.matches ? 1 : 0;
  }
  return 2;
}

MediaFacts media_facts(double width, double height, const std::vector<web::PointerDevice>& devices,
                       web::ColorScheme color_scheme, web::ReducedMotion reduced_motion) {
  const PointerSummary summary = pointer_device_summary(devices);
  MediaFacts facts{.width = width,
                   .height = height,
                   .any_coarse = summary.any_coarse,
                   .any_fine = summary.any_fine,
                   .any_hover = summary.any_hover,
                   .color_scheme = color_scheme,
                   .reduced_motion = reduced_motion};
  // With no device the two codes keep their default 0, none. The casts hold only while the style
  // engine's enums number their values as MediaFacts does: hover 1, coarse 1, fine 2.
  if (!devices.empty()) {
    facts.hover = static_cast<std::uint8_t>(devices.front().hover);
    facts.pointer = static_cast<std::uint8_t>(devices.front().pointer);
  }
  return facts;
}

std::optional<std::uint8_t> parse_pointer_value(std::string_view text) {
  if (text == "fine") return 2;
  if (text == "coarse") return 1;
  if (text == "none") return 0;
  return std::nullopt;
}

std::optional<std::uint8_t> parse_hover_value(std::string_view text) {
  if (text == "hover") return 1;
  if (text == "none") return 0;
  return std::nullopt;
}

PointerSummary pointer_device_summary(const std::vector<web::PointerDevice>& devices) {
  PointerSummary summary;
  for (const web::PointerDevice& device : devices) {
    // Each flag is an "or" over the whole list, so a touch screen and a mouse together give both
    // any_coarse and any_fine in either order.
    summary.any_hover = summary.any_hover || device.hover == web::HoverCapability::Hover;
    summary.any_coarse = summary.any_coarse || device.pointer == web::PointerAccuracy::Coarse;
    summary.any_fine = summary.any_fine || device.pointer == web::PointerAccuracy::Fine;
  }
  return summary;
}

}  // namespace morva::js
