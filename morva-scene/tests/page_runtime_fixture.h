// A page's script runtime over a live document built from a small page, as the window boots it: the document and
// its neighbours shared with the runtime, the DOM bridge registered over the page's records, and the page's
// scripts as the loader extracts them. Three element and document reads the element objects need are given
// small bodies over the document (the snapshot, the parent, getElementById).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/dom/build.h"

namespace morva::scene::testing {

// The snapshot the element objects are made from ("tag|nodeType|namespace|id"), read from the live document, so
// that pages can reach their elements' objects.
inline js::BridgeBody<js::ElementHandles> document_snapshot() {
  return [](const js::ElementHandles& h, const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
    const std::string id = js::native_arg_string(args, 0);
    const auto node = js::parse_node_id(id);
    if (!h.document || !node) return js::ScriptValue::string({});
    const auto doc = h.document->borrow();
    const auto tag = doc->tag_name(*node);
    if (!tag) return js::ScriptValue::string({});
    const std::string html_id = doc->attribute(*node, "id").value_or("");
    return js::ScriptValue::string(std::string(*tag) + "|1||" + html_id);
  };
}

// parentOf over the document, for the event path of the element objects.
inline js::BridgeBody<js::ElementHandles> parent_of() {
  return [](const js::ElementHandles& h, const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
    const auto node = js::parse_node_id(js::native_arg_string(args, 0));
    if (!h.document || !node) return js::ScriptValue::null();
    const auto parent = h.document->borrow()->parent_of_any(*node);
    return parent ? js::ScriptValue::string(std::to_string(*parent)) : js::ScriptValue::null();
  };
}

// getElementById over the document's id index.
inline js::BridgeBody<js::DocumentHandles> element_by_id() {
  return [](const js::DocumentHandles& h, const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
    const std::string id = js::native_arg_string(args, 0);
    if (!h.document) return js::ScriptValue::null();
    const auto doc = h.document->borrow();
    const auto found = doc->id_index.find(id);
    return found == doc->id_index.end() ? js::ScriptValue::null()
                                        : js::ScriptValue::string(std::to_string(found->second));
  };
}

inline SharedDocuments built_documents(std::string_view html) {
  web::BuiltDocument built = web::build_view_document(html, web::FetchedTexts{});
  return SharedDocuments{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                         base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                         base::SharedCell<web::PaintTable>::make(), base::SharedCell<web::DirtySet>::make()};
}

struct LivePageRuntime {
  explicit LivePageRuntime(std::string html, std::string url = "https://app.test/page.html",
                           const std::function<void(PageRuntimeInputs&)>& adjust = {})
      : page_url(std::move(url)), documents(built_documents(html)) {
    PageRuntimeInputs inputs;
    inputs.viewport_width = 800;
    inputs.viewport_height = 600;
    inputs.page_url = page_url;
    inputs.page_html = html;
    inputs.shared_documents = documents;
    js::table_entry(inputs.dom_tables.element, "__morva_el_getSnapshot").body = document_snapshot();
    js::table_entry(inputs.dom_tables.element, "__morva_el_parentOf").body = parent_of();
    js::table_entry(inputs.dom_tables.document, "__morva_doc_getElementById").body = element_by_id();
    if (adjust) adjust(inputs);
    ::testing::internal::CaptureStderr();
    base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
    (void)::testing::internal::GetCapturedStderr();
    if (!made) {
      ADD_FAILURE() << made.error().one_line();
      return;
    }
    runtime = std::move(*made);
    scripts = load_page_scripts(*net::page_loader_client(), page_url, web::ParsedHtml::parse(html).document());
  }

  // The completion value as text, or "error: " and the error text.
  std::string js(std::string_view source) const {
    base::Result<std::string> text = js::eval_to_string(runtime->engine, source);
    return text ? *text : "error: " + text.error().one_line();
  }

  web::NodeId by_id(const std::string& html_id) const {
    const auto document = documents.document.borrow();
    const auto found = document->id_index.find(html_id);
    if (found == document->id_index.end()) ADD_FAILURE() << "no element #" << html_id;
    return found == document->id_index.end() ? 0 : found->second;
  }

  // The script elements in tree order.
  std::vector<web::NodeId> script_elements() const {
    std::vector<web::NodeId> ids;
    const auto document = documents.document.borrow();
    document->visit_live_subtree(document->root, true, [&](web::NodeId id, const web::ViewNode& node) {
      if (node.tag == web::TagKind::Script) ids.push_back(id);
    });
    return ids;
  }

  std::string page_url;
  SharedDocuments documents;
  std::unique_ptr<WebPageRuntime> runtime;
  std::vector<PageScript> scripts;
};

}  // namespace morva::scene::testing
