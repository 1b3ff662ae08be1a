// The server-sent-events transport: one long GET on "/rps/sse" carries frames from the server; the only thing
// the client sends back is an acknowledgement, posted to "/rps/ack". The token rides in the Authorization header
// of both, never in a URL. Plain http is refused unless the host is a loopback host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "pollox-client/links.h"
#include "pollox-client/records.h"
#include "pollox-client/sse_decoder.h"

namespace pollox {

// "/rps/sse?client_id=<id>", then "&capabilities=<a,b>&channels=<a,b>" when there are channels, then
// "&resume_cursor=<n>" when there is one, after the server URL.
[[nodiscard]] std::string sse_url(const ConnectParams& params, std::optional<std::uint64_t> resume_cursor);

// The response's next piece of data, nothing at its end, or its error.
[[nodiscard]] Task<morva::base::Result<std::optional<std::string>>> next_sse_chunk(HttpBodyStream& body);

// Opens the stream. A failed request is `Transport`, a status outside 200 to 299 `AuthRejected` ("SSE returned
// 401 Unauthorized"), no answer within the connect limit `Timeout`.
[[nodiscard]] Task<ConnectResult<Connection>> connect_sse(const ConnectParams& params,
                                                          std::optional<std::uint64_t> resume_cursor);

// Posts one acknowledgement; best effort: the answer and any failure are ignored.
[[nodiscard]] Task<void> post_ack(const SseTransport& transport, PushChannel channel, std::uint64_t cursor);

}  // namespace pollox
