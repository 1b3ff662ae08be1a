/*
 * Converts a declared size, repeat or position into a new one-entry list on the style. Size and
 * position texts are split at whitespace and read token by token, and the assignment comes last,
 * so a failure on the way returns before the style is touched. For positions the number of
 * components picks the reader: one, two, or three and four by way of Edge records. Each reader
 * puts the horizontal part first and expresses both parts as distances from the left and top
 * edges. No state is kept between calls.
 */
#include "morva-web/style/apply/background_layers.h"

#include <optional>
#include <utility>
#include <vector>

#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/value_parse.h"

namespace morva::web {

namespace {

using css::BackgroundSize;
using css::LengthPercentage;
using css::LengthPercentageAuto;
using K = PositionComponent::Kind;

// A length, percentage or calc() of the auto-capable type as the plain type; nothing for the keywords.
std::optional<LengthPercentage> plain(const LengthPercentageAuto& value) {
  switch (value.kind) {
    case LengthPercentageAuto::Kind::Length: return LengthPercentage::from_length(value.length);
    case LengthPercentageAuto::Kind::Percentage: return LengthPercentage::percent(value.percentage);
    case LengthPercentageAuto::Kind::Calc: return LengthPercentage::calc(value.percentage, value.length_px);
    // Auto and the sizing keywords have no plain counterpart, so callers that accept auto must
    // test for it before calling.
    default: return std::nullopt;
  }
}

// One size of a two-size text: "auto" (absent), or a length, percentage or calc(). The outer nothing means the
// token does not read.
std::optional<std::optional<LengthPercentage>> size_token(std::string_view token, float font_size,
                                                          Viewport viewport) {
  // This fills the outer optional with an empty inner one, meaning "auto was read". Returning
  // std::nullopt instead would mean "unreadable" and make the caller drop the whole declaration.
  if (token == "auto") return std::optional<LengthPercentage>();
  const std::optional<PropertyValue> value = read_length_percentage(token);
  if (!value) return std::nullopt;
  const std::optional<LengthPercentageAuto> size = to_length_percentage_auto(*value, font_size, viewport);
  if (!size) return std::nullopt;
  if (size->kind == LengthPercentageAuto::Kind::Auto) return std::optional<LengthPercentage>();
  const std::optional<LengthPercentage> length = plain(*size);
  if (!length) return std::nullopt;
  return length;
}

bool is_vertical_side(K kind) { return kind == K::Top || kind == K::Bottom; }
bool is_horizontal_side(K kind) { return kind == K::Left || kind == K::Right; }

// A keyword component on its axis: left and top 0%, center 50%, right and bottom 100%; a value as it stands.
LengthPercentage along_axis(const PositionComponent& component) {
  switch (component.kind) {
    case K::Left:
    case K::Top: return LengthPercentage::percent(0);
    case K::Right:
    case K::Bottom: return LengthPercentage::percent(100);
    case K::Center: return LengthPercentage::percent(50);
    case K::Value: return component.value;
  }
  return component.value;
}

// An offset measured from the far edge (right or bottom), as a position from the near one.
LengthPercentage from_far_edge(const LengthPercentage& offset) {
  // The position is 100% minus the offset, so both parts of a calc() change: 10% + 5px from the
  // right becomes 90% - 5px from the left. A plain length needs a calc() to hold the 100%: 10px
  // becomes 100% - 10px. The length's number is used as pixels whatever its unit, apart from Zero,
  // so relative units must be resolved before this point.
  switch (offset.kind) {
    case LengthPercentage::Kind::Length: {
      const float px = offset.length.unit == css::LengthUnit::Zero ? 0.0f : offset.length.value;
      return LengthPercentage::calc(100.0f, -px);
    }
    case LengthPercentage::Kind::Percentage: return LengthPercentage::percent(100.0f - offset.percentage);
    case LengthPercentage::Kind::Calc: return LengthPercentage::calc(100.0f - offset.percentage, -offset.length_px);
  }
  return offset;
}

// One side keyword of a three- or four-component position, with the offset written after it, if
// there was one.
struct Edge {
  K side = K::Center;
  std::optional<LengthPercentage> offset;
};

LengthPercentage edge_position(const Edge& edge) {
  // A side without an offset lies on its edge, so a bare right is 100%. The empty value passed
  // along is not read, because the side is never K::Value: edge_components stores only keywords
  // here.
  if (!edge.offset || edge.side == K::Center) return along_axis(PositionComponent{edge.side, {}});
  if (edge.side == K::Right || edge.side == K::Bottom) return from_far_edge(*edge.offset);
  return *edge.offset;
}

// The missing axis is centred: "top" gives 50% 0%, while "left" gives 0% 50%. A lone value or
// center counts as horizontal. A result is always present; the optional only matches the other
// readers.
std::optional<css::BackgroundPosition> one_component(const PositionComponent& c) {
  switch (c.kind) {
    case K::Top:
    case K::Bottom: return css::BackgroundPosition{LengthPercentage::percent(50), along_axis(c)};
    default: return css::BackgroundPosition{along_axis(c), LengthPercentage::percent(50)};
  }
}

std::optional<css::BackgroundPosition> two_components(PositionComponent a, PositionComponent b) {
  // The pair is in vertical-first order if the first is top or bottom, or the second is left or
  // right. "center left" is caught by the second test and becomes left, center.
  const bool swap = is_vertical_side(a.kind) || is_horizontal_side(b.kind);
  // A length keeps the axis of the place it was written in.
  if (swap && (a.kind == K::Value || b.kind == K::Value)) return std::nullopt;
  if (swap) std::swap(a, b);
  // After the swap, a side still on the wrong axis means that both keywords named the same axis:
  // "left right" becomes right, left and is refused here.
  if (is_vertical_side(a.kind) || is_horizontal_side(b.kind)) return std::nullopt;
  return css::BackgroundPosition{along_axis(a), along_axis(b)};
}

std::optional<css::BackgroundPosition> edge_components(const std::vector<PositionComponent>& components) {
  std::vector<Edge> edges;
  for (const PositionComponent& c : components) {
    if (c.kind != K::Value) {
      edges.push_back(Edge{c.kind, std::nullopt});
      continue;
    }
    // An offset needs a side directly before it. This refuses a leading value, a second value
    // after the same side, as in "left 10px 20px", and an offset after center.
    if (edges.empty() || edges.back().offset || edges.back().side == K::Center) return std::nullopt;
    edges.back().offset = c.value;
  }
  // Three keywords such as "left top center" make three edges and are refused, although the
  // component count was allowed.
  if (edges.size() != 2) return std::nullopt;
  // Offsets move with their sides, so unlike in two_components values do not prevent the swap:
  // "bottom 20px left 25%" ends as 25% and 100% - 20px. The same test is then repeated to refuse
  // two sides of one axis.
  if (is_vertical_side(edges[0].side) || is_horizontal_side(edges[1].side)) std::swap(edges[0], edges[1]);
  if (is_vertical_side(edges[0].side) || is_horizontal_side(edges[1].side)) return std::nullopt;
  return css::BackgroundPosition{edge_position(edges[0]), edge_position(edges[1])};
}

std::optional<css::BackgroundPosition> read_position_text(std::string_view text, float font_size,
                                                          Viewport viewport) {
  const std::vector<std::string_view> tokens = split_top_level_whitespace(text);
  PositionCursor cursor{tokens};
  bool error = false;
  std::vector<PositionComponent> components;
  while (auto component = next_position_component(cursor, font_size, viewport, error)) {
    components.push_back(*component);
  }
  // Components read before an error are discarded; otherwise "left" followed by an unreadable
  // token could pass as a valid single component.
  if (error) return std::nullopt;
  switch (components.size()) {
    case 1: return one_component(components[0]);
    case 2: return two_components(components[0], components[1]);
    case 3:
    case 4: return edge_components(components);
    default: return std::nullopt;  // none, or five and more
  }
}

}  // namespace

void apply_background_size(css::ComputedStyle& style, const PropertyValue& value, float font_size,
                           Viewport viewport) {
  if (value.kind() == PropertyValue::Kind::Auto) {
    style.background_size = {BackgroundSize{}};
    return;
  }
  if (const auto* keyword = value.get_if<PropertyValue::Keyword>()) {
    if (keyword->text == "cover" || keyword->text == "contain") {
      style.background_size = {BackgroundSize{
          keyword->text == "cover" ? BackgroundSize::Kind::Cover : BackgroundSize::Kind::Contain, {}, {}}};
      return;
    }
    const std::vector<std::string_view> tokens = split_top_level_whitespace(keyword->text);
    // A keyword text other than cover and contain must have exactly two sizes; one or three tokens
    // keep the old list.
    if (tokens.size() != 2) return;
    const auto width = size_token(tokens[0], font_size, viewport);
    const auto height = size_token(tokens[1], font_size, viewport);
    // Only the outer optionals are tested. An empty inner one is a valid auto, so "auto 50%"
    // passes with no width and a height of 50%.
    if (!width || !height) return;
    style.background_size = {BackgroundSize::explicit_size(*width, *height)};
    return;
  }
  const std::optional<LengthPercentageAuto> size = to_length_percentage_auto(value, font_size, viewport);
  if (!size) return;
  if (size->kind == LengthPercentageAuto::Kind::Auto) {
    // Auto found by the conversion is stored as an explicit size with both sides absent, not as
    // the default BackgroundSize used for the Auto kind above.
    style.background_size = {BackgroundSize::explicit_size(std::nullopt, std::nullopt)};
  } else if (const std::optional<LengthPercentage> width = plain(*size)) {
    style.background_size = {BackgroundSize::explicit_size(width, std::nullopt)};
  }
}

void apply_background_repeat(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (keyword == nullptr) return;
  // The whole text must match one word exactly, so a comma-separated list matches nothing and the
  // stored list stays.
  const std::string_view text = keyword->text;
  if (text == "repeat") {
    style.background_repeat = {css::BackgroundRepeat::Repeat};
  } else if (text == "no-repeat") {
    style.background_repeat = {css::BackgroundRepeat::NoRepeat};
  } else if (text == "repeat-x") {
    style.background_repeat = {css::BackgroundRepeat::RepeatX};
  } else if (text == "repeat-y") {
    style.background_repeat = {css::BackgroundRepeat::RepeatY};
  }
}

void apply_background_position(css::ComputedStyle& style, const PropertyValue& value, float font_size,
                               Viewport viewport) {
  switch (value.kind()) {
    case PropertyValue::Kind::Length:
    case PropertyValue::Kind::Percentage:
    case PropertyValue::Kind::Calc:
      style.background_position = {
          css::BackgroundPosition{to_length_percentage(value, font_size, viewport), LengthPercentage::percent(50)}};
      return;
    case PropertyValue::Kind::Keyword:
      // The case label has already established the kind, so the pointer from get_if is used
      // without a null check.
      if (const auto position = read_position_text(value.get_if<PropertyValue::Keyword>()->text, font_size, viewport)) {
        style.background_position = {*position};
      }
      return;
    default: return;
  }
}

}  // namespace morva::web
