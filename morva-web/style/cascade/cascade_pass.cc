#include "morva-web/style/cascade/cascade_pass.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <unordered_map>
#include <utility>

#include "morva-base/text.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/cascade.h"
#include "morva-web/style/cascade/generated_content.h"
#include "morva-web/style/cascade/inline_svg.h"
#include "morva-web/style/cascade/presentational_hints.h"
#include "morva-web/style/cascade/resolve.h"
#include "morva-web/style/cascade/restyle.h"
#include "morva-web/style/cascade/style_table.h"
#include "morva-web/style/cascade/ua_defaults.h"

namespace morva::web {

std::string cascade_detail_line(const CascadeStats& stats) {
  const auto seconds = [](std::chrono::nanoseconds d) { return std::chrono::duration<double>(d).count(); };
  char line[512];
  std::snprintf(line, sizeof line,
                "[morva-web] cascade detail: elements=%" PRIu64 " base=%.2fs interaction=%.2fs responsive=%.2fs "
                "interaction_nodes=%" PRIu64 " responsive_nodes=%" PRIu64 " interaction_attempt_nodes=%" PRIu64
                " hover_attempts=%" PRIu64 " focus_attempts=%" PRIu64 " active_attempts=%" PRIu64,
                stats.elements, seconds(stats.base), seconds(stats.interaction), seconds(stats.responsive),
                stats.interaction_nodes, stats.responsive_nodes, stats.interaction_attempt_nodes,
                stats.hover_attempts, stats.focus_attempts, stats.active_attempts);
  return line;
}

namespace {

using Clock = std::chrono::steady_clock;

ViewDocElement at_rest_element(const ViewDocElement& element) {
  return ViewDocElement::at_rest(element.doc, element.node_id);
}
DomElement at_rest_element(const DomElement& element) { return DomElement{element.inner, {}, nullptr}; }

DecorationCarry pack_carry(const css::TextProperties& text) {
  const css::Color c = text.decoration_color;
  return static_cast<DecorationCarry>(text.decoration) | (static_cast<DecorationCarry>(text.decoration_style) << 8) |
         (static_cast<DecorationCarry>(c.r) << 16) | (static_cast<DecorationCarry>(c.g) << 24) |
         (static_cast<DecorationCarry>(c.b) << 32) | (static_cast<DecorationCarry>(c.a) << 40);
}

void apply_carry(DecorationCarry carry, css::TextProperties& text) {
  if ((carry & 0xFF) == kNoDecorationCarry) return;
  text.decoration = static_cast<css::TextDecorationLine>(carry & 0xFF);
  text.decoration_style = static_cast<css::TextDecorationStyle>((carry >> 8) & 0xFF);
  text.decoration_color = css::Color{static_cast<std::uint8_t>(carry >> 16), static_cast<std::uint8_t>(carry >> 24),
                                     static_cast<std::uint8_t>(carry >> 32), static_cast<std::uint8_t>(carry >> 40)};
}

}  // namespace

DecorationCarry carry_for_children(const css::ComputedStyle& style, DecorationCarry received) {
  if (style.text.decoration != css::TextDecorationLine::None) return pack_carry(style.text);
  if (style.display == css::Display::InlineBlock || style.display == css::Display::InlineFlex ||
      style.display == css::Display::InlineGrid || style.display == css::Display::InlineTable) {
    return kNoDecorationCarry;
  }
  return received;
}

namespace {

css::ComputedStyle text_style(const css::ComputedStyle& parent, DecorationCarry carry) {
  css::ComputedStyle style;
  style.inherit_from(parent);
  apply_ua_element_defaults(style, ElementTag(TagKind::Span), parent.font.size, nullptr);
  apply_carry(carry, style.text);
  return style;
}

// The interaction flags of the candidate rules whose media hold.
std::uint8_t candidate_interaction_flags(const StyleSheet& sheet, const std::vector<std::uint32_t>& candidates) {
  std::uint8_t flags = 0;
  for (const std::uint32_t index : candidates) {
    const CssRule& rule = sheet.rules[index];
    if (rule.interaction_flags == 0) continue;
    if (sheet.media_environment && !rule.media.evaluate(*sheet.media_environment)) continue;
    flags |= rule.interaction_flags;
    if (flags == (kInteractionHover | kInteractionFocus | kInteractionActive | kInteractionAncestorHover)) break;
  }
  return flags;
}

// Resolution depends only on the matched rules and the style attribute (which give the cascaded pairs), the
// parent's style and custom properties, the tag and whether the element is a link; within one run, elements
// that agree on all of these (siblings of one parent styled by the same rules, above all) share one
// resolution. The key holds rule indices, not declaration text: equal indices give equal declarations.
struct ResolveKey {
  const css::ComputedStyle* parent = nullptr;
  const CustomPropertyMap* parent_custom = nullptr;
  ElementTag tag;
  bool has_href = false;
  std::optional<css::Direction> direction;  // what the element's dir attribute names
  std::vector<std::uint32_t> rules;
  std::optional<std::string> style_attribute;
  std::vector<std::uint32_t> later_rules;  // rules cascaded after the style attribute (a media condition's)

  friend bool operator==(const ResolveKey&, const ResolveKey&) = default;
};

struct ResolveKeyHash {
  std::size_t operator()(const ResolveKey& key) const {
    std::size_t h = std::hash<const void*>{}(key.parent) ^ (std::hash<const void*>{}(key.parent_custom) << 1);
    const auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>{}(key.tag.as_str()));
    mix(key.has_href ? 1 : 0);
    mix(key.direction ? static_cast<std::size_t>(*key.direction) + 1 : 0);
    for (const std::uint32_t rule : key.rules) mix(rule);
    mix(key.style_attribute ? std::hash<std::string>{}(*key.style_attribute) : 0x2545F491U);
    for (const std::uint32_t rule : key.later_rules) mix(rule ^ 0x5bd1e995U);
    return h;
  }
};

// Two records of the run, by address.
struct RecordPair {
  const css::ComputedStyle* a = nullptr;
  const css::ComputedStyle* b = nullptr;
  friend bool operator==(const RecordPair&, const RecordPair&) = default;
};
struct RecordPairHash {
  std::size_t operator()(const RecordPair& key) const {
    return std::hash<const void*>{}(key.a) ^ (std::hash<const void*>{}(key.b) * 0x9e3779b97f4a7c15ULL);
  }
};

// An element's final records, shared with every node the run found equal.
struct SharedResolved {
  css::SharedStyle style;
  css::SharedBox<CustomPropertyMap> custom_properties;
};

// Whether the element carries an "href" attribute (its name compared without regard to ASCII case), which
// makes a link of it for the user-agent defaults.
bool has_href(const ViewDocElement& element) {
  const ViewNode* node = element.doc.get().node(element.node_id);
  if (node == nullptr) return false;
  return std::ranges::any_of(node->attributes, [](const auto& entry) {
    return base::equals_ignoring_ascii_case(entry.first, "href");
  });
}
bool has_href(const DomElement& element) {
  const ParsedNode node = element.inner.node;
  for (std::size_t i = 0; i < node.attribute_count(); ++i) {
    if (base::equals_ignoring_ascii_case(node.attribute(i).name, "href")) return true;
  }
  return false;
}

// The differences a hovered ancestor brings, by its distance (the parent is level 1; a hovered ancestor's own
// ancestors count as hovered too), `restyle` giving the difference in a state: one entry per run of levels
// that give the same difference, holding the run's last level, with the levels above the last difference left
// out.
template <class Restyle>
std::vector<std::pair<std::uint16_t, StyleDiff>> ancestor_hover_entries(const ViewDocument& document, NodeId id,
                                                                        const Restyle& restyle) {
  std::vector<std::pair<std::uint16_t, StyleDiff>> entries;
  std::uint16_t level = 1;
  for (std::optional<NodeId> up = document.parent(id); up; up = document.parent(*up), ++level) {
    const ViewNode* ancestor = document.node(*up);
    if (ancestor == nullptr || !ancestor->kind.is_element() || level == 0xFFFF) break;
    StyleDiff diff = restyle(InteractionState{.hover_anchor = *up}).value_or(StyleDiff{});
    if (!entries.empty() && entries.back().second == diff) {
      entries.back().first = level;
    } else {
      entries.emplace_back(level, std::move(diff));
    }
  }
  while (!entries.empty() && entries.back().second.empty()) entries.pop_back();
  return entries;
}

}  // namespace

// The per-element work of both walks.
class ElementStyler {
 public:
  struct Memo;

  // `memoise` only where parent styles stay at one address for the whole run (the live tree's nodes).
  // `kept`, a memo kept from earlier runs over the same sheet and viewport, replaces the run's own.
  ElementStyler(ViewDocument& document, const StyleSheet& sheet, Viewport viewport, CascadeStats& stats,
                bool memoise, Memo* kept = nullptr)
      : document_(document), sheet_(sheet), viewport_(viewport), stats_(stats), memoise_(memoise),
        own_memo_(kept != nullptr ? nullptr : std::make_unique<Memo>()),
        memo_(kept != nullptr ? *kept : *own_memo_), kept_memo_(kept != nullptr) {
    // A run that starts below the root resolves rem against the root's font size as it stands.
    if (const ViewNode* root = document_.node(document_.root); root != nullptr && root->kind.is_element()) {
      viewport_.root_font_size = root->computed_style->font.size;
    }
  }

  // The record of the parent of the element styled next, which the memo holds beside what it resolves.
  void hold_parent(css::SharedStyle parent) { parent_record_ = std::move(parent); }

  // Styles one element and stores its products on the live node `id` (when the document holds it); returns
  // the final style and custom properties its children inherit.
  template <class Element>
  SharedResolved style(const Element& element, NodeId id, const ElementTag& tag, const ElementTag* parent_tag,
                       const css::ComputedStyle* parent_style,
                       const css::SharedBox<CustomPropertyMap>* parent_custom_box,
                       const css::AncestorFilter* ancestors = nullptr) {
    const CustomPropertyMap* parent_custom =
        parent_custom_box != nullptr && *parent_custom_box ? parent_custom_box->get() : nullptr;
    // rem is the root element's font size; in the root's own style it is the initial one (CSS Values,
    // "Font-relative lengths").
    const bool root = parent_style == nullptr && tag == TagKind::Html;
    if (root) viewport_.root_font_size = css::kRootFontSizePx;
    const std::vector<std::uint32_t> candidates = candidate_rule_indices(sheet_, element);
    ++stats_.elements;
    const std::optional<Clock::time_point> base_start = started();
    const std::optional<std::string_view> style_text = style_attribute(element);
    ResolveKey key{parent_style, parent_custom, tag, has_href(element), dir_attribute_of(element),
                   matching_rule_indices(sheet_, element, InteractionState{}, candidates, ancestors),
                   style_text ? std::optional<std::string>(*style_text) : std::nullopt, {}};
    const SharedResolved unhinted = memo_resolve(key, element, parent_custom_box);
    if (base_start) stats_.base += Clock::now() - *base_start;
    SharedResolved shared = unhinted;
    if (root) viewport_.root_font_size = unhinted.style->font.size;

    ViewNode* node = document_.node(id);
    static const ElementData kNoData;
    const ElementData& data = node != nullptr && node->element_data ? *node->element_data : kNoData;
    if (may_have_presentational_hints(tag, data, parent_tag)) {
      shared.style = hinted_style(shared.style, presentational_hint_inputs(tag, data, parent_tag));
    }
    if (node == nullptr) return shared;
    StyleTable& table = style_table(document_);
    // Running animations' layout values go over the computed style before the children inherit from it.
    if (AnimatedLayoutRow* animated = table.animated_layout(id)) {
      animated->base = shared.style;
      shared.style = css::SharedStyle(with_animated_layout(*shared.style, animated->values));
    }
    node->computed_style = shared.style;
    table.set_custom_properties(id, shared.custom_properties);
    const ResolvedView resolved{*shared.style, *shared.custom_properties};
    if (tag == TagKind::Svg) serialize_inline_svg(document_, id, resolved.style.color, resolved.custom_properties);

    const ViewDocElement live = ViewDocElement::at_rest(document_, id);
    // A node styled again (a commit's restyle) drops what its earlier styling stored.
    table.drop_restyled(id, tag == TagKind::Li);
    if (sheet_.has_interaction_rules) {
      const std::uint8_t flags = candidate_interaction_flags(sheet_, candidates);
      if (flags != 0) {
        ++stats_.interaction_attempt_nodes;
        if (flags & kInteractionHover) ++stats_.hover_attempts;
        if (flags & kInteractionFocus) ++stats_.focus_attempts;
        if (flags & kInteractionActive) ++stats_.active_attempts;
        const std::optional<Clock::time_point> start = started();
        InteractionRules rules = interaction_rules(live, candidates, flags, shared.style, unhinted.style, key,
                                                   parent_custom_box, ancestors);
        if (start) stats_.interaction += Clock::now() - *start;
        if (!(rules == InteractionRules{})) {
          ++stats_.interaction_nodes;
          style_table(document_).set_interaction_rules(id, std::move(rules));
        }
      }
    }

    const std::vector<MediaCondition> conditions = candidate_media_conditions(sheet_.rules, candidates);
    if (!conditions.empty()) {
      const std::optional<Clock::time_point> start = started();
      auto overrides = responsive_overrides(element, candidates, shared.style, key, parent_custom_box, conditions,
                                            ancestors);
      if (start) stats_.responsive += Clock::now() - *start;
      if (!overrides.empty()) {
        ++stats_.responsive_nodes;
        style_table(document_).extras(id).responsive_overrides = std::move(overrides);
      }
    }

    std::uint8_t pseudo_elements = 0;
    for (const std::uint32_t index : candidates) pseudo_elements |= sheet_.rules[index].pseudo_elements;
    if (tag == TagKind::Li && (pseudo_elements & pseudo_element_bit(css::PseudoElement::Marker)) != 0) {
      if (auto marker = resolve_marker_style(element, resolved.style, resolved.custom_properties, sheet_, viewport_)) {
        NodeCascadeExtras& li = style_table(document_).extras(id);
        li.list_item_marker_style = std::move(marker->style);
        li.list_item_marker_text = std::move(marker->text);
      }
    }
    // Without a rule for the pseudo-element only the nodes an earlier run made need removing.
    constexpr std::uint8_t kGenerated =
        pseudo_element_bit(css::PseudoElement::Before) | pseudo_element_bit(css::PseudoElement::After);
    if ((pseudo_elements & kGenerated) != kGenerated) pseudo_elements |= generated_children_of(*document_.node(id));
    for (const css::PseudoElement pseudo : {css::PseudoElement::Before, css::PseudoElement::After}) {
      if ((pseudo_elements & pseudo_element_bit(pseudo)) != 0) generate(element, id, pseudo, resolved);
    }
    return shared;
  }

  ViewDocument& document() { return document_; }

  // The style of text under a parent holding `parent` that receives `carry`, one record per pair in the run.
  const css::SharedStyle& text_style_for(const css::SharedStyle& parent, DecorationCarry carry) {
    auto [entry, fresh] = memo_.text_styles.try_emplace({&*parent, carry});
    if (fresh) {
      entry->second.parent = parent;
      entry->second.text = text_style(*parent, carry);
    }
    return entry->second.text;
  }

 private:
  // What the pseudo-element generators read, without copying the shared records.
  struct ResolvedView {
    const css::ComputedStyle& style;
    const CustomPropertyMap& custom_properties;
  };

  // The record with the hints of `inputs` applied: one record per base record and inputs within the run
  // (cells of one column, images of one size), and the base record itself when the hints change nothing.
  css::SharedStyle hinted_style(const css::SharedStyle& base, PresentationalHintInputs inputs) {
    HintKey key{&*base, std::move(inputs)};
    const auto found = memo_.hinted.find(key);
    if (found != memo_.hinted.end()) return found->second.hinted;
    css::ComputedStyle hinted = *base;
    apply_presentational_hints(key.inputs, hinted);
    HintEntry entry{base, hinted == *base ? base : css::SharedStyle(std::move(hinted))};
    css::SharedStyle out = entry.hinted;
    memo_.hinted.emplace(std::move(key), std::move(entry));
    return out;
  }

  // The resolution of `key` for `element`: drawn from the run's memo, or cascaded and resolved.
  template <class Element>
  SharedResolved memo_resolve(const ResolveKey& key, const Element& element,
                              const css::SharedBox<CustomPropertyMap>* parent_custom_box) {
    if (const auto found = memo_.resolved.find(key); found != memo_.resolved.end()) return found->second.resolved;
    const std::vector<MatchedDeclaration> matched =
        declarations_of_rules(sheet_, key.rules, key.style_attribute, key.later_rules);
    const AttributeMap attributes = element_attribute_map(element);
    ResolvedStyle resolved =
        resolve(cascade(matched), key.parent, key.parent_custom, viewport_, key.tag, &attributes, *sheet_.registry);
    SharedResolved shared{css::SharedStyle(std::move(resolved.style)), {}};
    // Most elements declare no custom property: they keep the very map their parent holds.
    if (key.parent_custom != nullptr && resolved.custom_properties == *key.parent_custom) {
      shared.custom_properties = *parent_custom_box;
    } else {
      shared.custom_properties = std::move(resolved.custom_properties);
    }
    // A kept memo outlives the run's parent records: an entry holds the parent's, so that no address in a
    // key is freed and reused while the entry lasts.
    const bool parent_held = key.parent == nullptr || parent_record_.pointer().get() == key.parent;
    if (memoise_ && (parent_held || !kept_memo_)) {
      memo_.resolved.emplace(key, ResolveEntry{shared, parent_held ? parent_record_ : css::SharedStyle(),
                                               parent_custom_box != nullptr ? *parent_custom_box
                                                                            : css::SharedBox<CustomPropertyMap>()});
    }
    return shared;
  }

  // What compute_interaction_rules gives, with each state's resolution drawn from the run's memo: elements
  // that share a parent style and whose rules match alike in a state resolve that state once. `base` is the
  // element's final record, `unhinted` its record before presentational hints, `at_rest` its resolve key.
  InteractionRules interaction_rules(const ViewDocElement& element, const std::vector<std::uint32_t>& candidates,
                                     std::uint8_t flags, const css::SharedStyle& base,
                                     const css::SharedStyle& unhinted, const ResolveKey& at_rest,
                                     const css::SharedBox<CustomPropertyMap>* parent_custom_box,
                                     const css::AncestorFilter* ancestors) {
    const auto restyle = [&](const InteractionState& state) -> std::optional<StyleDiff> {
      std::vector<std::uint32_t> rules =
          matching_rule_indices_in_state(sheet_, element, state, candidates, at_rest.rules, ancestors);
      // The same rules resolve to the very record the element has at rest.
      if (rules == at_rest.rules && base.shares_record_with(unhinted)) return std::nullopt;
      ResolveKey key{at_rest.parent,   at_rest.parent_custom, at_rest.tag,
                     at_rest.has_href, at_rest.direction,     std::move(rules),
                     at_rest.style_attribute, {}};
      const SharedResolved resolved = memo_resolve(key, element, parent_custom_box);
      return state_diff(base, resolved.style);
    };
    InteractionRules rules;
    if (flags & kInteractionHover) rules.hover = restyle(InteractionState{.hovered = true});
    if (flags & kInteractionFocus) {
      rules.focus = restyle(InteractionState{.focused = true});
      rules.focus_within = restyle(InteractionState{.focus_within = true});
      rules.focus_visible = restyle(InteractionState{.focused = true, .focus_visible = true});
    }
    if (flags & kInteractionActive) rules.active = restyle(InteractionState{.active = true});
    if (flags & kInteractionAncestorHover) {
      rules.ancestor_hover = ancestor_hover_entries(document_, element.node_id, restyle);
    }
    return rules;
  }


  // The difference from `base` to `state`, kept per pair of records for the run.
  std::optional<StyleDiff> state_diff(const css::SharedStyle& base, const css::SharedStyle& state) {
    if (base.shares_record_with(state)) return std::nullopt;
    const auto [found, fresh] = diffs_.try_emplace(RecordPair{&*base, &*state});
    if (fresh) {
      StyleDiff diff = build_state_diff(*base, *state);
      found->second = DiffEntry{base, state, diff.empty() ? std::nullopt : std::optional<StyleDiff>(std::move(diff))};
    }
    return found->second.diff;
  }

  // What compute_responsive_overrides gives, drawn from the run's memo and sharing its records.
  template <class Element>
  std::vector<std::pair<MediaCondition, css::SharedStyle>> responsive_overrides(
      const Element& element, const std::vector<std::uint32_t>& candidates, const css::SharedStyle& base,
      const ResolveKey& at_rest, const css::SharedBox<CustomPropertyMap>* parent_custom_box,
      const std::vector<MediaCondition>& conditions, const css::AncestorFilter* ancestors) {
    std::vector<std::pair<MediaCondition, css::SharedStyle>> out;
    const Element resting = at_rest_element(element);
    for (const MediaCondition& condition : conditions) {
      std::vector<std::uint32_t> gathered;
      for (const std::uint32_t index : candidates) {
        const CssRule& rule = sheet_.rules[index];
        if (!(rule.media == condition)) continue;
        if (ancestors != nullptr && ancestors_rule_out(rule, *ancestors)) continue;
        if (selector_list_matches(rule.parsed_selectors, resting)) gathered.push_back(index);
      }
      if (gathered.empty()) continue;
      ResolveKey key{at_rest.parent, at_rest.parent_custom,   at_rest.tag,        at_rest.has_href,
                     at_rest.direction, at_rest.rules, at_rest.style_attribute, std::move(gathered)};
      const SharedResolved resolved = memo_resolve(key, element, parent_custom_box);
      if (records_equal(resolved.style, base)) continue;
      out.emplace_back(condition, resolved.style);
    }
    return out;
  }

  // Whether two records of the run hold equal values, compared once per pair.
  bool records_equal(const css::SharedStyle& a, const css::SharedStyle& b) {
    if (a.shares_record_with(b)) return true;
    const auto [found, fresh] = equal_records_.try_emplace(RecordPair{&*a, &*b});
    if (fresh) found->second = EqualEntry{a, b, compare_computed_styles(*a, *b)};
    return found->second.equal;
  }

  // The pseudo-element bits of the generated nodes among the node's children.
  std::uint8_t generated_children_of(const ViewNode& node) const {
    std::uint8_t bits = 0;
    for (const NodeId child : node.children) {
      const ViewNode* generated = document_.node(child);
      if (generated == nullptr || !generated->kind.is_text()) continue;
      const std::optional<std::string_view> pseudo = generated->attributes.get(kSyntheticPseudoAttribute);
      if (pseudo == "before") bits |= pseudo_element_bit(css::PseudoElement::Before);
      if (pseudo == "after") bits |= pseudo_element_bit(css::PseudoElement::After);
    }
    return bits;
  }

  // Now, when the run is timed.
  std::optional<Clock::time_point> started() const {
    return stats_.timed ? std::optional<Clock::time_point>(Clock::now()) : std::nullopt;
  }

  void generate(const ViewDocElement& element, NodeId, css::PseudoElement pseudo, const ResolvedView& resolved) {
    (void)generate_pseudo_elements(element, pseudo, resolved.style, resolved.custom_properties, sheet_, viewport_,
                                   document_);
  }
  void generate(const DomElement& element, NodeId id, css::PseudoElement pseudo, const ResolvedView& resolved) {
    (void)generate_pseudo_elements(element, id, pseudo, resolved.style, resolved.custom_properties, sheet_,
                                   viewport_, document_);
  }

  ViewDocument& document_;
  const StyleSheet& sheet_;
  Viewport viewport_;
  CascadeStats& stats_;
  bool memoise_;

  struct HintKey {
    const css::ComputedStyle* base = nullptr;
    PresentationalHintInputs inputs;
    friend bool operator==(const HintKey&, const HintKey&) = default;
  };
  struct HintKeyHash {
    std::size_t operator()(const HintKey& key) const {
      return std::hash<const void*>{}(key.base) ^ (hash_hint_inputs(key.inputs) * 0x9e3779b97f4a7c15ULL);
    }
  };
  // The entries below hold the records their keys name, so no address in a key is freed and reused while
  // the run lasts.
  struct HintEntry {
    css::SharedStyle base;
    css::SharedStyle hinted;
  };
  struct DiffEntry {
    css::SharedStyle base;
    css::SharedStyle state;
    std::optional<StyleDiff> diff;
  };
  std::unordered_map<RecordPair, DiffEntry, RecordPairHash> diffs_;
  struct EqualEntry {
    css::SharedStyle a;
    css::SharedStyle b;
    bool equal = false;
  };
  std::unordered_map<RecordPair, EqualEntry, RecordPairHash> equal_records_;
  // Text styles of the run by parent record and carry: the text of every parent sharing one record shares
  // one style. Each entry holds its parent record, so no address in a key is freed and reused mid-run.
  struct TextStyleEntry {
    css::SharedStyle parent;
    css::SharedStyle text;
  };
  struct TextStyleKeyHash {
    std::size_t operator()(const std::pair<const css::ComputedStyle*, DecorationCarry>& key) const {
      return std::hash<const void*>{}(key.first) ^ (std::hash<DecorationCarry>{}(key.second) * 0x9e3779b97f4a7c15ULL);
    }
  };
  struct ResolveEntry {
    SharedResolved resolved;
    css::SharedStyle parent;
    css::SharedBox<CustomPropertyMap> parent_custom;
  };

 public:
  // What the run resolves, by its inputs: elements, hinted records and text styles. A memo kept across runs
  // gives an element styled again to a style it had before the very record it had, with its text's.
  struct Memo {
    std::unordered_map<ResolveKey, ResolveEntry, ResolveKeyHash> resolved;
    std::unordered_map<HintKey, HintEntry, HintKeyHash> hinted;
    std::unordered_map<std::pair<const css::ComputedStyle*, DecorationCarry>, TextStyleEntry, TextStyleKeyHash>
        text_styles;

    [[nodiscard]] std::size_t size() const { return resolved.size() + hinted.size() + text_styles.size(); }
    void clear() {
      resolved.clear();
      hinted.clear();
      text_styles.clear();
    }
  };

 private:
  std::unique_ptr<Memo> own_memo_;
  Memo& memo_;
  bool kept_memo_;
  css::SharedStyle parent_record_;
};

class StyleMemo {
 public:
  ElementStyler::Memo memo;
};

std::shared_ptr<StyleMemo> new_style_memo() { return std::make_shared<StyleMemo>(); }

namespace {

void cascade_parsed(ParsedNode node, const NumberedParsedTree& tree, const ElementTag* parent_tag,
                    const css::ComputedStyle* parent_style, const css::SharedBox<CustomPropertyMap>* parent_custom,
                    DecorationCarry carry, NodeId& next_id, ElementStyler& styler) {
  switch (node.kind()) {
    case ParsedNodeKind::Comment:
      ++next_id;
      return;
    case ParsedNodeKind::Text: {
      const NodeId id = next_id++;
      if (parent_style == nullptr) return;
      if (ViewNode* live = styler.document().node(id)) live->computed_style = text_style(*parent_style, carry);
      return;
    }
    case ParsedNodeKind::Element:
      break;
    default:
      return;  // documents, doctypes and the like take no id, nor does anything below them
  }
  const NodeId id = next_id++;
  const ElementTag tag = ElementTag::from_name(node.local_name());
  const DomElement element{{&tree, node, id}, {}, nullptr};
  const SharedResolved resolved = styler.style(element, id, tag, parent_tag, parent_style, parent_custom);
  const DecorationCarry children_carry = carry_for_children(*resolved.style, carry);
  for (std::size_t i = 0; i < node.child_count(); ++i) {
    cascade_parsed(node.child(i), tree, &tag, &*resolved.style, &resolved.custom_properties, children_carry, next_id,
                   styler);
  }
}

}  // namespace

void cascade_document(ParsedNode node, const NumberedParsedTree& tree, const css::ComputedStyle* parent_style,
                      const CustomPropertyMap* parent_custom_properties, DecorationCarry carry, NodeId& next_id,
                      CascadeStats& stats, ViewDocument& document, const StyleSheet& sheet, Viewport viewport) {
  ElementStyler styler(document, sheet, viewport, stats, false);
  const css::SharedBox<CustomPropertyMap> top_custom =
      parent_custom_properties != nullptr ? css::SharedBox<CustomPropertyMap>(*parent_custom_properties)
                                          : css::SharedBox<CustomPropertyMap>();
  cascade_parsed(node, tree, nullptr, parent_style, &top_custom, carry, next_id, styler);
}

void AncestorPath::unwind_to(const std::optional<NodeId>& parent) {
  while (!path_.empty() && (!parent || path_.back().id != *parent)) {
    const std::size_t first = path_.back().first;
    for (std::size_t i = first; i < keys_.size(); ++i) filter_.remove(keys_[i]);
    keys_.resize(first);
    path_.pop_back();
  }
}

void AncestorPath::push(NodeId id, const ViewNode& node) {
  const std::size_t first = keys_.size();
  keys_.push_back(css::ancestor_key_hash(css::AncestorKey::Tag, node.tag.as_str()));
  if (const std::string* value = node.attributes.find("id")) {
    keys_.push_back(css::ancestor_key_hash(css::AncestorKey::Id, *value));
  }
  if (const std::string* value = node.attributes.find("class")) {
    std::string_view rest = *value;
    for (std::string_view token = next_class_token(rest); !token.empty(); token = next_class_token(rest)) {
      keys_.push_back(css::ancestor_key_hash(css::AncestorKey::Class, token));
    }
  }
  for (std::size_t i = first; i < keys_.size(); ++i) filter_.insert(keys_[i]);
  path_.push_back(Entry{id, first});
}

void AncestorPath::enter(const ViewDocument& document, std::optional<NodeId> parent) {
  unwind_to(parent);
  if (!parent || !path_.empty()) return;
  // A walk that starts below the root: the ancestor elements go on the path top down. The path gets its room
  // at once, for these and for as many levels again below them (a commit's restyle is such a walk, and
  // usually a shallow one), each with a few keys.
  constexpr std::size_t kLevels = 32;
  constexpr std::size_t kKeysPerLevel = 4;
  std::vector<NodeId> chain;
  chain.reserve(kLevels);
  for (std::optional<NodeId> up = parent; up; up = document.parent(*up)) {
    const ViewNode* node = document.node(*up);
    if (node == nullptr || !node->kind.is_element()) break;
    chain.push_back(*up);
  }
  path_.reserve(2 * chain.size() + kLevels / 2);
  keys_.reserve((2 * chain.size() + kLevels / 2) * kKeysPerLevel);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) push(*it, *document.node(*it));
}

LiveTreeStyler::LiveTreeStyler(ViewDocument& document, const StyleSheet& sheet, Viewport viewport,
                               CascadeStats& stats, StyleMemo* kept)
    : document_(document) {
  // A kept memo is bounded: past a few thousand entries (a page whose scripts keep writing new styles) it
  // starts again.
  constexpr std::size_t kKeptEntries = 4096;
  if (kept != nullptr && kept->memo.size() > kKeptEntries) kept->memo.clear();
  styler_ = std::make_unique<ElementStyler>(document, sheet, viewport, stats, true,
                                            kept != nullptr ? &kept->memo : nullptr);
}

LiveTreeStyler::~LiveTreeStyler() = default;

DecorationCarry LiveTreeStyler::style_element(NodeId id, DecorationCarry carry) {
  const ViewNode* node = document_.node(id);
  if (node == nullptr || !node->kind.is_element()) return carry;
  const ViewNode* parent = node->parent ? document_.node(*node->parent) : nullptr;
  const bool parent_is_element = parent != nullptr && parent->kind.is_element();
  const ElementTag tag = node->tag;
  ancestors_.enter(document_, parent_is_element ? node->parent : std::nullopt);
  // A copy of the parent's map holder: styling the element writes the table that holds it.
  const css::SharedBox<CustomPropertyMap> parent_custom =
      parent_is_element ? style_table(std::as_const(document_)).custom_properties(*node->parent)
                        : css::SharedBox<CustomPropertyMap>();
  styler_->hold_parent(parent_is_element ? parent->computed_style : css::SharedStyle());
  const SharedResolved resolved = styler_->style(
      ViewDocElement::at_rest(document_, id), id, tag, parent_is_element ? &parent->tag : nullptr,
      parent_is_element ? &*parent->computed_style : nullptr, parent_is_element ? &parent_custom : nullptr,
      &ancestors_.filter());
  ancestors_.push(id, *document_.node(id));
  return carry_for_children(*resolved.style, carry);
}

bool LiveTreeStyler::style_text(NodeId id, DecorationCarry carry) {
  ViewNode* node = document_.node(id);
  if (node == nullptr || !node->kind.is_text() || is_generated_node(*node)) return false;
  const ViewNode* parent = node->parent ? document_.node(*node->parent) : nullptr;
  if (parent == nullptr || !parent->kind.is_element()) return false;
  node->computed_style = styler_->text_style_for(parent->computed_style, carry);
  return true;
}

void cascade_live_document(ViewDocument& document, const StyleSheet& sheet, Viewport viewport, CascadeStats& stats) {
  LiveTreeStyler styler(document, sheet, viewport, stats);
  struct Visit {
    NodeId id;
    DecorationCarry carry;
  };
  // An explicit stack: documents can nest deeper than the call stack.
  std::vector<Visit> work{{document.root, kNoDecorationCarry}};
  while (!work.empty()) {
    const Visit visit = work.back();
    work.pop_back();
    const ViewNode* node = document.node(visit.id);
    if (node == nullptr || node->kind.is_comment()) continue;
    if (node->kind.is_text()) {
      (void)styler.style_text(visit.id, visit.carry);
      continue;
    }
    const DecorationCarry children_carry = styler.style_element(visit.id, visit.carry);
    const std::vector<NodeId>& children = document.node(visit.id)->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) work.push_back({*it, children_carry});
  }
}

InteractionRules compute_interaction_rules(const ViewDocElement& element, const std::vector<std::uint32_t>& candidates,
                                           std::uint8_t flags, const css::ComputedStyle& base_style,
                                           const css::ComputedStyle* parent_style,
                                           const CustomPropertyMap* parent_custom_properties, const StyleSheet& sheet,
                                           Viewport viewport, const ElementTag& tag) {
  const StateStyleInputs context{element,      candidates,           base_style, parent_style,
                               parent_custom_properties, sheet, viewport,   tag};
  InteractionRules rules;
  if (flags & kInteractionHover) rules.hover = compute_state_style_diff(context, InteractionState{.hovered = true});
  if (flags & kInteractionFocus) {
    rules.focus = compute_state_style_diff(context, InteractionState{.focused = true});
    rules.focus_within = compute_state_style_diff(context, InteractionState{.focus_within = true});
    rules.focus_visible = compute_state_style_diff(context, InteractionState{.focused = true, .focus_visible = true});
  }
  if (flags & kInteractionActive) rules.active = compute_state_style_diff(context, InteractionState{.active = true});
  if (flags & kInteractionAncestorHover) {
    const auto restyle = [&](const InteractionState& state) { return compute_state_style_diff(context, state); };
    rules.ancestor_hover = ancestor_hover_entries(element.doc.get(), element.node_id, restyle);
  }
  return rules;
}

template <class Element>
std::vector<std::pair<MediaCondition, css::ComputedStyle>> compute_responsive_overrides(
    const Element& element, const std::vector<std::uint32_t>& candidates,
    const std::vector<MatchedDeclaration>& matched, const css::ComputedStyle& base_style,
    const css::ComputedStyle* parent_style, const CustomPropertyMap* parent_custom_properties,
    const StyleSheet& sheet, const std::vector<MediaCondition>& conditions, Viewport viewport,
    const ElementTag& tag) {
  std::vector<std::pair<MediaCondition, css::ComputedStyle>> out;
  const Element resting = at_rest_element(element);
  for (const MediaCondition& condition : conditions) {
    std::vector<MatchedDeclaration> gathered;
    for (const std::uint32_t index : candidates) {
      const CssRule& rule = sheet.rules[index];
      if (rule.media == condition && selector_list_matches(rule.parsed_selectors, resting)) {
        push_rule_declarations(sheet, rule, gathered);
      }
    }
    if (gathered.empty()) continue;
    std::vector<MatchedDeclaration> all = matched;
    all.insert(all.end(), std::make_move_iterator(gathered.begin()), std::make_move_iterator(gathered.end()));
    const AttributeMap attributes = element_attribute_map(element);
    ResolvedStyle resolved = resolve(cascade(all), parent_style, parent_custom_properties, viewport, tag,
                                     &attributes, *sheet.registry);
    if (compare_computed_styles(resolved.style, base_style)) continue;
    out.emplace_back(condition, std::move(resolved.style));
  }
  return out;
}

template std::vector<std::pair<MediaCondition, css::ComputedStyle>> compute_responsive_overrides(
    const ViewDocElement&, const std::vector<std::uint32_t>&, const std::vector<MatchedDeclaration>&,
    const css::ComputedStyle&, const css::ComputedStyle*, const CustomPropertyMap*, const StyleSheet&,
    const std::vector<MediaCondition>&, Viewport, const ElementTag&);
template std::vector<std::pair<MediaCondition, css::ComputedStyle>> compute_responsive_overrides(
    const DomElement&, const std::vector<std::uint32_t>&, const std::vector<MatchedDeclaration>&,
    const css::ComputedStyle&, const css::ComputedStyle*, const CustomPropertyMap*, const StyleSheet&,
    const std::vector<MediaCondition>&, Viewport, const ElementTag&);

}  // namespace morva::web
