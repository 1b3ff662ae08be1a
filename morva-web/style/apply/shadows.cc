/*
 * Turns the declared text of box and text shadows into lists of shadows on the computed style. The
 * apply functions hand keyword text to a list reader, which cuts it at top-level commas and passes
 * each part to one item reader shared by both kinds. That reader splits the part into tokens,
 * tries each as "inset", a length and a colour in turn, and collects the results in an
 * intermediate item, from which the list reader fills in a shadow with its defaults. Each keyword
 * value builds a new list that replaces the old one.
 */
#include "morva-web/style/apply/shadows.h"

#include <cmath>

#include "morva-css/values/resolve_px.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/color_parse.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {

namespace {

// Shadows resolve em against a fixed 16 px and have no viewport.
constexpr float kShadowFontSize = 16.0f;

// What one item says, before it becomes a shadow of either kind.
struct ShadowItem {
  // In order of appearance: x offset, y offset, blur, spread. Further lengths are collected but
  // not used.
  std::vector<float> lengths;
  std::optional<css::Color> color;
  bool inset = false;
};

// A returned item has at least two lengths, which lets the callers index 0 and 1 without a check.
std::optional<ShadowItem> read_item(std::string_view item, bool allow_inset) {
  item = trim_white_space(item);
  if (item.empty() || item == "none") return std::nullopt;
  ShadowItem shadow;
  for (std::string_view token : split_shadow_tokens(item)) {
    token = trim_white_space(token);
    if (allow_inset && equals_ignoring_ascii_case(token, "inset")) {
      shadow.inset = true;
    } else if (const auto length = parse_shadow_length(token)) {
      shadow.lengths.push_back(*length);
    } else if (const auto color = parse_color(token)) {
      // A later colour replaces an earlier one. A token that reads as nothing is passed over
      // without rejecting the item.
      shadow.color = color;
    }
  }
  if (shadow.lengths.size() < 2) return std::nullopt;
  return shadow;
}

// The third length, raised to 0 when negative or NaN.
float blur_of(const ShadowItem& item) {
  if (item.lengths.size() < 3) return 0.0f;
  const float blur = item.lengths[2];
  // Comparisons with NaN are false, so this form sends NaN to 0, where `blur < 0 ? 0 : blur` would
  // let it through.
  return blur > 0.0f ? blur : 0.0f;
}

std::optional<float> suffixed_length(std::string_view token) {
  static constexpr struct {
    std::string_view suffix;
    // Px per unit, from 1in = 96px = 72pt = 2.54cm: "12pt" is 12 * 96 / 72 = 16.
    float px;
  } kSuffixes[] = {{"px", 1.0f},          {"rem", 16.0f},         {"em", 16.0f},         {"pc", 16.0f},
                   {"pt", 96.0f / 72.0f}, {"cm", 96.0f / 2.54f}, {"mm", 96.0f / 25.4f}, {"in", 96.0f}};
  for (const auto& unit : kSuffixes) {
    if (const auto number = number_before_suffix(token, unit.suffix)) return *number * unit.px;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string_view> split_shadow_tokens(std::string_view item) {
  std::vector<std::string_view> tokens;
  std::size_t depth = 0;
  std::size_t start = 0;
  // The loop runs one step past the end and sees a space there, which closes the last token.
  for (std::size_t i = 0; i <= item.size(); ++i) {
    const bool end = i == item.size();
    const char c = end ? ' ' : item[i];
    if ((c == ' ' || c == '\t') && depth == 0) {
      if (i > start) tokens.push_back(item.substr(start, i - start));
      start = i + 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      // The depth is unsigned, so the test above keeps a stray ")" from wrapping it round.
      --depth;
    }
  }
  return tokens;
}

std::optional<float> parse_shadow_length(std::string_view token) {
  token = trim_white_space(token);
  if (token == "0") return 0.0f;
  // Once this reader accepts a token its answer is final; the suffix table serves only tokens it
  // refuses.
  if (const std::optional<PropertyValue> value = read_length_percentage(token)) {
    if (const auto* length = value->get_if<css::Length>()) return css::resolve_px(*length, kShadowFontSize);
    if (const auto* calc = value->get_if<PropertyValue::Calc>()) {
      return eval_calc_px(calc->tree, kShadowFontSize, Viewport{0.0f, 0.0f});
    }
    return std::nullopt;  // a percentage is no shadow length
  }
  if (const auto length = suffixed_length(token)) return length;
  // A unitless zero such as "0.0" counts as a length, while "5" gives nothing.
  if (const auto number = parse_f32(token); number && *number == 0.0f) return 0.0f;
  return std::nullopt;
}

std::vector<css::BoxShadow> read_box_shadows(std::string_view text) {
  std::vector<css::BoxShadow> shadows;
  for (const std::string_view item_text : split_top_level_commas(text, CommaParts::AsWritten)) {
    const std::optional<ShadowItem> item = read_item(item_text, true);
    // An unreadable item drops out alone: "1px 1px, none, 2px 2px" gives two shadows.
    if (!item) continue;
    shadows.push_back(css::BoxShadow{.offset_x = item->lengths[0],
                                     .offset_y = item->lengths[1],
                                     .blur = blur_of(*item),
                                     .spread = item->lengths.size() > 3 ? item->lengths[3] : 0.0f,
                                     .color = item->color.value_or(css::Color::black()),
                                     .inset = item->inset});
  }
  return shadows;
}

std::vector<css::TextShadow> read_text_shadows(std::string_view text) {
  std::vector<css::TextShadow> shadows;
  for (const std::string_view item_text : split_top_level_commas(text, CommaParts::AsWritten)) {
    const std::optional<ShadowItem> item = read_item(item_text, false);
    if (!item) continue;
    shadows.push_back(css::TextShadow{.offset_x = item->lengths[0],
                                      .offset_y = item->lengths[1],
                                      .blur = blur_of(*item),
                                      .color = item->color.value_or(css::Color::black())});
  }
  return shadows;
}

void apply_box_shadow(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (keyword == nullptr) return;
  style.box_shadow = keyword->text == "none" ? std::vector<css::BoxShadow>{} : read_box_shadows(keyword->text);
}

void apply_text_shadow(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (keyword == nullptr) return;
  style.text_shadow = keyword->text == "none" ? std::vector<css::TextShadow>{} : read_text_shadows(keyword->text);
}

}  // namespace morva::web
