/*
 * Decides whether an element held in the document's detached arena matches a selector list.
 * DetachedElement pairs the document with a node id and supplies the navigation steps and tests
 * that css::SelectorMatcher asks for; it looks the node up again on each use instead of keeping a
 * pointer. detached_element_matches checks the starting id, wraps it in such a handle and lets the
 * matcher walk from there.
 */
#include "morva-web/runtime/dom_api/detached_matching.h"

#include <functional>
#include <optional>
#include <string_view>

#include "morva-base/text.h"
#include "morva-css/selectors/attribute_match.h"
#include "morva-css/selectors/matcher.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/cascade/state_pseudo_classes.h"

namespace morva::web {
namespace {

using css::PseudoClass;

// One element of a detached tree. The document must not change while a match runs.
struct DetachedElement {
  // A reference_wrapper, unlike a plain reference member, keeps the handle assignable, so a walk
  // can overwrite one handle with the next.
  std::reference_wrapper<const ViewDocument> doc;
  NodeId node_id = 0;

  // Dereferences without a check: node_id must name a node the arena holds. with_node and
  // detached_element_matches establish that before they build a handle.
  [[nodiscard]] const DetachedViewNode& node() const { return *doc.get().detached_node(node_id); }

  // The gate for every move: an unknown id and a node that is not an element, such as text, both
  // give nothing, so the callers can pass raw ids from parent links and child lists.
  [[nodiscard]] std::optional<DetachedElement> with_node(NodeId id) const {
    const DetachedViewNode* held = doc.get().detached_node(id);
    if (held == nullptr || !held->kind.is_element()) return std::nullopt;
    return DetachedElement{doc, id};
  }
  // A parent that is not an element ends the ancestor walk just as a missing parent does.
  [[nodiscard]] std::optional<DetachedElement> parent_element() const {
    const std::optional<NodeId> parent = doc.get().detached_parent(node_id);
    return parent ? with_node(*parent) : std::nullopt;
  }
  [[nodiscard]] std::optional<DetachedElement> sibling_element(bool forward) const {
    const std::optional<NodeId> parent = doc.get().detached_parent(node_id);
    if (!parent) return std::nullopt;
    // The lambda hands the shared sibling walk this arena's own lookup, so elements are recognised
    // by the same test as in with_node.
    return sibling_element_in<DetachedElement>(doc.get().detached_node(*parent)->children, node_id, forward,
                                               [this](NodeId id) { return with_node(id); });
  }
  [[nodiscard]] std::optional<DetachedElement> previous_sibling_element() const { return sibling_element(false); }
  [[nodiscard]] std::optional<DetachedElement> next_sibling_element() const { return sibling_element(true); }
  [[nodiscard]] std::optional<DetachedElement> first_child_element() const {
    // Children that are not elements are passed over: for a text node followed by an li, the li is
    // the first child element.
    for (const NodeId child : node().children) {
      if (auto element = with_node(child)) return element;
    }
    return std::nullopt;
  }
  [[nodiscard]] bool same_type(const DetachedElement& other) const {
    return base::equals_ignoring_ascii_case(node().tag.as_str(), other.node().tag.as_str());
  }
  [[nodiscard]] bool is_link() const {
    // The href only has to be present; an empty one still makes a link.
    return (base::equals_ignoring_ascii_case(node().tag.as_str(), "a") ||
            base::equals_ignoring_ascii_case(node().tag.as_str(), "area")) &&
           node().attributes.contains("href");
  }
  [[nodiscard]] bool local_name_is(std::string_view name) const {
    return base::equals_ignoring_ascii_case(node().tag.as_str(), name);
  }
  [[nodiscard]] bool has_id(std::string_view id) const {
    const std::string* value = node().attributes.find("id");
    return value != nullptr && *value == id;
  }
  [[nodiscard]] bool has_class(std::string_view name) const {
    const std::string* value = node().attributes.find("class");
    return value != nullptr && class_list_contains(*value, name);
  }
  [[nodiscard]] bool attribute_matches(const css::AttributeSelector& selector) const {
    // Storage for the lower-cased name, declared outside the lookup so that a name held in it
    // stays alive until the lookup is done.
    std::string scratch;
    const std::optional<std::string_view> value =
        node().attributes.get(css::lowered_attribute_name(selector, scratch));
    // An absent attribute fails for every operator, while a present but empty one still goes to
    // the value comparison.
    return value && css::attribute_value_matches(selector, *value);
  }
  [[nodiscard]] bool is_empty() const { return node().children.empty(); }
  [[nodiscard]] bool is_root() const { return false; }
  [[nodiscard]] bool matches_pseudo_class(PseudoClass pseudo) const {
    // No interaction state and no root: the link and form pseudo-classes alone can match.
    return state_pseudo::matches(*this, pseudo).value_or(false);
  }
  [[nodiscard]] std::string_view tag_name() const { return node().tag.as_str(); }
  [[nodiscard]] std::optional<std::string_view> attribute(std::string_view name) const {
    return node().attributes.get(name);
  }
  [[nodiscard]] std::optional<std::string_view> live_value() const {
    return node().element_data ? node().element_data->live_value.view() : std::nullopt;
  }
  [[nodiscard]] std::optional<bool> live_checked() const {
    const DetachedViewNode& n = node();
    // Nothing, as opposed to false, tells the caller that the checked state does not apply to this
    // tag.
    if (!n.element_data || (n.tag != TagKind::Input && n.tag != TagKind::Option)) return std::nullopt;
    return n.element_data->checked;
  }
  // Looks at direct text children only; element children and ids without a node do not count as
  // text.
  [[nodiscard]] bool text_children_empty() const {
    for (const NodeId child : node().children) {
      const DetachedViewNode* c = doc.get().detached_node(child);
      if (c != nullptr && c->kind.is_text() && !c->kind.text.empty()) return false;
    }
    return true;
  }
  [[nodiscard]] bool matches_pseudo_element(css::PseudoElement) const { return false; }
  // The matcher compares elements by this number, so the scope id passed below has to be the same
  // NodeId widened to 64 bits.
  [[nodiscard]] std::uint64_t identity() const { return node_id; }
};

// Checks the handle against the matcher's concept here, so a member that no longer fits is
// reported at this line and not deep inside the matcher template.
static_assert(css::SelectorElement<DetachedElement>);

}  // namespace

bool detached_element_matches(const ViewDocument& document, NodeId id, const css::SelectorList& list,
                              std::optional<NodeId> scope) {
  const DetachedViewNode* held = document.detached_node(id);
  // This must come before the handle is built, because node() dereferences the lookup result
  // unchecked.
  if (held == nullptr || !held->kind.is_element()) return false;
  css::SelectorMatcher<DetachedElement> matcher(scope ? std::optional<std::uint64_t>(*scope) : std::nullopt);
  return matcher.list_matches(list, DetachedElement{document, id});
}

}  // namespace morva::web
