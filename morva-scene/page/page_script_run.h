// The ordered runner of a page's parsed scripts over its engine: classic scripts evaluated at once, module scripts
// loaded as graphs and left evaluating, each followed by a microtask checkpoint, the whole list under one budget.
// External sources the loader left unfetched (deferred, asynchronous and module scripts, and the modules they
// import) are read the way the loader reads sub-resources: the resource cache, the app's files, then HTTP with
// one retry and integrity checks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/engine/v8/module_loader.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"

namespace morva::scene {

struct PageScriptCounters {
  std::uint32_t total = 0;
  std::uint32_t succeeded = 0;
  std::uint32_t failed = 0;
  std::uint32_t skipped = 0;
  // The run's budget ran out: the scripts after the one that used it up were not run.
  bool timed_out = false;

  friend bool operator==(const PageScriptCounters&, const PageScriptCounters&) = default;
};

// The source text of an external script, or why there is none.
using ScriptSourceFetcher = std::function<base::Result<std::string>(const PageScript& script)>;

// The loader's sub-resource path for the page at `page_url`, for scripts and for the modules they import.
[[nodiscard]] ScriptSourceFetcher loader_script_fetcher(std::shared_ptr<const net::HttpClient> client,
                                                        std::string page_url);
[[nodiscard]] js::ModuleFetcher loader_module_fetcher(std::shared_ptr<const net::HttpClient> client,
                                                      std::string page_url);

// What a run leaves behind: its counts and the module evaluations still to be polled (`check_module_evaluation`).
struct PageScriptRun {
  PageScriptCounters counters;
  std::vector<js::PendingModuleEvaluation> modules;
};

// Runs `scripts` in the order given, within `budget` for the whole list. A script with a load error, or whose
// source cannot be fetched, fails with a "[web-js]" line; one that throws fails with its "JsError: " line on
// standard error; skipped kinds are counted and logged. Module graphs start evaluating here; a graph that fails to
// load fails its script.
[[nodiscard]] PageScriptRun run_page_scripts(js::ScriptEngine& engine, std::string_view page_url,
                                             std::span<const PageScript> scripts, const ScriptSourceFetcher& fetch,
                                             std::chrono::milliseconds budget);

// Polls the module evaluations: finished ones are dropped, failed ones dropped with their "JsError: " line.
void poll_module_evaluations(js::ScriptEngine& engine, std::vector<js::PendingModuleEvaluation>& modules);

// Writes "JsError: " and the error text to standard error.
void report_script_error(std::string_view text);

}  // namespace morva::scene
