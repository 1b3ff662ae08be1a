#include "host-functions/auth/window_sign_in.h"

#include "host-functions/auth/sign_in_slots.h"
#include "morva-base/locked.h"
#include "morva-net/page_fetch.h"

namespace morva::host {

namespace {

base::Locked<DesktopBrokerHooks>& broker_hooks() {
  static base::Locked<DesktopBrokerHooks> hooks;
  return hooks;
}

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

  [[nodiscard]] scene::CodeResponse broker_authorize(const std::string&, const scene::BrokerRequest& request) override {
    const DesktopBrokerHooks hooks = *broker_hooks().lock();
    if (!hooks.authorize) {
      return scene::CodeResponse{scene::CodeResponseKind::Unavailable,
                                 R"({"status":"unavailable","reason":"the identity broker is not serving"})"};
    }
    return hooks.authorize(request);
  }
  // The identity app comes to the front when a request waits on the user, rather than waking the requester.
  void background_launch_app(const scene::BrokerRequest& request, const scene::CodeResponse& response) override {
    const DesktopBrokerHooks hooks = *broker_hooks().lock();
    if (hooks.after_decision) hooks.after_decision(request, response);
  }
};

}  // namespace

void set_desktop_broker_hooks(DesktopBrokerHooks hooks) { *broker_hooks().lock() = std::move(hooks); }

std::shared_ptr<scene::SignInServices> host_sign_in_services() { return std::make_shared<HostSignInServices>(); }

}  // namespace morva::host
