// Reading style values straight from JSON text (morva-base/json/text_decoder.h): the text forms the
// style values have beyond their descriptions. Include this only in source files that read style
// values from text, before they instantiate a text read.
#pragma once

#include <cstddef>

#include "morva-base/json/text_decoder.h"
#include "morva-css/values/json_codec.h"
#include "morva-css/values/keyword.h"

namespace morva::css {

// A keyword by the rules of every keyword: its name, or a one-member object keyed by the name with a
// null value; the same names and order as its value reader.
template <Keyword E>
[[nodiscard]] base::Result<void> read_text_form(base::json::TextReader& reader, E& out) {
  MORVA_TRY_ASSIGN(const std::size_t index, base::json::read_keyword_text(reader, keyword_names<E>()));
  out = static_cast<E>(index);
  return {};
}

// A colour: a string checked as the value reader checks it, without a JSON value in between.
[[nodiscard]] base::Result<void> read_text_form(base::json::TextReader& reader, Color& out);

}  // namespace morva::css
