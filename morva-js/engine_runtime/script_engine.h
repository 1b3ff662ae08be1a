// A page's script engine: one per top-level page and per inline frame, on the UI thread only.
//
// `create_script_engine` makes the realm and installs, before any page script runs, the browser-compat globals with
// the script-side task queues, the timer natives, the `morva` namespace, `isSecureContext` and the asset-job
// natives with their script helper. The page runtime's construction then installs the DOM and the rest on top.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "morva-base/shared_cell.h"
#include "morva-base/url.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/engine/v8/module_loader.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/timer_queue.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// The security facts of a page, fixed before its engine is made (callers may adjust the flags).
struct PageSecurityOrigin {
  // The page URL; about:blank when none was given or it does not parse.
  base::Url url;
  // The origin as a key: `origin_key` of the origin, or the full page URL for a local app page.
  std::string origin_text;
  // A tuple origin for http and https pages, otherwise a fresh opaque origin.
  base::Origin origin;
  bool secure_context = false;
  // WebGPU may be given a device; starts equal to `secure_context`.
  bool webgpu_allowed = false;
  bool scripts_allowed = true;
  // The page belongs to the locally installed app (a file page, or an app-scheme page where those are allowed).
  bool local_app_origin = false;
  bool sandboxed_origin = false;
};

// The security record of a page at `url`. With `allow_app_schemes`, "zuno-asset" and "morva" pages are local app
// pages too.
[[nodiscard]] PageSecurityOrigin page_security_origin(std::optional<std::string_view> url, bool allow_app_schemes);

// What the page's asset jobs know of it: its URL, origin and security flag, and the process's object URLs.
[[nodiscard]] std::shared_ptr<const net::AssetTransport> page_asset_transport(const PageSecurityOrigin& security);

// A host callback that takes the page's mutations (`morva.core.dispatchMutation`): the mutation's type and value;
// true when it took the mutation.
using MutationHandler = std::function<bool(std::string_view type, const base::json::Json& value)>;

struct MutationHandlerSlot {
  std::shared_ptr<const MutationHandler> handler;
  // Set while the handler runs: a mutation it dispatches itself is dropped.
  bool running = false;
};

using CapabilitySet = std::set<std::string, std::less<>>;

struct EngineOptions {
  // The deadline of each outermost script entry.
  std::chrono::milliseconds script_budget{10'000};
  std::size_t heap_limit_bytes = std::size_t{1} << 30;
  bool use_code_cache = true;
  // The clock of the engine's timers and polls.
  ClockFn clock = MonotonicClock::now;
};

struct ScriptEngine {
  ScriptEngine() = default;
  ScriptEngine(ScriptEngine&&) noexcept = default;
  ScriptEngine& operator=(ScriptEngine&&) noexcept = default;
  // Releases the realm's handles, then the realm.
  ~ScriptEngine();

  [[nodiscard]] EngineRealm& realm() const { return *realm_ptr; }
  [[nodiscard]] MonotonicInstant now() const { return clock(); }

  std::unique_ptr<EngineRealm> realm_ptr;
  std::chrono::milliseconds module_load_time_limit{kModuleLoadTimeLimit};
  std::optional<MonotonicInstant> gpu_poll_cache;
  std::optional<MonotonicInstant> asset_poll_cache;
  base::SharedCell<AssetState> assets{AssetState(kMinDecodedImageBudgetMib * kMiB)};
  base::SharedCell<MutationHandlerSlot> mutation_handler{MutationHandlerSlot{}};
  base::SharedCell<CapabilitySet> capabilities{CapabilitySet{}};
  // Deadlines of the module evaluations the page runtime is waiting for, by evaluation handle.
  std::map<std::uint64_t, MonotonicInstant> module_deadlines;
  // This engine's identity, unique within the process.
  std::uint64_t realm_id = 0;
  base::SharedCell<TimerQueue> timers{TimerQueue()};
  // The identity of the device the page's WebGPU slot holds now; empty while the engine has no WebGPU.
  std::function<std::optional<std::uint64_t>()> gpu_device_identity;
  // The page's WebGPU state; its GPU access is made at the first adapter request of a page that may have it.
  base::SharedCell<WebGpuHost> webgpu{WebGpuHost()};
  std::optional<std::uint64_t> gpu_device_key;
  bool scaffolding_installed = false;
  bool page_visible = true;
  ClockFn clock = MonotonicClock::now;
};

// Makes a page's engine, or gives the text of the step that failed.
[[nodiscard]] base::Result<ScriptEngine> create_script_engine(const PageSecurityOrigin& security,
                                                              const EngineOptions& options = {});

// The completion value of `source` as text, or the error text.
[[nodiscard]] base::Result<std::string> eval_to_string(ScriptEngine& engine, std::string_view source);
// Runs `source` and drops its value; only an error text comes back.
[[nodiscard]] base::Result<void> try_eval(ScriptEngine& engine, std::string_view source);

}  // namespace morva::js
