// The JSON form of the computed style: an object keyed by the field names (only the fields that
// differ from the default need be given) or an array of the fields in declaration order.
#pragma once

#include "morva-base/error.h"
#include "morva-css/computed_style.h"
#include "morva-css/values/json.h"

namespace morva::css {

// Reads a record: the default overwritten by the fields the value gives. An object's keys that name
// no field are passed over unread; an array gives the fields by position, the rest keep their
// defaults. The first bad value ends the read with its own failure; on failure `out` holds no
// meaningful record.
[[nodiscard]] base::Result<void> read_json(const Json& value, ComputedStyle& out);

// Writes every one of the 309 fields, in declaration order, with its value (absent optionals as
// null, empty lists as empty arrays, NaN and infinite floats as null). Never fails.
[[nodiscard]] Json write_json(const ComputedStyle& value);

// The text reader's hook (morva-base/json/text_decoder.h): ComputedStyle::read_text into `out`.
[[nodiscard]] base::Result<void> read_text_form(base::json::TextReader& reader, ComputedStyle& out);

// The same, as a value: the record read, or the first failure.
[[nodiscard]] base::Result<ComputedStyle> deserialize_computed_style(const Json& value);
[[nodiscard]] Json serialize_computed_style(const ComputedStyle& value);

}  // namespace morva::css
