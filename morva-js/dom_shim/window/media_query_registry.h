// The page's registry of `matchMedia` queries: each query the page asked for, parsed once, with its last result.
// The page runtime re-evaluates it when the viewport, the devices or the page's theme and motion preference
// change and tells the page which queries flipped. The pointer and hover media features' value readers live
// here too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-web/style/sheet/media_query.h"

namespace morva::js {

// What queries are evaluated against.
struct MediaFacts {
  double width = 0;  // the viewport, CSS pixels
  double height = 0;
  bool any_coarse = false;
  bool any_fine = false;
  bool any_hover = false;
  std::uint8_t hover = 0;    // of the primary device: 0 none, 1 hover
  std::uint8_t pointer = 0;  // of the primary device: 0 none, 1 coarse, 2 fine
  web::ColorScheme color_scheme = web::ColorScheme::Light;
  web::ReducedMotion reduced_motion = web::ReducedMotion::NoPreference;

  friend bool operator==(const MediaFacts&, const MediaFacts&) = default;
};

// A registered query: the page's text as given, the style engine's condition for it (the one `@media` rules
// get, so the two always agree) and its result when last evaluated.
struct MediaQueryEntry {
  std::string text;
  web::MediaCondition condition;
  std::uint32_t id = 0;
  bool matches = false;
};

struct MediaQueryRegistry {
  std::vector<MediaQueryEntry> entries;
  MediaFacts environment;
  std::uint32_t next_id = 1;
};

// Parses a matchMedia query as the style engine parses media queries (ASCII case ignored, lists, "not",
// "or", range syntax; a query it cannot read never matches), registers it under the next id with its result
// now, and gives the id, ":" and "1" or "0". Every registration gets its own id, also for a text seen before.
[[nodiscard]] std::string evaluate_media_query(MediaQueryRegistry& registry, std::string_view query);
// The environment the style engine evaluates a condition in, made of the facts.
[[nodiscard]] web::MediaEnvironment media_environment_of(const MediaFacts& facts);

// Re-evaluates every entry; the ids whose result changed, in registry order.
[[nodiscard]] std::vector<std::uint32_t> reevaluate_media_queries(MediaQueryRegistry& registry);
// New facts (a resize, a device, a theme or motion preference), then the re-evaluation.
[[nodiscard]] std::vector<std::uint32_t> set_media_facts(MediaQueryRegistry& registry, const MediaFacts& facts);
// 1 or 0, the stored result of the first entry with that id; 2 for an id never registered.
[[nodiscard]] std::uint8_t media_query_matches(const std::vector<MediaQueryEntry>& entries, std::uint32_t id);

// The facts of a viewport and a pointer device list (the first device is the primary one) with the page's
// colour scheme and motion preference.
[[nodiscard]] MediaFacts media_facts(double width, double height, const std::vector<web::PointerDevice>& devices,
                                     web::ColorScheme color_scheme = web::ColorScheme::Light,
                                     web::ReducedMotion reduced_motion = web::ReducedMotion::NoPreference);

// "fine" 2, "coarse" 1, "none" 0; exact, case-sensitive.
[[nodiscard]] std::optional<std::uint8_t> parse_pointer_value(std::string_view text);
// "hover" 1, "none" 0.
[[nodiscard]] std::optional<std::uint8_t> parse_hover_value(std::string_view text);

struct PointerSummary {
  bool any_hover = false;
  bool any_coarse = false;
  bool any_fine = false;
  friend bool operator==(const PointerSummary&, const PointerSummary&) = default;
};
[[nodiscard]] PointerSummary pointer_device_summary(const std::vector<web::PointerDevice>& devices);

}  // namespace morva::js
