// The scrolling family: scroll behaviour and snapping margins and paddings, scrollbars, overscroll, scroll
// anchoring and scroll markers.
#include <span>
#include <string>
#include <vector>

#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/style/values/value_parse.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using S = ComputedStyle;

// As text_px_field, and a calc() that resolves to px.
template <float ComputedStyle::*Field>
void scroll_margin(Application& a) {
  // A calc() is dealt with entirely in this branch and never reaches text_px_field. One that does
  // not resolve to px leaves the margin at its earlier value.
  if (const auto* calc = a.value.get_if<PropertyValue::Calc>()) {
    if (const auto px = eval_calc_px(calc->tree, a.font_size, a.viewport)) a.style.*Field = *px;
    return;
  }
  text_px_field<Field>(a);
}

void scroll_behavior(Application& a) { keyword_or(a, a.style.scroll_behavior, css::ScrollBehavior::Auto); }
void scrollbar_width(Application& a) { keyword_or(a, a.style.scrollbar_width, css::ScrollbarWidth::Auto); }

void scrollbar_gutter(Application& a) {
  using G = css::ScrollbarGutter;
  const std::string* text = a.keyword();
  if (!text) return;
  // The words are views into the keyword's text, which the value owns and which outlives them
  // here.
  const std::vector<std::string_view> words = split_top_level_whitespace(*text);
  // Both the single word and the whole text must be "stable", so a text with anything around the
  // word, even a space, goes on to Auto. The size is tested before the index is used.
  if (words.size() == 1 && words[0] == "stable" && *text == "stable") {
    a.style.scrollbar_gutter = G::Stable;
  } else if (words.size() == 2 && ((words[0] == "stable" && words[1] == "both-edges") ||
                                   (words[0] == "both-edges" && words[1] == "stable"))) {
    // The two words may come in either order. "both-edges" alone or "stable stable" fails both
    // tests and ends as Auto.
    a.style.scrollbar_gutter = G::Both;
  } else {
    a.style.scrollbar_gutter = G::Auto;
  }
}

// overscroll-behavior reuses the overflow keywords: none and contain stop scroll chaining (hidden).
std::optional<css::OverflowKind> overscroll_kind(const Application& a) {
  // Nothing means that the value is no keyword and the caller must leave its field alone. That
  // differs from Auto, which every keyword other than "none" and "contain" gives, so such a word
  // does overwrite an earlier Hidden.
  const std::string* text = a.keyword();
  if (!text) return std::nullopt;
  return *text == "none" || *text == "contain" ? css::OverflowKind::Hidden : css::OverflowKind::Auto;
}
void overscroll_behavior(Application& a) {
  if (const auto kind = overscroll_kind(a)) a.style.overscroll_behavior = {*kind, *kind};
}
// Only the chosen member of the pair is written. After "overscroll-behavior: none", applying
// "overscroll-behavior-x: auto" gives x Auto while y stays Hidden.
template <css::OverflowKind css::Overflow2D::*Axis>
void overscroll_axis(Application& a) {
  if (const auto kind = overscroll_kind(a)) a.style.overscroll_behavior.*Axis = *kind;
}

// Logical margins go through scroll_margin, which takes calc() itself, while logical paddings go
// through size_field. The block and inline overscroll names have fields of their own and do not
// pass through overscroll_kind, so "contain" is not folded into Hidden by this code for them.
constexpr NamedApplier kAppliers[] = {
    {"scroll-behavior", scroll_behavior},
    {"scroll-margin-block-start", scroll_margin<&S::scroll_margin_block_start>},
    {"scroll-margin-block-end", scroll_margin<&S::scroll_margin_block_end>},
    {"scroll-margin-inline-start", scroll_margin<&S::scroll_margin_inline_start>},
    {"scroll-margin-inline-end", scroll_margin<&S::scroll_margin_inline_end>},
    {"scroll-padding-block-start", size_field<&S::scroll_padding_block_start>},
    {"scroll-padding-block-end", size_field<&S::scroll_padding_block_end>},
    {"scroll-padding-inline-start", size_field<&S::scroll_padding_inline_start>},
    {"scroll-padding-inline-end", size_field<&S::scroll_padding_inline_end>},
    // The physical scroll margins and paddings are accepted without effect.
    {"scroll-margin", no_effect},
    {"scroll-padding", no_effect},
    {"scroll-margin-top", no_effect},
    {"scroll-margin-right", no_effect},
    {"scroll-margin-bottom", no_effect},
    {"scroll-margin-left", no_effect},
    {"scroll-padding-top", no_effect},
    {"scroll-padding-right", no_effect},
    {"scroll-padding-bottom", no_effect},
    {"scroll-padding-left", no_effect},
    {"scrollbar-width", scrollbar_width},
    {"scrollbar-gutter", scrollbar_gutter},
    {"scrollbar-color", no_effect},
    {"overscroll-behavior", overscroll_behavior},
    {"overscroll-behavior-x", overscroll_axis<&css::Overflow2D::x>},
    {"overscroll-behavior-y", overscroll_axis<&css::Overflow2D::y>},
    {"overscroll-behavior-block", keyword_field<&S::overscroll_behavior_block>},
    {"overscroll-behavior-inline", keyword_field<&S::overscroll_behavior_inline>},
    {"overflow-anchor", keyword_field<&S::overflow_anchor>},
    {"scroll-initial-target", text_field<&S::scroll_initial_target, Sentinel::None>},
    {"scroll-marker-group", text_field<&S::scroll_marker_group, Sentinel::None>},
    {"scroll-target-group", text_field<&S::scroll_target_group, Sentinel::None>},
};

}  // namespace

// The span points at a constant table with static storage, so callers may keep it.
std::span<const NamedApplier> scroll_appliers() { return kAppliers; }

}  // namespace morva::web
