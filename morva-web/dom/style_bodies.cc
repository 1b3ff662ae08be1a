// The sheets of style elements: queries, the re-read after their text changes, and the records that tell the
// next commit to run the cascade over the whole document again.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "morva-web/dom/view_document.h"

namespace morva::web {

bool is_enabled_style_sheet_node(const ViewNode& node) {
  if (!node.style || node.style->disabled) return false;
  if (!node.kind.is_element() || (node.tag != TagKind::Link && node.tag != TagKind::Style)) return false;
  return !node.attributes.contains("disabled");
}

namespace {

// Where a live node stands in the tree: the position of each node on its way down from the root among its
// parent's children, or outside the tree (its topmost ancestor is not the root), or unknown when the links
// disagree (a parent that is not live or does not list the child).
struct TreePlace {
  enum class Kind : std::uint8_t { Placed, Outside, Unknown };
  Kind kind = Kind::Unknown;
  std::vector<std::size_t> path;
};

// `budget` counts the children looked at, across calls: once spent, the place is unknown and the caller walks
// the tree instead, so that many sheets among many siblings cost no more than one walk.
TreePlace tree_place(const ViewDocument& document, NodeId id, std::size_t& budget) {
  TreePlace place;
  NodeId current = id;
  while (current != document.root) {
    const ViewNode* node = document.node(current);
    if (node == nullptr) return place;
    if (!node->parent) {
      place.kind = TreePlace::Kind::Outside;
      return place;
    }
    const ViewNode* parent = document.node(*node->parent);
    if (parent == nullptr) return place;
    const auto at = std::ranges::find(parent->children, current);
    const auto looked = static_cast<std::size_t>(at - parent->children.begin()) + 1;
    if (at == parent->children.end() || looked > budget) return place;
    budget -= looked;
    place.path.push_back(static_cast<std::size_t>(at - parent->children.begin()));
    current = *node->parent;
  }
  std::ranges::reverse(place.path);
  place.kind = TreePlace::Kind::Placed;
  return place;
}

}  // namespace

std::vector<NodeId> ViewDocument::enabled_style_sheet_nodes() const {
  // The sheets' elements are few and kept by kind: each is placed in tree order by its way down from the root,
  // so that a large document is not walked whole to find them.
  std::vector<std::pair<std::vector<std::size_t>, NodeId>> placed;
  bool unknown = !contains(root);
  std::size_t budget = nodes.size();
  for (const TagKind kind : {TagKind::Style, TagKind::Link}) {
    for (const NodeId id : live_elements(kind)) {
      if (unknown) break;
      const ViewNode* live = node(id);
      if (live == nullptr || !is_enabled_style_sheet_node(*live)) continue;
      TreePlace place = tree_place(*this, id, budget);
      if (place.kind == TreePlace::Kind::Unknown) unknown = true;
      if (place.kind == TreePlace::Kind::Placed) placed.emplace_back(std::move(place.path), id);
    }
  }
  std::vector<NodeId> out;
  if (unknown) {
    visit_live_subtree(root, true, [&](NodeId id, const ViewNode& live) {
      if (is_enabled_style_sheet_node(live)) out.push_back(id);
    });
    return out;
  }
  // An ancestor's path is a prefix of its descendants' and sorts before them, as tree order has it.
  std::ranges::sort(placed);
  out.reserve(placed.size());
  for (const auto& [path, id] : placed) out.push_back(id);
  return out;
}

const StyleSheetBody* ViewDocument::style_sheet_body(NodeId id) const {
  if (const ViewNode* live = node(id); live != nullptr && live->style) return live->style.get();
  if (const DetachedViewNode* held = detached_node(id)) return held->style.get();
  return nullptr;
}

bool ViewDocument::is_constructed_sheet(NodeId id) const {
  const StyleSheetBody* body = style_sheet_body(id);
  return body != nullptr && body->constructed;
}

bool ViewDocument::is_style_element(NodeId id) const {
  const std::optional<NodeParts> parts = node_parts(id);
  return parts && parts->tag == TagKind::Style;
}

bool ViewDocument::subtree_contains_style(NodeId id) const {
  std::vector<NodeId> work{id};
  while (!work.empty()) {
    const NodeId work_id = work.back();
    const std::optional<NodeParts> parts = node_parts(work_id);
    work.pop_back();
    if (!parts) continue;
    if (parts->tag == TagKind::Style) return true;
    // A link carries a sheet once its fetch has answered.
    if (parts->tag == TagKind::Link && style_sheet_body(work_id) != nullptr) return true;
    work.insert(work.end(), parts->children.begin(), parts->children.end());
  }
  return false;
}

bool ViewDocument::refresh_style_element(NodeId id) {
  if (!is_style_element(id)) return false;
  std::string text = text_content(id).value_or(std::string());
  Boxed<StyleSheetBody>* slot = nullptr;
  const AttributeMap* attributes = nullptr;
  if (ViewNode* live = node(id)) {
    slot = &live->style;
    attributes = &live->attributes;
  } else {
    DetachedViewNode& held = *detached_node(id);
    slot = &held.style;
    attributes = &held.attributes;
  }
  // Only the sheet's text and "media" are read again; title, type and disabled start over empty.
  StyleSheetBody body;
  body.media = owned(attributes->get("media"));
  if (!text.empty()) {
    body.rules = parse_stylesheet_rules(text);
    body.body = std::move(text);
  }
  *slot = std::move(body);
  return true;
}

std::vector<MutationRecord> note_style_text_change(ViewDocument& document, NodeId old_parent, NodeId child,
                                                   bool held_style) {
  std::vector<MutationRecord> records;
  if (document.refresh_style_element(old_parent)) records.push_back(style_sheet_record("stylesheet-text", old_parent));
  if (held_style) records.push_back(style_sheet_record("stylesheet-detach", child));
  return records;
}

std::vector<MutationRecord> note_style_attach(ViewDocument& document, NodeId parent, NodeId child) {
  std::vector<MutationRecord> records;
  if (document.refresh_style_element(parent)) records.push_back(style_sheet_record("stylesheet-text", parent));
  if (document.subtree_contains_style(child)) records.push_back(style_sheet_record("stylesheet-attach", child));
  return records;
}

StyleSheetRule style_sheet_rule_record(const StyleSheetRule& rule, std::string_view declarations) {
  if (rule.type_name == "style") return build_style_rule_record(rule.selector_text, declarations);
  return rule;
}

}  // namespace morva::web
