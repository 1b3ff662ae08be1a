// The tick's post-processing of the HTTP fetches a page's scripts queued: every one is stamped with the document's
// URL (the bridge resolves against it and takes its origin for the CORS rules), and the fetches of scripts inserted
// at run time become checked script requests: their element's facts leave the shim-only headers, the script
// policy decides, a refused one is answered in the page at once and never sent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "morva-ir/logic/mutation/ir_mutation.h"

namespace morva::scene {

class WebPageRuntime;

inline constexpr std::string_view kScriptFetchCallbackPrefix = "__morva_script_fetch_cb_";

// What the completion of a dynamic script fetch needs.
struct PendingScriptFetch {
  std::string callback;
  std::string url;
  std::optional<std::string> nonce;
  std::optional<std::string> integrity;
  std::uint8_t credentials = 0;  // 0 same-origin, 1 omit, 2 include (the crossorigin attribute)
};

// The credentials mode of a script's crossorigin attribute text, compared exactly: "anonymous" omits credentials,
// "use-credentials" includes them, anything else (or none) keeps them same-origin.
[[nodiscard]] std::string_view script_credentials_mode(const std::optional<std::string>& crossorigin);

// Edits the tick's mutations in place; refused dynamic script fetches leave the list and fail in the page.
void prepare_fetch_mutations(WebPageRuntime& runtime, std::vector<ir::IrMutation>& mutations);

}  // namespace morva::scene
