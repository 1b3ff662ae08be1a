// The process-wide state of sign-in that outlives a page: the registered redirect URIs and the sign-in redirects
// that arrived for them, the host whose authorization request the window is following, and the queue of auth
// events the scripts drain. Each sits behind a mutex of its own, created on first use.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/auth/auth_host.h"

namespace morva::host {

// Adds an app's redirect URI (as configured) unless it is listed already.
void register_sign_in_redirect_prefix(const std::string& redirect_uri);
// Queues `url` for `pollCallback` when a registered redirect URI is a prefix of it, byte for byte.
[[nodiscard]] bool capture_sign_in_redirect(std::string_view url);
// Takes the first queued URL that begins with `redirect_uri`; the others stay in their order.
[[nodiscard]] std::optional<std::string> take_login_callback(std::string_view redirect_uri);

// The sign-in host of the page built last: the process's signed-in identity for push and the assistant API.
void set_current_sign_in_host(std::shared_ptr<AuthHost> host);
[[nodiscard]] std::shared_ptr<AuthHost> current_sign_in_host();

void set_in_window_login(std::shared_ptr<AuthHost> host);
[[nodiscard]] std::shared_ptr<AuthHost> take_in_window_login();
[[nodiscard]] std::shared_ptr<AuthHost> peek_in_window_login();

// Appends "session-expired" to the process's auth event queue.
class QueueAuthEventSink final : public AuthEventSink {
 public:
  [[nodiscard]] std::string debug_form() const override { return "QueueAuthEventSink"; }
  void session_expired() override;
};
// Every queued event name, in order; the queue is empty afterwards.
[[nodiscard]] std::vector<std::string> take_auth_events();

// Empties every slot; for tests.
void reset_sign_in_state_for_testing();

}  // namespace morva::host
