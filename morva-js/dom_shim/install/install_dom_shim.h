// The DOM shim of a page engine: the page-side scripts that build the DOM object model (`__morva_dom`, element
// objects, events, forms, inline styles, interfaces, ranges, selection) evaluated in a fixed order, interleaved with
// the DOM bridge, which registers the natives those scripts call. It runs once per engine, before any page script.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/dom_shim/storage/storage_area.h"
#include "morva-js/dom_shim/window/console_natives.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

struct DomShimInputs {
  // CSS pixels.
  double viewport_width = 0;
  double viewport_height = 0;
  std::string page_url;
  // The URL scripts see in `location`; the page URL when absent.
  std::optional<std::string> document_url;
  std::string origin_override;
  // The origin whose storage areas the page shares with the origin's other runtimes (the runtime's origin text);
  // none gives the page areas of its own, which no other page reaches (an opaque origin's).
  std::optional<std::string> storage_origin;
  // The page's DOM state, where `__morva_dom.emitHttpFetch` queues its requests; none leaves the native out.
  std::optional<base::SharedCell<PageDomState>> fetch_state;
};

// The DOM bridge's part of the installation, run at its place among the scripts: it registers the natives family
// by family (element, document, CSSOM, window, with their glue) and calls `between` after each, which evaluates
// the prelude scripts that need that family (the element objects after the element natives, the option labels
// after the document natives) and whose failure ends the registration with its text. The page runtime's
// construction passes one over the page's bridge records (`install_dom_bridge`); tests pass natives written in
// script. None gives a page engine without the bridge's natives, whose shim scripts then answer the neutral
// values.
using DomBridgeRegistration = std::function<base::Result<void>(EngineRealm& realm, const DomShimInputs& inputs,
                                                                const DomBridgeStepHook& between)>;

// What the installation leaves the page runtime.
struct DomShimHandles {
  // The origin of `performance.now()`, and the same instant as `performance.timeOrigin` (ms since the epoch).
  std::chrono::steady_clock::time_point clock_origin;
  double time_origin_ms = 0;
  // The areas behind `localStorage` and `sessionStorage`, and the console's history.
  StorageAreaHandle local_storage = StorageAreaHandle::make();
  StorageAreaHandle session_storage = StorageAreaHandle::make();
  ConsoleHistoryHandle console_history = ConsoleHistoryHandle::make();
  // The native canvas state the canvas natives share.
  CanvasRealmHandle canvas_realm = CanvasRealmHandle::make();
};

struct DomShimContext {
  EngineRealm& realm;
  const DomShimInputs& inputs;
  const DomBridgeRegistration& register_bridge;
  DomShimHandles handles;
};

// One step of the installation. A step without work is the place of page objects not built yet (storage, the
// document scroller, which patches the root element as it installs and so waits for the document natives, the
// media and canvas halves, app menus).
struct DomShimStep {
  std::string_view name;
  base::Result<void> (*run)(DomShimContext& context) = nullptr;
};

// The steps, in the order they run.
[[nodiscard]] std::span<const DomShimStep> dom_shim_steps();

// Runs the steps in order. The first that fails ends the installation with its error text, unchanged (what was
// installed before it stays in the engine).
[[nodiscard]] base::Result<DomShimHandles> install_dom_shim(EngineRealm& realm, const DomShimInputs& inputs,
                                                            const DomBridgeRegistration& register_bridge);

}  // namespace morva::js
