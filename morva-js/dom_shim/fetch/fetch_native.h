// Fetch: the page's HTTP fetch native, fetch() and its objects, XMLHttpRequest and FormData.
// `__morva_dom.emitHttpFetch`: the page side's one way onto the network outside asset jobs (dynamic script fetches,
// and fetch() in an engine without asset jobs). A call becomes an HTTP fetch logic mutation on the page's DOM state,
// carrying the fetch and credentials modes as internal request headers; the tick stamps and checks it and the
// window hands it to the fetch bridge, whose answer returns through `__morva_fetch_callbacks`.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-js/dom_shim/core/page_dom_state.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

// The mutation of one call: the headers JSON read as an object of texts (anything else gives no headers), the two
// mode headers set from the arguments over any the JSON held, and no body for an empty body text.
[[nodiscard]] ir::mutation::HttpFetch http_fetch_mutation(std::string url, std::string method,
                                                          std::string_view headers_json, std::string body,
                                                          std::string callback, std::string fetch_mode,
                                                          std::string credentials_mode);

// Sets `emitHttpFetch` on `__morva_dom` (made when missing); each call queues its mutation on `state` and marks
// the page's layout dirty, so that a script reading layout next forces a commit.
[[nodiscard]] base::Result<void> install_fetch_native(EngineRealm& realm, const base::SharedCell<PageDomState>& state);

}  // namespace morva::js
