/*
 * Covers what a page's runtime does around its ticks: shutdown, queued events, script evaluation,
 * viewport and navigation records. Events and input flags set here are only stored until a tick
 * takes them, and tick_has_work tells the driver whether one is due. The DOM bridge, documents,
 * input and media host can each be absent, so their users check first. Leaving goes from retire
 * through dispatch_pagehide to shutdown, which does its work once; the destructor calls it too.
 * The engine must live until then, because the last step runs script.
 */
#include "morva-scene/page/runtime/web_page_runtime.h"

#include <spdlog/logger.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-js/dom_shim/canvas/canvas_font_natives.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-net/http_client.h"
#include "morva-scene/page/runtime/broker_callback.h"
#include "morva-scene/page/runtime/pointer_capture.h"
#include "morva-scene/page/services/page_storage.h"
#include "morva-scene/page/services/viewport_update.h"

namespace morva::scene {

namespace {

spdlog::logger& log() { return base::logger("morva_scene::web_page_runtime"); }

}  // namespace

// Each script tests for its own hook, so a page that defines neither runs nothing. A hook that
// throws is logged and does not keep the next one from running.
void run_shutdown_hooks(js::ScriptEngine& engine) {
  for (const char* hook : {"if(globalThis.__morva_wgpu_shutdown)__morva_wgpu_shutdown()",
                           "if(globalThis.__morva_canvas_shutdown)__morva_canvas_shutdown()"}) {
    if (base::Result<void> ran = js::try_eval(engine, hook); !ran) {
      log().warn("page shutdown hook failed error={}", ran.error().one_line());
    }
  }
}

// Members initialize in the order the class declares them: page_url copies from origin before
// security_origin moves it away, and origin_text then reads the finished member. Reordering those
// declarations would read a moved-from value.
WebPageRuntime::WebPageRuntime(js::ScriptEngine engine_in, std::uint64_t id, js::PageSecurityOrigin origin)
    : engine(std::move(engine_in)),
      runtime_id(id),
      page_url(origin.url.href()),
      security_origin(std::move(origin)),
      origin_text(security_origin.origin_text) {
  // Captures the runtime itself and reads page_url at each call, so the fetcher must not be called
  // once the runtime is gone. The client is obtained once and kept by the closure.
  fetch_script_body = [this, client = net::page_loader_client()](const PageScript& script) -> base::Result<std::string> {
    MORVA_TRY_ASSIGN(auto fetched, fetch_script_with_retry(*client, page_url, script));
    return std::move(fetched.first);
  };
}

WebPageRuntime::~WebPageRuntime() {
  // Returns at once after an earlier retire; the clear below then still drops listener functions
  // registered since that shutdown.
  shutdown();
  // The natives hold the same records until the engine goes; its functions must not outlive it.
  listeners.borrow_mut()->clear();
}

void WebPageRuntime::run_page_shutdown_hooks() { run_shutdown_hooks(engine); }

void WebPageRuntime::shutdown() {
  if (shut_down_) return;
  // Set before the work starts, so a call that comes back in from one of the steps below does
  // nothing.
  shut_down_ = true;
  detach_runtime_pointer_input(*this);
  spdlog::logger& retirement = base::logger("morva_scene::web_page_runtime::retirement");
  if (media_host) {
    // A host somebody is using right now is reported and left as it is; the remaining steps still
    // run.
    if (media_host->is_borrowed()) {
      retirement.warn("browser media host was borrowed during runtime shutdown error={}",
                      "the media host is already borrowed");
    } else if (auto host = media_host->borrow_mut(); *host) {
      if (js::MediaResult<void> stopped = (*host)->shutdown(); !stopped) {
        retirement.warn("failed to shut down browser media host error={}: {}", stopped.error().name(),
                        stopped.error().message);
      }
    }
  }
  // Only what changed since the stored copy was read is written back (page_storage.h).
  if (storage_origin) persist_local_storage(dom_shim.local_storage, *storage_origin);
  // No script value outlives the engine.
  listeners.borrow_mut()->clear();
  // The page's web faces go with it: no later page and not the shell measures with them.
  font_scope.reset();
  canvas_gpu = {};
  // The hooks are script and need a live engine; it is a member, so it still exists even when the
  // destructor got here.
  run_page_shutdown_hooks();
}

void WebPageRuntime::report_storage_hydration() const {
  if (const std::size_t keys = dom_shim.local_storage.borrow()->size(); keys > 0) {
    base::progress("web-rendering", "hydrated localStorage (" + std::to_string(keys) + " keys)");
  }
}

void WebPageRuntime::report_session_storage_restored() const {
  if (const std::size_t keys = dom_shim.session_storage.borrow()->size(); keys > 0) {
    base::progress("web-rendering", "hydrated sessionStorage (" + std::to_string(keys) + " keys)");
  }
}

void WebPageRuntime::admit_canvas_web_font(const std::string& family, const std::vector<std::uint8_t>& data,
                                           std::uint16_t weight, FontStyle style) {
  // Oblique faces answer italic requests as the page's own fonts do.
  const std::string refused = js::register_canvas_web_font(*dom_shim.canvas_realm.borrow_mut(), family, data, weight,
                                                           style != FontStyle::Normal);
  // An empty answer means the face was admitted. A refusal ends in the log, and the caller is not
  // told.
  if (!refused.empty()) {
    base::logger("morva_scene::web_page_runtime::fonts")
        .warn("Canvas web font admission failed family={} error={}", family, refused);
  }
}

void WebPageRuntime::retire() {
  // Goes before shutdown, which empties the listener tables that "pagehide" has to reach.
  dispatch_pagehide();
  // The origin's sessionStorage area lives on in the process's registry for its next page.
  if (const std::size_t keys = dom_shim.session_storage.borrow()->size(); keys > 0 && storage_origin) {
    base::progress("web-rendering", "saved sessionStorage (" + std::to_string(keys) +
                   " keys): " + *storage_origin);
  }
  shutdown();
}

void WebPageRuntime::promote_deferred_tasks() { js::promote_deferred_tasks(engine); }

void WebPageRuntime::raise_input_flush() {
  input_flush_skip_frames = true;
  input_flush_microtasks_only = true;
}

void WebPageRuntime::set_document_ready_state(const std::string& state) {
  document_ready_state = state;
  // The runtime and the bridge each keep a copy of the state, so both are set together; without a
  // bridge only the runtime's own changes.
  if (dom_bridge) dom_bridge->page_state.borrow_mut()->ready_state = state;
}

bool WebPageRuntime::load_event_delayed() const {
  base::Result<js::ScriptValue> delayed = js::eval_script(
      engine.realm(), "!!(globalThis.__morva_images_delay_load && globalThis.__morva_images_delay_load())");
  // A page without the function gives false, and so does a script that throws, so neither holds up
  // the load event.
  return delayed && delayed->boolean_value();
}

bool WebPageRuntime::wait_for_delayed_load(DocumentReadiness readiness,
                                           std::chrono::steady_clock::duration longest) const {
  // False means that no time was spent waiting.
  if (readiness != DocumentReadiness::Interactive || !load_event_delayed()) return false;
  const auto until = std::chrono::steady_clock::now() + longest;
  // Blocks the calling thread and looks for a signal about every 5 ms: with a limit of 100 ms that
  // is at most some 20 looks.
  while (std::chrono::steady_clock::now() < until && !engine.assets.borrow()->completion_signalled()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // True also when the time ran out with no answer, so it does not say that the images have
  // arrived.
  return true;
}

void WebPageRuntime::queue_event(const std::string& type, const std::string& target) {
  // No name marks a plain event; the animation and transition variants below fill that same field
  // with their own kind of name.
  queued_events.push_back(QueuedPageEvent{type, target, std::nullopt});
}

void WebPageRuntime::queue_animation_event(const std::string& type, const std::string& target,
                                           const std::string& animation_name) {
  queued_events.push_back(QueuedPageEvent{type, target, animation_name});
}

void WebPageRuntime::queue_transition_event(const std::string& type, const std::string& target,
                                            const std::string& property_name) {
  queued_events.push_back(QueuedPageEvent{type, target, property_name});
}

std::optional<std::string> WebPageRuntime::eval_to_string(const std::string& script) {
  base::Result<std::string> value = eval_to_text(script);
  if (!value) {
    // The error text goes only to the debug log; a caller that needs it uses eval_to_text.
    log().debug("page script evaluation failed: {}", value.error().one_line());
    return std::nullopt;
  }
  return std::move(*value);
}

base::Result<std::string> WebPageRuntime::eval_to_text(const std::string& script) {
  // The text is taken before the pump below, so a promise reaction run there cannot change the
  // answer. The pump also runs after a script that threw, and its own result is ignored.
  base::Result<std::string> value = js::eval_to_string(engine, script);
  (void)js::pump_microtasks(engine);
  return value;
}

bool WebPageRuntime::has_deferred_message_tasks() const {
  base::Result<js::ScriptValue> pending = js::eval_script(engine.realm(),
                                                          "!!(globalThis.__morva && __morva.deferredMessageTasks && "
                                                          "__morva.deferredMessageTasks.length > 0)");
  return pending && pending->boolean_value();
}

bool WebPageRuntime::tick_has_work() const {
  // Comes before the queues are looked at: after page hide a tick does nothing, so entries left in
  // them must not ask for one.
  if (pagehide_done) return false;
  if (!queued_events.empty() || !staged_scripts.empty() || !pending_modules.empty()) return true;
  if (input && input->has_pending_events()) return true;
  if (web_sockets && web_sockets->borrow()->undelivered() > 0) return true;
  // Only the top-level runtime answers to this flag, and it is read here without being cleared.
  if (top_level && broker_callback_flag().load()) return true;
  if (dom_bridge) {
    {
      // The inner scope ends this borrow before the layout record is borrowed.
      const auto page = dom_bridge->page_state.borrow();
      if (!page->click_queue.empty() || !page->click_defaults_queue.empty() || !page->focus.borrow()->pending.empty()) {
        return true;
      }
    }
    const auto layout = dom_bridge->layout_read.borrow();
    if (!layout->popstate_states.empty() || !layout->form_submissions.empty()) return true;
  }
  // The deferred message check has to evaluate script, so it comes last and runs only when
  // everything before it found no work.
  return js::has_pending_work(engine) || has_deferred_message_tasks();
}

std::optional<std::chrono::steady_clock::time_point> WebPageRuntime::next_wakeup_deadline() const {
  return js::next_wakeup_deadline(engine);
}


void WebPageRuntime::layout_changed() {
  if (dom_bridge) js::mark_layout_dirty(*dom_bridge->layout_read.borrow_mut());
}

void WebPageRuntime::set_viewport(double width, double height) {
  // Both sizes are stored first, so whatever the change sets off already finds the new ones in the
  // runtime.
  viewport_width = width;
  viewport_height = height;
  apply_viewport_change(ViewportTargets{.engine = engine,
                                        .records = dom_bridge ? &*dom_bridge : nullptr,
                                        .queue_event =
                                            [this](std::string_view type, std::string_view target) {
                                              // The views are copied into strings because the
                                              // queued event stays around after this call.
                                              queue_event(std::string(type), std::string(target));
                                            }},
                        width, height);
}


std::vector<js::NavigationRequest> WebPageRuntime::take_navigation_requests() {
  if (!dom_bridge) return {};
  // The exchange leaves an empty list behind, so a request is handed out once and a second call
  // right after gives none.
  return std::exchange(dom_bridge->layout_read.borrow_mut()->navigation_requests, {});
}

void WebPageRuntime::undo_refused_navigation(const js::NavigationRequest& request) {
  if (!dom_bridge) return;
  // Location and history are put back independently, each only when the request carries its copy.
  // The whole record is assigned, so changes made to it after the request are lost too.
  if (request.location_before) *dom_bridge->location.borrow_mut() = *request.location_before;
  if (request.history_before) *dom_bridge->history.borrow_mut() = *request.history_before;
}

std::vector<std::uint32_t> WebPageRuntime::inline_frame_ids() const {
  std::vector<std::uint32_t> ids;
  if (!documents) return ids;
  const auto document = documents->document.borrow();
  // A document whose root is not in it has nothing to walk and gives no ids.
  if (!document->contains(document->root)) return ids;
  // The document stays borrowed during the walk, so the callback only collects ids and changes
  // nothing in the tree.
  document->visit_live_subtree(document->root, true, [&ids](web::NodeId id, const web::ViewNode& node) {
    if (node.tag == web::TagKind::Iframe) ids.push_back(id);
  });
  return ids;
}

}  // namespace morva::scene
