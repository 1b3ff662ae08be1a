// Reading JSON text into the project's JSON value, the one parser every reader of text goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/json/json.h"

namespace morva::base::json {

// Text nested deeper than this is refused by every JSON read of text.
inline constexpr std::size_t kMaxJsonDepth = 128;

enum class RepeatedKeys : std::uint8_t {
  // A parsed value: one entry per key, the value given last at the place of the first.
  LaterWins,
  // The value as the text spelled it: a repeated key stays as a second member, so that a record
  // reader can refuse a field given twice while a map reader lets the later entry win.
  Keep,
};

// Parses exactly one JSON value (RFC 8259, UTF-8); white space may follow it, anything else fails.
// The failure is the parser's message with its line and column.
[[nodiscard]] Result<Json> parse_json_text(std::string_view text, RepeatedKeys repeated = RepeatedKeys::LaterWins);

// Whether some object in the value, at any depth, holds one key twice (as only RepeatedKeys::Keep leaves them).
[[nodiscard]] bool has_repeated_key(const Json& value);

}  // namespace morva::base::json
