/*
 * Recognizes the redirect that ends an in-window sign-in and completes the pending one with it.
 * The services and the pending sign-in live in two separately locked process-wide slots. Services
 * are handed out as shared pointers, so a caller's copy stays valid while another set is
 * installed.
 */
#include "morva-scene/page/navigation/sign_in_completion.h"

#include <utility>

#include "morva-base/locked.h"
#include "morva-base/log.h"

namespace morva::scene {

namespace {

class UnavailableSignInServices final : public SignInServices {
 public:
  [[nodiscard]] bool is_in_window_login_redirect(std::string_view) const override { return false; }
  [[nodiscard]] base::Result<void> handle_login_callback(const std::string&, std::string_view) override {
    return base::fail("in-window sign-in is not available in this build");
  }
  void after_identity_sign_in() override {}
};

base::Locked<std::shared_ptr<SignInServices>>& services_slot() {
  static base::Locked<std::shared_ptr<SignInServices>> slot{unavailable_sign_in_services()};
  return slot;
}

base::Locked<std::optional<PendingInWindowLogin>>& login_slot() {
  static base::Locked<std::optional<PendingInWindowLogin>> slot;
  return slot;
}

}  // namespace

std::shared_ptr<SignInServices> unavailable_sign_in_services() { return std::make_shared<UnavailableSignInServices>(); }

std::shared_ptr<SignInServices> sign_in_services() { return services_slot().get(); }

void install_sign_in_services(std::shared_ptr<SignInServices> services) {
  // Null puts the unavailable services back, so callers of sign_in_services need no null check.
  services_slot().replace(services ? std::move(services) : unavailable_sign_in_services());
}

void set_pending_in_window_login(std::optional<PendingInWindowLogin> login) { login_slot().replace(std::move(login)); }

std::optional<PendingInWindowLogin> take_pending_in_window_login() { return login_slot().replace(std::nullopt); }

bool complete_in_window_sign_in(std::string_view url, const std::shared_ptr<SignInServices>& services) {
  // The services are used unchecked, so the caller must pass a non-null pointer.
  if (!services->is_in_window_login_redirect(url)) return false;
  // Taken before the callback runs, so a repeated redirect finds the slot empty and a failed
  // sign-in is not tried again. A redirect with nothing pending still counts as handled.
  if (std::optional<PendingInWindowLogin> login = take_pending_in_window_login()) {
    if (auto done = services->handle_login_callback(login->login_state, url); !done) {
      base::write_stderr_line("[host.auth] in-window login completion failed: " + done.error().one_line());
    } else if (login->provider_id == "vantrel-id") {
      services->after_identity_sign_in();
    }
  }
  return true;
}

void reset_sign_in_slots_for_testing() {
  login_slot().replace(std::nullopt);
  install_sign_in_services(nullptr);
}

}  // namespace morva::scene
