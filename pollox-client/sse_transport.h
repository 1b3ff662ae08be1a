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

namespace pollox {

// "/rps/sse?client_id=<id>", then "&capabilities=<a,b>&channels=<a,b>" when there are channels, then
// "&resume_cursor=<n>" when there is one, after the server URL.
[[nodiscard]] std::string sse_url(const ConnectParams& params, std::optional<std::uint64_t> resume_cursor);

// Turns the bytes of an event stream, in pieces cut anywhere, into the data of its events: lines end at a line
// feed (carriage returns before it dropped), "event:" names the event, "data:" lines gather (leading white space
// dropped, joined by line feeds), an empty line dispatches. Only unnamed events and events named "frame" give
// their data. Bytes are UTF-8, a character cut between pieces decoded whole, ill-formed sequences as U+FFFD.
class SseDecoder {
 public:
  [[nodiscard]] std::vector<std::string> feed(std::string_view bytes);

 private:
  void take_line(std::string_view line, std::vector<std::string>& out);

  std::string pending_bytes_;  // the start of a character the next piece completes
  std::string buffer_;         // text after the last line feed
  std::string event_;
  std::vector<std::string> data_;
};

// The response's next piece of data, nothing at its end, or its error.
[[nodiscard]] Task<morva::base::Result<std::optional<std::string>>> next_sse_chunk(HttpBodyStream& body);

// Opens the stream. A failed request is `Transport`, a status outside 200 to 299 `AuthRejected` ("SSE returned
// 401 Unauthorized"), no answer within the connect limit `Timeout`.
[[nodiscard]] Task<ConnectResult<Connection>> connect_sse(const ConnectParams& params,
                                                          std::optional<std::uint64_t> resume_cursor);

// Posts one acknowledgement; best effort: the answer and any failure are ignored.
[[nodiscard]] Task<void> post_ack(const SseTransport& transport, PushChannel channel, std::uint64_t cursor);

}  // namespace pollox
