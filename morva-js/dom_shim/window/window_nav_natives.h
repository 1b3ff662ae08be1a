// The bodies of the `location` and `history` methods. They change the page's `PageLocation` and `PageHistory`
// at once and leave what needs the window to the page runtime: navigation requests (kind push for href,
// pathname and assign; replace; reload) and the state of each history traversal, for popstate. Nothing here
// loads a page.
//
// - `__setHref`, `assign`: the URL resolved against the current href becomes the location, one entry is
//   pushed, one push request made. `__setPathname` rebuilds the href with the new path (protocol, "//", host,
//   path, search, hash) and goes on as `__setHref`; `__setHash` does the same with "#" prefixed when missing,
//   pushing an entry but making no request. `replace` replaces the current entry (replace request); `reload`
//   requests a reload of the current href.
// - `pushState` and `replaceState` (state JSON text or null, title, URL) change the location and the entries
//   without a request or popstate. As HTML says, the URL may differ from the current one only in path, query
//   and fragment (on a page that is not HTTP(S), only in query and fragment); any other URL, or one that does
//   not parse, throws "SecurityError: history URL must be same-origin" and changes nothing.
// - `back` and `forward` move one entry when they can and queue its state for popstate; `go` takes -1, 0 and
//   1 (NaN counts as 0) and logs "history.go(<n>) not supported, ignoring" for any other delta.
#pragma once

#include <string_view>

#include "morva-js/dom_shim/window/window_natives.h"

namespace morva::js {

inline constexpr std::string_view kHistoryUrlSecurityError = "SecurityError: history URL must be same-origin";

// Whether a history entry may take `target` while the document is at `current` (HTML's "can have its URL
// rewritten"): both URLs parse and differ in no more than path, query and fragment, or for a document that is
// not HTTP(S), in no more than query and fragment.
[[nodiscard]] bool can_rewrite_history_url(std::string_view current, std::string_view target);

// Gives the fifteen location and history entries of the window table their bodies.
void install_location_history_bodies(BridgeTable<WindowHandles>& table);

}  // namespace morva::js
