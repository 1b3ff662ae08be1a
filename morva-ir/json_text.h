// Parsing JSON text for the view-package readers.
#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/error.h"
#include "morva-ir/json_value.h"

namespace morva::ir {

// Text nested deeper than this is refused, as by every JSON read of the view-package format.
inline constexpr std::size_t kMaxJsonDepth = 128;

enum class RepeatedKeys {
  // A parsed value: one entry per key, the value given last at the place of the first.
  LaterWins,
  // The value as the text spelled it: a repeated key stays as a second member, so that a record
  // reader can refuse a field given twice while a map reader lets the later entry win.
  Keep,
};

// Parses exactly one JSON value; white space may follow it, anything else fails.
// The failure is the parser's message with its line and column.
[[nodiscard]] base::Result<Json> parse_json_text(std::string_view text, RepeatedKeys repeated = RepeatedKeys::LaterWins);

// Parses the text keeping repeated keys (RepeatedKeys::Keep) and reads the value with `read`, so
// that a listed key given twice in one record fails the read.
template <typename Read>
[[nodiscard]] auto read_json_text(std::string_view text, Read&& read) -> std::invoke_result_t<Read&, const Json&> {
  auto value = parse_json_text(text, RepeatedKeys::Keep);
  if (!value) return std::unexpected(std::move(value.error()));
  return read(*value);
}

// The value with every repeated key folded as a parsed value holds it (see RepeatedKeys::LaterWins).
[[nodiscard]] Json fold_repeated_keys(const Json& value);

}  // namespace morva::ir
