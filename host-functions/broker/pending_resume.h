// The pump behind the identity app's `pendingConsents`: it collects the answer of a recheck of the parked flip
// request, drops a request that waited too long, starts the next recheck when one is due, and then hands over the
// consent requests owed to peer apps. Runs on the UI thread, inside the host call.
#pragma once

#include <chrono>

#include "morva-base/json/json.h"

namespace morva::host {

// A parked flip request is dropped once it has waited this long.
inline constexpr std::chrono::seconds kHeldFlipLifetime{180};
// After the identity service was unavailable, the next recheck waits at least this long.
inline constexpr std::chrono::seconds kFlipRetryPause{2};

// The queued consent requests, oldest first, each {clientId, appName, tenant}; the pump runs first.
[[nodiscard]] base::json::Json pending_consents();

// After any sign-in of the identity app: the parked flip request is rechecked, then the parked desktop requests of
// the broker serving in this process are answered.
void broker_after_identity_sign_in();

}  // namespace morva::host
