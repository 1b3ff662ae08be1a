// The selector queries behind the DOM bridge (querySelector, querySelectorAll, matches) and the font-face
// reader.
#include "morva-web/runtime/dom_api/read.h"

#include "morva-css/selectors/parser.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/dom_api/detached_matching.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/sheet/rule_list.h"

namespace morva::web {

bool element_matches(const ViewDocument& document, NodeId id, const css::SelectorList& selectors) {
  const ViewNode* live = document.node(id);
  if (live == nullptr) return detached_element_matches(document, id, selectors);
  if (!live->kind.is_element()) return false;
  return selector_list_matches(selectors, ViewDocElement::at_rest(document, id));
}

namespace {

// Calls `found(id)` for each element from the nodes of `work` on (the last first), in pre-order through live and
// detached children, that the list matches, until it returns false.
template <class Found>
void for_each_match(const ViewDocument& document, std::vector<NodeId> work, const css::SelectorList& list,
                    Found&& found) {
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    if (element_matches(document, current, list) && !found(current)) return;
    if (const std::optional<ViewDocument::NodeParts> parts = document.node_parts(current)) {
      work.insert(work.end(), parts->children.rbegin(), parts->children.rend());
    }
  }
}

// The children of `scope`, last first, for a walk that starts below it.
std::vector<NodeId> children_to_walk(const ViewDocument& document, NodeId scope) {
  std::vector<NodeId> work;
  if (const std::optional<ViewDocument::NodeParts> parts = document.node_parts(scope)) {
    work.assign(parts->children.rbegin(), parts->children.rend());
  }
  return work;
}

std::optional<NodeId> first_match(const ViewDocument& document, std::vector<NodeId> work,
                                  const css::SelectorList& selectors) {
  std::optional<NodeId> first;
  for_each_match(document, std::move(work), selectors, [&](NodeId id) {
    first = id;
    return false;
  });
  return first;
}

void all_matches(const ViewDocument& document, std::vector<NodeId> work, const css::SelectorList& selectors,
                 std::vector<NodeId>& out) {
  for_each_match(document, std::move(work), selectors, [&](NodeId id) {
    out.push_back(id);
    return true;
  });
}

}  // namespace

std::optional<NodeId> query_selector(const ViewDocument& document, NodeId start, const css::SelectorList& selectors) {
  return first_match(document, {start}, selectors);
}

void query_selector_all(const ViewDocument& document, NodeId start, const css::SelectorList& selectors,
                        std::vector<NodeId>& out) {
  all_matches(document, {start}, selectors, out);
}

std::optional<NodeId> query_descendant(const ViewDocument& document, NodeId scope, const css::SelectorList& selectors) {
  return first_match(document, children_to_walk(document, scope), selectors);
}

void query_descendants(const ViewDocument& document, NodeId scope, const css::SelectorList& selectors,
                       std::vector<NodeId>& out) {
  all_matches(document, children_to_walk(document, scope), selectors, out);
}

std::optional<NodeId> query_selector(const ViewDocument& document, NodeId start, std::string_view selectors) {
  const base::Result<css::SelectorList> list = css::parse_selector_list(selectors);
  return list ? query_selector(document, start, *list) : std::nullopt;
}

std::vector<NodeId> query_selector_all(const ViewDocument& document, NodeId start, std::string_view selectors) {
  std::vector<NodeId> all;
  if (const base::Result<css::SelectorList> list = css::parse_selector_list(selectors)) {
    query_selector_all(document, start, *list, all);
  }
  return all;
}

std::vector<NodeId> elements_by_class_names(const ViewDocument& document, std::string_view names) {
  std::vector<std::string_view> wanted;
  for (std::string_view rest = names, name = next_class_token(rest); !name.empty(); name = next_class_token(rest)) {
    wanted.push_back(name);
  }
  std::vector<NodeId> found;
  if (wanted.empty()) return found;
  document.visit_live_subtree(document.root, true, [&](NodeId id, const ViewNode& live) {
    if (!live.kind.is_element()) return;
    const std::string* classes = live.attributes.find("class");
    if (classes == nullptr) return;
    for (const std::string_view name : wanted) {
      if (!class_list_contains(*classes, name)) return;
    }
    found.push_back(id);
  });
  return found;
}

std::vector<FontFaceSpec> font_faces_from_css(std::string_view css) {
  std::vector<CssRule> rules;
  std::vector<FontFaceSpec> font_faces;
  LayerTree layers;
  parse_rule_list(css, RuleListOutputs{rules, font_faces}, MediaCondition{}, false, layers, 0);
  return font_faces;
}

}  // namespace morva::web
