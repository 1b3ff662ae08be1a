// ES modules of a page: the module map, specifier resolution through the page's import map, and graph loading.
//
// A realm keeps one module map (module URL to compiled module), so a module imported by several graphs, or
// several times by `import()`, is fetched and evaluated once. `load_module_graph` compiles an entry module and
// everything it imports (sources from the page's configuration, else from its fetcher), links the graph and starts
// its evaluation through the same dynamic-import path that `import()` in page scripts takes; the returned handle
// names the evaluation's promise, which the task pump polls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-base/url.h"

namespace morva::js {

class EngineRealm;

// An import map with resolved addresses (absolute URL texts), as the import maps standard keeps it: the top-level
// specifier map and one specifier map per scope URL. A key ending in "/" maps every specifier it prefixes.
struct ModuleImportMap {
  std::map<std::string, std::string> imports;
  std::map<std::string, std::map<std::string, std::string>> scopes;

  [[nodiscard]] bool empty() const { return imports.empty() && scopes.empty(); }
};

// Fetches a module the page does not hold: (module URL, referrer URL or "") to its source, or an error text.
using ModuleFetcher = std::function<base::Result<std::string>(std::string_view url, std::string_view referrer)>;

// What the page gives its module loader. Empty at engine creation; filled by the page runtime.
struct PageModuleConfig {
  ModuleImportMap import_map;
  // Sources the page holds already, by module URL.
  std::unordered_map<std::string, std::string> sources;
  std::shared_ptr<const ModuleFetcher> fetcher;
};

[[nodiscard]] base::SharedCell<PageModuleConfig> module_config(EngineRealm& realm);

// Resolves `specifier` imported by a module or script at `referrer`, by the import maps standard: the map of the
// most specific scope that covers the referrer, then the top-level map, then URL resolution ("/", "./" and "../"
// specifiers and absolute URLs). A bare specifier that no map covers is an error.
[[nodiscard]] base::Result<base::Url> resolve_module_specifier(const ModuleImportMap& import_map,
                                                               std::string_view specifier, const base::Url& referrer);

enum class ModuleErrorKind { Specifier, Resolution, Eval, EventLoop };

// A module failure as text: "[" kind "] " specifier (or "<unknown>") ": " message.
struct ModuleError {
  ModuleErrorKind kind = ModuleErrorKind::Resolution;
  std::optional<std::string> specifier;
  std::string message;

  [[nodiscard]] std::string text() const;
};

inline constexpr std::chrono::seconds kModuleLoadTimeLimit{30};

// Loads, links and starts evaluating the graph of the entry module `url` with the given source. Gives the
// evaluation handle (the first of a realm is 1), or the error text: a "[module specifier error]" when `url` does not
// parse, a "[module resolution error]" for any failure to compile, resolve, fetch or link the graph, "module graph
// loading timed out" past `limit`, or the text of the failed start.
[[nodiscard]] base::Result<std::uint64_t> load_module_graph(EngineRealm& realm, std::chrono::milliseconds limit,
                                                            std::string_view url, std::string_view source);

enum class ModuleEvaluationState { Pending, Fulfilled, Rejected };

// Polls an evaluation without running anything. A settled evaluation leaves the realm's table; `error` receives a
// rejection's text. Nothing for a handle the realm does not hold.
[[nodiscard]] std::optional<ModuleEvaluationState> poll_module_evaluation(EngineRealm& realm, std::uint64_t handle,
                                                                           std::string* error);
// Drops an evaluation the caller gives up on.
void forget_module_evaluation(EngineRealm& realm, std::uint64_t handle);

}  // namespace morva::js
