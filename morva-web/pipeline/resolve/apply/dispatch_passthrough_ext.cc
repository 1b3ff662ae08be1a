/*
 * Writes one parsed property value into a ComputedStyle by looking its name up in a table of small
 * handlers. A handler receives an Application, which bundles the style with the value, the font
 * size and the viewport; it tests for the kinds of value it understands, and a kind it does not
 * test for leaves the style as it was. What an unrecognised keyword does differs by property: some
 * handlers store a fixed fallback, others keep the current field. apply_value tries the table
 * first, then apply_new_property, and reads the long name list only to choose between silence and
 * a warning. The list-style and object-fit functions at the end stand outside the table and take
 * the style and value directly.
 */
#include "morva-web/pipeline/resolve/apply/dispatch_passthrough_ext.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-css/content/content.h"
#include "morva-css/values/resolve_px.h"
#include "morva-web/pipeline/resolve/apply/application.h"
#include "morva-web/pipeline/resolve/apply/font_shorthand.h"
#include "morva-web/pipeline/resolve/apply_new/new_properties.h"
#include "morva-web/pipeline/support/numbers.h"
#include "morva-web/pipeline/support/properties/value_parse.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {

// clang-format off
const std::array<std::string_view, 400> kHandledProperties{
    "display", "-webkit-box-orient", "-webkit-line-clamp", "line-clamp", "-webkit-font-smoothing",
    "-moz-osx-font-smoothing", "-webkit-tap-highlight-color", "box-sizing", "visibility", "opacity", "position",
    "top", "right", "bottom", "left", "z-index", "float", "clear", "width", "height", "min-width", "max-width",
    "min-height", "max-height", "aspect-ratio", "margin", "margin-top", "margin-right", "margin-bottom",
    "margin-left", "padding", "padding-top", "padding-right", "padding-bottom", "padding-left", "border",
    "border-top", "border-right", "border-bottom", "border-left", "border-width", "border-style", "border-color",
    "border-top-width", "border-right-width", "border-bottom-width", "border-left-width", "border-top-style",
    "border-right-style", "border-bottom-style", "border-left-style", "border-top-color", "border-right-color",
    "border-bottom-color", "border-left-color", "border-radius", "border-top-left-radius", "border-top-right-radius",
    "border-bottom-left-radius", "border-bottom-right-radius", "border-collapse", "border-spacing", "background",
    "background-color", "background-image", "background-size", "background-position", "background-repeat",
    "background-clip", "-webkit-background-clip", "background-origin", "background-attachment",
    "background-blend-mode", "color", "font", "font-family", "font-size", "font-weight", "font-style",
    "font-stretch", "font-variant", "font-kerning", "font-size-adjust", "font-feature-settings",
    "font-variation-settings", "text-align", "text-decoration", "-webkit-text-decoration", "text-decoration-line",
    "text-decoration-color", "text-decoration-style", "text-transform", "white-space", "letter-spacing",
    "word-spacing", "text-indent", "text-overflow", "word-break", "overflow-wrap", "word-wrap", "hyphens",
    "tab-size", "-moz-tab-size", "text-underline-position", "text-underline-offset", "text-rendering",
    "text-size-adjust", "-webkit-text-size-adjust", "line-height", "vertical-align", "text-shadow", "direction",
    "writing-mode", "unicode-bidi", "flex-direction", "flex-wrap", "justify-content", "align-items", "align-content",
    "gap", "row-gap", "column-gap", "flex", "flex-grow", "flex-shrink", "flex-basis", "align-self", "order",
    "justify-self", "justify-items", "grid-template", "grid-template-columns", "grid-template-rows",
    "grid-template-areas", "grid-auto-columns", "grid-auto-rows", "grid-auto-flow", "grid-column-start",
    "grid-column-end", "grid-row-start", "grid-row-end", "grid-column", "grid-row", "grid-area", "overflow",
    "overflow-x", "overflow-y", "resize", "box-shadow", "outline", "outline-width", "outline-style", "outline-color",
    "outline-offset", "filter", "backdrop-filter", "-webkit-backdrop-filter", "mix-blend-mode", "isolation",
    "transform", "transform-origin", "transform-style", "perspective", "perspective-origin", "backface-visibility",
    "rotate", "scale", "translate", "transition", "transition-property", "transition-duration",
    "transition-timing-function", "transition-delay", "animation", "animation-name", "animation-duration",
    "animation-timing-function", "animation-delay", "animation-iteration-count", "animation-direction",
    "animation-fill-mode", "animation-play-state", "will-change", "object-fit", "object-position", "image-rendering",
    "table-layout", "caption-side", "empty-cells", "list-style", "list-style-type", "list-style-position",
    "list-style-image", "cursor", "pointer-events", "user-select", "-webkit-user-select", "touch-action",
    "caret-color", "content", "column-count", "column-width", "column-rule-width", "column-rule-style",
    "column-rule-color", "column-span", "scroll-behavior", "overscroll-behavior", "scroll-margin", "scroll-padding",
    "scrollbar-width", "scrollbar-color", "break-before", "break-after", "break-inside", "orphans", "widows",
    "contain", "container-type", "container-name", "clip-path", "appearance", "-webkit-appearance",
    "-moz-appearance", "accent-color", "color-scheme", "forced-color-adjust", "text-emphasis-style",
    "text-emphasis-color", "text-emphasis-position", "block-size", "inline-size", "min-block-size",
    "min-inline-size", "max-block-size", "max-inline-size", "margin-block-start", "margin-block-end",
    "margin-inline-start", "margin-inline-end", "padding-block-start", "padding-block-end", "padding-inline-start",
    "padding-inline-end", "border-block-start-width", "border-block-end-width", "border-inline-start-width",
    "border-inline-end-width", "border-block-start-style", "border-block-end-style", "border-inline-start-style",
    "border-inline-end-style", "border-block-start-color", "border-block-end-color", "border-inline-start-color",
    "border-inline-end-color", "inset-block-start", "inset-block-end", "inset-inline-start", "inset-inline-end",
    "border-image-source", "border-image-slice", "border-image-width", "border-image-outset", "border-image-repeat",
    "border-start-start-radius", "border-start-end-radius", "border-end-start-radius", "border-end-end-radius",
    "font-optical-sizing", "font-synthesis-weight", "font-synthesis-style", "font-synthesis-small-caps",
    "font-variant-caps", "font-variant-ligatures", "font-variant-numeric", "font-variant-position",
    "font-variant-east-asian", "font-variant-alternates", "font-variant-emoji", "font-language-override",
    "font-palette", "mask-image", "mask-size", "mask-position", "mask-repeat", "-webkit-mask-repeat", "mask-origin",
    "mask-clip", "-webkit-mask-clip", "mask-composite", "mask-mode", "mask-type", "text-wrap-mode",
    "text-wrap-style", "white-space-collapse", "text-decoration-skip-ink", "text-align-last", "text-autospace",
    "text-box-edge", "text-box-trim", "text-spacing-trim", "overflow-anchor", "overflow-clip-margin",
    "overflow-block", "overflow-inline", "offset-path", "offset-distance", "offset-rotate", "offset-anchor",
    "offset-position", "scroll-margin-block-start", "scroll-margin-block-end", "scroll-margin-inline-start",
    "scroll-margin-inline-end", "scroll-padding-block-start", "scroll-padding-block-end",
    "scroll-padding-inline-start", "scroll-padding-inline-end", "scroll-timeline-axis", "scroll-timeline-name",
    "scroll-initial-target", "scroll-marker-group", "scroll-target-group", "contain-intrinsic-width",
    "contain-intrinsic-height", "contain-intrinsic-inline-size", "contain-intrinsic-block-size",
    "contain-intrinsic-size", "corner-top-left-shape", "corner-top-right-shape", "corner-bottom-left-shape",
    "corner-bottom-right-shape", "corner-start-start-shape", "corner-start-end-shape", "corner-end-start-shape",
    "corner-end-end-shape", "view-transition-name", "view-transition-class", "view-transition-group",
    "view-timeline-axis", "view-timeline-inset", "view-timeline-name", "position-anchor", "position-area",
    "position-try-fallbacks", "position-try-order", "position-visibility", "overscroll-behavior-block",
    "overscroll-behavior-inline", "anchor-name", "anchor-scope", "animation-composition", "animation-range-start",
    "animation-range-end", "animation-timeline", "app-region", "baseline-source", "box-decoration-break",
    "caret-animation", "clip", "dynamic-range-limit", "field-sizing", "hyphenate-character", "hyphenate-limit-chars",
    "image-orientation", "initial-letter", "interactivity", "interest-delay-start", "interest-delay-end",
    "interpolate-size", "line-break", "math-depth", "math-shift", "math-style", "object-view-box", "overlay",
    "print-color-adjust", "reading-flow", "reading-order", "ruby-align", "ruby-position", "scrollbar-gutter",
    "shape-image-threshold", "shape-margin", "shape-outside", "speak", "timeline-scope", "transition-behavior",
    "zoom", "scroll-margin-top", "scroll-margin-right", "scroll-margin-bottom", "scroll-margin-left",
    "scroll-padding-top", "scroll-padding-right", "scroll-padding-bottom", "scroll-padding-left",
    "overscroll-behavior-x", "overscroll-behavior-y",
};
// clang-format on

namespace {

using css::ComputedStyle;
using Kind = PropertyValue::Kind;

// A Length in px (a zero length is 0), or nothing for any other value.
std::optional<float> converted_px(const Application& p) {
  // Keywords and plain numbers end here, so a caller can go on to test the same value for a word
  // such as "none" or "auto".
  const auto* length = p.value.get_if<css::Length>();
  if (!length) return std::nullopt;
  const css::Length px = convert_length_unit(*length, p.font_size, p.viewport);
  // Zero is the one unit checked after the conversion, and its stored value is not read. The
  // number of any other result is taken as px.
  return px.unit == css::LengthUnit::Zero ? 0.0f : px.value;
}

// The whole shorthand arrives as a single keyword text and is split up by apply_font_shorthand,
// which gets the viewport as two separate numbers. The current font size is not passed on.
void font(Application& p) {
  if (const std::string* text = p.keyword()) apply_font_shorthand(p.style, *text, p.viewport.width, p.viewport.height);
}

// An integer can arrive as keyword text or as a Number, so both are read. The kind of value picks
// the branch: a text that does not parse as an integer leaves order alone.
void order(Application& p) {
  if (const std::string* text = p.keyword()) {
    if (const auto order = parse_i32(*text)) p.style.order = *order;
  } else if (const auto* number = p.value.get_if<PropertyValue::Number>()) {
    p.style.order = float_to_i32(number->value);
  }
}

// widows and orphans: at least one line.
template <std::uint32_t ComputedStyle::*Field>
void line_count(Application& p) {
  // Stays empty for a value that is neither text nor a number and for text that does not parse;
  // the field then keeps what it had.
  std::optional<std::uint32_t> count;
  if (const std::string* text = p.keyword()) {
    count = parse_u32(*text);
  } else if (const auto* number = p.value.get_if<PropertyValue::Number>()) {
    count = float_to_count(number->value);
  }
  // The clamp turns a count of 0 into 1, while 3 stays 3. Code that reads widows or orphans can
  // rely on at least 1 for whatever is written here.
  if (count) p.style.*Field = std::max<std::uint32_t>(*count, 1);
}

void cursor(Application& p) {
  if (const std::string* text = p.keyword()) {
    // "none" has a variant of its own but is not a cursor this engine shows.
    p.style.cursor = *text == "none" ? css::CursorKind::Auto : css_keyword_or(*text, css::CursorKind::Auto);
  }
}

void resize(Application& p) { keyword_or(p, p.style.resize, css::Resize::None); }

void content(Application& p) {
  if (const std::string* text = p.keyword()) p.style.content = css::parse_content_value(*text);
}

void hyphens(Application& p) { keyword_or(p, p.style.text.hyphens, css::Hyphens::Auto); }

void contain(Application& p) {
  if (const std::string* text = p.keyword()) {
    // Style containment is not supported: "style" counts as no containment.
    p.style.contain = *text == "style" ? css::Contain::None : css_keyword_or(*text, css::Contain::None);
  }
}

// overflow-wrap and word-break go through keyword_only, which is given no fallback value, unlike
// the keyword_or handlers around them, which name one.
void overflow_wrap(Application& p) { keyword_only(p, p.style.text.overflow_wrap); }
void word_break(Application& p) { keyword_only(p, p.style.text.word_break); }
void direction(Application& p) { keyword_or(p, p.style.direction, css::Direction::Ltr); }
void isolation(Application& p) { keyword_or(p, p.style.isolation, css::Isolation::Auto); }

// There are three outcomes: a value that is not keyword text leaves the field, a text that is not
// a readable inset() clears it, and a readable inset() replaces it. Clearing matters because an
// earlier declaration may already have set a shape.
void clip_path(Application& p) {
  const std::string* text = p.keyword();
  if (!text) return;
  const std::string_view trimmed = trim_white_space(*text);
  // "inset(" is 6 characters, so with the closing parenthesis the shortest accepted text has 7.
  // That keeps the size - 7 below from wrapping around, as it is unsigned.
  if (trimmed.size() <= 6 || !trimmed.starts_with("inset(") || !trimmed.ends_with(')')) {
    p.style.clip_path.reset();
    return;
  }
  // Drops the 6 leading characters and the final parenthesis: "inset(10px 5%)" has 14 characters,
  // so 7 are taken from index 6, giving "10px 5%".
  std::string_view inner = trimmed.substr(6, trimmed.size() - 7);
  // Only the offsets are kept, so the part from " round " on is cut before the sides are parsed:
  // "10px round 4px" becomes "10px". The search includes the spaces on both sides of the word.
  if (const std::size_t round = inner.find(" round "); round != std::string_view::npos) inner = inner.substr(0, round);
  const auto sides = parse_four_sides(trim_white_space(inner));
  if (!sides) {
    p.style.clip_path.reset();
    return;
  }
  // A token holds either a Length, passed on in its own unit without conversion to px, or a float
  // taken as a percentage. std::get throws if the variant holds anything else, so a further
  // alternative in LengthToken would need a branch here.
  const auto side = [](const LengthToken& token) {
    if (const auto* length = std::get_if<css::Length>(&token.value)) return css::LengthPercentage::from_length(*length);
    return css::LengthPercentage::percent(std::get<float>(token.value));
  };
  css::ClipPath clip;
  clip.kind = css::ClipPath::Kind::Inset;
  // The initialiser is positional, in the CSS order top, right, bottom, left. Reordering either
  // side would swap offsets without a compile error.
  clip.inset = {side(sides->top), side(sides->right), side(sides->bottom), side(sides->left)};
  p.style.clip_path = std::move(clip);
}

// Reduces the many CSS keywords to two states. "auto", "button" and "textfield" give Auto; every
// other text, "none" included, gives None.
void appearance(Application& p) {
  if (const std::string* text = p.keyword()) {
    const bool automatic = *text == "auto" || *text == "button" || *text == "textfield";
    p.style.appearance = automatic ? css::Appearance::Auto : css::Appearance::None;
  }
}

void user_select(Application& p) { keyword_or(p, p.style.user_select, css::UserSelect::Auto); }

// The length is tried first and the word second. "none" empties the field, whereas a zero length
// stores 0, so the two remain distinguishable to readers of the style. Other words change nothing.
void perspective(Application& p) {
  if (const auto px = converted_px(p)) {
    p.style.perspective = *px;
  } else if (const std::string* text = p.keyword(); text && *text == "none") {
    p.style.perspective.reset();
  }
}

// Serves caret-color and accent-color, whose fields share the CaretColor type. "auto" is stored as
// a default-constructed CaretColor, so that default must go on meaning auto. Any other keyword
// leaves the field.
template <css::CaretColor ComputedStyle::*Field>
void auto_or_color(Application& p) {
  if (const auto* color = p.value.get_if<css::Color>()) {
    p.style.*Field = css::CaretColor::of(*color);
  } else if (const std::string* text = p.keyword(); text && *text == "auto") {
    p.style.*Field = css::CaretColor{};
  }
}

// Takes the same cases as auto_or_color, but this field holds a plain colour or nothing, so "auto"
// empties it instead of storing a CaretColor.
void tap_highlight_color(Application& p) {
  if (const auto* color = p.value.get_if<css::Color>()) {
    p.style.webkit_tap_highlight_color = *color;
  } else if (const std::string* text = p.keyword(); text && *text == "auto") {
    p.style.webkit_tap_highlight_color.reset();
  }
}

// Builds a fresh WillChange and moves it in at the end, so names from an earlier declaration are
// replaced, not added to. For "auto" the default-constructed object is stored with no names.
void will_change(Application& p) {
  const std::string* text = p.keyword();
  if (!text) return;
  css::WillChange will_change;
  if (*text != "auto") {
    will_change.kind = css::WillChange::Kind::Properties;
    std::string_view rest = *text;
    for (;;) {
      // For "transform, opacity" the comma is at index 9: "transform" is added, 10 characters are
      // removed, and the remaining " opacity" is trimmed and added in the next round.
      const std::size_t comma = rest.find(',');
      // When no comma is left, comma is npos and substr(0, npos) yields the whole rest. The last
      // name is therefore added by this same line, and the exit test has to come after it.
      will_change.properties.emplace_back(trim_white_space(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  p.style.will_change = std::move(will_change);
}

void column_span(Application& p) { keyword_or(p, p.style.column_span, css::ColumnSpan::None); }

// One handler covers break-before, break-after and break-inside, since all three fields have the
// BreakBetween type. The field is a template argument, so every instance is a plain function that
// fits the table.
template <css::BreakBetween ComputedStyle::*Field>
void break_between(Application& p) {
  keyword_or(p, p.style.*Field, css::BreakBetween::Auto);
}

void caption_side(Application& p) { keyword_or(p, p.style.caption_side, css::CaptionSide::Top); }
void table_layout(Application& p) { keyword_or(p, p.style.table_layout, css::TableLayout::Auto); }
void writing_mode(Application& p) { keyword_or(p, p.style.writing_mode, css::WritingMode::HorizontalTb); }
void unicode_bidi(Application& p) { keyword_or(p, p.style.unicode_bidi, css::UnicodeBidi::Normal); }

// Tries the multi-word phrases first, then a single keyword, and ends with Auto for text that is
// neither. A value that is not keyword text returns early and keeps the field.
void touch_action(Application& p) {
  using T = css::TouchAction;
  const std::string* text = p.keyword();
  if (!text) return;
  static constexpr std::pair<std::string_view, T> kPhrases[] = {
      {"pan-x pan-y", T::PanXPanY},
      {"pan-x pinch-zoom", T::PanXPinchZoom},
      {"pan-y pinch-zoom", T::PanYPinchZoom},
      {"pan-x pan-y pinch-zoom", T::PanXPanYPinchZoom},
  };
  // The comparison is on the whole text, so a phrase matches only with the word order and spacing
  // of its row. Text matching no row goes on to the single-word lookup.
  for (const auto& [phrase, variant] : kPhrases) {
    if (*text == phrase) {
      p.style.touch_action = variant;
      return;
    }
  }
  // Single words only: the phrases' own names ("pan-x-pan-y") are no CSS keyword.
  const auto word = css_keyword<T>(*text);
  // The test of word comes first because the comparisons after it dereference the optional. A new
  // combined TouchAction value needs both a row in kPhrases and an exclusion here.
  const bool single = word && *word != T::PanXPanY && *word != T::PanXPinchZoom && *word != T::PanYPinchZoom &&
                      *word != T::PanXPanYPinchZoom;
  p.style.touch_action = single ? *word : T::Auto;
}

// "auto" empties the count, which is how the style tells automatic columns from a fixed number.
// Other text must parse as an unsigned integer, or the field stays as it is.
void column_count(Application& p) {
  if (const std::string* text = p.keyword()) {
    if (*text == "auto") {
      p.style.column_count.reset();
    } else if (const auto count = parse_u32(*text)) {
      p.style.column_count = *count;
    }
  } else if (const auto* number = p.value.get_if<PropertyValue::Number>()) {
    p.style.column_count = float_to_count(number->value);
  }
}

// Works like perspective, with "auto" as the word that empties the field. A zero length is stored
// as 0 and so is not the same as "auto".
void column_width(Application& p) {
  if (const auto px = converted_px(p)) {
    p.style.column_width = *px;
  } else if (const std::string* text = p.keyword(); text && *text == "auto") {
    p.style.column_width.reset();
  }
}

void color_scheme(Application& p) {
  if (const std::string* text = p.keyword()) {
    // The two-word value "light dark" is matched by hand because it is not a single keyword.
    // "light-dark" is the hyphenated form of the enumerator's name and no value of this property,
    // so it is sent to Normal before the general lookup sees it.
    p.style.color_scheme = *text == "light dark" ? css::ColorScheme::LightDark
                                                 : *text == "light-dark" ? css::ColorScheme::Normal
                                                                         : css_keyword_or(*text, css::ColorScheme::Normal);
  }
}

// Used for outline-width and outline-offset. Only a Length is accepted; a keyword or a plain
// number leaves the field.
template <float ComputedStyle::*Field>
void converted_length(Application& p) {
  if (const auto px = converted_px(p)) p.style.*Field = *px;
}

// outline-style and column-rule-style: "hidden" is no line.
template <css::BorderStyle ComputedStyle::*Field>
void line_style(Application& p) {
  if (const std::string* text = p.keyword()) {
    p.style.*Field = *text == "hidden" ? css::BorderStyle::None : css_keyword_or(*text, css::BorderStyle::None);
  }
}

// Shared by the outline, column-rule and text-emphasis colours. The value must already hold a
// parsed Color, as no keyword text is looked at here.
template <css::Color ComputedStyle::*Field>
void color_only(Application& p) {
  if (const auto* color = p.value.get_if<css::Color>()) p.style.*Field = *color;
}

// Gets its px from Application's own length_in_px, not from converted_px as outline-width does. A
// change to one conversion does not reach the other property.
void column_rule_width(Application& p) {
  if (const auto* length = p.value.get_if<css::Length>()) {
    p.style.column_rule_width = p.length_in_px(*length);
  }
}

void vertical_align(Application& p) {
  using V = css::VerticalAlign;
  if (const auto* length = p.value.get_if<css::Length>()) {
    // Lengths are stored as px, resolved against the font size passed in with the declaration. The
    // viewport is not part of this conversion.
    p.style.vertical_align = V::length_px(css::resolve_px(*length, p.font_size));
  } else if (const std::string* text = p.keyword()) {
    const auto kind = css_keyword<V::Kind>(*text);
    // Kind::Length marks a numeric offset and is no CSS keyword, so it is refused even if the
    // lookup yields it; otherwise a bare word could store an offset of 0. Unknown words leave the
    // field, and the 0 just fills the number that goes with the kind.
    if (kind && *kind != V::Kind::Length) p.style.vertical_align = V{*kind, 0};
  }
}

// Only "none" turns pointer events off. Every other text, including the SVG-specific keywords such
// as "stroke", becomes Auto.
void pointer_events(Application& p) {
  if (const std::string* text = p.keyword()) {
    p.style.pointer_events = *text == "none" ? css::PointerEvents::None : css::PointerEvents::Auto;
  }
}

void mix_blend_mode(Application& p) {
  using B = css::BlendMode;
  if (const std::string* text = p.keyword()) {
    // The CSS keyword "color" belongs to an enumerator called ColorBlend, so a lookup by name
    // would not pair them and it is mapped by hand.
    if (*text == "color") {
      p.style.mix_blend_mode = B::ColorBlend;
    } else {
      const auto mode = css_keyword<B>(*text);
      // The reverse case: if the lookup returns ColorBlend here, the text was not "color", so it
      // falls to Normal together with unknown words.
      p.style.mix_blend_mode = mode && *mode != B::ColorBlend ? *mode : B::Normal;
    }
  }
}

void container_type(Application& p) { keyword_or(p, p.style.container_type, css::ContainerType::Normal); }

// The text is stored whole and not split at spaces. "none" empties the field, so a container is
// never named "none" through this handler.
void container_name(Application& p) {
  if (const std::string* text = p.keyword()) {
    if (*text == "none") {
      p.style.container_name.reset();
    } else {
      p.style.container_name = *text;
    }
  }
}

void image_rendering(Application& p) {
  using I = css::ImageRendering;
  if (const std::string* text = p.keyword()) {
    // "-webkit-optimize-contrast" is treated as another spelling of "crisp-edges". Any remaining
    // text, such as "smooth", gives Auto.
    p.style.image_rendering = *text == "pixelated"                                           ? I::Pixelated
                              : *text == "crisp-edges" || *text == "-webkit-optimize-contrast" ? I::CrispEdges
                                                                                               : I::Auto;
  }
}

void scroll_behavior(Application& p) { keyword_or(p, p.style.scroll_behavior, css::ScrollBehavior::Auto); }
void scrollbar_width(Application& p) { keyword_or(p, p.style.scrollbar_width, css::ScrollbarWidth::Auto); }
void backface_visibility(Application& p) {
  keyword_or(p, p.style.backface_visibility, css::BackfaceVisibility::Visible);
}

// overscroll-behavior reuses the overflow keywords: none and contain stop scroll chaining (hidden).
std::optional<css::OverflowKind> overscroll_kind(const Application& p) {
  // Nothing is returned for a value without keyword text, which lets both callers below leave the
  // style untouched. With text there is always a result: "contain" gives Hidden, "auto" gives
  // Auto.
  const std::string* text = p.keyword();
  if (!text) return std::nullopt;
  return *text == "none" || *text == "contain" ? css::OverflowKind::Hidden : css::OverflowKind::Auto;
}
// Writes both axes from one keyword, so it overrides whatever the -x and -y properties set before
// it; applied afterwards, they refine it again.
void overscroll_behavior(Application& p) {
  if (const auto kind = overscroll_kind(p)) p.style.overscroll_behavior = {*kind, *kind};
}
// The template argument picks the x or y member of Overflow2D, and the other axis keeps its value.
// After "contain" on both axes, overscroll-behavior-x: auto leaves y Hidden.
template <css::OverflowKind css::Overflow2D::*Axis>
void overscroll_axis(Application& p) {
  if (const auto kind = overscroll_kind(p)) p.style.overscroll_behavior.*Axis = *kind;
}

void forced_color_adjust(Application& p) {
  if (const std::string* text = p.keyword()) {
    p.style.forced_color_adjust = *text == "none" ? css::ForcedColorAdjust::None : css::ForcedColorAdjust::Auto;
  }
}

void text_emphasis_style(Application& p) {
  using F = css::TextEmphasisFill;
  const std::string* text = p.keyword();
  if (!text) return;
  // Each row gives the fill and the mark for one keyword. "filled" and "open" name no shape and
  // share the bullet U+2022; the shape words are filled, so "circle" gives Filled with U+25CF.
  static constexpr struct {
    std::string_view keyword;
    F fill;
    char32_t mark;
  } kStyles[] = {
      {"filled", F::Filled, U'\u2022'}, {"open", F::Open, U'\u2022'},     {"dot", F::Filled, U'.'},
      {"circle", F::Filled, U'\u25CF'}, {"sesame", F::Filled, U'\uFE45'}, {"triangle", F::Filled, U'\u25B2'},
  };
  // Starts from the default-constructed style, which is what gets stored when no row matches,
  // "none" included. Storing it regardless lets such a keyword undo an emphasis set earlier.
  css::TextEmphasisStyle style;
  // The keywords in the table are distinct, so at most one row matches and the loop needs no early
  // exit.
  for (const auto& row : kStyles) {
    if (*text == row.keyword) style = css::TextEmphasisStyle{row.fill, row.mark};
  }
  p.style.text_emphasis_style = style;
}

void text_emphasis_position(Application& p) {
  keyword_or(p, p.style.text_emphasis_position, css::TextEmphasisPosition::Over);
}

// The keywords are spelled out one by one, and unlisted text gives Auto. Grayscale is part of the
// same enum but belongs to the -moz- property, so it cannot be set from here.
void webkit_font_smoothing(Application& p) {
  using S = css::FontSmoothing;
  if (const std::string* text = p.keyword()) {
    p.style.webkit_font_smoothing = *text == "none"                   ? S::None
                                    : *text == "antialiased"          ? S::Antialiased
                                    : *text == "subpixel-antialiased" ? S::SubpixelAntialiased
                                                                      : S::Auto;
  }
}

// Shares the FontSmoothing enum with the -webkit- property but writes a field of its own. Only
// "grayscale" and Auto can result.
void moz_osx_font_smoothing(Application& p) {
  if (const std::string* text = p.keyword()) {
    p.style.moz_osx_font_smoothing = *text == "grayscale" ? css::FontSmoothing::Grayscale : css::FontSmoothing::Auto;
  }
}

// Accepted and left without effect: the engine keeps no field for them.
void no_effect(Application&) {}

// The table maps a property name to its handler; prefixed and legacy names such as "word-wrap"
// point at the same function as the standard one. An entry here takes precedence over
// apply_new_property. Handlers return nothing, so a value that one ignores is not reported to the
// caller.
const ApplyTable& handlers() {
  // Built on the first call and reused after that. Initialisation of a function-local static is
  // thread-safe in C++, and the table is const from then on.
  static const ApplyTable table{
      {"font", font},
      {"order", order},
      {"widows", line_count<&ComputedStyle::widows>},
      {"orphans", line_count<&ComputedStyle::orphans>},
      {"cursor", cursor},
      {"resize", resize},
      {"content", content},
      {"hyphens", hyphens},
      {"contain", contain},
      {"overflow-wrap", overflow_wrap},
      {"word-wrap", overflow_wrap},
      {"word-break", word_break},
      {"direction", direction},
      {"isolation", isolation},
      {"clip-path", clip_path},
      {"appearance", appearance},
      {"-webkit-appearance", appearance},
      {"-moz-appearance", appearance},
      {"user-select", user_select},
      {"-webkit-user-select", user_select},
      {"perspective", perspective},
      {"caret-color", auto_or_color<&ComputedStyle::caret_color>},
      {"accent-color", auto_or_color<&ComputedStyle::accent_color>},
      {"-webkit-tap-highlight-color", tap_highlight_color},
      {"will-change", will_change},
      {"column-span", column_span},
      {"break-before", break_between<&ComputedStyle::break_before>},
      {"break-after", break_between<&ComputedStyle::break_after>},
      {"break-inside", break_between<&ComputedStyle::break_inside>},
      {"caption-side", caption_side},
      {"table-layout", table_layout},
      {"writing-mode", writing_mode},
      {"unicode-bidi", unicode_bidi},
      {"touch-action", touch_action},
      {"column-count", column_count},
      {"column-width", column_width},
      {"color-scheme", color_scheme},
      {"outline-width", converted_length<&ComputedStyle::outline_width>},
      {"outline-offset", converted_length<&ComputedStyle::outline_offset>},
      {"outline-style", line_style<&ComputedStyle::outline_style>},
      {"column-rule-style", line_style<&ComputedStyle::column_rule_style>},
      {"outline-color", color_only<&ComputedStyle::outline_color>},
      {"column-rule-color", color_only<&ComputedStyle::column_rule_color>},
      {"text-emphasis-color", color_only<&ComputedStyle::text_emphasis_color>},
      {"column-rule-width", column_rule_width},
      {"vertical-align", vertical_align},
      {"pointer-events", pointer_events},
      {"mix-blend-mode", mix_blend_mode},
      {"container-type", container_type},
      {"container-name", container_name},
      {"image-rendering", image_rendering},
      {"scroll-behavior", scroll_behavior},
      {"scrollbar-width", scrollbar_width},
      {"backface-visibility", backface_visibility},
      {"overscroll-behavior", overscroll_behavior},
      {"overscroll-behavior-x", overscroll_axis<&css::Overflow2D::x>},
      {"overscroll-behavior-y", overscroll_axis<&css::Overflow2D::y>},
      {"forced-color-adjust", forced_color_adjust},
      {"text-emphasis-style", text_emphasis_style},
      {"text-emphasis-position", text_emphasis_position},
      {"-webkit-font-smoothing", webkit_font_smoothing},
      {"-moz-osx-font-smoothing", moz_osx_font_smoothing},
      // The physical scroll margins and paddings and scrollbar-color are accepted without effect.
      {"scroll-margin", no_effect},
      {"scroll-padding", no_effect},
      {"scrollbar-color", no_effect},
      {"scroll-margin-top", no_effect},
      {"scroll-margin-right", no_effect},
      {"scroll-margin-bottom", no_effect},
      {"scroll-margin-left", no_effect},
      {"scroll-padding-top", no_effect},
      {"scroll-padding-right", no_effect},
      {"scroll-padding-bottom", no_effect},
      {"scroll-padding-left", no_effect},
  };
  return table;
}

// A linear scan through 400 names, acceptable because it runs only for names that both appliers
// declined. When adding a name, raise the size in the header and in the definition together:
// surplus names do not compile, while too few leave empty entries at the end of the array.
bool is_handled_property(std::string_view name) {
  return std::find(kHandledProperties.begin(), kHandledProperties.end(), name) != kHandledProperties.end();
}

}  // namespace

// Each step runs only if the one before did not take the name, so the order decides which applier
// wins when both know it.
void apply_value(css::ComputedStyle& style, std::string_view name, const PropertyValue& value, float font_size,
                 Viewport viewport) {
  // The nullptr takes the place of the parent style. A handler added to this table must therefore
  // not read a parent through its Application.
  if (apply_from(handlers(), name, Application{style, value, nullptr, font_size, viewport})) return;
  if (apply_new_property(style, name, value, font_size, viewport)) return;
  // A listed name that no applier took is dropped silently: the engine accepts it but has nothing
  // to store for it on this path.
  if (is_handled_property(name)) return;
  spdlog::logger& log = base::logger(kPassthroughLogger);
  // Checked first so that the quoted name is not built when warnings are switched off. Quoting
  // keeps odd characters in a property name visible in the log line.
  if (log.should_log(spdlog::level::warn)) {
    log.warn("unknown CSS property in apply_value — not in HANDLED_PROPERTIES property={}", base::debug_quoted(name));
  }
}

void apply_list_style_type(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (!keyword) return;
  const std::string_view text = keyword->text;
  using L = css::ListStyleType;
  // CSS defines "lower-latin" and "upper-latin" as synonyms of the alpha styles. They are folded
  // into those values here, so code reading the style has one value to handle for each pair.
  if (text == "lower-latin") {
    style.list_style_type = L::LowerAlpha;
  } else if (text == "upper-latin") {
    style.list_style_type = L::UpperAlpha;
  } else if (const auto type = css_keyword<L>(text)) {
    style.list_style_type = *type;
  }
}

void apply_list_style_position(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (!keyword) return;
  if (const auto position = css_keyword<css::ListStylePosition>(keyword->text)) style.list_style_position = *position;
}

// Sorts the words by content and not by position, so "square inside" and "inside square" give the
// same result. If two words name a type, the later one wins.
void apply_list_style(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (!keyword) return;
  // Splitting only at top-level white space keeps a function such as url(...) with spaces inside
  // it as one word, so its parts are not mistaken for keywords.
  for (const std::string_view word : split_top_level_whitespace(keyword->text)) {
    // Every word is wrapped as a Keyword value of its own so that the two longhand appliers can be
    // reused with their rules, including the latin synonyms.
    const PropertyValue token{PropertyValue::Keyword{std::string(word)}};
    if (word == "inside" || word == "outside") {
      apply_list_style_position(style, token);
    } else {
      // Everything except the two position words lands here. An image reference matches no list
      // style type, so it passes through without changing the field.
      apply_list_style_type(style, token);
    }
  }
}

void apply_object_fit(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (!keyword) return;
  // An unknown keyword yields no value and object_fit keeps its previous setting; there is no
  // fallback as in the keyword_or handlers.
  if (const auto fit = css_keyword<css::ObjectFit>(keyword->text)) style.object_fit = *fit;
}

}  // namespace morva::web
