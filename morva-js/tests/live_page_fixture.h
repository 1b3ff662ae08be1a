// A page engine over a small live document for the DOM natives' tests: the document built from markup, the
// mutation layer and dirty set beside it, the bridge's records with a counting layout flush, and the natives
// installed (with the whole DOM shim around them when asked). Calls answer as text, or "threw <message>".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/tests/engine_test_support.h"
#include "morva-web/dom/build.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js::testing {

enum class WithShim : bool { No, Yes };

struct LiveDomPage {
  explicit LiveDomPage(std::string_view html, WithShim shim = WithShim::No) : engine(make_engine()) {
    web::BuiltDocument built = web::build_view_document(html, web::FetchedTexts{});
    document = base::SharedCell<web::ViewDocument>::make(std::move(built.document));
    forms = base::SharedCell<web::FormControlStates>::make(std::move(built.form_controls));
    layer = base::SharedCell<web::RuntimeMutationLayer>::make(
        document, forms, base::SharedCell<web::PaintTable>::make(), dirty, std::make_shared<std::uint64_t>(0));
    DomBridgeOptions options;
    options.viewport_width = 800;
    options.viewport_height = 600;
    options.document = document;
    options.form_controls = forms;
    options.mutation_layer = layer;
    records = make_dom_bridge_records(std::move(options));
    install_layout_flush(*records.layout_read.borrow_mut(), [this](LayoutReadState&) { ++flushes; });
    if (shim == WithShim::Yes) {
      const DomShimInputs inputs{.viewport_width = 800, .viewport_height = 600, .page_url = "https://app.test/"};
      const auto installed = install_dom_shim(
          engine.realm(), inputs, [this](EngineRealm& realm, const DomShimInputs&, const DomBridgeStepHook& between) {
            return install_dom_bridge(realm, records, {}, between);
          });
      EXPECT_TRUE(installed) << installed.error().one_line();
      if (installed) shim_handles = *installed;
    } else {
      const auto installed = install_dom_bridge(engine.realm(), records);
      EXPECT_TRUE(installed) << installed.error().one_line();
    }
  }

  web::NodeId id(const std::string& html_id) {
    const auto doc = document.borrow();
    const auto at = doc->id_index.find(html_id);
    if (at == doc->id_index.end()) ADD_FAILURE() << "no element #" << html_id;
    return at == doc->id_index.end() ? 0 : at->second;
  }
  // The id as scripts send it, quoted for a call.
  std::string arg(const std::string& html_id) { return "'" + std::to_string(id(html_id)) + "'"; }

  // An expression's value as text ("undefined", "null" included), or "threw <message>".
  std::string call(const std::string& expression) {
    return run(engine, "(function () { try { var r = " + expression +
                           "; return r === undefined ? 'undefined' : r === null ? 'null' : String(r); } catch (e) "
                           "{ return 'threw ' + e.message; } })()");
  }

  std::uint64_t layout_epoch() { return records.layout_read.borrow()->layout_epoch; }
  std::vector<web::MutationNote> notes() { return dirty.borrow()->pending(); }
  std::size_t node_count() {
    const auto doc = document.borrow();
    return doc->nodes.size() + doc->detached.size();
  }
  // Layout writes are pending: the next read would flush.
  void write_pending() { mark_layout_dirty(*records.layout_read.borrow_mut()); }

  ScriptEngine engine;
  base::SharedCell<web::ViewDocument> document = base::SharedCell<web::ViewDocument>::make();
  base::SharedCell<web::FormControlStates> forms = base::SharedCell<web::FormControlStates>::make();
  base::SharedCell<web::DirtySet> dirty = base::SharedCell<web::DirtySet>::make();
  base::SharedCell<web::RuntimeMutationLayer> layer = base::SharedCell<web::RuntimeMutationLayer>::make(
      document, forms, base::SharedCell<web::PaintTable>::make(), dirty, std::make_shared<std::uint64_t>(0));
  DomBridgeRecords records = make_dom_bridge_records({});
  // What the shim handed back, when it was installed.
  DomShimHandles shim_handles;
  int flushes = 0;
};

}  // namespace morva::js::testing
