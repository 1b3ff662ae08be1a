// What a run of a page's scripts reports, and the per-script snippets it evaluates in the page: the element
// `document.currentScript` answers, the window globals synchronised after each script, and a script element's load
// and error events. The run itself is `WebPageRuntime::run_page_scripts` (web_page_runtime.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/page/sources/script_run_report.h"

namespace morva::scene {

// Whether a script's element gets load and error events: module scripts always, classic ones with a `src`.
[[nodiscard]] bool fires_lifecycle_events(const PageScript& script);

// The snippet that fires "load" or "error" (with `message` as its error's message, none for an empty one) at
// `document.scripts[index]`; it answers false when there is no such element.
[[nodiscard]] std::string script_lifecycle_snippet(std::uint32_t index, std::string_view type, std::string_view message);

// Sets `document.__morvaCurrentScriptNodeId` to the node id of the element `document.scripts[index]`, or null.
[[nodiscard]] std::string current_script_snippet(std::uint32_t index);
inline constexpr std::string_view kClearCurrentScriptSnippet = "document.__morvaCurrentScriptNodeId = null;";
inline constexpr std::string_view kSyncWindowGlobalsSnippet =
    "if (typeof __morva_syncWindowGlobalsToGlobalThis === 'function') { __morva_syncWindowGlobalsToGlobalThis(); }";

// A budget as the time-out lines print it: whole seconds without a fraction ("10"), others as they are ("0.5").
[[nodiscard]] std::string budget_seconds_text(std::chrono::milliseconds budget);

// Writes "JsError: " and the error text to standard error.
void report_script_error(std::string_view text);

}  // namespace morva::scene
