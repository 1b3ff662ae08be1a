// The agent bridge's lines as they land: bytes read in pieces, cut into lines. Input: one byte that gives the
// length of the reads (1 to 16 bytes), then the bytes a peer sends. What must hold: the lines, and where the input
// is refused as not UTF-8, are the same however the reads cut the bytes; every line is well-formed UTF-8 without a
// line feed.
#include <cstdint>
#include <string>
#include <vector>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-base/utf8.h"
#include "morva-mcp/line_reader.h"

namespace {

struct Framed {
  std::vector<std::string> lines;
  bool refused = false;
};

Framed frame(std::string_view bytes, std::size_t read_size) {
  morva::mcp::LineFramer framer;
  Framed out;
  const auto emit = [&](morva::mcp::InputLine line) {
    morva::fuzz::check(!line.oversized, "a line within the limit is kept");
    out.lines.push_back(std::move(line.text));
  };
  for (std::size_t at = 0; at < bytes.size(); at += read_size) {
    if (!framer.feed(bytes.substr(at, read_size), emit)) {
      out.refused = true;
      return out;
    }
  }
  out.refused = !framer.finish(emit);
  return out;
}

std::string joined(const Framed& framed) {
  std::string text = framed.refused ? "refused\n" : "";
  for (const std::string& line : framed.lines) text += line + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes = morva::fuzz::as_text(data + 1, size - 1);
  const Framed whole = frame(bytes, bytes.size() + 1);
  const Framed cut = frame(bytes, data[0] % 16 + 1);
  morva::fuzz::check(whole.lines == cut.lines && whole.refused == cut.refused,
                     "reads cut anywhere frame the same lines", joined(whole), joined(cut));
  for (const std::string& line : whole.lines) {
    morva::fuzz::check(morva::base::is_valid_utf8(line), "a line is well-formed UTF-8", line);
    morva::fuzz::check(line.find('\n') == std::string::npos, "a line holds no line feed", line);
  }
  return 0;
}
