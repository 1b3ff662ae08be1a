/*
 * Brackets the replacement of an element's children. The focus is looked up while the old children
 * still hang below the element, and the answer is kept by the caller and handed back once they are
 * gone, when the tree can no longer tell.
 */
#include "morva-js/dom_shim/elements/element_content_writes.h"

#include <vector>

#include "morva-js/dom_shim/core/native_borrows.h"
#include "morva-js/dom_shim/core/native_frame.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::js {

FocusInSubtree focus_below(const ElementHandles& h, NodeId target) {
  if (!h.page_state || !h.mutation_layer) return {};
  const auto layer = h.mutation_layer->borrow();
  const auto doc = layer->document.borrow();
  const auto forms = layer->form_controls.borrow();
  const auto page = h.page_state->borrow();
  const std::optional<web::ViewDocument::NodeParts> parts = doc->node_parts(target);
  if (!parts) return {};
  // Only what lies below the target is tested: focus on the target itself does not count, since
  // the target stays when its children go.
  for (const NodeId child : parts->children) {
    FocusInSubtree focus = focused_node_in_subtree(*page, &*doc, &*forms, child);
    if (focus.inside) return focus;
  }
  return {};
}

void after_children_replaced(const ElementHandles& h, const FocusInSubtree& focus, bool style_target, bool live_target,
                             std::string_view style_text) {
  if (!h.page_state) return;
  auto page = h.page_state->borrow_mut();
  if (focus.inside && h.mutation_layer) {
    const auto layer = h.mutation_layer->borrow();
    // The layer is borrowed shared here, as only its form control cell is written.
    clear_focus_after_removal(*page, &*layer->form_controls.borrow_mut(), focus);
  }
  if (style_target) {
    add_shim_stylesheet(*page, style_text);
    if (live_target) page->style_sheets_changed = true;
  }
  note_layout_write(*page);
}

}  // namespace morva::js
