/*
 * Lists, reads and edits a document's style sheets on behalf of the page script. An id arrives as
 * text and is resolved to a live element or a detached node; answers go back as text, JSON or an
 * error. Reads borrow the document from `h.document`. Writes reach it through `h.mutation_layer`,
 * edit inside a block, and call `record_sheet_change` once the block has released its borrows.
 * Creating a constructed sheet is the one write that records nothing: the sheet is still empty,
 * and `set_adopted_style_sheets` has yet to put it to use.
 */
#include "morva-js/dom_shim/style/cssom_sheet_natives.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

namespace {

using H = CssomHandles;
using base::json::Json;

// An absent value becomes JSON null while an empty one stays "", so the script can tell `title=""`
// from no title at all.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

base::Result<ScriptValue> style_sheet_node_ids(const H& h, const NativeArgs&) {
  if (!h.document) return ScriptValue::string({});
  return ScriptValue::string(node_list_text(h.document->borrow()->enabled_style_sheet_nodes()));
}

// Reads back the list that `set_adopted_style_sheets` stores on the document.
base::Result<ScriptValue> adopted_style_sheet_node_ids(const H& h, const NativeArgs&) {
  if (!h.document) return ScriptValue::string({});
  return ScriptValue::string(node_list_text(h.document->borrow()->adopted_stylesheets));
}

base::Result<ScriptValue> sheet_metadata_json(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return ScriptValue::null();
  const std::optional<web::StyleSheetMetadata> metadata = h.document->borrow()->style_sheet_metadata(*node);
  if (!metadata) return ScriptValue::null();
  Json json = Json::object();
  json["href"] = text_or_null(metadata->href);
  json["media"] = metadata->media;
  json["title"] = text_or_null(metadata->title);
  json["type_attr"] = metadata->type_attr;
  json["disabled"] = metadata->disabled;
  json["constructed"] = metadata->constructed;
  return ScriptValue::string(base::json::to_text(json));
}

base::Result<ScriptValue> css_text(const H& h, const NativeArgs& args) {
  const std::optional<NodeId> node = native_arg_node_id(args, 0);
  if (!h.document || !node) return ScriptValue::string({});
  // A node without a sheet and a sheet with empty text both give "" here; the null from
  // `sheet_metadata_json` is what tells them apart.
  return ScriptValue::string(h.document->borrow()->style_sheet_text(*node).value_or(std::string()));
}

std::string node_text(std::string_view prefix, NodeId node, std::string_view suffix = {}) {
  std::string text(prefix);
  text += std::to_string(node);
  text += suffix;
  return text;
}

// Returns whether the sheet's state moved; the change is recorded in either case.
base::Result<ScriptValue> set_disabled(const H& h, const NativeArgs& args) {
  const std::string id = native_arg_string(args, 0);
  const bool disabled = native_arg_bool(args, 1);
  if (!h.mutation_layer) return base::fail("CSSOM disabled requires host DOM runtime");
  MORVA_TRY_ASSIGN(const NodeId node, sheet_node_id(id));
  bool changed = false;
  {
    // Both borrows must end with this block, because `record_sheet_change` borrows the same layer
    // mutably. `attributes` and `body` point into the node and are used only while the document is
    // borrowed.
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    web::AttributeMap* attributes = nullptr;
    web::StyleSheetBody* body = nullptr;
    // The live tree is asked first. A live node needs no more than a sheet of its own, so style
    // and link elements both pass.
    if (web::ViewNode* live = doc->node(node)) {
      if (!live->style) return base::fail(node_text("Node ", node, " is not a stylesheet carrier"));
      attributes = &live->attributes;
      body = live->style.get();
    } else if (web::DetachedViewNode* held = doc->detached_node(node)) {
      // A detached node passes only with the `constructed` mark that `create_constructed_sheet`
      // sets; any other detached sheet is refused.
      if (!held->style || !held->style->constructed) {
        return base::fail(node_text("Node ", node, " is not a constructed stylesheet"));
      }
      attributes = &held->attributes;
      body = held->style.get();
    } else {
      return base::fail(node_text("No stylesheet node ", node));
    }
    // Either source counts as disabled, and this has to be read before both are overwritten. With
    // the attribute present and the body's flag false, a call with true sets the flag but reports
    // no change.
    const bool was_disabled = attributes->contains("disabled") || body->disabled;
    // The flag is the sheet's own state: the attribute is kept in step without an attribute write.
    if (disabled) {
      attributes->insert_or_assign("disabled", "");
    } else {
      attributes->erase("disabled");
    }
    body->disabled = disabled;
    changed = was_disabled != disabled;
  }
  record_sheet_change(h, node);
  return ScriptValue::boolean(changed);
}

// The id goes back as decimal text, the form in which the other natives take a sheet. The node is
// held only as a detached one, never placed in the tree here.
base::Result<ScriptValue> create_constructed_sheet(const H& h, const NativeArgs&) {
  if (!h.mutation_layer) return base::fail("Constructed stylesheet creation requires host DOM runtime");
  const auto layer = h.mutation_layer->borrow();
  auto doc = layer->document.borrow_mut();
  const NodeId id = doc->allocate_node_id();
  web::DetachedViewNode sheet{
      .node_id = id, .kind = web::NodeKind::element(), .tag = web::ElementTag::from_name("style")};
  sheet.style.emplace(web::StyleSheetBody{.constructed = true});
  doc->insert_detached(std::move(sheet));
  return ScriptValue::string(std::to_string(id));
}

base::Result<ScriptValue> replace_sync(const H& h, const NativeArgs& args) {
  const std::string id = native_arg_string(args, 0);
  const std::string text = native_arg_string(args, 1);
  if (!h.mutation_layer) return base::fail("CSSOM replaceSync requires host DOM runtime");
  MORVA_TRY_ASSIGN(const NodeId node, sheet_node_id(id));
  {
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    // Checked before the text is parsed, so that a live style or link element cannot have its
    // rules replaced by this route.
    if (!doc->is_constructed_sheet(node)) {
      return base::fail(node_text("Node ", node, " is not a constructed stylesheet"));
    }
    // A constructed sheet takes no @import: replaceSync drops those rules and keeps the rest.
    std::vector<web::StyleSheetRule> rules = web::parse_stylesheet_rules(text);
    std::erase_if(rules, [](const web::StyleSheetRule& rule) { return rule.type_name == "import"; });
    // A failure returns from here, ahead of `record_sheet_change`, so no change is recorded for
    // it.
    MORVA_TRY(doc->replace_style_sheet_rules(node, std::move(rules)));
  }
  record_sheet_change(h, node);
  return ScriptValue::undefined();
}

// A link's fetched sheet (or, with a null text, none): the sheet takes the link's attributes as they are now,
// its rules are parsed from the text, and the next commit runs the cascade again.
base::Result<ScriptValue> set_link_sheet(const H& h, const NativeArgs& args) {
  const std::string id = native_arg_string(args, 0);
  if (!h.mutation_layer) return base::fail("A link's style sheet requires host DOM runtime");
  MORVA_TRY_ASSIGN(const NodeId node, sheet_node_id(id));
  const ScriptValue text_arg = native_arg(args, 1);
  // Tested on the raw argument to keep two cases apart: a null text takes the sheet away, while an
  // empty text leaves the link with a sheet that has no rules.
  const bool clear = text_arg.is_null() || text_arg.is_undefined();
  {
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    // Gives the tag and attributes wherever the node lives, so a link outside the tree can take
    // its sheet too.
    const std::optional<web::ViewDocument::NodeParts> parts = doc->node_parts(node);
    if (!parts || parts->tag != web::TagKind::Link) return base::fail(node_text("Node ", node, " is not a link"));
    web::Boxed<web::StyleSheetBody>* slot = nullptr;
    if (web::ViewNode* live = doc->node(node)) {
      slot = &live->style;
    } else {
      // Relies on `node_parts` having found the node: one that is not live has to be among the
      // detached.
      slot = &doc->detached_node(node)->style;
    }
    if (clear) {
      *slot = web::Boxed<web::StyleSheetBody>();
    } else {
      // Built apart and moved into the slot at the end, so the old sheet is replaced whole and
      // nothing of it carries over.
      web::StyleSheetBody sheet;
      const web::AttributeMap& attributes = parts->attributes;
      const auto attribute = [&](std::string_view name) -> std::optional<std::string> {
        const std::optional<std::string_view> value = attributes.get(name);
        return value ? std::optional<std::string>(*value) : std::nullopt;
      };
      sheet.href = attribute("href");
      sheet.media = attribute("media");
      sheet.title = attribute("title");
      sheet.type_attr = attribute("type");
      // `set_disabled` keeps this attribute in step with the flag, so a sheet the script disabled
      // stays disabled when its link's text is set again.
      sheet.disabled = attributes.contains("disabled");
      std::string text = base::utf8_with_replacement(native_arg_string(args, 1));
      if (!text.empty()) {
        sheet.rules = web::parse_stylesheet_rules(text);
        // The move empties `text`, so it has to come after the parse.
        sheet.body = std::move(text);
      }
      *slot = std::move(sheet);
    }
  }
  record_sheet_change(h, node);
  return ScriptValue::undefined();
}

// Takes the ids as one comma-separated text, such as "12,15", and replaces the whole list, keeping
// order and repeats. Empty pieces are skipped, so "" clears the list.
base::Result<ScriptValue> set_adopted_style_sheets(const H& h, const NativeArgs& args) {
  const std::string list = native_arg_string(args, 0);
  if (!h.mutation_layer) return base::fail("Document.adoptedStyleSheets requires host DOM runtime");
  std::vector<NodeId> sheets;
  for (const std::string_view piece : base::split_at(list, ',')) {
    if (piece.empty()) continue;
    MORVA_TRY_ASSIGN(const NodeId node, sheet_node_id(piece));
    sheets.push_back(node);
  }
  NodeId root = 0;
  {
    const auto layer = h.mutation_layer->borrow();
    auto doc = layer->document.borrow_mut();
    // All ids are checked before the list is touched, so one wrong id leaves the old list in
    // place.
    for (const NodeId node : sheets) {
      if (!doc->is_constructed_sheet(node)) {
        return base::fail(node_text("Node ", node, " is not a constructed stylesheet"));
      }
    }
    doc->adopted_stylesheets = std::move(sheets);
    // Copied out because the change is recorded on the root after the document's borrow has ended.
    root = doc->root;
  }
  record_sheet_change(h, root);
  return ScriptValue::undefined();
}

}  // namespace

// Takes a mutable borrow of the layer, so a caller must have dropped its own first. Each half is
// skipped when its handle is missing.
void record_sheet_change(const CssomHandles& h, NodeId node) {
  if (h.mutation_layer) {
    h.mutation_layer->borrow_mut()->record_mutations({web::style_sheet_record("stylesheet-rule", node)});
  }
  if (h.layout_read) mark_layout_dirty(*h.layout_read->borrow_mut());
}

base::Result<NodeId> sheet_node_id(std::string_view text) {
  const std::optional<NodeId> node = parse_node_id(text);
  if (!node) return base::fail("Invalid stylesheet node id " + std::string(text));
  return *node;
}

void install_cssom_sheet_bodies(BridgeTable<CssomHandles>& table) {
  table_entry(table, "__morva_cssom_styleSheetNodeIds").body = style_sheet_node_ids;
  table_entry(table, "__morva_cssom_adoptedStyleSheetNodeIds").body = adopted_style_sheet_node_ids;
  table_entry(table, "__morva_cssom_sheetMetadataJson").body = sheet_metadata_json;
  table_entry(table, "__morva_cssom_cssText").body = css_text;
  table_entry(table, "__morva_cssom_setDisabled").body = set_disabled;
  table_entry(table, "__morva_cssom_createConstructedSheet").body = create_constructed_sheet;
  table_entry(table, "__morva_cssom_replaceSync").body = replace_sync;
  table_entry(table, "__morva_cssom_setAdoptedStyleSheets").body = set_adopted_style_sheets;
  table_entry(table, "__morva_cssom_setLinkSheet").body = set_link_sheet;
}

}  // namespace morva::js
