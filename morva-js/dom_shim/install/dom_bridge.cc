/*
 * Creates the records of one page and then registers the four native families over them. The
 * records are shared cells, and each family receives handles to the same cells, so a change made
 * through one native is seen by the others and by the page runtime. The records must exist before
 * the installation, which fills in the page state's realm and otherwise passes the records on.
 */
#include "morva-js/dom_shim/install/dom_bridge.h"

namespace morva::js {

DomBridgeRecords make_dom_bridge_records(DomBridgeOptions options) {
  // A present but empty document URL still wins over the page URL. The reference points into
  // `options`, whose two URL texts are not moved from below.
  const std::string& url = options.document_url ? *options.document_url : options.page_url;
  auto location = base::SharedCell<PageLocation>::make(PageLocation::from_url(url, options.origin_override));
  // Seeded with the href of the parsed location, not the raw option text, so the first history
  // entry and the location agree.
  auto history = base::SharedCell<PageHistory>::make(HistoryEntry{.url = location.borrow()->href});
  auto layout_read = base::SharedCell<LayoutReadState>::make(location, history);
  ObserverStates observers;
  {
    // The inner block ends this borrow before the observer states are shared and moved further
    // down.
    auto intersection = observers.intersection.borrow_mut();
    intersection->viewport_width = options.viewport_width;
    intersection->viewport_height = options.viewport_height;
  }
  auto page_state = base::SharedCell<PageDomState>::make(std::move(options.registry), options.viewport_width,
                                                         options.viewport_height);
  {
    auto page = page_state.borrow_mut();
    // The page state gets the same cell as the records, so a native holding only the page state
    // can still mark layout dirty.
    page->layout_read = layout_read;
    page->mutation_observers = observers.mutation;
  }
  MediaQueryRegistry media;
  // Filled in before the registry moves into its cell, so no reader meets it without its
  // environment.
  media.environment =
      media_facts(options.viewport_width, options.viewport_height, web::current_media_environment().devices,
                  options.color_scheme, options.reduced_motion);
  // The moves come last because the cells were copied into the page state above. `listeners` is
  // not named and so takes its default, a fresh empty table.
  return DomBridgeRecords{
      .page_state = std::move(page_state),
      .layout_read = std::move(layout_read),
      .location = std::move(location),
      .history = std::move(history),
      .media_queries = base::SharedCell<MediaQueryRegistry>::make(std::move(media)),
      .observers = std::move(observers),
      .view_bridge = base::SharedCell<ViewBridgeState>::make(),
      .document = std::move(options.document),
      .form_controls = std::move(options.form_controls),
      .mutation_layer = std::move(options.mutation_layer),
      .cookies = std::move(options.cookies),
      .viewport_width = options.viewport_width,
      .viewport_height = options.viewport_height,
  };
}

base::Result<void> install_dom_bridge(EngineRealm& realm, const DomBridgeRecords& records,
                                      const DomBridgeTables& tables, const DomBridgeStepHook& after_step) {
  // An absent hook counts as success.
  const auto step_done = [&](DomBridgeStep step) -> base::Result<void> {
    if (after_step) return after_step(step);
    return {};
  };
  // Stored before the first registration, so scripts run from `after_step` already find the realm
  // in the page state.
  records.page_state.borrow_mut()->realm = handle_of(realm);
  const ElementHandles element{.document = records.document,
                               .mutation_layer = records.mutation_layer,
                               .form_controls = records.form_controls,
                               .page_state = records.page_state,
                               .layout_read = records.layout_read};
  MORVA_TRY(register_element_natives(realm, element, tables.element));
  MORVA_TRY(step_done(DomBridgeStep::ElementNatives));

  const DocumentHandles document{.page_state = records.page_state,
                                 .document = records.document,
                                 .mutation_layer = records.mutation_layer,
                                 .cookies = records.cookies};
  MORVA_TRY(register_document_natives(realm, document, tables.document));
  MORVA_TRY(step_done(DomBridgeStep::DocumentNatives));

  const CssomHandles cssom{
      .document = records.document, .mutation_layer = records.mutation_layer, .layout_read = records.layout_read};
  MORVA_TRY(register_cssom_natives(realm, cssom, tables.cssom));
  // A hook failure here returns with the element, document and CSSOM natives registered and the
  // window natives not.
  MORVA_TRY(step_done(DomBridgeStep::CssomNatives));

  // Location and history are reached through the layout-read state, not through `records.location`
  // and `records.history`. They are the same cells when the records come from
  // `make_dom_bridge_records`; records put together otherwise must keep that.
  const WindowNavHandles nav = window_nav_handles(records.layout_read);
  const WindowHandles window{.location = nav.location,
                             .history = nav.history,
                             .layout_read = nav.layout_read,
                             .media_queries = records.media_queries,
                             .listeners = records.listeners,
                             .page_state = records.page_state,
                             .document = records.document};
  MORVA_TRY(register_window_natives(realm, records.viewport_width, records.viewport_height, window, tables.window));
  MORVA_TRY(step_done(DomBridgeStep::WindowNatives));
  return {};
}

}  // namespace morva::js
