// host.auth: the capability check, the sign-in host's availability, the arguments and the methods. App scripts
// never see a token: they receive identity claims, status values and event names.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "host-functions/auth/auth_host.h"
#include "host-functions/host_call.h"

namespace morva::host {

// The page's sign-in step in flight, of which `loginPoll` collects the outcome.
struct AuthPageState;

// A consumer app's sign-in through the identity app: the outcome of the broker worker.
struct BrokerLoginOutcome {
  enum class Kind { Claims, ReturnedEarly, Refused, Unreachable };
  Kind kind = Kind::Unreachable;
  base::json::Json claims;
  std::string reason;
};
// Runs on the "zuno-login" thread; the identity app's broker client installs its own.
using BrokerLoginWorker = std::function<std::expected<BrokerLoginOutcome, HostError>(std::shared_ptr<AuthHost>)>;
// An empty worker puts back the one of this build.
void set_broker_login_worker(BrokerLoginWorker worker);

// The identity app's own sign-in screens: one step at the identity service ("passwordLogin", "verifyOtp",
// "resendOtp", "beginPasskeyLogin", "finishPasskeyLogin", "signup") with its arguments, on the "zuno-login" thread.
// Runs the step at the identity service's native endpoints (native_sign_in.h); an empty worker puts that back.
using NativeLoginWorker = std::function<std::expected<base::json::Json, HostError>(
    std::shared_ptr<AuthHost>, std::string_view step, const base::json::Json& args)>;
void set_native_login_worker(NativeLoginWorker worker);

// The identity app's broker: what follows any sign-in of the identity app (in its window, through the native steps,
// or by a broker authorisation it has answered), and the answer of `pendingConsents`. Without them nothing waits
// for a sign-in and no consent is owed.
struct IdentityBrokerHooks {
  std::function<void()> after_identity_sign_in;
  std::function<base::json::Json()> pending_consents;
};
void set_identity_broker_hooks(IdentityBrokerHooks hooks);
void after_identity_sign_in();

[[nodiscard]] std::shared_ptr<AuthPageState> new_auth_page_state();

// `dispatch_auth_method` (dispatch.h) is defined with the methods.

}  // namespace morva::host
