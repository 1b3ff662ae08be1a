// The identity service's own sign-in endpoints (password, one-time code, passkey, sign-up): JSON POSTs to paths
// under the issuer, for the identity app's native sign-in screens.
#pragma once

#include <expected>
#include <string_view>

#include "host-functions/host_error.h"
#include "morva-base/json/json.h"

namespace morva::host {

inline constexpr int kNativeLoginTimeoutSeconds = 20;

// `path` is resolved against `issuer` as a URL reference (a leading "/" replaces the issuer's path). A 2xx answer
// gives its JSON body (null when it is not JSON); another status OperationFailed `label` with the answer's
// "message" when it has one, else its "detail", when that member is text; else "KYX refused the request".
[[nodiscard]] std::expected<base::json::Json, HostError> post_native_login_request(std::string_view issuer,
                                                                                   std::string_view label,
                                                                                   std::string_view path,
                                                                                   const base::json::Json& body);

}  // namespace morva::host
