/*
 * Reads and writes an element's inline style for script. The two reads answer from the document
 * when its handle is there, and otherwise from the page state's `inline_styles` map. The three
 * writes hand their change as a callback to one shared routine, which takes the old attribute,
 * runs the change, queues the observers' record, passes the mutation record to the layer and then
 * marks layout. Document, layer and page are shared cells, so each borrow ends before a
 * conflicting one starts.
 */
#include "morva-js/dom_shim/elements/inline_style_natives.h"

#include <optional>
#include <string>

#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-web/runtime/dom_api/inline_style_write.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

namespace {

using H = ElementHandles;

// Answers "" for a text that is not an id, and for a property that is not set.
base::Result<ScriptValue> style_get(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  if (!node) return ScriptValue::string({});
  if (h.document) {
    // With a document its answer is final: a property missing there is not looked up in the page's
    // map.
    return ScriptValue::string(web::inline_style_value(*h.document->borrow(), *node, name).value_or(std::string()));
  }
  if (!h.page_state) return ScriptValue::string({});
  const auto page = h.page_state->borrow();
  const auto styles = page->inline_styles.find(*node);
  if (styles == page->inline_styles.end()) return ScriptValue::string({});
  // The name is looked up exactly as script gave it.
  const auto value = styles->second.find(name);
  return ScriptValue::string(value == styles->second.end() ? std::string() : value->second);
}

base::Result<ScriptValue> style_get_css_text(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!node) return ScriptValue::string({});
  if (h.document) return ScriptValue::string(h.document->borrow()->attribute(*node, "style").value_or(std::string()));
  if (!h.page_state) return ScriptValue::string({});
  const auto page = h.page_state->borrow();
  const auto styles = page->inline_styles.find(*node);
  std::string text;
  if (styles != page->inline_styles.end()) {
    // Joins the declarations in the map's own order: color = red and width = 1px give "color: red;
    // width: 1px;".
    for (const auto& [property, value] : styles->second) {
      if (!text.empty()) text.push_back(' ');
      text.append(property).append(": ").append(value).append(";");
    }
  }
  return ScriptValue::string(std::move(text));
}

// The style attribute before a write, for the observers' records; read only while observers listen.
std::optional<std::string> style_before(const H& h, NodeId node) {
  // None stands both for no listening observers and for no attribute. The layer is used unchecked
  // below, so callers must have tested it.
  if (!h.page_state || !observers_registered(*h.page_state->borrow())) return std::nullopt;
  return h.mutation_layer->borrow()->document.borrow()->attribute(node, "style");
}

// Records a write's record (after the document's borrow ended) and marks layout for it. The observers get an
// attribute record for a write that changed the declarations, and for every cssText write, which sets the
// attribute even to the text it had.
template <class Write>
void record_style_write(const H& h, NodeId node, std::string_view property, bool whole_style, Write&& write) {
  std::optional<web::MutationRecord> record;
  // Has to come before the write, which replaces the attribute's text.
  const std::optional<std::string> old = style_before(h, node);
  {
    // The scope gives back the layer and the document before they are borrowed again below.
    const auto layer = h.mutation_layer->borrow();
    record = write(*layer->document.borrow_mut());
  }
  // The condition's shared borrow of the page ends with the condition, so the mutable one can
  // follow.
  if (h.page_state && (record || whole_style) && observers_registered(*h.page_state->borrow())) {
    auto page = h.page_state->borrow_mut();
    const auto layer = h.mutation_layer->borrow();
    const auto document = layer->document.borrow();
    // An id that names neither a live nor a detached node queues nothing.
    if (document->contains(node) || document->is_detached(node)) {
      queue_attribute_change(*page, &*document, node, "style",
                             old ? std::optional<std::string_view>(*old) : std::nullopt);
    }
  }
  // A cssText write without a mutation record may have queued its observers' record above, but
  // marks no layout.
  if (!record) return;
  h.mutation_layer->borrow_mut()->record_mutations({std::move(*record)});
  if (!h.page_state) return;
  auto page = h.page_state->borrow_mut();
  // A whole text has no single property to name, so it starts a new layout epoch outright.
  if (whole_style) {
    note_layout_write(*page);
  } else {
    note_style_property_change(*page, property);
  }
}

// Without a layer or a valid id the write is dropped silently. The callback may capture by
// reference because it runs before `record_style_write` returns.
base::Result<ScriptValue> style_set(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  const std::string value = native_arg_string(args, 2);
  if (!h.mutation_layer || !node) return ScriptValue::undefined();
  record_style_write(h, *node, name, false,
                     [&](web::ViewDocument& doc) { return web::write_inline_style_property(doc, *node, name, value); });
  return ScriptValue::undefined();
}

base::Result<ScriptValue> style_remove(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  if (!h.mutation_layer || !node) return ScriptValue::undefined();
  record_style_write(h, *node, name, false,
                     [&](web::ViewDocument& doc) { return web::remove_inline_style_property(doc, *node, name); });
  return ScriptValue::undefined();
}

base::Result<ScriptValue> style_set_css_text(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string text = native_arg_string(args, 1);
  if (!h.mutation_layer || !node) return ScriptValue::undefined();
  // The property is left empty because the whole-style path never reads it.
  record_style_write(h, *node, {}, true,
                     [&](web::ViewDocument& doc) { return web::write_inline_style_text(doc, *node, text); });
  return ScriptValue::undefined();
}

}  // namespace

void append_inline_style_natives(BridgeTable<ElementHandles>& table) {
  constexpr HandleMask kRead = H::kPageState | H::kDocument;
  // Writes reach the document through the mutation layer, so they don't list the document handle.
  constexpr HandleMask kWrite = H::kPageState | H::kMutationLayer;
  table.push_back({.name = "__morva_style_get", .holds = kRead, .body = style_get});
  table.push_back({.name = "__morva_style_getCssText", .holds = kRead, .body = style_get_css_text});
  table.push_back({.name = "__morva_style_set", .holds = kWrite, .body = style_set});
  table.push_back({.name = "__morva_style_remove", .holds = kWrite, .body = style_remove});
  table.push_back({.name = "__morva_style_setCssText", .holds = kWrite, .body = style_set_css_text});
}

}  // namespace morva::js
