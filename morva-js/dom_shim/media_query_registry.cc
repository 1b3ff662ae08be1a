/*
 * Parses media queries into small trees and evaluates them against the registry's current facts
 * about viewport, pointers and preferences. Simple queries joined by "and" are handled here;
 * lists, negations and alternatives, and the theme and motion features, go to the style engine's
 * parser as Condition nodes. A registered query keeps its last result, so a change of facts can
 * report just the ids whose answer flipped. Parsing expects lower-case text, which
 * evaluate_media_query provides.
 */
#include "morva-js/dom_shim/media_query_registry.h"

#include <fmt/format.h>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/shim_stylesheet.h"

namespace morva::js {

namespace {

using Kind = ShimMediaQuery::Kind;

ShimMediaQuery leaf(Kind kind) {
  ShimMediaQuery query;
  query.kind = kind;
  return query;
}

// An unsupported part evaluates to false, so it makes the whole "and" chain false instead of being
// ignored. The text is kept in the feature member.
ShimMediaQuery unsupported(std::string_view feature) {
  ShimMediaQuery query = leaf(Kind::Unsupported);
  query.feature = std::string(feature);
  return query;
}

// Only lengths that parse_px_length accepts become comparisons: "600px" stores 600, while "40em"
// makes the part unsupported.
ShimMediaQuery length_query(Kind kind, std::string_view feature, std::string_view value) {
  const auto px = parse_px_length(value);
  if (!px) return unsupported(feature);
  ShimMediaQuery query = leaf(kind);
  query.value = *px;
  return query;
}

ShimMediaQuery level_query(Kind kind, std::string_view feature, std::optional<std::uint8_t> level) {
  if (!level) return unsupported(feature);
  ShimMediaQuery query = leaf(kind);
  query.level = *level;
  return query;
}

ShimMediaQuery condition_query(std::string_view text) {
  ShimMediaQuery query = leaf(Kind::Condition);
  query.condition = web::parse_media_query_list(text);
  return query;
}

// One "(name: value)" feature.
ShimMediaQuery feature_query(std::string_view part) {
  // Strips the outer parentheses without checking them; the caller passes only parts of at least
  // two characters that begin and end with one.
  const std::string_view inner = base::trim_white_space(part.substr(1, part.size() - 2));
  // Without a colon the whole inner text is the name and the value is empty, so "(min-width)" ends
  // up unsupported.
  const std::size_t colon = inner.find(':');
  const std::string_view name = base::trim_white_space(inner.substr(0, colon));
  const std::string_view value =
      colon == std::string_view::npos ? std::string_view() : base::trim_white_space(inner.substr(colon + 1));
  if (name == "min-width") return length_query(Kind::MinWidth, inner, value);
  if (name == "max-width") return length_query(Kind::MaxWidth, inner, value);
  if (name == "min-height") return length_query(Kind::MinHeight, inner, value);
  if (name == "max-height") return length_query(Kind::MaxHeight, inner, value);
  if (name == "pointer") return level_query(Kind::Pointer, inner, parse_pointer_value(value));
  if (name == "any-pointer") return level_query(Kind::AnyPointer, inner, parse_pointer_value(value));
  if (name == "hover") return level_query(Kind::Hover, inner, parse_hover_value(value));
  if (name == "any-hover") return level_query(Kind::AnyHover, inner, parse_hover_value(value));
  // The page's theme and motion preference are facts of the registry, evaluated as the style engine does.
  if (name == "prefers-color-scheme" || name == "prefers-reduced-motion") return condition_query(part);
  return unsupported(inner);
}

// An And node always has exactly these two operands, and evaluate indexes them without a size
// check.
ShimMediaQuery both(ShimMediaQuery left, ShimMediaQuery right) {
  ShimMediaQuery query = leaf(Kind::And);
  query.operands.push_back(std::move(left));
  query.operands.push_back(std::move(right));
  return query;
}

// Splits at " and " outside parentheses.
std::vector<std::string_view> and_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    // The depth never drops below zero, so a stray closing parenthesis does not stop later splits.
    if (text[i] == ')' && depth > 0) --depth;
    if (depth == 0 && text.substr(i).starts_with(" and ")) {
      parts.push_back(base::trim_white_space(text.substr(start, i - start)));
      // Steps past the five characters of " and ". In "screen and (min-width: 600px)" the match is
      // at 6, so the next part starts at 11; i goes to 10 and the loop's increment brings it to
      // 11.
      start = i + 5;
      i += 4;
    }
  }
  // The rest is added even when empty, so the list has at least one part and an empty query gives
  // a single empty one.
  parts.push_back(base::trim_white_space(text.substr(start)));
  return parts;
}

// A plain text search that also looks inside parentheses. One hit sends the whole query to the
// engine's parser, not just the part where it was found.
bool needs_engine_grammar(std::string_view text) {
  return text.find(',') != std::string_view::npos || text.find(" or ") != std::string_view::npos ||
         text.starts_with("not ") || text.starts_with("not(") || text.find(" not ") != std::string_view::npos ||
         text.find("(not") != std::string_view::npos;
}

}  // namespace

bool ShimMediaQuery::evaluate(const MediaFacts& facts) const {
  switch (kind) {
    case Kind::MinWidth:
      // Both width bounds include the limit: at a width of 600, min-width 600px and max-width
      // 600px match together.
      return facts.width >= value;
    case Kind::MaxWidth:
      return value >= facts.width;
    case Kind::MinHeight:
      return facts.height >= value;
    case Kind::MaxHeight:
      return value >= facts.height;
    case Kind::Pointer:
      // Compares with the primary pointer by equality, so a fine pointer (2) does not satisfy
      // "coarse" (1).
      return level == facts.pointer;
    case Kind::Hover:
      return level == facts.hover;
    case Kind::AnyPointer:
      // "none" holds only when no device is coarse or fine. With a touch screen and a mouse
      // present, both "coarse" and "fine" hold.
      if (level == 0) return !facts.any_coarse && !facts.any_fine;
      return level == 1 ? facts.any_coarse : facts.any_fine;
    case Kind::AnyHover:
      return (level == 1) == facts.any_hover;
    case Kind::And:
      return operands[0].evaluate(facts) && operands[1].evaluate(facts);
    case Kind::Condition: {
      // Translates the numeric levels into the engine's own enums, so a Condition node sees the
      // same facts as the nodes evaluated here.
      const web::MediaEnvironment environment{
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
      return condition.evaluate(environment);
    }
    case Kind::Always:
      return true;
    case Kind::Unsupported:
      return false;
  }
  return false;
}

ShimMediaQuery parse_shim_media_query(std::string_view lower_query) {
  std::string_view text = base::trim_white_space(lower_query);
  if (needs_engine_grammar(text)) return condition_query(text);
  // "only" changes nothing in the result and is dropped: "only screen" is read as "screen".
  if (text.starts_with("only ")) text = base::trim_white_space(text.substr(5));
  std::optional<ShimMediaQuery> result;
  for (std::string_view part : and_parts(text)) {
    ShimMediaQuery one;
    // An empty part counts as always true, so an empty query matches.
    if (part.empty() || part == "screen" || part == "all") {
      one = leaf(Kind::Always);
    } else if (part.size() >= 2 && part.front() == '(' && part.back() == ')') {
      one = feature_query(part);
    } else {
      // "print" and every other media type: the page is on a screen.
      one = unsupported(part);
    }
    // Folds from the left: three parts a, b and c become And(And(a, b), c).
    result = result ? both(std::move(*result), std::move(one)) : std::move(one);
  }
  return result ? std::move(*result) : leaf(Kind::Always);
}

// Answers the new id and the result as text, such as "7:1" for a match. Each call adds its own
// entry, even for a text registered before, so each caller gets an id to follow.
std::string evaluate_media_query(MediaQueryRegistry& registry, std::string_view query) {
  const std::string lower = base::ascii_lowercase(query);
  MediaQueryEntry entry{.text = lower, .query = parse_shim_media_query(lower), .id = registry.next_id++};
  entry.matches = entry.query.evaluate(registry.environment);
  // Built before the entry is moved into the registry, since the entry must not be read
  // afterwards.
  std::string answer = fmt::format("{}:{}", entry.id, entry.matches ? '1' : '0');
  registry.entries.push_back(std::move(entry));
  return answer;
}

// Stores each new result as it goes, so a second call with unchanged facts returns an empty list.
// Ids come in the order of registration.
std::vector<std::uint32_t> reevaluate_media_queries(MediaQueryRegistry& registry) {
  std::vector<std::uint32_t> changed;
  for (MediaQueryEntry& entry : registry.entries) {
    const bool now = entry.query.evaluate(registry.environment);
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

// Three answers: 1 for a match, 0 for none, and 2 for an id that is not in the list. It reports
// the stored result and evaluates nothing.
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
  // The first device is taken as the primary one for hover and pointer, while the "any" facts
  // cover the whole list. Without devices both levels keep the defaults of MediaFacts.
  if (!devices.empty()) {
    // The casts rely on the engine's enums being numbered like the levels used here: 1 for hover,
    // 1 for coarse and 2 for fine.
    facts.hover = static_cast<std::uint8_t>(devices.front().hover);
    facts.pointer = static_cast<std::uint8_t>(devices.front().pointer);
  }
  return facts;
}

// The unit is required and must be "px"; "600px" gives 600. A number that parse_decimal rejects
// gives nothing, as a missing unit does.
std::optional<double> parse_px_length(std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  if (!trimmed.ends_with("px")) return std::nullopt;
  return parse_decimal(base::trim_white_space(trimmed.substr(0, trimmed.size() - 2)));
}

// These levels are what evaluate compares with, so the numbers must stay in step with it and with
// the casts in media_facts.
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

// Each flag is set once one device has the trait, so different devices can supply them: a touch
// screen sets any_coarse and a mouse any_fine. An empty list leaves the summary at its defaults.
PointerSummary pointer_device_summary(const std::vector<web::PointerDevice>& devices) {
  PointerSummary summary;
  for (const web::PointerDevice& device : devices) {
    summary.any_hover = summary.any_hover || device.hover == web::HoverCapability::Hover;
    summary.any_coarse = summary.any_coarse || device.pointer == web::PointerAccuracy::Coarse;
    summary.any_fine = summary.any_fine || device.pointer == web::PointerAccuracy::Fine;
  }
  return summary;
}

}  // namespace morva::js
