/*
 * Replaces the children of a repeat node with one bound copy of its template subtree per data
 * element. An expansion first builds all copies aside from the untouched template, then erases the
 * copies of the previous run, and only then links and appends the new ones. Two server props carry
 * state from one run to the next: the template's id on the repeat node and the owner's id on each
 * copy. Bindings are resolved per element by stripping the loop variable and walking the remaining
 * dotted path.
 */
#include "morva-scene/views/view_repeats.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-scene/views/state_store.h"

namespace morva::scene {

using ir::ViewNodeKind;

bool is_repeat_container(ViewNodeKind kind) {
  switch (kind) {
    case ViewNodeKind::FlexContainer:
    case ViewNodeKind::GridContainer:
    case ViewNodeKind::FormContainer:
    case ViewNodeKind::Link:
    case ViewNodeKind::Table:
    case ViewNodeKind::Alert:
    case ViewNodeKind::Modal:
    case ViewNodeKind::Confirm:
    case ViewNodeKind::Box: return true;
    default: return false;
  }
}

namespace {

void collect_subtree(const ir::IrViewDocument& view, const std::string& id, std::unordered_set<std::string>& seen,
                     std::vector<std::string>& out) {
  // The set is shared by the whole walk, so a child listed twice or a loop back to an ancestor
  // ends here. An id is recorded even if no node has it; expand_repeat drops those when it
  // collects the nodes.
  if (!seen.insert(id).second) return;
  out.push_back(id);
  const ir::IrViewNode* node = ir::find_view_node(view.nodes, id);
  if (!node || !is_repeat_container(node->kind)) return;
  for (const std::string& child : node->children) collect_subtree(view, child, seen, out);
}

// The text after the loop variable's prefix, when `text` starts with it.
std::optional<std::string_view> item_path(std::string_view text, std::string_view item_prefix) {
  // The prefix includes the dot: with "item.", the text "item.name" gives "name", while
  // "items.name" and a bare "item" give none.
  if (!text.starts_with(item_prefix)) return std::nullopt;
  return text.substr(item_prefix.size());
}

const std::string* prop(const ir::IrViewNode& node, const char* name) {
  const auto found = node.server_props.find(name);
  return found == node.server_props.end() ? nullptr : &found->second;
}

// The element's members bound into a copy: its text, its background, its node id and its click arguments.
void bind_element(ir::IrViewNode& copy, const ir::Json& element, std::string_view item_prefix) {
  const auto text_at = [&](const std::string* bound) -> std::optional<std::string> {
    if (!bound) return std::nullopt;
    const std::optional<std::string_view> path = item_path(*bound, item_prefix);
    return path ? item_path_text(element, *path) : std::nullopt;
  };
  // A binding that is absent, names something other than the loop variable or leads to no member
  // gives none, and the copy keeps what the template had.
  const std::optional<std::string> bound_text = copy.data_bind ? text_at(&*copy.data_bind) : std::nullopt;
  if (bound_text) (void)apply_bound_text(copy, *bound_text);
  if (const auto background = text_at(prop(copy, "data-bind-style-background-color"))) {
    apply_bound_background(copy, *background);
  }
  if (const auto id = text_at(prop(copy, "data-bind-id"))) {
    const std::string* id_prefix = prop(copy, "data-id-prefix");
    // This sets node_id only; the copy's id keeps its index suffix, which the children lists refer
    // to. With the prefix "row-" and a member of 7 the result is "row-7".
    copy.node_id = (id_prefix ? *id_prefix : std::string()) + *id;
  }
  if (const auto args = text_at(prop(copy, "data-onclick-args"))) copy.on_click_data.insert_or_assign("args", ir::Json(*args));
}

}  // namespace

std::vector<std::string> template_subtree_ids(const ir::IrViewDocument& view, std::string_view id) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> ids;
  collect_subtree(view, std::string(id), seen, ids);
  return ids;
}

std::optional<std::string> item_path_text(const ir::Json& element, std::string_view path) {
  const ir::Json* at = &element;
  for (const std::string_view segment : base::split_at(path, '.')) {
    if (!at->is_object()) return std::nullopt;
    const auto member = at->find(std::string(segment));
    if (member == at->end()) return std::nullopt;
    at = &*member;
  }
  // A string is returned as it is, since its JSON text would carry quotes.
  if (at->is_string()) return at->get<std::string>();
  return base::json::to_text(*at);
}

std::optional<RepeatExpansion> expand_repeat(ir::IrViewDocument& view, std::string_view collection,
                                             const std::vector<ir::Json>& items) {
  const auto repeat = std::find_if(view.nodes.begin(), view.nodes.end(), [&](const ir::IrViewNode& node) {
    return node.data_for && node.data_for->collection == collection;
  });
  if (repeat == view.nodes.end()) return std::nullopt;
  std::string template_id;
  // The stored id comes first because after one expansion the children are copies: their front
  // would be "card__0" and not the template "card". It also lets a repeat emptied by a run without
  // items grow again.
  if (const std::string* stored = prop(*repeat, kTemplateChildProp.data())) {
    template_id = *stored;
  } else if (is_repeat_container(repeat->kind) && !repeat->children.empty()) {
    template_id = repeat->children.front();
    repeat->server_props.insert_or_assign(std::string(kTemplateChildProp), template_id);
  } else {
    return std::nullopt;
  }
  // Copied because erasing and appending nodes below invalidates the repeat iterator.
  const std::string repeat_id = repeat->id;
  const std::string item_prefix = repeat->data_for->var + ".";

  std::vector<ir::IrViewNode> templates;
  for (const std::string& id : template_subtree_ids(view, template_id)) {
    if (const ir::IrViewNode* node = ir::find_view_node(view.nodes, id)) templates.push_back(*node);
  }
  const bool template_found = !templates.empty() && templates.front().id == template_id;

  RepeatExpansion expansion;
  std::vector<std::string> roots;
  std::vector<ir::IrViewNode> copies;
  for (std::size_t n = 0; n < items.size(); ++n) {
    const std::string suffix = "__" + std::to_string(n);
    std::unordered_map<std::string, std::string> ids;
    // The whole id map is made before any copy, since a parent precedes its children in the
    // templates and needs their new ids. For element 0, "card" becomes "card__0" and its child
    // "title" becomes "title__0".
    for (const ir::IrViewNode& node : templates) ids.try_emplace(node.id, node.id + suffix);
    for (const ir::IrViewNode& node : templates) {
      ir::IrViewNode copy = node;
      copy.id = ids.at(node.id);
      if (is_repeat_container(copy.kind)) {
        for (std::string& child : copy.children) {
          if (const auto mapped = ids.find(child); mapped != ids.end()) child = mapped->second;
        }
      }
      bind_element(copy, items[n], item_prefix);
      copy.server_props.insert_or_assign(std::string(kRepeatCopyProp), repeat_id);
      copies.push_back(std::move(copy));
    }
    roots.push_back(template_found ? template_id + suffix : std::string());
  }

  // Only the copies this repeat made go: authored ids that merely look like copies stay.
  std::erase_if(view.nodes, [&](const ir::IrViewNode& node) {
    // The old copies must go before the new ones are appended, as both carry the same mark and
    // often the same ids.
    const std::string* owner = prop(node, kRepeatCopyProp.data());
    if (!owner || *owner != repeat_id) return false;
    expansion.removed.push_back(node.id);
    return true;
  });
  // Looked up again by id, since the erase may have shifted the nodes.
  if (ir::IrViewNode* node = ir::find_view_node(view.nodes, repeat_id); node && is_repeat_container(node->kind)) {
    node->children = std::move(roots);
  }
  for (ir::IrViewNode& copy : copies) {
    // An id can be in both lists: going from three elements to two with a one-node template
    // removes "card__0" to "card__2" and adds "card__0" and "card__1".
    expansion.added.push_back(copy.id);
    view.nodes.push_back(std::move(copy));
  }
  base::progress("hydration", "expanded " + std::to_string(items.size()) + " items for collection '" +
                 std::string(collection) + "'");
  return expansion;
}

}  // namespace morva::scene
