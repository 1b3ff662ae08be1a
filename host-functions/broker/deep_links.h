// The one entry for every URL opened on the app's behalf: a sign-in redirect is captured for `pollCallback`, a flip
// link to the identity app is answered by its broker, and anything else waits for the app's script as a pending
// intent. On this platform the assistant hub's feed is its only caller, so a flip's caller is never identified.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host-functions/broker/authorize.h"
#include "host-functions/broker/messages.h"
#include "host-functions/broker/server.h"

namespace morva::host {

// Who opened the link, as far as the transport could tell.
struct InboundCaller {
  std::optional<std::string> package;
  std::optional<std::string> cert_digest;
  bool verified = false;
  std::optional<std::string> ios_bundle_id;
};

[[nodiscard]] BrokerPeer build_flip_peer(const InboundCaller& caller);

void open_deep_link(std::string_view url, const InboundCaller& caller = {});

// The identity app's own URL scheme and unsigned-callers setting, recorded when it is granted the broker.
void set_broker_url_scheme(std::optional<std::string> scheme);
void set_broker_unsigned_callers(bool permitted);

// A flip request that arrived before the broker was ready.
struct EarlyFlipRequest {
  FlipRequest request;
  BrokerPeer peer;
  std::string scheme;
  std::chrono::steady_clock::time_point arrived;
};
[[nodiscard]] std::optional<EarlyFlipRequest> take_early_flip_request();
// Once the broker is ready: the early request answered, unless it aged out or names another scheme.
void answer_early_flip_request(const BrokerContext& context);

// A flip reply that reached this app: its result text, and whether the page is yet to be told.
[[nodiscard]] bool take_broker_callback_flag();
[[nodiscard]] std::optional<std::string> flip_sign_in_result();

// Empties the slots above; for tests.
void reset_deep_links_for_testing();

}  // namespace morva::host
