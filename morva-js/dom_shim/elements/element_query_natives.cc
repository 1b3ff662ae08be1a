/*
 * Answers tree navigation, containment, tree order and selector queries from the document, which
 * it only reads. A body turns its arguments into node ids, gives a fixed answer when an id or the
 * document is lacking, and otherwise borrows the document for the length of the read. The parent,
 * child and sibling reads share one template that wraps small functions over the document. The
 * position comparison builds on containment, then on tree roots, then on a pre-order walk. The
 * selector reads parse the selector first and run it with a query state made from the page.
 */
#include "morva-js/dom_shim/elements/element_query_natives.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/nodes/selector_query.h"
#include "morva-web/runtime/dom_api/read.h"

namespace morva::js {

namespace {

using H = ElementHandles;

// The DOM's compareDocumentPosition bits.
namespace position {
// Each constant is a separate bit and is used at most once in a sum, so adding them equals or-ing
// them: kContainedBy + kFollowing is 16 + 4 = 20. They are doubles because the answer goes out as
// a script number.
constexpr double kDisconnected = 0x01;
constexpr double kPreceding = 0x02;
constexpr double kFollowing = 0x04;
constexpr double kContains = 0x08;
constexpr double kContainedBy = 0x10;
constexpr double kImplementationSpecific = 0x20;
}  // namespace position

std::optional<NodeId> answer_of_parent(const web::ViewDocument& doc, NodeId node) { return doc.parent_of_any(node); }

// Generated content is no node for scripts: the first and last children and the siblings step over it.
std::optional<NodeId> answer_of_first_child(const web::ViewDocument& doc, NodeId node) {
  const std::optional<web::ViewDocument::NodeParts> parts = doc.node_parts(node);
  // An unknown node and a node without an eligible child give the same empty answer.
  if (!parts) return std::nullopt;
  const auto found = std::ranges::find_if(parts->children, [&](NodeId c) { return !doc.is_generated_content(c); });
  return found == parts->children.end() ? std::nullopt : std::optional<NodeId>(*found);
}

std::optional<NodeId> answer_of_last_child(const web::ViewDocument& doc, NodeId node) {
  const std::optional<web::ViewDocument::NodeParts> parts = doc.node_parts(node);
  if (!parts) return std::nullopt;
  // The reverse iterators make the search start at the last child, so with children 4, 7 and a
  // generated 9 it steps over 9 and answers 7. The end to compare with is therefore rend().
  const auto found = std::ranges::find_if(parts->children.rbegin(), parts->children.rend(),
                                          [&](NodeId c) { return !doc.is_generated_content(c); });
  return found == parts->children.rend() ? std::nullopt : std::optional<NodeId>(*found);
}

// The sibling `step` places away (+1 or -1), or with `elements_only` the first element in that direction.
template <int Step, bool ElementsOnly>
std::optional<NodeId> answer_of_sibling(const web::ViewDocument& doc, NodeId node) {
  // A node without a parent has no siblings, so the root of a detached tree answers none in either
  // direction.
  const std::optional<NodeId> parent = doc.parent_of_any(node);
  if (!parent) return std::nullopt;
  const std::optional<web::ViewDocument::NodeParts> parts = doc.node_parts(*parent);
  if (!parts) return std::nullopt;
  const std::vector<NodeId>& siblings = parts->children;
  std::size_t at = 0;
  while (at < siblings.size() && siblings[at] != node) ++at;
  // The parent's list does not name the node, so there is no place to step from.
  if (at == siblings.size()) return std::nullopt;
  // The index is signed so that stepping back from the first child gives -1 and ends the loop; an
  // unsigned index would wrap to a huge value.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) + Step;
       i >= 0 && i < static_cast<std::ptrdiff_t>(siblings.size()); i += Step) {
    const NodeId candidate = siblings[static_cast<std::size_t>(i)];
    // With an element 5, a text 6 and an element 7 as siblings, the step forward from 5 answers 6,
    // or 7 when only elements count.
    if (ElementsOnly ? doc.is_element(candidate) : !doc.is_generated_content(candidate)) return candidate;
  }
  return std::nullopt;
}

using OneIdRead = std::optional<NodeId> (*)(const web::ViewDocument&, NodeId);

// A read that answers one id or null.
template <OneIdRead Read>
base::Result<ScriptValue> one_id(const H& h, const NativeArgs& args, std::string_view operation) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Null, operation, native_arg_string(args, 0));
  const auto doc = h.document->borrow();
  const std::optional<NodeId> answer = Read(*doc, *node);
  // A number, which the element objects key their cache by with no text made per call.
  return answer ? ScriptValue::number(static_cast<double>(*answer)) : ScriptValue::null();
}

// Wraps each read in a plain two-argument function, the shape a table entry's body takes, and ties
// it to the operation name given on a miss. The sibling reads stand in parentheses because the
// comma in their template arguments would otherwise split the macro's arguments.
#define MORVA_ONE_ID_NATIVE(function, operation, read) \
  base::Result<ScriptValue> function(const H& h, const NativeArgs& args) { return one_id<read>(h, args, operation); }
MORVA_ONE_ID_NATIVE(parent_of, "parentOf", answer_of_parent)
MORVA_ONE_ID_NATIVE(first_child_of, "firstChildOf", answer_of_first_child)
MORVA_ONE_ID_NATIVE(last_child_of, "lastChildOf", answer_of_last_child)
MORVA_ONE_ID_NATIVE(next_sibling_of, "nextSiblingOf", (answer_of_sibling<1, false>))
MORVA_ONE_ID_NATIVE(previous_sibling_of, "previousSiblingOf", (answer_of_sibling<-1, false>))
MORVA_ONE_ID_NATIVE(next_element_sibling_of, "nextElementSiblingOf", (answer_of_sibling<1, true>))
MORVA_ONE_ID_NATIVE(previous_element_sibling_of, "previousElementSiblingOf", (answer_of_sibling<-1, true>))
#undef MORVA_ONE_ID_NATIVE

// Every ancestor through live and detached parents, nearest first: an event's path in one call, not one call
// per level.
base::Result<ScriptValue> ancestors_of(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Text, "ancestorsOf", native_arg_string(args, 0));
  const auto doc = h.document->borrow();
  std::vector<NodeId> chain;
  // The node itself is not listed: for 9 below 4 below 1 the chain is 4, 1. A node without a
  // parent gives an empty list.
  for (std::optional<NodeId> up = doc->parent_of_any(*node); up; up = doc->parent_of_any(*up)) chain.push_back(*up);
  return ScriptValue::string(node_list_text(chain));
}

base::Result<ScriptValue> children_of(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Text, "childrenOf", native_arg_string(args, 0));
  // The temporary borrow lasts until the end of the full expression, so the document stays
  // borrowed while the id text is made.
  return ScriptValue::string(node_list_text(h.document->borrow()->children(*node)));
}

base::Result<ScriptValue> contains(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::optional<NodeId> other = native_arg_node_id(args, 1);
  if (!node || !other) return ScriptValue::boolean(false);
  // Equal ids answer true before the document is asked, so a node contains itself, even when there
  // is no document.
  if (*node == *other) return ScriptValue::boolean(true);
  if (!h.document) return ScriptValue::boolean(false);
  return ScriptValue::boolean(h.document->borrow()->contains_descendant(*node, *other));
}

base::Result<ScriptValue> has_child_nodes(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return ScriptValue::boolean(false);
  // Built on the first-child read so that both agree: a node whose children are all generated
  // content has no child nodes.
  return ScriptValue::boolean(answer_of_first_child(*h.document->borrow(), *node).has_value());
}

base::Result<ScriptValue> is_connected(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return ScriptValue::boolean(false);
  // This asks whether the node is in the live document, not whether it exists: a detached node
  // answers false although its tree can still be navigated.
  return ScriptValue::boolean(h.document->borrow()->contains(*node));
}

// The topmost node above `id` through live and detached parents: the root of its tree.
NodeId tree_root(const web::ViewDocument& doc, NodeId id) {
  // The body moves `id` up before the loop's step reads it, so each step asks for the parent of
  // the node just reached. A node without a parent is its own root.
  for (std::optional<NodeId> up = doc.parent_of_any(id); up; up = doc.parent_of_any(id)) id = *up;
  return id;
}

// Whether `first` comes before `second` in a pre-order walk from `root` (both lie below it).
bool precedes_in_tree(const web::ViewDocument& doc, NodeId root, NodeId first, NodeId second) {
  // An explicit stack takes the place of recursion, so a deep tree does not use up the call stack.
  std::vector<NodeId> work{root};
  while (!work.empty()) {
    const NodeId current = work.back();
    work.pop_back();
    // The first of the two to be popped decides, and the walk stops there. Equal ids would answer
    // true, but the caller has ruled them out.
    if (current == first) return true;
    if (current == second) return false;
    if (const std::optional<web::ViewDocument::NodeParts> parts = doc.node_parts(current)) {
      // Children are pushed last to first so that the first child is popped next. With 2 and 3
      // below 1, and 4 below 2, the nodes come out as 1, 2, 4, 3, so 4 precedes 3.
      work.insert(work.end(), parts->children.rbegin(), parts->children.rend());
    }
  }
  return false;
}

// The answer tells where `other` lies as seen from `node`. The order of the tests matters: the
// walk at the end is only meaningful for two known, different nodes of one tree where neither
// contains the other.
double document_position(const web::ViewDocument& doc, NodeId node, NodeId other) {
  using namespace position;
  if (node == other) return 0;
  // A node the document does not know has no place in any tree, so the answer is 1 + 32 = 33,
  // without a direction bit.
  if (!doc.node_parts(node) || !doc.node_parts(other)) return kDisconnected + kImplementationSpecific;
  if (doc.contains_descendant(node, other)) return kContainedBy + kFollowing;
  // An ancestor comes before its descendants in tree order, so containing goes with preceding: 8 +
  // 2 = 10.
  if (doc.contains_descendant(other, node)) return kContains + kPreceding;
  const NodeId root = tree_root(doc, node);
  // The ids decide between separate trees: node 7 against other 3 gives 1 + 32 + 2 = 35, and the
  // swapped call gives 1 + 32 + 4 = 37.
  if (root != tree_root(doc, other)) {
    // Different trees: an order that stays the same between calls, and the reverse the other way round.
    return kDisconnected + kImplementationSpecific + (other < node ? kPreceding : kFollowing);
  }
  // `other` is passed as the first node, so a true answer means it precedes `node`.
  return precedes_in_tree(doc, root, other, node) ? kPreceding : kFollowing;
}

base::Result<ScriptValue> compare_document_position(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::optional<NodeId> other = native_arg_node_id(args, 1);
  if (!h.document || !node || !other) {
    // The same 33 that document_position gives for an unknown node.
    return ScriptValue::number(position::kDisconnected + position::kImplementationSpecific);
  }
  return ScriptValue::number(document_position(*h.document->borrow(), *node, *other));
}

// The query state of a call on `node`: the element is :scope, under the page's focus.
web::QueryState query_state(const H& h, NodeId node) {
  // Without page state the query still runs, with a null page in place of the focus.
  if (!h.page_state) return selector_query_state(nullptr, node);
  return selector_query_state(&*h.page_state->borrow(), node);
}

// An optional third argument names the :scope element when it is not the tested one: closest() tests each
// ancestor against the element it was called on.
base::Result<ScriptValue> matches(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string selector = native_arg_string(args, 1);
  // The miss is answered before the selector is parsed, so a malformed selector on an unreadable
  // id gives false here and not a parse failure.
  if (!h.document || !node) return read_miss(EmptyResult::False, "matches", native_arg_string(args, 0), NamedArg{"selector", selector});
  const base::Result<css::SelectorList> list = parse_script_selector("matches", selector);
  // A selector that does not parse is returned as a failure, which keeps it apart from one that
  // matches nothing.
  if (!list) return base::fail(list.error());
  // When closest() on 9 tests its ancestor 4, the arguments are 4, the selector and 9, so :scope
  // means 9. With no readable third argument the tested element is its own scope.
  const NodeId scope = native_arg_node_id(args, 2).value_or(*node);
  return ScriptValue::boolean(web::element_matches(*h.document->borrow(), *node, *list, query_state(h, scope)));
}

base::Result<ScriptValue> query_selector(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string selector = native_arg_string(args, 1);
  if (!h.document || !node) return read_miss(EmptyResult::Null, "querySelector", native_arg_string(args, 0), NamedArg{"selector", selector});
  const base::Result<css::SelectorList> list = parse_script_selector("querySelector", selector);
  if (!list) return base::fail(list.error());
  const std::optional<NodeId> found =
      web::query_descendant(*h.document->borrow(), *node, *list, query_state(h, *node));
  // Null stands for no match as well as for a miss.
  return found ? node_id_value(*found) : ScriptValue::null();
}

base::Result<ScriptValue> query_selector_all(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string selector = native_arg_string(args, 1);
  if (!h.document || !node) {
    return read_miss(EmptyResult::Text, "querySelectorAll", native_arg_string(args, 0), NamedArg{"selector", selector});
  }
  const base::Result<css::SelectorList> list = parse_script_selector("querySelectorAll", selector);
  if (!list) return base::fail(list.error());
  std::vector<NodeId> found;
  web::query_descendants(*h.document->borrow(), *node, *list, found, query_state(h, *node));
  // No match gives the text of an empty list, never null, so the caller can treat each answer as a
  // list.
  return ScriptValue::string(node_list_text(found));
}

}  // namespace

// The names must match the entries of the table exactly, as they are the only link between the
// two. The three selector reads use the page state besides the document, and the others use the
// document alone; the masks of their entries grant just that.
void install_tree_read_bodies(BridgeTable<ElementHandles>& table) {
  table_entry(table, "__morva_el_parentOf").body = parent_of;
  table_entry(table, "__morva_el_ancestorsOf").body = ancestors_of;
  table_entry(table, "__morva_el_childrenOf").body = children_of;
  table_entry(table, "__morva_el_firstChildOf").body = first_child_of;
  table_entry(table, "__morva_el_lastChildOf").body = last_child_of;
  table_entry(table, "__morva_el_nextSiblingOf").body = next_sibling_of;
  table_entry(table, "__morva_el_previousSiblingOf").body = previous_sibling_of;
  table_entry(table, "__morva_el_nextElementSiblingOf").body = next_element_sibling_of;
  table_entry(table, "__morva_el_previousElementSiblingOf").body = previous_element_sibling_of;
  table_entry(table, "__morva_el_contains").body = contains;
  table_entry(table, "__morva_el_hasChildNodes").body = has_child_nodes;
  table_entry(table, "__morva_el_isConnected").body = is_connected;
  table_entry(table, "__morva_el_compareDocumentPosition").body = compare_document_position;
  table_entry(table, "__morva_el_matches").body = matches;
  table_entry(table, "__morva_el_querySelector").body = query_selector;
  table_entry(table, "__morva_el_querySelectorAll").body = query_selector_all;
}

}  // namespace morva::js
