/*
 * Connects the window's `SignInServices` interface to the process-wide sign-in slot and the auth
 * module, so that a navigation can finish a waiting sign-in without handling an `AuthHost` itself.
 */
#include "host-functions/auth/window_sign_in.h"

#include "host-functions/auth/auth_module.h"
#include "host-functions/auth/sign_in_slots.h"
#include "morva-net/page_fetch.h"

namespace morva::host {

namespace {

class HostSignInServices final : public scene::SignInServices {
 public:
  [[nodiscard]] bool is_in_window_login_redirect(std::string_view url) const override {
    return net::is_login_redirect_uri(url);
  }

  [[nodiscard]] base::Result<void> handle_login_callback(const std::string& login_state,
                                                         std::string_view url) override {
    const std::shared_ptr<AuthHost> host = take_in_window_login();
    if (!host) return base::fail("no sign-in is waiting for this redirect");
    (void)login_state;  // the host checks the redirect's state against its own pending request
    std::expected<base::json::Json, HostError> claims = host->handle_login_callback(url);
    if (!claims) return base::fail(claims.error().to_string());
    return {};
  }

  // The `host::` qualifier is needed: inside the class the bare name finds this method, which
  // would call itself without end.
  void after_identity_sign_in() override { host::after_identity_sign_in(); }
};

}  // namespace

// The object holds no state, so separate instances behave alike; the waiting host is kept in the
// process-wide slot.
std::shared_ptr<scene::SignInServices> host_sign_in_services() { return std::make_shared<HostSignInServices>(); }

}  // namespace morva::host
