// What the runner drives of a page's script runtime and of the page loader. The runner sees both only through
// these interfaces; the script engine and the network loader implement them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/channel.h"
#include "morva-scene/ir_renderer/runner/web_loader/page_loader.h"

namespace morva::scene {

// One console entry of a page: the message and its level (0 log, 1 info, 2 warn, 3 error).
struct ConsoleEntry {
  std::string message;
  uint8_t level = 0;
};

// One record a tick produced; the runner acts on the kinds it knows and logs the others.
struct TickMutation {
  std::string kind;  // "IrDiff", "HttpFetch", ...
  std::string label;
  std::string detail;
};

// The script runtime of one page (the top-level page or an inline frame).
class WebPageRuntime {
 public:
  virtual ~WebPageRuntime() = default;
  // Post-parse scripts staged at boot and not yet run.
  [[nodiscard]] virtual size_t staged_script_count() const = 0;
  // The end-of-turn step before a tick.
  virtual void promote_deferred_tasks() = 0;
  // One tick: scripts, queued events, timers, microtasks; the records it produced.
  virtual std::vector<TickMutation> tick() = 0;
  // "loading", "interactive" or "complete".
  virtual void set_document_ready_state(const std::string& state) = 0;
  // Queues a DOM event on the page's event queue; `target` is "document" or "window".
  virtual void queue_event(const std::string& type, const std::string& target) = 0;
  [[nodiscard]] virtual std::vector<ConsoleEntry> take_console() = 0;
  [[nodiscard]] virtual bool has_deferred_message_tasks() const = 0;
  // The earliest script timer, if any.
  [[nodiscard]] virtual std::optional<std::chrono::steady_clock::time_point> next_wakeup_deadline() const = 0;
  // The node id of the focused text control, if one has focus.
  [[nodiscard]] virtual std::optional<uint32_t> focused_text_control_id() const = 0;
  virtual void set_page_visibility(bool visible) = 0;
  virtual void set_viewport(double width, double height) = 0;
  // Fires pagehide and the page's clean-up; acts at most once.
  virtual void dispatch_pagehide() = 0;
  // The ids of the inline-frame elements of the page's document, depth first in document order.
  [[nodiscard]] virtual std::vector<uint32_t> inline_frame_ids() const = 0;
};

// The runtime of one inline frame.
struct FrameRuntime {
  uint32_t frame_id = 0;
  bool gone = false;
  std::unique_ptr<WebPageRuntime> runtime;
};

// Starts a page load on a worker that sends its (requested URL, result) message on `results` and then wakes the
// event loop.
using PageLoadSpawner = std::function<void(const std::string& url, base::Sender<PageLoadMessage> results)>;

// Whether the URL is opened as a web page: "about:blank", or a URL with the scheme http, https, file or zuno-asset.
[[nodiscard]] bool is_web_page_url(std::string_view url);

// Loads the page with the page loader (about:blank, files, the HTML cache or HTTP, with the page's style sheets,
// scripts and font rules) on a detached worker.
void spawn_page_load(const std::string& url, base::Sender<PageLoadMessage> results);

}  // namespace morva::scene
