// The compiled CSS of a document: every style rule of every sheet with its declarations, selector, media
// condition, layer and specificity, a candidate index for matching, the at-rule records, the distinct media
// conditions, the layer order, the media environment it was built for and the property registry. Immutable
// once built.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "morva-web/style/sheet/at_rules.h"
#include "morva-web/style/sheet/layers.h"
#include "morva-web/style/sheet/media_query.h"
#include "morva-web/style/sheet/style_rule.h"
#include "morva-web/style/values/registry.h"

namespace morva::web {

class ViewDocument;

// The logger sheet construction warns on.
inline constexpr std::string_view kStylesheetConstructLogger = "morva_web::pipeline::stylesheet::construct";

// The parse budget when MORVA_CSS_PARSE_TIMEOUT is unset or unreadable, in seconds.
inline constexpr std::uint64_t kDefaultCssParseTimeoutSeconds = 30;

// One sheet's text and the condition it applies under: the `media` attribute of its style or link element,
// or the media of a constructed sheet. No media, or a blank one, means always.
struct SheetSource {
  std::string text;
  std::optional<std::string> media;
};

// Candidate rules by the rightmost compound of their selector, for matching. Lists hold rule indices in
// ascending order. A selector goes under its first id (ASCII lower-cased), else its first class (likewise),
// else its type's lower-case name, else under `universal`.
struct RuleIndex {
  std::vector<std::uint32_t> universal;
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_id;
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_class;
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_tag;
};

struct StyleSheet {
  std::vector<CssRule> rules;  // sources in the order given, each in the order its rules are written
  RuleIndex rule_index;
  std::vector<FontFaceSpec> font_faces;
  std::vector<KeyframesRule> keyframes;
  std::vector<PropertyRule> property_rules;
  std::vector<MediaCondition> media_conditions;  // distinct non-trivial conditions of the rules, first seen first
  std::vector<std::uint32_t> layer_order;        // cascade rank by layer index; the root (0) is kRootLayerRank
  std::optional<MediaEnvironment> media_environment;
  const PropertyRegistry* registry = nullptr;  // the process-wide registry
  bool has_interaction_rules = false;          // some rule uses :hover, :focus or :active in its subject

  // Parses the sources in order under the parse budget (MORVA_CSS_PARSE_TIMEOUT seconds, read once per
  // call): the clock is read before each source, and once the deadline has passed the remaining sources are
  // dropped with the warning "[morva-web] CSS parse timeout — stylesheets dropped". A budget the clock cannot
  // add to now means no deadline. Never fails.
  [[nodiscard]] static StyleSheet from_sources(std::span<const SheetSource> sources, float viewport_width,
                                               float viewport_height);
};

// The parse budget from the text of MORVA_CSS_PARSE_TIMEOUT: an optional "+" and decimal digits, nothing
// else, within 64 bits; anything else (absent, empty, blanks, a sign "-", a unit, overflow) is 30 seconds.
[[nodiscard]] std::uint64_t css_parse_timeout_seconds(const std::optional<std::string>& text);

// The sheets of a document's style and link elements, in tree order: each enabled one whose body holds text,
// with its "media" attribute.
[[nodiscard]] std::vector<SheetSource> element_sheet_sources(const ViewDocument& document);

// The document's adopted constructed sheets that take part in the cascade, in adoption order (live nodes
// first, then the detached arena; ids that resolve to no usable sheet are skipped), with their media.
[[nodiscard]] std::vector<SheetSource> adopted_sheet_sources(const ViewDocument& document);

// Element sheets, then adopted sheets: what the style stage builds its sheet from.
[[nodiscard]] std::vector<SheetSource> document_sheet_sources(const ViewDocument& document);

}  // namespace morva::web
