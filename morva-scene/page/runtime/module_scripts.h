// Module scripts of a page: the module source fetcher a module script's graph loads through (the page's script
// policy, the script's preloaded sources, the app's local files, then the process's module fetch worker), and the
// inline module URL. Running a module script and following its evaluation are `WebPageRuntime` members
// (web_page_runtime.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/script_policy.h"

namespace morva::scene {

// What one module script's fetcher captured when the script started.
struct ModuleSourceContext {
  ScriptSrcPolicy policy;
  std::string page_url;
  // The script's nonce: every module of its graph is fetched under it.
  std::optional<std::string> nonce;
  // Module URL and source text pairs, in page order.
  std::vector<std::pair<std::string, std::string>> preloaded;
  net::CredentialsMode credentials = net::CredentialsMode::SameOrigin;
};

// A module script's crossorigin attribute as fetch credentials: absent same-origin, "anonymous" omit,
// "use-credentials" include.
[[nodiscard]] net::CredentialsMode module_credentials(CrossOriginMode mode);

// The source of the module at `module_url`: refused by the policy ("module fetch blocked by policy: ..."), a
// preloaded source with exactly that URL text, a local file of the app, or the network through the module fetch
// worker.
[[nodiscard]] base::Result<std::string> fetch_module_source(const ModuleSourceContext& context,
                                                            std::string_view module_url);

// The URL of the inline module at `index` of a run: the page URL joined with "__morva_inline_module_<index>.mjs".
[[nodiscard]] base::Result<std::string> inline_module_url(std::string_view page_url, std::size_t index);

}  // namespace morva::scene
