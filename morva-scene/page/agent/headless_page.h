// A page built without a window, as morva-runpage and the agents' headless server build it: loaded through the
// page loader, its document built, styled and laid out at the given viewport, its script runtime constructed over
// the shared documents as a window constructs it, and the layout-read flush of a window installed, so that
// scripts and the UI tools read current geometry. The page's scripts are left to the caller to run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-web/layout/text_measurer.h"
#include "morva-web/runtime/commit/document_pipeline.h"

namespace morva::scene {

struct HeadlessPageOptions {
  web::ViewportSize viewport{1280.0f, 720.0f};
  std::shared_ptr<const web::TextMeasurer> measurer;
  js::EngineOptions engine_options;
  // The construction steps; the platform's own when empty.
  std::vector<ConstructionStep> steps;
};

struct HeadlessPage {
  SharedDocuments documents;
  std::unique_ptr<WebPageRuntime> runtime;
  // The page's scripts as the loader extracted them, not run yet.
  std::vector<PageScript> scripts;
};

// Loads and builds the page at `url` (http(s) or file): "cannot load {url}", or the construction's failure.
[[nodiscard]] base::Result<HeadlessPage> build_headless_page(const std::string& url,
                                                             const HeadlessPageOptions& options);

}  // namespace morva::scene
