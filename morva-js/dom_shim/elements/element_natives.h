// The element natives: the 52 globals through which the DOM prelude's element objects read and change single
// elements of the live document (identity, attributes, text, markup, form values and selection, focus, clicks,
// tree navigation, insertion and removal, selector queries, geometry and scrolling, rendered text). Nodes cross as decimal id
// texts, id lists as ids joined by ","; the prelude maps each id to its one element object.
#pragma once

#include <optional>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/core/native_tables.h"

namespace morva::web {
class FormControlStates;
class RuntimeMutationLayer;
class ViewDocument;
}  // namespace morva::web

namespace morva::js {

struct LayoutReadState;
struct PageDomState;

// The records the element natives hold; each entry holds only those its mask names.
struct ElementHandles {
  enum : HandleMask {
    kDocument = 1u << 0,
    kMutationLayer = 1u << 1,
    kFormControls = 1u << 2,
    kPageState = 1u << 3,
    kLayoutRead = 1u << 4,
  };

  std::optional<base::SharedCell<web::ViewDocument>> document;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  std::optional<base::SharedCell<web::FormControlStates>> form_controls;
  std::optional<base::SharedCell<PageDomState>> page_state;
  std::optional<base::SharedCell<LayoutReadState>> layout_read;

  [[nodiscard]] ElementHandles only(HandleMask mask) const;
};

// The 52 entries in registration order, then the five inline-style natives. The bodies are written on the native
// frame (native_frame.h): identity, attributes and text (element_attribute_natives.h), markup
// (element_markup_natives.h), tree reads (element_query_natives.h), tree mutations (element_tree_natives.h),
// layout reads (element_layout_natives.h), rendered text (element_text_natives.h), control values and selection (element_control_natives.h) and inline
// style (inline_style_natives.h), focus and clicks (element_focus_natives.h).
[[nodiscard]] BridgeTable<ElementHandles> element_native_table();

// Registers the table's natives as globals of the page engine over `handles`; the first failure ends it.
[[nodiscard]] base::Result<void> register_element_natives(EngineRealm& realm, const ElementHandles& handles,
                                                          const BridgeTable<ElementHandles>& table);

}  // namespace morva::js
