// Small readers shared by the declaration appliers: min() over lengths, transform lengths and angles,
// transform-origin and background-position components, the split of a calc() tree into its percentage and
// px parts, and the font settings texts.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-css/values/length.h"
#include "morva-css/values/transform.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// "min(" (any ASCII case) … ")" over lengths, after trimming: the arguments are split at top-level commas
// (empty ones dropped); each must be a single length token (converted to px as length_px does) or a
// length or calc() that resolves to px without a reference size. A percentage, anything else, or no
// argument at all gives nothing. The result is the smallest argument (the earlier on a tie) as a px length,
// or a zero length when that argument was a unitless or zero-unit 0. Any other text gives nothing.
[[nodiscard]] std::optional<css::Length> resolve_min_function(std::string_view text, float font_size,
                                                              Viewport viewport);

// A transform length text, never failing: a length in px (a zero length stays zero), a percentage, a calc()
// as px or as its percentage and px parts; else a number with one of the suffixes px, em, rem, vw, vh, pt,
// pc, cm, mm, in or "%"; anything else a zero length.
[[nodiscard]] css::LengthPercentage resolve_length_text(std::string_view text, float font_size, Viewport viewport);

// An angle text, trimmed: a number ending in "deg", "rad" or "turn", or a bare number in degrees.
[[nodiscard]] std::optional<css::AngleUnit> parse_angle_text(std::string_view text);

// One transform-origin component: "left" and "top" 0%, "center" 50%, "right" and "bottom" 100%; anything else
// resolve_length_text.
[[nodiscard]] css::LengthPercentage origin_component(std::string_view text, float font_size, Viewport viewport);

// A calc() tree split into (percentage, px): percentage leaves add to the first part, every other leaf is
// converted to px as length_px does and adds to the second; products and quotients scale both parts. A
// division by exactly 0 gives nothing.
struct PercentPx {
  float percentage = 0.0f;
  float px = 0.0f;

  friend constexpr PercentPx operator+(PercentPx a, PercentPx b) { return {a.percentage + b.percentage, a.px + b.px}; }
  friend constexpr PercentPx operator-(PercentPx a, PercentPx b) { return {a.percentage - b.percentage, a.px - b.px}; }
  friend constexpr PercentPx operator*(PercentPx a, float n) { return {a.percentage * n, a.px * n}; }
  friend constexpr PercentPx operator/(PercentPx a, float n) { return {a.percentage / n, a.px / n}; }
  friend constexpr bool operator==(const PercentPx&, const PercentPx&) = default;
};
[[nodiscard]] std::optional<PercentPx> calc_to_percent_px(const CalcNode& node, float font_size, Viewport viewport);

// One component of a position list (background-position, mask-position).
struct PositionComponent {
  enum class Kind : std::uint8_t { Left, Right, Top, Bottom, Center, Value };
  Kind kind = Kind::Value;
  css::LengthPercentage value;  // Value only

  friend constexpr bool operator==(const PositionComponent&, const PositionComponent&) = default;
};

// The tokens of a position value, consumed front to back by next_position_component.
struct PositionCursor {
  std::span<const std::string_view> tokens;
  std::size_t next = 0;
};

// The next component: the words left, right, top, bottom and center as keywords; any other token read as a
// length, percentage or calc() and resolved by to_length_percentage. A token that does not read sets `error`
// and ends the sequence (the caller then discards the whole value). Nothing at the end of the tokens.
[[nodiscard]] std::optional<PositionComponent> next_position_component(PositionCursor& cursor, float font_size,
                                                                       Viewport viewport, bool& error);

// The number before `suffix` when `text` ends with it, read whole as a 32-bit float ("12.5px" with "px" is
// 12.5; "12 px" is nothing).
[[nodiscard]] std::optional<float> number_before_suffix(std::string_view text, std::string_view suffix);

// Whether `text` ends with "px" and the rest reads as a 32-bit float.
[[nodiscard]] bool is_px_number(std::string_view text);

// font-feature-settings and font-variation-settings: the keyword "normal", Initial and Unset clear the field;
// any other keyword text is stored whole; Inherit copies `parent` (cleared when there is no parent, null,
// or the parent's is absent); other values leave it.
void apply_font_settings(std::optional<std::string>& field, const PropertyValue& value,
                         const std::optional<std::string>* parent);

// `family` becomes a copy of `parent` (absent when the parent's is absent), reusing its storage.
void inherit_font_family(std::optional<std::string>& family, const std::optional<std::string>& parent);

}  // namespace morva::web
