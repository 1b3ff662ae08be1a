// The conversions every declaration applier shares: declared lengths, calc() trees and clamp() into CSS
// pixels or into the computed length types. em resolves against the font size the caller passes, rem
// against 16 px, the viewport units against the viewport the style stage was given. Nothing here fails:
// a value that does not convert gives nothing (or the documented fallback) and the caller decides.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "morva-css/values/length.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/style/values/property_value.h"

namespace morva::web {

// The viewport the style stage resolves vw, vh, vmin and vmax against, in CSS px, and the root element's font
// size, which rem is relative to (CSS Values, "Font-relative lengths"); the initial font size until the root
// element has a style.
struct Viewport {
  float width = 0.0f;
  float height = 0.0f;
  float root_font_size = css::kRootFontSizePx;

  friend constexpr bool operator==(const Viewport&, const Viewport&) = default;
};

// `number` of `unit` in px: px as it stands, em × font_size, rem × the root font size, vw and vh a hundredth of the viewport
// width or height, vmin and vmax a hundredth of the smaller or larger side (a NaN side gives way to the
// other), zero 0.
[[nodiscard]] float length_px(css::LengthUnit unit, float number, float font_size, Viewport viewport);

// em, rem and the viewport units converted to px by the rule of length_px; px and zero come back unchanged.
[[nodiscard]] css::Length convert_length_unit(css::Length length, float font_size, Viewport viewport);

// A calc() tree in px: number and px leaves count as px, em, rem and the viewport units convert as
// length_px does. A percentage leaf (no reference size is known here) or a division by exactly 0 makes it
// fail. Infinities and NaN pass through.
[[nodiscard]] std::optional<float> eval_calc_px(const CalcNode& node, float font_size, Viewport viewport);

// clamp(): the minimum, preferred value and maximum evaluated in that order by eval_calc_px; any failure fails
// the clamp. The result is max(minimum, min(preferred, maximum)) as CSS Values 4 defines it, so the minimum
// wins when it is above the maximum; a NaN operand is passed over.
[[nodiscard]] std::optional<float> eval_clamp_px(const PropertyValue::Clamp& clamp, float font_size,
                                                 Viewport viewport);

// A value as px: a Length by length_px, a Number as it stands, Calc and Clamp by their evaluation (0 when
// that fails), every other value 0.
[[nodiscard]] float to_px(const PropertyValue& value, float font_size, Viewport viewport);

// Whether min(), max() and clamp() whose value depends on the percentage basis are kept (as a Calc naming a
// math_length.h expression) or dropped. Only the box lengths that layout resolves keep them.
enum class MathLengths : std::uint8_t { Dropped, Kept };

// min(...), max(...) or clamp(a, b, c) text ("min(" and the others in any ASCII case), whose arguments are
// these functions again or sums as calc() reads them ("100% - 2em", "calc(50% + 1px)", "10px"; nested at
// most 32 deep), or a calc() whose sums, differences, products and quotients by numbers hold these functions
// ("calc(min(50%, 10em) * 2 + 1px)": the arithmetic is carried into every operand): a px length when no
// percentage counts in it, else a Calc naming the expression. Nothing for any other text, when the expression
// would pass 512 nodes, or when the shared expression table is full.
[[nodiscard]] std::optional<css::LengthPercentageAuto> math_length(std::string_view text, float font_size,
                                                                   Viewport viewport);

// Whether `text` reads as math_length reads it, keeping nothing.
[[nodiscard]] bool is_math_length(std::string_view text);

// The value of a size, inset, margin or flex-basis:
// - Length: converted (px and zero unchanged); Percentage; Auto;
// - Keyword: "fit-content", "max-content", "min-content" exactly, else a min() expression (resolve_min_function),
//   else nothing;
// - Calc: px when eval_calc_px succeeds, else its percentage and px parts (calc_to_percent_px), else nothing;
// - Clamp: px when eval_clamp_px succeeds, else nothing; every other value nothing.
// With MathLengths::Kept, a Keyword that math_length reads and a Clamp with percentages in it give the
// expression instead of nothing.
[[nodiscard]] std::optional<css::LengthPercentageAuto> to_length_percentage_auto(
    const PropertyValue& value, float font_size, Viewport viewport, MathLengths math = MathLengths::Dropped);

// As to_length_percentage_auto without the sizing keywords and Auto; where that gives nothing, a zero length.
[[nodiscard]] css::LengthPercentage to_length_percentage(const PropertyValue& value, float font_size,
                                                         Viewport viewport, MathLengths math = MathLengths::Dropped);

// Whether `text` is "currentcolor" in any ASCII case (exactly those 12 bytes, nothing trimmed).
[[nodiscard]] bool is_currentcolor(std::string_view text);

}  // namespace morva::web
