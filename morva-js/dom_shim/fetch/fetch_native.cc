/*
 * Turns a script call of seven text arguments (URL, method, headers JSON, body, callback, fetch
 * mode, credentials mode) into an HTTP fetch mutation queued on the page state. Building the
 * mutation touches no page state; the installed native does the queuing and the layout marking.
 * The call itself sends nothing and answers undefined, while the callback text travels in the
 * mutation.
 */
#include "morva-js/dom_shim/fetch/fetch_native.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/engine/v8/native.h"

namespace morva::js {

ir::mutation::HttpFetch http_fetch_mutation(std::string url, std::string method, std::string_view headers_json,
                                            std::string body, std::string callback, std::string fetch_mode,
                                            std::string credentials_mode) {
  std::unordered_map<std::string, std::string> headers;
  const auto parsed = base::json::parse_json_text(headers_json);
  if (parsed && parsed->is_object()) {
    // The headers are taken all or not at all: {"Accept": "a", "X-Count": 3} yields neither,
    // because one value is a number. Checking first also keeps `get<std::string>` from throwing on
    // a value that is not a string.
    bool texts = true;
    for (const auto& [name, value] : parsed->items()) texts = texts && value.is_string();
    if (texts) {
      for (const auto& [name, value] : parsed->items()) headers.insert_or_assign(name, value.get<std::string>());
    }
  }
  // Must follow the copying loop, since the last write to a name wins.
  headers.insert_or_assign("x-morva-internal-fetch-mode", std::move(fetch_mode));
  headers.insert_or_assign("x-morva-internal-credentials-mode", std::move(credentials_mode));
  std::optional<std::string> request_body;
  if (!body.empty()) request_body = std::move(body);
  return ir::mutation::HttpFetch{.url = std::move(url),
                                 .callback = std::move(callback),
                                 .method = std::move(method),
                                 .body = std::move(request_body),
                                 .headers = std::move(headers)};
}

base::Result<void> install_fetch_native(EngineRealm& realm, const base::SharedCell<PageDomState>& state) {
  // Creates the object only when it is missing, so members set on it earlier survive; it has to
  // run before the object is fetched.
  MORVA_TRY(eval_script(realm, "if (!globalThis.__morva_dom) { globalThis.__morva_dom = {}; }", "morva:dom-shim"));
  MORVA_TRY_ASSIGN(ScriptValue dom, get_global(realm, "__morva_dom"));
  return set_function_property(realm, dom, "emitHttpFetch", [state](const NativeArgs& args) -> base::Result<ScriptValue> {
    ir::mutation::HttpFetch fetch =
        http_fetch_mutation(native_arg_string(args, 0), native_arg_string(args, 1), native_arg_string(args, 2),
                            native_arg_string(args, 3), native_arg_string(args, 4), native_arg_string(args, 5),
                            native_arg_string(args, 6));
    spdlog::logger& log = base::logger("morva_js::dom_shim::fetch");
    // The level check avoids copying the method for a message nobody records. Logging comes before
    // the queuing because `fetch` is moved from there.
    if (log.should_log(spdlog::level::debug)) {
      log.debug("[web-js] fetch() called url={} method={} callback={}", fetch.url, fetch.method.value_or(""),
                fetch.callback);
    }
    auto page = state.borrow_mut();
    page->logic_mutations.emplace_back(std::move(fetch));
    // Without a layout-read state the fetch is still queued and only the marking is skipped.
    if (page->layout_read) mark_layout_dirty(*page->layout_read->borrow_mut());
    return ScriptValue::undefined();
  });
}

}  // namespace morva::js
