#include "morva-web/runtime/dom_api/detached_matching.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "morva-base/text.h"
#include "morva-css/selectors/attribute_match.h"
#include "morva-css/selectors/matcher.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/element_adapters.h"

namespace morva::web {
namespace {

using css::PseudoClass;

// One element of a detached tree. The document must not change while a match runs.
struct DetachedElement {
  std::reference_wrapper<const ViewDocument> doc;
  NodeId node_id = 0;

  [[nodiscard]] const DetachedViewNode& node() const { return *doc.get().detached_node(node_id); }

  [[nodiscard]] std::optional<DetachedElement> with_node(NodeId id) const {
    const DetachedViewNode* held = doc.get().detached_node(id);
    if (held == nullptr || !held->kind.is_element()) return std::nullopt;
    return DetachedElement{doc, id};
  }
  [[nodiscard]] std::optional<DetachedElement> parent_element() const {
    const std::optional<NodeId> parent = doc.get().detached_parent(node_id);
    return parent ? with_node(*parent) : std::nullopt;
  }
  [[nodiscard]] std::optional<DetachedElement> sibling_element(bool forward) const {
    const std::optional<NodeId> parent = doc.get().detached_parent(node_id);
    if (!parent) return std::nullopt;
    return sibling_element_in<DetachedElement>(doc.get().detached_node(*parent)->children, node_id, forward,
                                               [this](NodeId id) { return with_node(id); });
  }
  [[nodiscard]] std::optional<DetachedElement> previous_sibling_element() const { return sibling_element(false); }
  [[nodiscard]] std::optional<DetachedElement> next_sibling_element() const { return sibling_element(true); }
  [[nodiscard]] std::optional<DetachedElement> first_child_element() const {
    for (const NodeId child : node().children) {
      if (auto element = with_node(child)) return element;
    }
    return std::nullopt;
  }
  [[nodiscard]] bool same_type(const DetachedElement& other) const {
    return base::equals_ignoring_ascii_case(node().tag.as_str(), other.node().tag.as_str());
  }
  [[nodiscard]] bool is_link() const {
    return base::equals_ignoring_ascii_case(node().tag.as_str(), "a") && node().attributes.contains("href");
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
    std::string scratch;
    const std::optional<std::string_view> value =
        node().attributes.get(css::lowered_attribute_name(selector, scratch));
    return value && css::attribute_value_matches(selector, *value);
  }
  [[nodiscard]] bool is_empty() const { return node().children.empty(); }
  [[nodiscard]] bool is_root() const { return false; }
  [[nodiscard]] bool matches_pseudo_class(PseudoClass pseudo) const {
    static constexpr std::array<std::string_view, 5> kFormElements = {"input", "button", "select", "textarea",
                                                                      "fieldset"};
    const DetachedViewNode& n = node();
    switch (pseudo) {
      case PseudoClass::Link:
        return is_link();
      case PseudoClass::Checked:
        return n.attributes.contains("checked") || n.attributes.contains("selected");
      case PseudoClass::Disabled:
      case PseudoClass::Enabled:
        if (std::ranges::find(kFormElements, n.tag.as_str()) == kFormElements.end()) return false;
        return n.attributes.contains("disabled") == (pseudo == PseudoClass::Disabled);
      default:
        return false;
    }
  }
  [[nodiscard]] bool matches_pseudo_element(css::PseudoElement) const { return false; }
  [[nodiscard]] std::uint64_t identity() const { return node_id; }
};

static_assert(css::SelectorElement<DetachedElement>);

}  // namespace

bool detached_element_matches(const ViewDocument& document, NodeId id, const css::SelectorList& list) {
  const DetachedViewNode* held = document.detached_node(id);
  if (held == nullptr || !held->kind.is_element()) return false;
  return css::selector_list_matches(list, DetachedElement{document, id});
}

}  // namespace morva::web
