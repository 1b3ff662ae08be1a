/*
 * Derives a page's security record from its URL, builds the script engine from that record and
 * tears the engine down again. The record decides the origin given to asset jobs, the value of
 * isSecureContext and whether WebGPU gets a connection to the device service. create_script_engine
 * returns at the first failing step. It replaces the timer and asset cells before installing the
 * natives that capture them, since those natives would otherwise hold the old cells.
 */
#include "morva-js/engine_runtime/script_engine.h"

#include <atomic>
#include <utility>

#include "morva-js/assets/object_urls.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine_runtime/builtin_scripts.h"
#include "morva-js/engine_runtime/engine_natives.h"
#include "morva-js/webgpu/external_images.h"
#include "morva-js/webgpu/install.h"
#include "morva-gpu-service/logical_device/logical_device.h"

namespace morva::js {

namespace {

std::uint64_t next_realm_id() {
  // Starts at 1, so 0, the default realm_id, names no built engine. Relaxed order is enough: the
  // atomic increment alone makes the ids distinct.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

PageSecurityOrigin page_security_origin(std::optional<std::string_view> url, bool allow_app_schemes) {
  base::Result<base::Url> parsed = url ? base::Url::parse(*url) : base::fail("no page URL");
  // A missing URL takes the same path as one that does not parse, so both give about:blank with an
  // opaque origin.
  if (!parsed) parsed = base::Url::parse("about:blank");
  PageSecurityOrigin security{.url = std::move(*parsed)};
  const std::string& scheme = security.url.scheme();
  security.origin =
      scheme == "http" || scheme == "https" ? security.url.origin() : base::Origin::new_opaque();
  if (scheme == "file" || (allow_app_schemes && (scheme == "zuno-asset" || scheme == "morva"))) {
    security.local_app_origin = true;
    security.secure_context = true;
  } else {
    security.secure_context = base::is_secure_origin(security.url);
  }
  security.origin_text = security.local_app_origin ? security.url.href() : base::origin_key(security.origin);
  security.webgpu_allowed = security.secure_context;
  return security;
}

std::shared_ptr<const net::AssetTransport> page_asset_transport(const PageSecurityOrigin& security) {
  auto transport = std::make_shared<net::AssetTransport>(net::AssetTransport{.page_url = security.url});
  if (security.local_app_origin) {
    // A local app page is presented as non-opaque with its whole URL as the origin text, although
    // security.origin itself is opaque.
    transport->origin = net::AssetOrigin{.opaque = false, .text = security.url.href()};
  } else {
    transport->origin = net::AssetOrigin{.opaque = security.origin.opaque,
                                         .opaque_id = security.origin.opaque_id,
                                         .text = security.origin.opaque ? std::string() : security.origin.serialize()};
  }
  transport->secure = security.secure_context;
  transport->object_urls = lookup_object_url;
  return transport;
}

ScriptEngine::~ScriptEngine() {
  // A moved-from engine has a null realm_ptr and skips this, so the page's assets are reset once.
  // The realm itself goes after the other members, because realm_ptr is declared first and members
  // are destroyed in reverse order.
  if (realm_ptr) {
    // The page's jobs, images and object URLs go with it.
    reset_page_assets(*assets.borrow_mut());
    release_realm_handles(*realm_ptr);
  }
}

namespace {

// The page's share of the process's GPU device: its logical device (an admitted budget owner) and the adapter
// description; neither without a service or when the service admits no more pages.
void connect_gpu_device_service(WebGpuHost& host) {
  std::shared_ptr<gpu::GpuDeviceService> service = gpu::gpu_device_service();
  if (!service) return;
  std::unique_ptr<gpu::LogicalDevice> device = gpu::LogicalDevice::create(service);
  if (!device) return;
  // Reached only with both a service and a device; an early return leaves host as it was.
  host.logical_device = std::move(device);
  host.adapter = service->description();
}

}  // namespace

base::Result<ScriptEngine> create_script_engine(const PageSecurityOrigin& security, const EngineOptions& options) {
  ScriptEngine engine;
  engine.clock = options.clock;
  engine.realm_id = next_realm_id();
  // The realm lives on the heap, so its address stays the same when the engine is moved out to the
  // caller.
  engine.realm_ptr = std::make_unique<EngineRealm>(RealmOptions{.script_budget = options.script_budget,
                                                                .heap_limit_bytes = options.heap_limit_bytes,
                                                                .use_code_cache = options.use_code_cache,
                                                                .base_url = security.url.href()});
  EngineRealm& realm = *engine.realm_ptr;
  // A failing step drops the engine, whose destructor releases the realm's handles first.
  engine.timers = base::SharedCell<TimerQueue>(TimerQueue(options.clock));
  MORVA_TRY(install_timer_natives(realm, engine.timers));
  MORVA_TRY(eval_builtin_script(realm, "morva:browser-compat", kBrowserCompatScript));
  // Set once the compat script has made the script-side queues; while it is clear, a pump step
  // does nothing.
  engine.scaffolding_installed = true;
  MORVA_TRY(install_namespace_natives(realm, engine.mutation_handler, engine.capabilities));
  // A property defined this way has no setter and is not configurable, so page script can neither
  // overwrite nor redefine it.
  MORVA_TRY(eval_script(realm,
                        std::string("Object.defineProperty(globalThis,'isSecureContext',{enumerable:true,get:"
                                    "function(){return ") +
                            (security.secure_context ? "true" : "false") + ";}})"));
  engine.assets = base::SharedCell<AssetState>(AssetState(decoded_image_budget_from_env()));
  {
    auto assets = engine.assets.borrow_mut();
    assets->realm_id = engine.realm_id;
    assets->transport = page_asset_transport(security);
  }
  MORVA_TRY(install_asset_natives(realm, engine.assets));
  MORVA_TRY(eval_builtin_script(realm, "morva:asset-job", kAssetJobScript));
  // WebGPU last, over the engine's own globals; a page that may not have it still gets the API, whose adapter
  // requests answer null.
  if (security.webgpu_allowed) engine.webgpu.borrow_mut()->connect = connect_gpu_device_service;
  // Copies the id instead of referring to engine, which is moved on return; the answer is
  // therefore fixed here for the engine's life.
  engine.gpu_device_identity = [id = engine.webgpu.borrow()->host_id]() -> std::optional<std::uint64_t> { return id; };
  MORVA_TRY(install_webgpu(realm, engine.webgpu));
  MORVA_TRY(install_external_images(realm, engine.assets, engine.webgpu));
  return engine;
}

base::Result<std::string> eval_to_string(ScriptEngine& engine, std::string_view source) {
  MORVA_TRY_ASSIGN(ScriptValue value, eval_script(engine.realm(), source));
  return value_to_string(engine.realm(), value);
}

base::Result<void> try_eval(ScriptEngine& engine, std::string_view source) {
  MORVA_TRY(eval_script(engine.realm(), source));
  return {};
}

}  // namespace morva::js
