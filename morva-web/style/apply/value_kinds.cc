/*
 * Reads sizes and lengths from text by trying one unit suffix after another until a number stands
 * before it. Both parsers share the table of absolute units and keep percentages as percentages;
 * only parse_size_keyword also takes keywords and units relative to a font or the viewport.
 */
#include "morva-web/style/apply/value_kinds.h"

#include <array>

#include "morva-web/style/apply/helpers.h"

namespace morva::web {
namespace {

// The absolute units in px per unit; shared by parse_size_keyword and parse_absolute_length.
struct AbsoluteUnit {
  // One unit is multiply / divide px, kept as two numbers because a ratio such as 96 / 72 has no
  // exact float.
  std::string_view suffix;
  float multiply;
  float divide;
};
constexpr std::array kAbsoluteUnits{
    AbsoluteUnit{"px", 1, 1},  AbsoluteUnit{"pt", 96, 72},    AbsoluteUnit{"pc", 16, 1},
    AbsoluteUnit{"cm", 96, 2.54f}, AbsoluteUnit{"mm", 96, 25.4f}, AbsoluteUnit{"in", 96, 1},
};

std::optional<float> absolute_px(std::string_view text) {
  for (const AbsoluteUnit& unit : kAbsoluteUnits) {
    // Multiplies before dividing: 3pt is 288 / 72, exactly 4px.
    if (const auto n = number_before_suffix(text, unit.suffix)) return *n * unit.multiply / unit.divide;
  }
  return std::nullopt;
}

}  // namespace

std::optional<css::LengthPercentageAuto> parse_size_keyword(std::string_view text, float font_size,
                                                            Viewport viewport) {
  using LPA = css::LengthPercentageAuto;
  if (text == "fit-content") return LPA{.kind = LPA::Kind::FitContent};
  if (text == "max-content") return LPA{.kind = LPA::Kind::MaxContent};
  if (text == "min-content") return LPA{.kind = LPA::Kind::MinContent};
  if (text == "auto") return LPA::automatic();
  if (text.empty()) return std::nullopt;
  if (const auto n = number_before_suffix(text, "%")) return LPA::percent(*n);
  // Tried before "em", since "2rem" ends in "em" too.
  if (const auto n = number_before_suffix(text, "rem")) return LPA::px(*n * viewport.root_font_size);
  if (const auto n = number_before_suffix(text, "em")) return LPA::px(*n * font_size);
  // 50vw in a viewport 800 wide is 400px.
  if (const auto n = number_before_suffix(text, "vw")) return LPA::px(*n * viewport.width / 100.0f);
  if (const auto n = number_before_suffix(text, "vh")) return LPA::px(*n * viewport.height / 100.0f);
  if (const auto px = absolute_px(text)) return LPA::px(*px);
  return std::nullopt;
}

// Takes no font size or viewport, so relative units find no match.
std::optional<css::LengthPercentage> parse_absolute_length(std::string_view text) {
  using LP = css::LengthPercentage;
  if (const auto n = number_before_suffix(text, "%")) return LP::percent(*n);
  if (const auto px = absolute_px(text)) return LP::px(*px);
  return std::nullopt;
}

}  // namespace morva::web
