/*
 * Answers the selector matcher's questions about an element, once over the nodes of the live
 * document and once over a numbered parse. A match starts from a handle, and each step to a
 * parent, sibling or child makes a new handle or gives nothing, so the matcher only ever stands on
 * elements. Both kinds share the link, class and attribute tests near the top. They differ in how
 * interaction state travels: the live handle carries the state of one fixed node wherever it
 * moves, while the parse handle looks the state up anew by node id at each step.
 */
#include "morva-web/style/cascade/element_adapters.h"

#include <algorithm>
#include <array>
#include <string>

#include "morva-base/error.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/dom/parsed_tree_walk.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/state_pseudo_classes.h"

namespace morva::web {
namespace {

using css::PseudoClass;

// HTML's links for :link: `a` and `area` elements with an "href".
bool is_link_name(std::string_view tag_name) {
  return base::equals_ignoring_ascii_case(tag_name, "a") || base::equals_ignoring_ascii_case(tag_name, "area");
}

// Reads one attribute through `lookup` (exact name to value) for the selector's lowered name.
template <class Lookup>
bool attribute_selector_matches(const css::AttributeSelector& selector, Lookup&& lookup) {
  // Declared outside the lookup call so that it outlives the lowered name, which may be written
  // into it.
  std::string scratch;
  const std::optional<std::string_view> value = lookup(css::lowered_attribute_name(selector, scratch));
  // An absent attribute fails before the operator is looked at; one that is present but empty, as
  // in a bare `disabled`, is still compared.
  return value && css::attribute_value_matches(selector, *value);
}

}  // namespace

// `start` is the token's first byte and `at` the character being read. For " a  b" the leading
// space moves `start` to 1, the space at 2 ends the token "a", and three bytes are dropped,
// leaving " b". The next call returns "b" and empties `rest`; the one after that returns an empty
// view. Tokens are views into the caller's text.
std::string_view next_class_token(std::string_view& rest) {
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < rest.size()) {
    // A malformed sequence is not white space and stays in the token. The scan relies on
    // `c.length` being at least 1 even then, or it would not advance.
    const base::Utf8Char c = base::decode_utf8_at(rest, at);
    if (c.valid && base::is_unicode_white_space(c.code_point)) {
      if (at > start) {
        const std::string_view token = rest.substr(start, at - start);
        rest.remove_prefix(at + c.length);
        return token;
      }
      start = at + c.length;
    }
    at += c.length;
  }
  // Trailing white space leaves `start` at the end, so this token is empty and reads as the end of
  // the list.
  const std::string_view token = rest.substr(start);
  rest = {};
  return token;
}

bool class_list_contains(std::string_view class_attribute, std::string_view name) {
  // An early exit: the loop stops at the first empty token, so it could not find an empty name
  // either.
  if (name.empty()) return false;
  for (std::string_view token = next_class_token(class_attribute); !token.empty();
       token = next_class_token(class_attribute)) {
    // Byte for byte, so "Btn" does not match "btn".
    if (token == name) return true;
  }
  return false;
}

// ---- ViewDocElement ----

namespace {

// The reference points at the document's own node, so it must not be kept across a change to the
// document.
const ViewNode& present_node(const ViewDocument& doc, NodeId id) {
  const ViewNode* found = doc.node(id);
  if (found == nullptr) base::invariant_failed("ViewDocElement node must remain present during selector matching");
  return *found;
}

}  // namespace

const ViewNode& ViewDocElement::node() const { return present_node(doc.get(), node_id); }

// Copies the whole handle and moves only the id. With node 7 as the hovered state node, a step to
// parent 3 still carries the hovered flag, but `is_state_node` is false there, so the flag does
// not apply until navigation comes back to 7.
std::optional<ViewDocElement> ViewDocElement::with_node(NodeId id) const {
  if (!present_node(doc.get(), id).kind.is_element()) return std::nullopt;
  ViewDocElement moved = *this;
  moved.node_id = id;
  return moved;
}

// Takes a single step: a parent that is not an element gives nothing, and the climb does not go on
// past it.
std::optional<ViewDocElement> ViewDocElement::parent_element() const {
  const std::optional<NodeId> parent = node().parent;
  if (!parent) return std::nullopt;
  return with_node(*parent);
}

// The parent only lends its child list, so it need not be an element itself.
std::optional<ViewDocElement> ViewDocElement::sibling_element(bool forward) const {
  const std::optional<NodeId> parent = node().parent;
  if (!parent) return std::nullopt;
  return sibling_element_in<ViewDocElement>(present_node(doc.get(), *parent).children, node_id, forward,
                                            [this](NodeId id) { return with_node(id); });
}

std::optional<ViewDocElement> ViewDocElement::previous_sibling_element() const { return sibling_element(false); }
std::optional<ViewDocElement> ViewDocElement::next_sibling_element() const { return sibling_element(true); }

std::optional<ViewDocElement> ViewDocElement::first_child_element() const {
  for (const NodeId child : node().children) {
    if (auto element = with_node(child)) return element;
  }
  return std::nullopt;
}

// Only the tag names are compared, ignoring ASCII case.
bool ViewDocElement::same_type(const ViewDocElement& other) const {
  return base::equals_ignoring_ascii_case(node().tag.as_str(), other.node().tag.as_str());
}

bool ViewDocElement::is_link() const {
  const ViewNode& n = node();
  // Presence decides, so an empty "href" still makes a link.
  return is_link_name(n.tag.as_str()) && n.attributes.contains("href");
}

bool ViewDocElement::local_name_is(std::string_view name) const {
  return base::equals_ignoring_ascii_case(node().tag.as_str(), name);
}

bool ViewDocElement::has_id(std::string_view id) const {
  const std::string* value = node().attributes.find("id");
  return value != nullptr && *value == id;
}

bool ViewDocElement::has_class(std::string_view name) const {
  const std::string* value = node().attributes.find("class");
  return value != nullptr && class_list_contains(*value, name);
}

bool ViewDocElement::attribute_matches(const css::AttributeSelector& selector) const {
  const AttributeMap& attributes = node().attributes;
  return attribute_selector_matches(selector, [&](std::string_view name) { return attributes.get(name); });
}

bool ViewDocElement::is_empty() const { return node().children.empty(); }

// Decided by the document's root id and not by the lack of a parent, so another parentless element
// is not the root.
bool ViewDocElement::is_root() const { return node_id == doc.get().root; }

bool ViewDocElement::matches_hover_anchor() const { return is_anchor_or_ancestor(state.hover_anchor); }
bool ViewDocElement::matches_focus_anchor() const { return is_anchor_or_ancestor(state.focus_anchor); }

// Climbs from the anchor, not from this element: with anchor 9 under 5 under 1, the handles of 9,
// 5 and 1 answer true and a sibling 6 of 9 answers false. Nodes are read without `present_node`,
// so an anchor id with no node gives false instead of stopping the program.
bool ViewDocElement::is_anchor_or_ancestor(std::optional<NodeId> anchor) const {
  if (!anchor) return false;
  // The anchor and each of its ancestors count; a missing node ends the chain quietly.
  std::optional<NodeId> at = *anchor;
  while (at) {
    if (*at == node_id) return true;
    const ViewNode* n = doc.get().node(*at);
    if (n == nullptr) return false;
    at = n->parent;
  }
  return false;
}

// Hover and focus-within have two sources, the state node's own flags and an anchor that also
// reaches its ancestors. Focus, focus-visible and active hold for the state node alone.
bool ViewDocElement::matches_pseudo_class(PseudoClass pseudo) const {
  const bool own = is_state_node();
  switch (pseudo) {
    case PseudoClass::Root:
      return is_root();
    case PseudoClass::Hover:
      return (own && state.hovered) || matches_hover_anchor();
    case PseudoClass::Focus:
      return own && state.focused;
    case PseudoClass::FocusWithin:
      return (own && state.focus_within) || matches_focus_anchor();
    case PseudoClass::FocusVisible:
      return own && state.focus_visible;
    case PseudoClass::Active:
      return own && state.active;
    case PseudoClass::Visited:
      // No element counts as visited, so a plain `:visited` selector matches nothing.
      return false;
    case PseudoClass::Target:
      // Read from the document and not from the handle's state, so it holds for elements reached
      // by navigation too.
      return doc.get().target_element == node_id;
    default:
      // An empty answer from the helper counts as no match.
      return state_pseudo::matches(*this, pseudo).value_or(false);
  }
}

std::string_view ViewDocElement::tag_name() const { return node().tag.as_str(); }

std::optional<std::string_view> ViewDocElement::attribute(std::string_view name) const {
  return node().attributes.get(name);
}

std::optional<std::string_view> ViewDocElement::live_value() const {
  const ViewNode& n = node();
  if (!n.element_data) return std::nullopt;
  return n.element_data->live_value.view();
}

// Elements of other kinds get nothing instead of false, which keeps "cannot be checked" apart from
// "unchecked".
std::optional<bool> ViewDocElement::live_checked() const {
  const ViewNode& n = node();
  // An input's checkedness and an option's selectedness live in the element data; the attributes are defaults.
  if (!n.element_data || (n.tag != TagKind::Input && n.tag != TagKind::Option)) return std::nullopt;
  return n.element_data->checked;
}

// Looks at direct children only: text inside a child element does not count, and neither does a
// text node holding an empty string. White space does count as text.
bool ViewDocElement::text_children_empty() const {
  for (const NodeId child : node().children) {
    const ViewNode& c = present_node(doc.get(), child);
    if (c.kind.is_text() && !c.kind.text.empty()) return false;
  }
  return true;
}

// ---- DomElement ----

NumberedParsedTree::NumberedParsedTree(const ParsedHtml& html)
    : html_(&html), ids_(number_parsed_document(html.document())) {}

// The key is the node's identity within its parse, so a node of another parse must not be looked
// up here.
std::optional<NodeId> NumberedParsedTree::id_of(ParsedNode node) const {
  auto it = ids_.find(node.identity());
  if (it == ids_.end()) return std::nullopt;
  return it->second;
}

// The current handle's own `state` is not carried over. A step to the parent and back to a hovered
// child gives that child the state recorded in the map, or a clear one, so a state that must
// survive navigation has to be in the map.
std::optional<DomElement> DomElement::with_node(ParsedNode node) const {
  const std::optional<NodeId> id = inner.tree->id_of(node);
  if (!id) return std::nullopt;
  InteractionState found;
  if (ancestor_states) {
    if (const auto entry = ancestor_states->find(*id); entry != ancestor_states->end()) found = entry->second;
  }
  return DomElement{{inner.tree, node, *id}, found, ancestor_states};
}

std::optional<DomElement> DomElement::parent_element() const {
  // Documents, fragments and every other non-element node are passed over on the way up.
  for (std::optional<ParsedNode> at = inner.node.parent(); at; at = at->parent()) {
    // The nearest element decides: if the numbering did not reach it, the answer is nothing and no
    // higher ancestor is tried.
    if (at->kind() == ParsedNodeKind::Element) return with_node(*at);
  }
  return std::nullopt;
}

std::optional<DomElement> DomElement::sibling_element(bool forward) const {
  const std::optional<ParsedNode> parent = inner.node.parent();
  if (!parent) return std::nullopt;
  const std::size_t count = parent->child_count();
  std::size_t at = inner.node.index_in_parent();
  // The bound is tested before the index moves, so the unsigned index cannot wrap below zero. With
  // four children and `at` 1, going forward visits 2 and 3, going back visits 0.
  while (forward ? at + 1 < count : at > 0) {
    at = forward ? at + 1 : at - 1;
    const ParsedNode sibling = parent->child(at);
    // Ends at the first element even when it has no id, whereas the live walk goes on to the next
    // sibling when a handle cannot be made.
    if (sibling.kind() == ParsedNodeKind::Element) return with_node(sibling);
  }
  return std::nullopt;
}

std::optional<DomElement> DomElement::previous_sibling_element() const { return sibling_element(false); }
std::optional<DomElement> DomElement::next_sibling_element() const { return sibling_element(true); }

std::optional<DomElement> DomElement::first_child_element() const {
  for (std::size_t i = 0; i < inner.node.child_count(); ++i) {
    const ParsedNode child = inner.node.child(i);
    if (child.kind() == ParsedNodeKind::Element) return with_node(child);
  }
  return std::nullopt;
}

bool DomElement::same_type(const DomElement& other) const {
  return base::equals_ignoring_ascii_case(inner.node.local_name(), other.inner.node.local_name());
}

bool DomElement::is_link() const { return is_link_name(inner.node.local_name()) && inner.node.find_attribute("href"); }

bool DomElement::local_name_is(std::string_view name) const {
  return base::equals_ignoring_ascii_case(inner.node.local_name(), name);
}

bool DomElement::has_id(std::string_view id) const {
  const std::optional<std::string_view> value = inner.node.find_attribute("id");
  return value && *value == id;
}

bool DomElement::has_class(std::string_view name) const {
  const std::optional<std::string_view> value = inner.node.find_attribute("class");
  return value && class_list_contains(*value, name);
}

bool DomElement::attribute_matches(const css::AttributeSelector& selector) const {
  return attribute_selector_matches(selector, [&](std::string_view name) { return inner.node.find_attribute(name); });
}

// The flags are read without a state-node test, because each handle already holds the state of its
// own element. There are no anchors here: an ancestor is hovered only if its own state says so.
bool DomElement::matches_pseudo_class(PseudoClass pseudo) const {
  switch (pseudo) {
    case PseudoClass::Root:
      return is_root();
    case PseudoClass::Hover:
      return state.hovered;
    case PseudoClass::Focus:
      return state.focused;
    case PseudoClass::FocusWithin:
      return state.focus_within;
    case PseudoClass::FocusVisible:
      return state.focus_visible;
    case PseudoClass::Active:
      return state.active;
    case PseudoClass::Visited:
      return false;
    default:
      return state_pseudo::matches(*this, pseudo).value_or(false);
  }
}

bool DomElement::text_children_empty() const {
  for (std::size_t i = 0; i < inner.node.child_count(); ++i) {
    const ParsedNode child = inner.node.child(i);
    if (child.kind() == ParsedNodeKind::Text && !child.text().empty()) return false;
  }
  return true;
}

// ---- Matching entry points ----

bool selector_list_matches(const css::SelectorList& list, const ViewDocElement& element) {
  // The `css::` qualifier matters: an unqualified call would pick this very overload and recurse
  // without end.
  return css::selector_list_matches(list, element);
}

bool selector_list_matches(const css::SelectorList& list, const DomElement& element) {
  return css::selector_list_matches(list, element);
}

bool pseudo_element_selector_matches(const css::ComplexSelector& selector, const DomElement& element,
                                     css::PseudoElement wanted) {
  // A new matcher for each call, so nothing it keeps can pass from one element or selector to the
  // next.
  css::SelectorMatcher<DomElement> matcher;
  return matcher.pseudo_element_matches(selector, element, wanted);
}

bool pseudo_element_selector_matches(const css::ComplexSelector& selector, const ViewDocElement& element,
                                     css::PseudoElement wanted) {
  css::SelectorMatcher<ViewDocElement> matcher;
  return matcher.pseudo_element_matches(selector, element, wanted);
}

}  // namespace morva::web
