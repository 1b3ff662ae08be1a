/*
 * Loads a page, builds and lays out its document, and constructs a script runtime over it. The
 * document, form states, paint table and dirty set go into shared cells, and the runtime, the
 * layout hooks and the returned page all work on those same cells. The hooks live in the runtime's
 * DOM bridge, so they can be installed only after construction; the page's scripts are handed back
 * unrun and so find them in place.
 */
#include "morva-scene/page/agent/headless_page.h"

#include <utility>

#include "morva-net/http_client.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-web/dom/build.h"

namespace morva::scene {

// `options.measurer` must be set by the caller: it is null by default, and the first layout
// dereferences it.
base::Result<HeadlessPage> build_headless_page(const std::string& url, const HeadlessPageOptions& options) {
  const std::shared_ptr<const net::HttpClient> client = net::page_loader_client();
  PageLoadResult loaded = load_page(*client, url);
  if (!loaded.html) return base::fail("cannot load " + url);
  const std::string page_url = loaded.final_url.value_or(url);

  web::FetchedTexts fetched;
  for (const PageStyleSheet& sheet : loaded.stylesheets) {
    // The sheets are looked up by their href, so one without an href has no key and is not added.
    if (sheet.href) fetched.sheets.emplace(*sheet.href, sheet.css);
  }
  // The loader's parse serves the document and the runtime, as in a window: the markup is neither copied nor
  // parsed again.
  web::DocumentPipelineOutput built = web::process_built_document(
      loaded.parsed_html ? web::build_view_document(*loaded.parsed_html, fetched)
                         : web::build_view_document(*loaded.html, fetched),
      options.viewport, *options.measurer);
  // Counted before the document is moved into its cell on the next line; the dirty set is sized
  // from it.
  const std::size_t live_nodes = built.document.nodes.size();
  SharedDocuments documents{base::SharedCell<web::ViewDocument>(std::move(built.document)),
                            base::SharedCell<web::FormControlStates>(std::move(built.form_controls)),
                            base::SharedCell<web::PaintTable>(std::move(built.paint)),
                            base::SharedCell<web::DirtySet>(web::DirtySet(live_nodes))};
  PageRuntimeInputs inputs{
      .viewport_width = options.viewport.width,
      .viewport_height = options.viewport.height,
      .page_url = page_url,
      .stylesheet_texts = loaded.stylesheet_texts,
      .parsed_html = loaded.parsed_html,
      .import_map_texts = loaded.import_maps,
      .shared_documents = documents,
      .engine_options = options.engine_options,
  };
  // The markup text is passed only when there is no parse to hand over.
  if (!inputs.parsed_html) inputs.page_html = *loaded.html;
  MORVA_TRY_ASSIGN(std::unique_ptr<WebPageRuntime> runtime,
                   options.steps.empty() ? construct_web_page_runtime(inputs)
                                         : construct_web_page_runtime(inputs, options.steps));
  {
    // A script's layout read commits its writes and lays the document out again, as in a window.
    auto layout_read = runtime->dom_bridge->layout_read.borrow_mut();
    // The enclosing block ends the mutable borrow before the runtime is moved into the result.
    // Later layouts use the viewport and measurer given here.
    js::install_layout_flush(*layout_read, document_layout_flush(documents, options.viewport, options.measurer));
    layout_read->computed_style_fill = document_computed_style_fill(documents);
    layout_read->pseudo_element_node = document_pseudo_element_node(documents);
  }
  return HeadlessPage{.documents = std::move(documents),
                      .runtime = std::move(runtime),
                      .scripts = std::move(loaded.scripts)};
}

}  // namespace morva::scene
