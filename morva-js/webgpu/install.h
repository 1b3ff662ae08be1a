// A page engine's WebGPU API: the five frozen usage-flag objects, the natives, and the shim that builds
// `navigator.gpu` and the GPU interfaces over them. An engine is bound to at most one WebGPU host.
#pragma once

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// Installs once per engine (the shim itself runs when the page first touches navigator.gpu, a GPU interface or
// one of the shim's entry points); again with the same host does nothing; with another host fails with "a different
// WebGPU realm is already bound to this engine". Nothing is rolled back on a failure.
[[nodiscard]] base::Result<void> install_webgpu(EngineRealm& realm, const base::SharedCell<WebGpuHost>& host);

}  // namespace morva::js
