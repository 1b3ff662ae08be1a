// The selector queries that page scripts make through the DOM bridge, and the font-face reader that canvas text
// and web-font loading share. The document's own reads (tree navigation, markup out, style-sheet views) are
// `ViewDocument` members.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-web/style/sheet/at_rules.h"

namespace morva::css {
struct SelectorList;
}  // namespace morva::css

namespace morva::web {

using NodeId = std::uint32_t;
class ViewDocument;

// The first element, in pre-order from `start` (itself included), that matches the selector text; nothing for a
// selector that does not parse.
[[nodiscard]] std::optional<NodeId> query_selector(const ViewDocument& document, NodeId start,
                                                   std::string_view selectors);
// Every such element in pre-order; empty for a selector that does not parse.
[[nodiscard]] std::vector<NodeId> query_selector_all(const ViewDocument& document, NodeId start,
                                                     std::string_view selectors);
// Whether the node is a live element that the list matches; detached nodes never match.
[[nodiscard]] bool element_matches(const ViewDocument& document, NodeId id, const css::SelectorList& selectors);

// The @font-face records of a CSS text, read with no media condition in force; its other rules are dropped.
[[nodiscard]] std::vector<FontFaceSpec> font_faces_from_css(std::string_view css);

}  // namespace morva::web
