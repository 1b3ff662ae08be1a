#include "morva-js/dom_shim/elements/element_tree_natives.h"

#include <spdlog/logger.h>

#include <optional>
#include <string>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/engine/v8/native.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

namespace {

using H = ElementHandles;

// The child's parent before the change, live or detached: the old parent of the observers' records.
std::optional<NodeId> parent_before(const H& h, NodeId child) {
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  return doc ? (*doc)->parent_of_any(child) : std::nullopt;
}

// The child's siblings before it leaves `parent`, for the removal record; built only while observers listen.
ChildListSiblings siblings_before(const H& h, std::optional<NodeId> parent, NodeId child) {
  if (!parent || !h.page_state || !observers_registered(*h.page_state->borrow())) return {};
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  return siblings_in(document_of(doc), *parent, child);
}

// Whether removing `removed` takes the focus (or the control being edited) with it; asked before the change.
FocusInSubtree focus_test(const H& h, NodeId removed) {
  if (!h.page_state) return {};
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  std::optional<base::SharedCell<web::FormControlStates>::Ref> forms;
  if (h.form_controls) forms.emplace(h.form_controls->borrow());
  return focused_node_in_subtree(*h.page_state->borrow(), document_of(doc), forms ? &**forms : nullptr, removed);
}

// What a removal leaves behind: the focus cleared when it went with the subtree, one observer record on the
// parent it left, and a new layout epoch.
void after_removal(const H& h, const FocusInSubtree& focus, std::optional<NodeId> old_parent, NodeId child,
                   ChildListSiblings siblings) {
  if (!h.page_state) return;
  auto page = h.page_state->borrow_mut();
  if (focus.inside) {
    std::optional<base::SharedCell<web::FormControlStates>::RefMut> forms;
    if (h.form_controls) forms.emplace(h.form_controls->borrow_mut());
    clear_focus_after_removal(*page, forms ? &**forms : nullptr, focus);
  }
  if (old_parent) {
    const std::optional<DocumentRef> doc = borrow_document(h.document);
    const NodeId removed[] = {child};
    queue_child_list(*page, document_of(doc), *old_parent, {}, removed, std::move(siblings));
  }
  note_layout_write(*page);
}

// The text of a tree write's id argument, for its messages only.
std::string id_text(const NativeArgs& args, std::size_t index) { return native_arg_string(args, index); }

// appendChild, and insertBefore with or without its reference: the move through the layer, then the
// observers' records and a new layout epoch. Answers the child's id.
base::Result<ScriptValue> move_child(const H& h, const NativeArgs& args, std::string_view operation,
                                     std::optional<NodeId> reference) {
  const std::optional<NodeId> parent = native_arg_node_id(args, 0);
  const std::optional<NodeId> child = native_arg_node_id(args, 1);
  if (!h.mutation_layer || !parent || !child) {
    return tree_write_dropped(operation, id_text(args, 0), id_text(args, 1));
  }
  const std::optional<NodeId> old_parent = parent_before(h, *child);
  ChildListSiblings old_siblings = siblings_before(h, old_parent, *child);
  bool moved = false;
  {
    auto layer = h.mutation_layer->borrow_mut();
    moved = reference ? layer->insert_child_before(*parent, *child, *reference) : layer->insert_child(*parent, *child);
  }
  if (!moved) return refused_move(operation, id_text(args, 0), id_text(args, 1));
  if (h.page_state) {
    auto page = h.page_state->borrow_mut();
    const std::optional<DocumentRef> doc = borrow_document(h.document);
    queue_move_records(*page, document_of(doc), old_parent, *parent, *child, std::move(old_siblings));
    note_layout_write(*page);
  }
  return node_id_value(*child);
}

base::Result<ScriptValue> append_child(const H& h, const NativeArgs& args) {
  return move_child(h, args, "appendChild", std::nullopt);
}

// Whether argument `index` stands for no node: null or the empty text.
bool no_node_arg(const NativeArgs& args, std::size_t index) {
  if (native_arg_u32_exact(args, index)) return false;
  const std::string text = native_arg_string(args, index);
  return text.empty() || text == "null";
}

base::Result<ScriptValue> insert_before(const H& h, const NativeArgs& args) {
  // No reference node: the child goes last, as with appendChild.
  if (no_node_arg(args, 2)) return move_child(h, args, "insertBefore", std::nullopt);
  const std::optional<NodeId> before = native_arg_node_id(args, 2);
  if (!before) return tree_write_dropped("insertBefore", id_text(args, 0), id_text(args, 1));
  return move_child(h, args, "insertBefore", before);
}

base::Result<ScriptValue> remove_child(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> parent = native_arg_node_id(args, 0);
  const std::optional<NodeId> child = native_arg_node_id(args, 1);
  if (!h.mutation_layer || !parent || !child) {
    return tree_write_dropped("removeChild", id_text(args, 0), id_text(args, 1));
  }
  const FocusInSubtree focus = focus_test(h, *child);
  ChildListSiblings siblings = siblings_before(h, parent, *child);
  if (!h.mutation_layer->borrow_mut()->remove_child(*parent, *child)) {
    return refused_move("removeChild", id_text(args, 0), id_text(args, 1));
  }
  after_removal(h, focus, parent, *child, std::move(siblings));
  return node_id_value(*child);
}

base::Result<ScriptValue> remove_self(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.mutation_layer || !node) {
    base::logger("morva_js::dom_shim").warn("remove: no RuntimeMutationLayer; node={}", native_arg_string(args, 0));
    return ScriptValue::undefined();
  }
  const std::optional<NodeId> old_parent = parent_before(h, *node);
  const FocusInSubtree focus = focus_test(h, *node);
  ChildListSiblings siblings = siblings_before(h, old_parent, *node);
  if (!h.mutation_layer->borrow_mut()->remove_from_parent(*node)) return ScriptValue::undefined();
  after_removal(h, focus, old_parent, *node, std::move(siblings));
  return ScriptValue::undefined();
}

// Of the ids listed (joined by ","), those whose nodes are not in the document: the element objects script may
// let go of. Each comes as "<id>", or as "<id>:<root>" when it lies under the root of a removed tree.
base::Result<ScriptValue> not_connected_among(const H& h, const NativeArgs& args) {
  const std::string listed = native_arg_string(args, 0);
  const std::optional<DocumentRef> doc = borrow_document(h.document);
  if (!doc) return ScriptValue::string({});
  std::string gone;
  for (const std::string_view piece : base::split_at(listed, ',')) {
    const std::optional<NodeId> id = parse_node_id(piece);
    if (!id || (*doc)->contains(*id)) continue;
    NodeId root = *id;
    while (const std::optional<NodeId> up = (*doc)->detached_parent(root)) root = *up;
    if (!gone.empty()) gone += ',';
    gone += std::to_string(*id);
    if (root != *id) gone += ':' + std::to_string(root);
  }
  return ScriptValue::string(gone);
}

// Script's element object of the node was collected: a removed tree no script holds is freed.
base::Result<ScriptValue> release_node(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.mutation_layer || !node) return ScriptValue::number(0);
  const auto layer = h.mutation_layer->borrow();
  return ScriptValue::number(static_cast<double>(layer->document.borrow_mut()->release_from_script(*node)));
}

}  // namespace

void install_tree_mutation_bodies(BridgeTable<ElementHandles>& table) {
  table_entry(table, "__morva_el_appendChild").body = append_child;
  table_entry(table, "__morva_el_insertBefore").body = insert_before;
  table_entry(table, "__morva_el_removeChild").body = remove_child;
  table_entry(table, "__morva_el_remove").body = remove_self;
  table_entry(table, "__morva_el_notConnectedAmong").body = not_connected_among;
  table_entry(table, "__morva_el_releaseNode").body = release_node;
}

}  // namespace morva::js
