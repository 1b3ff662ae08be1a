/*
 * Answers document calls from script through the optional handles: reads go to the ViewDocument,
 * while node creation and the title write go through the mutation layer's document. A body first
 * tests the handle it needs and otherwise falls back to the page's node registry or to an empty
 * answer. getElementById and plain id selectors share element_with_id, so the id filter and the
 * number-or-text form of the answer agree between them, and id_lookup_stamp_of gives the stamp by
 * which such answers can be kept. The install function at the end ties the bodies to the native
 * table.
 */
#include "morva-js/dom_shim/nodes/document_tree_natives.h"

#include <algorithm>
#include <spdlog/logger.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/nodes/document_id_lookup.h"
#include "morva-js/dom_shim/nodes/selector_query.h"
#include "morva-web/dom/size_write_count.h"
#include "morva-web/runtime/dom_api/read.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

namespace {

using H = DocumentHandles;

spdlog::logger& document_log() {
  static spdlog::logger& logger = base::logger("morva_js::dom_shim");
  return logger;
}

ScriptValue id_or_null(std::optional<NodeId> id) { return id ? node_id_value(*id) : ScriptValue::null(); }

// The registry node whose `html_tag` attribute is `tag`, else the first whose tag is one of `tags`.
std::optional<std::string> registry_node(const PageDomState& page, std::string_view tag,
                                         std::initializer_list<std::string_view> tags) {
  // Two passes, because a match on html_tag must win wherever it stands: for body, a div first in
  // the order and a node marked html_tag=body second answer the second node. Both passes rely on
  // the ids in order() being registered.
  const NodeRegistry& registry = page.registry;
  for (const std::string& id : registry.order()) {
    const RegisteredNode* node = registry.get(id);
    if (const auto at = node->attributes.find("html_tag"); at != node->attributes.end() && at->second == tag) {
      return id;
    }
  }
  // In this pass the order of the registry decides, not the order of tags: with {body, div}, a div
  // registered before a body is the answer.
  for (const std::string& id : registry.order()) {
    const RegisteredNode* node = registry.get(id);
    for (const std::string_view wanted : tags) {
      if (node->tag == wanted) return id;
    }
  }
  return std::nullopt;
}

// The id crosses as the registry's own text. With no page state or no match, the caller picks the
// empty form through none: get_head asks for the empty text, the others for null.
ScriptValue registry_answer(const H& h, std::string_view tag, std::initializer_list<std::string_view> tags,
                            EmptyResult none) {
  if (!h.page_state) return empty_result(none);
  const std::optional<std::string> id = registry_node(*h.page_state->borrow(), tag, tags);
  return id ? ScriptValue::string(*id) : empty_result(none);
}

std::optional<NodeId> body_of(const web::ViewDocument& doc) { return find_child_with_tag(doc, doc.root, "body"); }

base::Result<ScriptValue> get_title(const H& h, const NativeArgs&) {
  if (h.document) {
    const auto doc = h.document->borrow();
    const std::vector<NodeId> titles = doc->elements_by_tag_name("title");
    if (titles.empty()) return ScriptValue::string({});
    return ScriptValue::string(doc->text_content(titles.front()).value_or(std::string()));
  }
  if (!h.page_state) return ScriptValue::string({});
  const auto page = h.page_state->borrow();
  for (const std::string& id : page->registry.order()) {
    const RegisteredNode* node = page->registry.get(id);
    if (node->tag != "title") continue;
    if (const auto at = node->attributes.find("text_content"); at != node->attributes.end()) {
      return ScriptValue::string(at->second);
    }
    return ScriptValue::string(node->text.value_or(std::string()));
  }
  return ScriptValue::string({});
}

base::Result<ScriptValue> set_title(const H& h, const NativeArgs& args) {
  const std::string text = native_arg_string(args, 0);
  if (!h.mutation_layer) {
    document_log().warn("setTitle: no RuntimeMutationLayer");
    return ScriptValue::undefined();
  }
  // The edit and its recording are two steps: the records are gathered while the document is
  // borrowed, then handed to the layer once those borrows have ended.
  std::vector<web::MutationRecord> records;
  {
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    const std::vector<NodeId> titles = doc->elements_by_tag_name("title");
    if (!titles.empty()) {
      records = doc->set_text_content(titles.front(), text).records;
    } else {
      const std::vector<NodeId> heads = doc->elements_by_tag_name("head");
      const NodeId parent = heads.empty() ? doc->root : heads.front();
      const NodeId title = doc->create_element("title");
      // The text is set while the title is still detached, so its records come first and those of
      // the insertion follow, in the order the changes were made.
      records = doc->set_text_content(title, text).records;
      std::vector<web::MutationRecord> appended = doc->insert_child_records(parent, title).second;
      records.insert(records.end(), appended.begin(), appended.end());
    }
  }
  // Stays outside the block above, which holds a shared borrow of the layer, because recording
  // needs the layer mutably.
  h.mutation_layer->borrow_mut()->record_mutations(std::move(records));
  return ScriptValue::undefined();
}

// A head found in the tree wins over the synthetic one, so the detached head stops being answered
// once a real one is there.
base::Result<ScriptValue> get_head(const H& h, const NativeArgs&) {
  if (!h.document) return registry_answer(h, "head", {"head"}, EmptyResult::Text);
  {
    const auto doc = h.document->borrow();
    if (const std::optional<NodeId> head = find_child_with_tag(*doc, doc->root, "head")) return id_or_null(head);
    if (doc->synthetic_head) return id_or_null(doc->synthetic_head);
  }
  // A document without a head gets one, kept detached, so that scripts adding to the head have a place to.
  auto doc = h.document->borrow_mut();
  const NodeId head = doc->create_element("head");
  // Remembering the id lets the next call answer this same node from the check above; otherwise
  // each call would create another head.
  doc->synthetic_head = head;
  return id_or_null(head);
}

base::Result<ScriptValue> get_body(const H& h, const NativeArgs&) {
  if (!h.document) return registry_answer(h, "body", {"body", "div"}, EmptyResult::Null);
  return id_or_null(body_of(*h.document->borrow()));
}

base::Result<ScriptValue> get_active_element(const H& h, const NativeArgs&) {
  std::optional<NodeId> focused;
  if (h.page_state) {
    focused = h.page_state->borrow()->focus.borrow()->focused;
  }
  if (!h.document) {
    if (focused) return id_or_null(focused);
    return registry_answer(h, "body", {"body", "div"}, EmptyResult::Null);
  }
  if (focused) {
    if (h.document->borrow()->contains(*focused)) return id_or_null(focused);
    // The focused element left the tree: nothing holds the focus any more.
    auto focus = h.page_state->borrow()->focus.borrow_mut();
    // Both fields go together, since selector_query_state reads them as a pair. Dropping the id
    // also sends later calls straight to the body until something takes the focus again.
    focus->focused.reset();
    focus->text_entry = false;
    web::advance_computed_style_count();
  }
  return id_or_null(body_of(*h.document->borrow()));
}

base::Result<ScriptValue> get_document_element(const H& h, const NativeArgs&) {
  if (!h.document) return registry_answer(h, "html", {"html"}, EmptyResult::Null);
  return id_or_null(h.document->borrow()->root);
}

// A new detached node from `make`, its id handed to script.
template <class Make>
base::Result<ScriptValue> create(const H& h, Make&& make) {
  // The mutation layer is dereferenced without a test, so callers must check it first. The node is
  // noted as handed to script within the same mutable borrow that makes it. No mutation is
  // recorded here, as the node is not in the tree yet.
  NodeId id = 0;
  {
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    id = make(*doc);
    doc->note_handed_to_script(id);
  }
  return node_id_value(id);
}

base::Result<ScriptValue> create_element(const H& h, const NativeArgs& args) {
  const std::string tag = base::ascii_lowercase(native_arg_string(args, 0));
  if (!h.mutation_layer) {
    document_log().warn("createElement: no RuntimeMutationLayer; tag={}", tag);
    return ScriptValue::string({});
  }
  return create(h, [&](web::ViewDocument& doc) { return doc.create_element(tag); });
}

// A detached text or comment node.
NodeId create_character_node(web::ViewDocument& doc, web::NodeKind kind, std::string tag) {
  // The tag, #text or #comment, is stored as an unknown element tag; the kind is what makes this a
  // text or comment node.
  const NodeId id = doc.allocate_node_id();
  doc.insert_detached(
      web::DetachedViewNode{.node_id = id, .kind = std::move(kind), .tag = web::ElementTag::unknown(std::move(tag))});
  return id;
}

base::Result<ScriptValue> create_text_node(const H& h, const NativeArgs& args) {
  std::string text = native_arg_string(args, 0);
  if (!h.mutation_layer) {
    document_log().warn("createTextNode: no RuntimeMutationLayer");
    return ScriptValue::string({});
  }
  return create(h, [&](web::ViewDocument& doc) {
    // The text is moved out of the captured string, which works because create calls make exactly
    // once.
    return create_character_node(doc, web::NodeKind::text_node(std::move(text)), "#text");
  });
}

base::Result<ScriptValue> create_comment(const H& h, const NativeArgs& args) {
  std::string text = native_arg_string(args, 0);
  if (!h.mutation_layer) {
    document_log().warn("createComment: no RuntimeMutationLayer");
    return ScriptValue::string({});
  }
  return create(h, [&](web::ViewDocument& doc) {
    return create_character_node(doc, web::NodeKind::comment(std::move(text)), "#comment");
  });
}

base::Result<ScriptValue> create_document_fragment(const H& h, const NativeArgs&) {
  if (!h.mutation_layer) {
    document_log().warn("createDocumentFragment: no RuntimeMutationLayer");
    return ScriptValue::string({});
  }
  return create(h, [](web::ViewDocument& doc) { return doc.create_element("#document-fragment"); });
}

// Whether an element id may be found while the page's id filter is set.
bool id_passes_filter(const H& h, const web::ViewDocument& doc, std::string_view html_id) {
  if (!h.page_state) return true;
  const auto page = h.page_state->borrow();
  if (!page->script_hidden.empty()) {
    const auto at = doc.id_index.find(std::string(html_id));
    if (at != doc.id_index.end() && page->script_hidden.contains(at->second)) return false;
  }
  return is_script_visible_id(page->script_visible.ids(), &doc, html_id);
}

// An id answer for script: a number when it follows from the id index alone (the page side may keep it while
// the index is unchanged), the decimal text when a walk of the tree found it, null for none.
ScriptValue id_answer_value(const IdAnswer& answer) {
  // The node is tested before walked because a walk that finds nothing also sets walked, and that
  // case must be null. Node 42 crosses as the number 42 from the index and as the text 42 from a
  // walk.
  if (!answer.node) return ScriptValue::null();
  if (answer.walked) return ScriptValue::string(std::to_string(*answer.node));
  return ScriptValue::number(static_cast<double>(*answer.node));
}

base::Result<ScriptValue> get_element_by_id(const H& h, const NativeArgs& args) {
  const std::string value = native_arg_string(args, 0);
  if (!h.document) {
    document_log().warn("getElementById: no ViewDocument path; id={}", value);
    return ScriptValue::null();
  }
  return id_answer_value(element_with_id(h, *h.document->borrow(), value));
}

base::Result<ScriptValue> id_lookup_stamp(const H& h, const NativeArgs&) {
  return ScriptValue::number(static_cast<double>(id_lookup_stamp_of(h)));
}

base::Result<ScriptValue> get_elements_by_tag_name(const H& h, const NativeArgs& args) {
  const std::string tag = base::ascii_lowercase(native_arg_string(args, 0));
  if (!h.document) {
    document_log().warn("getElementsByTagName: no ViewDocument path; tag={}", tag);
    return ScriptValue::string({});
  }
  return ScriptValue::string(node_list_text(h.document->borrow()->elements_by_tag_name(tag)));
}

base::Result<ScriptValue> get_elements_by_class_name(const H& h, const NativeArgs& args) {
  const std::string names = native_arg_string(args, 0);
  if (!h.document) {
    document_log().warn("getElementsByClassName: no ViewDocument path; cls={}", names);
    return ScriptValue::string({});
  }
  return ScriptValue::string(node_list_text(web::elements_by_class_names(*h.document->borrow(), names)));
}

// The document-wide query over `selector`, after the id filter; `all` appends every match, else the first.
base::Result<ScriptValue> document_query(const H& h, std::string_view operation, const std::string& selector,
                                         bool all) {
  const EmptyResult none = all ? EmptyResult::Text : EmptyResult::Null;
  if (!h.document) {
    document_log().warn("{}: no ViewDocument path; selector={}", operation, selector);
    return empty_result(none);
  }
  const auto doc = h.document->borrow();
  const std::optional<std::string_view> id = leading_id(selector);
  // A selector that is one id alone goes to the id index, with no parse (every holder, for a list of them,
  // only while the id is unique).
  if (const std::optional<std::string_view> plain = plain_id_selector(selector)) {
    const std::string value(*plain);
    if (!all) return id_answer_value(element_with_id(h, *doc, value));
    // With two or more holders the list may need several ids, which the index answer cannot give,
    // so the selector goes on to the parse. With one holder the list is that node's id or, when it
    // is filtered out, the empty text.
    if (doc->id_holder_count(value) <= 1) {
      const std::optional<NodeId> found = element_with_id(h, *doc, value).node;
      return ScriptValue::string(found ? std::to_string(*found) : std::string());
    }
  }
  const base::Result<css::SelectorList> list = parse_script_selector(operation, selector);
  if (!list) return base::fail(list.error());
  // Tested after the parse, so that a malformed selector still fails with its SyntaxError when the
  // leading id is filtered out.
  if (id && !id_passes_filter(h, *doc, *id)) return empty_result(none);
  const web::QueryState state =
      h.page_state ? selector_query_state(&*h.page_state->borrow(), std::nullopt) : web::QueryState{};
  if (!all) {
    const std::optional<NodeId> found = web::query_selector(*doc, doc->root, *list, state);
    // A selector that starts with an id but needed the parse: its answer is not the id index's alone, and a
    // text tells the page side not to keep it (see id_answer_value).
    if (id && found) return ScriptValue::string(std::to_string(*found));
    return id_or_null(found);
  }
  std::vector<NodeId> found;
  web::query_selector_all(*doc, doc->root, *list, found, state);
  return ScriptValue::string(node_list_text(found));
}

base::Result<ScriptValue> query_selector(const H& h, const NativeArgs& args) {
  return document_query(h, "querySelector", native_arg_string(args, 0), false);
}

base::Result<ScriptValue> query_selector_all(const H& h, const NativeArgs& args) {
  return document_query(h, "querySelectorAll", native_arg_string(args, 0), true);
}

}  // namespace

// The index is looked up once, for the filter and the answer both.
IdAnswer element_with_id(const DocumentHandles& h, const web::ViewDocument& doc, const std::string& value) {
  // An empty id matches nothing, not even an element whose id attribute is empty.
  if (value.empty()) return {};
  const auto at = doc.id_index.find(value);
  if (at == doc.id_index.end()) return {};
  const std::unordered_set<NodeId> none;
  const std::unordered_set<NodeId>* hidden = &none;
  if (h.page_state) {
    const auto page = h.page_state->borrow();
    // A non-empty visible set is judged on the index's node alone: when it lacks that node the
    // answer is none, without trying other holders. An empty set means no restriction.
    if (!page->script_visible.empty() && !page->script_visible.contains(at->second)) return {};
    // The page state outlives this call, and nothing below changes it.
    hidden = &page->script_hidden.ids();
  }
  // A single holder that is not hidden is settled by the index, with no walk. Otherwise the tree
  // is searched: if nodes 7 and 9 hold the id, the index gives 7 and 7 is hidden, the walk answers
  // 9 with walked set.
  if (doc.id_holder_count(value) == 1 && !hidden->contains(at->second)) return {.node = at->second};
  return {.node = first_in_tree_order(doc,
                                      [&](NodeId node, const web::ViewNode& live) {
                                        const std::string* id =
                                            live.kind.is_element() ? live.attributes.find("id") : nullptr;
                                        return id != nullptr && *id == value && !hidden->contains(node);
                                      }),
          .walked = true};
}

std::int64_t id_lookup_stamp_of(const DocumentHandles& h) {
  // The answer -1 cannot be mistaken for a real stamp, since those start at 1.
  if (!h.document || !h.page_state) return -1;
  const std::uint64_t generation = h.document->borrow()->id_index_generation();
  auto page = h.page_state->borrow_mut();
  IdLookupStamp& seen = page->id_lookup_stamp;
  // Both filters draw their epochs from one count, so the later of the two moves whenever either changes.
  const std::uint64_t epoch = std::max(page->script_visible.epoch(), page->script_hidden.epoch());
  // A stamp of 0 means none was given yet, so the first call makes stamp 1. If the index
  // generation then goes from 4 to 5, the next call gives 2, and calls with nothing changed keep
  // giving 2.
  if (seen.stamp == 0 || seen.id_index_generation != generation || seen.visible_epoch != epoch) {
    seen = IdLookupStamp{.id_index_generation = generation, .visible_epoch = epoch, .stamp = seen.stamp + 1};
  }
  return static_cast<std::int64_t>(seen.stamp);
}

// The result is a view into selector, so it lives no longer than that text. "#main .x" gives main,
// while ".x" or a lone "#" gives none. "#.x" gives an empty name rather than none, so callers must
// allow for both.
std::optional<std::string_view> leading_id(std::string_view selector) {
  if (selector.size() < 2 || selector.front() != '#') return std::nullopt;
  std::size_t end = 1;
  while (end < selector.size()) {
    const unsigned char c = static_cast<unsigned char>(selector[end]);
    // Bytes from 0x80 up count as name characters, so a UTF-8 letter is not cut in the middle. The
    // unsigned cast keeps that comparison right where char is signed.
    if (!(base::is_ascii_alphanumeric(static_cast<char>(c)) || c == '-' || c == '_' || c >= 0x80)) break;
    ++end;
  }
  return selector.substr(1, end - 1);
}

std::optional<std::string_view> plain_id_selector(std::string_view selector) {
  const std::optional<std::string_view> id = leading_id(selector);
  // The name must fill the whole text: "#main" is 4 + 1 = 5 bytes and passes, "#main .x" does not.
  // An id selector cannot start with a digit, and a leading hyphen is valid only in some forms, so
  // both are left to the parser to judge.
  if (!id || id->empty() || id->size() + 1 != selector.size() || base::is_ascii_digit(id->front()) ||
      id->front() == '-') {
    return std::nullopt;
  }
  return id;
}

// Bodies are matched to their entries by native name, so the order of these lines carries no
// meaning, but a renamed native must be renamed here too.
void install_document_tree_bodies(BridgeTable<DocumentHandles>& table) {
  table_entry(table, "__morva_doc_getElementById").body = get_element_by_id;
  table_entry(table, "__morva_doc_idLookupStamp").body = id_lookup_stamp;
  table_entry(table, "__morva_doc_getElementsByTagName").body = get_elements_by_tag_name;
  table_entry(table, "__morva_doc_getElementsByClassName").body = get_elements_by_class_name;
  table_entry(table, "__morva_doc_querySelector").body = query_selector;
  table_entry(table, "__morva_doc_querySelectorAll").body = query_selector_all;
  table_entry(table, "__morva_doc_createElement").body = create_element;
  table_entry(table, "__morva_doc_createTextNode").body = create_text_node;
  table_entry(table, "__morva_doc_createDocumentFragment").body = create_document_fragment;
  table_entry(table, "__morva_doc_createComment").body = create_comment;
  table_entry(table, "__morva_doc_getDocumentElement").body = get_document_element;
  table_entry(table, "__morva_doc_getBody").body = get_body;
  table_entry(table, "__morva_doc_getActiveElement").body = get_active_element;
  table_entry(table, "__morva_doc_getHead").body = get_head;
  table_entry(table, "__morva_doc_getTitle").body = get_title;
  table_entry(table, "__morva_doc_setTitle").body = set_title;
}

}  // namespace morva::js
