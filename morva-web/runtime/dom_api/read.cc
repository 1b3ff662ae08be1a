// The selector queries behind the DOM bridge (querySelector, querySelectorAll, matches) and the font-face
// reader.
#include "morva-web/runtime/dom_api/read.h"

#include <variant>

#include "morva-css/selectors/matcher.h"

#include "morva-css/selectors/parser.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/dom_api/detached_matching.h"
#include "morva-web/style/cascade/element_adapters.h"
#include "morva-web/style/sheet/rule_list.h"

namespace morva::web {

bool element_matches(const ViewDocument& document, NodeId id, const css::SelectorList& selectors,
                     const QueryState& state) {
  const ViewNode* live = document.node(id);
  if (live == nullptr) return detached_element_matches(document, id, selectors, state.scope);
  if (!live->kind.is_element()) return false;
  ViewDocElement element = ViewDocElement::at_rest(document, id);
  if (state.focused && document.node(*state.focused) != nullptr) {
    element.state_node_id = *state.focused;
    element.state.focused = true;
    element.state.focus_visible = state.focus_visible;
    element.state.focus_anchor = *state.focused;
  }
  css::SelectorMatcher<ViewDocElement> matcher(state.scope);
  return matcher.list_matches(selectors, element);
}

namespace {

// Calls `found(id)` for each element from the nodes of `work` on (the last first), in pre-order through live and
// detached children, that the list matches, until it returns false.
template <class Found>
void for_each_match(const ViewDocument& document, std::vector<NodeId> work, const css::SelectorList& list,
                    const QueryState& state, Found&& found) {
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    if (element_matches(document, current, list, state) && !found(current)) return;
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
                                  const css::SelectorList& selectors, const QueryState& state) {
  std::optional<NodeId> first;
  for_each_match(document, std::move(work), selectors, state, [&](NodeId id) {
    first = id;
    return false;
  });
  return first;
}

void all_matches(const ViewDocument& document, std::vector<NodeId> work, const css::SelectorList& selectors,
                 const QueryState& state, std::vector<NodeId>& out) {
  for_each_match(document, std::move(work), selectors, state, [&](NodeId id) {
    out.push_back(id);
    return true;
  });
}

// The id the subject of a one-selector list must carry ("#a", "div#a.b", "p > #a"), if it names one.
const std::string* subject_id(const css::SelectorList& selectors) {
  if (selectors.selectors.size() != 1 || selectors.selectors.front().compounds.empty()) return nullptr;
  for (const css::SimpleSelector& part : selectors.selectors.front().compounds.back().parts) {
    if (const auto* id = std::get_if<css::IdSelector>(&part)) return &id->name;
  }
  return nullptr;
}

enum class Scope : bool { WithStart, BelowStart };

// Answers a query over the live subtree of `start` whose subject must carry an id held by at most one live
// element: that element, if it lies in the scope and matches, else nothing, found through the id index instead
// of a walk (the subtree of a live node is live). False, leaving `found` alone, when the walk is needed: a
// detached start, no subject id, or an id that several elements carry.
bool answer_by_id(const ViewDocument& document, NodeId start, Scope scope, const css::SelectorList& selectors,
                  const QueryState& state, std::optional<NodeId>& found) {
  const std::string* id = subject_id(selectors);
  if (id == nullptr || document.node(start) == nullptr) return false;
  const std::uint32_t holders = document.id_holder_count(*id);
  if (holders > 1) return false;
  found.reset();
  const auto holder = document.id_index.find(*id);
  if (holders == 0 || holder == document.id_index.end()) return true;
  const NodeId candidate = holder->second;
  bool in_scope = scope == Scope::WithStart && candidate == start;
  for (const NodeId ancestor : document.ancestors(candidate)) {
    if (in_scope) break;
    if (ancestor == start) in_scope = true;
  }
  if (in_scope && element_matches(document, candidate, selectors, state)) found = candidate;
  return true;
}

}  // namespace

std::optional<NodeId> query_selector(const ViewDocument& document, NodeId start, const css::SelectorList& selectors,
                                     const QueryState& state) {
  std::optional<NodeId> found;
  if (answer_by_id(document, start, Scope::WithStart, selectors, state, found)) return found;
  return first_match(document, {start}, selectors, state);
}

void query_selector_all(const ViewDocument& document, NodeId start, const css::SelectorList& selectors,
                        std::vector<NodeId>& out, const QueryState& state) {
  if (std::optional<NodeId> found; answer_by_id(document, start, Scope::WithStart, selectors, state, found)) {
    if (found) out.push_back(*found);
    return;
  }
  all_matches(document, {start}, selectors, state, out);
}

std::optional<NodeId> query_descendant(const ViewDocument& document, NodeId scope, const css::SelectorList& selectors,
                                       QueryState state) {
  if (!state.scope) state.scope = scope;
  std::optional<NodeId> found;
  if (answer_by_id(document, scope, Scope::BelowStart, selectors, state, found)) return found;
  return first_match(document, children_to_walk(document, scope), selectors, state);
}

void query_descendants(const ViewDocument& document, NodeId scope, const css::SelectorList& selectors,
                       std::vector<NodeId>& out, QueryState state) {
  if (!state.scope) state.scope = scope;
  if (std::optional<NodeId> found; answer_by_id(document, scope, Scope::BelowStart, selectors, state, found)) {
    if (found) out.push_back(*found);
    return;
  }
  all_matches(document, children_to_walk(document, scope), selectors, state, out);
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
