// The page's WebGPU natives, `__morva_wgpu_*`, registered as global functions in their fixed order. They see only
// tokens, numbers, texts and bytes and answer JSON text, booleans, numbers or bytes; each borrows the page's
// `WebGpuHost` for the length of its call and never while page script runs.
#pragma once

#include <span>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// The 36 natives' names, in registration order.
[[nodiscard]] std::span<const std::string_view> webgpu_native_names();

// Called when the page collects a wrapper; registered after the 36.
inline constexpr std::string_view kForgetNative = "__morva_wgpu_forget";

// Registers every native; natives registered before a failure stay.
[[nodiscard]] base::Result<void> register_webgpu_natives(EngineRealm& realm, const base::SharedCell<WebGpuHost>& host);

}  // namespace morva::js
