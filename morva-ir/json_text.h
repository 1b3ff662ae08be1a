// Parsing JSON text for the view-package readers.
#pragma once

#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/error.h"
#include "morva-base/json/text.h"
#include "morva-ir/json_value.h"

namespace morva::ir {

// The view-package readers parse text with the project's one JSON text reader.
using base::json::kMaxJsonDepth;
using base::json::parse_json_text;
using base::json::RepeatedKeys;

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
