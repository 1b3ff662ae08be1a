// Generated content: the text nodes of ::before and ::after, and the style and text of list-item markers.
// A pseudo-element's nodes are text nodes of the live document carrying "data-morva-synthetic-pseudo" =
// "before" or "after"; a later run reuses an element's nodes of that pseudo-element, changing their text and
// style and adding or removing only the difference, so restyles neither pile up nodes nor use up ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-css/selectors/pseudo.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/sheet/style_sheet.h"
#include "morva-web/style/values/lengths.h"
#include "morva-web/style/values/var_resolve.h"

namespace morva::web {

inline constexpr std::string_view kSyntheticPseudoAttribute = "data-morva-synthetic-pseudo";

struct GeneratedPiece {
  enum class Kind : std::uint8_t { Text, Image };
  Kind kind = Kind::Text;
  std::string text;  // the text, or the image URL

  friend bool operator==(const GeneratedPiece&, const GeneratedPiece&) = default;
};

// The pieces of a content list: strings, attr() values (an empty text when the attribute is missing),
// images for url(), and the typographic double quotes for open-quote and close-quote; counters and the
// no-quote items give nothing.
[[nodiscard]] std::vector<GeneratedPiece> resolve_generated_content(
    const std::vector<css::ContentItem>& items, const std::vector<std::pair<std::string, std::string>>& attributes);

// The texts of the nodes that the pieces make: runs of text pieces joined, each image piece an empty node of
// its own; at least one node unless an image already made one.
[[nodiscard]] std::vector<std::string> generated_node_texts(const std::vector<GeneratedPiece>& pieces);

// Makes new nodes for the pieces, each with a copy of `style` and the attribute naming `pseudo_name`.
std::vector<NodeId> create_generated_content_nodes(const std::vector<GeneratedPiece>& pieces,
                                                   const css::ComputedStyle& style, std::string_view pseudo_name,
                                                   ViewDocument& document);

// The ids of the element's children generated for `pseudo_name` ("before" or "after"), in order.
[[nodiscard]] std::vector<NodeId> generated_children(const ViewDocument& document, NodeId element,
                                                     std::string_view pseudo_name);

// Whether a live node is generated content.
[[nodiscard]] bool is_generated_node(const ViewNode& node);

// Styles the element's ::before (`pseudo` Before) or ::after (After) and brings its generated children in
// line: the element's nodes for that pseudo-element are reused in order, missing ones created and surplus
// ones removed, and the final nodes stand before (Before) or after (After) every other child. Returns the
// final ids, empty when nothing is generated.
std::vector<NodeId> generate_pseudo_elements(const ViewDocElement& element, css::PseudoElement pseudo,
                                             const css::ComputedStyle& style, const CustomPropertyMap& custom,
                                             const StyleSheet& sheet, Viewport viewport, ViewDocument& document);
std::vector<NodeId> generate_pseudo_elements(const DomElement& element, NodeId element_id, css::PseudoElement pseudo,
                                             const css::ComputedStyle& style, const CustomPropertyMap& custom,
                                             const StyleSheet& sheet, Viewport viewport, ViewDocument& document);

// A list item's ::marker: its style and, when its content is a list, the texts of its text pieces joined.
struct MarkerStyle {
  css::ComputedStyle style;
  std::optional<std::string> text;
};
[[nodiscard]] std::optional<MarkerStyle> resolve_marker_style(const ViewDocElement& element,
                                                              const css::ComputedStyle& style,
                                                              const CustomPropertyMap& custom,
                                                              const StyleSheet& sheet, Viewport viewport);
[[nodiscard]] std::optional<MarkerStyle> resolve_marker_style(const DomElement& element,
                                                              const css::ComputedStyle& style,
                                                              const CustomPropertyMap& custom,
                                                              const StyleSheet& sheet, Viewport viewport);

}  // namespace morva::web
