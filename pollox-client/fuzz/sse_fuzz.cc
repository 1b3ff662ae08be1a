// The push client's reading of a server-sent-events stream. Input: one byte that gives the length of the pieces
// the stream is cut into (1 to 16 bytes), then the stream's bytes. What must hold: the events are the same however
// the stream is cut, and every event's data is well-formed UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/utf8.h"
#include "pollox-client/sse_decoder.h"

namespace {

std::string joined(const std::vector<std::string>& events) {
  std::string text;
  for (const std::string& event : events) text += event + "\n--\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view stream = morva::fuzz::as_text(data + 1, size - 1);

  pollox::SseDecoder whole;
  const std::vector<std::string> at_once = whole.feed(stream);
  pollox::SseDecoder cut;
  std::vector<std::string> in_pieces;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    for (std::string& event : cut.feed(stream.substr(at, piece))) in_pieces.push_back(std::move(event));
  }
  morva::fuzz::check(at_once == in_pieces, "a stream cut into pieces gives the events it gives whole",
                     joined(at_once), joined(in_pieces));
  for (const std::string& event : at_once) {
    morva::fuzz::check(morva::base::is_valid_utf8(event), "event data is well-formed UTF-8", event);
  }
  return 0;
}
