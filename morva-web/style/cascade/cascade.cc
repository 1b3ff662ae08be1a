#include "morva-web/style/cascade/cascade.h"

#include <algorithm>

#include "morva-base/text.h"
#include "morva-web/dom/view_document.h"

namespace morva::web {

std::optional<std::string_view> CascadedDeclarations::get(std::string_view name) const {
  const auto found = index.find(name);
  if (found == index.end()) return std::nullopt;
  return declarations[found->second].second;
}

namespace {

// Whether `later` takes the place of `winner` for their property.
bool later_wins(const MatchedDeclaration& winner, const MatchedDeclaration& later) {
  if (later.important != winner.important) return later.important;
  if (later.from_style_attribute != winner.from_style_attribute) return later.from_style_attribute;
  if (later.layer_rank != winner.layer_rank) {
    return later.important ? later.layer_rank < winner.layer_rank : later.layer_rank > winner.layer_rank;
  }
  return later.specificity >= winner.specificity;
}

}  // namespace

CascadedDeclarations cascade(const std::vector<MatchedDeclaration>& matched) {
  // Position in `matched` of each property's current winner.
  std::unordered_map<std::string_view, std::size_t> winners;
  winners.reserve(matched.size());
  for (std::size_t at = 0; at < matched.size(); ++at) {
    const auto [slot, fresh] = winners.try_emplace(matched[at].property, at);
    if (!fresh && later_wins(matched[slot->second], matched[at])) slot->second = at;
  }
  std::vector<std::size_t> order;
  order.reserve(winners.size());
  for (const auto& [name, at] : winners) order.push_back(at);
  std::ranges::sort(order);

  CascadedDeclarations out;
  out.declarations.reserve(order.size());
  out.index.reserve(order.size());
  for (const std::size_t at : order) {
    out.index.emplace(matched[at].property, out.declarations.size());
    out.declarations.emplace_back(matched[at].property, matched[at].value);
  }
  return out;
}

namespace {

void add_lowered(AttributeMap& out, std::string_view name, std::string_view value) {
  out.insert_or_assign(base::ascii_lowercase(name), std::string(value));
}

}  // namespace

AttributeMap element_attribute_map(const DomElement& element) {
  AttributeMap out;
  const ParsedNode node = element.inner.node;
  for (std::size_t i = 0; i < node.attribute_count(); ++i) {
    const ParsedAttribute attribute = node.attribute(i);
    add_lowered(out, attribute.name, attribute.value);
  }
  return out;
}

AttributeMap element_attribute_map(const ViewDocElement& element) {
  const ViewNode* node = element.doc.get().node(element.node_id);
  AttributeMap out;
  if (node == nullptr) return out;
  for (const auto& [name, value] : node->attributes) add_lowered(out, name, value);
  return out;
}

}  // namespace morva::web
