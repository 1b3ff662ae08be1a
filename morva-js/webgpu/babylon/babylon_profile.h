// The page side of the Babylon WebGPU profile: its state record, the answer a WebGL context request gets under it,
// and the preflight that Babylon apps run before they start (`__morva_bwg_preflightError` and the script over it).
// The profile targets Windows on Direct3D 12; any other adapter is reported, never used in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/webgpu/babylon/babylon_diagnostics.h"

namespace morva::js {

inline constexpr std::string_view kBabylonRequiredBackendLabel = "windows-dx12";

// The process adapter as the profile sees it: its native backend (a WGPUBackendType) and whether it runs on the
// CPU; none when there is no adapter.
struct BabylonAdapterFacts {
  std::uint32_t backend_type = 0;
  bool cpu_adapter = false;
};

// A fresh record: no diagnostics, no failure, the required backend Direct3D 12 under its label, the adapter's
// backend (none without one) and its CPU flag as the fallback flag.
[[nodiscard]] std::shared_ptr<BabylonDiagnostics> make_babylon_profile_state(
    const std::optional<BabylonAdapterFacts>& adapter);

// The diagnostic a request for a WebGL context type gets under the profile ("downgrade-after-webgpu-failure" once
// WebGPU failed on the page, else "webgl-context-request"); none for any other context type.
[[nodiscard]] std::optional<std::string> webgl_context_requested(BabylonDiagnostics& state,
                                                                 std::string_view context_type);

// `__morva_bwg_preflightError` (kind): "missing" gives the "webgpu-global-unavailable" diagnostic; any other kind
// the recorded failure's code with the adapter remedy (not recorded again), or, without one, the
// "adapter-unavailable" diagnostic.
[[nodiscard]] std::string babylon_preflight_error(BabylonDiagnostics& state, std::string_view kind);

// Registers `__morva_bwg_preflightError` over the state, then evaluates the preflight script.
[[nodiscard]] base::Result<void> install_babylon_preflight(EngineRealm& realm,
                                                           const std::shared_ptr<BabylonDiagnostics>& state);

}  // namespace morva::js
