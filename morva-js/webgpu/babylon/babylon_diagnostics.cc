/*
 * Turns a contract id into one finished error report. The id picks an entry from the built-in
 * contract, a remedy sentence is joined to its message, and facts from the page's record and the
 * caller's extra members are added. The report then goes to standard error and, while there is
 * room, into the record. The first report made for a record also becomes its first failure, which
 * later downgrade reports quote. The backend helpers translate between native backend types, the
 * small codes kept in the record, and names.
 */
#include "morva-js/webgpu/babylon/babylon_diagnostics.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "morva-base/error.h"
#include "morva-js/webgpu/webgpu_scripts.h"
#include "platform/webgpu/webgpu.h"

namespace morva::js {

using base::json::Json;

namespace {

// Ids without a branch of their own, such as "webgl-context-request" and
// "downgrade-after-webgpu-failure", get the last text, so a new contract id needs a branch here if
// that advice does not fit it.
std::string_view remedy(std::string_view id) {
  if (id == "unsupported-required-feature") {
    return "Remove the unsupported requirement or select a qualified device that exposes it; do not retry with a "
           "fallback engine.";
  }
  if (id == "unsupported-required-limit") {
    return "Request a supported limit value or select a qualified device; do not silently lower the application's "
           "requirements.";
  }
  if (id == "webgpu-global-unavailable") {
    return "Use a WebGPU-enabled Morva runtime and the required native backend for this target.";
  }
  if (id == "adapter-unavailable" || id == "fallback-or-wrong-backend-selected") {
    return "Use the target's required native GPU backend and a non-fallback adapter; verify driver and runtime "
           "configuration.";
  }
  return "Construct WebGPUEngine directly, request webgpu, and use WGSL; remove Engine, EngineFactory and fallback "
         "transitions.";
}

}  // namespace

const Json& babylon_diagnostic_contract() {
  static const Json contract = [] {
    // With exceptions turned off, bad JSON comes back as a discarded value, so both a parse
    // failure and an absent "errors" member end in the invariant below.
    Json parsed = Json::parse(kBabylonWebgpuContractScript, nullptr, false);
    if (parsed.is_discarded() || !parsed.contains("errors")) base::invariant_failed("frozen Babylon diagnostic contract");
    return parsed;
  }();
  return contract;
}

Json gpu_backend_name(std::uint8_t code) {
  switch (code) {
    case 1: return "Vulkan";
    case 2: return "Metal";
    case 3: return "Dx12";
    case 4: return "Gl";
    case 5: return "BrowserWebGpu";
    default: return "Noop";
  }
}

std::uint8_t gpu_backend_code(std::uint32_t native_backend_type) {
  switch (native_backend_type) {
    case WGPUBackendType_Vulkan: return 1;
    case WGPUBackendType_Metal: return 2;
    case WGPUBackendType_D3D12: return 3;
    case WGPUBackendType_OpenGL: return 4;
    case WGPUBackendType_WebGPU: return 5;
    default: return 0;
  }
}

std::string babylon_runtime_diagnostics(BabylonDiagnostics& record, std::string_view id, const Json& extra) {
  const Json* entry = nullptr;
  for (const Json& candidate : babylon_diagnostic_contract().at("errors")) {
    if (candidate.at("id") == id) entry = &candidate;
  }
  // An id must exist in the contract; an unknown one is a broken invariant, not a reportable
  // error.
  if (!entry) base::invariant_failed("diagnostic id");
  Json diagnostic = Json::object();
  diagnostic["severity"] = "error";
  diagnostic["code"] = entry->at("code");
  diagnostic["category"] = entry->at("category");
  diagnostic["operation"] = entry->at("operation");
  const std::string message = entry->at("message").get<std::string>() + " " + std::string(remedy(id));
  diagnostic["message"] = message;
  diagnostic["cause"] = entry->at("cause");
  diagnostic["target_id"] = record.target_id;
  diagnostic["engine_id"] = "v8";
  // Code 255 leaves the member out, while code 0 is written as "Noop".
  if (record.actual_backend != kNoGpuBackend) diagnostic["backend"] = gpu_backend_name(record.actual_backend);
  if (extra.is_object()) {
    // Extra members replace contract members of the same key, so an extra "code" also reaches the
    // first failure and the returned text. The returned message stays the one built above.
    for (const auto& [key, value] : extra.items()) diagnostic[key] = value;
  }
  // Read before the record is updated below, so a downgrade that is itself the first report
  // carries null here, not its own data.
  if (id == "downgrade-after-webgpu-failure") {
    diagnostic["first_failure"] =
        record.first_failure ? Json{{"code", record.first_failure->code}, {"cause", record.first_failure->cause},
                                    {"operation", record.first_failure->operation}}
                             : Json(nullptr);
  }
  if (!record.first_failure) {
    record.first_failure = BabylonFirstFailure{diagnostic["code"].get<std::string>(),
                                               diagnostic["cause"].get<std::string>(),
                                               diagnostic["operation"].get<std::string>()};
  }
  const std::string text = base::json::to_text(diagnostic);
  std::fprintf(stderr, "[babylon-webgpu] %s\n", text.c_str());
  // Once 256 texts are kept, later ones are still printed and returned but no longer stored.
  if (record.diagnostics.size() < kMaxKeptBabylonDiagnostics) record.diagnostics.push_back(text);
  return diagnostic["code"].get<std::string>() + ": " + message;
}

}  // namespace morva::js
