// The two elements the selector matcher runs over: `ViewDocElement` over the live document (restyles,
// interaction styling, script selector queries, the cascade's walk) and `DomElement` over a page's parse
// tree. Both carry an interaction state, so one selector can be tested for an element at rest and while it
// is hovered, focused or active; the engine's own pseudo-classes are decided here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-css/selectors/matcher.h"
#include "morva-web/dom/view_node.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/style/cascade/interaction_state.h"

namespace morva::web {

class ViewDocument;

// The nearest element among `siblings` after `self` (or before it), as `element_at` makes one from an id (nothing
// for an id that is not an element); nothing when `self` is not listed or no element lies that way.
template <class Element, class ElementAt>
[[nodiscard]] std::optional<Element> sibling_element_in(const std::vector<NodeId>& siblings, NodeId self, bool forward,
                                                        ElementAt&& element_at) {
  const auto at = std::ranges::find(siblings, self);
  if (at == siblings.end()) return std::nullopt;
  if (forward) {
    for (auto it = at + 1; it != siblings.end(); ++it) {
      if (std::optional<Element> element = element_at(*it)) return element;
    }
  } else {
    for (auto it = at; it != siblings.begin();) {
      --it;
      if (std::optional<Element> element = element_at(*it)) return element;
    }
  }
  return std::nullopt;
}

// An element of the live document. The flags of `state` belong to one element, the state node: navigation
// keeps `doc`, `state_node_id` and `state` and only moves `node_id`, so only the hover anchor reaches other
// elements. The document must not change while a match runs; every node a handle or a link names must be
// in its node map, else the program stops.
struct ViewDocElement {
  std::reference_wrapper<const ViewDocument> doc;
  NodeId node_id = 0;
  // The element whose interaction state the handle carries.
  std::optional<NodeId> state_node_id;
  InteractionState state;

  // A handle at rest: no state node, all flags clear.
  [[nodiscard]] static ViewDocElement at_rest(const ViewDocument& doc, NodeId node_id) {
    return ViewDocElement{doc, node_id, std::nullopt, {}};
  }

  [[nodiscard]] std::optional<ViewDocElement> parent_element() const;
  [[nodiscard]] std::optional<ViewDocElement> previous_sibling_element() const;
  [[nodiscard]] std::optional<ViewDocElement> next_sibling_element() const;
  [[nodiscard]] std::optional<ViewDocElement> first_child_element() const;
  [[nodiscard]] bool same_type(const ViewDocElement& other) const;
  [[nodiscard]] bool is_link() const;
  [[nodiscard]] bool local_name_is(std::string_view name) const;
  [[nodiscard]] bool has_id(std::string_view id) const;
  [[nodiscard]] bool has_class(std::string_view name) const;
  [[nodiscard]] bool attribute_matches(const css::AttributeSelector& selector) const;
  [[nodiscard]] bool is_empty() const;
  [[nodiscard]] bool is_root() const;
  [[nodiscard]] bool matches_pseudo_class(css::PseudoClass pseudo) const;
  [[nodiscard]] bool matches_pseudo_element(css::PseudoElement) const { return false; }
  [[nodiscard]] std::uint64_t identity() const { return node_id; }
  // Whether the element's "dir=auto" resolves to right to left from its text (HTML's rule).
  [[nodiscard]] bool auto_direction_is_rtl() const;

  // What the link and form pseudo-classes read (state_pseudo_classes.h).
  [[nodiscard]] std::string_view tag_name() const;
  [[nodiscard]] std::optional<std::string_view> attribute(std::string_view name) const;
  [[nodiscard]] std::optional<std::string_view> live_value() const;
  [[nodiscard]] std::optional<bool> live_checked() const;
  [[nodiscard]] bool text_children_empty() const;

 private:
  [[nodiscard]] const ViewNode& node() const;
  [[nodiscard]] std::optional<ViewDocElement> with_node(NodeId id) const;
  [[nodiscard]] std::optional<ViewDocElement> sibling_element(bool forward) const;
  [[nodiscard]] bool is_state_node() const { return state_node_id == node_id; }
  [[nodiscard]] bool matches_hover_anchor() const;
  [[nodiscard]] bool matches_focus_anchor() const;
  [[nodiscard]] bool is_anchor_or_ancestor(std::optional<NodeId> anchor) const;
};

// A parsed document with the node ids that building its live document gives each node, so that the tree's
// ids are the live ids. Borrows the parse.
class NumberedParsedTree {
 public:
  explicit NumberedParsedTree(const ParsedHtml& html);

  [[nodiscard]] ParsedNode document() const { return html_->document(); }
  // The id of a represented node (text, comment or element); nothing for the others.
  [[nodiscard]] std::optional<NodeId> id_of(ParsedNode node) const;

 private:
  const ParsedHtml* html_;
  std::unordered_map<const void*, NodeId> ids_;
};

// One element of a numbered parsed tree. The handle does not own the tree.
struct ParsedElementRef {
  const NumberedParsedTree* tree = nullptr;
  ParsedNode node{nullptr};
  NodeId id = 0;
};

// Recorded interaction states of parse-tree elements, by node id.
using AncestorStates = std::unordered_map<NodeId, InteractionState>;

// An element of a page's parse tree. Each element reached through navigation takes its state from
// `ancestor_states` (all clear without an entry) and shares the map.
struct DomElement {
  ParsedElementRef inner;
  InteractionState state;
  std::shared_ptr<const AncestorStates> ancestor_states;

  [[nodiscard]] std::optional<DomElement> parent_element() const;
  [[nodiscard]] std::optional<DomElement> previous_sibling_element() const;
  [[nodiscard]] std::optional<DomElement> next_sibling_element() const;
  [[nodiscard]] std::optional<DomElement> first_child_element() const;
  [[nodiscard]] bool same_type(const DomElement& other) const;
  [[nodiscard]] bool is_link() const;
  [[nodiscard]] bool local_name_is(std::string_view name) const;
  [[nodiscard]] bool has_id(std::string_view id) const;
  [[nodiscard]] bool has_class(std::string_view name) const;
  [[nodiscard]] bool attribute_matches(const css::AttributeSelector& selector) const;
  [[nodiscard]] bool is_empty() const { return inner.node.child_count() == 0; }
  [[nodiscard]] bool is_root() const { return !parent_element(); }
  [[nodiscard]] bool matches_pseudo_class(css::PseudoClass pseudo) const;
  [[nodiscard]] bool matches_pseudo_element(css::PseudoElement) const { return false; }
  [[nodiscard]] std::uint64_t identity() const { return inner.id; }
  [[nodiscard]] bool auto_direction_is_rtl() const;

  // What the link and form pseudo-classes read (state_pseudo_classes.h); a parse tree has no live state.
  [[nodiscard]] std::string tag_name() const { return inner.node.local_name(); }
  [[nodiscard]] std::optional<std::string_view> attribute(std::string_view name) const {
    return inner.node.find_attribute(name);
  }
  [[nodiscard]] std::optional<std::string_view> live_value() const { return std::nullopt; }
  [[nodiscard]] std::optional<bool> live_checked() const { return std::nullopt; }
  [[nodiscard]] bool text_children_empty() const;

 private:
  // The handle of another element of the same tree; nothing for a node the numbering did not reach.
  [[nodiscard]] std::optional<DomElement> with_node(ParsedNode node) const;
  [[nodiscard]] std::optional<DomElement> sibling_element(bool forward) const;
};

static_assert(css::SelectorElement<ViewDocElement>);
static_assert(css::SelectorElement<DomElement>);

// Whether any selector of the list matches the element, in a fresh no-quirks matching context.
[[nodiscard]] bool selector_list_matches(const css::SelectorList& list, const ViewDocElement& element);
[[nodiscard]] bool selector_list_matches(const css::SelectorList& list, const DomElement& element);

// Whether the selector styles the `wanted` pseudo-element of the element (see `SelectorMatcher`).
[[nodiscard]] bool pseudo_element_selector_matches(const css::ComplexSelector& selector, const DomElement& element,
                                                   css::PseudoElement wanted);
[[nodiscard]] bool pseudo_element_selector_matches(const css::ComplexSelector& selector,
                                                   const ViewDocElement& element, css::PseudoElement wanted);

// Class tokens: a class attribute split at Unicode white space. Takes the next non-empty token off the front
// of `rest`; empty once the tokens are used up.
[[nodiscard]] std::string_view next_class_token(std::string_view& rest);

// Whether the class tokens of a class attribute hold `name` exactly.
[[nodiscard]] bool class_list_contains(std::string_view class_attribute, std::string_view name);

}  // namespace morva::web
