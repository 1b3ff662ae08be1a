// The computed style as pretty JSON text, for people reading it (the developer tools' copied node). The members,
// order, nesting and words are those of the JSON writer (computed_style_json.h), from the same field table; only
// the layout and the float digits differ: each 32-bit float is written from its own shortest digits.
#pragma once

#include "morva-base/json/pretty_writer.h"
#include "morva-css/computed_style.h"

namespace morva::css {

// Writes the style as one object value at the writer's position: all 309 members, also for a default style.
void write_json_text(base::json::PrettyJsonWriter& writer, const ComputedStyle& style);

}  // namespace morva::css
