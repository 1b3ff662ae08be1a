// Completions reach a page by pull only: native callbacks send on channels and signal; the poll drains what has
// finished into records the page's shim turns into tasks.
#pragma once

#include <cstdint>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// Device lost records, then queued records, then completion records. A device is reported lost once; a work-done
// notice never overtakes an earlier pending request of its device.
[[nodiscard]] base::json::Json poll_completions(WebGpuHost& host);
[[nodiscard]] bool has_pending_gpu_work(WebGpuHost& host);

// Appends a request and answers its id.
std::uint64_t enqueue_completion(WebGpuHost& host, PendingGpuRequest request);

}  // namespace morva::js
