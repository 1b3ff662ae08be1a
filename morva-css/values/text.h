// Text values: the text group record, line height, vertical alignment, text shadows and emphasis
// marks.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "morva-css/values/color.h"
#include "morva-css/values/keywords.h"

namespace morva::css {

// The emphasis mark, already turned into the one character that is drawn.
struct TextEmphasisStyle {
  TextEmphasisFill fill = TextEmphasisFill::None;
  char32_t mark = 0;  // Filled, Open: a Unicode scalar value

  [[nodiscard]] static base::Result<TextEmphasisFill> match_variant(std::string_view name) {
    return css::match_variant<TextEmphasisFill>(name);
  }

  friend constexpr bool operator==(const TextEmphasisStyle& a, const TextEmphasisStyle& b) {
    return a.fill == b.fill && (a.fill == TextEmphasisFill::None || a.mark == b.mark);
  }
};

// The text group of a computed style; every field a document leaves out takes the value below.
struct TextProperties {
  TextAlign align = TextAlign::Start;
  TextAlignLast align_last = TextAlignLast::Auto;
  TextDecorationLine decoration = TextDecorationLine::None;
  Color decoration_color = Color::black();
  TextDecorationStyle decoration_style = TextDecorationStyle::Solid;
  TextDecorationSkipInk decoration_skip_ink = TextDecorationSkipInk::Auto;
  TextTransform transform = TextTransform::None;
  WhiteSpace white_space = WhiteSpace::Normal;
  float letter_spacing = 0.0f;  // CSS pixels
  float word_spacing = 0.0f;    // CSS pixels
  float text_indent = 0.0f;     // CSS pixels
  float text_indent_percent = 0.0f;  // added to text_indent: this share of the containing block's width
  TextOverflow text_overflow = TextOverflow::Clip;
  WordBreak word_break = WordBreak::Normal;
  OverflowWrap overflow_wrap = OverflowWrap::Normal;
  Hyphens hyphens = Hyphens::Auto;
  float tab_size = 32.0f;  // CSS pixels
  TextUnderlinePosition text_underline_position = TextUnderlinePosition::Auto;
  std::optional<float> text_underline_offset;  // CSS pixels
  TextRendering text_rendering = TextRendering::Auto;
  float text_size_adjust = 100.0f;  // percent

  friend bool operator==(const TextProperties&, const TextProperties&) = default;
};

#define MORVA_CSS_LINE_HEIGHT_KIND(KW) KW(Normal, "normal") KW(Number, "number") KW(Length, "length")

struct LineHeight {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_LINE_HEIGHT_KIND)

  Kind kind = Kind::Normal;
  float value = 0.0f;  // Number: a multiple of the font size; Length: CSS pixels

  [[nodiscard]] static constexpr LineHeight number(float v) { return {Kind::Number, v}; }
  [[nodiscard]] static constexpr LineHeight length(float px) { return {Kind::Length, px}; }

  friend constexpr bool operator==(const LineHeight& a, const LineHeight& b) {
    return a.kind == b.kind && (a.kind == Kind::Normal || a.value == b.value);
  }
};

#define MORVA_CSS_VERTICAL_ALIGN_KIND(KW)                                                       \
  KW(Baseline, "baseline") KW(Sub, "sub") KW(Super, "super") KW(Top, "top") KW(Middle, "middle") \
  KW(Bottom, "bottom") KW(TextTop, "text_top") KW(TextBottom, "text_bottom") KW(Length, "length")  \
  KW(Percentage, "percentage")

struct VerticalAlign {
  MORVA_CSS_VARIANT_KIND(MORVA_CSS_VERTICAL_ALIGN_KIND)

  Kind kind = Kind::Baseline;
  std::int32_t length = 0;  // Length: the shift in thousandths of a CSS pixel (2500 is 2.5 px)
  // Percentage: the shift as a percentage of the element's own used line height, which only layout knows.
  float percentage = 0.0f;

  // The fixed-point shift of `px` CSS pixels: the product by 1000 truncated toward zero, saturated
  // at the ends of the 32-bit range, and 0 for a product that is not a number.
  [[nodiscard]] static VerticalAlign length_px(float px) {
    const float product = px * 1000.0f;
    std::int32_t fixed = 0;
    if (std::isnan(product)) {
      fixed = 0;
    } else if (product >= 2147483648.0f) {
      fixed = std::numeric_limits<std::int32_t>::max();
    } else if (product <= -2147483648.0f) {
      fixed = std::numeric_limits<std::int32_t>::min();
    } else {
      fixed = static_cast<std::int32_t>(product);
    }
    return VerticalAlign{Kind::Length, fixed};
  }
  [[nodiscard]] static constexpr VerticalAlign percent(float p) { return {Kind::Percentage, 0, p}; }
  [[nodiscard]] float px() const { return static_cast<float>(length) / 1000.0f; }

  friend constexpr bool operator==(const VerticalAlign& a, const VerticalAlign& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::Length) return a.length == b.length;
    return a.kind != Kind::Percentage || a.percentage == b.percentage;
  }
};

struct TextShadow {
  float offset_x = 0.0f;  // CSS pixels
  float offset_y = 0.0f;  // CSS pixels
  float blur = 0.0f;      // CSS pixels
  Color color;

  friend constexpr bool operator==(const TextShadow&, const TextShadow&) = default;
};

MORVA_CSS_VARIANT_KIND_TRAITS(LineHeight, MORVA_CSS_LINE_HEIGHT_KIND)
MORVA_CSS_VARIANT_KIND_TRAITS(VerticalAlign, MORVA_CSS_VERTICAL_ALIGN_KIND)

}  // namespace morva::css
