// The WebSocket transport: opens "/rps" under the server URL, authenticates with the auth operation and then
// runs a reader task (inbound messages for the session) and a writer task (the client's outbound queue).
// Plain ws is refused unless the host is a loopback host: the token must not travel in clear.
#pragma once

#include <string>
#include <string_view>

#include "pollox-client/records.h"

namespace pollox {

// The endpoint's URL: an http(s) scheme becomes ws(s), a ws(s) URL stays, a URL without a scheme gets "wss://";
// then "/rps".
[[nodiscard]] std::string websocket_url(std::string_view server_url);

// Connects and authenticates. Every failure before the server's AuthOk is the result: `Transport` (connecting,
// sending, reading), `AuthRejected` (the server's refusal or a reply that is not AuthOk) or `Timeout` (no
// connection or no reply within the time limits).
[[nodiscard]] Task<ConnectResult<Connection>> connect_websocket(const ConnectParams& params);

}  // namespace pollox
