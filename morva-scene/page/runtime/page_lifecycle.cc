/*
 * Drives a page's hide and visibility changes by running small scripts in its engine and by
 * releasing what the page holds natively. The event functions build script text around JSON-quoted
 * arguments and hand back the evaluation's result, which the hide and visibility steps log as a
 * warning before carrying on. Page hide runs the page's handlers first, then the releases, and
 * sets pagehide_done near the end; from then on both transitions return at once. The pointer
 * capture lookups read the capture from the same script-side object that dispatches the events.
 */
#include "morva-scene/page/runtime/page_lifecycle.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/json/json.h"
#include "morva-base/log.h"
#include "morva-js/assets/object_urls.h"
#include "morva-js/dom_shim/core/bridge_helpers.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "platform/process_tree/process_tree.h"

namespace morva::scene {

namespace {

spdlog::logger& lifecycle_log() { return base::logger("morva_scene::web_page_runtime::lifecycle"); }

}  // namespace

// end_child_processes calls kill_tree without testing it, so a replacement must not be an empty
// function, which would throw when called.
ChildProcessRegistry::ChildProcessRegistry() : kill_tree(platform::kill_process_tree) {}

base::Result<void> dispatch_page_event(WebPageRuntime& runtime, std::string_view type, std::string_view target,
                                       bool bubbles) {
  // JSON quoting turns the type into a script string literal: pagehide becomes "pagehide" with its
  // quotes, and a quote or backslash inside the text is escaped, so it cannot end the literal
  // early.
  const std::string quoted = base::json::to_text(base::json::Json(std::string(type)));
  if (target != "window" && target != "document") {
    // A node of the page's registry (a view's node by its id): dispatched along its parent links, as a pointer or
    // mouse event where the page has those classes.
    const std::string key = base::json::to_text(base::json::Json(std::string(target)));
    // A pointerdown becomes a PointerEvent if the page has that class, otherwise a MouseEvent,
    // otherwise a plain Event. When the DOM object or the element is absent the script returns
    // early, which still counts as success.
    return js::try_eval(
        runtime.engine,
        "(() => { const D = globalThis.__morva_dom; if (!D || typeof D.getOrCreateElement !== 'function') return; "
        "const el = D.getOrCreateElement(" + key + "); if (!el) return; const t = " + quoted +
            "; const C = t.startsWith('pointer') && typeof PointerEvent === 'function' ? PointerEvent : "
            "(typeof MouseEvent === 'function' ? MouseEvent : Event); const e = new C(t, {bubbles: " +
            (bubbles ? "true" : "false") +
            ", cancelable: true}); __morva_mark_trusted(e, true); D.dispatchTreeEvent(el, e); })()");
  }
  // The window branch calls only the window's own listeners and ignores `bubbles`; the document
  // branch goes through the tree dispatch, where `bubbles` matters.
  const std::string source =
      target == "window"
          ? "(() => { const w = globalThis.window; if (!w || !globalThis.__morva_dom) return; const e = new Event(" +
                quoted +
                "); __morva_mark_trusted(e, true); __morva_dom.dispatchLocalEvent(w, w.__morva_listeners, e); })()"
          : "(() => { if (!globalThis.document || !globalThis.__morva_dom) return; const e = new Event(" + quoted +
                (bubbles ? ", {bubbles: true}" : "") +
                "); __morva_mark_trusted(e, true); __morva_dom.dispatchTreeEvent(document, e); })()";
  return js::try_eval(runtime.engine, source);
}

base::Result<void> dispatch_animation_event(WebPageRuntime& runtime, std::string_view type, std::string_view target,
                                            std::string_view name) {
  const auto quoted = [](std::string_view text) { return base::json::to_text(base::json::Json(std::string(text))); };
  // The prefix picks both the class and the name's field: transitionend gives a TransitionEvent
  // with propertyName, and any other type an AnimationEvent with animationName. If the page lacks
  // the class, a plain Event still bubbles but does not carry the name.
  const bool transition = type.starts_with("transition");
  return js::try_eval(
      runtime.engine,
      "(() => { const D = globalThis.__morva_dom; if (!D || typeof D.getOrCreateElement !== 'function') return; "
      "const el = D.getOrCreateElement(" + quoted(target) + "); if (!el) return; const C = globalThis." +
          (transition ? "TransitionEvent" : "AnimationEvent") +
          "; const init = {bubbles: true, " + (transition ? "propertyName: " : "animationName: ") + quoted(name) +
          "}; const e = typeof C === 'function' ? new C(" + quoted(type) + ", init) : new Event(" + quoted(type) +
          ", init); __morva_mark_trusted(e, true); D.dispatchTreeEvent(el, e); })()");
}

base::Result<void> end_child_processes(ChildProcessRegistry& registry) {
  std::map<std::uint64_t, PageChildProcess> taken;
  bool poisoned = false;
  {
    std::lock_guard lock(registry.mutex);
    poisoned = registry.poisoned;
    // Swapping in an empty map means a second call finds no child to kill again. The kills run
    // after the lock is released, so workers needing it do not wait for them.
    taken = std::exchange(registry.children, {});
  }
  registry.changed.notify_all();
  std::optional<base::Error> first;
  if (poisoned) first = base::Error("host.process failed: process registry poisoned");
  for (const auto& [id, child] : taken) {
    base::Result<int> ended = registry.kill_tree(child.pid);
    // Only the first error is kept, and a poisoned registry's error comes before any kill failure;
    // the loop goes on either way.
    if (!ended && !first) first = base::Error("process.shutdown failed: " + ended.error().one_line());
  }
  if (first) return std::unexpected(std::move(*first));
  return {};
}

void WebPageRuntime::dispatch_pagehide() {
  if (pagehide_done) return;
  if (base::Result<void> ran = dispatch_page_event(*this, "pagehide", "window", false); !ran) {
    lifecycle_log().warn("pagehide handler failed error={}", ran.error().one_line());
  }
  // A visible page sees its pagehide first and its visibilitychange second.
  set_page_visibility(false);
  if (holds.reset_canvas_text) holds.reset_canvas_text();
  if (holds.reset_canvas_page) holds.reset_canvas_page();
  canvas_gpu = {};
  if (holds.reset_webgpu) holds.reset_webgpu();
  js::reset_page_assets(*engine.assets.borrow_mut());
  if (holds.child_processes) {
    if (base::Result<void> ended = end_child_processes(*holds.child_processes); !ended) {
      lifecycle_log().warn("page process cleanup failed during navigation error={}", ended.error().one_line());
    }
  }
  pagehide_done = true;
  // No listener of this page runs again.
  listeners.borrow_mut()->functions.clear();
}

void WebPageRuntime::set_page_visibility(bool visible) {
  if (pagehide_done || visible == page_visible) return;
  page_visible = visible;
  // Both flags change before any script runs, so a nested call with the same visibility returns at
  // the check above.
  engine.page_visible = visible;
  if (!visible) js::expire_gpu_canvases(engine);
  if (holds.webgpu_visibility_changed) holds.webgpu_visibility_changed();
  (void)js::eval_to_string(engine, visible ? "__morva_changePageVisibility(true);'ok'"
                                           : "__morva_changePageVisibility(false);'ok'");
  if (base::Result<void> ran = dispatch_page_event(*this, "visibilitychange", "document", false); !ran) {
    lifecycle_log().warn("visibilitychange handler failed error={}", ran.error().one_line());
  }
}

std::optional<std::string> pointer_capture_target(WebPageRuntime& runtime) {
  base::Result<std::string> text = js::eval_to_string(
      runtime.engine,
      "(function() { var dom = globalThis.__morva_dom; var id = dom && dom.pointerCapture && dom.pointerCapture[1]; "
      "return id ? String(id) : ''; })()");
  if (!text) return std::nullopt;
  const std::string_view trimmed = base::trim_ascii(*text);
  if (trimmed.empty()) return std::nullopt;
  const std::optional<js::NodeId> node = js::parse_node_id(trimmed);
  // A capture also counts as stale when its id does not parse or the runtime has no documents.
  if (node && runtime.documents && runtime.documents->document.borrow()->contains(*node)) return std::string(trimmed);
  (void)js::try_eval(runtime.engine,
                     "(function() { var dom = globalThis.__morva_dom; if (dom && dom.pointerCapture) delete "
                     "dom.pointerCapture[1]; })()");
  return std::nullopt;
}

std::optional<RetargetedPointer> pointer_capture_retarget(WebPageRuntime& runtime, std::string_view hit_target,
                                                          float x, float y) {
  std::optional<std::string> capture = pointer_capture_target(runtime);
  if (!capture || *capture == hit_target) return std::nullopt;
  RetargetedPointer pointer{std::move(*capture), x, y};
  if (runtime.dom_bridge) {
    if (const std::optional<js::NodeId> node = js::parse_node_id(pointer.target)) {
      if (const auto rect = js::cached_layout_rect(*runtime.dom_bridge->layout_read.borrow(), *node)) {
        // For a box at (100, 50), a point at (120, 80) becomes (20, 30).
        pointer.x -= rect->x;
        pointer.y -= rect->y;
      }
    }
  }
  return pointer;
}

}  // namespace morva::scene
