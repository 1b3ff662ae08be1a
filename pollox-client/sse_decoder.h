// The reading of a server-sent-events stream, on its own (no asynchronous runtime), so parsers and tools can link it
// with the wire format alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pollox {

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

}  // namespace pollox
