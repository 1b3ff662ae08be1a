// The identity app's answer to a code request that reached it as a deep link ("flip"): the reply link back to the
// consumer, and the one parked request that waits for the user, rechecked at the identity service on a thread of its
// own.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host-functions/auth/auth_host.h"
#include "host-functions/broker/authorize.h"
#include "host-functions/broker/messages.h"
#include "morva-base/channel.h"
#include "morva-base/locked.h"

namespace morva::host {

using FlipClock = std::function<std::chrono::steady_clock::time_point()>;

// At most one flip request waits for the user; a newer one of the same app replaces it.
struct HeldFlipRequest {
  FlipRequest request;
  BrokerPeer peer;
  std::chrono::steady_clock::time_point parked;
  std::chrono::steady_clock::time_point last_recheck;
  std::shared_ptr<AuthHost> host;
  bool unsigned_permitted = false;
  // Set after the service was unavailable: the pump rechecks by itself.
  bool retry = false;
};
[[nodiscard]] base::Locked<std::optional<HeldFlipRequest>>& held_flip_request();

// The recheck under way: where its answer arrives, and the request it was started for.
struct FlipRecheck {
  base::Receiver<CodeResponse> answers;
  FlipRequest request;
};
[[nodiscard]] base::Locked<std::optional<FlipRecheck>>& flip_recheck_state();

// The same request: every identifying field equal.
[[nodiscard]] bool same_flip_request(const FlipRequest& a, const FlipRequest& b);

// When no recheck is under way and a request is parked: stamps its last recheck, and runs the broker's decision for
// it again on a "zuno-broker-resume" thread, whose answer `flip_recheck_state` receives.
void start_flip_recheck();

// Delivers `answer` for `request`: a reply link for issued and denied, the request parked for the others.
void answer_flip_request(std::shared_ptr<AuthHost> host, const FlipRequest& request, bool unsigned_permitted,
                         const BrokerPeer& peer, const CodeResponse& answer);
// The reply link (`replyTo` "?flip=" and the reply) handed to the launcher; only the reply address is logged.
void send_flip_reply(const FlipRequest& request, const CodeResponse& answer);

// The clock of the parked request's times, the recheck's body and the reply links' launcher; empty ones put back
// this build's. For tests.
void set_flip_clock(FlipClock clock);
[[nodiscard]] std::chrono::steady_clock::time_point flip_now();
using FlipRecheckWorker = std::function<CodeResponse(AuthHost&, const CodeRequest&, const BrokerPeer&, bool)>;
void set_flip_recheck_worker(FlipRecheckWorker worker);
void set_flip_reply_launcher(std::function<void(const std::string&)> launcher);

// Empties the parked request and the recheck; for tests.
void reset_flip_state_for_testing();

}  // namespace morva::host
