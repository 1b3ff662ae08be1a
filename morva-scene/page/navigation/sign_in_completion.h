// The end of an in-window sign-in: a navigation that reaches the app's redirect URI finishes the pending sign-in and
// is never loaded as a page. When the sign-in was made with the maker's own identity provider, the identity
// subsystem is told, so that the broker requests that waited for a session go on.
//
// The sign-in services themselves belong to the identity subsystem; they are reached through `SignInServices`.
// Until that subsystem installs its own, `unavailable_sign_in_services` answers "not available" to all.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"

namespace morva::scene {

// The sign-in begun in the window: its login state and the identity provider's id.
struct PendingInWindowLogin {
  std::string login_state;
  std::string provider_id;
};

class SignInServices {
 public:
  virtual ~SignInServices() = default;
  // The URL parses and matches a registered in-window redirect URI in scheme, host, explicit port and path.
  [[nodiscard]] virtual bool is_in_window_login_redirect(std::string_view url) const = 0;
  // Completes the sign-in from its redirect (state, error parameters, code exchange, nonce).
  [[nodiscard]] virtual base::Result<void> handle_login_callback(const std::string& login_state,
                                                                 std::string_view url) = 0;
  // A sign-in with the maker's own identity provider has completed: the work that waited for a session goes on.
  virtual void after_identity_sign_in() = 0;
};

// The services of a build without in-window sign-in: no redirect URIs, callbacks refused with "in-window sign-in is
// not available in this build", nothing waiting on a sign-in.
[[nodiscard]] std::shared_ptr<SignInServices> unavailable_sign_in_services();

// The process's services: the unavailable ones until the identity subsystem installs its own.
[[nodiscard]] std::shared_ptr<SignInServices> sign_in_services();
void install_sign_in_services(std::shared_ptr<SignInServices> services);

// The process-wide slot of the sign-in begun in the window, behind its own lock.
void set_pending_in_window_login(std::optional<PendingInWindowLogin> login);
[[nodiscard]] std::optional<PendingInWindowLogin> take_pending_in_window_login();

// The sign-in step of a navigation: false when `url` is no sign-in redirect (the navigation goes on). Otherwise the
// pending sign-in is taken and completed (a failure printed as "[host.auth] in-window login completion failed: ..."),
// `after_identity_sign_in` run when its provider is "vantrel-id", and true is returned: the redirect is never shown.
bool complete_in_window_sign_in(std::string_view url, const std::shared_ptr<SignInServices>& services);

// Empties every slot; for tests.
void reset_sign_in_slots_for_testing();

}  // namespace morva::scene
