// The box family: sizes, margins, paddings and insets (physical and flow-relative), positioning, display,
// visibility, overflow, line clamping, containment and container queries, the top layer, anchor positioning
// and reading order.
#include <cmath>
#include <span>
#include <string>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/util/numbers.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using css::LengthPercentage;
using css::LengthPercentageAuto;
using css::Sides;
using Kind = PropertyValue::Kind;
using S = ComputedStyle;

// Field is a template argument, so each instance is a plain function for one member and can sit in
// the table as an ordinary handler. One body serves the sizes and the four inset sides.
template <std::optional<LengthPercentageAuto> ComputedStyle::*Field>
void optional_size(Application& a) {
  // The converted value is assigned even when it is empty, so a value that gives no length clears
  // whatever an earlier declaration had set. Em lengths resolve against a.font_size and viewport
  // units against a.viewport.
  a.style.*Field = to_length_percentage_auto(a.value, a.font_size, a.viewport, MathLengths::Kept);
}

// Side picks one member of the style's margin, so a declaration for one side never touches the
// other three.
template <LengthPercentageAuto css::Sides<LengthPercentageAuto>::*Side>
void margin_side(Application& a) {
  // A margin side has no empty state, unlike the optional sizes, so a conversion that yields
  // nothing is stored as auto.
  a.style.margin.*Side = to_length_percentage_auto(a.value, a.font_size, a.viewport, MathLengths::Kept)
                             .value_or(LengthPercentageAuto::automatic());
}

// Padding has no auto, hence the plain LengthPercentage type and a conversion without a fallback
// here. The side is overwritten on every call, whatever the value's kind.
template <LengthPercentage css::Sides<LengthPercentage>::*Side>
void padding_side(Application& a) {
  a.style.padding.*Side = to_length_percentage(a.value, a.font_size, a.viewport, MathLengths::Kept);
}

// A flow-relative size sets its own field and the physical size it stands for, as the flow-relative sides set
// theirs: inline sizes are widths and block sizes heights in a horizontal writing mode, the other way round in
// a vertical one. Written in cascade order, the later of a logical and a physical declaration wins.
template <std::optional<LengthPercentageAuto> ComputedStyle::*Logical,
          std::optional<LengthPercentageAuto> ComputedStyle::*InHorizontal,
          std::optional<LengthPercentageAuto> ComputedStyle::*InVertical>
void flow_relative_size(Application& a) {
  // Empty stands for auto in both fields written below.
  std::optional<LengthPercentageAuto> size;
  if (const std::string* text = a.keyword(); text && *text == "auto") {
    size.reset();
  } else if (const auto value = size_value(a)) {
    // The result is held back until the value is known to be readable, so the logical and the
    // physical field always change together or not at all.
    size = *value;
  } else {
    // A value that cannot be read as a size leaves both fields as they were, whereas optional_size
    // assigns its result in every case.
    return;
  }
  a.style.*Logical = size;
  // The physical field is picked from the writing mode held by the style at this moment, so
  // writing-mode has to be in place before a flow-relative size is applied. With HorizontalTb,
  // inline-size writes inline_size and width; with any other mode it writes inline_size and
  // height. A later change of writing mode does not move a size already written.
  a.style.*(a.style.writing_mode == css::WritingMode::HorizontalTb ? InHorizontal : InVertical) = size;
}

// The ratio is a single float, and an empty field means auto. Values of other kinds leave the
// field alone.
void aspect_ratio(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // Zero, negative numbers and NaN all fail this comparison, so the ratio set earlier stays and
    // a stored number is always above zero.
    if (number->value > 0.0f) a.style.aspect_ratio = number->value;
  } else if (a.is(Kind::Auto)) {
    a.style.aspect_ratio.reset();
  }
}

void box_sizing(Application& a) { keyword_or(a, a.style.box_sizing, css::BoxSizing::ContentBox); }
void position(Application& a) { keyword_or(a, a.style.position, css::PositionKind::Static); }

void z_index(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // NaN has no integer counterpart, so it is skipped and the earlier index stays.
    if (!std::isnan(number->value)) a.style.z_index = float_to_i32(number->value);
  } else if (a.is(Kind::Auto)) {
    // An empty index is auto, which is distinct from an index of 0.
    a.style.z_index.reset();
  }
}

// float and clear: the flow-relative sides count as the physical ones (left to right text).
template <class E>
E side_keyword(std::string_view text, E fallback) {
  // The two flow-relative words are matched by hand before the general lookup. E needs Left and
  // Right members, which both css::Float and css::Clear have.
  if (text == "inline-start") return E::Left;
  if (text == "inline-end") return E::Right;
  return css_keyword_or<E>(text, fallback);
}
// The trailing underscore is needed because float is a reserved word in C++. Values that carry no
// keyword leave the field.
void float_(Application& a) {
  if (const std::string* text = a.keyword()) a.style.float_ = side_keyword(*text, css::Float::None);
}
void clear(Application& a) {
  if (const std::string* text = a.keyword()) a.style.clear = side_keyword(*text, css::Clear::None);
}

// A CSS-wide word may arrive as its own kind or as keyword text, so both forms are tested. They
// must be tested before the general lookup, which handles only display's own keywords.
void display(Application& a) {
  const std::string* text = a.keyword();
  if (a.is(Kind::Initial) || a.is(Kind::Unset) || (text && (*text == "unset" || *text == "initial"))) {
    // display is not inherited, so unset means the same as initial here, and the initial value is
    // inline.
    a.style.display = css::Display::Inline;
  } else if (a.is(Kind::Inherit) || (text && *text == "inherit")) {
    // The root has no parent, so inherit leaves its display as it was.
    if (a.parent) a.style.display = a.parent->display;
  } else if (text) {
    if (*text == "-webkit-box") {
      // The legacy flexible box is laid out as a plain block. The word is caught here, ahead of
      // the enum lookup.
      a.style.display = css::Display::Block;
    } else if (const auto display = css_keyword<css::Display>(*text)) {
      // An unknown keyword gives no enum value, so the display set by an earlier declaration
      // survives.
      a.style.display = *display;
    }
  }
}

void visibility(Application& a) {
  keyword_or_inherit(a, a.style.visibility, css::Visibility::Visible, &ComputedStyle::visibility);
}

template <css::OverflowKind css::Overflow2D::*Axis>
void overflow_axis(Application& a) {
  keyword_or(a, a.style.overflow.*Axis, css::OverflowKind::Visible);
}

// An empty field means no clamping. Both line-clamp and its prefixed name come here and share the
// one field, so the later declaration wins.
void line_clamp(Application& a) {
  const std::string* text = a.keyword();
  if (a.is(Kind::Initial) || a.is(Kind::Unset) || (text && *text == "none")) {
    a.style.line_clamp.reset();
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // Anything below one line, and NaN, fails the test and leaves the field: 3 is stored as a
    // count of 3, while 0.5 changes nothing.
    if (number->value >= 1.0f) a.style.line_clamp = float_to_count(number->value);
  }
}

void box_orient(Application& a) { keyword_or(a, a.style.box_orient, css::BoxOrient::Vertical); }

void contain(Application& a) {
  if (const std::string* text = a.keyword()) {
    // Style containment is not supported: "style" counts as no containment.
    a.style.contain = *text == "style" ? css::Contain::None : css_keyword_or(*text, css::Contain::None);
  }
}

// The field holds plain px or nothing, so lengths are resolved now and not at layout time.
template <std::optional<float> ComputedStyle::*Field>
void intrinsic_size(Application& a) {
  if (const css::Length* length = a.value.get_if<css::Length>()) {
    a.style.*Field = a.length_in_px(*length);
  } else if (const std::string* text = a.keyword()) {
    // auto is treated like none: both empty the field.
    if (*text == "none" || *text == "auto") {
      (a.style.*Field).reset();
    } else if (const auto n = parse_f32(*text)) {
      // Keyword text that reads as a number is taken as px, so the text "300" stores 300. Text
      // that does not parse leaves the field.
      a.style.*Field = *n;
    }
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // A bare number is also taken as px, without conversion.
    a.style.*Field = number->value;
  }
}

void container_type(Application& a) { keyword_or(a, a.style.container_type, css::ContainerType::Normal); }

void container_name(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (*text == "none") {
      a.style.container_name.reset();
    } else {
      // The text is kept whole, so several names separated by spaces stay one string.
      a.style.container_name = *text;
    }
  }
}

// Names that share an instance write the same field: margin-top and margin-block-start both set
// margin.top, so whichever is applied later wins. For flow_relative_size the argument order
// matters: first the logical field, then the physical one for horizontal text, then the one for
// vertical text. That is why block-size lists height before width and inline-size lists width
// before height.
constexpr NamedApplier kAppliers[] = {
    {"width", optional_size<&S::width>},
    {"height", optional_size<&S::height>},
    {"min-width", optional_size<&S::min_width>},
    {"max-width", optional_size<&S::max_width>},
    {"min-height", optional_size<&S::min_height>},
    {"max-height", optional_size<&S::max_height>},
    {"top", optional_size<&S::top>},
    {"right", optional_size<&S::right>},
    {"bottom", optional_size<&S::bottom>},
    {"left", optional_size<&S::left>},
    // The flow-relative sides set the physical ones (left to right, top to bottom).
    {"inset-block-start", optional_size<&S::top>},
    {"inset-inline-end", optional_size<&S::right>},
    {"inset-block-end", optional_size<&S::bottom>},
    {"inset-inline-start", optional_size<&S::left>},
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
    {"block-size", flow_relative_size<&S::block_size, &S::height, &S::width>},
    {"inline-size", flow_relative_size<&S::inline_size, &S::width, &S::height>},
    {"min-block-size", flow_relative_size<&S::min_block_size, &S::min_height, &S::min_width>},
    {"max-block-size", flow_relative_size<&S::max_block_size, &S::max_height, &S::max_width>},
    {"min-inline-size", flow_relative_size<&S::min_inline_size, &S::min_width, &S::min_height>},
    {"max-inline-size", flow_relative_size<&S::max_inline_size, &S::max_width, &S::max_height>},
    {"aspect-ratio", aspect_ratio},
    {"box-sizing", box_sizing},
    {"contain-intrinsic-width", intrinsic_size<&S::contain_intrinsic_width>},
    {"contain-intrinsic-height", intrinsic_size<&S::contain_intrinsic_height>},
    {"contain-intrinsic-block-size", intrinsic_size<&S::contain_intrinsic_block_size>},
    {"contain-intrinsic-inline-size", intrinsic_size<&S::contain_intrinsic_inline_size>},
    {"contain-intrinsic-size", intrinsic_size<&S::contain_intrinsic_size>},
    {"zoom", text_number_field<&S::zoom>},
    // Positioning.
    {"position", position},
    {"z-index", z_index},
    {"float", float_},
    {"clear", clear},
    {"anchor-name", text_field<&S::anchor_name, Sentinel::None>},
    {"anchor-scope", text_field<&S::anchor_scope, Sentinel::None>},
    {"position-anchor", text_field<&S::position_anchor, Sentinel::None>},
    {"position-area", text_field<&S::position_area, Sentinel::None>},
    {"position-try-fallbacks", text_field<&S::position_try_fallbacks, Sentinel::None>},
    {"position-try-order", no_effect},
    {"position-visibility", keyword_field<&S::position_visibility>},
    // Display, visibility, overflow and containment.
    {"display", display},
    {"visibility", visibility},
    {"overflow-x", overflow_axis<&css::Overflow2D::x>},
    {"overflow-y", overflow_axis<&css::Overflow2D::y>},
    {"overflow-block", keyword_field<&S::overflow_block>},
    {"overflow-inline", keyword_field<&S::overflow_inline>},
    {"overflow-clip-margin", text_px_field<&S::overflow_clip_margin>},
    {"line-clamp", line_clamp},
    {"-webkit-line-clamp", line_clamp},
    {"-webkit-box-orient", box_orient},
    {"contain", contain},
    {"container-type", container_type},
    {"container-name", container_name},
    {"overlay", keyword_field<&S::overlay>},
    {"box-decoration-break", keyword_field<&S::box_decoration_break>},
    {"baseline-source", keyword_field<&S::baseline_source>},
    {"reading-flow", text_field<&S::reading_flow, Sentinel::Normal>},
    {"reading-order", integer_field<&S::reading_order>},
};

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole run
// and nothing is copied.
std::span<const NamedApplier> box_appliers() { return kAppliers; }

}  // namespace morva::web
