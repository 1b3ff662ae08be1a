/*
 * Applies the WebGPU-only profile to a page. It creates the shared diagnostics record from the
 * adapter facts, answers requests for WebGL contexts with an error text, and gives the preflight
 * script a native function that words its errors. The record's first failure links these paths:
 * once it is set, both the WebGL and the preflight answers change.
 */
#include "morva-js/webgpu/babylon/babylon_profile.h"

#include <array>

#include <nlohmann/json.hpp>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/webgpu/webgpu_scripts.h"
#include "platform/webgpu/webgpu.h"

namespace morva::js {

namespace {

constexpr std::array<std::string_view, 4> kWebGlContextTypes = {"webgl", "webgl2", "experimental-webgl",
                                                                "experimental-webgl2"};
constexpr std::string_view kAdapterUnavailableCode = "MORVA-BWG-RUNTIME-ADAPTER-UNAVAILABLE";

}  // namespace

// Without adapter facts the actual backend stays 255, so reports name no backend. A Vulkan adapter
// gives actual 1 against required 3.
std::shared_ptr<BabylonDiagnostics> make_babylon_profile_state(const std::optional<BabylonAdapterFacts>& adapter) {
  auto state = std::make_shared<BabylonDiagnostics>();
  state->target_id = std::string(kBabylonRequiredBackendLabel);
  state->required_backend = gpu_backend_code(WGPUBackendType_D3D12);
  if (adapter) {
    state->actual_backend = gpu_backend_code(adapter->backend_type);
    state->adapter_fallback = adapter->cpu_adapter;
  }
  return state;
}

// The match is exact and case-sensitive: "2d" gives nullopt and records nothing. On a fresh
// record, "webgl" reports "webgl-context-request"; a second request then reports the downgrade,
// because the first one set the first failure.
std::optional<std::string> webgl_context_requested(BabylonDiagnostics& state, std::string_view context_type) {
  bool webgl = false;
  for (std::string_view type : kWebGlContextTypes) webgl = webgl || type == context_type;
  if (!webgl) return std::nullopt;
  const std::string_view id = state.first_failure ? "downgrade-after-webgpu-failure" : "webgl-context-request";
  return babylon_runtime_diagnostics(state, id, base::json::Json::object());
}

std::string babylon_preflight_error(BabylonDiagnostics& state, std::string_view kind) {
  if (kind == "missing") return babylon_runtime_diagnostics(state, "webgpu-global-unavailable", base::json::Json::object());
  // An earlier failure is answered with its own code and adds no new diagnostic; the adapter code
  // stands in only when the recorded code is empty.
  if (state.first_failure) {
    const std::string& code = state.first_failure->code;
    return (code.empty() ? std::string(kAdapterUnavailableCode) : code) +
           ": use a compatible non-fallback adapter on the target's required native backend";
  }
  return babylon_runtime_diagnostics(state, "adapter-unavailable", base::json::Json::object());
}

base::Result<void> install_babylon_preflight(EngineRealm& realm, const std::shared_ptr<BabylonDiagnostics>& state) {
  // The callback holds its own shared pointer, so the record lives at least as long as the
  // callback. It is registered first so that the script can already find the global when it runs.
  MORVA_TRY(register_global_fn(realm, "__morva_bwg_preflightError",
                               [state](const NativeArgs& args) -> base::Result<ScriptValue> {
                                 return ScriptValue::string(babylon_preflight_error(*state, native_arg_string(args, 0)));
                               }));
  MORVA_TRY(eval_builtin_script(realm, "morva:babylon-preflight", kBabylonPreflightScript));
  return {};
}

}  // namespace morva::js
