// The font family: size, weight, style and family, the `font` shorthand when it arrives as text, feature and
// variation settings, the variant and synthesis keywords, and font smoothing.
#include <optional>
#include <span>
#include <string>

#include "morva-web/style/apply/declaration.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/font_shorthand.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/style/values/value_parse.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using S = ComputedStyle;

// Relative sizes are measured against the parent's font size, since an em in font-size cannot
// refer to the size being computed. Without a parent, the font size carried by the application
// takes its place.
void font_size(Application& a) {
  apply_font_size(a.style, a.value, a.parent ? a.parent->font.size : a.font_size, a.viewport);
}

// A numeric value such as 600 is stored as it is. Otherwise the weight is copied when
// inherit_from() gives a style, and in the remaining cases it stays unchanged.
void font_weight(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    a.style.font.weight.value = number->value;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.font.weight = parent->font.weight;
  }
}

void font_style(Application& a) {
  // Inheritance is settled before the keyword text is looked at, because the lookup below falls
  // back to Normal for words it does not know.
  if (const ComputedStyle* parent = a.inherit_from()) {
    a.style.font.style = parent->font.style;
  } else if (const std::string* text = a.keyword()) {
    // "oblique 10deg" is another keyword: only the bare words count.
    a.style.font.style = css_keyword_or(*text, css::FontStyle::Normal);
  }
}

void font_family(Application& a) {
  if (const std::string* text = a.keyword()) {
    // The text is stored whole, so a comma-separated list stays a list. The font shorthand
    // differs: it keeps just the first family of its list.
    a.style.font.family = *text;
  } else if (const ComputedStyle* parent = a.inherit_from()) {
    // A parent without a family clears the one held here, so no stale name survives the
    // inheritance.
    inherit_font_family(a.style.font.family, parent->font.family);
  }
}

// The shorthand reaches this applier only as text that did not expand.
void font(Application& a) {
  // The size and line height in the text may use vw and vh, hence the two viewport dimensions. A
  // value without keyword text changes nothing.
  if (const std::string* text = a.keyword()) apply_font_shorthand(a.style, *text, a.viewport.width, a.viewport.height);
}

// Feature and variation settings follow the same rules, so the member to write is a template
// argument and the same member is read from the parent. A null parent pointer makes inherit clear
// the field.
template <std::optional<std::string> css::FontProperties::*Field>
void font_settings(Application& a) {
  apply_font_settings(a.style.font.*Field, a.value, a.parent ? &(a.parent->font.*Field) : nullptr);
}

// font-variant-numeric: the first word of the text that names a numeric variant, else normal.
void font_variant_numeric(Application& a) {
  const std::string* text = a.keyword();
  // Values that are not text return before the assignment at the end, so they do not reset the
  // field to Normal.
  if (!text) return;
  css::FontVariantNumeric numeric = css::FontVariantNumeric::Normal;
  for (const std::string_view word : split_top_level_whitespace(*text)) {
    const auto variant = css_keyword<css::FontVariantNumeric>(word);
    // The word normal does not end the search, so a variant written after it still counts. The
    // field holds a single value, which is why the loop stops at the first real variant: of two
    // known variant words, the second is dropped.
    if (variant && *variant != css::FontVariantNumeric::Normal) {
      numeric = *variant;
      break;
    }
  }
  // Text in which no word names a variant also reaches this line and resets the field to Normal.
  a.style.font_variant_numeric = numeric;
}

void webkit_font_smoothing(Application& a) {
  using F = css::FontSmoothing;
  if (const std::string* text = a.keyword()) {
    // Every other word, auto and unknown ones alike, sets Auto and so replaces an earlier choice;
    // a value that is not text leaves that choice standing.
    a.style.webkit_font_smoothing = *text == "none"                   ? F::None
                                    : *text == "antialiased"          ? F::Antialiased
                                    : *text == "subpixel-antialiased" ? F::SubpixelAntialiased
                                                                      : F::Auto;
  }
}

void moz_osx_font_smoothing(Application& a) {
  if (const std::string* text = a.keyword()) {
    // This property has its own field although it shares the enum with the WebKit one. Only
    // grayscale is recognised, so antialiased gives Auto here.
    a.style.moz_osx_font_smoothing = *text == "grayscale" ? css::FontSmoothing::Grayscale : css::FontSmoothing::Auto;
  }
}

// Longhands that need no rule of their own are bound directly to the shared keyword_field and
// text_field templates; the functions above cover those with special cases.
constexpr NamedApplier kAppliers[] = {
    {"font-size", font_size},
    {"font-weight", font_weight},
    {"font-style", font_style},
    {"font-family", font_family},
    {"font", font},
    {"font-feature-settings", font_settings<&css::FontProperties::feature_settings>},
    {"font-variation-settings", font_settings<&css::FontProperties::variation_settings>},
    {"font-variant-numeric", font_variant_numeric},
    {"font-variant-alternates", keyword_field<&S::font_variant_alternates>},
    {"font-variant-caps", keyword_field<&S::font_variant_caps>},
    {"font-variant-east-asian", keyword_field<&S::font_variant_east_asian>},
    {"font-variant-emoji", keyword_field<&S::font_variant_emoji>},
    {"font-variant-ligatures", keyword_field<&S::font_variant_ligatures>},
    {"font-variant-position", keyword_field<&S::font_variant_position>},
    {"font-optical-sizing", keyword_field<&S::font_optical_sizing>},
    {"font-synthesis-weight", keyword_field<&S::font_synthesis_weight>},
    {"font-synthesis-style", keyword_field<&S::font_synthesis_style>},
    {"font-synthesis-small-caps", keyword_field<&S::font_synthesis_small_caps>},
    {"font-palette", keyword_field<&S::font_palette>},
    {"font-language-override", text_field<&S::font_language_override, Sentinel::Normal>},
    {"-webkit-font-smoothing", webkit_font_smoothing},
    {"-moz-osx-font-smoothing", moz_osx_font_smoothing},
};

}  // namespace

// The span points into a constant table with static storage, so callers may keep it.
std::span<const NamedApplier> font_appliers() { return kAppliers; }

}  // namespace morva::web
