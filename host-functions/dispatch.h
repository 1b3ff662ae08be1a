// The switch between the bridge and the modules: the module by name, its capability, preconditions that hold for
// all its methods, then the method. Names are compared byte for byte.
#pragma once

#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

// The text a module that is not part of this build answers after its gate: "host.{m} is not available in this
// build", as `OperationFailed` of "host.{m}".
[[nodiscard]] HostError module_not_available(std::string_view operation);

// Never throws; every failure is a `HostError`.
[[nodiscard]] HostResult dispatch_host_method(HostCallContext& context, std::string_view module,
                                              std::string_view method, std::string_view args_text);

// One bridge call: dispatches and writes the envelope. Never fails; ill-formed UTF-8 in a value is written as
// U+FFFD.
[[nodiscard]] std::string host_call_envelope(HostCallContext& context, std::string_view module,
                                             std::string_view method, std::string_view args_text);

// "auth" checks its capability itself.
[[nodiscard]] HostResult dispatch_auth_method(HostCallContext& context, std::string_view method,
                                              std::string_view args_text);

}  // namespace morva::host
