/*
 * Narrows a page's declared font rules to the ones its computed styles would pick. The document
 * and scene entry points both reduce to a list of style pointers; the shared path turns each style
 * into a usage, drops repeated usages and hands the rest to the matcher, which marks winning rules
 * by index and copies them out. Family names on both sides go through the same normaliser, so they
 * compare as plain lower-case strings.
 */
#include "morva-scene/loader/font_usage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <set>
#include <tuple>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-css/computed_style.h"
#include "morva-web/dom/view_document.h"

namespace morva::scene {

namespace {

// Generic families and CSS-wide keywords: no web font is ever chosen for them.
constexpr std::array<std::string_view, 16> kNeverMatched = {
    "serif",  "sans-serif",    "monospace", "cursive", "fantasy", "system-ui", "ui-serif", "ui-sans-serif",
    "ui-monospace", "ui-rounded", "math",   "emoji",   "fangsong", "inherit",  "initial",  "unset"};

std::string_view trim_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// Smaller is closer: 0 for the same style, 1 between italic and oblique, 2 between normal and
// either of them. A wanted Normal is equally far from both slanted styles, so weight decides
// there.
unsigned style_distance(FontStyle wanted, FontStyle rule) {
  if (wanted == rule) return 0;
  const bool slanted_pair = (wanted == FontStyle::Italic && rule == FontStyle::Oblique) ||
                            (wanted == FontStyle::Oblique && rule == FontStyle::Italic);
  return slanted_pair ? 1 : 2;
}

// Zero inside the rule's closed range, otherwise the gap to the nearer end: a rule spanning 300 to
// 500 is 0 away from weight 400 and 200 away from weight 700.
unsigned weight_distance(std::uint16_t weight, const FontFaceRule& rule) {
  if (weight < rule.weight_min) return rule.weight_min - weight;
  if (weight > rule.weight_max) return weight - rule.weight_max;
  return 0;
}

std::vector<FontFaceRule> select_from_styles(std::span<const css::ComputedStyle* const> styles,
                                             const std::vector<FontFaceRule>& rules) {
  if (rules.empty()) return {};
  // Equal usages choose the same rules: each distinct one is matched once, which keeps big pages cheap.
  std::vector<FontUsage> usages;
  // The key holds all the fields of FontUsage. A new field that affects matching must join it, or
  // usages that differ only there would collapse into one.
  std::set<std::tuple<std::vector<std::string>, std::uint16_t, FontStyle>> seen;
  for (const css::ComputedStyle* style : styles) {
    if (style == nullptr) continue;
    std::optional<FontUsage> usage = font_usage_of(*style);
    if (!usage) continue;
    if (seen.emplace(usage->families, usage->weight, usage->style).second) usages.push_back(std::move(*usage));
  }
  return select_fonts_for_usage(rules, usages);
}

}  // namespace

FontStyle font_style_of(css::FontStyle style) {
  if (style == css::FontStyle::Italic) return FontStyle::Italic;
  if (style == css::FontStyle::Oblique) return FontStyle::Oblique;
  return FontStyle::Normal;
}

std::vector<std::string> font_family_names(std::string_view value) {
  std::vector<std::string> names;
  for (std::string_view part : base::split_at(value, ',')) {
    part = trim_char(trim_char(base::trim_ascii(part), '"'), '\'');
    if (part.empty()) continue;
    std::string name = base::ascii_lowercase(part);
    if (std::ranges::find(kNeverMatched, name) != kNeverMatched.end()) continue;
    names.push_back(std::move(name));
  }
  return names;
}

std::optional<FontUsage> font_usage_of(const css::ComputedStyle& style) {
  if (!style.font.family) return std::nullopt;
  std::vector<std::string> families = font_family_names(*style.font.family);
  if (families.empty()) return std::nullopt;
  const float raw = style.font.weight.value;
  // NaN is tested first because clamp would pass it through, and converting it to an integer is
  // undefined. After the clamp the value fits 16 bits: 1000 becomes 900.
  const float weight = std::isnan(raw) ? 400.0f : std::round(std::clamp(raw, 100.0f, 900.0f));
  return FontUsage{std::move(families), static_cast<std::uint16_t>(weight), font_style_of(style.font.style)};
}

std::vector<FontFaceRule> select_fonts_for_usage(const std::vector<FontFaceRule>& rules,
                                                 std::span<const FontUsage> usages) {
  if (rules.empty() || usages.empty()) return {};
  std::vector<std::optional<std::string>> match_names;
  match_names.reserve(rules.size());
  for (const FontFaceRule& rule : rules) {
    std::vector<std::string> names = font_family_names(rule.family);
    // Only the first name of a rule's family counts. A rule with a generic or empty family gets
    // nullopt but keeps its slot, so match_names[i] stays aligned with rules[i].
    match_names.push_back(names.empty() ? std::nullopt : std::optional<std::string>(std::move(names.front())));
  }
  std::vector<bool> marked(rules.size(), false);
  for (const FontUsage& usage : usages) {
    std::optional<std::size_t> best;
    std::tuple<std::size_t, unsigned, unsigned> best_key;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (!match_names[i]) continue;
      const auto family = std::ranges::find(usage.families, *match_names[i]);
      if (family == usage.families.end()) continue;
      // Tuples compare from left to right, so family position outweighs style and style outweighs
      // weight: (0, 2, 300) beats (1, 0, 0).
      const std::tuple<std::size_t, unsigned, unsigned> key{
          static_cast<std::size_t>(family - usage.families.begin()), style_distance(usage.style, rules[i].style),
          weight_distance(usage.weight, rules[i])};
      if (!best || key < best_key) {
        best = i;
        best_key = key;
      }
    }
    if (best) marked[*best] = true;
  }
  std::vector<FontFaceRule> chosen;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (marked[i]) chosen.push_back(rules[i]);
  }
  return chosen;
}

std::vector<FontFaceRule> font_usage_from_document(const web::ViewDocument& document,
                                                   const std::vector<FontFaceRule>& rules) {
  std::vector<const css::ComputedStyle*> styles;
  styles.reserve(document.nodes.size());
  // Only addresses are collected, so the styles must stay in place until select_from_styles
  // returns.
  for (const auto& [id, node] : document.nodes) styles.push_back(&node.computed_style.get());
  return select_from_styles(styles, rules);
}

std::vector<FontFaceRule> font_usage_from_scene(std::span<const css::ComputedStyle* const> styles,
                                                const std::vector<FontFaceRule>& rules) {
  return select_from_styles(styles, rules);
}

}  // namespace morva::scene
