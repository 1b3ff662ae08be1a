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
#include "morva-js/dom_shim/console_natives.h"
#include "morva-js/dom_shim/storage/storage_area.h"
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
};

// The DOM bridge's part of the installation, run at its place among the scripts: the page's DOM-bridge records and
// the natives over them (element, document, CSSOM and window natives with their glue, the inline-style, listener,
// form and console natives). The caller passes it; it may be empty (a page engine without the bridge's natives,
// whose shim scripts then answer the neutral values).
using DomBridgeRegistration = std::function<base::Result<void>(EngineRealm& realm, const DomShimInputs& inputs)>;

// What the installation leaves the page runtime.
struct DomShimHandles {
  // The origin of `performance.now()`, and the same instant as `performance.timeOrigin` (ms since the epoch).
  std::chrono::steady_clock::time_point clock_origin;
  double time_origin_ms = 0;
  // The areas behind `localStorage` and `sessionStorage`, and the console's history.
  StorageAreaHandle local_storage = StorageAreaHandle::make();
  StorageAreaHandle session_storage = StorageAreaHandle::make();
  ConsoleHistoryHandle console_history = ConsoleHistoryHandle::make();
};

struct DomShimContext {
  EngineRealm& realm;
  const DomShimInputs& inputs;
  const DomBridgeRegistration& register_bridge;
  DomShimHandles handles;
};

// One step of the installation. A step without work is the place of page objects not built yet (fetch, storage,
// URL and the other web data objects, the media and canvas halves).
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
