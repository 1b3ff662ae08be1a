// Reading and writing style values as JSON: the project's JSON codec (morva-base/json/codec.h) with
// the style values' keywords and field descriptions. Include this only in source files that read or
// write style values as JSON; headers use morva-css/values/json.h.
//
// Every form, rule and message is the codec's: a keyword is a string holding its name, or a
// one-member object keyed by the name whose value is null; records and tagged values follow their
// descriptions in morva-css/values/json_fields.h.
#pragma once

#include <cstddef>
#include <string>

#include "morva-base/json/codec.h"
#include "morva-css/values/json.h"
#include "morva-css/values/json_fields.h"
#include "morva-css/values/keyword.h"

namespace morva::css {

// Brought in again after the generic forms, so that every overload of the codec takes part.
using base::json::deserialize;
using base::json::read_json;
using base::json::serialize;
using base::json::write_json;

// A keyword: its name, or a one-member object keyed by the name with a null value.
template <Keyword E>
[[nodiscard]] base::Result<void> read_json(const Json& value, E& out) {
  MORVA_TRY_ASSIGN(const std::size_t index, base::json::read_keyword(value, keyword_names<E>()));
  out = static_cast<E>(index);
  return {};
}

template <Keyword E>
[[nodiscard]] Json write_json(E value) {
  return Json(std::string(keyword_name(value)));
}

}  // namespace morva::css

// Defines the reader and writer that morva-css/values/json.h declares for a described value type.
#define MORVA_CSS_DEFINE_JSON(Type)                                                                      \
  base::Result<void> read_json(const Json& value, Type& out) { return base::json::read_described(value, out); } \
  Json write_json(const Type& value) { return base::json::write_described(value); }
