/*
 * Readies a page's 3D start by one of two roads. The Babylon road creates one shared diagnostics
 * state and hands it to the canvas policy, the engine's WebGPU record and the preflight. The other
 * road evaluates the bundled layer scripts and then turns the engine until the admission status
 * settles. Failures come back as results for the caller to pass on.
 */
#include "morva-scene/page/runtime/webgl_layer.h"

#include <chrono>
#include <thread>

#include "morva-gpu-service/device_service.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine/v8/script_stop.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/webgpu/babylon/babylon_profile.h"
#include "morva-js/webgpu/webgl_readback.h"
#include "morva-scene/page/runtime/construction_scripts.h"
#include "platform/webgpu/webgpu.h"

namespace morva::scene {

namespace {

constexpr std::chrono::seconds kAdmissionWait{5};

}  // namespace

// Success means that the status settled, not that the GPU was granted: any text other than
// "pending" ends the wait, even "undefined" when the global is absent.
base::Result<void> wait_for_webgl_admission(js::ScriptEngine& engine) {
  const auto deadline = std::chrono::steady_clock::now() + kAdmissionWait;
  while (true) {
    const base::Result<std::string> status = js::eval_to_string(engine, "String(globalThis.__morva_byegl_status)");
    if (!status) return base::fail(status.error());
    if (*status != "pending") return {};
    // Tested after the status, so an admission that settles during the last turn still counts.
    if (std::chrono::steady_clock::now() >= deadline) {
      return base::fail("MORVA-WEBGL-STARTUP: GPU admission did not settle within 5 seconds");
    }
    if (js::poll_script_stop()) return base::fail(std::string(js::kScriptStoppedText));
    js::promote_deferred_tasks(engine);
    (void)js::pump_gpu_step(engine);
    std::this_thread::yield();
  }
}

base::Result<void> install_babylon_runtime_profile(js::ScriptEngine& engine, const js::CanvasRealmHandle& canvas) {
  std::optional<js::BabylonAdapterFacts> adapter;
  // Without a device service, or when the query fails, the adapter facts stay empty and the
  // profile state is made without them.
  if (const std::shared_ptr<gpu::GpuDeviceService> service = gpu::gpu_device_service()) {
    WGPUAdapterInfo info{};
    if (wgpuDeviceGetAdapterInfo(service->device(), &info) == WGPUStatus_Success) {
      adapter = js::BabylonAdapterFacts{.backend_type = static_cast<std::uint32_t>(info.backendType),
                                        .cpu_adapter = info.adapterType == WGPUAdapterType_CPU};
      // The facts are plain values copied above, so the members can be freed here; a failed query
      // skips this.
      wgpuAdapterInfoFreeMembers(info);
    }
  }
  const std::shared_ptr<js::BabylonDiagnostics> state = js::make_babylon_profile_state(adapter);
  // The policy holds its own share of the state, so it can outlive this call.
  js::attach_canvas_context_policy(*canvas.borrow_mut(), [state](std::string_view context_type) {
    return js::webgl_context_requested(*state, context_type);
  });
  engine.webgpu.borrow_mut()->babylon = state;
  return js::install_babylon_preflight(engine.realm(), state);
}

base::Result<void> install_webgl_layer(js::ScriptEngine& engine, const js::PageSecurityOrigin& origin) {
  // A page refused WebGPU still has the API (its adapters are null): it gets no layer and no wait.
  if (!origin.webgpu_allowed) return {};
  const base::Result<std::string> has_gpu = js::eval_to_string(engine, "!!globalThis.navigator?.gpu");
  if (!has_gpu) return base::fail(has_gpu.error());
  if (*has_gpu != "true") return {};
  // Registered before the bundle is evaluated, so the native is in place when the layer's script
  // runs.
  MORVA_TRY(js::register_webgl_readback_native(engine.realm(), engine.webgpu));
  {
    // The layer is the platform's own script, a large one: it runs within the admission's bound, not under the
    // budget the page's scripts get (a page with a small one would otherwise fail to load on a busy machine).
    const js::ScriptBudget layer_budget(engine.realm(), std::chrono::steady_clock::now() + kAdmissionWait);
    MORVA_TRY(js::eval_builtin_script(engine.realm(), "morva:webgl-layer", kByeglBundleScript));
    MORVA_TRY(js::eval_builtin_script(engine.realm(), "morva:webgl-layer-status", kWebglLayerStatusScript));
  }
  // The script budget has ended with its block; the wait counts its own 5 seconds from here.
  return wait_for_webgl_admission(engine);
}

}  // namespace morva::scene
