// A newly installed web page's script runtime: whether it gets one at all (scripts, an onclick attribute or an
// interactive element), its construction over the page's documents and input (which gives the elements their
// handler attributes), its first scripts, and a commit of what the parser-blocking scripts changed, so that the
// first frame shows it.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-js/engine/v8/long_script_hook.h"
#include "morva-scene/page/input/autofocus.h"
#include "morva-scene/page/runtime/initial_scripts.h"
#include "morva-scene/page/services/layout_read_flush.h"
#include "morva-scene/page/tick/native_menus.h"
#include "morva-scene/page/sources/package_boot.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/paint/media_frames.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/runtime/commit/document_commit.h"

namespace morva::scene {

namespace {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The content area the page is laid out in, in CSS pixels.
web::ViewportSize content_viewport(const ZoneLayout& zone) {
  return {std::max(zone.viewport.width, 0.0f), std::max(zone.viewport.height, 0.0f)};
}

}  // namespace

void RunnerState::retire_page_runtime() {
  // Page hide for the page, then for its frames, which are dropped; without a runtime only the frames go, so
  // nothing is retired twice.
  close_pages();
  // The iframe fetches asked for by the page before: none of them may hold the next page's load event, and a src
  // that failed there is fetched again when a later page names it. Their answers go with their channel.
  iframe_fetches = IframeFetches();
  if (!page_runtime) return;
  page_runtime->retire();
  page_runtime.reset();
  // The retired page's host is shut down: the pictures it gave go with it.
  media_frames.host.reset();
  prune_media_frame_cache(*media_frames.cache, std::nullopt);
  // Answers still on their way belong to the retired page: its channel goes with it.
  http_callbacks = HttpCallbackChannel();
  file_picks = base::channel<FilePickResult>();
}

void RunnerState::boot_page_runtime(const std::string& url, const PageLoadResult& result) {
  skip_first_tick = false;
  lifecycle_deferred = false;
  retire_page_runtime();
  if (!page || !text_provider_) return;
  const PageRuntimeNeed need = page_runtime_need(*page->document().borrow(), !result.scripts.empty());
  if (need == PageRuntimeNeed::None) return;

  const auto started = Clock::now();
  const web::ViewportSize viewport = content_viewport(zone_layout);
  const SharedDocuments documents{page->document(), page->form_controls(), page->paint(), page->dirty()};
  PageRuntimeInputs inputs;
  inputs.viewport_width = viewport.width;
  inputs.viewport_height = viewport.height;
  inputs.page_url = url;
  inputs.stylesheet_texts = result.stylesheet_texts;
  // The loader's parse serves the runtime too: the markup is neither copied nor parsed again.
  if (result.parsed_html) {
    inputs.parsed_html = result.parsed_html;
  } else if (result.html) {
    inputs.page_html = *result.html;
  }
  inputs.import_map_texts = result.import_maps;
  inputs.shared_documents = documents;
  inputs.page_input = page->input_handle();
  inputs.color_scheme = is_light_theme ? web::ColorScheme::Light : web::ColorScheme::Dark;
  base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
  if (!made) {
    base::write_stderr_line("[web-rendering] Failed to create JS runtime: " + made.error().one_line());
    return;
  }
  WebPageRuntime& runtime = **made;
  runtime.set_page_visibility(visible);
  // Before the page's first script: it reads the window's ratio from the start.
  runtime.set_device_pixel_ratio(sanitized_scale(scale_factor));
  base::progress("web-rendering", fmt::format("web runtime created in {:.2f}s", seconds_since(started)));
  runtime.report_storage_hydration();
  runtime.report_session_storage_restored();
  install_native_menus_host(scene_handler_->native_menu_host(), runtime);
  // The page measures with its own font scope; the runtime keeps a share of it until it is released.
  runtime.font_scope = page_fonts_;
  install_layout_read_flush(runtime);
  runtime.dom_bridge->layout_read.borrow_mut()->computed_style_fill = document_computed_style_fill(documents);
  runtime.dom_bridge->layout_read.borrow_mut()->pseudo_element_node = document_pseudo_element_node(documents);

  const bool scripts_run = need == PageRuntimeNeed::RunScripts;
  if (scripts_run) {
    const auto scripts_started = Clock::now();
    first_frame_drawn_during_scripts = false;
    js::set_long_script_hook([this](std::chrono::milliseconds ran) { draw_first_frame_during_scripts(ran); });
    runtime.script_report = stage_initial_scripts(runtime, result.scripts);
    js::set_long_script_hook({});
    base::progress("web-rendering", fmt::format("page scripts executed in {:.2f}s", seconds_since(scripts_started)));
    if (const std::string failures = script_failure_line(runtime.script_report); !failures.empty()) {
      base::write_stderr_line(failures);
    }
  }
  // After the page's first scripts, its autofocus control takes the focus.
  if (runtime.input) (void)focus_autofocus_element(*runtime.input);

  // What the blocking scripts wrote is committed now: the first frame shows it.
  commit_page_writes();
  base::progress("web-rendering", fmt::format("\u2713 JS initialized \u2014 total {:.2f}s", seconds_since(started)));
  skip_first_tick = scripts_run && runtime.staged_script_count() > 0;
  lifecycle_deferred = scripts_run;
  page_runtime = std::move(*made);
}

void RunnerState::draw_first_frame_during_scripts(std::chrono::milliseconds ran) {
  // Long enough that a page whose scripts merely take a while shows only its finished first frame.
  constexpr std::chrono::milliseconds kHeldUp{500};
  if (ran < kHeldUp || first_frame_drawn_during_scripts || closing || !page) return;
  // Until the GPU is up (or while the window is minimized) there is nothing to draw on: a later check tries again.
  if (!renderer_->ready() || window_->is_minimized()) return;
  // A native lower on the stack may be waiting for the script with the page's tables borrowed: then the next
  // check tries again.
  if (page->document().is_borrowed() || page->paint().is_borrowed() || page->dirty().is_borrowed() ||
      page->form_controls().is_borrowed()) {
    return;
  }
  first_frame_drawn_during_scripts = true;
  base::progress("web-rendering", fmt::format("a blocking script has run {} ms: the first frame is drawn meanwhile",
                                              ran.count()));
  commit_page_writes();
  frame_needed = true;
  frame_source = "long_script";
  handle_redraw();
  frame_source = "redraw_request";
}

void RunnerState::install_layout_read_flush(PageRuntimeDriver& runtime) {
  layout_flush_.reset();
  base::SharedCell<js::LayoutReadState>* layout_read = runtime.layout_read_cell();
  if (layout_read == nullptr) return;
  if (!page || page_text() == nullptr) {
    layout_read->borrow_mut()->layout_flush.reset();
    return;
  }
  const SharedDocuments documents{page->document(), page->form_controls(), page->paint(), page->dirty()};
  const auto measurer = std::make_shared<ProviderTextMeasurer>(*page_text(), sanitized_scale(scale_factor));
  // A script's layout read lays the page out in the content area as it is at the read, not as it was at boot:
  // the window may have been resized or scrolled since. The runtime is the runner's own and goes before it.
  LayoutReadFlush flush(
      documents,
      [this] {
        const SmoothScroll& scroll = content_scroll();
        return LayoutFlushView{content_viewport(zone_layout), std::pair{-scroll.x, -scroll.y}};
      },
      measurer, layout_flush_trace_enabled());
  layout_flush_ = flush.shared();
  js::install_layout_flush(*layout_read->borrow_mut(), std::move(flush));
}

}  // namespace morva::scene
