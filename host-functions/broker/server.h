// The identity app's broker: other apps of the same user connect to its local socket, send one code request line
// and receive one answer line. A request the user must act on first (consent, workspace, sign-in, the service
// back) keeps its connection parked until a later sign-in answers it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host-functions/auth/auth_host.h"
#include "host-functions/broker/messages.h"
#include "morva-base/json/json.h"

namespace morva::host {

inline constexpr std::string_view kBrokerSocketName = "vantrel-id-broker.sock";
// A peer that has not sent its request line by then is dropped, so that one silent process cannot hold the broker.
inline constexpr std::chrono::seconds kBrokerRequestTimeout{10};
// An interactive answer for a client and tenant raises the identity app's window once in this time.
inline constexpr std::chrono::seconds kBrokerWaitMemory{600};

struct BrokerServerOptions {
  std::string socket_name = std::string(kBrokerSocketName);
  std::chrono::milliseconds request_timeout = kBrokerRequestTimeout;
};

// The identity app's host while its broker serves in this process, and the broker's setting for unsigned callers.
struct BrokerContext {
  std::shared_ptr<AuthHost> host;
  bool unsigned_permitted = false;
};
[[nodiscard]] std::optional<BrokerContext> current_broker_context();
void set_current_broker_context(std::optional<BrokerContext> context);

// MORVA_BROKER_ALLOW_UNSIGNED_CALLERS "1" or "true", read from this process's environment only: an app's own
// environment settings never relax the caller check.
[[nodiscard]] bool broker_unsigned_callers();

// Serves until the endpoint fails; becomes the current broker context first.
void run_broker_server(std::shared_ptr<AuthHost> host, bool unsigned_permitted, BrokerServerOptions options = {});
// Starts the server on a thread of its own, once per process.
void start_broker_server(std::shared_ptr<AuthHost> host, bool unsigned_permitted);

// Answers the desktop requests parked on their connections, in order: issued and denied are written back and the
// connection closed, the others stay parked (behind any that arrived meanwhile, in their old order).
void answer_pending_desktop_requests(AuthHost& host);
[[nodiscard]] std::size_t pending_desktop_request_count();

// The bookkeeping after every decision: consents recorded for the identity app's screens, and the window raised
// when a background-started identity app first makes a client wait.
void surface_broker_window(const CodeRequest& request, const CodeResponse& answer);
void record_pending_consent(const std::string& client_id, const std::string& app_name,
                            const std::optional<std::string>& tenant);
// The consent requests owed to peer apps, oldest first, each {clientId, appName, tenant}; emptied.
[[nodiscard]] std::vector<base::json::Json> take_pending_consents();
// Empties the waits, consents and parked requests, and forgets the broker context; for tests.
void reset_broker_state_for_testing();

}  // namespace morva::host
