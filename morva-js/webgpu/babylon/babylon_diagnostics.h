// Diagnostics of the Babylon profile, which allows WebGPU only and forbids every fallback: each refusal the page
// layer makes under it is reported by a fixed contract built into the system, written to standard error as one
// "[babylon-webgpu] " line and kept (at most 256) for the profile's reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"

namespace morva::js {

// Backend codes: 0 none, 1 Vulkan, 2 Metal, 3 D3D12, 4 OpenGL, 5 the browser's WebGPU; 255 none reported.
inline constexpr std::uint8_t kNoGpuBackend = 255;

struct BabylonFirstFailure {
  std::string code;
  std::string cause;
  std::string operation;
};

// What a page under the profile keeps; its profile code fills the target, the backends and the fallback flag.
struct BabylonDiagnostics {
  std::vector<std::string> diagnostics;  // compact JSON texts
  std::optional<BabylonFirstFailure> first_failure;
  std::string target_id;
  std::uint8_t actual_backend = kNoGpuBackend;
  std::uint8_t required_backend = kNoGpuBackend;
  bool adapter_fallback = false;
};

inline constexpr std::size_t kMaxKeptBabylonDiagnostics = 256;

// The contract document, parsed once per process.
[[nodiscard]] const base::json::Json& babylon_diagnostic_contract();

// The backend's display name as a JSON string ("Noop" for codes outside 1 to 5).
[[nodiscard]] base::json::Json gpu_backend_name(std::uint8_t code);

// The code of a native backend: Vulkan 1, Metal 2, D3D12 3, OpenGL 4, WebGPU 5, anything else 0.
[[nodiscard]] std::uint8_t gpu_backend_code(std::uint32_t native_backend_type);

// Emits one diagnostic for a contract id with the extra members in their order; answers "code: message".
std::string babylon_runtime_diagnostics(BabylonDiagnostics& record, std::string_view id, const base::json::Json& extra);

}  // namespace morva::js
