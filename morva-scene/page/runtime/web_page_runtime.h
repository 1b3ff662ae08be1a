// The page's script runtime (page/runtime): its record, its construction, script runs and the page it shows.
//
// One page's script runtime: its engine with everything construction installed into it, the page's identity and
// security origin, its documents shared with the window, the DOM bridge's records, the scripts staged for after the
// first paint, the module evaluations still running, and what the host installation granted. The window drives it
// through `PageRuntimeDriver`: one tick per due loop pass (page_tick.cc), the page's scripts (page_script_run.cc)
// and module scripts (module_scripts.cc).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/shared_cell.h"
#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-scene/page/runtime/canvas_gpu_state.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/dom_shim/events/listener_registry.h"
#include "morva-js/engine/v8/script_value.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/page/events/tick_stats.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-scene/page/runtime/fetch_mutations.h"
#include "morva-scene/page/runtime/frame_access.h"
#include "morva-scene/page/runtime/initial_scripts.h"
#include "morva-scene/page/runtime/page_lifecycle.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/page/runtime/page_script_run.h"
#include "morva-scene/page/services/page_web_sockets.h"
#include "morva-scene/page/sources/page_sources.h"
#include "morva-web/dom/dirty_set.h"
#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/paint/paint_table.h"
#include "morva-web/runtime/runtime_mutations.h"

namespace zog::draw {
class TextProvider;
}

namespace morva::scene {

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
  // The page's granted capabilities, present once the host functions are installed, and whether a consent
  // registry decided them; the media gate reads both rather than searching the app's files again.
  std::optional<js::CapabilitySet> granted_capabilities;
  bool registry_found = false;
  // The children the page's host functions start, which page hide kills.
  std::shared_ptr<ChildProcessRegistry> child_processes;
};

// A DOM event the window queued for the page (its lifecycle events), waiting for the tick.
struct QueuedPageEvent {
  std::string type;
  std::string target;  // "document", "window", or an element's node id in decimal
  // For an animation or transition event: the animation's name or the transitioned property's CSS name.
  std::optional<std::string> name;
};

// The body of an external script the loader left unfetched: its text, or why there is none. Runs on a fetch
// thread.
using ScriptBodyFetcher = std::function<base::Result<std::string>(const PageScript& script)>;

// The functions of the script half of the event dispatch (tick/script_listener_side.h), kept by the runtime
// (dropped before its engine).
struct ScriptDispatchFunctions {
  js::ScriptValue begin;
  js::ScriptValue listening;
  js::ScriptValue state;
  js::ScriptValue plan;
  js::ScriptValue current;
  js::ScriptValue invoke;
  js::ScriptValue end;
  js::ScriptValue clipboard_plain_text;
  // The DOM shim's pointer functions, each answering JSON text or '' for nothing.
  js::ScriptValue expire_captures;
  js::ScriptValue last_pointer_up;
  js::ScriptValue last_host_pointer_input;
  js::ScriptValue begin_pointer_input;
  js::ScriptValue end_pointer_input;
};

class WebPageRuntime final : public PageRuntimeDriver {
 public:
  WebPageRuntime(js::ScriptEngine engine, std::uint64_t runtime_id, js::PageSecurityOrigin security_origin);
  // Runs the page's shutdown hooks unless `shutdown` already did.
  ~WebPageRuntime() override;
  WebPageRuntime(const WebPageRuntime&) = delete;
  WebPageRuntime& operator=(const WebPageRuntime&) = delete;

  // Releases the runtime, once (also when it is dropped): the media host is shut down, what changed in
  // `localStorage` is written back to the page database (page_storage.h), the listener functions, the font scope
  // and the asset state go, and the page's WebGPU and canvas shutdown hooks run.
  void shutdown();
  // The boot's lines for storage a new runtime starts with: "[web-rendering] hydrated localStorage (N keys)" and,
  // for a page built from a background load, "[web-rendering] hydrated sessionStorage (N keys)"; nothing for an
  // empty area.
  void report_storage_hydration() const;
  void report_session_storage_restored() const;
  [[nodiscard]] bool is_shut_down() const { return shut_down_; }

  // ---- PageRuntimeDriver ----
  [[nodiscard]] std::size_t staged_script_count() const override { return staged_scripts.size(); }
  void promote_deferred_tasks() override;
  // One turn of the page (page_tick.cc): nothing after page hide; otherwise its phases in order, each taking its
  // input out of the record that holds it before it calls into script. Replaces the last tick statistics.
  std::vector<ir::IrMutation> tick() override;
  [[nodiscard]] std::vector<ir::IrMutation> take_pending_tick_outputs() override {
    return std::exchange(pending_tick_outputs, {});
  }
  [[nodiscard]] const TickStats& last_tick_stats() const override { return last_tick_stats_; }
  void raise_input_flush() override;
  void set_document_ready_state(const std::string& state) override;
  [[nodiscard]] bool load_event_delayed() const override;
  // For runs without an event loop of their own: when an interactive document's load event waits for its images,
  // waits (up to `longest`) until an answer of the page's asset jobs comes in, and says it waited.
  bool wait_for_delayed_load(DocumentReadiness readiness, std::chrono::steady_clock::duration longest) const;
  // "document" or "window"; the event reaches the page's listeners on the next tick.
  void queue_event(const std::string& type, const std::string& target) override;
  // An AnimationEvent or TransitionEvent at the element whose node id is `target`, on the next tick.
  void queue_animation_event(const std::string& type, const std::string& target,
                             const std::string& animation_name) override;
  void queue_transition_event(const std::string& type, const std::string& target,
                              const std::string& property_name) override;
  // The script's value as text, with the microtasks it queued run after it; none when it threw.
  [[nodiscard]] std::optional<std::string> eval_to_string(const std::string& script) override;
  // The same, with the engine's error text when it threw.
  [[nodiscard]] base::Result<std::string> eval_to_text(const std::string& script);
  [[nodiscard]] std::vector<ConsoleEntry> take_console() override { return {}; }
  [[nodiscard]] bool has_deferred_message_tasks() const override;
  [[nodiscard]] bool tick_has_work() const override;
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> next_wakeup_deadline() const override;
  [[nodiscard]] std::optional<std::uint32_t> focused_text_control_id() const override { return std::nullopt; }
  // Stores a real change, then (page_lifecycle.cc) hiding runs the microtasks and expires GPU canvases, the page's
  // `document.hidden` follows, and one "visibilitychange" is dispatched at the document. Nothing after page hide.
  void set_page_visibility(bool visible) override;
  // Every holder of the viewport learns the size, matchMedia queries that flipped fire, and a window "resize"
  // is queued for the next tick (viewport_update.h).
  void set_viewport(double width, double height) override;
  // Tells the page a new scale factor (device_pixel_ratio.h); the ratio it was last told is not told again.
  void set_device_pixel_ratio(double ratio) override;
  void layout_changed() override;
  // Once (page_lifecycle.cc): "pagehide" at the window, the page hidden, what it holds released, its child
  // processes killed with their trees, its listener functions dropped.
  void dispatch_pagehide() override;
  [[nodiscard]] std::vector<std::uint32_t> inline_frame_ids() const override;
  [[nodiscard]] std::optional<js::SharedMediaHost> page_media_host() const override {
    return shut_down_ ? std::nullopt : media_host;
  }
  // Page hide, the sessionStorage line ("[web-rendering] saved sessionStorage (N keys): <origin>"), then
  // `shutdown`.
  void retire() override;
  [[nodiscard]] std::string document_url() const override { return page_url; }
  void admit_canvas_web_font(const std::string& family, const std::vector<std::uint8_t>& data, std::uint16_t weight,
                             FontStyle style) override;
  // The answer of an HTTP fetch to its callback (http_callbacks.cc).
  void deliver_http_callback(const net::FetchBridgeResponse& response) override;
  [[nodiscard]] std::vector<js::NavigationRequest> take_navigation_requests() override;
  void undo_refused_navigation(const js::NavigationRequest& request) override;
  void publish_pointer_geometry(PointerGeometry geometry) override { *pointer_geometry.borrow_mut() = std::move(geometry); }
  [[nodiscard]] base::SharedCell<js::LayoutReadState>* layout_read_cell() override {
    return dom_bridge ? &dom_bridge->layout_read : nullptr;
  }

  // ---- Scripts ----
  // Runs a list of the page's scripts (page_script_run.cc): the parser-blocking classic scripts in order, then the
  // deferred and module scripts in document order, then the asynchronous ones, all under one budget
  // (`script_run_budget`), with currentScript, readyState, the scripts' load and error events and the missing
  // bodies fetched in parallel.
  [[nodiscard]] PageScriptRunReport run_page_scripts(std::span<const PageScript> scripts);
  // Runs one module script (module_scripts.cc): true when its evaluation finished during the call, false while it
  // is still running (it joins `pending_modules`), or the error text.
  [[nodiscard]] base::Result<bool> run_module_script(std::size_t index, const PageScript& script);
  // Polls the module evaluations still running: a failed one is reported to the page through `__morva_lastError`.
  void run_module_evaluations();
  // Compiles an `onclick` attribute's source into a click listener of the element keyed `target_key`
  // (inline_click_handlers.cc).
  void compile_onclick_handler(const std::string& target_key, const std::string& source);

  // ---- The record ----
  // The engine comes first: it outlives nothing that holds its handles.
  mutable js::ScriptEngine engine;
  std::uint64_t runtime_id = 0;
  // False for the runtime of an inline frame.
  bool top_level = true;
  std::string page_url;
  js::PageSecurityOrigin security_origin;
  std::string origin_text;

  // Scripts.
  std::vector<PageScript> staged_scripts;
  ScriptIdsBefore script_ids_before;
  ScriptSrcPolicy script_policy;
  PageScriptRunReport script_report;
  std::vector<js::PendingModuleEvaluation> pending_modules;
  // The dynamic script fetches sent and not yet answered, by callback id.
  std::map<std::string, PendingScriptFetch> pending_script_fetches;
  // One budget bounds a whole script run.
  std::chrono::milliseconds script_run_budget{10'000};
  // The fetch of a missing script body; the loader's sub-resource fetch with its retry, policy and integrity
  // checks unless replaced.
  ScriptBodyFetcher fetch_script_body;

  // The DOM shim, and the DOM bridge's records its natives hold (set by construction).
  js::DomShimHandles dom_shim;
  std::optional<js::DomBridgeRecords> dom_bridge;
  // The page's WebSockets (set by construction); the tick delivers their events (`deliver_socket_events`).
  std::optional<WebSocketHostHandle> web_sockets;
  // The page's inline frames as its scripts reach them; their runtimes add and retire the entries.
  FrameAccessRegistry frame_access{FrameAccessSource{}};
  // The last rendered frame's hit geometry, which `elementIdsFromPoint` reads; none before the first frame.
  PointerGeometryCell pointer_geometry{std::nullopt};

  // Documents, when the page has them, and the layer every script write goes through (the bridge's natives hold
  // the same one).
  std::optional<SharedDocuments> documents;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  std::optional<PageUrlResolver> url_resolver;

  // What the host installation granted. No consent record is not the same as a record that grants nothing.
  std::optional<std::filesystem::path> app_file_root;
  std::optional<std::set<std::string>> consented_scopes;
  bool agent_ui_enabled = false;
  // What the turns agents ran produced, for the host to take (the window hands them to its runner).
  std::vector<ir::IrMutation> pending_tick_outputs;

  std::string document_ready_state = "loading";
  double viewport_width = 0;
  double viewport_height = 0;
  // The scale factor the window last told the page.
  std::optional<double> told_device_pixel_ratio;

  // What the page holds outside its engine, released at page hide.
  PageHolds holds;
  // The origin the page's storage is kept under; none for an opaque origin, whose storage is never kept.
  std::optional<std::string> storage_origin;
  // The page's media host, when the page has one; shut down at release.
  std::optional<js::SharedMediaHost> media_host;
  // The text provider scope the page's web fonts live in; released with the runtime.
  std::shared_ptr<zog::draw::TextProvider> font_scope;
  // The page's canvases on the GPU, kept by the window's frame step; dropped at page hide and shutdown.
  Canvas2dGpuState canvas_gpu;

  // The tick's own state.
  bool page_visible = true;
  bool pagehide_done = false;
  // Raised together by the window's input flush: the next tick runs no animation frames and pumps microtasks only.
  bool input_flush_skip_frames = false;
  bool input_flush_microtasks_only = false;
  std::vector<QueuedPageEvent> queued_events;
  // The page's input: its event queue, focus and default actions, shared with the window (absent for a page
  // without a live document).
  std::shared_ptr<PageInput> input;
  // The script half of the event dispatch, evaluated at the first dispatch.
  std::optional<ScriptDispatchFunctions> dispatch_functions;

  // The listener functions, the listeners registered on elements (inline click handlers among them) and the
  // window's, shared with the DOM bridge's listener natives (construction hands over the bridge's). Emptied when
  // the runtime goes, before its engine.
  base::SharedCell<js::ListenerTables> listeners = base::SharedCell<js::ListenerTables>::make();

 private:
  void run_page_shutdown_hooks();

  TickStats last_tick_stats_;
  bool shut_down_ = false;
};

// Runs the page's WebGPU and canvas shutdown hooks, when it defines them.
void run_shutdown_hooks(js::ScriptEngine& engine);

}  // namespace morva::scene
