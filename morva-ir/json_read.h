// The rules and failure messages shared by the view-package record readers. The wording follows
// the JSON reader's own forms: "invalid type: {found}, expected {what}", "missing field `x`",
// "duplicate field `x`", "unknown variant `x`, expected ...", "invalid length n, expected ...".
// Include this only in source files that read view-package records.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-base/error.h"
#include "morva-css/values/json_codec.h"
#include "morva-ir/json_value.h"

namespace morva::ir::json_read {

using base::Error;
using base::Result;

// The wording and the scalar readers are the style values' own, so that a view document and the
// styles inside it fail in one voice. The met value is named as "unit value", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence" or "map".
using css::json_rules::duplicate_field;
using css::json_rules::invalid_length;
using css::json_rules::invalid_type;
using css::json_rules::missing_field;
using css::read_f32;  // any JSON number, the nearest 32-bit float (beyond the range: an infinity of its sign)
using css::read_string;
using css::read_u32;

// Elements left over after the last field of an array form.
[[nodiscard]] Error too_many_elements(std::size_t n);
// "struct Name with 3 elements" ("1 element" in the singular); `noun` is "struct" or "struct variant".
[[nodiscard]] std::string struct_with(std::string_view noun, std::string_view name, std::size_t count);
// "3 elements in sequence" ("1 element" in the singular).
[[nodiscard]] std::string elements_in_sequence(std::size_t count);
[[nodiscard]] Error no_variant_matched(std::string_view type);

// Scalars the style values do not have. The failures name the expected kind: "f64", "u8", "u64".
[[nodiscard]] Result<double> read_f64(const Json& v);
[[nodiscard]] Result<std::uint8_t> read_u8(const Json& v);
[[nodiscard]] Result<std::uint64_t> read_u64(const Json& v);

// Null is absent; anything else is read by `read_value`.
template <typename ReadValue>
[[nodiscard]] auto read_optional(const Json& v, ReadValue&& read_value)
    -> Result<std::optional<typename std::invoke_result_t<ReadValue&, const Json&>::value_type>> {
  using T = typename std::invoke_result_t<ReadValue&, const Json&>::value_type;
  if (v.is_null()) return std::optional<T>();
  auto value = read_value(v);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::optional<T>(std::move(*value));
}

[[nodiscard]] Result<std::optional<std::string>> read_optional_string(const Json& v);
[[nodiscard]] Result<std::optional<double>> read_optional_f64(const Json& v);

// A value held whole, stored as a parsed value holds it: one entry per key.
[[nodiscard]] Result<JsonValue> read_whole(const Json& v);

// Reads a tag that names one of `names` by its text, or (when `by_index`) selects it by its position
// when given as an unsigned integer. Anything else is refused as not being a variant identifier.
[[nodiscard]] Result<std::size_t> read_variant_tag(const Json& v, std::span<const std::string_view> names,
                                                   bool by_index = true);

// A tagged value whose tag sits in one member beside the variant's own fields ({"type": "steps",
// "count": 4, ...}) or, in array form, first ("steps", 4, ...). `rest` holds what was set aside
// for the variant: an object of the other members in order, or an array of the other elements.
struct TaggedContent {
  std::size_t tag = 0;
  Json rest;
};
// `type_name` names the record in a wrong-kind failure. A second tag member is refused, and a
// missing tag (an empty array too) is the missing-field failure for `tag_key`.
[[nodiscard]] Result<TaggedContent> read_tagged(const Json& v, std::string_view tag_key,
                                                std::span<const std::string_view> names, std::string_view type_name,
                                                bool by_index);

// A keyword: a string naming it, or a one-member object whose key names it and whose value is null
// (or, where `empty_map_payload` allows, an empty object). Empty or larger objects fail as
// "map with a single key"; other kinds as "string or map".
[[nodiscard]] Result<std::size_t> read_keyword(const Json& v, std::span<const std::string_view> names,
                                               bool empty_map_payload = false);

// Index of `key` in `names`, if listed (exact, case-sensitive).
[[nodiscard]] std::optional<std::size_t> index_of(std::string_view key, std::span<const std::string_view> names);

// NaN and infinities are written as null.
[[nodiscard]] Json write_f64(double v);

// Tracks which fields of one object-form record were given, refusing a field given twice.
class FieldsSeen {
 public:
  explicit FieldsSeen(std::span<const std::string_view> names) : names_(names) {}
  // Marks field `index` as given; fails with the duplicate-field failure when it already was.
  [[nodiscard]] Result<void> mark(std::size_t index);
  [[nodiscard]] bool given(std::size_t index) const { return (seen_ >> index) & 1U; }

 private:
  std::span<const std::string_view> names_;
  std::uint64_t seen_ = 0;
};

// The shape of a record for read_record: its JSON-facing name, its field keys in declaration
// order, which fields are required (bit i for field i) and how many leading elements the array
// form must hold.
struct RecordShape {
  std::string_view name;
  std::span<const std::string_view> fields;
  std::uint64_t required = 0;
  std::size_t array_minimum = 0;
  // "struct", or "struct variant" for the fields of a tagged variant ("EasingSpec::Steps").
  std::string_view noun = "struct";
  // Fields set aside beside a tag: elements left over are counted against the field count
  // ("expected 2 elements in sequence") rather than refused as "fewer elements in array".
  bool set_aside = false;
};

// Reads a record given as an object (members in order, unknown keys passed over unread, a listed
// key twice refused, then the first missing required field in declaration order refused) or as an
// array of its fields in declaration order. `read_field(index, value)` reads one field.
template <typename ReadField>
[[nodiscard]] Result<void> read_record(const Json& v, const RecordShape& shape, ReadField&& read_field) {
  if (v.is_object()) {
    FieldsSeen seen(shape.fields);
    for (const auto& member : *v.get_ptr<const Json::object_t*>()) {
      auto index = index_of(member.first, shape.fields);
      if (!index) continue;
      if (auto marked = seen.mark(*index); !marked) return marked;
      if (auto r = read_field(*index, member.second); !r) return r;
    }
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      if (((shape.required >> i) & 1U) && !seen.given(i)) return std::unexpected(missing_field(shape.fields[i]));
    }
    return {};
  }
  if (v.is_array()) {
    if (v.size() < shape.array_minimum) {
      return std::unexpected(invalid_length(v.size(), struct_with(shape.noun, shape.name, shape.fields.size())));
    }
    if (v.size() > shape.fields.size()) {
      if (shape.set_aside) return std::unexpected(invalid_length(v.size(), elements_in_sequence(shape.fields.size())));
      return std::unexpected(too_many_elements(v.size()));
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (auto r = read_field(i, v[i]); !r) return r;
    }
    return {};
  }
  return std::unexpected(invalid_type(v, std::string(shape.noun) + " " + std::string(shape.name)));
}

// Reads a JSON object as a map in member order; a key repeated in the text leaves the later value.
template <typename Map, typename ReadValue>
[[nodiscard]] Result<Map> read_map(const Json& v, ReadValue&& read_value) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
  Map out;
  for (const auto& member : *v.get_ptr<const Json::object_t*>()) {
    auto value = read_value(member.second);
    if (!value) return std::unexpected(std::move(value.error()));
    out.insert_or_assign(member.first, std::move(*value));
  }
  return out;
}

// Reads a JSON array element by element.
template <typename T, typename ReadElement>
[[nodiscard]] Result<std::vector<T>> read_sequence(const Json& v, ReadElement&& read_element) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& element : v) {
    auto value = read_element(element);
    if (!value) return std::unexpected(std::move(value.error()));
    out.push_back(std::move(*value));
  }
  return out;
}

// Stores a successful read in `slot`, or passes the failure on.
template <typename T, typename R>
[[nodiscard]] Result<void> assign(T& slot, R&& read) {
  if (!read) return std::unexpected(std::move(read.error()));
  slot = std::move(*read);
  return {};
}

// The record read so far, unless reading its members failed.
template <typename T>
[[nodiscard]] Result<T> finish(Result<void> r, T value) {
  if (!r) return std::unexpected(std::move(r.error()));
  return value;
}

}  // namespace morva::ir::json_read
