// A queue's submissions and its work-done requests. Submitting consumes every command buffer it lists, valid or
// not; a work-done request is answered later, by the completion poll.
#pragma once

#include <string_view>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// "submit" or "done" on a queue token.
[[nodiscard]] base::json::Json queue_action(WebGpuHost& host, GpuToken token, std::string_view name,
                                            const base::json::Json& args);

}  // namespace morva::js
