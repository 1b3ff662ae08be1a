// The server-sent event decoder of the MCP client (the HTML standard's event stream format, reduced to what the
// client reads): data payloads and the retry delay. Event types and ids are not tracked.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace morva::host {

// A pending line, and one event's data, may hold at most this many bytes: a peer cannot make the client keep an
// endless line or event.
inline constexpr std::size_t kMaxSseEventBytes = std::size_t{16} << 20;

struct SseDecoder {
  std::string buffer;                   // received bytes not yet consumed as whole lines
  std::vector<std::string> data_lines;  // the "data" values of the event being assembled
  std::size_t data_bytes = 0;           // their length, joined
  std::optional<std::chrono::milliseconds> retry;  // the last valid "retry" field of the stream
};

// Feeds `received` into the decoder and gives the data payloads of the events it completes, in stream order.
// Fails with "SSE event exceeds 16777216 bytes" when a pending line or an event's data outgrows the bound.
[[nodiscard]] base::Result<std::vector<std::string>> parse_sse_event(SseDecoder& decoder, std::string_view received);

}  // namespace morva::host
