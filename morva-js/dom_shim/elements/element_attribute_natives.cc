/*
 * Implements the natives through which script reads and writes a node's attributes, class, text
 * content and snapshot. Reads borrow the document and copy the answer into a ScriptValue. Writes
 * go through the mutation layer in a fixed order: the old state is captured if observers listen,
 * the tree is changed, then observer records are queued and layout or style follow-up is done.
 * Each helper takes its own borrows and releases them on return, so a caller must not hold a
 * conflicting one across the call.
 */
#include "morva-js/dom_shim/elements/element_attribute_natives.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "morva-base/text.h"
#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/elements/element_content_writes.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/style/cascade/inline_svg.h"

namespace morva::js {

namespace {

using H = ElementHandles;

constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kMathMlNamespace = "http://www.w3.org/1998/Math/MathML";

base::Result<ScriptValue> get_attribute(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  if (!h.document || !node) return read_miss(EmptyResult::Null, "getAttribute", native_arg_string(args, 0), NamedArg{"name", name});
  // The temporary borrow ends with this statement; the value is an owned string and stays usable
  // after it.
  const std::optional<std::string> value = h.document->borrow()->attribute(*node, name);
  // An attribute that is present but empty gives the empty string; only an absent one gives null
  // here.
  return value ? ScriptValue::string(*value) : ScriptValue::null();
}

base::Result<ScriptValue> has_attribute(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  if (!h.document || !node) return read_miss(EmptyResult::False, "hasAttribute", native_arg_string(args, 0), NamedArg{"name", name});
  const auto doc = h.document->borrow();
  const std::optional<web::ViewDocument::NodeParts> parts = doc->node_parts(*node);
  return ScriptValue::boolean(parts && parts->attributes.contains(name));
}

// Joins the names with commas in the order the node's attributes are iterated: id and class give
// "id,class". A node without attributes and an id the document does not know both give the empty
// text.
base::Result<ScriptValue> get_attribute_names(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Text, "getAttributeNames", native_arg_string(args, 0));
  const auto doc = h.document->borrow();
  std::string names;
  if (const std::optional<web::ViewDocument::NodeParts> parts = doc->node_parts(*node)) {
    for (const auto& [name, value] : parts->attributes) {
      if (!names.empty()) names.push_back(',');
      names += name;
    }
  }
  return ScriptValue::string(std::move(names));
}

base::Result<ScriptValue> get_class_name(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Text, "getClassName", native_arg_string(args, 0));
  // An absent class reads as the empty text, whereas getAttribute("class") gives null for it.
  return ScriptValue::string(h.document->borrow()->attribute(*node, "class").value_or(std::string()));
}

base::Result<ScriptValue> get_text_content(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return read_miss(EmptyResult::Text, "getTextContent", native_arg_string(args, 0));
  return ScriptValue::string(h.document->borrow()->text_content(*node).value_or(std::string()));
}

// The attribute's value before a write, for the observers' records; read only while observers listen.
std::optional<std::string> value_before(const H& h, NodeId node, std::string_view name) {
  if (!h.page_state || !h.mutation_layer || !observers_registered(*h.page_state->borrow())) return std::nullopt;
  // Reads through the mutation layer's document and not h.document, because the table rows of the
  // attribute writers do not include the document handle.
  return h.mutation_layer->borrow()->document.borrow()->attribute(node, name);
}

// After an attribute write that changed the node: the observers' record and, for a name that can change
// layout, a new layout epoch.
void after_attribute_write(const H& h, NodeId node, std::string_view name, const std::optional<std::string>& old) {
  if (!h.page_state) return;
  auto page = h.page_state->borrow_mut();
  if (h.mutation_layer) {
    const auto layer = h.mutation_layer->borrow();
    queue_attribute_change(*page, &*layer->document.borrow(), node, name,
                           old ? std::optional<std::string_view>(*old) : std::nullopt);
  }
  if (reflected_attribute_names(name)) note_layout_write(*page);
}

// Queues the record alone. Unlike after_attribute_write it notes no layout write, since the value
// stayed the same.
void queue_same_value_write(const H& h, NodeId node, std::string_view name, const std::optional<std::string>& old) {
  if (!h.page_state || !h.mutation_layer) return;
  auto page = h.page_state->borrow_mut();
  const auto layer = h.mutation_layer->borrow();
  queue_attribute_change(*page, &*layer->document.borrow(), node, name, old);
}

base::Result<ScriptValue> set_attribute(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  const std::string value = native_arg_string(args, 2);
  if (!h.mutation_layer || !node) return write_dropped("__morva_el_setAttribute", native_arg_string(args, 0), name);
  // Must run before the write replaces the value. The result is empty both when the attribute is
  // absent and when no observer listens, and an empty optional never equals value, so the
  // same-value branch below is taken only while observers listen.
  const std::optional<std::string> old = value_before(h, *node, name);
  // The mutable borrow is a temporary of the condition and ends before the branch runs, which lets
  // after_attribute_write borrow the layer again.
  if (h.mutation_layer->borrow_mut()->set_attribute(*node, name, value)) {
    after_attribute_write(h, *node, name, old);
  } else if (old == value) {
    // Setting the value an attribute has changes nothing, yet observers still hear of it (DOM "change an
    // attribute").
    queue_same_value_write(h, *node, name, old);
  }
  // Script gets undefined whether or not the write changed anything.
  return ScriptValue::undefined();
}

base::Result<ScriptValue> remove_attribute(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string name = native_arg_string(args, 1);
  if (!h.mutation_layer || !node) return write_dropped("__morva_el_removeAttribute", native_arg_string(args, 0), name);
  const std::optional<std::string> old = value_before(h, *node, name);
  // When the layer reports no change, as opposed to setAttribute, there is no second branch:
  // neither a record nor a layout write follows.
  if (h.mutation_layer->borrow_mut()->remove_attribute(*node, name)) after_attribute_write(h, *node, name, old);
  return ScriptValue::undefined();
}

// Follows the same steps as set_attribute with the name fixed to "class"; the text is passed on
// whole, not split into class names.
base::Result<ScriptValue> set_class_name(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string text = native_arg_string(args, 1);
  if (!h.mutation_layer || !node) return write_dropped("__morva_el_setClassName", native_arg_string(args, 0));
  const std::optional<std::string> old = value_before(h, *node, "class");
  if (h.mutation_layer->borrow_mut()->set_attribute(*node, "class", text)) {
    after_attribute_write(h, *node, "class", old);
  } else if (old == text) {
    queue_same_value_write(h, *node, "class", old);
  }
  return ScriptValue::undefined();
}

// What a textContent write replaces, for the observers' records: a text or comment node's data, or an element's
// children. Read only while observers listen.
struct ContentBefore {
  // Stays false when no observer listens or the node is unknown, and queue_content_records then
  // does nothing.
  bool observed = false;
  // Tells which of the two fields below is filled: data when true, children when false.
  bool character_data = false;
  std::string data;
  std::vector<NodeId> children;
};

ContentBefore content_before(const H& h, NodeId node) {
  ContentBefore before;
  if (!h.page_state || !h.mutation_layer || !observers_registered(*h.page_state->borrow())) return before;
  const auto layer = h.mutation_layer->borrow();
  const auto doc = layer->document.borrow();
  const std::optional<web::ViewDocument::NodeParts> parts = doc->node_parts(node);
  if (!parts) return before;
  before.observed = true;
  before.character_data = parts->kind.is_text() || parts->kind.is_comment();
  if (before.character_data) {
    before.data = parts->kind.text;
  } else {
    // The ids are copied because the write that follows replaces the children, and the record has
    // to list them as removed.
    before.children = parts->children;
  }
  return before;
}

void queue_content_records(const H& h, NodeId node, const ContentBefore& before,
                           std::optional<NodeId> added_text) {
  if (!before.observed || !h.page_state || !h.mutation_layer) return;
  auto page = h.page_state->borrow_mut();
  const auto layer = h.mutation_layer->borrow();
  const auto doc = layer->document.borrow();
  if (before.character_data) {
    // For a text or comment node the change is to its own data, so added_text plays no part.
    queue_character_data_change(*page, &*doc, node, before.data);
    return;
  }
  std::vector<NodeId> added;
  if (added_text) added.push_back(*added_text);
  // Clearing an element that had no children adds and removes nothing, so no record is queued. If
  // children a and b are replaced by text node t, one record lists t as added and a and b as
  // removed.
  if (added.empty() && before.children.empty()) return;
  queue_child_list(*page, &*doc, node, added, before.children);
}

base::Result<ScriptValue> set_text_content(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  const std::string text = native_arg_string(args, 1);
  if (!h.mutation_layer || !node) return write_dropped("__morva_el_setTextContent", native_arg_string(args, 0));
  // Focus and old content are both captured before the write, which replaces what they describe.
  const FocusInSubtree focus = focus_below(h, *node);
  const ContentBefore before = content_before(h, *node);
  web::TextContentWrite write;
  bool style_target = false;
  bool live_target = false;
  {
    // This block limits the borrows: the layer is borrowed mutably right after it to record the
    // mutations, so both must have ended by then.
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    // Both flags are read under the same borrow as the write and kept for the steps after the
    // block.
    style_target = doc->is_style_element(*node);
    live_target = doc->contains(*node);
    write = doc->set_text_content(*node, text);
    if (write.text_node) web::refresh_enclosing_inline_svg(*doc, *node);
  }
  const bool changed = write.text_node.has_value();
  // Outside the document the text and child changes leave nothing to restyle or lay out (the node's insertion
  // covers its whole subtree); a style sheet's own records still count.
  if (!live_target) {
    // Filtering has to come before the records are handed to the layer. Only text changes and
    // child lists are dropped; records of other kinds go through even for a detached node.
    std::erase_if(write.records, [](const web::MutationRecord& record) {
      return std::holds_alternative<web::MutationKind::TextChange>(record.kind.value) ||
             record.kind.child_list() != nullptr;
    });
  }
  h.mutation_layer->borrow_mut()->record_mutations(std::move(write.records));
  // Writing to text node 7 reports 7 itself, so nothing was added; writing to element 5 may report
  // a new text node 9, which then counts as its added child.
  std::optional<NodeId> added_text = write.text_node != node ? write.text_node : std::nullopt;
  // The empty text leaves an element with no child at all (DOM "string replace all").
  if (added_text && text.empty() && h.mutation_layer->borrow_mut()->remove_child(*node, *added_text)) {
    // The text node is already out of the tree, so the observers' record must not list it as
    // added. Were the removal to fail, it would still be reported.
    added_text.reset();
  }
  queue_content_records(h, *node, before, added_text);
  if (changed) after_children_replaced(h, focus, style_target, live_target, text);
  return ScriptValue::undefined();
}

// The namespace of an element: SVG's inside an svg element (the svg itself included) up to a foreignObject, and
// MathML's inside a math element up to one of its token elements (mi, mo, mn, ms, mtext); the content of those
// is XHTML again.
std::string_view element_namespace(const web::ViewDocument& doc, NodeId node) {
  // True only for the node asked about. A foreignObject or mi element itself belongs to the
  // surrounding SVG or MathML; it is the content below it that turns back to XHTML.
  bool first = true;
  // Walks from the node towards the root, and the nearest deciding tag wins. For a div in a
  // foreignObject in an svg, the walk stops at the foreignObject and gives XHTML; for the
  // foreignObject itself it goes on to the svg.
  for (std::optional<NodeId> at = node; at; at = doc.parent_of_any(*at), first = false) {
    const std::optional<std::string_view> tag = doc.tag_name(*at);
    if (!tag) continue;
    if (*tag == "svg") return web::kSvgNamespaceUri;
    if (*tag == "math") return kMathMlNamespace;
    if (first) continue;
    // Only this name is compared without regard to case; the other tags must match in lower case.
    if (base::equals_ignoring_ascii_case(*tag, "foreignobject")) return kXhtmlNamespace;
    if (*tag == "mi" || *tag == "mo" || *tag == "mn" || *tag == "ms" || *tag == "mtext") return kXhtmlNamespace;
  }
  return kXhtmlNamespace;
}

// "tag|nodeType|namespace|id"; only elements (node type 1) have a namespace.
std::string snapshot_text(std::string_view tag, std::string_view namespace_uri, std::string_view html_id) {
  const std::string_view type = tag == "#text"                ? "3"
                                : tag == "#comment"             ? "8"
                                : tag == "#document-fragment" ? "11"
                                                                : "1";
  std::string text;
  // The extra 6 covers the three separators and a type of at most two digits.
  text.reserve(tag.size() + namespace_uri.size() + html_id.size() + 6);
  text.append(tag).append("|").append(type).append("|");
  if (type == "1") text.append(namespace_uri);
  // All three separators are written even for empty fields, so a text node gives "#text|3||". The
  // id comes last, so a "|" inside it cannot shift the fields before it.
  text.append("|").append(html_id);
  return text;
}

std::optional<std::string> document_snapshot(const web::ViewDocument& doc, NodeId node) {
  const std::optional<web::ViewDocument::NodeParts> parts = doc.node_parts(node);
  if (!parts) return std::nullopt;
  // Comes after the lookup, so only nodes the document has are noted, text and comment nodes among
  // them.
  doc.note_handed_to_script(node);
  if (parts->kind.is_text()) return snapshot_text("#text", {}, {});
  if (parts->kind.is_comment()) return snapshot_text("#comment", {}, {});
  const std::string_view tag = doc.tag_name(node).value_or(parts->tag.as_str());
  const std::optional<std::string_view> html_id = parts->attributes.get("id");
  return snapshot_text(tag, element_namespace(doc, node), html_id.value_or(std::string_view()));
}

// Asks the document first and falls back to the page's registry, which is looked up by the raw id
// text, so an id that does not parse as a node id can still be found there. If both miss, script
// gets the empty text.
base::Result<ScriptValue> get_snapshot(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (h.document && node) {
    if (std::optional<std::string> snapshot = document_snapshot(*h.document->borrow(), *node)) {
      return ScriptValue::string(std::move(*snapshot));
    }
  }
  if (!h.page_state) return ScriptValue::string({});
  const auto page = h.page_state->borrow();
  const RegisteredNode* registered = page->registry.get(native_arg_string(args, 0));
  if (registered == nullptr) return ScriptValue::string({});
  // The temporary string from value_or lives until the end of this statement, long enough for
  // snapshot_text to copy it from its view.
  return ScriptValue::string(
      snapshot_text(registered->tag, kXhtmlNamespace, registered->html_id.value_or(std::string())));
}

}  // namespace

// Expects a table that already has these rows, such as the one from element_native_table. Only the
// bodies are replaced; names and handle masks stay as they were.
void install_attribute_bodies(BridgeTable<ElementHandles>& table) {
  table_entry(table, "__morva_el_getAttribute").body = get_attribute;
  table_entry(table, "__morva_el_hasAttribute").body = has_attribute;
  table_entry(table, "__morva_el_getAttributeNames").body = get_attribute_names;
  table_entry(table, "__morva_el_getClassName").body = get_class_name;
  table_entry(table, "__morva_el_getTextContent").body = get_text_content;
  table_entry(table, "__morva_el_setAttribute").body = set_attribute;
  table_entry(table, "__morva_el_removeAttribute").body = remove_attribute;
  table_entry(table, "__morva_el_setClassName").body = set_class_name;
  table_entry(table, "__morva_el_setTextContent").body = set_text_content;
  table_entry(table, "__morva_el_getSnapshot").body = get_snapshot;
}

}  // namespace morva::js
