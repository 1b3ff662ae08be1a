/*
 * Serialises nodes to markup, replaces an element's children from markup and copies nodes, as
 * native bodies that reach the document through the handles in ElementHandles. The replacing write
 * runs in a fixed order: facts about the old tree are gathered under shared borrows, the swap
 * happens under an exclusive one, and the observer record and the follow-up work then use the
 * facts gathered before. install_markup_bodies attaches the bodies, by name, to entries that must
 * already be in the table.
 */
#include "morva-js/dom_shim/elements/element_markup_natives.h"

#include <spdlog/logger.h>

#include <optional>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/elements/element_content_writes.h"
#include "morva-web/runtime/dom_api/markup_write.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

namespace {

using H = ElementHandles;

base::Result<ScriptValue> get_inner_html(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Text, "getInnerHTML", native_arg_string(args, 0));
  std::string markup;
  h.document->borrow()->serialize_inner_html(*node, markup);
  return ScriptValue::string(std::move(markup));
}

base::Result<ScriptValue> get_outer_html(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Text, "getOuterHTML", native_arg_string(args, 0));
  std::string markup;
  h.document->borrow()->serialize_html(*node, markup);
  return ScriptValue::string(std::move(markup));
}

base::Result<ScriptValue> set_inner_html(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string markup = native_arg_string(args, 1);
  if (!h.mutation_layer || !node) return write_dropped("__morva_el_setInnerHTML", native_arg_string(args, 0));
  // Taken before the write: once the children are replaced, a focused node among the old ones no
  // longer lies below this node and could not be found there.
  const FocusInSubtree focus = focus_below(h, *node);
  bool style_target = false;
  bool live_target = false;
  {
    // The enclosing block ends both shared borrows before the layer is borrowed mutably for the
    // replacement.
    const auto layer = h.mutation_layer->borrow();
    const auto doc = layer->document.borrow();
    style_target = doc->is_style_element(*node);
    live_target = doc->contains(*node);
    // The old children are named in the observers' record, so they must outlive the write.
    if (h.page_state && observers_registered(*h.page_state->borrow())) {
      // The marking is done only when observers are registered, as without them no record will
      // name the old children.
      for (const NodeId child : doc->children(*node)) doc->note_handed_to_script(child);
    }
  }
  const web::MarkupReplacement replaced =
      web::replace_children_with_markup(*h.mutation_layer->borrow_mut(), *node, markup);
  // A write that was not done queues no record and skips the follow-up.
  if (!replaced.done) return ScriptValue::undefined();
  if (h.page_state) {
    auto page = h.page_state->borrow_mut();
    // The borrow is kept in a local so that the document passed to queue_child_list stays borrowed
    // for the whole call.
    const std::optional<DocumentRef> doc = borrow_document(h.document);
    queue_child_list(*page, document_of(doc), *node, replaced.added, replaced.removed);
  }
  // Runs without page state too, and after the block above has given back its mutable borrow of
  // the page.
  after_children_replaced(h, focus, style_target, live_target, markup);
  return ScriptValue::undefined();
}

base::Result<ScriptValue> clone_node(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const bool deep = native_arg_bool(args, 1);
  std::optional<NodeId> copy;
  if (h.mutation_layer && node) copy = h.mutation_layer->borrow()->document.borrow_mut()->clone_node(*node, deep);
  // One null answer covers a missing layer, an unreadable id and a node the document gave no copy
  // for.
  if (!copy) {
    base::logger("morva_js::dom_shim").warn("cloneNode: no RuntimeMutationLayer; node_id={}", native_arg_string(args, 0));
    return ScriptValue::null();
  }
  return ScriptValue::string(std::to_string(*copy));
}

}  // namespace

void install_markup_bodies(BridgeTable<ElementHandles>& table) {
  table_entry(table, "__morva_el_getInnerHTML").body = get_inner_html;
  table_entry(table, "__morva_el_getOuterHTML").body = get_outer_html;
  table_entry(table, "__morva_el_setInnerHTML").body = set_inner_html;
  table_entry(table, "__morva_el_cloneNode").body = clone_node;
}

}  // namespace morva::js
