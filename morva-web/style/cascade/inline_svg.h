// Inline svg markup: an `svg` element written in the page is drawn from text, rebuilt from its subtree when
// the subtree changes and then given the element's computed style (the SVG renderer sees only the markup).
// The document operations below, and the text helpers they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "morva-css/values/color.h"
#include "morva-web/style/values/var_resolve.h"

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

using NodeId = std::uint32_t;
class ViewDocument;

// A live `svg` element that holds markup, or has no "src" (an svg with a src is an image reference).
[[nodiscard]] bool is_inline_svg(const ViewDocument& document, NodeId id);
// Rebuilds a live svg's markup from its subtree and applies its computed style to it.
bool refresh_inline_svg(ViewDocument& document, NodeId id);
void refresh_inline_svgs_in_subtree(ViewDocument& document, NodeId id);
// Refreshes the nearest inline svg at or above the node.
void refresh_enclosing_inline_svg(ViewDocument& document, NodeId id);
// Appends the markup of a node's subtree (live or detached nodes).
void write_svg_markup(const ViewDocument& document, NodeId id, std::string& out);
// Makes `currentColor`, colour `var()` references and the inherited font literal in a live svg's markup.
void serialize_inline_svg(ViewDocument& document, NodeId id, css::Color color,
                          const CustomPropertyMap& custom_properties);

}  // namespace morva::web
