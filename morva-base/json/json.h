// The project's JSON value and its scalar readers and writers, by declaration only: a header can
// name them without pulling in the JSON library. Code that reads or writes records, lists, maps or
// tagged values includes "morva-base/json/codec.h", which holds the generic forms.
//
// Reading follows the messages of the JSON reader the formats were first written against: a
// failure names what was met and what was expected ("invalid type: floating point `2.5`, expected
// i32"), and the first failure met in document order is the one reported. Nothing is repaired or
// defaulted beyond what a record's description allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "morva-base/error.h"

namespace morva::base::json {

// Objects keep their members in the order they were read or written.
using Json = nlohmann::ordered_json;

// ---- Text ----

// The value as JSON text: compact, or pretty with `indent` spaces. Each ill-formed UTF-8 sequence in a string
// is written as U+FFFD, so writing never fails, whatever bytes a page or a file put in a string.
[[nodiscard]] std::string to_text(const Json& value, int indent = -1);

// ---- Messages ----

// How a JSON value is named in messages: "unit value", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string found(const Json& value);
// A number as messages print it: every digit, no exponent, and always a decimal point ("2.0").
[[nodiscard]] std::string format_float(double value);

[[nodiscard]] Error invalid_type(const Json& value, std::string_view expected);
[[nodiscard]] Error invalid_type_found(std::string_view found_text, std::string_view expected);
[[nodiscard]] Error invalid_value(std::string_view found_text, std::string_view expected);
[[nodiscard]] Error invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] Error missing_field(std::string_view name);
[[nodiscard]] Error duplicate_field(std::string_view name);
// "data did not match any variant of untagged enum {type}".
[[nodiscard]] Error no_variant_matched(std::string_view type);
// "{what} with 4 elements", "{what} with 1 element".
[[nodiscard]] std::string with_elements(std::string_view what, std::size_t count);
// "3 elements in sequence", "1 element in sequence".
[[nodiscard]] std::string elements_in_sequence(std::size_t count);

// ---- Scalars ----
//
// Integers must be JSON integers within the width ("invalid type: floating point `2.5`, expected
// i32", "invalid value: integer `4294967296`, expected u32"). A 32-bit float takes any JSON number,
// the nearest float, beyond the range an infinity of its sign; a 64-bit float any JSON number.
// A writer gives NaN and infinities as null, and a 32-bit float as its exact 64-bit widening.

[[nodiscard]] Result<void> read_json(const Json& value, float& out);
[[nodiscard]] Result<void> read_json(const Json& value, double& out);
[[nodiscard]] Result<void> read_json(const Json& value, std::int16_t& out);
[[nodiscard]] Result<void> read_json(const Json& value, std::int32_t& out);
[[nodiscard]] Result<void> read_json(const Json& value, std::uint8_t& out);
[[nodiscard]] Result<void> read_json(const Json& value, std::uint16_t& out);
[[nodiscard]] Result<void> read_json(const Json& value, std::uint32_t& out);
[[nodiscard]] Result<void> read_json(const Json& value, std::uint64_t& out);
[[nodiscard]] Result<void> read_json(const Json& value, bool& out);
[[nodiscard]] Result<void> read_json(const Json& value, std::string& out);
// A string of exactly one Unicode scalar value.
[[nodiscard]] Result<void> read_json(const Json& value, char32_t& out);

[[nodiscard]] Json write_json(float value);
[[nodiscard]] Json write_json(double value);
[[nodiscard]] Json write_json(std::int16_t value);
[[nodiscard]] Json write_json(std::int32_t value);
[[nodiscard]] Json write_json(std::uint8_t value);
[[nodiscard]] Json write_json(std::uint16_t value);
[[nodiscard]] Json write_json(std::uint32_t value);
[[nodiscard]] Json write_json(std::uint64_t value);
[[nodiscard]] Json write_json(bool value);
[[nodiscard]] Json write_json(const std::string& value);
[[nodiscard]] Json write_json(char32_t value);

}  // namespace morva::base::json
