/*
 * Collects the text and media of a document's style sheets and compiles them into one rule table
 * with the lookups derived from it. The collectors copy text out of the element and adopted
 * sheets, in that order, and the resulting list is what `from_sources` takes. There every source
 * is parsed into the same output vectors and the same layer tree until the time budget runs out.
 * The index, media conditions and layer ranks come afterwards, because they describe the finished
 * rule vector and refer to rules by position.
 */
#include "morva-web/style/sheet/style_sheet.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <variant>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/sheet/rule_list.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using Clock = std::chrono::steady_clock;

// The deadline `budget_seconds` from now, or nothing when the clock cannot represent it.
std::optional<Clock::time_point> deadline_after(std::uint64_t budget_seconds) {
  const Clock::time_point now = Clock::now();
  // The cast truncates to whole seconds, so adding up to `room` seconds to `now` cannot overflow.
  // On a 64-bit nanosecond clock the room is at most about 9.2 billion seconds, so a budget of 10
  // billion gives no deadline.
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now).count();
  if (budget_seconds > static_cast<std::uint64_t>(room)) return std::nullopt;
  return now + std::chrono::seconds(static_cast<std::chrono::seconds::rep>(budget_seconds));
}

MediaCondition outer_condition(const SheetSource& source) {
  if (!source.media || is_blank(*source.media)) return {};
  return parse_media_query_list(*source.media);
}

// Looks only at the last entry, which is enough because `build_rule_index` visits rules in
// ascending order: repeats of one rule in a list are always neighbours. For rule 4 with selectors
// `.a, .b .a`, the list for "a" receives 4 once.
void append_unique(std::vector<std::uint32_t>& list, std::uint32_t index) {
  if (list.empty() || list.back() != index) list.push_back(index);
}

// Files one rule's selector under the key of its rightmost compound.
void index_selector(RuleIndex& index, const css::ComplexSelector& selector, std::uint32_t rule) {
  const css::ClassSelector* first_class = nullptr;
  const css::TypeSelector* type = nullptr;
  if (!selector.compounds.empty()) {
    for (const css::SimpleSelector& part : selector.compounds.back().parts) {
      if (const auto* id = std::get_if<css::IdSelector>(&part)) {
        // An id wins wherever it stands in the compound, so `p.x#y` is filed under "y" alone. The
        // key is lower-cased, so names differing only in case share a list, and a lookup must
        // lower its key the same way.
        append_unique(index.by_id[ascii_lowercase(id->name)], rule);
        return;
      }
      if (const auto* class_selector = std::get_if<css::ClassSelector>(&part); class_selector && !first_class) {
        first_class = class_selector;
      }
      if (const auto* type_selector = std::get_if<css::TypeSelector>(&part); type_selector && !type) {
        type = type_selector;
      }
    }
  }
  if (first_class != nullptr) {
    append_unique(index.by_class[ascii_lowercase(first_class->name)], rule);
  } else if (type != nullptr) {
    append_unique(index.by_tag[ascii_lowercase(type->name)], rule);
  } else {
    // A selector without compounds also lands here. This push does not check for repeats;
    // `build_rule_index` removes them at the end.
    index.universal.push_back(rule);
  }
}

RuleIndex build_rule_index(const std::vector<CssRule>& rules) {
  RuleIndex index;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    for (const css::ComplexSelector& selector : rules[i].parsed_selectors.selectors) {
      index_selector(index, selector, static_cast<std::uint32_t>(i));
    }
  }
  // `std::unique` drops only neighbouring repeats, so it relies on sorted input. A rule with two
  // selectors that both fall through to `universal` turns {3, 3, 5} into {3, 5}.
  std::sort(index.universal.begin(), index.universal.end());
  index.universal.erase(std::unique(index.universal.begin(), index.universal.end()), index.universal.end());
  return index;
}

std::vector<MediaCondition> distinct_media_conditions(const std::vector<CssRule>& rules) {
  std::vector<MediaCondition> conditions;
  const MediaCondition* last = nullptr;  // neighbouring rules mostly share their condition
  for (const CssRule& rule : rules) {
    if (rule.media.is_trivial() || (last != nullptr && *last == rule.media)) continue;
    const auto found = std::find(conditions.begin(), conditions.end(), rule.media);
    if (found == conditions.end()) {
      conditions.push_back(rule.media);
      // Set again right after the push, since growing the vector may move its elements and leave
      // an earlier pointer dangling. For conditions A, A, B, A the second A is skipped through
      // `last`, the final one is found by the search, and the result is {A, B}.
      last = &conditions.back();
    } else {
      last = &*found;
    }
  }
  return conditions;
}

// The text is copied, so the source stays valid independently of the body. An empty text still
// counts as a sheet; only an absent one is refused.
std::optional<SheetSource> usable_sheet(const StyleSheetBody* body, std::optional<std::string> media) {
  if (body == nullptr || body->disabled || !body->body) return std::nullopt;
  return SheetSource{*body->body, std::move(media)};
}

}  // namespace

std::uint64_t css_parse_timeout_seconds(const std::optional<std::string>& text) {
  if (!text) return kDefaultCssParseTimeoutSeconds;
  std::string_view digits = *text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return kDefaultCssParseTimeoutSeconds;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!is_ascii_digit(c)) return kDefaultCssParseTimeoutSeconds;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so `value * 10 + digit` cannot wrap. With value
    // 1844674407370955161 a digit 5 still fits, giving the 64-bit maximum, while a digit 6 returns
    // the default.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return kDefaultCssParseTimeoutSeconds;
    value = value * 10 + digit;
  }
  return value;
}

StyleSheet StyleSheet::from_sources(std::span<const SheetSource> sources, float viewport_width,
                                    float viewport_height) {
  StyleSheet sheet;
  // One tree serves all sources, so layers from different sheets are ranked together once parsing
  // is over.
  LayerTree layers;
  const std::uint64_t budget = css_parse_timeout_seconds(base::env_raw("MORVA_CSS_PARSE_TIMEOUT"));
  const std::optional<Clock::time_point> deadline = deadline_after(budget);
  const RuleListOutputs outputs{sheet.rules, sheet.font_faces, &sheet.keyframes, &sheet.property_rules};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // The check runs between sources, so a source already being parsed is finished, and its rules
    // are kept. If the deadline passes while the third of five is parsed, the warning reports
    // skipped=2 total=5. A budget of 0 drops every source.
    if (deadline && Clock::now() >= *deadline) {
      spdlog::logger& log = base::logger(kStylesheetConstructLogger);
      log.warn("[morva-web] CSS parse timeout — stylesheets dropped skipped={} total={} rules={} timeout_secs={}",
               sources.size() - i, sources.size(), sheet.rules.size(), budget);
      break;
    }
    parse_rule_list(sources[i].text, outputs, outer_condition(sources[i]), false, layers, 0);
  }
  sheet.rule_index = build_rule_index(sheet.rules);
  sheet.has_interaction_rules =
      std::any_of(sheet.rules.begin(), sheet.rules.end(), [](const CssRule& rule) { return rule.interaction_flags != 0; });
  sheet.media_conditions = distinct_media_conditions(sheet.rules);
  sheet.layer_order = order_layers(layers);
  sheet.media_environment = media_environment_snapshot(viewport_width, viewport_height);
  sheet.registry = &shared_property_registry();
  return sheet;
}

std::vector<SheetSource> element_sheet_sources(const ViewDocument& document) {
  std::vector<SheetSource> sources;
  // Sheets with a title form named sets: the first titled sheet names the preferred set, and a titled sheet of
  // another set is an alternative that does not apply (HTML, "the preferred CSS style sheet set name").
  std::optional<std::string_view> preferred;
  for (const NodeId id : document.enabled_style_sheet_nodes()) {
    const ViewNode& node = document.nodes.at(id);
    const std::optional<std::string_view> title = node.attributes.get("title");
    if (title && !title->empty()) {
      // The view points into the node's attributes, which stay put while the document is only
      // read. Titles "A", none, "B", "A" keep the first, second and fourth sheets; an empty title
      // counts as none.
      if (!preferred) preferred = *title;
      if (*title != *preferred) continue;
    }
    std::optional<std::string> media;
    if (const auto attribute = node.attributes.get("media")) media = std::string(*attribute);
    if (auto source = usable_sheet(node.style.get(), std::move(media))) sources.push_back(std::move(*source));
  }
  return sources;
}

std::vector<SheetSource> adopted_sheet_sources(const ViewDocument& document) {
  std::vector<SheetSource> sources;
  for (const NodeId id : document.adopted_stylesheets) {
    const StyleSheetBody* body = nullptr;
    // The detached arena is consulted only when no live node has this id. A live node without a
    // style body is skipped, with no second lookup.
    if (const ViewNode* live = document.node(id)) {
      body = live->style.get();
    } else if (const DetachedViewNode* held = document.detached_node(id)) {
      body = held->style.get();
    }
    // An adopted id counts only if its body is marked as constructed, so the body of an ordinary
    // style element is passed over here.
    if (body == nullptr || !body->constructed) continue;
    if (auto source = usable_sheet(body, body->media)) sources.push_back(std::move(*source));
  }
  return sources;
}

std::vector<SheetSource> document_sheet_sources(const ViewDocument& document) {
  std::vector<SheetSource> sources = element_sheet_sources(document);
  std::vector<SheetSource> adopted = adopted_sheet_sources(document);
  // Appending keeps adopted rules at higher indices than element rules, because `from_sources`
  // preserves source order. The move iterators hand over the sheet texts instead of copying them.
  sources.insert(sources.end(), std::make_move_iterator(adopted.begin()), std::make_move_iterator(adopted.end()));
  return sources;
}

}  // namespace morva::web
