/*
 * Applies one CSS declaration, a property name with its parsed value, to a computed style in
 * place. `apply_declaration` looks the name up in a table built once; the applier found there
 * receives the style, value, parent, font size and viewport as one `Application`, and names
 * without a row are routed by prefix to the pass-through or animation appliers. Each applier
 * decides which kinds of value it accepts: some leave the field alone for a kind they do not know,
 * others always overwrite it. Since the style is changed in place, order matters: a currentcolor
 * paint reads the `color` applied so far, and stroke-width reads the font size applied so far.
 */
#include "morva-web/pipeline/resolve/apply/declaration.h"

#include <cmath>
#include <string>
#include <vector>

#include "morva-css/values/resolve_px.h"
#include "morva-web/pipeline/resolve/apply/animation_lists.h"
#include "morva-web/pipeline/resolve/apply/application.h"
#include "morva-web/pipeline/resolve/apply/background_image.h"
#include "morva-web/pipeline/resolve/apply/background_layers.h"
#include "morva-web/pipeline/resolve/apply/dispatch_passthrough_ext.h"
#include "morva-web/pipeline/resolve/apply/shadows.h"
#include "morva-web/pipeline/resolve/apply_ext/transform.h"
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

// As keyword_or, and Inherit copies the parent's field.
template <css::Keyword E>
void keyword_or_inherit(const Application& a, E& field, E fallback, E ComputedStyle::*member) {
  // Inherit is tested first because `keyword_or` ignores values that are not keywords. At the root
  // there is no parent, so Inherit falls through to `keyword_or` and the field stays as it was.
  if (const ComputedStyle* parent = a.inherit_from()) {
    field = parent->*member;
    return;
  }
  keyword_or(a, field, fallback);
}

// ---- Box model and positioning ----

template <std::optional<LengthPercentageAuto> ComputedStyle::*Field>
void optional_size(Application& a) {
  // The optional result is assigned as it comes, so a value with no length, percentage or auto
  // form empties the field instead of keeping what an earlier declaration set.
  a.style.*Field = to_length_percentage_auto(a.value, a.font_size, a.viewport);
}

template <LengthPercentageAuto css::Sides<LengthPercentageAuto>::*Side>
void margin_side(Application& a) {
  // A margin side is not optional, so a value that does not convert becomes auto here, where
  // `optional_size` would store an empty field.
  a.style.margin.*Side = to_length_percentage_auto(a.value, a.font_size, a.viewport).value_or(LengthPercentageAuto::automatic());
}

template <LengthPercentage css::Sides<LengthPercentage>::*Side>
void padding_side(Application& a) {
  // The conversion yields a plain value with no failure case, so every declaration that gets here
  // replaces the side.
  a.style.padding.*Side = to_length_percentage(a.value, a.font_size, a.viewport);
}

// Only a number above zero is stored. Zero, negative numbers and NaN fail the comparison and keep
// the earlier ratio, while auto removes it, so a stored ratio from here can be used as a divisor.
void aspect_ratio(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    if (number->value > 0.0f) a.style.aspect_ratio = number->value;
  } else if (a.is(Kind::Auto)) {
    a.style.aspect_ratio.reset();
  }
}

// With `keyword_or` an unknown word sets the fallback given here; it does not preserve the value
// of an earlier declaration. The same holds for the other one-line keyword appliers below.
void box_sizing(Application& a) { keyword_or(a, a.style.box_sizing, css::BoxSizing::ContentBox); }
void position(Application& a) { keyword_or(a, a.style.position, css::PositionKind::Static); }

// An empty field means auto, which is distinct from a z-index of 0. NaN has no integer to stand
// for it, so it is dropped before the conversion and the earlier index survives.
void z_index(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    if (!std::isnan(number->value)) a.style.z_index = float_to_i32(number->value);
  } else if (a.is(Kind::Auto)) {
    a.style.z_index.reset();
  }
}

// float and clear: the flow-relative sides count as the physical ones (left to right text).
template <class E>
E side_keyword(std::string_view text, E fallback) {
  // The template serves both `css::Float` and `css::Clear`, which each have Left and Right. The
  // flow-relative words are matched before the general lookup, whose fallback would otherwise take
  // any word the enumeration does not spell.
  if (text == "inline-start") return E::Left;
  if (text == "inline-end") return E::Right;
  return css_keyword_or<E>(text, fallback);
}
void float_(Application& a) {
  if (const std::string* text = a.keyword()) a.style.float_ = side_keyword(*text, css::Float::None);
}
void clear(Application& a) {
  if (const std::string* text = a.keyword()) a.style.clear = side_keyword(*text, css::Clear::None);
}

// ---- Display and visibility ----

void display(Application& a) {
  // The CSS-wide values are accepted both as their own kinds and as keyword text, so either form
  // gives the same result. A word that names no display variant leaves the field alone, unlike
  // `keyword_or`, so an unsupported value does not undo an earlier declaration.
  const std::string* text = a.keyword();
  if (a.is(Kind::Initial) || a.is(Kind::Unset) || (text && (*text == "unset" || *text == "initial"))) {
    a.style.display = css::Display::Inline;
  } else if (a.is(Kind::Inherit) || (text && *text == "inherit")) {
    // At the root there is nothing to copy, and the display set so far remains.
    if (a.parent) a.style.display = a.parent->display;
  } else if (text) {
    // These two words are settled before the enumeration lookup and are laid out as plain blocks;
    // a later reader of the style cannot tell them from `block`.
    if (*text == "flow-root" || *text == "-webkit-box") {
      a.style.display = css::Display::Block;
    } else if (const auto display = css_keyword<css::Display>(*text)) {
      a.style.display = *display;
    }
  }
}

void visibility(Application& a) {
  keyword_or_inherit(a, a.style.visibility, css::Visibility::Visible, &ComputedStyle::visibility);
}

void opacity(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // Clamped to the range 0 to 1: 1.5 is stored as 1 and -0.2 as 0.
    a.style.opacity = std::fmin(std::fmax(number->value, 0.0f), 1.0f);  // a NaN opacity becomes 0
  }
}

template <css::OverflowKind css::Overflow2D::*Axis>
void overflow_axis(Application& a) {
  keyword_or(a, a.style.overflow.*Axis, css::OverflowKind::Visible);
}

// An empty field means no clamping, which initial, unset and the word none restore.
void line_clamp(Application& a) {
  const std::string* text = a.keyword();
  if (a.is(Kind::Initial) || a.is(Kind::Unset) || (text && *text == "none")) {
    a.style.line_clamp.reset();
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // A clamp needs at least one line, so 0, 0.5, negative numbers and NaN are ignored and the
    // earlier clamp stays. The test also means the count conversion sees nothing below 1.
    if (number->value >= 1.0f) a.style.line_clamp = float_to_count(number->value);
  }
}

void box_orient(Application& a) { keyword_or(a, a.style.box_orient, css::BoxOrient::Vertical); }

// ---- Colours ----

void color(Application& a) {
  // `paint_color` reads this field when it meets currentcolor, so `color` has to be applied before
  // background-color, fill and stroke for them to pick up the element's own colour.
  if (const auto* color = a.value.get_if<css::Color>()) {
    a.style.color = *color;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.color = parent->color;
  }
}

// background-color, fill and stroke: currentcolor is the colour set so far.
template <css::Color ComputedStyle::*Field>
void paint_color(Application& a) {
  if (const std::string* text = a.keyword()) {
    // The colour is copied now, not remembered as a reference: if `color` is applied afterwards,
    // this field keeps the older one. Any other keyword leaves the paint unchanged.
    if (is_currentcolor(*text)) a.style.*Field = a.style.color;
  } else if (const auto* color = a.value.get_if<css::Color>()) {
    a.style.*Field = *color;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.*Field = parent->*Field;
  }
}

void stroke_width(Application& a) {
  if (const auto* length = a.value.get_if<css::Length>()) {
    // Font-relative widths use the font size stored in the style at this moment, not
    // `a.font_size`, so a font-size declaration counts only if it was applied earlier.
    a.style.stroke_width = css::resolve_px(*length, a.style.font.size);
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.stroke_width = parent->stroke_width;
  }
}

// ---- Borders ----

// The colour that stands for currentcolor on a border side until the element's colour is known.
constexpr css::Color kCurrentColorMarker = css::Color::rgba(0, 0, 0, 1);

// Inherit copies only the width of the parent's same side; style and colour have their own
// appliers, so the three parts of a border can come from different declarations.
template <css::Border css::Sides<css::Border>::*Side>
void border_width(Application& a) {
  css::Border& border = a.style.border.*Side;
  if (const ComputedStyle* parent = a.inherit_from()) {
    border.width = (parent->border.*Side).width;
  } else if (const auto* length = a.value.get_if<css::Length>()) {
    // Widths are never stored negative: -3px becomes 0. `std::fmax` also returns the 0 when the
    // other operand is NaN.
    border.width = std::fmax(0.0f, a.length_in_px(*length));
  } else if (const auto* calc = a.value.get_if<PropertyValue::Calc>()) {
    // A calc that cannot be evaluated to px leaves the earlier width; one that can is held at 0 or
    // more, like a plain length.
    if (const auto px = eval_calc_px(calc->tree, a.font_size, a.viewport)) border.width = std::fmax(0.0f, *px);
  }
}

template <css::Border css::Sides<css::Border>::*Side>
void border_style(Application& a) {
  css::Border& border = a.style.border.*Side;
  if (const ComputedStyle* parent = a.inherit_from()) {
    border.style = (parent->border.*Side).style;
  } else {
    // Only a keyword reaches a change here; an unknown one sets None, replacing any style set
    // before.
    keyword_or(a, border.style, css::BorderStyle::None);
  }
}

template <css::Border css::Sides<css::Border>::*Side>
void border_color(Application& a) {
  css::Border& border = a.style.border.*Side;
  if (const ComputedStyle* parent = a.inherit_from()) {
    border.color = (parent->border.*Side).color;
  } else if (const auto* color = a.value.get_if<css::Color>()) {
    border.color = *color;
  } else if (const std::string* text = a.keyword(); text && is_currentcolor(*text)) {
    // Unlike `paint_color`, a border does not read the style's colour here. It stores the marker,
    // so the result does not depend on whether `color` is applied before or after the border.
    border.color = kCurrentColorMarker;
  }
}

template <LengthPercentage css::Corners<LengthPercentage>::*Corner>
void border_radius(Application& a) {
  // The return stands outside the parent test on purpose of order: at the root, Inherit must stop
  // here, or the conversion below would overwrite the corner with whatever it makes of an Inherit
  // value.
  if (a.is(Kind::Inherit)) {
    if (a.parent) a.style.border_radius.*Corner = a.parent->border_radius.*Corner;
    return;
  }
  a.style.border_radius.*Corner = to_length_percentage(a.value, a.font_size, a.viewport);
}

void border_collapse(Application& a) {
  keyword_or(a, a.style.border_collapse, css::BorderCollapse::Separate);
}

// One border-spacing item: a number ending in "px", read after trimming.
std::optional<float> spacing_px(std::string_view item) {
  // The unit has to be px: "4px" gives 4, while "2em" gives none, which makes `border_spacing`
  // ignore the whole declaration.
  return number_before_suffix(trim_white_space(item), "px");
}

void border_spacing(Application& a) {
  // A single parsed length covers both axes and may use any unit, since it goes through the unit
  // rule.
  if (const auto* length = a.value.get_if<css::Length>()) {
    const float px = a.length_in_px(*length);
    a.style.border_spacing = {px, px};
    return;
  }
  const std::string* text = a.keyword();
  if (!text) return;
  // Two values arrive as one keyword text. "4px 8px" splits into two items, giving 4 horizontally
  // and 8 vertically; a single "4px" is used for both axes.
  const std::vector<std::string_view> items = split_top_level_whitespace(*text);
  const std::size_t count = items.size();
  if (count == 0 || count > 2) return;
  const auto horizontal = spacing_px(items[0]);
  const auto vertical = count == 2 ? spacing_px(items[1]) : horizontal;
  // Both items must parse before anything is written, so "4px 1em" changes neither axis.
  if (horizontal && vertical) a.style.border_spacing = {*horizontal, *vertical};
}

// ---- Flex items and alignment ----

void flex_direction(Application& a) { keyword_or(a, a.style.flex_direction, css::FlexDirection::Row); }
void flex_wrap(Application& a) { keyword_or(a, a.style.flex_wrap, css::FlexWrap::Nowrap); }

template <float ComputedStyle::*Field>
void number_field(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) a.style.*Field = number->value;
}

void flex_basis(Application& a) { a.style.flex_basis = to_length_percentage_auto(a.value, a.font_size, a.viewport); }

template <float ComputedStyle::*Field>
void px_field(Application& a) {
  // `to_px` returns a number for whatever it is given, so the field is overwritten by each
  // declaration, whatever the kind of its value.
  a.style.*Field = to_px(a.value, a.font_size, a.viewport);
}

void gap(Application& a) {
  // One value is converted once and written to both axes. A row-gap or column-gap applied later
  // replaces just its own axis.
  a.style.row_gap = a.style.column_gap = to_px(a.value, a.font_size, a.viewport);
}

void justify_content(Application& a) {
  using J = css::JustifyContent;
  if (const std::string* text = a.keyword()) {
    // The word end is folded into FlexEnd before the lookup; a word the enumeration does not spell
    // becomes FlexStart.
    a.style.justify_content = *text == "end" ? J::FlexEnd : css_keyword_or(*text, J::FlexStart);
  }
}

void align_content(Application& a) {
  using A = css::AlignContent;
  // The words start and end are folded into the flex variants first, and an unknown word becomes
  // Stretch. Values that are not keywords leave the field.
  if (const std::string* text = a.keyword()) {
    if (*text == "start") {
      a.style.align_content = A::FlexStart;
    } else if (*text == "end") {
      a.style.align_content = A::FlexEnd;
    } else {
      a.style.align_content = css_keyword_or(*text, A::Stretch);
    }
  }
}

// The alignment keyword rule shared by align-items, align-self, justify-self and justify-items.
css::AlignItems alignment_keyword(std::string_view text) {
  using A = css::AlignItems;
  // Matching is on the exact text, and everything not listed gives Stretch: "normal" and "stretch"
  // do, and so does a two-word value such as "first baseline".
  if (text == "start" || text == "flex-start") return A::FlexStart;
  if (text == "end" || text == "flex-end") return A::FlexEnd;
  if (text == "center") return A::Center;
  if (text == "baseline") return A::Baseline;
  return A::Stretch;
}

// Two fields are kept in step: the alignment to use, and whether it was stated. Both "normal" and
// "stretch" end as Stretch, but the first is marked Normal and the second Explicit, so a change to
// one field must always come with the other.
void align_items(Application& a) {
  const std::string* text = a.keyword();
  if (a.is(Kind::Initial) || a.is(Kind::Unset) ||
      (text && (*text == "unset" || *text == "normal" || *text == "initial"))) {
    a.style.align_items = css::AlignItems::Stretch;
    a.style.align_items_specified = css::AlignItemsSpecified::Normal;
  } else if (a.is(Kind::Inherit) || (text && *text == "inherit")) {
    // Both fields are copied together, so a child that inherits also takes over whether the
    // parent's alignment was explicit.
    if (a.parent) {
      a.style.align_items = a.parent->align_items;
      a.style.align_items_specified = a.parent->align_items_specified;
    }
  } else if (text) {
    a.style.align_items = alignment_keyword(*text);
    a.style.align_items_specified = css::AlignItemsSpecified::Explicit;
  }
}

// Used for align-self and justify-self. An empty field means auto, that is, no alignment of the
// item's own, and only a value of kind Auto restores it; a keyword always stores an alignment.
template <std::optional<css::AlignItems> ComputedStyle::*Field>
void align_self(Application& a) {
  if (const std::string* text = a.keyword()) {
    a.style.*Field = alignment_keyword(*text);
  } else if (a.is(Kind::Auto)) {
    (a.style.*Field).reset();
  }
}

void justify_items(Application& a) {
  if (const std::string* text = a.keyword()) a.style.justify_items = alignment_keyword(*text);
}

// ---- Fonts and text ----

void font_size(Application& a) {
  // The font size is relative to the parent's, not to the element's own: with a 20px parent, 2em
  // gives 40px. Without a parent the font size handed in with the declaration is the base.
  apply_font_size(a.style, a.value, a.parent ? a.parent->font.size : a.font_size, a.viewport);
}

void font_weight(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // Only numbers are stored, so weight names must already have been turned into numbers to take
    // effect here.
    a.style.font.weight.value = number->value;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.font.weight = parent->font.weight;
  }
}

void font_style(Application& a) {
  if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.font.style = parent->font.style;
  } else if (const std::string* text = a.keyword()) {
    // "oblique 10deg" is another keyword: only the bare words count.
    a.style.font.style = css_keyword_or(*text, css::FontStyle::Normal);
  }
}

void font_family(Application& a) {
  // The keyword text is the whole family list and is stored unsplit.
  if (const std::string* text = a.keyword()) {
    a.style.font.family = *text;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    inherit_font_family(a.style.font.family, parent->font.family);
  }
}

template <std::optional<std::string> css::FontProperties::*Field>
void font_settings(Application& a) {
  // The helper gets a pointer to the parent's same field, null at the root, because the settings
  // are optional strings and an absent parent must differ from a parent with no settings.
  apply_font_settings(a.style.font.*Field, a.value, a.parent ? &(a.parent->font.*Field) : nullptr);
}

void line_height(Application& a) {
  using LH = css::LineHeight;
  // Length, percentage, calc and clamp end as a fixed px height, while a number is stored as a
  // factor. The difference matters when the line height is copied to an element with another font
  // size: the factor scales, the px height does not.
  switch (a.value.kind()) {
    case Kind::Length: {
      const auto& length = *a.value.get_if<css::Length>();
      a.style.line_height = LH::length(a.length_in_px(length));
      return;
    }
    case Kind::Percentage:
      // The percentage is resolved at once against the font size: 150% at 20px is stored as a
      // length of 30px.
      a.style.line_height =
          LH::length(css::resolve_percentage(a.font_size, a.value.get_if<PropertyValue::Percentage>()->value));
      return;
    case Kind::Keyword:
      // Only the kind changes, and any keyword other than normal is ignored.
      if (*a.keyword() == "normal") a.style.line_height.kind = LH::Kind::Normal;  // the number is kept
      return;
    case Kind::Number:
      // Held within the lengths' range: the line height is this number times the font size.
      a.style.line_height = LH::number(css::saturate_length(a.value.get_if<PropertyValue::Number>()->value));
      return;
    case Kind::Calc:
      // When the expression has no px result, the earlier line height stays, for calc and clamp
      // alike.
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

template <float css::TextProperties::*Field>
void text_px(Application& a) {
  // This writes for every kind of value, so a keyword also replaces an earlier length with what
  // `to_px` makes of it.
  a.style.text.*Field = to_px(a.value, a.font_size, a.viewport);
}

void tab_size(Application& a) {
  if (const auto* length = a.value.get_if<css::Length>()) {
    a.style.text.tab_size = a.length_in_px(*length);
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // Each unit counts as half the font size, so the stored field is in px for numbers as well as
    // lengths: 4 at 16px gives 4 * 16 * 0.5 = 32.
    a.style.text.tab_size = number->value * a.font_size * 0.5f;
  }
}

void text_decoration_line(Application& a) {
  using D = css::TextDecorationLine;
  // Initial and unset need a branch of their own because `keyword_or` changes nothing for values
  // that are not keywords; without it the earlier decoration would remain. `text_decoration_style`
  // has the same structure for the same reason.
  if (a.is(Kind::Initial) || a.is(Kind::Unset)) {
    a.style.text.decoration = D::None;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.text.decoration = parent->text.decoration;
  } else {
    keyword_or(a, a.style.text.decoration, D::None);  // several words are another keyword: none
  }
}

void text_decoration_style(Application& a) {
  using S = css::TextDecorationStyle;
  if (a.is(Kind::Initial) || a.is(Kind::Unset)) {
    a.style.text.decoration_style = S::Solid;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.text.decoration_style = parent->text.decoration_style;
  } else {
    keyword_or(a, a.style.text.decoration_style, S::Solid);
  }
}

void text_underline_offset(Application& a) {
  std::optional<float>& field = a.style.text.text_underline_offset;
  if (const auto* length = a.value.get_if<css::Length>()) {
    // The converted length can still carry the Zero unit, which is read as 0 whatever number
    // accompanies it.
    const css::Length px = convert_length_unit(*length, a.font_size, a.viewport);
    field = px.unit == css::LengthUnit::Zero ? 0.0f : px.value;
  } else if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) {
    // Relative to the font size and stored in px: 10% at 16px gives 1.6. A child that inherits the
    // offset therefore gets the px amount, not the percentage.
    field = a.font_size * percentage->value / 100.0f;
  } else if (a.is(Kind::Initial) || a.is(Kind::Unset) || (a.keyword() && *a.keyword() == "auto")) {
    // An empty field means auto, which is different from an offset of 0.
    field.reset();
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    field = parent->text.text_underline_offset;
  }
}

// ---- Lists and backgrounds ----

void list_style_type(Application& a) { apply_list_style_type(a.style, a.value); }
void list_style_position(Application& a) { apply_list_style_position(a.style, a.value); }
void list_style(Application& a) { apply_list_style(a.style, a.value); }
void object_fit(Application& a) { apply_object_fit(a.style, a.value); }
void background_image(Application& a) { apply_background_image(a.style, a.value); }
void background_size(Application& a) { apply_background_size(a.style, a.value, a.font_size, a.viewport); }
void background_repeat(Application& a) { apply_background_repeat(a.style, a.value); }
void background_position(Application& a) { apply_background_position(a.style, a.value, a.font_size, a.viewport); }

// ---- Shadows and transforms ----

void box_shadow(Application& a) { apply_box_shadow(a.style, a.value); }
void text_shadow(Application& a) { apply_text_shadow(a.style, a.value); }
// A handler is not told which property it was found under, so the name is baked in as a template
// argument and each of the five transform properties gets its own function.
template <const std::string_view& Name>
void transform_property(Application& a) {
  apply_transform_property(a.style, Name, a.value, a.font_size, a.viewport);
}
// These are named constants because a reference template argument needs an object with static
// storage, which a string literal in the table is not. Using the same constant as the row's key
// keeps the looked-up name and the name passed on identical.
constexpr std::string_view kTransform = "transform";
constexpr std::string_view kTransformOrigin = "transform-origin";
constexpr std::string_view kTranslate = "translate";
constexpr std::string_view kRotate = "rotate";
constexpr std::string_view kScale = "scale";

// background-clip and background-origin: only their own keywords change the field.
void background_clip(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (const auto clip = css_keyword<css::BackgroundClip>(*text)) a.style.background_clip = *clip;
  }
}
void background_origin(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (const auto origin = css_keyword<css::BackgroundOrigin>(*text)) a.style.background_origin = *origin;
  }
}

using css::Sides;
using css::Corners;
using css::Border;

// The table is built and sorted on the first call and shared afterwards. Rows may be in any order,
// but each name must appear once: the sort is not stable, so of two equal names either could be
// found. A name over 63 characters would never be found.
const ApplyTable& handlers() {
  // Flow-relative names share the function of a physical side, as for horizontal, left-to-right
  // text: margin-inline-start writes the left margin. When both names are declared, the one
  // applied later wins.
  static const ApplyTable table{
      // Box model and positioning.
      {"width", optional_size<&ComputedStyle::width>},
      {"height", optional_size<&ComputedStyle::height>},
      {"min-width", optional_size<&ComputedStyle::min_width>},
      {"max-width", optional_size<&ComputedStyle::max_width>},
      {"min-height", optional_size<&ComputedStyle::min_height>},
      {"max-height", optional_size<&ComputedStyle::max_height>},
      {"top", optional_size<&ComputedStyle::top>},
      {"right", optional_size<&ComputedStyle::right>},
      {"bottom", optional_size<&ComputedStyle::bottom>},
      {"left", optional_size<&ComputedStyle::left>},
      {"inset-block-start", optional_size<&ComputedStyle::top>},
      {"inset-inline-end", optional_size<&ComputedStyle::right>},
      {"inset-block-end", optional_size<&ComputedStyle::bottom>},
      {"inset-inline-start", optional_size<&ComputedStyle::left>},
      {"margin-top", margin_side<&Sides<LengthPercentageAuto>::top>},
      {"margin-right", margin_side<&Sides<LengthPercentageAuto>::right>},
      {"margin-bottom", margin_side<&Sides<LengthPercentageAuto>::bottom>},
      {"margin-left", margin_side<&Sides<LengthPercentageAuto>::left>},
      {"margin-block-start", margin_side<&Sides<LengthPercentageAuto>::top>},
      {"margin-inline-end", margin_side<&Sides<LengthPercentageAuto>::right>},
      {"margin-block-end", margin_side<&Sides<LengthPercentageAuto>::bottom>},
      {"margin-inline-start", margin_side<&Sides<LengthPercentageAuto>::left>},
      {"padding-top", padding_side<&Sides<LengthPercentage>::top>},
      {"padding-right", padding_side<&Sides<LengthPercentage>::right>},
      {"padding-bottom", padding_side<&Sides<LengthPercentage>::bottom>},
      {"padding-left", padding_side<&Sides<LengthPercentage>::left>},
      {"padding-block-start", padding_side<&Sides<LengthPercentage>::top>},
      {"padding-inline-end", padding_side<&Sides<LengthPercentage>::right>},
      {"padding-block-end", padding_side<&Sides<LengthPercentage>::bottom>},
      {"padding-inline-start", padding_side<&Sides<LengthPercentage>::left>},
      {"aspect-ratio", aspect_ratio},
      {"box-sizing", box_sizing},
      {"position", position},
      {"z-index", z_index},
      {"float", float_},
      {"clear", clear},
      // Display and visibility.
      {"display", display},
      {"visibility", visibility},
      {"opacity", opacity},
      {"overflow-x", overflow_axis<&css::Overflow2D::x>},
      {"overflow-y", overflow_axis<&css::Overflow2D::y>},
      {"line-clamp", line_clamp},
      {"-webkit-line-clamp", line_clamp},
      {"-webkit-box-orient", box_orient},
      // Colours.
      {"color", color},
      {"background-color", paint_color<&ComputedStyle::background_color>},
      {"fill", paint_color<&ComputedStyle::fill>},
      {"stroke", paint_color<&ComputedStyle::stroke>},
      {"stroke-width", stroke_width},
      // Borders.
      {"border-collapse", border_collapse},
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
      {"border-spacing", border_spacing},
      {"border-top-left-radius", border_radius<&Corners<LengthPercentage>::top_left>},
      {"border-top-right-radius", border_radius<&Corners<LengthPercentage>::top_right>},
      {"border-bottom-right-radius", border_radius<&Corners<LengthPercentage>::bottom_right>},
      {"border-bottom-left-radius", border_radius<&Corners<LengthPercentage>::bottom_left>},
      // Flex items and alignment.
      {"flex-direction", flex_direction},
      {"flex-wrap", flex_wrap},
      {"flex-grow", number_field<&ComputedStyle::flex_grow>},
      {"flex-shrink", number_field<&ComputedStyle::flex_shrink>},
      {"flex-basis", flex_basis},
      {"gap", gap},
      {"row-gap", px_field<&ComputedStyle::row_gap>},
      {"column-gap", px_field<&ComputedStyle::column_gap>},
      {"justify-content", justify_content},
      {"align-content", align_content},
      {"align-items", align_items},
      {"align-self", align_self<&ComputedStyle::align_self>},
      {"justify-self", align_self<&ComputedStyle::justify_self>},
      {"justify-items", justify_items},
      // Fonts and text.
      {"font-size", font_size},
      {"font-weight", font_weight},
      {"font-style", font_style},
      {"font-family", font_family},
      {"font-feature-settings", font_settings<&css::FontProperties::feature_settings>},
      {"font-variation-settings", font_settings<&css::FontProperties::variation_settings>},
      {"line-height", line_height},
      {"text-align", text_align},
      {"text-transform", text_transform},
      {"white-space", white_space},
      {"text-overflow", text_overflow},
      {"text-indent", text_px<&css::TextProperties::text_indent>},
      {"word-spacing", text_px<&css::TextProperties::word_spacing>},
      {"letter-spacing", text_px<&css::TextProperties::letter_spacing>},
      {"tab-size", tab_size},
      {"-moz-tab-size", tab_size},
      {"text-decoration", text_decoration_line},
      {"text-decoration-line", text_decoration_line},
      {"text-decoration-style", text_decoration_style},
      {"text-underline-offset", text_underline_offset},
      // Lists and backgrounds.
      {"list-style-type", list_style_type},
      {"list-style-position", list_style_position},
      {"list-style", list_style},
      {"object-fit", object_fit},
      {"background-image", background_image},
      {"background-size", background_size},
      {"background-repeat", background_repeat},
      {"background-position", background_position},
      {"background-clip", background_clip},
      {"-webkit-background-clip", background_clip},
      {"background-origin", background_origin},
      // Shadows and transforms.
      {"box-shadow", box_shadow},
      {"text-shadow", text_shadow},
      {kTransform, transform_property<kTransform>},
      {kTransformOrigin, transform_property<kTransformOrigin>},
      {kTranslate, transform_property<kTranslate>},
      {kRotate, transform_property<kRotate>},
      {kScale, transform_property<kScale>},
  };
  // The appliers are plain functions that keep no state, so sharing one table between elements
  // carries nothing from one style to another.
  return table;
}

}  // namespace

// `base_size` is what em lengths, percentages, calc and clamp are measured against, and also what
// Inherit yields, so the caller must pass the parent's font size and not the element's current
// one. Keywords and other kinds, as well as a calc or clamp without a px result, leave the size
// unchanged.
void apply_font_size(css::ComputedStyle& style, const PropertyValue& value, float base_size, Viewport viewport) {
  switch (value.kind()) {
    case Kind::Length: {
      const auto& length = *value.get_if<css::Length>();
      style.font.size = length_px(length.unit, length.value, base_size, viewport);
      return;
    }
    // With a base of 20, 120% gives 20 * 120 / 100 = 24.
    case Kind::Percentage: style.font.size = base_size * value.get_if<PropertyValue::Percentage>()->value / 100.0f; return;
    // A bare number is taken as px and does not involve the base.
    case Kind::Number: style.font.size = value.get_if<PropertyValue::Number>()->value; return;
    case Kind::Calc:
      if (const auto px = eval_calc_px(value.get_if<PropertyValue::Calc>()->tree, base_size, viewport)) {
        style.font.size = *px;
      }
      return;
    case Kind::Clamp:
      if (const auto px = eval_clamp_px(*value.get_if<PropertyValue::Clamp>(), base_size, viewport)) {
        style.font.size = *px;
      }
      return;
    // No parent style is passed in; the inherited size is right only because the base is the
    // parent's size.
    case Kind::Inherit: style.font.size = base_size; return;
    default: return;
  }
}

// Call this once per declaration, from lowest to highest precedence, since a later call simply
// overwrites what an earlier one stored. `font_size` is the px base for em units in most appliers;
// font-size itself uses the parent's size when there is a parent.
void apply_declaration(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                       const css::ComputedStyle* parent, float font_size, Viewport viewport) {
  // The table goes first, so border-collapse, border-top-width or flex-grow finish here and the
  // prefix tests below see only names that were not handled. Moving those tests up would divert
  // names that have a row.
  if (apply_from(handlers(), name, Application{style, value, parent, font_size, viewport})) return;
  // The border shorthands, logical sides and corners and border-image go on to the pass-through applier.
  if (name.starts_with("border-")) {
    apply_value(style, name, value, font_size, viewport);
    return;
  }
  // "flex" and "flex-flow" reach here only unexpanded; their longhands are applied above.
  if (name.starts_with("flex")) return;
  // This is a prefix match, so every name starting with either word goes to the list applier,
  // which needs no font size or viewport.
  if (name.starts_with("animation") || name.starts_with("transition")) {
    apply_animation_longhand(style, name, value);
    return;
  }
  // Whatever has neither a row nor a special prefix ends here, so a property missing from the
  // table is still offered to the pass-through applier.
  apply_value(style, name, value, font_size, viewport);
}

}  // namespace morva::web
