/*
 * Declares which element natives exist and which records each may reach, and builds the table that
 * binds their names to bodies. The table starts from the name and mask list, the installers of the
 * sibling headers then fill in bodies, and the inline-style natives are appended last.
 * Registration is a separate step that joins the finished table with the handles of one page
 * engine.
 */
#include "morva-js/dom_shim/elements/element_natives.h"

#include "morva-js/dom_shim/elements/element_attribute_natives.h"
#include "morva-js/dom_shim/elements/element_control_natives.h"
#include "morva-js/dom_shim/elements/element_focus_natives.h"
#include "morva-js/dom_shim/elements/element_layout_natives.h"
#include "morva-js/dom_shim/elements/element_markup_natives.h"
#include "morva-js/dom_shim/elements/element_query_natives.h"
#include "morva-js/dom_shim/elements/element_text_natives.h"
#include "morva-js/dom_shim/elements/element_tree_natives.h"
#include "morva-js/dom_shim/elements/inline_style_natives.h"

namespace morva::js {

namespace {

using H = ElementHandles;

// These short names keep the mask column of the list below readable; each mask is a bitwise or of
// them. A body that starts to use a further record needs that record's bit in its entry as well,
// because a handle outside the mask is an empty optional and the body then takes its
// missing-handle path.
constexpr HandleMask kDocument = H::kDocument;
constexpr HandleMask kPage = H::kPageState;
constexpr HandleMask kLayer = H::kMutationLayer;
constexpr HandleMask kForms = H::kFormControls;
constexpr HandleMask kLayout = H::kLayoutRead;

// In registration order: identity; text, attributes and values; focus and activation; tree navigation;
// insertion and removal; queries; geometry and scrolling; rendered text.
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
    {"__morva_el_setValue", kPage | kForms | kDocument | kLayer},
    {"__morva_el_getSelectionStart", kForms},
    {"__morva_el_getSelectionEnd", kForms},
    {"__morva_el_setSelectionRange", kForms | kDocument | kLayer},
    {"__morva_el_getChecked", kForms | kDocument},
    {"__morva_el_setChecked", kPage | kLayer},
    {"__morva_el_resetControl", kPage | kLayer},
    {"__morva_takeFocusEvents", kPage},
    {"__morva_el_focus", kPage | kDocument | kForms},
    {"__morva_el_blur", kPage},
    {"__morva_el_click", kPage | kDocument},
    {"__morva_el_setTarget", kPage | kLayer},
    {"__morva_el_parentOf", kDocument},
    {"__morva_el_ancestorsOf", kDocument},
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
    {"__morva_el_notConnectedAmong", kDocument},
    {"__morva_el_releaseNode", kLayer},
    {"__morva_el_contains", kDocument},
    {"__morva_el_hasChildNodes", kDocument},
    {"__morva_el_isConnected", kDocument},
    {"__morva_el_compareDocumentPosition", kDocument},
    {"__morva_el_matches", kDocument | kPage},
    {"__morva_el_querySelector", kDocument | kPage},
    {"__morva_el_querySelectorAll", kDocument | kPage},
    {"__morva_el_getBoundingClientRect", kLayout | kDocument},
    {"__morva_el_getLayoutMetrics", kLayout | kDocument},
    {"__morva_el_setScroll", kLayout | kDocument},
    {"__morva_el_scrollIntoView", kLayout},
    {"__morva_el_getInnerText", kLayout | kDocument},
};
// Adding or removing an entry stops the build until this number is changed too. The inline-style
// natives are not counted, since element_native_table appends them later.
static_assert(std::size(kEntries) == 54);

}  // namespace

// Starts with five empty optionals and copies over those whose bit is set. For kPageState |
// kMutationLayer the mask is 8 + 2 = 10, so page_state and mutation_layer are taken over while
// document, form_controls and layout_read stay empty. A handle that is empty in the source stays
// empty in the result even when its bit is set, so bodies still have to test for it. A new handle
// needs a bit of its own in the enum and a line here.
ElementHandles ElementHandles::only(HandleMask mask) const {
  ElementHandles held;
  if ((mask & kDocument) != 0) held.document = document;
  if ((mask & kMutationLayer) != 0) held.mutation_layer = mutation_layer;
  if ((mask & kFormControls) != 0) held.form_controls = form_controls;
  if ((mask & kPageState) != 0) held.page_state = page_state;
  if ((mask & kLayoutRead) != 0) held.layout_read = layout_read;
  return held;
}

// The entries have to exist before the installers run, as those look them up by name and only set
// the body. Appending the inline-style natives last keeps the listed entries at the front, in the
// order of kEntries.
BridgeTable<ElementHandles> element_native_table() {
  BridgeTable<ElementHandles> table = not_built_table<H>(kEntries);
  install_attribute_bodies(table);
  install_markup_bodies(table);
  install_tree_read_bodies(table);
  install_tree_mutation_bodies(table);
  install_control_value_bodies(table);
  install_focus_click_bodies(table);
  install_layout_read_bodies(table);
  install_text_read_bodies(table);
  append_inline_style_natives(table);
  return table;
}

// The table and the handles come in separately, and the table is only read, so building it needs
// neither an engine nor a page.
base::Result<void> register_element_natives(EngineRealm& realm, const ElementHandles& handles,
                                            const BridgeTable<ElementHandles>& table) {
  return register_global_natives(realm, table, handles);
}

}  // namespace morva::js
