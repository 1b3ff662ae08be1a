/*
 * Wraps the CSS parser's failure in the SyntaxError text that script sees, and copies the page's
 * focus into the state a query matches under.
 */
#include "morva-js/dom_shim/nodes/selector_query.h"

#include <string>

#include "morva-css/selectors/parser.h"
#include "morva-js/dom_shim/core/page_dom_state.h"

namespace morva::js {

base::Result<css::SelectorList> parse_script_selector(std::string_view operation, std::string_view selector) {
  base::Result<css::SelectorList> list = css::parse_selector_list(selector);
  if (list) return list;
  return base::fail("SyntaxError: Failed to execute '" + std::string(operation) + "': '" + std::string(selector) +
                    "' is not a valid selector.");
}

web::QueryState selector_query_state(const PageDomState* page, std::optional<web::NodeId> scope) {
  web::QueryState state{.scope = scope};
  if (page == nullptr) return state;
  const auto focus = page->focus.borrow();
  state.focused = focus->focused;
  // The focus shows as visible only while text_entry_node is still the focused node, so a mark
  // left by an earlier element has no effect.
  state.focus_visible = focus->focused && focus->text_entry && focus->text_entry_node == focus->focused;
  return state;
}

}  // namespace morva::js
