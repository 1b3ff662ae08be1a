// A newly installed web page's script runtime: whether it gets one at all (scripts, an onclick attribute or an
// interactive element), its construction over the page's documents and input, its first scripts, its inline click
// handlers, and a commit of what the parser-blocking scripts changed, so that the first frame shows it.
#include <fmt/format.h>

#include <memory>

#include "morva-base/log.h"
#include "morva-scene/page/initial_scripts.h"
#include "morva-scene/page/layout_read_flush.h"
#include "morva-scene/page/page_runtime_construction.h"
#include "morva-scene/page/web_page_runtime.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/window/runner_state.h"
#include "morva-web/runtime/commit/document_commit.h"

namespace morva::scene {

namespace {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// An onclick attribute counts as a script and outranks interactive tags: a lone link gives
// WithoutScripts, a paragraph with onclick gives RunScripts, plain text gives None.
PageRuntimeNeed page_runtime_need(const web::ViewDocument& document, bool has_scripts) {
  bool onclick = false;
  bool interactive = false;
  if (document.contains(document.root)) {
    document.visit_live_subtree(document.root, true, [&](web::NodeId, const web::ViewNode& node) {
      if (!node.kind.is_element()) return;
      if (node.attributes.find("onclick") != nullptr) onclick = true;
      using T = web::TagKind;
      const T tag = node.tag.kind();
      if (tag == T::A || tag == T::Button || tag == T::Iframe || tag == T::Input || tag == T::Select ||
          tag == T::Textarea) {
        interactive = true;
      }
    });
  }
  if (onclick || has_scripts) return PageRuntimeNeed::RunScripts;
  return interactive ? PageRuntimeNeed::WithoutScripts : PageRuntimeNeed::None;
}

void RunnerState::retire_page_runtime() {
  if (!page_runtime) return;
  // Handlers for pagehide need a living runtime, so the event goes out before it is destroyed.
  page_runtime->dispatch_pagehide();
  page_runtime.reset();
}

void RunnerState::boot_page_runtime(const std::string& url, const PageLoadResult& result) {
  // Both flags are cleared and the old runtime retired before any early return, so a page that
  // gets no runtime inherits nothing from the last one.
  skip_first_tick = false;
  lifecycle_deferred = false;
  retire_page_runtime();
  if (!page || !text_provider_) return;
  const PageRuntimeNeed need = page_runtime_need(*page->document().borrow(), !result.scripts.empty());
  if (need == PageRuntimeNeed::None) return;

  const auto started = Clock::now();
  const web::ViewportSize viewport{std::max(zone_layout.viewport.width, 0.0f),
                                   std::max(zone_layout.viewport.height, 0.0f)};
  // These are the page's own handles, the same ones commit_page_writes() passes to
  // document_commit(), so script writes and the commit meet on one document.
  const SharedDocuments documents{page->document(), page->form_controls(), page->paint(), page->dirty()};
  PageRuntimeInputs inputs;
  inputs.viewport_width = viewport.width;
  inputs.viewport_height = viewport.height;
  inputs.page_url = url;
  inputs.stylesheet_texts = result.stylesheet_texts;
  if (result.html) inputs.page_html = *result.html;
  inputs.import_map_texts = result.import_maps;
  inputs.shared_documents = documents;
  inputs.page_input = page->input_handle();
  base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
  // A failed construction leaves page_runtime null after the retirement above, and the page stays
  // up without scripts.
  if (!made) {
    base::write_stderr_line("[web-rendering] Failed to create JS runtime: " + made.error().one_line());
    return;
  }
  // The reference outlives the move at the end, since moving a unique_ptr leaves the object where
  // it is.
  WebPageRuntime& runtime = **made;
  runtime.set_page_visibility(visible);
  base::write_stderr_line(fmt::format("[web-rendering] web runtime created in {:.2f}s", seconds_since(started)));
  const auto measurer = std::make_shared<ProviderTextMeasurer>(*text_provider_, sanitized_scale(scale_factor));
  // Installed before the first scripts run, so that a layout read in them finds the flush in
  // place. The measurer is shared because the flush can run after this function has returned.
  js::install_layout_flush(*runtime.dom_bridge->layout_read.borrow_mut(),
                           document_layout_flush(documents, viewport, measurer));

  const bool scripts_run = need == PageRuntimeNeed::RunScripts;
  if (scripts_run) {
    const auto scripts_started = Clock::now();
    runtime.script_report = stage_initial_scripts(runtime, result.scripts);
    base::write_stderr_line(
        fmt::format("[web-rendering] page scripts executed in {:.2f}s", seconds_since(scripts_started)));
    const PageScriptRunReport& report = runtime.script_report;
    // Script failures are reported but do not stop the boot: the click handlers, the commit and
    // the flags below still follow.
    if (report.failed > 0 || report.timed_out) {
      base::write_stderr_line(fmt::format(
          "[web-rendering] continuing after page script failures: failed={} timed_out={} first_error={}",
          report.failed, report.timed_out,
          report.first_error.value_or("page scripts failed without exposing a concrete error message")));
    }
  }
  // The onclick attributes of the document's elements, keyed by node id.
  std::vector<std::pair<std::string, std::string>> handlers;
  {
    // Collected after the first scripts, so attributes they set are seen. The texts are copied and
    // the borrow ends with this block, so compile_onclick_handler() runs with none held here.
    const auto document = page->document().borrow();
    if (document->contains(document->root)) {
      document->visit_live_subtree(document->root, true, [&](web::NodeId id, const web::ViewNode& node) {
        if (const std::string* source = node.attributes.find("onclick")) handlers.emplace_back(std::to_string(id), *source);
      });
    }
  }
  for (const auto& [key, source] : handlers) runtime.compile_onclick_handler(key, source);

  // What the blocking scripts wrote is committed now: the first frame shows it.
  commit_page_writes();
  base::write_stderr_line(fmt::format("[web-rendering] \u2713 JS initialized \u2014 total {:.2f}s", seconds_since(started)));
  // True when scripts ran and, say, 2 are still staged; false with 0 staged or on a page without
  // scripts.
  skip_first_tick = scripts_run && runtime.staged_script_count() > 0;
  lifecycle_deferred = scripts_run;
  // page_runtime stays null until this line, so other methods do not meet a runtime that is still
  // being set up.
  page_runtime = std::move(*made);
}

bool RunnerState::commit_page_writes() {
  if (!page || !text_provider_) return false;
  const web::ViewportSize viewport{std::max(zone_layout.viewport.width, 0.0f),
                                   std::max(zone_layout.viewport.height, 0.0f)};
  const ProviderTextMeasurer measurer(*text_provider_, sanitized_scale(scale_factor));
  // An empty result counts as no change: the epoch then stays put and no frame is requested.
  const bool changed =
      web::document_commit(page->document(), page->paint(), page->dirty(), viewport, measurer).has_value();
  // Cleared after the commit, which takes the dirty state as input, and cleared even without a
  // change, so the next commit starts with later writes alone.
  page->dirty().borrow_mut()->clear();
  if (changed) {
    ++view_epoch;
    request_frame();
  }
  return changed;
}

}  // namespace morva::scene
