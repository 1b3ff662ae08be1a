#include "morva-scene/page/runtime/page_runtime_construction.h"

#include <spdlog/logger.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <utility>

#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-js/assets/object_urls.h"
#include "morva-js/dom_shim/canvas/canvas_repaint_hook.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/dom_shim/core/dom_helpers.h"
#include "morva-js/dom_shim/nodes/document_cookies.h"
#include "morva-js/engine/v8/module_loader.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/media/media_policy.h"
#include "morva-js/webgpu/state/canvas_composition.h"
#include "morva-js/webgpu/state/devices.h"
#include "morva-js/host_fns/observers.h"
#include "morva-net/asset_policy.h"
#include "morva-net/wake.h"
#include "morva-scene/loader/app_assets.h"
#include "morva-scene/loader/asset_urls.h"
#include "morva-scene/loader/subresources.h"
#include "morva-scene/page/runtime/construction_scripts.h"
#include "morva-scene/page/runtime/page.h"
#include "morva-scene/page/runtime/frame_access.h"
#include "morva-scene/page/runtime/host_install_hook.h"
#include "morva-scene/page/runtime/pointer_capture.h"
#include "morva-scene/page/runtime/runtime_profile.h"
#include "morva-scene/page/runtime/webgl_layer.h"
#include "morva-scene/page/services/node_registry_seed.h"
#include "morva-scene/page/services/page_media.h"
#include "morva-scene/page/sources/import_maps.h"
#include "morva-scene/page/sources/page_sources.h"
#include "morva-scene/page/transfer/page_clipboard.h"
#include "morva-scene/page/transfer/pointer_geometry.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {

namespace {

spdlog::logger& construction_log() { return base::logger("morva_scene::web_page_runtime::construction"); }

constexpr int kFirstTurns = 5;

std::uint64_t next_runtime_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

base::Result<void> evaluate(js::ScriptEngine& engine, std::string_view name, std::string_view source) {
  MORVA_TRY(js::eval_builtin_script(engine.realm(), name, source));
  return {};
}

// App schemes count as the app's own pages only for a zuno-asset page of the registered app whose path decodes
// (a decoded path never climbs out of the app's root).
bool allows_app_schemes(std::string_view page_url) {
  base::Result<base::Url> url = base::Url::parse(page_url);
  if (!url || url->scheme() != "zuno-asset" || url->hostname() != "app") return false;
  return registered_asset_reader().has_value() && decode_zuno_asset_path(*url).has_value();
}

// ---- The steps ----

base::Result<void> security_origin(ConstructionState& s) {
  if (s.inputs.security_origin) {
    s.origin = *s.inputs.security_origin;
    s.prepared_origin = true;
  } else {
    s.origin = js::page_security_origin(s.inputs.page_url, allows_app_schemes(s.inputs.page_url));
  }
  if (s.inputs.origin_override && s.origin.local_app_origin && *s.inputs.origin_override != "null") {
    s.origin.origin_text = *s.inputs.origin_override;
  }
  return {};
}

base::Result<void> script_engine(ConstructionState& s) {
  base::Result<js::ScriptEngine> engine = js::create_script_engine(s.origin, s.inputs.engine_options);
  if (!engine) return base::fail("failed to create JS runtime: " + engine.error().one_line());
  s.engine = std::move(*engine);
  return {};
}

base::Result<void> test_report_native(ConstructionState& s) {
  const std::optional<std::string> path = base::env_raw("MORVA_WPT_REPORT");
  if (!path) return {};
  return register_wpt_report_native(s.engine->realm(), *path);
}

base::Result<void> script_policy(ConstructionState& s) {
  if (s.inputs.parsed_html) {
    s.parsed_html = s.inputs.parsed_html;
  } else if (s.inputs.page_html) {
    s.parsed_html = std::make_shared<const web::ParsedHtml>(web::ParsedHtml::parse(*s.inputs.page_html));
  }
  if (s.parsed_html) s.policy = meta_csp_script_policy(s.parsed_html->document());
  if (!s.origin.scripts_allowed) s.policy.policies.push_back(ScriptSrcSources{.none = true});
  return {};
}

base::Result<void> import_maps(ConstructionState& s) {
  if (!s.parsed_html) return {};
  js::ModuleImportMap merged =
      collect_page_import_maps(s.parsed_html->document(), s.inputs.page_url, s.policy, s.inputs.import_map_texts);
  if (!merged.empty()) js::module_config(s.engine->realm()).borrow_mut()->import_map = std::move(merged);
  return {};
}

// The registry holds what the DOM natives cannot read from a live document: a precompiled view's nodes, and the
// page's shell and head elements of its HTML. A live document is read in place, never copied into it.
base::Result<void> node_registry(ConstructionState& s) {
  std::size_t source_nodes = 0;
  if (s.inputs.shared_documents) {
    source_nodes = s.inputs.shared_documents->document.borrow()->nodes.size();
  } else if (s.inputs.scene_document != nullptr) {
    s.registry = registry_from_scene_document(*s.inputs.scene_document);
    source_nodes = s.inputs.scene_document->nodes.size();
  }
  if (s.parsed_html) {
    std::uint64_t counter = 0;
    // A live document answers for its own texts; the registry keeps only the records.
    extract_html_parts(s.registry, s.parsed_html->document(), std::nullopt, counter,
                       !s.inputs.shared_documents.has_value());
    s.script_ids_before = ScriptIdsBefore::from_document(s.parsed_html->document());
  }
  construction_log().debug("built NodeRegistry from ViewDocument node_count={}", source_nodes);
  return {};
}

base::Result<void> mutation_layer(ConstructionState& s) {
  if (!s.inputs.shared_documents) return {};
  const SharedDocuments& documents = *s.inputs.shared_documents;
  s.mutation_layer = base::SharedCell<web::RuntimeMutationLayer>::make(
      documents.document, documents.form_controls, documents.paint, documents.dirty,
      std::make_shared<std::uint64_t>(0));
  return {};
}

base::Result<void> page_url_check(ConstructionState& s) {
  MORVA_TRY(base::Url::parse(s.origin.url.href()));
  return {};
}

// The type a local file is served with, by its extension.
std::string local_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
      {".html", "text/html"}, {".htm", "text/html"}, {".css", "text/css"}, {".js", "text/javascript"},
      {".mjs", "text/javascript"}, {".json", "application/json"}, {".txt", "text/plain"}, {".svg", "image/svg+xml"},
      {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
      {".webp", "image/webp"}, {".wasm", "application/wasm"}, {".mp4", "video/mp4"}, {".mp3", "audio/mpeg"}}};
  const std::string lower = base::ascii_lowercase(path);
  for (const auto& [extension, type] : kTypes) {
    if (lower.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

// The page URL resolver's roots: a file page's app folder, and the registered app's package prefix.
base::Result<void> asset_clients(ConstructionState& s) {
  PageUrlResolver resolver{.base = s.origin.url};
  if (s.origin.url.scheme() == "file") {
    std::optional<std::filesystem::path> root = app_path_override();
    if (!root) {
      if (base::Result<std::string> file = s.origin.url.to_file_path())
        root = std::filesystem::path(*file).parent_path();
    }
    std::error_code error;
    if (root) {
      std::filesystem::path canonical = std::filesystem::canonical(*root, error);
      if (!error) resolver.file_asset_root = std::move(canonical);
    }
  }
  {
    const auto registry = app_asset_registry();
    if (registry->reader) resolver.package_asset_root = registry->reader->prefix;
  }
  s.url_resolver = resolver;

  // The page's own transport for its asset jobs: relative URLs resolve as the page's references do, local
  // resources come from the app's folder, and a finished job wakes the window's event loop.
  auto transport = std::make_shared<net::AssetTransport>(*js::page_asset_transport(s.origin));
  transport->resolve = [resolver](std::string_view reference) { return resolve_page_url(resolver, reference); };
  const base::Url page_url = s.origin.url;
  transport->local_reader = [page_url](const base::Url& url) -> net::LocalResourceAnswer {
    base::Result<std::variant<NotLocal, std::string>> read =
        read_local_resource(page_url, url, net::kAssetByteBudget + 1);
    if (!read) {
      const std::string message = read.error().one_line();
      if (message.find("outside the app's folder") != std::string::npos) return net::OutsideAppRoot{};
      return "NotFoundError: " + message;
    }
    if (std::holds_alternative<NotLocal>(*read)) return net::OutsideAppRoot{};
    return net::LocalResource{std::move(std::get<std::string>(*read)), local_content_type(url.pathname())};
  };
  auto assets = s.engine->assets.borrow_mut();
  js::reset_page_assets(*assets);
  assets->transport = std::move(transport);
  *assets->notifier = [] { net::try_wake_event_loop(); };
  return {};
}

// The runtime's origin keys its storage, read and written; an opaque origin's page (storage denied to it) keeps
// areas no other page reaches.
std::optional<std::string> storage_origin(const ConstructionState& s) {
  if (s.inputs.storage_origin) return s.inputs.storage_origin;
  if (s.origin.origin.opaque && !s.origin.local_app_origin) return std::nullopt;
  return s.origin.origin_text;
}

// The page's DOM-bridge records over its registry, documents and mutation layer, and the shim installed with the
// bridge's natives at their place among its scripts.
base::Result<void> dom_shim(ConstructionState& s) {
  js::DomBridgeOptions options{.registry = std::move(s.registry),
                               .viewport_width = s.inputs.viewport_width,
                               .viewport_height = s.inputs.viewport_height,
                               .page_url = s.inputs.page_url,
                               .document_url = s.inputs.document_url,
                               .origin_override = s.inputs.origin_override.value_or(""),
                               .mutation_layer = s.mutation_layer,
                               .color_scheme = s.inputs.color_scheme};
  // A network page shares the network's cookies; an app's local page keeps a jar of its own.
  if (!s.origin.origin.opaque) {
    options.cookies = js::make_network_cookie_jar(s.origin.url.href());
  } else if (s.origin.local_app_origin) {
    options.cookies = js::make_page_cookie_jar();
  }
  if (s.inputs.shared_documents) {
    options.document = s.inputs.shared_documents->document;
    options.form_controls = s.inputs.shared_documents->form_controls;
  }
  s.bridge = js::make_dom_bridge_records(std::move(options));
  const js::DomBridgeRecords& records = *s.bridge;
  const js::DomBridgeTables& tables = s.inputs.dom_tables;
  const js::DomBridgeRegistration own_bridge = [&records, &tables](js::EngineRealm& realm, const js::DomShimInputs&,
                                                                   const js::DomBridgeStepHook& between) {
    return js::install_dom_bridge(realm, records, tables, between);
  };
  const js::DomShimInputs inputs{.viewport_width = s.inputs.viewport_width,
                                 .viewport_height = s.inputs.viewport_height,
                                 .page_url = s.inputs.page_url,
                                 .document_url = s.inputs.document_url,
                                 .origin_override = s.inputs.origin_override.value_or(""),
                                 .storage_origin = storage_origin(s),
                                 .fetch_state = records.page_state};
  base::Result<js::DomShimHandles> installed =
      js::install_dom_shim(s.engine->realm(), inputs, s.inputs.dom_bridge ? s.inputs.dom_bridge : own_bridge);
  if (!installed) return base::fail("failed to install DOM shim: " + installed.error().one_line());
  s.dom_shim = *installed;
  // Canvas drawing reads decoded images from the page's assets, and canvas jobs read canvases back.
  js::attach_canvas_asset_host(s.dom_shim.canvas_realm, s.engine->assets);
  // The canvas natives find canvas elements in the live document and tell the page which canvases to repaint.
  if (s.inputs.shared_documents) {
    auto canvas = s.dom_shim.canvas_realm.borrow_mut();
    js::attach_canvas_document(*canvas, s.inputs.shared_documents->document);
    js::attach_canvas_change_hook(*canvas, js::canvas_repaint_hook(s.inputs.shared_documents->dirty,
                                                                   [] { net::try_wake_event_loop(); }));
  }
  return {};
}

// The page's WebSockets: the host and its natives, then the `WebSocket` class. The handshake's Origin is the
// page's tuple origin, none for an opaque one.
base::Result<void> web_socket_host(ConstructionState& s) {
  const std::string origin = s.origin.origin.opaque ? std::string() : s.origin.origin.serialize();
  WebSocketHostHandle host = WebSocketHostHandle::make(s.inputs.page_url, origin);
  MORVA_TRY(install_web_socket_host(s.engine->realm(), host));
  s.web_sockets = std::move(host);
  return {};
}

base::Result<void> frame_access_host(ConstructionState& s) {
  s.frame_access.borrow_mut()->embedder_origin = s.origin.origin.serialize();
  base::Result<void> installed = install_iframe_access(s.engine->realm(), s.frame_access);
  if (!installed) return base::fail("failed to install iframe access host: " + installed.error().one_line());
  return {};
}

base::Result<void> pointer_geometry_host(ConstructionState& s) {
  base::Result<void> installed = install_pointer_geometry(s.engine->realm(), s.pointer_geometry);
  if (!installed) return base::fail("failed to install pointer geometry host: " + installed.error().one_line());
  return {};
}

base::Result<void> opaque_storage(ConstructionState& s) {
  if (!s.origin.origin.opaque || s.origin.local_app_origin || s.inputs.storage_origin) return {};
  return evaluate(*s.engine, "morva:storage-denial", kStorageDenialScript);
}

// The page's 3D start: the Babylon profile when its HTML selects it (whatever the origin may run), else the WebGL
// layer for a page that may run scripts.
base::Result<void> runtime_profile_and_webgl(ConstructionState& s) {
  const RuntimeProfileResult profile = babylon_runtime_profile(s.parsed_html.get());
  if (const std::string* message = std::get_if<std::string>(&profile)) return base::fail(*message);
  if (std::get<RuntimeProfile>(profile) == RuntimeProfile::BabylonWebgpu) {
    return install_babylon_runtime_profile(*s.engine, s.dom_shim.canvas_realm);
  }
  if (!s.origin.scripts_allowed) return {};
  return install_webgl_layer(*s.engine, s.origin);
}

// The shim's own state: a precompiled view's computed styles, and the page's style sheets for its cascade. The
// script policy stays with the runtime, whose tick is its only reader.
base::Result<void> shim_state(ConstructionState& s) {
  auto page = s.bridge->page_state.borrow_mut();
  if (!s.inputs.shared_documents && s.inputs.scene_document != nullptr) {
    seed_scene_computed_styles(*page, *s.inputs.scene_document);
  }
  for (const std::string& text : s.inputs.stylesheet_texts) js::add_shim_stylesheet(*page, text);
  if (!page->shim_rules.empty()) {
    base::progress("web-rendering", "Injected " + std::to_string(s.inputs.stylesheet_texts.size()) +
                   " external stylesheet(s) (" + std::to_string(page->shim_rules.size()) + " CSS rules)");
  }
  return {};
}

// The runtime adopts the page's input: the bridge's natives share its focus record, and the default actions
// change the document through the runtime's mutation layer, so that observers and the commit see their writes.
void adopt_page_input(WebPageRuntime& runtime) {
  PageInput& input = *runtime.input;
  if (runtime.dom_bridge) runtime.dom_bridge->page_state.borrow_mut()->focus = input.focus;
  if (runtime.mutation_layer) input.mutations = runtime.mutation_layer;
  attach_runtime_pointer_input(runtime);
}

// A WebGPU canvas whose picture may have changed asks for a frame the way a 2D canvas does, through the canvas
// realm's change hook by the canvas's element; nothing runs script, since the page's WebGPU host is borrowed while
// it tells. The canvas GPU work of the page's 2D canvases is admitted on the host's budget account once the page
// has GPU access; before that it goes ahead unmetered.
void attach_page_webgpu_canvases(WebPageRuntime& runtime) {
  runtime.engine.webgpu.borrow_mut()->canvas_changed = [realm = runtime.dom_shim.canvas_realm.downgrade()](
                                                           const std::string& canvas) {
    const std::optional<js::CanvasRealmHandle> held = realm.upgrade();
    if (!held || held->is_borrowed()) return;
    const auto borrowed = held->borrow();
    const js::CanvasRealmState* state = js::canvas_state(*borrowed);
    if (state == nullptr) return;
    for (const auto& [node, entry] : state->entries) {
      if (std::to_string(entry.canvas_id) == canvas) return state->changed(node);
    }
  };
  runtime.holds.webgpu_visibility_changed = [host = runtime.engine.webgpu] {
    if (!host.is_borrowed()) js::notify_all_canvases(*host.borrow_mut());
  };
  runtime.canvas_gpu.admit = [host = runtime.engine.webgpu](
                                 const CanvasGpuWork& work) -> std::expected<CanvasGpuLease, std::string> {
    const auto borrowed = host.borrow();
    const gpu::LogicalDevice* device = borrowed->logical_device.get();
    if (device == nullptr) return CanvasGpuLease();
    const gpu::GpuBudgetCounters request = gpu::GpuBudgetCounters{}
                                               .with(gpu::BudgetCounter::Objects, work.objects)
                                               .with(gpu::BudgetCounter::Pipelines, work.pipelines)
                                               .with(gpu::BudgetCounter::Shaders, work.shaders)
                                               .with(gpu::BudgetCounter::Textures, work.textures)
                                               .with(gpu::BudgetCounter::Buffers, work.buffers)
                                               .with(gpu::BudgetCounter::Commands, work.commands)
                                               .with(gpu::BudgetCounter::Submissions, work.submissions)
                                               .with(gpu::BudgetCounter::ShaderWork, work.shader_work)
                                               .with(gpu::BudgetCounter::GpuMemory, work.gpu_memory);
    std::expected<gpu::GpuBudgetLease, std::string> lease =
        gpu::admit_account(device->account(), device->instance(), request);
    if (!lease) return std::unexpected(std::move(lease.error()));
    return CanvasGpuLease(*std::move(lease));
  };
}

base::Result<void> assembly(ConstructionState& s) {
  auto runtime = std::make_unique<WebPageRuntime>(std::move(*s.engine), next_runtime_id(), s.origin);
  s.engine.reset();
  runtime->page_url = s.inputs.page_url;
  runtime->top_level = !s.inputs.inline_frame;
  runtime->storage_origin = storage_origin(s);
  runtime->script_ids_before = std::move(s.script_ids_before);
  runtime->script_policy = s.policy;
  runtime->dom_shim = s.dom_shim;
  runtime->dom_bridge = s.bridge;
  runtime->web_sockets = std::move(s.web_sockets);
  runtime->frame_access = s.frame_access;
  runtime->pointer_geometry = s.pointer_geometry;
  runtime->documents = s.inputs.shared_documents;
  if (s.bridge) runtime->listeners = s.bridge->listeners;
  runtime->input = s.inputs.page_input;
  if (!runtime->input && s.inputs.shared_documents) {
    // Without a window the page's input is the runtime's own; its links and forms resolve against the page.
    runtime->input = std::make_shared<PageInput>(s.inputs.shared_documents);
    runtime->input->navigation.url = s.inputs.page_url;
  }
  runtime->mutation_layer = std::move(s.mutation_layer);
  if (runtime->input) adopt_page_input(*runtime);
  runtime->url_resolver = std::move(s.url_resolver);
  runtime->viewport_width = s.inputs.viewport_width;
  runtime->viewport_height = s.inputs.viewport_height;
  // At page hide the page's GPU objects, devices and budget owner go; its WebGPU answers null from then on.
  runtime->holds.reset_webgpu = [host = runtime->engine.webgpu] { js::teardown_webgpu(*host.borrow_mut()); };
  attach_page_webgpu_canvases(*runtime);
  s.runtime = std::move(runtime);
  return {};
}

// The system clipboard's natives. Reads follow the page's input (its gestures and the window's focus); a page
// without input, or an inline frame, never reads.
base::Result<void> clipboard_host(ConstructionState& s) {
  std::weak_ptr<PageInput> input = s.inputs.page_input;
  const bool top_level = !s.inputs.inline_frame;
  base::Result<void> installed =
      install_clipboard_natives(s.page_engine().realm(), zog::text::system_clipboard(), [input, top_level] {
        const std::shared_ptr<PageInput> page = input.lock();
        return page && clipboard_read_allowed(*page, top_level, page->steady_clock());
      });
  if (!installed) construction_log().error("clipboard natives installation failed error={}", installed.error().one_line());
  return {};
}

base::Result<void> compatibility_shim(ConstructionState& s) {
  if (base::Result<void> ran = evaluate(s.page_engine(), "morva:browser-compatibility", kBrowserCompatibilityScript);
      !ran) {
    construction_log().error("browser compatibility shim failed error={}", ran.error().one_line());
  }
  if (base::Result<void> ran = evaluate(s.page_engine(), "morva:zuno-menus", kZunoMenusScript); !ran) {
    construction_log().error("native menus script failed error={}", ran.error().one_line());
  }
  return {};
}

// The observers' natives, family by family, now that the compatibility script has defined the observers over
// them. A family that cannot be installed leaves its observers without natives; the page is still built.
base::Result<void> observer_natives(ConstructionState& s) {
  for (js::ObserverFamily family :
       {js::ObserverFamily::Mutation, js::ObserverFamily::Resize, js::ObserverFamily::Intersection}) {
    base::Result<void> installed = js::install_observer_natives(s.page_engine().realm(), family, s.bridge->observers);
    if (!installed) {
      construction_log().error("{} natives installation failed error={}", js::observer_family_name(family),
                               installed.error().one_line());
    }
  }
  return {};
}

base::Result<void> sign_in_drain(ConstructionState& s) {
  return evaluate(s.page_engine(), "morva:sign-in-drain", kSignInDrainScript);
}

// The host API, when the shell installed it; a failed installation fails the page.
base::Result<void> host_api(ConstructionState& s) {
  const HostInstallStep& install = installed_host_install_step();
  if (!install) return {};
  MORVA_TRY_ASSIGN(s.host_result, install(s.page_engine(), s.inputs.page_url));
  return {};
}

base::Result<void> host_results(ConstructionState& s) {
  WebPageRuntime& runtime = *s.runtime;
  runtime.app_file_root = s.host_result.app_file_root;
  if (s.host_result.consented_scopes) {
    runtime.consented_scopes.emplace(s.host_result.consented_scopes->begin(), s.host_result.consented_scopes->end());
  }
  runtime.agent_ui_enabled = s.host_result.agent_ui_enabled;
  if (s.host_result.child_processes) runtime.holds.child_processes = s.host_result.child_processes;
  return {};
}

// The agent host every page gets, before the page's own scripts run, so that they can register their actions.
base::Result<void> agent_host_script(ConstructionState& s) {
  return evaluate(s.page_engine(), "morva:agent-host", kAgentHostScript);
}

// The page's media host with its natives; a page without one (no platform factory, or natives that would not
// install) goes on with the media script's fallbacks.
base::Result<void> media_host(ConstructionState& s) {
  WebPageRuntime& runtime = *s.runtime;
  std::optional<js::MediaOriginPolicy> policy;
  if (s.host_result.granted_capabilities) {
    policy = js::media_origin_policy_from_grants(s.inputs.page_url, *s.host_result.granted_capabilities,
                                                 s.host_result.registry_found);
  }
  runtime.media_host = install_page_media(runtime.engine, s.inputs.page_url, std::move(policy));
  // Canvas drawing reads a video's current picture from the same host.
  if (runtime.media_host) {
    js::attach_canvas_video_frames(*runtime.dom_shim.canvas_realm.borrow_mut(), *runtime.media_host);
  }
  return {};
}

// The images the document was parsed with start loading before any of its scripts runs, after the construction's
// own turns: an image's load event is a later task than the scripts that precede it in the markup, which the
// parser has run by the time it meets the image.
base::Result<void> document_images(ConstructionState& s) {
  return evaluate(s.page_engine(), "document images",
                  "if (globalThis.__morva_dom && __morva_dom.startDocumentImages) __morva_dom.startDocumentImages();");
}

// The event handler content attributes the document was parsed with (`<img onload>`, `<body onload>`, `<input
// oninput>`, `<button onclick>`) become the elements' handlers before any of its scripts runs, as the parser would
// set them (after the construction's own turns: an image's object starts its load when it is made).
base::Result<void> document_handler_attributes(ConstructionState& s) {
  if (!s.inputs.shared_documents) return {};
  base::json::Json found = base::json::Json::array();
  {
    const auto document = s.inputs.shared_documents->document.borrow();
    if (!document->contains(document->root)) return {};
    document->visit_live_subtree(document->root, true, [&](web::NodeId id, const web::ViewNode& node) {
      for (const auto& [name, value] : node.attributes) {
        if (!names_event_handler(name)) continue;
        found.push_back(base::json::Json::array({std::to_string(id), name, value}));
      }
    });
  }
  if (found.empty()) return {};
  const std::string script =
      "(function(list){var D=globalThis.__morva_dom;"
      "if(!D||typeof D.handlerAttributeChanged!=='function'||typeof D.getOrCreateElement!=='function')return;"
      "for(var i=0;i<list.length;i++){var el=D.getOrCreateElement(list[i][0]);"
      "if(el)D.handlerAttributeChanged(el,list[i][1],list[i][2]);}})(" +
      base::json::to_text(found) + ")";
  return evaluate(s.page_engine(), "document handler attributes", script);
}

// Five pump turns, then what the page's scripts left for the first tick: the mutations queued for its commit and the
// nodes they detached.
base::Result<void> first_turns(ConstructionState& s) {
  WebPageRuntime& runtime = *s.runtime;
  for (int turn = 0; turn < kFirstTurns; ++turn) (void)js::pump_step_with_frame(runtime.engine);
  std::size_t mutations = 0;
  std::size_t detached = 0;
  if (runtime.documents) {
    mutations = runtime.documents->dirty.borrow()->pending().size();
    detached = runtime.documents->document.borrow()->detached.size();
  }
  base::progress("web-rendering", "after JS init: " + std::to_string(mutations) + " mutations queued, " +
                 std::to_string(detached) + " detached nodes");
  spdlog::logger& log = base::logger("morva_scene::web_page_runtime::compat_shim");
  if (mutations > 0) {
    log.debug("mutations queued for first tick mutation_count={}", mutations);
  } else {
    log.warn("no mutations after script execution \u2014 React may not have rendered");
  }
  if (detached > 0) log.debug("detached nodes remaining after init detached_count={}", detached);
  return {};
}

}  // namespace

std::vector<ConstructionStep> construction_steps() {
  return {
      {1, "security origin", security_origin},
      {2, "script engine", script_engine},
      {3, "test report native", test_report_native},
      {4, "script policy", script_policy},
      {5, "import maps", import_maps},
      {6, "node registry and preceding ids", node_registry},
      {7, "mutation layer", mutation_layer},
      {8, "page URL check", page_url_check},
      {9, "asset clients", asset_clients},
      {10, "DOM shim", dom_shim},
      {11, "opaque storage", opaque_storage},
      {12, "runtime profile and WebGL", runtime_profile_and_webgl},
      {13, "canvas hooks", {}},
      {14, "clipboard host", clipboard_host},
      {15, "WebSocket host", web_socket_host},
      {16, "frame access host", frame_access_host},
      {17, "pointer geometry host", pointer_geometry_host},
      {18, "shim state: computed styles, style sheets", shim_state},
      {kAssemblyStep, "assembly", assembly},
      {20, "compatibility shim", compatibility_shim},
      {21, "observer natives", observer_natives},
      {22, "host API", host_api},
      {23, "media host", media_host},
      {24, "sign-in drain script", sign_in_drain},
      {25, "host results", host_results},
      {26, "agent host state script", agent_host_script},
      {27, "view package scripts", {}},
      {28, "first turns", first_turns},
      {29, "document handler attributes", document_handler_attributes},
      {30, "document images", document_images},
      {31, "page host", {}},
      {32, "return", {}},
  };
}

base::Result<std::unique_ptr<WebPageRuntime>> construct_web_page_runtime(const PageRuntimeInputs& inputs) {
  return construct_web_page_runtime(inputs, construction_steps());
}

base::Result<std::unique_ptr<WebPageRuntime>> construct_web_page_runtime(const PageRuntimeInputs& inputs,
                                                                         const std::vector<ConstructionStep>& steps) {
  ConstructionState state{.inputs = inputs};
  for (const ConstructionStep& step : steps) {
    if (!step.run) continue;
    base::Result<void> done = step.run(state);
    if (done) continue;
    if (state.runtime) {
      // An assembled runtime is retired as a live page would be.
      state.runtime->shutdown();
    } else if (state.engine) {
      run_shutdown_hooks(*state.engine);
    }
    return base::fail(done.error());
  }
  if (!state.runtime) base::invariant_failed("page runtime construction ended without assembling the runtime");
  return std::move(state.runtime);
}

}  // namespace morva::scene
