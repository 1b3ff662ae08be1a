// The app's page served to agents without a window: built as a window builds it, but at a fixed 1280 x 720 viewport
// and with no frame, and the loop that feeds it lines, writes the answers and lets the page run while no line
// waits. The shell's `mcp-stdio` and `mcp-socket` modes run both on the main thread, which owns the runtime.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-mcp/line_reader.h"
#include "morva-scene/page/agent/headless_page.h"
#include "morva-scene/page/tick/http_callbacks.h"

namespace morva::mcp {

inline constexpr web::ViewportSize kHeadlessViewport{1280.0f, 720.0f};
// The longest the loop waits for a line before it runs a turn of the page, and the turns after the scripts ran.
inline constexpr std::chrono::milliseconds kLineWait{16};
inline constexpr int kStartupTurns = 8;

// The page with the fetches its turns started.
struct HeadlessRuntime {
  scene::HeadlessPage page;
  scene::PageFetches fetches;
  // DOMContentLoaded in the first turn, load in the second, as in a window.
  scene::DocumentReadiness readiness = scene::DocumentReadiness::Loading;

  [[nodiscard]] scene::WebPageRuntime& runtime() { return *page.runtime; }
};

// The page of an app path (a folder means its "index.html") built, its scripts run all at once and eight turns
// after them. Fails with the text the shell prefixes with its mode ("cannot resolve {path}: …", "{failed} of
// {total} page scripts failed: {first}", …). `steps` replaces the platform's construction steps (tests).
[[nodiscard]] base::Result<HeadlessRuntime> build_headless_page_runtime(
    const std::string& app_path, std::vector<scene::ConstructionStep> steps = {});

// One turn of the page: the answers its fetches got delivered, deferred tasks promoted, one tick whose fetches
// start; the tick's other outputs are dropped, as are those the agents' tools left (nothing headless acts on them).
void run_headless_turn(HeadlessRuntime& headless);

// Writes one line and its "\n" (and flushes, for standard output).
using LineWriter = std::function<base::Result<void>(std::string_view line)>;

// The serving loop of both modes until the queue's readers are done (lines still queued are served first): a line
// is answered, no line within 16 ms runs a turn, and after each the tool-list change is announced. Registrations
// made before the loop starts are not announced. A write error ends it with that error.
[[nodiscard]] base::Result<void> serve_mcp_lines(HeadlessRuntime& headless, LineQueue& lines, const LineWriter& write);

}  // namespace morva::mcp
