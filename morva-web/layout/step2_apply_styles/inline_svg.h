// Inline svg markup: an `svg` element written in the page is drawn from text, rebuilt from its subtree when
// the subtree changes and then given the element's computed style (the SVG renderer sees only the markup).
// The document operations are `ViewDocument::refresh_inline_svg` and its neighbours; these are their text
// helpers.
#pragma once

#include <string>
#include <string_view>

#include "morva-css/values/color.h"

namespace morva::web {

// The SVG standard's default namespace.
inline constexpr std::string_view kSvgNamespaceUri = "http://www.w3.org/2000/svg";

// Whether the opening tag of the first "<svg" in `markup` declares `name` (see `root_tag_declares`).
[[nodiscard]] bool svg_root_declares(std::string_view markup, std::string_view name);
// Whether an opening-tag text declares `name`: ` name="`, ` name='` or `name:` (inside a style attribute).
[[nodiscard]] bool root_tag_declares(std::string_view tag_text, std::string_view name);

// "rgb(r, g, b)" for an opaque colour, else "rgba(r, g, b, a)" with the alpha as a fraction to three decimals.
[[nodiscard]] std::string svg_color_text(css::Color color);
// A font size in pixels as an attribute value: a whole number when within 0.001 of one, else up to three
// decimals without trailing zeros.
[[nodiscard]] std::string svg_font_size_text(float size);

// Appends markup text with '&', '<' and '>' written as character references.
void append_escaped_text(std::string& out, std::string_view text);
// Appends `value` with '"', '&', '<' and '>' written as character references.
void append_escaped_attribute_value(std::string& out, std::string_view value);

}  // namespace morva::web
