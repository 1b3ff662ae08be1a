// A consumer app's sign-in through the identity app: ask the broker for a code with a PKCE challenge only this
// worker knows, redeem the code for the app's own custody, and read the claims back.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host-functions/auth/auth_host.h"
#include "host-functions/auth/auth_module.h"
#include "host-functions/broker/server.h"

namespace morva::host {

struct BrokerClientOptions {
  std::string socket_name = std::string(kBrokerSocketName);
  // Failed exchanges are retried within the window only while the identity app is known to run (it may just be
  // starting).
  bool identity_app_running = false;
  std::chrono::milliseconds retry_window{5000};
  std::chrono::milliseconds retry_pause{50};
  // A broker that parks the request answers once the user acts; past this the worker gives the page back.
  std::chrono::milliseconds answer_timeout{180000};
};

[[nodiscard]] BrokerLoginOutcome login_via_broker(AuthHost& host, const BrokerClientOptions& options);

// The worker of host.auth.login for a consumer app.
[[nodiscard]] std::expected<BrokerLoginOutcome, HostError> broker_login_worker(std::shared_ptr<AuthHost> host);

}  // namespace morva::host
