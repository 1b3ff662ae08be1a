/*
 * Supplies the bodies of several document and CSS natives, the two cookie jars behind
 * `document.cookie`, and the table that ties natives to script names. A body receives the page's
 * shared handles and the call's arguments; where the handle it reads is empty, it answers with a
 * plain value instead of failing. The table starts from the tree natives' names, passes through
 * `install_document_tree_bodies`, and then gains the rows whose bodies stand here. Registration
 * puts that table into a realm first and runs the document scripts last, since those build on the
 * natives.
 */
#include "morva-js/dom_shim/nodes/document_natives.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/nodes/document_cookies.h"
#include "morva-js/dom_shim/nodes/document_id_queries.h"
#include "morva-js/dom_shim/nodes/document_scripts.h"
#include "morva-js/dom_shim/nodes/document_tree_natives.h"
#include "morva-js/dom_shim/style/css_supports.h"
#include "morva-net/cookie_store.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/style/sheet/value_case.h"
#include "morva-web/style/values/registry.h"

namespace morva::js {

namespace {

using H = DocumentHandles;

constexpr HandleMask kPage = H::kPageState;
constexpr HandleMask kDocument = H::kDocument;
constexpr HandleMask kLayer = H::kMutationLayer;

// Each row pairs a global name with the handles its native works from. The id and selector rows
// include the page state because the page's id filter lives there, while the creating rows and the
// title setter work through the mutation layer alone.
constexpr NativeEntry kEntries[] = {
    {"__morva_doc_getElementById", kPage | kDocument},
    {"__morva_doc_idLookupStamp", kPage | kDocument},
    {"__morva_doc_getElementsByTagName", kDocument},
    {"__morva_doc_getElementsByClassName", kDocument},
    {"__morva_doc_querySelector", kPage | kDocument},
    {"__morva_doc_querySelectorAll", kPage | kDocument},
    {"__morva_doc_createElement", kLayer},
    {"__morva_doc_createTextNode", kLayer},
    {"__morva_doc_createDocumentFragment", kLayer},
    {"__morva_doc_createComment", kLayer},
    {"__morva_doc_getDocumentElement", kPage | kDocument},
    {"__morva_doc_getBody", kPage | kDocument},
    {"__morva_doc_getActiveElement", kPage | kDocument},
    {"__morva_doc_getHead", kPage | kDocument},
    {"__morva_doc_getTitle", kPage | kDocument},
    {"__morva_doc_setTitle", kLayer},
};
// A row added or removed without changing this number stops the build.
static_assert(std::size(kEntries) == 16);

base::Result<ScriptValue> get_cookie(const H& handles, const NativeArgs&) {
  return ScriptValue::string(handles.cookies ? handles.cookies->read() : std::string());
}

base::Result<ScriptValue> set_cookie(const H& handles, const NativeArgs& args) {
  const std::string line = native_arg_string(args, 0);
  // The HttpOnly test sits here, ahead of both jars, so neither repeats it. A line such as "a=1;
  // HttpOnly" is dropped whole, not stored without the attribute.
  if (handles.cookies && !cookie_line_is_http_only(line)) handles.cookies->write(line);
  return ScriptValue::undefined();
}

// document.readyState: the state the page runtime keeps ("loading", "interactive", "complete").
base::Result<ScriptValue> get_ready_state(const H& handles, const NativeArgs&) {
  // With no page state to ask, the document reads as fully loaded.
  if (!handles.page_state) return ScriptValue::string("complete");
  return ScriptValue::string(handles.page_state->borrow()->ready_state);
}

// document.doctype's fields, as the JSON array [name, publicId, systemId]; null when the markup had no doctype,
// undefined without a live document.
base::Result<ScriptValue> get_doctype(const H& handles, const NativeArgs&) {
  if (!handles.document) return ScriptValue::undefined();
  const auto document = handles.document->borrow();
  if (!document->doctype) return ScriptValue::null();
  // This refers into the borrowed document, so the borrow above has to last until the JSON text is
  // built.
  const web::ParsedDoctype& doctype = *document->doctype;
  return ScriptValue::string(base::json::to_text(
      base::json::Json::array({doctype.name, doctype.public_id, doctype.system_id})));
}

base::Result<ScriptValue> css_supports(const H&, const NativeArgs& args) {
  const web::PropertyRegistry& registry = web::shared_property_registry();
  // The third argument picks the form: at 2 or more, the first two are a property and its value;
  // below that, the first alone is a whole condition.
  if (native_arg_f64(args, 2, 1) >= 2) {
    return ScriptValue::boolean(
        css_supports_declaration(registry, native_arg_string(args, 0), native_arg_string(args, 1)));
  }
  return ScriptValue::boolean(css_supports_condition(registry, native_arg_string(args, 0)));
}

// The value as the engine keeps it: keywords, units and function names in lower case.
base::Result<ScriptValue> css_lower_keyword_case(const H&, const NativeArgs& args) {
  std::string value = native_arg_string(args, 1);
  web::lower_keyword_case(native_arg_string(args, 0), value);
  return ScriptValue::string(std::move(value));
}

}  // namespace

bool cookie_line_is_http_only(std::string_view line) {
  const std::vector<std::string_view> parts = base::split_at(line, ';');
  // Part 0 is the cookie's own pair, so "HttpOnly=1; Path=/" merely names a cookie HttpOnly and
  // does not count.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view attribute = parts[i];
    // Without "=", `find` gives npos and the whole attribute is the name, so "HttpOnly" and
    // "httponly=x" both match.
    const std::string_view name = base::trim_white_space(attribute.substr(0, attribute.find('=')));
    if (base::equals_ignoring_ascii_case(name, "httponly")) return true;
  }
  return false;
}

namespace {

class PageCookieJar final : public DocumentCookies {
 public:
  std::string read() override {
    std::string joined;
    for (const auto& [name, value] : pairs_) {
      if (!joined.empty()) joined += "; ";
      joined += name;
      joined += '=';
      joined += value;
    }
    return joined;
  }

  void write(std::string_view line) override {
    // Nothing after the first ";" is read. For " a = 1=2 ; Path=/" the pair is "a = 1=2", split at
    // its first "=" into the name "a" and the value "1=2".
    const std::string_view pair = base::trim_white_space(line.substr(0, line.find(';')));
    const std::size_t equals = pair.find('=');
    const std::string_view name = base::trim_white_space(pair.substr(0, equals));
    if (name.empty()) return;
    // The npos case needs its own branch: npos + 1 wraps to 0, which would make the whole pair its
    // own value. A bare "flag" is kept with an empty value and reads back as "flag=".
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : base::trim_white_space(pair.substr(equals + 1));
    // Names are compared with case, and a match is overwritten where it stands: after a=1, b=2,
    // a=3 the jar reads "a=3; b=2".
    for (auto& [held, held_value] : pairs_) {
      if (held == name) {
        held_value = value;
        return;
      }
    }
    // The views point into the caller's line, so the jar stores copies.
    pairs_.emplace_back(std::string(name), std::string(value));
  }

 private:
  // In order of first write, with unique, non-empty names; `write` keeps both rules.
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Holds only the page's URL: the cookies stay in the shared store, so jars made for the same URL
// see each other's writes.
class NetworkCookieJar final : public DocumentCookies {
 public:
  explicit NetworkCookieJar(std::string page_url) : page_url_(std::move(page_url)) {}
  std::string read() override { return net::script_cookie_text(*net::shared_cookie_jar(), page_url_); }
  // The store's result is discarded, so script gets no sign of whether the line was taken.
  void write(std::string_view line) override { (void)net::set_script_cookie(line, page_url_); }

 private:
  std::string page_url_;
};

}  // namespace

std::shared_ptr<DocumentCookies> make_page_cookie_jar() { return std::make_shared<PageCookieJar>(); }

std::shared_ptr<DocumentCookies> make_network_cookie_jar(std::string page_url) {
  return std::make_shared<NetworkCookieJar>(std::move(page_url));
}

// Handles outside the mask stay empty in the copy, so code given it takes its no-handle path for
// them. A handle added to the struct needs a line here too, or narrowed copies will lack it.
DocumentHandles DocumentHandles::only(HandleMask mask) const {
  DocumentHandles held;
  if ((mask & kPageState) != 0) held.page_state = page_state;
  if ((mask & kDocument) != 0) held.document = document;
  if ((mask & kMutationLayer) != 0) held.mutation_layer = mutation_layer;
  if ((mask & kCookies) != 0) held.cookies = cookies;
  return held;
}

BridgeTable<DocumentHandles> document_native_table() {
  BridgeTable<DocumentHandles> table = not_built_table<H>(kEntries);
  install_document_tree_bodies(table);
  // In these rows `holds` names exactly what the body reads, 0 for the CSS ones, which read no
  // handle. A body that starts using another handle needs its mask widened as well.
  table.push_back(BridgeNative<H>{.name = "__morva_doc_getCookie", .holds = H::kCookies, .body = get_cookie});
  table.push_back(BridgeNative<H>{.name = "__morva_doc_setCookie", .holds = H::kCookies, .body = set_cookie});
  table.push_back(BridgeNative<H>{.name = "__morva_css_supports", .holds = 0, .body = css_supports});
  table.push_back(
      BridgeNative<H>{.name = "__morva_css_lower_keyword_case", .holds = 0, .body = css_lower_keyword_case});
  table.push_back(BridgeNative<H>{.name = "__morva_doc_getDoctype", .holds = H::kDocument, .body = get_doctype});
  table.push_back(BridgeNative<H>{.name = "__morva_doc_getReadyState", .holds = H::kPageState, .body = get_ready_state});
  return table;
}

base::Result<void> register_document_natives(EngineRealm& realm, const DocumentHandles& handles,
                                             const BridgeTable<DocumentHandles>& table) {
  MORVA_TRY(register_global_natives(realm, table, handles));
  // Has to precede the document object's script, which calls `__morva_doc_idQueryNatives` to get
  // its two query functions.
  MORVA_TRY(install_document_id_queries(realm, handles));
  MORVA_TRY(eval_builtin_script(realm, "morva:document-object", kDocumentObjectScript));
  MORVA_TRY(eval_builtin_script(realm, "morva:page-visibility", kPageVisibilityScript));
  MORVA_TRY(eval_builtin_script(realm, "morva:document-hit-test", kDocumentHitTestScript));
  return {};
}

}  // namespace morva::js
