/*
 * Builds and registers the table of element natives that script calls through global functions.
 * Each row pairs a native's name with a mask of the handles it works with, and starts out with a
 * placeholder body. Three tree moves get a guard in front of that placeholder, and other code can
 * replace bodies by name before the finished table goes to registration together with the handles.
 */
#include "morva-js/dom_shim/element_natives.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-js/dom_shim/bridge_helpers.h"
#include "morva-js/dom_shim/dom_helpers.h"

namespace morva::js {

namespace {

using H = ElementHandles;

// These are bits, combined with | in the rows below; ElementHandles::only() turns such a mask into
// a narrowed copy of the handles.
constexpr HandleMask kDocument = H::kDocument;
constexpr HandleMask kPage = H::kPageState;
constexpr HandleMask kLayer = H::kMutationLayer;
constexpr HandleMask kForms = H::kFormControls;
constexpr HandleMask kLayout = H::kLayoutRead;

// In registration order: identity; text, attributes and values; focus and activation; tree navigation;
// insertion and removal; queries; geometry and scrolling.
constexpr NativeEntry kEntries[] = {
    {"__morva_el_getSnapshot", kPage | kDocument},
    {"__morva_el_getTextContent", kDocument},
    {"__morva_el_setTextContent", kPage | kLayer | kDocument},
    {"__morva_el_getAttribute", kDocument},
    {"__morva_el_setAttribute", kPage | kLayer},
    {"__morva_el_removeAttribute", kPage | kLayer},
    {"__morva_el_hasAttribute", kDocument},
    {"__morva_el_getAttributeNames", kDocument},
    {"__morva_el_getClassName", kDocument},
    {"__morva_el_setClassName", kPage | kLayer},
    {"__morva_el_getInnerHTML", kDocument},
    {"__morva_el_setInnerHTML", kPage | kLayer | kDocument},
    {"__morva_el_getOuterHTML", kDocument},
    {"__morva_el_cloneNode", kLayer},
    {"__morva_el_getValue", kForms},
    {"__morva_el_setValue", kForms | kDocument},
    {"__morva_el_getSelectionStart", kForms},
    {"__morva_el_getSelectionEnd", kForms},
    {"__morva_el_setSelectionRange", kForms | kDocument},
    {"__morva_takeFocusEvents", kPage},
    {"__morva_el_focus", kPage | kDocument | kForms},
    {"__morva_el_blur", kPage},
    {"__morva_el_click", kPage | kDocument},
    {"__morva_el_parentOf", kDocument},
    {"__morva_el_childrenOf", kDocument},
    {"__morva_el_firstChildOf", kDocument},
    {"__morva_el_lastChildOf", kDocument},
    {"__morva_el_nextSiblingOf", kDocument},
    {"__morva_el_previousSiblingOf", kDocument},
    {"__morva_el_nextElementSiblingOf", kDocument},
    {"__morva_el_previousElementSiblingOf", kDocument},
    {"__morva_el_appendChild", kPage | kLayer | kDocument},
    {"__morva_el_removeChild", kPage | kLayer | kDocument | kForms},
    {"__morva_el_remove", kPage | kLayer | kDocument | kForms},
    {"__morva_el_insertBefore", kPage | kLayer | kDocument},
    {"__morva_el_contains", kDocument},
    {"__morva_el_hasChildNodes", kDocument},
    {"__morva_el_isConnected", kDocument},
    {"__morva_el_compareDocumentPosition", kDocument},
    {"__morva_el_matches", kDocument},
    {"__morva_el_querySelector", kDocument},
    {"__morva_el_querySelectorAll", kDocument},
    {"__morva_el_getBoundingClientRect", kLayout | kDocument},
    {"__morva_el_getLayoutMetrics", kLayout | kDocument},
    {"__morva_el_setScroll", kLayout},
    {"__morva_el_scrollIntoView", kLayout},
};
// Adding or dropping a row without adjusting this count stops the build.
static_assert(std::size(kEntries) == 46);

// A move is refused outright without the mutation layer or with an id that names no node; the move itself
// comes with the tree bodies.
BridgeBody<H> guarded_move(std::string_view operation, std::string_view name) {
  // The lambda keeps operation as a view, not a copy, so its text must outlive the table; the
  // string literals passed below do. The placeholder is built once here and reused on each call.
  return [operation, stub = not_built_body<H>(name)](const H& handles,
                                                     const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string parent = native_arg_string(args, 0);
    const std::string child = native_arg_string(args, 1);
    // The ids are tested from their text alone, with no document consulted, so passing this check
    // does not prove that the nodes exist. Only the first two arguments are looked at; the
    // reference node of insertBefore is not.
    if (!handles.mutation_layer || !parse_node_id(parent) || !parse_node_id(child)) {
      base::logger("morva_js::dom_shim")
          .warn("{}: no RuntimeMutationLayer; parent={} child={}", operation, parent, child);
      // A refused move is a failed Result that carries the error text, and the placeholder is not
      // reached.
      return base::fail(hierarchy_error_text(operation, parent, child));
    }
    return stub(handles, args);
  };
}

}  // namespace

// Starts from default handles and copies just those whose bit is set. With kPageState |
// kMutationLayer, for example, document, form_controls and layout_read keep their defaults, so a
// body must test a handle that its row's mask leaves out.
ElementHandles ElementHandles::only(HandleMask mask) const {
  ElementHandles held;
  if ((mask & kDocument) != 0) held.document = document;
  if ((mask & kMutationLayer) != 0) held.mutation_layer = mutation_layer;
  if ((mask & kFormControls) != 0) held.form_controls = form_controls;
  if ((mask & kPageState) != 0) held.page_state = page_state;
  if ((mask & kLayoutRead) != 0) held.layout_read = layout_read;
  return held;
}

BridgeTable<ElementHandles> element_native_table() {
  // Assigning a body replaces the whole callable. Whoever later installs a real appendChild,
  // insertBefore or removeChild also removes the guard set here, so the new body has to do those
  // checks itself.
  BridgeTable<ElementHandles> table = not_built_table<H>(kEntries);
  // The first text appears in log and error messages, while the second must match the row's name
  // exactly, since it is the lookup key.
  table_entry(table, "__morva_el_appendChild").body = guarded_move("appendChild", "__morva_el_appendChild");
  table_entry(table, "__morva_el_insertBefore").body = guarded_move("insertBefore", "__morva_el_insertBefore");
  table_entry(table, "__morva_el_removeChild").body = guarded_move("removeChild", "__morva_el_removeChild");
  return table;
}

base::Result<void> register_element_natives(EngineRealm& realm, const ElementHandles& handles,
                                            const BridgeTable<ElementHandles>& table) {
  return register_global_natives(realm, table, handles);
}

}  // namespace morva::js
