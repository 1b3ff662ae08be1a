/*
 * Prepares the page's HTTP fetch mutations before they are carried out: each learns its document
 * URL, and those for script elements also get fetch modes and a content security policy check.
 * Script metadata arrives as x-morva-script headers, which are taken out and kept in
 * pending_script_fetches under the callback id. Refused scripts are collected first, then removed
 * from the list, and only then rejected in the page.
 */
#include "morva-scene/page/runtime/fetch_mutations.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <algorithm>
#include <utility>

#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {

namespace {

// Moves a header's value out and erases the entry, so the metadata does not stay among the
// request's headers.
std::optional<std::string> take(std::unordered_map<std::string, std::string>& headers, const std::string& name) {
  const auto found = headers.find(name);
  if (found == headers.end()) return std::nullopt;
  std::string value = std::move(found->second);
  headers.erase(found);
  return value;
}

// The script element's fetch fails in the page with the policy's message.
void reject_in_page(WebPageRuntime& runtime, const std::string& callback, const std::string& message) {
  // The message and the callback id are written as JSON string literals, so quotes or backslashes
  // in them cannot end the script's own strings.
  std::string quoted = base::json::to_text(base::json::Json(message));
  const std::string script =
      "(function(){var c=globalThis.__morva_fetch_callbacks&&globalThis.__morva_fetch_callbacks[" +
      base::json::to_text(base::json::Json(callback)) +
      "];if(c)c({status:0,body:'',content_type:'text/plain',headers:{},error:" + quoted + "});})()";
  if (base::Result<void> ran = js::try_eval(runtime.engine, script); !ran) {
    base::logger("morva_scene::web_page_runtime::fetch_mutations")
        .error("failed to reject blocked dynamic script fetch callback={} error={}", callback, ran.error().one_line());
  }
  (void)js::pump_step_with_frame(runtime.engine);
}

}  // namespace

std::string_view script_credentials_mode(const std::optional<std::string>& crossorigin) {
  if (crossorigin == "anonymous") return "omit";
  if (crossorigin == "use-credentials") return "include";
  return "same-origin";
}

void prepare_fetch_mutations(WebPageRuntime& runtime, std::vector<ir::IrMutation>& mutations) {
  const std::string& document_url = runtime.page_url;
  const ScriptSrcPolicy& policy = runtime.script_policy;
  std::vector<std::pair<std::string, std::string>> blocked;
  for (ir::IrMutation& mutation : mutations) {
    auto* fetch = std::get_if<ir::mutation::HttpFetch>(&mutation);
    if (fetch == nullptr) continue;
    if (!fetch->headers) fetch->headers.emplace();
    auto& headers = *fetch->headers;
    headers.insert_or_assign("x-morva-internal-document-url", document_url);
    // Fetches not made for a script element need only the document URL.
    if (!fetch->callback.starts_with(kScriptFetchCallbackPrefix)) continue;

    std::optional<std::string> integrity = take(headers, "x-morva-script-integrity");
    std::optional<std::string> nonce = take(headers, "x-morva-script-nonce");
    const std::optional<std::string> crossorigin = take(headers, "x-morva-script-credentials-mode");
    headers.erase("x-morva-script-node-id");
    const std::string_view credentials = script_credentials_mode(crossorigin);
    headers.insert_or_assign("x-morva-internal-fetch-mode", "cors");
    headers.insert_or_assign("x-morva-internal-credentials-mode", std::string(credentials));
    // The policy judges the script's absolute URL, as the bridge will resolve it against the document.
    const base::Result<base::Url> resolved = base::Url::parse(fetch->url, document_url);
    // A URL that does not resolve is judged and recorded as written.
    const std::string script_url = resolved ? resolved->href() : fetch->url;
    if (std::optional<std::string> refused = csp_script_verdict(policy, document_url, script_url, nonce)) {
      blocked.emplace_back(fetch->callback, std::move(*refused));
      // A refused script gets no pending record, since its fetch is dropped below.
      continue;
    }
    // The record keeps the credentials mode as a number: 1 for omit, 2 for include, 0 for
    // same-origin.
    const std::uint8_t code = credentials == "omit" ? 1 : credentials == "include" ? 2 : 0;
    runtime.pending_script_fetches.insert_or_assign(
        fetch->callback, PendingScriptFetch{fetch->callback, script_url, std::move(nonce), std::move(integrity), code});
  }
  if (blocked.empty()) return;
  // Removal waits until the loop is over, because erasing inside it would invalidate the
  // iteration. Mutations that are not fetches are kept.
  std::erase_if(mutations, [&](const ir::IrMutation& mutation) {
    const auto* fetch = std::get_if<ir::mutation::HttpFetch>(&mutation);
    return fetch != nullptr && std::any_of(blocked.begin(), blocked.end(),
                                           [&](const auto& entry) { return entry.first == fetch->callback; });
  });
  // Rejecting runs page code, which happens only once the list is in its final state.
  for (const auto& [callback, message] : blocked) reject_in_page(runtime, callback, message);
}

}  // namespace morva::scene
