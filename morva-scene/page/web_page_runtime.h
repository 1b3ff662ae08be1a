// One page's script runtime: its engine with everything construction installed into it, the page's identity and
// security origin, its documents shared with the window, the scripts staged for after the first paint, and what the
// host installation granted. The window drives it through `PageRuntimeDriver`.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/install_dom_shim.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/page/initial_scripts.h"
#include "morva-scene/page/page_runtime.h"
#include "morva-scene/page/page_script_run.h"
#include "morva-scene/page/page_sources.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace morva::scene {

// The live document of a page and what is kept beside it, handed over together: the runtime, its mutation layer
// and the window share them.
struct SharedDocuments {
  base::SharedCell<web::ViewDocument> document;
  base::SharedCell<web::FormControlStates> form_controls;
  base::SharedCell<web::PaintTable> paint;
  base::SharedCell<web::DirtySet> dirty;
};

// What the host function installation hands back to construction; empty (no capability, no grant) for a page
// without host functions.
struct HostInstallResult {
  std::string host_origin;
  bool trusted_app_origin = false;
  bool camera_granted = false;
  bool microphone_granted = false;
  std::optional<std::filesystem::path> app_file_root;
  std::optional<std::vector<std::string>> consented_scopes;
  bool agent_ui_enabled = false;
};

class WebPageRuntime final : public PageRuntimeDriver {
 public:
  WebPageRuntime(js::ScriptEngine engine, std::uint64_t runtime_id, js::PageSecurityOrigin security_origin);
  // Runs the page's shutdown hooks unless `shutdown` already did.
  ~WebPageRuntime() override;
  WebPageRuntime(const WebPageRuntime&) = delete;
  WebPageRuntime& operator=(const WebPageRuntime&) = delete;

  // Retires an assembled runtime: the page's shutdown hooks run (once).
  void shutdown();
  [[nodiscard]] bool is_shut_down() const { return shut_down_; }

  // ---- PageRuntimeDriver ----
  [[nodiscard]] std::size_t staged_script_count() const override { return staged_scripts.size(); }
  void promote_deferred_tasks() override;
  // One turn of the page's scripts: the staged scripts once, the lifecycle events queued since the last turn, one
  // pump step with a frame and the microtasks after it, and the module evaluations still running.
  std::vector<TickMutation> tick() override;
  void set_document_ready_state(const std::string& state) override { document_ready_state = state; }
  // "document" or "window"; the event reaches the page's listeners on the next tick.
  void queue_event(const std::string& type, const std::string& target) override;
  [[nodiscard]] std::vector<ConsoleEntry> take_console() override { return {}; }
  [[nodiscard]] bool has_deferred_message_tasks() const override;
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> next_wakeup_deadline() const override;
  [[nodiscard]] std::optional<std::uint32_t> focused_text_control_id() const override { return std::nullopt; }
  void set_page_visibility(bool visible) override;
  void set_viewport(double width, double height) override;
  void dispatch_pagehide() override;
  [[nodiscard]] std::vector<std::uint32_t> inline_frame_ids() const override;

  // ---- The record ----
  // The engine comes first: it outlives nothing that holds its handles.
  mutable js::ScriptEngine engine;
  std::uint64_t runtime_id = 0;
  std::string page_url;
  js::PageSecurityOrigin security_origin;
  std::string origin_text;

  // Scripts.
  std::vector<PageScript> staged_scripts;
  ScriptIdsBefore script_ids_before;
  ScriptSrcPolicy script_policy;
  PageScriptCounters script_counters;
  std::vector<js::PendingModuleEvaluation> pending_modules;

  // The DOM shim, and the DOM bridge's records its natives hold (set by construction).
  js::DomShimHandles dom_shim;
  std::optional<js::DomBridgeRecords> dom_bridge;

  // Documents, when the page has them, and the layer every script write goes through (the bridge's natives hold
  // the same one).
  std::optional<SharedDocuments> documents;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  std::optional<PageUrlResolver> url_resolver;

  // What the host installation granted.
  std::optional<std::filesystem::path> app_file_root;
  std::set<std::string> consented_scopes;
  bool agent_ui_enabled = false;

  std::string document_ready_state = "loading";
  double viewport_width = 0;
  double viewport_height = 0;

 private:
  void run_page_shutdown_hooks();
  void deliver_queued_events();

  std::vector<std::pair<std::string, std::string>> queued_events_;
  bool shut_down_ = false;
  bool pagehide_dispatched_ = false;
};

// Runs the page's WebGPU and canvas shutdown hooks, when it defines them.
void run_shutdown_hooks(js::ScriptEngine& engine);

}  // namespace morva::scene
