// Adapters and devices of a page. There is one adapter, the GPU device service's, and a page device is a custody
// record carrying what was granted to it: creating one touches no GPU. Every page draws through its logical
// device on the service's one native device.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

// A new adapter token, or −1 when no adapter is granted; fails for a `powerPreference` that is neither
// "low-power" nor "high-performance" (an empty or non-text one is ignored).
[[nodiscard]] base::Result<double> request_adapter(WebGpuHost& host, std::string_view options_json);

// The adapter readers answer about the realm's one adapter, whatever token they are given; their empty forms
// without one.
[[nodiscard]] base::json::Json adapter_info_json(const WebGpuHost& host);
[[nodiscard]] base::json::Json adapter_features_json(const WebGpuHost& host);
[[nodiscard]] base::json::Json adapter_limits_json(const WebGpuHost& host);
[[nodiscard]] bool adapter_is_fallback(const WebGpuHost& host);

// The 36 limits by name, in table order.
[[nodiscard]] base::json::Json limits_to_json(const webgpu::LimitsArray& limits);

// {"ok": true, "device", "queue", "features", "limits", "label"}, or {"ok": false, ["name",] "error"}; a failed
// request leaves the adapter unconsumed and issues no token.
[[nodiscard]] base::json::Json request_device(WebGpuHost& host, GpuToken adapter, std::string_view descriptor_json);

// Ends the device: its objects' native objects go and their tokens stop resolving (its queue's excepted); true
// when the device was alive until this call.
bool destroy_device(WebGpuHost& host, GpuToken device);

// Destroys every device, drops the logical device's objects and the adapter, and empties custody; the token
// counter keeps counting.
void teardown_webgpu(WebGpuHost& host);

bool set_label(WebGpuHost& host, GpuToken token, std::string label);
// Forgets a live texture view and releases its native view; false for any other token.
bool release_view(WebGpuHost& host, GpuToken token);

// The page let go of the object's wrapper: the token's entry, maps and released mark go, and its native object
// leaves the logical device's table without being destroyed. A device forgets nothing (its own custody holds its
// objects). True when the token had an entry.
bool forget_object(WebGpuHost& host, GpuToken token);

// A double in plain decimal with the fewest digits that read back the same (4.5, -1, 0.1).
[[nodiscard]] std::string shortest_decimal(double value);

}  // namespace morva::js
