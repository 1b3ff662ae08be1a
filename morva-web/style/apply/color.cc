// The colour family: the element's colour, the colours that read it (background-color, fill, stroke), caret,
// accent and tap-highlight colours, and how the page takes part in colour schemes and forced colours.
#include <span>
#include <string>

#include "morva-css/values/resolve_px.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/value_kinds.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using S = ComputedStyle;

// The style arrives with the inherited colour already in place, so `initial` must set black itself; `unset`
// on an inherited property keeps what was inherited.
void color(Application& a) {
  if (const auto* color = a.value.get_if<css::Color>()) {
    a.style.color = *color;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.color = parent->color;
  } else if (a.is(PropertyValue::Kind::Initial)) {
    a.style.color = css::Color::black();
  }
}

// background-color, fill and stroke: currentcolor is the colour set so far.
template <css::Color ComputedStyle::*Field>
void paint_color(Application& a) {
  if (const std::string* text = a.keyword()) {
    if (is_currentcolor(*text)) a.style.*Field = a.style.color;
  } else if (const auto* color = a.value.get_if<css::Color>()) {
    a.style.*Field = *color;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.*Field = parent->*Field;
  }
}

void stroke_width(Application& a) {
  if (const auto* length = a.value.get_if<css::Length>()) {
    a.style.stroke_width = css::resolve_px(*length, a.style.font.size);
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.stroke_width = parent->stroke_width;
  }
}

template <css::CaretColor ComputedStyle::*Field>
void auto_or_color(Application& a) {
  if (const auto* color = a.value.get_if<css::Color>()) {
    a.style.*Field = css::CaretColor::of(*color);
  } else if (const std::string* text = a.keyword(); text && *text == "auto") {
    a.style.*Field = css::CaretColor{};
  }
}

void tap_highlight_color(Application& a) {
  if (const auto* color = a.value.get_if<css::Color>()) {
    a.style.webkit_tap_highlight_color = *color;
  } else if (const std::string* text = a.keyword(); text && *text == "auto") {
    a.style.webkit_tap_highlight_color.reset();
  }
}

void color_scheme(Application& a) {
  if (const std::string* text = a.keyword()) {
    a.style.color_scheme = *text == "light dark" ? css::ColorScheme::LightDark
                                                 : *text == "light-dark" ? css::ColorScheme::Normal
                                                                         : css_keyword_or(*text, css::ColorScheme::Normal);
  }
}

void forced_color_adjust(Application& a) {
  if (const std::string* text = a.keyword()) {
    a.style.forced_color_adjust = *text == "none" ? css::ForcedColorAdjust::None : css::ForcedColorAdjust::Auto;
  }
}

constexpr NamedApplier kAppliers[] = {
    {"color", color},
    {"background-color", paint_color<&S::background_color>},
    {"fill", paint_color<&S::fill>},
    {"stroke", paint_color<&S::stroke>},
    {"stroke-width", stroke_width},
    {"caret-color", auto_or_color<&S::caret_color>},
    {"accent-color", auto_or_color<&S::accent_color>},
    {"-webkit-tap-highlight-color", tap_highlight_color},
    {"color-scheme", color_scheme},
    {"forced-color-adjust", forced_color_adjust},
    {"print-color-adjust", keyword_field<&S::print_color_adjust>},
    {"dynamic-range-limit", text_field<&S::dynamic_range_limit, Sentinel::None>},
};

}  // namespace

std::span<const NamedApplier> color_appliers() { return kAppliers; }

}  // namespace morva::web
