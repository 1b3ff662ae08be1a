// The border family: the physical and flow-relative border sides and corners, border images, corner shapes and
// outlines.
#include <cmath>
#include <span>
#include <string>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"

namespace morva::web {
namespace {

using css::Border;
using css::ComputedStyle;
using css::Corners;
using css::LengthPercentage;
using css::Sides;
using Kind = PropertyValue::Kind;
using S = ComputedStyle;

// The colour that stands for currentcolor on a border side until the element's colour is known.
constexpr css::Color kCurrentColorMarker = css::Color::rgba(0, 0, 0, 1);

// The side is a template argument, so each instantiation is a plain function that fits the applier
// table and touches one side only. A value that matches no branch, such as a width keyword, leaves
// the width alone.
template <Border Sides<Border>::*Side>
void border_width(Application& a) {
  Border& border = a.style.border.*Side;
  // An inherited width is copied as the parent holds it, without going through the line snapping
  // again.
  if (const ComputedStyle* parent = a.inherit_from()) {
    border.width = (parent->border.*Side).width;
  } else if (a.is(Kind::Initial) || a.is(Kind::Unset)) {
    // Medium once the side's style is known: style resolution widens a visible side left at 0.
    border.width = 0.0f;
  } else if (const auto* length = a.value.get_if<css::Length>()) {
    // Lengths are converted to pixels first and snapped afterwards, because snapping works on the
    // final line width and not on the declared number.
    border.width = css::snap_line_width(a.length_in_px(*length));
  } else if (const auto* calc = a.value.get_if<PropertyValue::Calc>()) {
    // The expression is evaluated with this element's font size and viewport: calc(1em + 2px) at a
    // font size of 16 gives 18px before snapping. If it yields no pixel value, the earlier width
    // stays.
    if (const auto px = eval_calc_px(calc->tree, a.font_size, a.viewport)) border.width = css::snap_line_width(*px);
  }
}

// Writes only the style of the side. Width and colour have appliers of their own and must not be
// changed here, since each may come from a separate declaration.
template <Border Sides<Border>::*Side>
void border_style(Application& a) {
  Border& border = a.style.border.*Side;
  if (const ComputedStyle* parent = a.inherit_from()) {
    border.style = (parent->border.*Side).style;
  } else {
    keyword_or(a, border.style, css::BorderStyle::None);
  }
}

// Handles inherit, a parsed colour and the currentcolor keyword. Any other value matches no branch
// and keeps the colour set so far.
template <Border Sides<Border>::*Side>
void border_color(Application& a) {
  Border& border = a.style.border.*Side;
  if (const ComputedStyle* parent = a.inherit_from()) {
    border.color = (parent->border.*Side).color;
  } else if (const auto* color = a.value.get_if<css::Color>()) {
    border.color = *color;
  } else if (const std::string* text = a.keyword(); text && is_currentcolor(*text)) {
    // The element's own colour is not read here, so the result does not depend on whether color
    // has been applied yet.
    border.color = kCurrentColorMarker;
  }
}

template <LengthPercentage Corners<LengthPercentage>::*Corner>
void border_radius(Application& a) {
  // Inherit is tested by kind, not through inherit_from, so that inherit without a parent returns
  // here with the corner unchanged. Falling through would hand the inherit value to the conversion
  // and overwrite the corner.
  if (a.is(Kind::Inherit)) {
    if (a.parent) a.style.border_radius.*Corner = a.parent->border_radius.*Corner;
    return;
  }
  // Unlike the width, this assignment is unconditional: every value other than inherit replaces
  // the corner with what the conversion returns. Percentages stay percentages, as the box size is
  // not known here.
  a.style.border_radius.*Corner = to_length_percentage(a.value, a.font_size, a.viewport);
}

// Flow-relative border widths: a Length only (width keywords are not read).
template <float ComputedStyle::*Field>
void logical_border_width(Application& a) {
  // The pixel value is stored without the snapping that the physical sides get. Inherit, initial
  // and calc() values are not lengths, so they leave the field as it was.
  if (const css::Length* length = a.value.get_if<css::Length>()) a.style.*Field = a.length_in_px(*length);
}

// Maps exact property names to instantiated appliers. Only longhands are listed; a shorthand such
// as "border-width" has no entry. The members of a side or corner set share one type, so the
// compiler accepts a "left" name paired with the right member: check the name against the template
// argument when adding a row. A name must not appear twice, here or in another family.
constexpr NamedApplier kAppliers[] = {
    {"border-top-width", border_width<&Sides<Border>::top>},
    {"border-right-width", border_width<&Sides<Border>::right>},
    {"border-bottom-width", border_width<&Sides<Border>::bottom>},
    {"border-left-width", border_width<&Sides<Border>::left>},
    {"border-top-style", border_style<&Sides<Border>::top>},
    {"border-right-style", border_style<&Sides<Border>::right>},
    {"border-bottom-style", border_style<&Sides<Border>::bottom>},
    {"border-left-style", border_style<&Sides<Border>::left>},
    {"border-top-color", border_color<&Sides<Border>::top>},
    {"border-right-color", border_color<&Sides<Border>::right>},
    {"border-bottom-color", border_color<&Sides<Border>::bottom>},
    {"border-left-color", border_color<&Sides<Border>::left>},
    {"border-top-left-radius", border_radius<&Corners<LengthPercentage>::top_left>},
    {"border-top-right-radius", border_radius<&Corners<LengthPercentage>::top_right>},
    {"border-bottom-right-radius", border_radius<&Corners<LengthPercentage>::bottom_right>},
    {"border-bottom-left-radius", border_radius<&Corners<LengthPercentage>::bottom_left>},
    // The flow-relative sides and corners keep fields of their own.
    {"border-block-start-width", logical_border_width<&S::border_block_start_width>},
    {"border-block-end-width", logical_border_width<&S::border_block_end_width>},
    {"border-inline-start-width", logical_border_width<&S::border_inline_start_width>},
    {"border-inline-end-width", logical_border_width<&S::border_inline_end_width>},
    {"border-block-start-style", keyword_field<&S::border_block_start_style>},
    {"border-block-end-style", keyword_field<&S::border_block_end_style>},
    {"border-inline-start-style", keyword_field<&S::border_inline_start_style>},
    {"border-inline-end-style", keyword_field<&S::border_inline_end_style>},
    {"border-block-start-color", color_field<&S::border_block_start_color>},
    {"border-block-end-color", color_field<&S::border_block_end_color>},
    {"border-inline-start-color", color_field<&S::border_inline_start_color>},
    {"border-inline-end-color", color_field<&S::border_inline_end_color>},
    {"border-start-start-radius", length_percentage_field<&S::border_start_start_radius>},
    {"border-start-end-radius", length_percentage_field<&S::border_start_end_radius>},
    {"border-end-start-radius", length_percentage_field<&S::border_end_start_radius>},
    {"border-end-end-radius", length_percentage_field<&S::border_end_end_radius>},
    {"border-image-source", text_field<&S::border_image_source, Sentinel::None>},
    {"border-image-slice", text_number_field<&S::border_image_slice>},
    {"border-image-width", text_number_field<&S::border_image_width>},
    {"border-image-outset", text_number_field<&S::border_image_outset>},
    {"border-image-repeat", keyword_field<&S::border_image_repeat>},
    {"corner-top-left-shape", keyword_field<&S::corner_top_left_shape>},
    {"corner-top-right-shape", keyword_field<&S::corner_top_right_shape>},
    {"corner-bottom-left-shape", keyword_field<&S::corner_bottom_left_shape>},
    {"corner-bottom-right-shape", keyword_field<&S::corner_bottom_right_shape>},
    {"corner-start-start-shape", keyword_field<&S::corner_start_start_shape>},
    {"corner-start-end-shape", keyword_field<&S::corner_start_end_shape>},
    {"corner-end-start-shape", keyword_field<&S::corner_end_start_shape>},
    {"corner-end-end-shape", keyword_field<&S::corner_end_end_shape>},
    // Outlines.
    {"outline-width", line_width<&S::outline_width>},
    {"outline-offset", converted_length<&S::outline_offset>},
    {"outline-style", line_style<&S::outline_style>},
    {"outline-color", color_field<&S::outline_color>},
};

}  // namespace

// The span refers to the constexpr table, which has static storage, so it stays valid for the
// whole run and callers need not copy the rows.
std::span<const NamedApplier> border_appliers() { return kAppliers; }

}  // namespace morva::web
