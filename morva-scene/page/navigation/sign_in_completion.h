// The end of an in-window sign-in: a navigation that reaches the app's redirect URI finishes the pending sign-in and
// is never loaded as a page. When the sign-in was made with the maker's own identity provider, the same moment serves
// the local identity broker: a consumer app's request that waited for a session is rechecked on a thread of its own,
// and the desktop apps' queued requests are answered.
//
// The sign-in and broker services themselves belong to the identity subsystem; they are reached through
// `SignInServices`. Until that subsystem is built, `unavailable_sign_in_services` answers "not available" to all.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/error.h"

namespace morva::scene {

// The broker's answer to a request.
enum class CodeResponseKind : std::uint8_t { Issued, ConsentRequired, WorkspaceRequired, NoSession, Unavailable, Denied };
struct CodeResponse {
  CodeResponseKind kind = CodeResponseKind::Unavailable;
  std::string body;  // the wire answer for the requesting app
};

// A consumer app's request to the broker, as the identity subsystem recorded it.
struct BrokerRequest {
  std::string app_id;
  std::string payload;
};

// The connection a desktop app's request arrived on; its answer is written back there.
class BrokerConnection {
 public:
  virtual ~BrokerConnection() = default;
  [[nodiscard]] virtual base::Result<void> write_answer(const CodeResponse& response) = 0;
};

struct PendingDesktopRequest {
  BrokerRequest request;
  std::shared_ptr<BrokerConnection> connection;
};

// A consumer app's flip request waiting for a session, with the time it was last rechecked.
struct PendingBrokerFlip {
  BrokerRequest request;
  std::string state;
  std::string reply_scheme;
  CodeResponseKind awaiting = CodeResponseKind::NoSession;
  std::optional<std::chrono::steady_clock::time_point> last_recheck;
};

// The sign-in begun in the window: its login state and the identity provider's id.
struct PendingInWindowLogin {
  std::string login_state;
  std::string provider_id;
};

// A running recheck: where its answer arrives, and the request it rechecks.
struct BrokerResume {
  base::Receiver<CodeResponse> answers;
  PendingBrokerFlip flip;
};

class SignInServices {
 public:
  virtual ~SignInServices() = default;
  // The URL parses and matches a registered in-window redirect URI in scheme, host, explicit port and path.
  [[nodiscard]] virtual bool is_in_window_login_redirect(std::string_view url) const = 0;
  // Completes the sign-in from its redirect (state, error parameters, code exchange, nonce).
  [[nodiscard]] virtual base::Result<void> handle_login_callback(const std::string& login_state,
                                                                 std::string_view url) = 0;
  [[nodiscard]] virtual CodeResponse broker_authorize(const std::string& login_state, const BrokerRequest& request) = 0;
  // Starts or wakes the requesting app in the background.
  virtual void background_launch_app(const BrokerRequest& request, const CodeResponse& response) = 0;
};

// The services of a build without in-window sign-in: no redirect URIs, callbacks refused with "in-window sign-in is
// not available in this build", every broker request answered unavailable.
[[nodiscard]] std::shared_ptr<SignInServices> unavailable_sign_in_services();

// The process's services: the unavailable ones until the identity subsystem installs its own.
[[nodiscard]] std::shared_ptr<SignInServices> sign_in_services();
void install_sign_in_services(std::shared_ptr<SignInServices> services);

// The process-wide slots, each behind its own lock.
void set_pending_in_window_login(std::optional<PendingInWindowLogin> login);
[[nodiscard]] std::optional<PendingInWindowLogin> take_pending_in_window_login();
void set_pending_broker_flip(std::optional<PendingBrokerFlip> flip);
[[nodiscard]] std::optional<PendingBrokerFlip> pending_broker_flip();
[[nodiscard]] std::optional<BrokerResume> take_broker_resume();
[[nodiscard]] bool broker_resume_running();
void queue_desktop_broker_request(PendingDesktopRequest request);
[[nodiscard]] std::vector<PendingDesktopRequest> pending_desktop_requests_for_testing();

// The sign-in step of a navigation: false when `url` is no sign-in redirect (the navigation goes on). Otherwise the
// pending sign-in is taken and completed (a failure printed as "[host.auth] in-window login completion failed: ..."),
// the broker served when its provider is "vantrel-id", and true is returned: the redirect is never shown.
bool complete_in_window_sign_in(std::string_view url, const std::shared_ptr<SignInServices>& services);

// Rechecks the pending flip request on a "zuno-broker-resume" thread, unless one recheck is already held or no flip
// is pending.
void start_broker_resume(const std::shared_ptr<SignInServices>& services, const std::string& login_state);

// Answers the queued desktop requests: issued and denied are written back, the others stay queued (behind any that
// arrived meanwhile, in their old order).
void answer_pending_desktop_requests(SignInServices& services, const std::string& login_state);

// Empties every slot; for tests.
void reset_sign_in_slots_for_testing();

}  // namespace morva::scene
