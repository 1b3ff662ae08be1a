/*
 * Applies one named CSS property to a computed style by looking the name up in a static table of
 * handler functions. A call enters through apply_new_property, which offers the name to
 * apply_filter_mask_property first and consults the table only when that declines. Each table
 * entry is either a template instantiated with a pointer to the field it writes, or a hand-written
 * function where the reading rules or the field's place differ. Handlers share the Application
 * they are given: they read its value, font size and viewport and write through its style. The
 * text parsers at the end are public and also serve the handlers. A reader that gets nothing from
 * a value normally leaves the field as it was, so an earlier value survives.
 */
#include "morva-web/pipeline/resolve/apply_new/new_properties.h"

#include <array>
#include <string>

#include "morva-web/pipeline/resolve/apply/application.h"
#include "morva-web/pipeline/resolve/apply_new/visual.h"
#include "morva-web/pipeline/resolve/helpers.h"
#include "morva-web/pipeline/support/numbers.h"
#include "morva-web/pipeline/support/properties/value_parse.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using css::LengthPercentage;
using css::LengthPercentageAuto;
using Kind = PropertyValue::Kind;

// The absolute units in px per unit; shared by parse_size_keyword and parse_absolute_length.
struct AbsoluteUnit {
  // The px value is number * multiply / divide, kept as two factors so that ratios such as 96/72
  // need no rounded constant in the table.
  std::string_view suffix;
  float multiply;
  float divide;
};
// No suffix here is the ending of another one, so the order of the entries does not affect the
// result. A unit added here becomes readable in both text parsers at once.
constexpr std::array kAbsoluteUnits{
    AbsoluteUnit{"px", 1, 1},  AbsoluteUnit{"pt", 96, 72},    AbsoluteUnit{"pc", 16, 1},
    AbsoluteUnit{"cm", 96, 2.54f}, AbsoluteUnit{"mm", 96, 25.4f}, AbsoluteUnit{"in", 96, 1},
};

// Tries each unit until one leaves a readable number in front of its suffix. For example "12pt"
// gives 12 * 96 / 72 = 16, and "3pc" gives 3 * 16 / 1 = 48. Relative units and "%" are not in the
// table, so callers must test those themselves.
std::optional<float> absolute_px(std::string_view text) {
  for (const AbsoluteUnit& unit : kAbsoluteUnits) {
    // Multiplying before dividing keeps whole results exact where the product is exact: 9pt is 864
    // / 72 = 12.
    if (const auto n = number_before_suffix(text, unit.suffix)) return *n * unit.multiply / unit.divide;
  }
  return std::nullopt;
}

// ---- Value classes ----

// K: a keyword spelling a variant selects it; any other keyword the first variant.
template <auto Field>
void keyword_field(Application& a) {
  using E = std::remove_reference_t<decltype(a.style.*Field)>;
  // The fallback is the enumerator with value 0, so every enum used with this handler must have
  // its default there; reordering such an enum changes what unknown keywords mean. An unknown
  // keyword therefore overwrites the field, while a value that is not text leaves it alone.
  if (const std::string* text = a.keyword()) a.style.*Field = css_keyword_or<E>(*text, static_cast<E>(0));
}

// T: the sentinel word makes the field absent; any other text is stored.
enum class Sentinel { None, Normal, Auto };
// The final branch covers Auto and would also swallow an enumerator added later, so extend this
// chain together with Sentinel.
constexpr std::string_view sentinel_word(Sentinel s) {
  return s == Sentinel::None ? "none" : s == Sentinel::Normal ? "normal" : "auto";
}
// The sentinel is a template argument because the word for "absent" differs by property: "none"
// clears anchor-name, whereas the same text on clip, whose sentinel is "auto", is stored as an
// ordinary string.
template <std::optional<std::string> ComputedStyle::*Field, Sentinel S>
void text_field(Application& a) {
  // Values that are not text neither clear nor set the field.
  if (const std::string* text = a.keyword()) {
    // The comparison is exact and covers the whole text, so "None" or "none " is stored rather
    // than treated as absent.
    if (*text == sentinel_word(S)) {
      (a.style.*Field).reset();
    } else {
      // Stored without validation; whoever reads the field has to interpret the text.
      a.style.*Field = *text;
    }
  }
}

// N: text read whole as a float, or a Number.
template <float ComputedStyle::*Field>
void number_field(Application& a) {
  // Text that does not parse ends here without trying the Number branch, and the field keeps its
  // value.
  if (const std::string* text = a.keyword()) {
    if (const auto n = parse_f32(*text)) a.style.*Field = *n;
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // Taken without clamping, so a negative or very large number reaches the field as it is.
    a.style.*Field = number->value;
  }
}

// I: text read as a signed 32-bit integer, or a Number saturated.
template <std::int32_t ComputedStyle::*Field>
void integer_field(Application& a) {
  // The two sources differ for out-of-range input: text that does not fit in 32 bits is not a
  // readable integer and changes nothing, while a Number goes through the saturating conversion.
  if (const std::string* text = a.keyword()) {
    if (const auto n = parse_i32(*text)) a.style.*Field = *n;
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // A plain cast from float to int is undefined behaviour when the value is out of range, hence
    // the helper.
    a.style.*Field = float_to_i32(number->value);
  }
}

// PX: a Length in px, text read whole as a float, or a Number.
std::optional<float> px_value(const Application& a) {
  // Only this branch converts units, using the context held in the Application. The text and
  // Number branches take the bare number as px already, so a Number of 8 means 8px.
  if (const css::Length* length = a.value.get_if<css::Length>()) return a.length_in_px(*length);
  if (const std::string* text = a.keyword()) return parse_f32(*text);
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) return number->value;
  // Other kinds, Percentage and Calc among them, end here, and px_field then writes nothing.
  return std::nullopt;
}
template <float ComputedStyle::*Field>
void px_field(Application& a) {
  // Tests whether a value is present, not whether it is non-zero, so an explicit 0 is written.
  if (const auto px = px_value(a)) a.style.*Field = *px;
}

// PX, and a calc() that resolves to px.
template <float ComputedStyle::*Field>
void scroll_margin(Application& a) {
  // Calc has to be caught here because px_value does not read it.
  if (const auto* calc = a.value.get_if<PropertyValue::Calc>()) {
    // The evaluation can fail to produce px; the field then stays as it was, and the return below
    // ends the handler either way.
    if (const auto px = eval_calc_px(calc->tree, a.font_size, a.viewport)) a.style.*Field = *px;
    return;
  }
  px_field<Field>(a);
}

// LP: a Length (converted), a Percentage, or text by parse_absolute_length.
template <LengthPercentage ComputedStyle::*Field>
void length_percentage_field(Application& a) {
  // The three kinds exclude one another, so the order of the tests does not matter. A Length is
  // resolved against the font size and viewport here, before it is stored.
  if (const css::Length* length = a.value.get_if<css::Length>()) {
    a.style.*Field = LengthPercentage::from_length(convert_length_unit(*length, a.font_size, a.viewport));
  } else if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    // Percentages stay percentages, because the size they refer to is not available in this step.
    a.style.*Field = LengthPercentage::percent(percentage->value);
  } else if (const std::string* text = a.keyword()) {
    // Text is read more narrowly than a Length value: "12pt" becomes 16px, but "2em" is not an
    // absolute length and leaves the field unchanged.
    if (const auto lp = parse_absolute_length(*text)) a.style.*Field = *lp;
  }
}

// LPA: a Length (converted), a Percentage, or text by parse_size_keyword.
std::optional<LengthPercentageAuto> size_value(const Application& a) {
  // Shared by size_field and optional_size_field, so a kind added here reaches the margins, scroll
  // paddings, logical sizes and insets together.
  if (const css::Length* length = a.value.get_if<css::Length>()) {
    return LengthPercentageAuto::from_length(convert_length_unit(*length, a.font_size, a.viewport));
  }
  if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    return LengthPercentageAuto::percent(percentage->value);
  }
  // This parser gets the font size and viewport, so em, rem, vw and vh work here, unlike in
  // length_percentage_field.
  if (const std::string* text = a.keyword()) return parse_size_keyword(*text, a.font_size, a.viewport);
  return std::nullopt;
}
template <LengthPercentageAuto ComputedStyle::*Field>
void size_field(Application& a) {
  // The text "auto" is stored as an automatic value, since these fields have no absent state.
  if (const auto size = size_value(a)) a.style.*Field = *size;
}
// OLPA: as LPA, and the text "auto" makes the field absent.
template <std::optional<LengthPercentageAuto> ComputedStyle::*Field>
void optional_size_field(Application& a) {
  // Must come before size_value, which also accepts "auto" and would store a present automatic
  // value instead of clearing the optional.
  if (const std::string* text = a.keyword(); text && *text == "auto") {
    (a.style.*Field).reset();
  } else if (const auto size = size_value(a)) {
    // The other sizing keywords, such as "min-content", do arrive here and are stored as present
    // values.
    a.style.*Field = *size;
  }
}

// Logical border widths: a Length only (width keywords are not read).
template <float ComputedStyle::*Field>
void border_width(Application& a) {
  // A Number or a text leaves the width alone, even when the text spells a length.
  if (const css::Length* length = a.value.get_if<css::Length>()) a.style.*Field = a.length_in_px(*length);
}

template <css::Color ComputedStyle::*Field>
void color_field(Application& a) {
  // Reads only a value that already is a colour. A colour still held as text does not match, and
  // the previous colour remains.
  if (const auto* color = a.value.get_if<css::Color>()) a.style.*Field = *color;
}

// Works like px_field but writes an optional, so that "none" and "auto" can clear it. The one
// template serves the width, height, block, inline and combined size properties, each with a
// single number.
template <std::optional<float> ComputedStyle::*Field>
void intrinsic_size(Application& a) {
  if (const css::Length* length = a.value.get_if<css::Length>()) {
    a.style.*Field = a.length_in_px(*length);
  } else if (const std::string* text = a.keyword()) {
    // Both words lead to the same absent state; the difference between them is not kept.
    if (*text == "none" || *text == "auto") {
      (a.style.*Field).reset();
    } else if (const auto n = parse_f32(*text)) {
      // The text must be a bare number, taken as px: "300" stores 300. Text that does not read
      // leaves the optional in its earlier state, present or absent.
      a.style.*Field = *n;
    }
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    a.style.*Field = number->value;
  }
}

void border_spacing(Application& a) {
  // The pair is all or nothing: if one half does not read, neither axis changes.
  if (const auto pair = parse_spacing_pair(a.value, a.font_size, a.viewport)) {
    a.style.border_spacing = {pair->first, pair->second};
  }
}

// Written by hand because the field sits inside style.text, which a pointer to a ComputedStyle
// member cannot name, and because the keywords map to a number.
void text_size_adjust(Application& a) {
  float& field = a.style.text.text_size_adjust;
  if (const std::string* text = a.keyword()) {
    if (*text == "auto" || *text == "none") {
      // The field is in percent, so 100 means no scaling; "auto" and "none" cannot be told apart
      // afterwards.
      field = 100.0f;
    } else if (const auto percent = number_before_suffix(*text, "%")) {
      // "80%" stores 80, not 0.8. Text without the percent sign changes nothing.
      field = *percent;
    }
  } else if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    field = percentage->value;  // already in percent, as the field holds it
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    field = number->value;
  }
}

void font_variant_numeric(Application& a) {
  if (const std::string* text = a.keyword()) {
    // Keeps one variant even if the text lists several. Text with no recognised variant, "normal"
    // included, resets the field to Normal instead of leaving the old value.
    a.style.font_variant_numeric = first_numeric_variant(*text).value_or(css::FontVariantNumeric::Normal);
  }
}

void scrollbar_gutter(Application& a) {
  using G = css::ScrollbarGutter;
  const std::string* text = a.keyword();
  if (!text) return;
  // The views point into the string behind text, so they are valid only while the value lives;
  // nothing below keeps them.
  const std::vector<std::string_view> words = split_top_level_whitespace(*text);
  // The extra comparison with the whole text means that "stable" with surrounding white space does
  // not count as Stable and falls through to Auto.
  if (words.size() == 1 && words[0] == "stable" && *text == "stable") {
    a.style.scrollbar_gutter = G::Stable;
  } else if (words.size() == 2 && ((words[0] == "stable" && words[1] == "both-edges") ||
                                   (words[0] == "both-edges" && words[1] == "stable"))) {
    // Either word order is accepted, and spacing is free here because only the split words are
    // compared.
    a.style.scrollbar_gutter = G::Both;
  } else {
    // Every other text resets to Auto, so "both-edges" alone gives Auto too.
    a.style.scrollbar_gutter = G::Auto;
  }
}

void text_autospace(Application& a) {
  if (const std::string* text = a.keyword()) {
    // Just two outcomes: any text other than exactly "normal", "auto" included, selects
    // NoAutospace.
    a.style.text_autospace = *text == "normal" ? css::TextAutospace::Normal : css::TextAutospace::NoAutospace;
  }
}

// Differs from keyword_field in two ways: the field lies inside style.text, and an unknown keyword
// leaves it unchanged instead of selecting a default.
void text_rendering(Application& a) {
  using R = css::TextRendering;
  const std::string* text = a.keyword();
  if (!text) return;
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

// Accepted and left without effect.
void no_effect(Application&) {}

using S = ComputedStyle;

// Maps property names to handlers. The field's type limits which template can be used: text_field
// needs an optional string, size_field a plain LengthPercentageAuto and optional_size_field an
// optional one, so a mismatched entry fails to compile. To add a property, choose the template
// whose reading rules fit, and write a function only if none does. An alias is a second entry with
// the same handler, as text-size-adjust has.
const ApplyTable& handlers() {
  // A function-local static is built once, on the first call, and C++ makes that initialisation
  // thread-safe. It also avoids depending on the initialisation order of globals in other files.
  static const ApplyTable table{
      // Logical box properties.
      {"block-size", optional_size_field<&S::block_size>},
      {"inline-size", optional_size_field<&S::inline_size>},
      {"min-block-size", optional_size_field<&S::min_block_size>},
      {"max-block-size", optional_size_field<&S::max_block_size>},
      {"min-inline-size", optional_size_field<&S::min_inline_size>},
      {"max-inline-size", optional_size_field<&S::max_inline_size>},
      {"inset-block-start", optional_size_field<&S::inset_block_start>},
      {"inset-block-end", optional_size_field<&S::inset_block_end>},
      {"inset-inline-start", optional_size_field<&S::inset_inline_start>},
      {"inset-inline-end", optional_size_field<&S::inset_inline_end>},
      {"margin-block-start", size_field<&S::margin_block_start>},
      {"margin-block-end", size_field<&S::margin_block_end>},
      {"margin-inline-start", size_field<&S::margin_inline_start>},
      {"margin-inline-end", size_field<&S::margin_inline_end>},
      {"padding-block-start", length_percentage_field<&S::padding_block_start>},
      {"padding-block-end", length_percentage_field<&S::padding_block_end>},
      {"padding-inline-start", length_percentage_field<&S::padding_inline_start>},
      {"padding-inline-end", length_percentage_field<&S::padding_inline_end>},
      {"border-start-start-radius", length_percentage_field<&S::border_start_start_radius>},
      {"border-start-end-radius", length_percentage_field<&S::border_start_end_radius>},
      {"border-end-start-radius", length_percentage_field<&S::border_end_start_radius>},
      {"border-end-end-radius", length_percentage_field<&S::border_end_end_radius>},
      {"border-block-start-width", border_width<&S::border_block_start_width>},
      {"border-block-end-width", border_width<&S::border_block_end_width>},
      {"border-inline-start-width", border_width<&S::border_inline_start_width>},
      {"border-inline-end-width", border_width<&S::border_inline_end_width>},
      {"border-block-start-style", keyword_field<&S::border_block_start_style>},
      {"border-block-end-style", keyword_field<&S::border_block_end_style>},
      {"border-inline-start-style", keyword_field<&S::border_inline_start_style>},
      {"border-inline-end-style", keyword_field<&S::border_inline_end_style>},
      {"border-block-start-color", color_field<&S::border_block_start_color>},
      {"border-block-end-color", color_field<&S::border_block_end_color>},
      {"border-inline-start-color", color_field<&S::border_inline_start_color>},
      {"border-inline-end-color", color_field<&S::border_inline_end_color>},
      {"scroll-margin-block-start", scroll_margin<&S::scroll_margin_block_start>},
      {"scroll-margin-block-end", scroll_margin<&S::scroll_margin_block_end>},
      {"scroll-margin-inline-start", scroll_margin<&S::scroll_margin_inline_start>},
      {"scroll-margin-inline-end", scroll_margin<&S::scroll_margin_inline_end>},
      {"scroll-padding-block-start", size_field<&S::scroll_padding_block_start>},
      {"scroll-padding-block-end", size_field<&S::scroll_padding_block_end>},
      {"scroll-padding-inline-start", size_field<&S::scroll_padding_inline_start>},
      {"scroll-padding-inline-end", size_field<&S::scroll_padding_inline_end>},
      {"contain-intrinsic-width", intrinsic_size<&S::contain_intrinsic_width>},
      {"contain-intrinsic-height", intrinsic_size<&S::contain_intrinsic_height>},
      {"contain-intrinsic-block-size", intrinsic_size<&S::contain_intrinsic_block_size>},
      {"contain-intrinsic-inline-size", intrinsic_size<&S::contain_intrinsic_inline_size>},
      {"contain-intrinsic-size", intrinsic_size<&S::contain_intrinsic_size>},
      {"border-spacing", border_spacing},
      // Border image and numbers.
      {"border-image-source", text_field<&S::border_image_source, Sentinel::None>},
      {"border-image-slice", number_field<&S::border_image_slice>},
      {"border-image-width", number_field<&S::border_image_width>},
      {"border-image-outset", number_field<&S::border_image_outset>},
      {"zoom", number_field<&S::zoom>},
      {"offset-distance", number_field<&S::offset_distance>},
      {"shape-image-threshold", number_field<&S::shape_image_threshold>},
      {"border-image-repeat", keyword_field<&S::border_image_repeat>},
      {"overflow-clip-margin", px_field<&S::overflow_clip_margin>},
      {"shape-margin", px_field<&S::shape_margin>},
      {"math-depth", integer_field<&S::math_depth>},
      {"reading-order", integer_field<&S::reading_order>},
      {"text-size-adjust", text_size_adjust},
      {"-webkit-text-size-adjust", text_size_adjust},
      // Names and texts.
      {"anchor-name", text_field<&S::anchor_name, Sentinel::None>},
      {"anchor-scope", text_field<&S::anchor_scope, Sentinel::None>},
      {"app-region", text_field<&S::app_region, Sentinel::None>},
      {"dynamic-range-limit", text_field<&S::dynamic_range_limit, Sentinel::None>},
      {"interactivity", text_field<&S::interactivity, Sentinel::None>},
      {"interest-delay-start", text_field<&S::interest_delay_start, Sentinel::None>},
      {"interest-delay-end", text_field<&S::interest_delay_end, Sentinel::None>},
      {"object-view-box", text_field<&S::object_view_box, Sentinel::None>},
      {"offset-anchor", text_field<&S::offset_anchor, Sentinel::None>},
      {"offset-path", text_field<&S::offset_path, Sentinel::None>},
      {"offset-position", text_field<&S::offset_position, Sentinel::None>},
      {"offset-rotate", text_field<&S::offset_rotate, Sentinel::None>},
      {"position-anchor", text_field<&S::position_anchor, Sentinel::None>},
      {"position-area", text_field<&S::position_area, Sentinel::None>},
      {"position-try-fallbacks", text_field<&S::position_try_fallbacks, Sentinel::None>},
      {"scroll-initial-target", text_field<&S::scroll_initial_target, Sentinel::None>},
      {"scroll-marker-group", text_field<&S::scroll_marker_group, Sentinel::None>},
      {"scroll-target-group", text_field<&S::scroll_target_group, Sentinel::None>},
      {"scroll-timeline-name", text_field<&S::scroll_timeline_name, Sentinel::None>},
      {"shape-outside", text_field<&S::shape_outside, Sentinel::None>},
      {"timeline-scope", text_field<&S::timeline_scope, Sentinel::None>},
      {"view-timeline-inset", text_field<&S::view_timeline_inset, Sentinel::None>},
      {"view-timeline-name", text_field<&S::view_timeline_name, Sentinel::None>},
      {"view-transition-class", text_field<&S::view_transition_class, Sentinel::None>},
      {"view-transition-name", text_field<&S::view_transition_name, Sentinel::None>},
      {"animation-range-start", text_field<&S::animation_range_start, Sentinel::Normal>},
      {"animation-range-end", text_field<&S::animation_range_end, Sentinel::Normal>},
      {"font-language-override", text_field<&S::font_language_override, Sentinel::Normal>},
      {"initial-letter", text_field<&S::initial_letter, Sentinel::Normal>},
      {"reading-flow", text_field<&S::reading_flow, Sentinel::Normal>},
      {"animation-timeline", text_field<&S::animation_timeline, Sentinel::Auto>},
      {"clip", text_field<&S::clip, Sentinel::Auto>},
      {"hyphenate-character", text_field<&S::hyphenate_character, Sentinel::Auto>},
      {"hyphenate-limit-chars", text_field<&S::hyphenate_limit_chars, Sentinel::Auto>},
      // Keywords.
      {"animation-composition", keyword_field<&S::animation_composition>},
      {"baseline-source", keyword_field<&S::baseline_source>},
      {"box-decoration-break", keyword_field<&S::box_decoration_break>},
      {"caret-animation", keyword_field<&S::caret_animation>},
      {"corner-top-left-shape", keyword_field<&S::corner_top_left_shape>},
      {"corner-top-right-shape", keyword_field<&S::corner_top_right_shape>},
      {"corner-bottom-left-shape", keyword_field<&S::corner_bottom_left_shape>},
      {"corner-bottom-right-shape", keyword_field<&S::corner_bottom_right_shape>},
      {"corner-start-start-shape", keyword_field<&S::corner_start_start_shape>},
      {"corner-start-end-shape", keyword_field<&S::corner_start_end_shape>},
      {"corner-end-start-shape", keyword_field<&S::corner_end_start_shape>},
      {"corner-end-end-shape", keyword_field<&S::corner_end_end_shape>},
      {"field-sizing", keyword_field<&S::field_sizing>},
      {"font-optical-sizing", keyword_field<&S::font_optical_sizing>},
      {"font-synthesis-weight", keyword_field<&S::font_synthesis_weight>},
      {"font-synthesis-style", keyword_field<&S::font_synthesis_style>},
      {"font-synthesis-small-caps", keyword_field<&S::font_synthesis_small_caps>},
      {"font-palette", keyword_field<&S::font_palette>},
      {"font-variant-alternates", keyword_field<&S::font_variant_alternates>},
      {"font-variant-caps", keyword_field<&S::font_variant_caps>},
      {"font-variant-east-asian", keyword_field<&S::font_variant_east_asian>},
      {"font-variant-emoji", keyword_field<&S::font_variant_emoji>},
      {"font-variant-ligatures", keyword_field<&S::font_variant_ligatures>},
      {"font-variant-numeric", font_variant_numeric},
      {"font-variant-position", keyword_field<&S::font_variant_position>},
      {"image-orientation", keyword_field<&S::image_orientation>},
      {"interpolate-size", keyword_field<&S::interpolate_size>},
      {"line-break", keyword_field<&S::line_break>},
      {"math-shift", keyword_field<&S::math_shift>},
      {"math-style", keyword_field<&S::math_style>},
      {"overflow-anchor", keyword_field<&S::overflow_anchor>},
      {"overflow-block", keyword_field<&S::overflow_block>},
      {"overflow-inline", keyword_field<&S::overflow_inline>},
      {"overscroll-behavior-block", keyword_field<&S::overscroll_behavior_block>},
      {"overscroll-behavior-inline", keyword_field<&S::overscroll_behavior_inline>},
      {"overlay", keyword_field<&S::overlay>},
      {"position-visibility", keyword_field<&S::position_visibility>},
      {"print-color-adjust", keyword_field<&S::print_color_adjust>},
      {"ruby-align", keyword_field<&S::ruby_align>},
      {"ruby-position", keyword_field<&S::ruby_position>},
      {"scroll-timeline-axis", keyword_field<&S::scroll_timeline_axis>},
      {"view-timeline-axis", keyword_field<&S::view_timeline_axis>},
      {"scrollbar-gutter", scrollbar_gutter},
      {"speak", keyword_field<&S::speak>},
      {"text-align-last", keyword_field<&S::text_align_last>},
      {"text-autospace", text_autospace},
      {"text-box-edge", keyword_field<&S::text_box_edge>},
      {"text-box-trim", keyword_field<&S::text_box_trim>},
      {"text-decoration-skip-ink", keyword_field<&S::text_decoration_skip_ink>},
      {"text-spacing-trim", keyword_field<&S::text_spacing_trim>},
      {"text-wrap-mode", keyword_field<&S::text_wrap_mode>},
      {"text-wrap-style", keyword_field<&S::text_wrap_style>},
      {"transition-behavior", keyword_field<&S::transition_behavior>},
      {"view-transition-group", keyword_field<&S::view_transition_group>},
      {"white-space-collapse", keyword_field<&S::white_space_collapse>},
      // Other rules.
      {"text-rendering", text_rendering},
      {"position-try-order", no_effect},
  };
  return table;
}

}  // namespace

// Checks the keywords first, then the relative units, then the absolute ones. Matching is exact
// for the keywords, so upper-case forms give nothing.
std::optional<css::LengthPercentageAuto> parse_size_keyword(std::string_view text, float font_size,
                                                            Viewport viewport) {
  using LPA = LengthPercentageAuto;
  if (text == "fit-content") return LPA{.kind = LPA::Kind::FitContent};
  if (text == "max-content") return LPA{.kind = LPA::Kind::MaxContent};
  if (text == "min-content") return LPA{.kind = LPA::Kind::MinContent};
  if (text == "auto") return LPA::automatic();
  // Empty text leaves here, before any of the number readers sees it.
  if (text.empty()) return std::nullopt;
  // Stays in percent units: "50%" becomes percent(50), not 0.5.
  if (const auto n = number_before_suffix(text, "%")) return LPA::percent(*n);
  // Uses a fixed root size of 16px and ignores font_size, so "2rem" is 32px on every element.
  // Since "rem" also ends in "em", the longer suffix is tried first.
  if (const auto n = number_before_suffix(text, "rem")) return LPA::px(*n * 16.0f);
  // Relative to the font size passed in: "1.5em" at 20px gives 30px.
  if (const auto n = number_before_suffix(text, "em")) return LPA::px(*n * font_size);
  // One unit is a hundredth of the viewport width: "50vw" in a viewport 1280 wide gives 50 * 1280
  // / 100 = 640px.
  if (const auto n = number_before_suffix(text, "vw")) return LPA::px(*n * viewport.width / 100.0f);
  if (const auto n = number_before_suffix(text, "vh")) return LPA::px(*n * viewport.height / 100.0f);
  if (const auto px = absolute_px(text)) return LPA::px(*px);
  // A number without a unit ends here, "0" included, because it matches no suffix.
  return std::nullopt;
}

// Takes neither font size nor viewport, which is why relative units cannot be resolved. Callers
// that accept only lengths must check the kind of the result, because a percentage also succeeds.
std::optional<css::LengthPercentage> parse_absolute_length(std::string_view text) {
  if (const auto n = number_before_suffix(text, "%")) return LengthPercentage::percent(*n);
  if (const auto px = absolute_px(text)) return LengthPercentage::px(*px);
  return std::nullopt;
}

std::optional<std::pair<float, float>> parse_spacing_pair(const PropertyValue& value, float font_size,
                                                         Viewport viewport) {
  if (const auto* length = value.get_if<css::Length>()) {
    // A Length may carry a relative unit, and it is resolved here; the text form below accepts
    // absolute units only.
    const float px = length_px(length->unit, length->value, font_size, viewport);
    return std::pair{px, px};
  }
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (!keyword) return std::nullopt;
  const std::vector<std::string_view> tokens = split_top_level_whitespace(keyword->text);
  // Blank text and lists of three or more are refused as a whole rather than cut short.
  if (tokens.empty() || tokens.size() > 2) return std::nullopt;
  std::array<float, 2> px{};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto length = parse_absolute_length(tokens[i]);
    // Percentages parse successfully above but have no px value here, so they are refused. One bad
    // token discards the whole pair: "4px 10%" gives nothing.
    if (!length || length->kind != LengthPercentage::Kind::Length) return std::nullopt;
    // Already in px, because parse_absolute_length converts every length it returns.
    px[i] = length->length.value;
  }
  // A single length is used for both axes: "4px" gives {4, 4}, while "4px 6pt" gives {4, 8}.
  return std::pair{px[0], tokens.size() == 2 ? px[1] : px[0]};
}

// Tells "no variant named" apart from a match by returning nothing; font_variant_numeric turns
// that into Normal.
std::optional<css::FontVariantNumeric> first_numeric_variant(std::string_view text) {
  for (const std::string_view word : split_top_level_whitespace(text)) {
    const auto variant = css_keyword<css::FontVariantNumeric>(word);
    // Normal is skipped like an unknown word, so a real variant after "normal" is still found.
    if (variant && *variant != css::FontVariantNumeric::Normal) return variant;
  }
  return std::nullopt;
}

bool apply_new_property(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                        float font_size, Viewport viewport) {
  // Returning at once keeps the filter and mask names away from the table, which has no entries
  // for them. The result tells whether the name was recognised, not whether the style changed.
  if (apply_filter_mask_property(style, name, value, font_size, viewport)) return true;
  // The Application is a temporary that lasts for this call only, so handlers must not keep
  // references to it.
  return apply_from(handlers(), name, Application{style, value, nullptr, font_size, viewport});
}

}  // namespace morva::web
