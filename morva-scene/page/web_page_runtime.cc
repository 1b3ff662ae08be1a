/*
 * Runs a page's script engine through its life: turns of work, visibility and size changes,
 * pagehide and shutdown. Lifecycle events are collected in a queue and turned into small scripts
 * when a tick or the pagehide delivers them. Flags make pagehide and the shutdown hooks happen at
 * most once per runtime. Script failures in the hooks and in event delivery are logged and do not
 * stop the caller.
 */
#include "morva-scene/page/web_page_runtime.h"

#include <spdlog/logger.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-net/http_client.h"
#include "morva-scene/page/viewport_update.h"

namespace morva::scene {

namespace {

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime"); }

constexpr auto kStagedScriptBudget = std::chrono::seconds(10);

}  // namespace

void run_shutdown_hooks(js::ScriptEngine& engine) {
  // The hooks are evaluated separately, so a failing WebGPU hook does not keep the canvas hook
  // from running. The test in front of each call makes a page without that hook a no-op.
  for (const char* hook : {"if(globalThis.__morva_wgpu_shutdown)__morva_wgpu_shutdown()",
                           "if(globalThis.__morva_canvas_shutdown)__morva_canvas_shutdown()"}) {
    if (base::Result<void> ran = js::try_eval(engine, hook); !ran) {
      log().warn("page shutdown hook failed error={}", ran.error().one_line());
    }
  }
}

// Members are initialized in the order of their declaration: `page_url` reads `origin` before it
// is moved from, and `origin_text` reads the finished `security_origin`. Reordering the fields in
// the class would break this.
WebPageRuntime::WebPageRuntime(js::ScriptEngine engine_in, std::uint64_t id, js::PageSecurityOrigin origin)
    : engine(std::move(engine_in)),
      runtime_id(id),
      page_url(origin.url.href()),
      security_origin(std::move(origin)),
      origin_text(security_origin.origin_text) {}

WebPageRuntime::~WebPageRuntime() {
  // `engine` is still alive in the destructor's body, since members are destroyed after it, so the
  // hooks can still run script.
  if (!shut_down_) run_page_shutdown_hooks();
}

void WebPageRuntime::run_page_shutdown_hooks() { run_shutdown_hooks(engine); }

void WebPageRuntime::shutdown() {
  if (shut_down_) return;
  // Set before the hooks run, so a second call during or after them returns at once.
  shut_down_ = true;
  run_page_shutdown_hooks();
}

void WebPageRuntime::promote_deferred_tasks() { js::promote_deferred_tasks(engine); }

void WebPageRuntime::queue_event(const std::string& type, const std::string& target) {
  queued_events_.emplace_back(type, target);
}

void WebPageRuntime::deliver_queued_events() {
  // The queue is emptied before any listener runs. An event queued by a listener waits for the
  // next delivery, and the loop's vector cannot change under it.
  std::vector<std::pair<std::string, std::string>> events = std::exchange(queued_events_, {});
  for (const auto& [type, target] : events) {
    // JSON quoting turns the type into a string literal, so a quote or backslash in it cannot
    // break the script built below.
    const std::string quoted = base::json::to_text(base::json::Json(type));
    // A window event stays at the window; a document event goes on to the window as it bubbles.
    const std::string source =
        target == "window"
            ? "(() => { const w = globalThis.window; if (w && globalThis.__morva_dom) "
              "__morva_dom.dispatchLocalEvent(w, "
              "w.__morva_listeners, new Event(" +
                  quoted + ")); })()"
            : "(() => { if (globalThis.document && globalThis.__morva_dom) __morva_dom.dispatchTreeEvent(document, "
              "new Event(" +
                  quoted + ", {bubbles: true})); })()";
    if (base::Result<void> ran = js::try_eval(engine, source); !ran) {
      log().warn("lifecycle event dispatch failed type={} target={} error={}", type, target, ran.error().one_line());
    }
  }
}

std::vector<TickMutation> WebPageRuntime::tick() {
  if (!staged_scripts.empty()) {
    // Taken out of the member first, so the batch runs once and anything staged meanwhile waits
    // for the next tick.
    const std::vector<PageScript> scripts = std::exchange(staged_scripts, {});
    PageScriptRun run = run_page_scripts(
        engine, page_url, scripts, loader_script_fetcher(net::page_loader_client(), page_url), kStagedScriptBudget);
    pending_modules.insert(pending_modules.end(), std::make_move_iterator(run.modules.begin()),
                           std::make_move_iterator(run.modules.end()));
  }
  // Comes after the staged scripts, so listeners they have just added hear the events already
  // queued.
  deliver_queued_events();
  (void)js::pump_step_with_frame(engine);
  (void)js::pump_microtasks(engine);
  // Polled after the pumps, because a module's evaluation may settle in the work they have just
  // run.
  poll_module_evaluations(engine, pending_modules);
  return {};
}

std::optional<std::string> WebPageRuntime::eval_to_string(const std::string& script) {
  // The microtasks are pumped before the result is looked at, so promise reactions run even when
  // the script has failed.
  base::Result<std::string> value = js::eval_to_string(engine, script);
  (void)js::pump_microtasks(engine);
  if (!value) {
    log().debug("page script evaluation failed: {}", value.error().one_line());
    return std::nullopt;
  }
  return std::move(*value);
}

bool WebPageRuntime::has_deferred_message_tasks() const {
  base::Result<js::ScriptValue> pending = js::eval_script(engine.realm(),
                                                          "!!(globalThis.__morva && __morva.deferredMessageTasks && "
                                                          "__morva.deferredMessageTasks.length > 0)");
  // An evaluation that fails counts as no pending tasks.
  return pending && pending->boolean_value();
}

std::optional<std::chrono::steady_clock::time_point> WebPageRuntime::next_wakeup_deadline() const {
  return js::next_wakeup_deadline(engine);
}

void WebPageRuntime::set_page_visibility(bool visible) {
  engine.page_visible = visible;
  // Hiding the page expires its GPU canvases; showing it again changes just the flag.
  if (!visible) js::expire_gpu_canvases(engine);
}

void WebPageRuntime::set_viewport(double width, double height) {
  viewport_width = width;
  viewport_height = height;
  // Events raised by the change are queued, not dispatched here. Without a DOM bridge the records
  // pointer is null.
  apply_viewport_change(ViewportTargets{.engine = engine,
                                        .records = dom_bridge ? &*dom_bridge : nullptr,
                                        .queue_event =
                                            [this](std::string_view type, std::string_view target) {
                                              queue_event(std::string(type), std::string(target));
                                            }},
                        width, height);
}

void WebPageRuntime::dispatch_pagehide() {
  if (pagehide_dispatched_) return;
  pagehide_dispatched_ = true;
  queue_event("pagehide", "window");
  // Delivered at once, since a page being left may get no further tick. Events queued earlier go
  // out first, in their order.
  deliver_queued_events();
}

std::vector<std::uint32_t> WebPageRuntime::inline_frame_ids() const {
  std::vector<std::uint32_t> ids;
  if (!documents) return ids;
  // The borrow is held for the whole walk. A page without documents, or whose root is gone, gives
  // an empty list.
  const auto document = documents->document.borrow();
  if (!document->contains(document->root)) return ids;
  document->visit_live_subtree(document->root, true, [&ids](web::NodeId id, const web::ViewNode& node) {
    if (node.tag == web::TagKind::Iframe) ids.push_back(id);
  });
  return ids;
}

}  // namespace morva::scene
