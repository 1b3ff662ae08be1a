// What the selector natives (matches, closest, querySelector and querySelectorAll of elements and the
// document) share: the parse that turns an invalid selector into the DOM's "SyntaxError", and the state a
// query matches under (the page's focus, the :scope element).
#pragma once

#include <optional>
#include <string_view>

#include "morva-base/error.h"
#include "morva-css/selectors/selector.h"
#include "morva-web/runtime/dom_api/read.h"

namespace morva::js {

struct PageDomState;

// The selector list of a script's call, or the failure "SyntaxError: ..." that the page side throws as a
// DOMException of that name.
[[nodiscard]] base::Result<css::SelectorList> parse_script_selector(std::string_view operation,
                                                                    std::string_view selector);

// The page's focus (its node, shown as focus-visible when it takes typing) with `scope` as :scope; no focus
// without the page's record.
[[nodiscard]] web::QueryState selector_query_state(const PageDomState* page, std::optional<web::NodeId> scope);

}  // namespace morva::js
