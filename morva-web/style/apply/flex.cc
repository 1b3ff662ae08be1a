// The flex and alignment family: flex containers and items, gaps, the box alignment keywords and order.
#include <span>
#include <string>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/util/numbers.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using Kind = PropertyValue::Kind;
using S = ComputedStyle;

// Only these two properties go through keyword_or, with the value that stands in as the fallback
// given at the call.
void flex_direction(Application& a) { keyword_or(a, a.style.flex_direction, css::FlexDirection::Row); }
void flex_wrap(Application& a) { keyword_or(a, a.style.flex_wrap, css::FlexWrap::Nowrap); }

// The field is a template argument, so each instantiation is a plain function that fits the table
// below. A value that is not a Number leaves the field as it was.
template <float ComputedStyle::*Field>
void number_field(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) a.style.*Field = number->value;
}

// The content keyword sizes the item by its content whatever its width says: its max-content size.
void flex_basis(Application& a) {
  const auto* keyword = a.value.get_if<PropertyValue::Keyword>();
  if (keyword != nullptr && keyword->text == "content") {
    a.style.flex_basis = css::LengthPercentageAuto{.kind = css::LengthPercentageAuto::Kind::MaxContent};
    // Without this return the general conversion below would overwrite the max-content basis just
    // stored.
    return;
  }
  a.style.flex_basis = to_length_percentage_auto(a.value, a.font_size, a.viewport, MathLengths::Kept);
}

// A gap in px and in percent of the container's content box, which layout adds up: a percentage, a calc() of
// both, or a length; any other value 0.
PercentPx gap_parts(const Application& a) {
  // PercentPx lists the percentage first, so a percentage value of 50 becomes {50, 0}, while a
  // plain length of 10 px becomes {0, 10} on the last line.
  if (const auto* percentage = a.value.get_if<PropertyValue::Percentage>()) return {percentage->value, 0.0f};
  if (const auto* calc = a.value.get_if<PropertyValue::Calc>()) {
    // A calc() that resolves to px alone skips this branch and takes the to_px path below. One
    // that needs the container is split instead, so calc(10% + 4px) becomes {10, 4}; a tree that
    // cannot be split gives zero for both parts.
    if (!eval_calc_px(calc->tree, a.font_size, a.viewport)) {
      return calc_to_percent_px(calc->tree, a.font_size, a.viewport).value_or(PercentPx{});
    }
  }
  return {0.0f, to_px(a.value, a.font_size, a.viewport)};
}

template <float ComputedStyle::*Px, float ComputedStyle::*Percentage>
void gap_field(Application& a) {
  // Both parts are written every time. A later 10px gap therefore clears the percentage an earlier
  // 5% gap left behind, which layout would otherwise add to it.
  const PercentPx parts = gap_parts(a);
  a.style.*Px = parts.px;
  a.style.*Percentage = parts.percentage;
}

// One value serves both axes, and it is split once for each of them.
void gap(Application& a) {
  gap_field<&S::row_gap, &S::row_gap_percentage>(a);
  gap_field<&S::column_gap, &S::column_gap_percentage>(a);
}

void justify_content(Application& a) {
  using J = css::JustifyContent;
  if (const std::string* text = a.keyword()) {
    // The end keyword is folded onto FlexEnd before the general lookup, whose fallback is
    // FlexStart. A value without keyword text changes nothing.
    a.style.justify_content = *text == "end" ? J::FlexEnd : css_keyword_or(*text, J::FlexStart);
  }
}

void align_content(Application& a) {
  using A = css::AlignContent;
  if (const std::string* text = a.keyword()) {
    // The plain start and end words share the flex values, as end does in justify_content, but the
    // fallback here is Stretch.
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
  // Both spellings give one value, so the difference between start and flex-start cannot be
  // recovered from the computed style.
  if (text == "start" || text == "flex-start") return A::FlexStart;
  if (text == "end" || text == "flex-end") return A::FlexEnd;
  if (text == "center") return A::Center;
  if (text == "baseline") return A::Baseline;
  // The word stretch, normal and any unrecognised word all end here, so a caller that must tell
  // them apart has to test the text first.
  return A::Stretch;
}

// Keeps two fields in step: the alignment itself and whether it was given explicitly. Each branch
// that writes one writes the other as well.
void align_items(Application& a) {
  const std::string* text = a.keyword();
  // The resetting words can arrive as a value kind or as plain text, so both forms are tested.
  // This has to come before the general text branch, which would also turn normal into Stretch but
  // mark it Explicit.
  if (a.is(Kind::Initial) || a.is(Kind::Unset) ||
      (text && (*text == "unset" || *text == "normal" || *text == "initial"))) {
    a.style.align_items = css::AlignItems::Stretch;
    a.style.align_items_specified = css::AlignItemsSpecified::Normal;
  } else if (a.is(Kind::Inherit) || (text && *text == "inherit")) {
    // Without a parent there is nothing to copy, and both fields keep their present values.
    if (a.parent) {
      a.style.align_items = a.parent->align_items;
      a.style.align_items_specified = a.parent->align_items_specified;
    }
  } else if (text) {
    a.style.align_items = alignment_keyword(*text);
    // A written stretch and normal share the same align_items value; only this mark tells them
    // apart.
    a.style.align_items_specified = css::AlignItemsSpecified::Explicit;
  }
}

// The auto value is held as an empty optional, so a reader of the field can tell it from a stretch
// given on the item. Values that are neither keyword text nor Auto leave the field untouched.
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

void order(Application& a) {
  if (const std::string* text = a.keyword()) {
    // Text that does not parse as an integer keeps the earlier order, and the number branch is not
    // tried for it.
    if (const auto order = parse_i32(*text)) a.style.order = *order;
  } else if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    a.style.order = float_to_i32(number->value);
  }
}

constexpr NamedApplier kAppliers[] = {
    {"flex-direction", flex_direction},
    {"flex-wrap", flex_wrap},
    {"flex-grow", number_field<&S::flex_grow>},
    {"flex-shrink", number_field<&S::flex_shrink>},
    {"flex-basis", flex_basis},
    {"gap", gap},
    {"row-gap", gap_field<&S::row_gap, &S::row_gap_percentage>},
    {"column-gap", gap_field<&S::column_gap, &S::column_gap_percentage>},
    {"justify-content", justify_content},
    {"align-content", align_content},
    {"align-items", align_items},
    {"align-self", align_self<&S::align_self>},
    {"justify-self", align_self<&S::justify_self>},
    {"justify-items", justify_items},
    {"order", order},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const NamedApplier> flex_appliers() { return kAppliers; }

}  // namespace morva::web
