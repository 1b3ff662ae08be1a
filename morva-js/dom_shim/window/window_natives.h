// The window: the `location` and `history` objects with their fifteen native methods, the navigator's user
// agent, the viewport values, window scrolling, `getComputedStyle` and `matchMedia` over eight global natives,
// `__morva_form_submit`, and `window`, `self`, `top`, `parent` and `frames` naming the global object, which is
// the window. What the natives queue (navigations, popstate states, scrolls, form submissions) the page runtime
// carries out at its next tick.
#pragma once

#include <optional>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/core/native_tables.h"

namespace morva::web {
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

class PageHistory;
struct LayoutReadState;
struct PageDomState;
struct ListenerTables;
struct MediaQueryRegistry;
struct PageLocation;

inline constexpr std::string_view kNavigatorUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/147.0.0.0 "
    "Safari/537.36";

struct WindowHandles {
  enum : HandleMask {
    kLocation = 1u << 0,
    kHistory = 1u << 1,
    kLayoutRead = 1u << 2,
    kMediaQueries = 1u << 3,
    kListeners = 1u << 4,
    kPageState = 1u << 5,
    kDocument = 1u << 6,
  };

  std::optional<base::SharedCell<PageLocation>> location;
  std::optional<base::SharedCell<PageHistory>> history;
  std::optional<base::SharedCell<LayoutReadState>> layout_read;
  std::optional<base::SharedCell<MediaQueryRegistry>> media_queries;
  std::optional<base::SharedCell<ListenerTables>> listeners;
  // The computed-style reads: the page's focus, and the document whose parent chains a focus move restyles.
  std::optional<base::SharedCell<PageDomState>> page_state;
  std::optional<base::SharedCell<web::ViewDocument>> document;

  [[nodiscard]] WindowHandles only(HandleMask mask) const;
};

// The location methods (`__get`, `__setHref`, `__setPathname`, `__setHash`, `assign`, `replace`, `toString`,
// `reload`), the history methods (`pushState`, `replaceState`, `back`, `forward`, `go`, `__getLength`,
// `__getState`), the eight globals and `__morva_form_submit`, in registration order, with their bodies
// (window_nav_natives.h, window_view_natives.h).
[[nodiscard]] BridgeTable<WindowHandles> window_native_table();

// Builds the window on the global object of the page engine with the viewport size in CSS pixels.
[[nodiscard]] base::Result<void> register_window_natives(EngineRealm& realm, double viewport_width,
                                                         double viewport_height, const WindowHandles& handles,
                                                         const BridgeTable<WindowHandles>& table);

}  // namespace morva::js
