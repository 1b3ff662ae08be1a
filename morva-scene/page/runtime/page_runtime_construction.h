// The construction of a page's script runtime: the engine for the page's origin and, in a fixed order, everything
// the platform installs into it, ending with the page's first turns. It runs on the UI thread and gives either the
// finished runtime or one error text; a failed construction leaves no runtime.
//
// The steps are one ordered table; a step without work holds the place of a part of the page not built yet.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/dom_shim/install/dom_bridge.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/loader/script_policy.h"
#include "morva-scene/page/runtime/web_page_runtime.h"
#include "morva-scene/views/scene_document.h"

namespace morva::scene {

struct PageRuntimeInputs {
  // CSS pixels; negative sizes count as 0.
  double viewport_width = 0;
  double viewport_height = 0;
  std::string page_url;
  // The page's style sheet texts, for the DOM shim's cascade.
  std::vector<std::string> stylesheet_texts;
  // The page's HTML; absent for view packages and headless runs.
  std::optional<std::string> page_html;
  // The page's HTML as the loader parsed it; when given, construction reads it and leaves `page_html` unparsed.
  std::shared_ptr<const web::ParsedHtml> parsed_html;
  // The page's external import maps as the page loader fetched them, by resolved URL.
  std::map<std::string, std::string> import_map_texts;
  std::optional<SharedDocuments> shared_documents;
  // The page's input, shared with the window; one over the shared documents is made when absent.
  std::shared_ptr<PageInput> page_input;
  // The runner's precompiled-view document, for a page without shared documents; read during construction only.
  const SceneDocument* scene_document = nullptr;
  // The URL the DOM shim shows scripts; the page URL when absent.
  std::optional<std::string> document_url;
  // Replaces the origin text of a local app page (an override of "null" is ignored).
  std::optional<std::string> origin_override;
  // A prepared origin (inline frames); computed from the page URL when absent.
  std::optional<js::PageSecurityOrigin> security_origin;
  // The key the page's storage is kept under in place of its origin's (an app's views, whose own origin is
  // opaque, keep their app's): storage then works, and lasts, as on a page of that origin.
  std::optional<std::string> storage_origin;
  // The runtime of an inline frame: it never takes what is meant for the window's page (the broker's hand-over).
  bool inline_frame = false;
  // The runner's theme, which the page's `prefers-color-scheme` queries answer to.
  web::ColorScheme color_scheme = web::ColorScheme::Light;
  // Registers natives of the caller's in place of the DOM bridge's over the page's records (tests give natives
  // written in script); the page's own bridge, with the bodies of `dom_tables`, when empty.
  js::DomBridgeRegistration dom_bridge;
  js::DomBridgeTables dom_tables;
  js::EngineOptions engine_options;
};

// What construction carries from step to step: the parts live here separately until the runtime is assembled,
// then in the runtime.
struct ConstructionState {
  const PageRuntimeInputs& inputs;
  js::PageSecurityOrigin origin;
  bool prepared_origin = false;
  std::optional<js::ScriptEngine> engine;
  // The page HTML parsed once, for the steps that read its elements.
  std::shared_ptr<const web::ParsedHtml> parsed_html;
  ScriptSrcPolicy policy;
  ScriptIdsBefore script_ids_before;
  // The nodes the DOM natives find outside the live document; moved into the bridge's records by the DOM shim step.
  js::NodeRegistry registry;
  std::optional<base::SharedCell<web::RuntimeMutationLayer>> mutation_layer;
  std::optional<PageUrlResolver> url_resolver;
  std::optional<js::DomBridgeRecords> bridge;
  std::optional<WebSocketHostHandle> web_sockets;
  FrameAccessRegistry frame_access{FrameAccessSource{}};
  PointerGeometryCell pointer_geometry{std::nullopt};
  js::DomShimHandles dom_shim;
  HostInstallResult host_result;
  std::unique_ptr<WebPageRuntime> runtime;

  // The engine: the separate one until assembly, the runtime's after it.
  [[nodiscard]] js::ScriptEngine& page_engine() { return runtime ? runtime->engine : *engine; }
};

struct ConstructionStep {
  int number = 0;
  std::string_view name;
  std::function<base::Result<void>(ConstructionState&)> run;
};

// The 32 steps, in order. The runtime is assembled at `kAssemblyStep`; a step that fails after it shuts the assembled
// runtime down before construction gives up.
[[nodiscard]] std::vector<ConstructionStep> construction_steps();
inline constexpr int kAssemblyStep = 19;

[[nodiscard]] base::Result<std::unique_ptr<WebPageRuntime>> construct_web_page_runtime(const PageRuntimeInputs& inputs);
// The same over a table of steps of the caller's.
[[nodiscard]] base::Result<std::unique_ptr<WebPageRuntime>> construct_web_page_runtime(
    const PageRuntimeInputs& inputs, const std::vector<ConstructionStep>& steps);

}  // namespace morva::scene
