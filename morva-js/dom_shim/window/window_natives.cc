/*
 * Describes the window's natives in one constant table and installs them in a realm. Each row
 * gives a name, the handles the native asks for and the object it belongs to; window_native_table
 * makes a table of the rows and has three installers fill in the bodies. register_window_natives
 * then builds the location and history objects, registers the global natives in groups and
 * evaluates the page-side scripts in between. The sequence matters, because later steps read
 * globals that earlier ones set, and an error ends it with the earlier steps left in place.
 */
#include "morva-js/dom_shim/window/window_natives.h"

#include <initializer_list>

#include "morva-js/dom_shim/window/window_listener_natives.h"
#include "morva-js/dom_shim/window/window_nav_natives.h"
#include "morva-js/dom_shim/window/window_scripts.h"
#include "morva-js/dom_shim/window/window_view_natives.h"

namespace morva::js {

namespace {

using H = WindowHandles;

// A computed-style read restyles for the page's focus first.
constexpr HandleMask kStyleRead = H::kLayoutRead | H::kPageState | H::kDocument;
// The wider set, for natives such as assign and back; __setHash, pushState and replaceState are
// listed below without the layout handle.
constexpr HandleMask kNavigate = H::kLocation | H::kHistory | H::kLayoutRead;

// Row order is the order in which the location and history methods are defined. A Global row is
// not installed by being listed: register_window_natives must also name it in one of its
// register_globals calls.
constexpr NativeEntry kEntries[] = {
    {"__get", H::kLocation, NativeHome::Location},
    {"__setHref", kNavigate, NativeHome::Location},
    {"__setPathname", kNavigate, NativeHome::Location},
    {"__setHash", H::kLocation | H::kHistory, NativeHome::Location},
    {"assign", kNavigate, NativeHome::Location},
    {"replace", kNavigate, NativeHome::Location},
    {"toString", H::kLocation, NativeHome::Location},
    {"reload", H::kLocation | H::kLayoutRead, NativeHome::Location},
    {"pushState", H::kLocation | H::kHistory, NativeHome::History},
    {"replaceState", H::kLocation | H::kHistory, NativeHome::History},
    {"back", kNavigate, NativeHome::History},
    {"forward", kNavigate, NativeHome::History},
    {"go", kNavigate, NativeHome::History},
    {"__getLength", H::kHistory, NativeHome::History},
    {"__getState", H::kHistory, NativeHome::History},
    {"__morva_window_scrollTo", H::kLayoutRead, NativeHome::Global},
    {"__morva_getComputedStyle_nodeId", kStyleRead, NativeHome::Global},
    {"__morva_refreshComputedStyle_nodeId", kStyleRead, NativeHome::Global},
    {"__morva_hasComputedStyle_nodeId", kStyleRead, NativeHome::Global},
    {"__morva_getComputedStyleProp", H::kLayoutRead, NativeHome::Global},
    {"__morva_pseudoElementNode", H::kLayoutRead, NativeHome::Global},
    {"__morva_matchMedia_register", H::kMediaQueries, NativeHome::Global},
    {"__morva_window_scrollX", H::kLayoutRead, NativeHome::Global},
    {"__morva_window_scrollY", H::kLayoutRead, NativeHome::Global},
    {"__morva_form_submit", H::kLayoutRead, NativeHome::Global},
    {"addEventListener", H::kListeners, NativeHome::Global},
    {"removeEventListener", H::kListeners, NativeHome::Global},
    {"__morva_window_listeners", H::kListeners, NativeHome::Global},
    {"__morva_window_listener", H::kListeners, NativeHome::Global},
};
// Eight location rows, seven history rows and fourteen global ones. Adding or dropping a row stops
// the build until this count is changed as well.
static_assert(std::size(kEntries) == 29);

// An object with the table's methods of one home, in table order.
base::Result<ScriptValue> method_object(EngineRealm& realm, const BridgeTable<H>& table, const H& handles,
                                        NativeHome home) {
  MORVA_TRY_ASSIGN(ScriptValue object, build_object(realm, {}));
  for (const BridgeNative<H>& native : table) {
    if (native.home == home) MORVA_TRY(set_function_property(realm, object, native.name, bind_native(native, handles)));
  }
  return object;
}

base::Result<void> register_globals(EngineRealm& realm, const BridgeTable<H>& table, const H& handles,
                                    std::initializer_list<std::string_view> names) {
  // Names are registered in the order given, not in table order. A name without a Global row is
  // passed over without an error, so the lists in register_window_natives must match the table's
  // spelling.
  for (const std::string_view name : names) {
    for (const BridgeNative<H>& native : table) {
      if (native.home == NativeHome::Global && native.name == name) {
        MORVA_TRY(register_global_fn(realm, native.name, bind_native(native, handles)));
      }
    }
  }
  return {};
}

// window[name] = the global the script just defined.
base::Result<void> install_script_function(EngineRealm& realm, const ScriptValue& window,
                                           std::initializer_list<std::string_view> names, std::string_view global) {
  // The script that defines this global must have run already. The value is cloned for each name
  // because one function can go under several, as with scrollTo and scroll.
  MORVA_TRY_ASSIGN(ScriptValue function, get_global(realm, global));
  for (const std::string_view name : names) MORVA_TRY(set_property(realm, window, name, function.clone()));
  return {};
}

}  // namespace

WindowHandles WindowHandles::only(HandleMask mask) const {
  // Starts from default handles and copies only those whose bit is set, so kLocation | kHistory
  // leaves layout_read and the rest as they were constructed. A handle added to the struct needs
  // its own line here, or it is left out whatever the mask says.
  WindowHandles held;
  if ((mask & kLocation) != 0) held.location = location;
  if ((mask & kHistory) != 0) held.history = history;
  if ((mask & kLayoutRead) != 0) held.layout_read = layout_read;
  if ((mask & kMediaQueries) != 0) held.media_queries = media_queries;
  if ((mask & kListeners) != 0) held.listeners = listeners;
  if ((mask & kPageState) != 0) held.page_state = page_state;
  if ((mask & kDocument) != 0) held.document = document;
  return held;
}

BridgeTable<WindowHandles> window_native_table() {
  // The installers look their entries up by name, so the rows must be in the table before any of
  // them runs.
  BridgeTable<WindowHandles> table = not_built_table<H>(kEntries);
  install_location_history_bodies(table);
  install_window_view_bodies(table);
  install_window_listener_bodies(table);
  return table;
}

base::Result<void> register_window_natives(EngineRealm& realm, double viewport_width, double viewport_height,
                                           const WindowHandles& handles, const BridgeTable<WindowHandles>& table) {
  MORVA_TRY_ASSIGN(ScriptValue location, method_object(realm, table, handles, NativeHome::Location));
  // The evaluation takes only a name and a source text, so the object is handed to the script
  // through a global, which has to be set first. Unlike history, location is not set on the window
  // by this function itself.
  MORVA_TRY(set_global(realm, "__morva_loc_tmp", location.clone()));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-location", kWindowLocationScript));

  MORVA_TRY_ASSIGN(ScriptValue history, method_object(realm, table, handles, NativeHome::History));
  // The global gets a clone because the original is moved onto the window further down.
  MORVA_TRY(set_global(realm, "__morva_hist_tmp", history.clone()));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-history-wrapper", kWindowHistoryWrapperScript));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-history", kWindowHistoryScript));

  // A navigator the realm already has is kept and only gains the user agent; otherwise an empty
  // object takes its place.
  MORVA_TRY_ASSIGN(ScriptValue navigator, eval_script(realm, "globalThis.navigator || ({})", "morva:navigator"));
  MORVA_TRY(set_property(realm, navigator, "userAgent", ScriptValue::string(std::string(kNavigatorUserAgent))));

  // The window is the global object itself, so a page's global variables are its properties.
  MORVA_TRY_ASSIGN(ScriptValue window, eval_script(realm, "globalThis", "morva:window"));
  // Both sizes are plain numbers written once from the arguments, so a later resize does not reach
  // them through this function.
  MORVA_TRY(set_property(realm, window, "innerWidth", ScriptValue::number(viewport_width)));
  MORVA_TRY(set_property(realm, window, "innerHeight", ScriptValue::number(viewport_height)));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-device-pixel-ratio", kWindowDevicePixelRatioScript));
  MORVA_TRY(set_property(realm, window, "history", std::move(history)));
  MORVA_TRY(set_property(realm, window, "navigator", std::move(navigator)));

  // The order within this group is fixed: first the native, then the script, then the copy onto
  // the window, which reads the global the script defined. The computed-style and matchMedia
  // groups below follow the same order.
  MORVA_TRY(register_globals(realm, table, handles, {"__morva_window_scrollTo"}));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-scroll-to", kWindowScrollToScript));
  MORVA_TRY(install_script_function(realm, window, {"scrollTo", "scroll"}, "__morva_scrollTo_fn"));

  MORVA_TRY(register_globals(realm, table, handles,
                             {"__morva_getComputedStyle_nodeId", "__morva_refreshComputedStyle_nodeId",
                              "__morva_hasComputedStyle_nodeId", "__morva_getComputedStyleProp",
                              "__morva_pseudoElementNode"}));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-computed-style", kWindowComputedStyleScript));
  MORVA_TRY(install_script_function(realm, window, {"getComputedStyle"}, "__morva_gcs"));

  MORVA_TRY(register_globals(realm, table, handles, {"__morva_matchMedia_register"}));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-match-media", kWindowMatchMediaScript));
  MORVA_TRY(install_script_function(realm, window, {"matchMedia"}, "__morva_matchMedia_fn"));

  // As the window is the global object, `window`, `window.window` and `globalThis` all name one
  // object.
  MORVA_TRY(set_property(realm, window, "window", window.clone()));
  MORVA_TRY(set_global(realm, "window", window.clone()));

  MORVA_TRY(register_globals(realm, table, handles, {"__morva_window_scrollX", "__morva_window_scrollY"}));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-scroll-offsets", kWindowScrollOffsetsScript));
  MORVA_TRY(eval_builtin_script(realm, "morva:window-merge", kWindowMergeScript));
  MORVA_TRY(register_globals(realm, table, handles, {"__morva_form_submit"}));
  // No script follows these: addEventListener and removeEventListener are called by the page
  // directly, and as globals they are also the window's own methods.
  MORVA_TRY(register_globals(realm, table, handles,
                             {"addEventListener", "removeEventListener", "__morva_window_listeners",
                              "__morva_window_listener"}));
  return {};
}

}  // namespace morva::js
