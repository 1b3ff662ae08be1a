// The reading of a server-sent-events stream, on its own (no asynchronous runtime), so parsers and tools can link it
// with the wire format alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pollox {

// Turns the bytes of an event stream, in pieces cut anywhere, into the data of its events: lines end at a line
// feed (carriage returns before it dropped), "event:" names the event, "data:" lines gather (leading white space
// dropped, joined by line feeds), an empty line dispatches. Only unnamed events and events named "frame" give
// their data. Bytes are UTF-8, a character cut between pieces decoded whole, ill-formed sequences as U+FFFD.
// A pending line, and one event's data, may hold at most this many bytes, so a server cannot make the client keep
// an endless line or event.
inline constexpr std::size_t kMaxSseEventBytes = std::size_t{16} << 20;

class SseDecoder {
 public:
  // Once a line or an event outgrows kMaxSseEventBytes the decoder is spent: it drops what it holds, gives no
  // further events and `overflowed()` says so; the reader ends the stream.
  [[nodiscard]] std::vector<std::string> feed(std::string_view bytes);
  [[nodiscard]] bool overflowed() const { return overflowed_; }

 private:
  void take_line(std::string_view line, std::vector<std::string>& out);

  std::string pending_bytes_;  // the start of a character the next piece completes
  std::string buffer_;         // text after the last line feed
  std::string event_;
  std::vector<std::string> data_;
  std::size_t data_bytes_ = 0;  // the event's data joined, line feeds included
  bool overflowed_ = false;
};

}  // namespace pollox
