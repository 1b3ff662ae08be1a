// The identity app's own sign-in screens: password, one-time code, passkey and sign-up steps sent to the identity
// service's native endpoints. The host draws the PKCE pair, keeps the verifier and the challenge or ceremony id,
// and redeems the code the service issues; the script sees only claims and intermediate answers.
#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "host-functions/auth/auth_host.h"
#include "morva-base/json/json.h"

namespace morva::host {

// One step ("passwordLogin", "verifyOtp", "resendOtp", "beginPasskeyLogin", "finishPasskeyLogin", "signup") with
// the arguments host.auth read for it. Blocks for up to two exchanges with the identity service.
[[nodiscard]] std::expected<base::json::Json, HostError> run_native_sign_in_step(std::shared_ptr<AuthHost> host,
                                                                                std::string_view step,
                                                                                const base::json::Json& args);

}  // namespace morva::host
