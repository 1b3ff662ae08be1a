// Installation, after every family: the bridge's per-page records and each family installed in order.
// The DOM bridge on one page engine: the per-page records its natives borrow and the one entry point that
// registers them in installation order.
//
//   DomBridgeRecords records = make_dom_bridge_records(options);
//   MORVA_TRY(install_dom_bridge(engine.realm(), records, {}, between_steps));
//
// `install_dom_bridge` registers, in this order: the element natives; the document natives with the document
// object, page-visibility and hit-test scripts; the CSSOM natives with the CSSOM half; the window (location,
// history, navigator, viewport values, scrolling, getComputedStyle, matchMedia, the window being the global
// object). The observer natives over `records.observers` are set later, by the page runtime's construction
// (`install_observer_natives`), once the compatibility script has defined the observers. After each step it calls
// `after_step` with the step just done, so that the DOM shim's installation can evaluate its prelude scripts
// between them (the element objects after the element natives, and so on); a failure there ends the installation
// with that text. The first failure ends it; what was installed before stays in the engine, which the caller then
// drops.
//
// The records live as long as the page runtime keeps them: the page runtime's tick reads the queues of the
// layout-read state, re-evaluates the media-query registry, drains the observers' records and measures their
// targets; the window runner installs the layout flush. Natives borrow one record at a time, for their call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/dom_shim/core/node_registry.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/core/page_location.h"
#include "morva-js/dom_shim/elements/element_natives.h"
#include "morva-js/dom_shim/events/listener_registry.h"
#include "morva-js/dom_shim/nodes/document_natives.h"
#include "morva-js/dom_shim/style/cssom_natives.h"
#include "morva-js/dom_shim/window/media_query_registry.h"
#include "morva-js/dom_shim/window/window_natives.h"
#include "morva-js/host_fns/observers.h"

namespace morva::js {

class DocumentCookies;

// What the page runtime's construction knows of the page.
struct DomBridgeOptions {
  NodeRegistry registry;
  double viewport_width = 0;  // CSS pixels
  double viewport_height = 0;
  std::string page_url = "about:blank";
  // The URL scripts see in `location`; the page URL when absent.
  std::optional<std::string> document_url;
  // Handed to the location record (trimmed; blank means none).
  std::string origin_override;
  std::optional<base::SharedCell<web::ViewDocument>> document;
  std::optional<base::SharedCell<web::FormControlStates>> form_controls;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  // Null for a document without cookies (an opaque origin).
  std::shared_ptr<DocumentCookies> cookies;
  // The page's theme and motion preference, for matchMedia.
  web::ColorScheme color_scheme = web::ColorScheme::Light;
  web::ReducedMotion reduced_motion = web::ReducedMotion::NoPreference;
};

struct DomBridgeRecords {
  base::SharedCell<PageDomState> page_state;
  base::SharedCell<LayoutReadState> layout_read;
  base::SharedCell<PageLocation> location;
  base::SharedCell<PageHistory> history;
  base::SharedCell<MediaQueryRegistry> media_queries;
  ObserverStates observers;
  base::SharedCell<ViewBridgeState> view_bridge;
  std::optional<base::SharedCell<web::ViewDocument>> document;
  std::optional<base::SharedCell<web::FormControlStates>> form_controls;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  std::shared_ptr<DocumentCookies> cookies;
  // The native listener records: the window's listener natives fill them, the page runtime's event dispatch
  // reads them, and the runtime drops them before its engine.
  base::SharedCell<ListenerTables> listeners = base::SharedCell<ListenerTables>::make();
  double viewport_width = 0;
  double viewport_height = 0;
};

// The records of a new page: its DOM-bridge state (holding the registry, the layout-read state and the
// mutation observers), the location and history seeded from the document URL, the media-query registry with
// the viewport, this thread's pointer devices and the page's preferences, and empty observer states.
[[nodiscard]] DomBridgeRecords make_dom_bridge_records(DomBridgeOptions options);

// The tables the installation registers; a caller may give entries other bodies.
struct DomBridgeTables {
  BridgeTable<ElementHandles> element = element_native_table();
  BridgeTable<DocumentHandles> document = document_native_table();
  BridgeTable<CssomHandles> cssom = cssom_native_table();
  BridgeTable<WindowHandles> window = window_native_table();
};

enum class DomBridgeStep : std::uint8_t {
  ElementNatives,
  DocumentNatives,
  CssomNatives,
  WindowNatives
};
// The steps in the order `install_dom_bridge` takes them.
inline constexpr DomBridgeStep kDomBridgeSteps[] = {DomBridgeStep::ElementNatives, DomBridgeStep::DocumentNatives,
                                                    DomBridgeStep::CssomNatives, DomBridgeStep::WindowNatives};
using DomBridgeStepHook = std::function<base::Result<void>(DomBridgeStep done)>;

[[nodiscard]] base::Result<void> install_dom_bridge(EngineRealm& realm, const DomBridgeRecords& records,
                                                    const DomBridgeTables& tables = {},
                                                    const DomBridgeStepHook& after_step = {});

}  // namespace morva::js
