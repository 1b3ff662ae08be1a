/*
 * Runs a page without a window and serves its MCP server from a queue of lines. Building resolves
 * the file, checks that it can be read, constructs the page, runs its scripts and gives it a fixed
 * number of turns, so that the app's actions are registered before the first request. Serving then
 * alternates on one thread between answering a line and, when none arrives in time, running a
 * turn. Both paths pass the page's pending outputs to the same fetches object.
 */
#include "morva-mcp/headless.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>

#include "morva-base/url.h"
#include "morva-base/utf8.h"
#include "morva-mcp/dispatcher.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/text/layout_tool_measurer.h"

namespace morva::mcp {

namespace {

namespace fs = std::filesystem;

// A check ahead of the load: the caller keeps only the error, since the page itself is loaded
// through its URL.
base::Result<std::string> read_page_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::fail(std::error_code(errno, std::generic_category()).message());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return base::fail("read error");
  if (!base::is_valid_utf8(text)) return base::fail("stream did not contain valid UTF-8");
  return text;
}

}  // namespace

base::Result<HeadlessRuntime> build_headless_page_runtime(const std::string& app_path,
                                                          std::vector<scene::ConstructionStep> steps) {
  std::error_code ec;
  fs::path page = app_path;
  // A failure here just leaves the path as it is; canonical, next, needs the path to exist and
  // reports the error.
  if (fs::is_directory(page, ec)) page /= "index.html";
  const fs::path canonical = fs::canonical(page, ec);
  if (ec) return base::fail("cannot resolve " + page.string() + ": " + ec.message());
  if (base::Result<std::string> text = read_page_text(canonical); !text) {
    return base::fail("failed to read " + canonical.string() + ": " + text.error().one_line());
  }
  base::Result<base::Url> url = base::Url::from_file_path(canonical.string());
  if (!url) return base::fail("not an absolute file path: " + canonical.string());

  base::Result<std::unique_ptr<web::TextMeasurer>> measurer = make_text_measurer();
  if (!measurer) return base::fail("failed to load system fonts: " + measurer.error().one_line());
  base::Result<scene::HeadlessPage> built = scene::build_headless_page(
      url->href(), {.viewport = kHeadlessViewport,
                    .measurer = std::shared_ptr<const web::TextMeasurer>(std::move(*measurer)),
                    .steps = std::move(steps)});
  if (!built) return base::fail("web runtime failed to construct: " + built.error().one_line());
  HeadlessRuntime headless{.page = std::move(*built)};
  scene::WebPageRuntime& runtime = headless.runtime();

  // No first paint to wait for: every script runs now.
  runtime.script_report = runtime.run_page_scripts(headless.page.scripts);
  const scene::PageScriptRunReport& report = runtime.script_report;
  // One failed script fails the whole build, since the app's actions may be registered by the very
  // script that failed.
  if (report.failed > 0) {
    const std::string first = report.first_error.value_or("page scripts failed without exposing a concrete error message");
    // Shut down here because the page is destroyed when this function returns the error.
    runtime.shutdown();
    return base::fail(std::to_string(report.failed) + " of " + std::to_string(report.total) +
                      " page scripts failed: " + first);
  }
  // The load handlers, and the app's registrations in them, run in these turns.
  for (int turn = 0; turn < kStartupTurns; ++turn) run_headless_turn(headless);
  return headless;
}

// One pass of the page's loop: fetched results go in first, then deferred tasks and document
// readiness, so the tick at the end sees their effects.
void run_headless_turn(HeadlessRuntime& headless) {
  scene::WebPageRuntime& runtime = headless.runtime();
  headless.fetches.deliver(runtime, std::chrono::steady_clock::duration::zero());
  runtime.promote_deferred_tasks();
  scene::advance_document_readiness(runtime, headless.readiness);
  // The exchange leaves the list empty, so no output is handed over twice. What the steps above
  // asked for starts before the tick's own requests.
  headless.fetches.start(std::exchange(runtime.pending_tick_outputs, {}));
  headless.fetches.start(runtime.tick());
}

// Returns success once the queue has ended, and an error when a write fails. The first poll drops
// its line on purpose: it uses up the changes made while the page was built, which a client sees
// in its first tools/list anyway.
base::Result<void> serve_mcp_lines(HeadlessRuntime& headless, LineQueue& lines, const LineWriter& write) {
  scene::WebPageRuntime& runtime = headless.runtime();
  (void)poll_tool_list_revision(runtime);
  while (true) {
    InputLine line;
    // The wait is bounded so that timers and fetches of the page get their turns while the agent
    // is silent.
    const LineQueue::Wait waited = lines.pop_for(kLineWait, line);
    if (waited == LineQueue::Wait::Ended) return {};
    if (waited == LineQueue::Wait::Line) {
      if (std::optional<std::string> answer = answer_input_line(runtime, line)) MORVA_TRY(write(*answer));
      // What the tools' turns asked for: their fetches start, the rest is dropped.
      headless.fetches.start(std::exchange(runtime.pending_tick_outputs, {}));
    } else {
      run_headless_turn(headless);
    }
    // Polled after a line as well as after a turn, since either can change the registered actions.
    // A call's answer is written before the notification of a change it caused.
    if (std::optional<std::string> notification = poll_tool_list_revision(runtime)) MORVA_TRY(write(*notification));
  }
}

}  // namespace morva::mcp
