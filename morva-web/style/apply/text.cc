// The text family: line height, alignment, white space, spacing, decoration, emphasis, wrapping and breaking,
// writing modes and bidi, ruby, math layout and text rendering.
#include <span>
#include <string>
#include <vector>

#include "morva-css/values/resolve_px.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/apply/value_kinds.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using Kind = PropertyValue::Kind;
using S = ComputedStyle;

void line_height(Application& a) {
  using LH = css::LineHeight;
  // Each case dereferences get_if without a check, which holds only because the kind has just been
  // tested. A new case must ask for the type that belongs to its kind.
  switch (a.value.kind()) {
    case Kind::Length: {
      const auto& length = *a.value.get_if<css::Length>();
      a.style.line_height = LH::length(a.length_in_px(length));
      return;
    }
    case Kind::Percentage:
      // A percentage is turned into a length at once: 150% at a 20 px font size is stored as 30
      // px. A plain number stays a factor and is stored as such.
      a.style.line_height =
          LH::length(css::resolve_percentage(a.font_size, a.value.get_if<PropertyValue::Percentage>()->value));
      return;
    case Kind::Keyword:
      // Only the kind changes, and only for "normal"; any other keyword leaves the line height as
      // it was.
      if (*a.keyword() == "normal") a.style.line_height.kind = LH::Kind::Normal;  // the number is kept
      return;
    case Kind::Number:
      // Held within the lengths' range: the line height is this number times the font size.
      a.style.line_height = LH::number(css::saturate_length(a.value.get_if<PropertyValue::Number>()->value));
      return;
    case Kind::Calc:
      // A calc() that does not resolve to px leaves the earlier line height, and the clamp() case
      // below works the same way.
      if (const auto px = eval_calc_px(a.value.get_if<PropertyValue::Calc>()->tree, a.font_size, a.viewport)) {
        a.style.line_height = LH::length(*px);
      }
      return;
    case Kind::Clamp:
      if (const auto px = eval_clamp_px(*a.value.get_if<PropertyValue::Clamp>(), a.font_size, a.viewport)) {
        a.style.line_height = LH::length(*px);
      }
      return;
    default: return;
  }
}

void text_align(Application& a) { keyword_or(a, a.style.text.align, css::TextAlign::Start); }
void text_transform(Application& a) { keyword_or(a, a.style.text.transform, css::TextTransform::None); }
void white_space(Application& a) { keyword_or(a, a.style.text.white_space, css::WhiteSpace::Normal); }
void text_overflow(Application& a) { keyword_or(a, a.style.text.text_overflow, css::TextOverflow::Clip); }

// Unlike most appliers here, this one writes its field whatever the value is. What a word such as
// "normal" turns into is decided by to_px alone.
template <float css::TextProperties::*Field>
void text_px(Application& a) {
  a.style.text.*Field = to_px(a.value, a.font_size, a.viewport);
}

// A length, a percentage of the containing block's width, or both (calc); layout adds the two parts.
void text_indent(Application& a) {
  const css::LengthPercentage indent = to_length_percentage(a.value, a.font_size, a.viewport);
  // Each case writes both fields, so no part of an earlier declaration survives. After "10%", a
  // declaration of "4px" must put the percentage back to 0, or layout would add the two. calc(10%
  // + 4px) stores 4 in the first field and its percentage in the second.
  switch (indent.kind) {
    case css::LengthPercentage::Kind::Length:
      a.style.text.text_indent = css::resolve_px(indent.length, a.font_size);
      a.style.text.text_indent_percent = 0.0f;
      return;
    case css::LengthPercentage::Kind::Percentage:
      a.style.text.text_indent = 0.0f;
      a.style.text.text_indent_percent = indent.percentage;
      return;
    case css::LengthPercentage::Kind::Calc:
      a.style.text.text_indent = indent.length_px;
      a.style.text.text_indent_percent = indent.percentage;
      return;
  }
}

void tab_size(Application& a) {
  if (const auto* length = a.value.get_if<css::Length>()) {
    a.style.text.tab_size = a.length_in_px(*length);
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // A number counts columns, each taken as half the font size: 8 at 16 px gives 8 * 16 * 0.5 =
    // 64 px. Keywords and other kinds leave the field.
    a.style.text.tab_size = number->value * a.font_size * 0.5f;
  }
}

void text_decoration_line(Application& a) {
  using D = css::TextDecorationLine;
  // Unset acts as Initial because text-decoration-line is not an inherited property in CSS. These
  // tests and the one for inheritance come before keyword_or, which handles whatever is left.
  if (a.is(Kind::Initial) || a.is(Kind::Unset)) {
    a.style.text.decoration = D::None;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.text.decoration = parent->text.decoration;
  } else {
    keyword_or(a, a.style.text.decoration, D::None);  // several words are another keyword: none
  }
}

void text_decoration_style(Application& a) {
  using D = css::TextDecorationStyle;
  if (a.is(Kind::Initial) || a.is(Kind::Unset)) {
    a.style.text.decoration_style = D::Solid;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    // The parent's computed style is copied as it stands. When inherit_from gives no parent,
    // control falls through to keyword_or.
    a.style.text.decoration_style = parent->text.decoration_style;
  } else {
    keyword_or(a, a.style.text.decoration_style, D::Solid);
  }
}

void text_underline_offset(Application& a) {
  // The absent state stands for "auto" and differs from 0, which is an offset that was set.
  std::optional<float>& field = a.style.text.text_underline_offset;
  if (const auto* length = a.value.get_if<css::Length>()) {
    const css::Length px = convert_length_unit(*length, a.font_size, a.viewport);
    // A converted zero length carries the unit Zero instead of px, so it is written as a plain 0
    // without reading its value.
    field = px.unit == css::LengthUnit::Zero ? 0.0f : px.value;
  } else if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    // Fixed against this element's font size: 10% at 20 px is stored as 2 px. A child that
    // inherits copies those 2 px and does not work the percentage out again for its own font.
    field = a.font_size * percentage->value / 100.0f;
  } else if (a.is(Kind::Initial) || a.is(Kind::Unset) || (a.keyword() && *a.keyword() == "auto")) {
    // The keyword pointer is tested before it is dereferenced, since other kinds of value reach
    // this line too.
    field.reset();
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    // The optional is copied whole, so a parent whose offset is absent makes this one absent as
    // well.
    field = parent->text.text_underline_offset;
  }
}

void hyphens(Application& a) { keyword_or(a, a.style.text.hyphens, css::Hyphens::Auto); }
void overflow_wrap(Application& a) { keyword_only(a, a.style.text.overflow_wrap); }
void word_break(Application& a) { keyword_only(a, a.style.text.word_break); }
void direction(Application& a) { keyword_or(a, a.style.direction, css::Direction::Ltr); }
void writing_mode(Application& a) { keyword_or(a, a.style.writing_mode, css::WritingMode::HorizontalTb); }
void unicode_bidi(Application& a) { keyword_or(a, a.style.unicode_bidi, css::UnicodeBidi::Normal); }

// A percentage refers to the element's own used line height (CSS 2, "vertical-align"), which a line-height of
// normal leaves to the font: layout resolves it.
void vertical_align(Application& a) {
  using V = css::VerticalAlign;
  if (const auto* length = a.value.get_if<css::Length>()) {
    a.style.vertical_align = V::length_px(css::resolve_px(*length, a.font_size));
  } else if (const auto* percentage = a.value.get_if<property_value::Percentage>()) {
    a.style.vertical_align = V::percent(percentage->value);
  } else if (const std::string* text = a.keyword()) {
    const auto kind = css_keyword<V::Kind>(*text);
    // Length and Percentage are variants of the enumeration but no CSS words. Without these two
    // tests the text "length" would be accepted and stored as a length of 0. A word that spells no
    // variant leaves the field unchanged.
    if (kind && *kind != V::Kind::Length && *kind != V::Kind::Percentage) a.style.vertical_align = V{*kind, 0};
  }
}

void text_emphasis_style(Application& a) {
  using F = css::TextEmphasisFill;
  const std::string* text = a.keyword();
  if (!text) return;
  static constexpr struct {
    std::string_view keyword;
    F fill;
    // One code point, drawn from the row together with its fill: "open" is the hollow form of the
    // bullet that "filled" uses.
    char32_t mark;
  } kStyles[] = {
      {"filled", F::Filled, U'\u2022'}, {"open", F::Open, U'\u2022'},     {"dot", F::Filled, U'.'},
      {"circle", F::Filled, U'\u25CF'}, {"sesame", F::Filled, U'\uFE45'}, {"triangle", F::Filled, U'\u25B2'},
  };
  // Starts from the default style, so "none" and any text that matches no row store that default
  // and clear an earlier mark.
  css::TextEmphasisStyle style;
  for (const auto& row : kStyles) {
    // The keywords in the table all differ, so at most one row can match and running on to the end
    // changes nothing.
    if (*text == row.keyword) style = css::TextEmphasisStyle{row.fill, row.mark};
  }
  a.style.text_emphasis_style = style;
}

void text_emphasis_position(Application& a) {
  keyword_or(a, a.style.text_emphasis_position, css::TextEmphasisPosition::Over);
}

void text_size_adjust(Application& a) {
  float& field = a.style.text.text_size_adjust;
  if (const std::string* text = a.keyword()) {
    if (*text == "auto" || *text == "none") {
      // The field holds percent, so both words mean 100, that is, text at its own size.
      field = 100.0f;
    } else if (const auto percent = number_before_suffix(*text, "%")) {
      field = *percent;
    }
  } else if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    field = percentage->value;  // already in percent, as the field holds it
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // Stored without scaling, so the number 80 means the same as 80%.
    field = number->value;
  }
}

void text_autospace(Application& a) {
  if (const std::string* text = a.keyword()) {
    // Only "normal" turns the spacing on. Every other keyword, known or not, turns it off and does
    // not keep the earlier value.
    a.style.text_autospace = *text == "normal" ? css::TextAutospace::Normal : css::TextAutospace::NoAutospace;
  }
}

void text_rendering(Application& a) {
  using R = css::TextRendering;
  const std::string* text = a.keyword();
  if (!text) return;
  // Spelled out by hand because css_keyword expects hyphens between the words of a name, while
  // these CSS keywords are written in camel case. The all-lowercase form is accepted too; other
  // mixtures of case, like unknown words, leave the field.
  if (*text == "auto") {
    a.style.text.text_rendering = R::Auto;
  } else if (*text == "optimizeSpeed" || *text == "optimizespeed") {
    a.style.text.text_rendering = R::OptimizeSpeed;
  } else if (*text == "optimizeLegibility" || *text == "optimizelegibility") {
    a.style.text.text_rendering = R::OptimizeLegibility;
  } else if (*text == "geometricPrecision" || *text == "geometricprecision") {
    a.style.text.text_rendering = R::GeometricPrecision;
  }
}

// Names that share an applier, such as "word-wrap" and "overflow-wrap", write the same field, so
// the one applied last decides. "white-space" and "white-space-collapse" write different fields
// and do not overwrite each other here.
constexpr NamedApplier kAppliers[] = {
    {"line-height", line_height},
    {"text-align", text_align},
    {"text-align-last", keyword_field<&S::text_align_last>},
    {"text-transform", text_transform},
    {"white-space", white_space},
    {"white-space-collapse", keyword_field<&S::white_space_collapse>},
    {"text-overflow", text_overflow},
    {"text-indent", text_indent},
    {"word-spacing", text_px<&css::TextProperties::word_spacing>},
    {"letter-spacing", text_px<&css::TextProperties::letter_spacing>},
    {"tab-size", tab_size},
    {"-moz-tab-size", tab_size},
    // The shorthand arrives here only as text that did not expand: read as the line.
    {"text-decoration", text_decoration_line},
    {"text-decoration-line", text_decoration_line},
    {"text-decoration-style", text_decoration_style},
    {"text-decoration-skip-ink", keyword_field<&S::text_decoration_skip_ink>},
    {"text-underline-offset", text_underline_offset},
    {"text-emphasis-style", text_emphasis_style},
    {"text-emphasis-position", text_emphasis_position},
    {"text-emphasis-color", color_field<&S::text_emphasis_color>},
    {"vertical-align", vertical_align},
    // Wrapping and breaking.
    {"text-wrap-mode", keyword_field<&S::text_wrap_mode>},
    {"text-wrap-style", keyword_field<&S::text_wrap_style>},
    {"overflow-wrap", overflow_wrap},
    {"word-wrap", overflow_wrap},
    {"word-break", word_break},
    {"line-break", keyword_field<&S::line_break>},
    {"hyphens", hyphens},
    {"hyphenate-character", text_field<&S::hyphenate_character, Sentinel::Auto>},
    {"hyphenate-limit-chars", text_field<&S::hyphenate_limit_chars, Sentinel::Auto>},
    {"initial-letter", text_field<&S::initial_letter, Sentinel::Normal>},
    // Writing modes, spacing and rendering.
    {"direction", direction},
    {"writing-mode", writing_mode},
    {"unicode-bidi", unicode_bidi},
    {"text-autospace", text_autospace},
    {"text-spacing-trim", keyword_field<&S::text_spacing_trim>},
    {"text-box-edge", keyword_field<&S::text_box_edge>},
    {"text-box-trim", keyword_field<&S::text_box_trim>},
    {"text-size-adjust", text_size_adjust},
    {"-webkit-text-size-adjust", text_size_adjust},
    {"text-rendering", text_rendering},
    {"ruby-align", keyword_field<&S::ruby_align>},
    {"ruby-position", keyword_field<&S::ruby_position>},
    {"math-depth", integer_field<&S::math_depth>},
    {"math-shift", keyword_field<&S::math_shift>},
    {"math-style", keyword_field<&S::math_style>},
    {"speak", keyword_field<&S::speak>},
};

}  // namespace

// The view covers the constant table above, which lives as long as the program.
std::span<const NamedApplier> text_appliers() { return kAppliers; }

}  // namespace morva::web
