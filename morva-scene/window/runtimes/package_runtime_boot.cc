// A precompiled view package installed in the window gets a script runtime when it carries script: a JavaScript
// logic module, or an inline click handler in its view. The runtime is built over the view's nodes (the window has
// no live web document then), keeps its storage under its origin, runs the package's first scripts and installs
// the view's inline handlers; it is the window's top-level runtime.
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-scene/page/tick/inline_click_handlers.h"
#include "morva-scene/page/tick/native_menus.h"
#include "morva-scene/page/sources/package_boot.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/navigation/navigation_request.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/window/runner/runner_state.h"

namespace morva::scene {

namespace {

using base::write_stderr_line;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

void RunnerState::boot_package_runtime(const std::string& url) {
  // The navigation is recorded, and what was pending for it is done.
  request_shell_navigation_classified(url);
  clear_pending_shell_navigation();
  skip_first_tick = false;
  lifecycle_deferred = false;
  if (!shown_view) return;
  const LoadedView& loaded = shown_view->loaded;
  const ir::IrPackage& package = loaded.package;
  const auto view = package.view_documents.find(loaded.view_key);
  if (view == package.view_documents.end()) return;
  if (const std::string hydrated = hydrated_view_line(view->second); !hydrated.empty()) {
    base::progress_line("ir", hydrated);
  }

  const PackageScripts detected = detect_package_scripts(package, view->second.nodes);
  base::progress_line("web-rendering", package_scripts_line(package, detected));
  if (detected.any()) {
    const auto started = Clock::now();
    const SceneDocument scene = scene_document_of_view(view->second);
    PageRuntimeInputs inputs;
    inputs.viewport_width = std::max(zone_layout.viewport.width, 0.0f);
    inputs.viewport_height = std::max(zone_layout.viewport.height, 0.0f);
    inputs.page_url = url;
    // A view served at ir://, morva:// or a plain path has an opaque origin, which keeps no storage: the view
    // keeps the app's. (File and app-asset pages are the app's own pages and keep theirs.)
    const js::PageSecurityOrigin own = js::page_security_origin(std::string_view(url), false);
    if (own.origin.opaque && !own.local_app_origin && own.url.scheme() != "zuno-asset") {
      inputs.storage_origin = view_storage_origin(app, package.root);
    }
    inputs.scene_document = &scene;
    inputs.color_scheme = is_light_theme ? web::ColorScheme::Light : web::ColorScheme::Dark;
    base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
    if (!made) {
      write_stderr_line("[web-rendering] Failed to create JS runtime: " + made.error().one_line());
    } else {
      WebPageRuntime& runtime = **made;
      runtime.set_page_visibility(visible);
      runtime.set_device_pixel_ratio(sanitized_scale(scale_factor));
      base::progress("web-rendering", fmt::format("JS runtime created in {:.2f}s", seconds_since(started)));
      // The stored rows are read under the runtime's origin, the key the release writes them back under.
      runtime.report_storage_hydration();
      install_native_menus_host(scene_handler_->native_menu_host(), runtime);
      const auto scripts_started = Clock::now();
      runtime.script_report = stage_initial_scripts(runtime, package_page_scripts(package));
      base::progress("web-rendering", fmt::format("page scripts executed in {:.2f}s", seconds_since(scripts_started)));
      if (const std::string failures = script_failure_line(runtime.script_report); !failures.empty()) {
        write_stderr_line(failures);
      }
      install_inline_onclick_handlers(runtime, view->second.nodes);
      base::progress("web-rendering",
                     fmt::format("\u2713 JS initialized \u2014 total {:.2f}s", seconds_since(started)));
      skip_first_tick = runtime.staged_script_count() > 0;
      lifecycle_deferred = true;
      awaiting_first_visible_frame = true;
      page_runtime = std::move(*made);
    }
  }
  base::progress("web-rendering", "\u2713 Background load complete: " + url);
  sync_shell_state();
  request_frame();
}

}  // namespace morva::scene
