/*
 * Sets up a new page's state, pointing it at the shared property registry and starting the
 * style-sheet parser at the viewport's width.
 */
#include "morva-js/dom_shim/core/page_dom_state.h"

#include "morva-web/style/values/registry.h"

namespace morva::js {

PageDomState::PageDomState(NodeRegistry registry, double viewport_width, double viewport_height)
    : registry(std::move(registry)),
      properties(&web::shared_property_registry()),
      viewport_width(viewport_width),
      viewport_height(viewport_height),
      shim_parser_width(viewport_width) {}

}  // namespace morva::js
