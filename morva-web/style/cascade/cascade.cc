/*
 * Picks one winning value per property from the declarations that match an element, and builds the
 * attribute map that style resolution reads beside them. cascade() remembers the position of each
 * property's current winner, lets later_wins judge every challenger, and writes the winners out by
 * position. The attribute functions come in pairs, one for the parsed tree and one for the live
 * view document, which follow the same steps. Resolving a dir of auto walks the text below the
 * element, so an element's map can depend on its descendants.
 */
#include "morva-web/style/cascade/cascade.h"

#include <algorithm>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/cascade/ua_defaults.h"

namespace morva::web {

std::optional<std::string_view> CascadedDeclarations::get(std::string_view name) const {
  const auto found = index.find(name);
  if (found == index.end()) return std::nullopt;
  // The view points into `declarations`, so it holds only while this object lives and its pairs
  // stay unchanged.
  return declarations[found->second].second;
}

namespace {

// Whether `later` takes the place of `winner` for their property.
bool later_wins(const MatchedDeclaration& winner, const MatchedDeclaration& later) {
  if (later.important != winner.important) return later.important;
  if (later.from_style_attribute != winner.from_style_attribute) return later.from_style_attribute;
  if (later.layer_rank != winner.layer_rank) {
    // Importance turns the layer order round: between ranks 1 and 2, rank 2 wins for normal
    // declarations and rank 1 for important ones. Both sides have equal importance here, so
    // reading `later` alone is enough.
    return later.important ? later.layer_rank < winner.layer_rank : later.layer_rank > winner.layer_rank;
  }
  // Equality counts as a win, which is what makes source order break a tie.
  return later.specificity >= winner.specificity;
}

}  // namespace

CascadedDeclarations cascade(const std::vector<MatchedDeclaration>& matched) {
  // Position in `matched` of each property's current winner.
  std::unordered_map<std::string_view, std::size_t> winners;
  // The keys are views of the property names in `matched`, which must stay unchanged while this
  // map is in use.
  winners.reserve(matched.size());
  for (std::size_t at = 0; at < matched.size(); ++at) {
    // try_emplace leaves an existing entry alone, so `slot` then still names the old winner for
    // later_wins to compare.
    const auto [slot, fresh] = winners.try_emplace(matched[at].property, at);
    if (!fresh && later_wins(matched[slot->second], matched[at])) slot->second = at;
  }
  std::vector<std::size_t> order;
  order.reserve(winners.size());
  for (const auto& [name, at] : winners) order.push_back(at);
  // An unordered map has no dependable order, so the positions are sorted. With color at 0, width
  // at 1 and a winning color at 2, the output is width, then color.
  std::ranges::sort(order);

  CascadedDeclarations out;
  out.declarations.reserve(order.size());
  out.index.reserve(order.size());
  for (const std::size_t at : order) {
    // The size before the append is the slot that the next line fills, so these two lines must
    // keep their order.
    out.index.emplace(matched[at].property, out.declarations.size());
    out.declarations.emplace_back(matched[at].property, matched[at].value);
  }
  return out;
}

namespace {

void add_lowered(AttributeMap& out, std::string_view name, std::string_view value) {
  out.insert_or_assign(base::ascii_lowercase(name), std::string(value));
}

bool is_auto_dir(std::string_view value) { return base::equals_ignoring_ascii_case(value, "auto"); }

// Whether a dir attribute value is one of its states (ltr, rtl, auto).
bool is_valid_dir(std::string_view value) { return is_auto_dir(value) || dir_attribute_direction(value); }

// Elements whose text never decides an ancestor's auto direction, with everything inside them.
bool skipped_for_auto_direction(std::string_view local_name) {
  return local_name == "bdi" || local_name == "script" || local_name == "style" || local_name == "textarea";
}

// The direction of the first strong character among the text below a node, in tree order, leaving out the
// skipped elements and the elements that set a direction of their own.
base::StrongDirection strong_direction_below(ParsedNode node) {
  for (std::size_t i = 0; i < node.child_count(); ++i) {
    const ParsedNode child = node.child(i);
    if (child.kind() == ParsedNodeKind::Text) {
      const base::StrongDirection found = base::first_strong_direction(child.text());
      if (found != base::StrongDirection::None) return found;
    } else if (child.kind() == ParsedNodeKind::Element) {
      const std::optional<std::string_view> dir = child.find_attribute("dir");
      // Only a valid dir takes a child out of the search; the text of a child whose dir is, say,
      // "up" still counts.
      if ((dir && is_valid_dir(*dir)) || skipped_for_auto_direction(child.local_name())) continue;
      const base::StrongDirection found = strong_direction_below(child);
      if (found != base::StrongDirection::None) return found;
    }
  }
  return base::StrongDirection::None;
}

const std::string* dir_value(const ViewNode& node) {
  for (const auto& [name, value] : node.attributes) {
    // Live attribute names are compared in any letter case, and the first match is returned. The
    // pointer is into the node's own attributes and lasts only as long as they do.
    if (base::equals_ignoring_ascii_case(name, "dir")) return &value;
  }
  return nullptr;
}

base::StrongDirection strong_direction_below(const ViewDocument& document, const ViewNode& node) {
  for (const NodeId id : node.children) {
    const ViewNode* child = document.node(id);
    // Children are held as ids, and an id the document has no node for is passed over.
    if (child == nullptr) continue;
    if (child->kind.is_text()) {
      const base::StrongDirection found = base::first_strong_direction(child->kind.text);
      if (found != base::StrongDirection::None) return found;
    } else if (child->kind.is_element()) {
      const std::string* dir = dir_value(*child);
      if ((dir != nullptr && is_valid_dir(*dir)) || skipped_for_auto_direction(child->tag.as_str())) continue;
      const base::StrongDirection found = strong_direction_below(document, *child);
      if (found != base::StrongDirection::None) return found;
    }
  }
  return base::StrongDirection::None;
}

css::Direction direction_from(base::StrongDirection strong) {
  // None falls to Ltr as well, which gives auto its default when no strong character is found.
  return strong == base::StrongDirection::RightToLeft ? css::Direction::Rtl : css::Direction::Ltr;
}

// The map's dir attribute, when it says auto, replaced by the direction it resolves to.
void resolve_auto_dir(AttributeMap& attributes, const std::optional<css::Direction>& direction) {
  const std::string* dir = attributes.find("dir");
  // The lookup is for the lower-case name, so the map must already have been filled through
  // add_lowered.
  if (dir == nullptr || !is_auto_dir(*dir) || !direction) return;
  attributes.insert_or_assign("dir", *direction == css::Direction::Rtl ? "rtl" : "ltr");
}

}  // namespace

std::optional<css::Direction> dir_attribute_of(const DomElement& element) {
  const ParsedNode node = element.inner.node;
  for (std::size_t i = 0; i < node.attribute_count(); ++i) {
    const ParsedAttribute attribute = node.attribute(i);
    if (!base::equals_ignoring_ascii_case(attribute.name, "dir")) continue;
    if (is_auto_dir(attribute.value)) return direction_from(strong_direction_below(node));
    // The first dir attribute decides even when its value names no direction; the loop does not go
    // on to another one.
    return dir_attribute_direction(attribute.value);
  }
  return std::nullopt;
}

std::optional<css::Direction> dir_attribute_of(const ViewDocElement& element) {
  const ViewDocument& document = element.doc.get();
  const ViewNode* node = document.node(element.node_id);
  if (node == nullptr) return std::nullopt;
  const std::string* dir = dir_value(*node);
  if (dir == nullptr) return std::nullopt;
  if (is_auto_dir(*dir)) return direction_from(strong_direction_below(document, *node));
  return dir_attribute_direction(*dir);
}

// Defined beside the direction rule they share with the cascade.
bool DomElement::auto_direction_is_rtl() const { return dir_attribute_of(*this) == css::Direction::Rtl; }
// An empty optional compares unequal to Rtl, so an element without a usable dir gives false.
bool ViewDocElement::auto_direction_is_rtl() const { return dir_attribute_of(*this) == css::Direction::Rtl; }

AttributeMap element_attribute_map(const DomElement& element) {
  AttributeMap out;
  const ParsedNode node = element.inner.node;
  for (std::size_t i = 0; i < node.attribute_count(); ++i) {
    const ParsedAttribute attribute = node.attribute(i);
    add_lowered(out, attribute.name, attribute.value);
  }
  // Runs once every attribute is in the map; done earlier, a dir added afterwards would overwrite
  // the resolved value.
  resolve_auto_dir(out, dir_attribute_of(element));
  return out;
}

AttributeMap element_attribute_map(const ViewDocElement& element) {
  const ViewNode* node = element.doc.get().node(element.node_id);
  AttributeMap out;
  // An id without a node gives an empty map, not an error.
  if (node == nullptr) return out;
  for (const auto& [name, value] : node->attributes) add_lowered(out, name, value);
  resolve_auto_dir(out, dir_attribute_of(element));
  return out;
}

}  // namespace morva::web
