// What the window drives of a page's script runtime. The window sees it only through this interface; the script
// engine implements it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-ir/logic/mutation/ir_mutation.h"
#include "morva-js/dom_shim/core/layout_read_state.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-scene/loader/font_faces.h"
#include "morva-scene/loader/web_font_requests.h"
#include "morva-scene/page/events/tick_stats.h"
#include "morva-scene/page/input/page_records.h"
#include "morva-scene/page/transfer/pointer_geometry.h"

namespace zog::draw {
class TextProvider;
}

namespace morva::scene {

// One console entry of a page: the message and its level (0 log, 1 info, 2 warn, 3 error).
struct ConsoleEntry {
  std::string message;
  uint8_t level = 0;
};

// How far the document's load lifecycle has come: the readyState it shows, each step announced by its event
// (DOMContentLoaded, then load).
enum class DocumentReadiness : std::uint8_t { Loading, Interactive, Complete };

// The script runtime of one page (the top-level page or an inline frame).
class PageRuntimeDriver {
 public:
  virtual ~PageRuntimeDriver() = default;
  // Post-parse scripts staged at boot and not yet run.
  [[nodiscard]] virtual size_t staged_script_count() const = 0;
  // The end-of-turn step before a tick.
  virtual void promote_deferred_tasks() = 0;
  // One tick: scripts, queued events, timers, microtasks; the logic mutations the page's scripts issued, in order.
  virtual std::vector<ir::IrMutation> tick() = 0;
  // What the turns agents' tools ran since the last call produced, for the host to act on.
  [[nodiscard]] virtual std::vector<ir::IrMutation> take_pending_tick_outputs() { return {}; }
  // The statistics of the last tick.
  [[nodiscard]] virtual const TickStats& last_tick_stats() const = 0;
  // The window's input flush: the next tick runs no animation frames and pumps microtasks only.
  virtual void raise_input_flush() = 0;
  // Whether a tick is due: never after page hide; otherwise when something waits for the page.
  [[nodiscard]] virtual bool tick_has_work() const = 0;
  // "loading", "interactive" or "complete".
  virtual void set_document_ready_state(const std::string& state) = 0;
  // Whether something of the document still delays its load event (an image being fetched); a runtime without
  // such loads never delays it.
  [[nodiscard]] virtual bool load_event_delayed() const { return false; }
  // Queues a DOM event on the page's event queue; `target` is "document" or "window".
  virtual void queue_event(const std::string& type, const std::string& target) = 0;
  // Queues an animation or transition event ("animationstart", "transitionend", ...) on the element whose node
  // id, in decimal, is `target`, with the animation's name or the transitioned property's CSS name. A runtime
  // that carries no event details queues the plain event.
  virtual void queue_animation_event(const std::string& type, const std::string& target,
                                     const std::string& /*animation_name*/) {
    queue_event(type, target);
  }
  virtual void queue_transition_event(const std::string& type, const std::string& target,
                                      const std::string& /*property_name*/) {
    queue_event(type, target);
  }
  // Evaluates a script in the page and gives its result as text; none when it throws or the runtime evaluates
  // nothing from outside.
  [[nodiscard]] virtual std::optional<std::string> eval_to_string(const std::string& /*script*/) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::vector<ConsoleEntry> take_console() = 0;
  [[nodiscard]] virtual bool has_deferred_message_tasks() const = 0;
  // The earliest script timer, if any.
  [[nodiscard]] virtual std::optional<std::chrono::steady_clock::time_point> next_wakeup_deadline() const = 0;
  // The node id of the focused text control, if one has focus.
  [[nodiscard]] virtual std::optional<uint32_t> focused_text_control_id() const = 0;
  virtual void set_page_visibility(bool visible) = 0;
  virtual void set_viewport(double width, double height) = 0;
  // The window's scale factor; a runtime without scripts ignores it.
  virtual void set_device_pixel_ratio(double /*ratio*/) {}
  // The window laid the page out again (new fonts): the page's next layout read reads the new layout.
  virtual void layout_changed() {}
  // Fires pagehide and the page's clean-up; acts at most once.
  virtual void dispatch_pagehide() = 0;
  // The page is left for good: page hide, then the release of everything the runtime holds (its storage written
  // back). The runtime is dropped afterwards.
  virtual void retire() { dispatch_pagehide(); }
  // The URL of the document the runtime runs.
  [[nodiscard]] virtual std::string document_url() const { return {}; }
  // Offers one of the document's web fonts to the page's canvas text; a runtime without canvases ignores it.
  virtual void admit_canvas_web_font(const std::string& /*family*/, const std::vector<std::uint8_t>& /*data*/,
                                     std::uint16_t /*weight*/, FontStyle /*style*/) {}
  // Hands the answer of one of the page's HTTP fetches to the script callback waiting under its request id.
  virtual void deliver_http_callback(const net::FetchBridgeResponse& /*response*/) {}
  // The ids of the inline-frame elements of the page's document, depth first in document order.
  [[nodiscard]] virtual std::vector<uint32_t> inline_frame_ids() const = 0;
  // Takes the location changes and reloads the page's scripts asked for, in order.
  [[nodiscard]] virtual std::vector<js::NavigationRequest> take_navigation_requests() { return {}; }
  // A navigation the window refused: the page's location and history are as they were before the request.
  virtual void undo_refused_navigation(const js::NavigationRequest& /*request*/) {}
  // The page's layout-read record (its flush hook, the scrolls its scripts queued); none without a DOM.
  [[nodiscard]] virtual base::SharedCell<js::LayoutReadState>* layout_read_cell() { return nullptr; }
  // The page's media host, which painting asks for pictures; none for a page without media.
  [[nodiscard]] virtual std::optional<js::SharedMediaHost> page_media_host() const { return std::nullopt; }
  // The hit geometry of the frame just rendered, for the page's `elementFromPoint` family; a runtime without
  // scripts ignores it.
  virtual void publish_pointer_geometry(PointerGeometry /*geometry*/) {}
};

class PageAnimations;
class PageInput;
struct LayoutFlushShared;
struct LayoutFlushView;
class DocumentScrollingArea;

// The runtime of one inline frame.
struct FrameRuntime {
  uint32_t frame_id = 0;
  // Retired: its iframe went away or navigated; every walk passes it over.
  bool gone = false;
  std::unique_ptr<PageRuntimeDriver> runtime;
  // The frame document's URL (for a srcdoc frame, its base URL).
  std::string url;
  // The iframe's srcdoc when the runtime was made (none: it had none); setting or removing it navigates the frame.
  std::optional<std::string> srcdoc;
  // The security context decided for the frame: its origin key and what it may do.
  std::string origin_text;
  bool sandboxed = false;
  bool scripts_allowed = true;
  bool secure_context = false;
  bool webgpu_allowed = false;
  // Its origin equals the embedding page's.
  bool same_origin = false;
  // The origin as the frame's scripts and its messages show it: "null" for an opaque one.
  std::string frame_origin = "null";
  // The frame's viewport (its iframe's content box) and its document's scrollable extent, CSS pixels.
  float viewport_width = 0.0f;
  float viewport_height = 0.0f;
  float content_width = 0.0f;
  float content_height = 0.0f;
  // That extent kept across the frame document's commits, which it follows; none before its first measure.
  std::shared_ptr<DocumentScrollingArea> scrolling_area;
  // The frame page's window scroll position.
  float scroll_x = 0.0f;
  float scroll_y = 0.0f;
  // The frame's live document and its input; absent for runtimes made without documents (stand-ins).
  std::optional<SharedDocuments> documents;
  std::shared_ptr<PageInput> input;
  // The CSS transitions and animations of the frame's document, moved by the window's one frame clock; their
  // events go to the frame's own runtime. None for a frame without documents.
  std::shared_ptr<PageAnimations> animations;
  // Where its scripts' layout reads lay the frame document out (the frame's viewport and scroll, kept up to date
  // by the runner), and what those flushes did; none for a runtime without layout reads.
  std::shared_ptr<LayoutFlushView> layout_view;
  std::shared_ptr<LayoutFlushShared> layout_flush;
  // The frame document's own fonts: a scope over the shell's, where its web fonts are registered (neither the
  // embedding page's web fonts nor the frame's reach the other), and the faces its document asked for.
  std::shared_ptr<zog::draw::TextProvider> fonts;
  WebFontRequests font_requests;
  // The order in which frames were made: later ones lie above earlier ones. A new number for every runtime, so
  // that the page's scripts can tell a frame's new browsing context from the one it replaced.
  uint64_t registration = 0;
  // How far the frame document's load lifecycle has come, and when the runtime was made: a frame delays its
  // page's load event until its own has fired, for a bounded time.
  DocumentReadiness readiness = DocumentReadiness::Loading;
  std::chrono::steady_clock::time_point made_at{};
};

// The lifecycle's step of a turn before its tick, once no staged script waits (HTML, "the end"): a loading
// document becomes "interactive" with readystatechange and DOMContentLoaded queued at the document, an interactive
// one "complete" with readystatechange queued at the document and load at the window, one step a turn, once
// nothing delays the load event (`held`: something of the caller's does, such as the document's frames).
inline void advance_document_readiness(PageRuntimeDriver& runtime, DocumentReadiness& readiness, bool held = false) {
  if (runtime.staged_script_count() > 0) return;
  if (readiness == DocumentReadiness::Loading) {
    runtime.set_document_ready_state("interactive");
    runtime.queue_event("readystatechange", "document");
    runtime.queue_event("DOMContentLoaded", "document");
    readiness = DocumentReadiness::Interactive;
  } else if (readiness == DocumentReadiness::Interactive && !held && !runtime.load_event_delayed()) {
    runtime.set_document_ready_state("complete");
    runtime.queue_event("readystatechange", "document");
    runtime.queue_event("load", "window");
    readiness = DocumentReadiness::Complete;
  }
}

}  // namespace morva::scene
