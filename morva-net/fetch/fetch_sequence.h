// One validated bridge request carried to the network and back: a slot of the remote request gate, then hop by hop
// the network guard, the credentials decision, the app's bearer token, the CORS rules and the time budget, each
// hop sent through a client pinned to the guard's addresses. Redirects are followed here, never by the client.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-net/fetch/fetch_bridge.h"
#include "morva-net/network_guard.h"

namespace morva::net {

inline constexpr std::size_t kMaxBridgeRedirects = 10;
inline constexpr std::size_t kMaxBridgeResponseBytes = 16'777'216;

// Where the app's signed-in user may present a bearer token: the app's own origin, and the target origins paired
// with the audience of their token. Only a page of the app's own origin gets a token, and only for a listed target.
struct AuthenticatedFetchOrigins {
  std::string app_origin;
  std::vector<std::pair<std::string, std::string>> origins;  // (target origin, token audience)
  // The signed-in user's access token for an audience: none without one, or the failure to read it.
  std::function<base::Result<std::optional<std::string>>(std::string_view audience)> bearer_for_audience;
};
// Installs (or, with none, removes) the process's record; the host functions fill it when they are installed.
void set_authenticated_fetch_origins(std::optional<AuthenticatedFetchOrigins> origins);

// How the sequence finds addresses: the system resolver, or the test environment's host table while it is on.
// Tests may give their own.
struct FetchNetwork {
  HostResolver resolver;
};
[[nodiscard]] FetchNetwork default_fetch_network();

// The answer of a sequence: every field of FetchBridgeResponse but the request id.
[[nodiscard]] base::Result<FetchBridgeResponse> perform_browser_fetch(ValidatedFetchRequest request, bool page_fetch,
                                                                      std::size_t budget_secs,
                                                                      const FetchNetwork& network = default_fetch_network());

}  // namespace morva::net
