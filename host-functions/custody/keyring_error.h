// Credential-store failures as host errors. The stores of this platform (the Secret Service, the credential file)
// refuse no name or value as too long or invalid, so every failure is OperationFailed under the caller's label
// with the store's own text.
#pragma once

#include <string_view>

#include "host-functions/host_error.h"
#include "morva-base/error.h"

namespace morva::host {

// `operation` is a fixed text that outlives the error.
[[nodiscard]] HostError keyring_host_error(std::string_view operation, const base::Error& failure);

}  // namespace morva::host
