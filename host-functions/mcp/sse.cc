#include "host-functions/mcp/sse.h"

#include <charconv>
#include <cstdint>

#include "morva-base/utf8.h"

namespace morva::host {

namespace {

constexpr std::string_view kOverflow = "SSE event exceeds 16777216 bytes";

// Where the first line ends: the terminator's offset and length. A carriage return as the buffer's last byte
// waits for the next chunk, which may begin with the line feed that completes it.
std::optional<std::pair<std::size_t, std::size_t>> first_terminator(std::string_view buffer) {
  const std::size_t at = buffer.find_first_of("\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  if (buffer[at] == '\n') return std::pair{at, std::size_t{1}};
  if (at + 1 == buffer.size()) return std::nullopt;
  return std::pair{at, buffer[at + 1] == '\n' ? std::size_t{2} : std::size_t{1}};
}

// A retry value: ASCII digits only, fitting in 64 bits.
std::optional<std::chrono::milliseconds> retry_value(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::uint64_t ms = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  // from_chars takes no sign for unsigned numbers, so what it read was digits alone.
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
      std::min<std::uint64_t>(ms, static_cast<std::uint64_t>(std::chrono::milliseconds::max().count()))));
}

}  // namespace

base::Result<std::vector<std::string>> parse_sse_event(SseDecoder& decoder, std::string_view received) {
  decoder.buffer.append(received);
  std::vector<std::string> payloads;
  std::size_t consumed = 0;
  while (true) {
    const std::string_view rest = std::string_view(decoder.buffer).substr(consumed);
    const auto terminator = first_terminator(rest);
    if (!terminator) break;
    const std::string line = base::utf8_with_replacement(rest.substr(0, terminator->first));
    consumed += terminator->first + terminator->second;
    if (line.empty()) {
      if (decoder.data_lines.empty()) continue;
      std::string payload;
      for (std::size_t i = 0; i < decoder.data_lines.size(); ++i) {
        if (i != 0) payload += '\n';
        payload += decoder.data_lines[i];
      }
      payloads.push_back(std::move(payload));
      decoder.data_lines.clear();
      decoder.data_bytes = 0;
      continue;
    }
    if (line.front() == ':') continue;
    const std::size_t colon = line.find(':');
    const std::string_view name = std::string_view(line).substr(0, colon);
    std::string_view value = colon == std::string::npos ? std::string_view() : std::string_view(line).substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (name == "data") {
      decoder.data_bytes += value.size() + (decoder.data_lines.empty() ? 0 : 1);
      if (decoder.data_bytes > kMaxSseEventBytes) return base::fail(std::string(kOverflow));
      decoder.data_lines.emplace_back(value);
    } else if (name == "retry") {
      if (const auto retry = retry_value(value)) decoder.retry = retry;
    }
  }
  decoder.buffer.erase(0, consumed);
  if (decoder.buffer.size() > kMaxSseEventBytes) return base::fail(std::string(kOverflow));
  return payloads;
}

}  // namespace morva::host
