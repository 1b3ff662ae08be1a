// The selector queries that page scripts make through the DOM bridge, over the live tree and the detached arena
// alike, and the font-face reader that canvas text and web-font loading share. The document's own reads (tree
// navigation, markup out, style-sheet views) are `ViewDocument` members.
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

// What a script's query matches under besides the tree: the element :scope names (the root without one) and
// the page's focus, for :focus, :focus-visible and :focus-within.
struct QueryState {
  std::optional<NodeId> scope;
  std::optional<NodeId> focused;
  bool focus_visible = false;
};

// The first element, in pre-order from `start` (itself included), that matches the selector text; nothing for a
// selector that does not parse.
[[nodiscard]] std::optional<NodeId> query_selector(const ViewDocument& document, NodeId start,
                                                   std::string_view selectors);
// Every such element in pre-order; empty for a selector that does not parse.
[[nodiscard]] std::vector<NodeId> query_selector_all(const ViewDocument& document, NodeId start,
                                                     std::string_view selectors);
// The same over a list parsed once by the caller (a selector is parsed once per script call).
[[nodiscard]] std::optional<NodeId> query_selector(const ViewDocument& document, NodeId start,
                                                   const css::SelectorList& selectors, const QueryState& state = {});
// Appends the matches to `out`.
void query_selector_all(const ViewDocument& document, NodeId start, const css::SelectorList& selectors,
                        std::vector<NodeId>& out, const QueryState& state = {});
// The same over the descendants of `scope` in tree order, `scope` itself left out (an element's querySelector,
// where :scope is that element).
[[nodiscard]] std::optional<NodeId> query_descendant(const ViewDocument& document, NodeId scope,
                                                     const css::SelectorList& selectors, QueryState state = {});
void query_descendants(const ViewDocument& document, NodeId scope, const css::SelectorList& selectors,
                       std::vector<NodeId>& out, QueryState state = {});
// Whether the node is an element, live or detached, that the list matches (detached_matching.h).
[[nodiscard]] bool element_matches(const ViewDocument& document, NodeId id, const css::SelectorList& selectors,
                                   const QueryState& state = {});

// getElementsByClassName: the elements of the live tree, in tree order from the root, whose class list holds
// every one of the names (the text split at white space); nothing for a text without names.
[[nodiscard]] std::vector<NodeId> elements_by_class_names(const ViewDocument& document, std::string_view names);

// The @font-face records of a CSS text, read with no media condition in force; its other rules are dropped.
[[nodiscard]] std::vector<FontFaceSpec> font_faces_from_css(std::string_view css);

}  // namespace morva::web
