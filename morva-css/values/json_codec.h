// One set of JSON rules for every style value: keyword enumerations, records in object or array
// form, tagged variants, scalars, optional values, lists and pairs, with the messages a reader sees.
// Include this only in source files that read or write style values as JSON.
//
// Reading follows the forms of the JSON form of style values:
// - a keyword is a string holding its name, or a one-member object keyed by the name whose value is
//   null;
// - a tagged variant is a string for an alternative without data, or a one-member object keyed by
//   the alternative's name whose value is the one payload value (newtype), an object of named fields
//   (struct variant) or an array of unnamed values (tuple variant);
// - a record is an object keyed by its field names (visited in document order, unknown keys skipped
//   unread) or an array of its fields in declaration order.
// The first failure met, in document order, is the one reported; nothing is repaired or defaulted.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-css/values/border.h"
#include "morva-css/values/json.h"
#include "morva-css/values/keyword.h"
#include "morva-css/values/sides.h"

// Returns the failure of a Result<void> expression from the enclosing function.
#define MORVA_CSS_TRY(...)                                                  \
  do {                                                                      \
    if (auto morva_css_try_result_ = (__VA_ARGS__); !morva_css_try_result_) \
      return std::unexpected(std::move(morva_css_try_result_.error()));     \
  } while (false)

namespace morva::css {

namespace json_rules {

// How a JSON value is named in messages: "unit value", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string found(const Json& value);
// A number as messages print it: every digit, no exponent, and always a decimal point ("2.0").
[[nodiscard]] std::string format_float(double value);

[[nodiscard]] base::Error invalid_type(const Json& value, std::string_view expected);
[[nodiscard]] base::Error invalid_type_found(std::string_view found_text, std::string_view expected);
[[nodiscard]] base::Error invalid_value(std::string_view found_text, std::string_view expected);
[[nodiscard]] base::Error invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] base::Error missing_field(std::string_view name);
[[nodiscard]] base::Error duplicate_field(std::string_view name);
// "{what} with 4 elements", "{what} with 1 element".
[[nodiscard]] std::string with_elements(std::string_view what, std::size_t count);

// ---- Tagged variants ----

// The alternative a value names and its payload (null for a bare string).
struct VariantHead {
  std::size_t index = 0;
  const Json* payload = nullptr;
};

// A string, or an object with exactly one member, naming one of `names`.
[[nodiscard]] base::Result<VariantHead> read_variant_head(const Json& value, std::span<const std::string_view> names);
template <Keyword K>
[[nodiscard]] base::Result<VariantHead> read_variant_head(const Json& value) {
  return read_variant_head(value, keyword_names<K>());
}
// An alternative without data: a bare name, or a payload that is null.
[[nodiscard]] base::Result<void> expect_unit(const VariantHead& head);
// An alternative carrying one value: the payload, which must be present.
[[nodiscard]] base::Result<const Json*> newtype_payload(const VariantHead& head);
// An alternative with named fields: the payload, which must be an object.
[[nodiscard]] base::Result<const Json*> struct_payload(const VariantHead& head);
// An alternative with several unnamed values: the payload, which must be a non-empty array.
// `qualified` names it as "Type::Alternative".
[[nodiscard]] base::Result<const Json*> tuple_payload(const VariantHead& head, std::string_view qualified);

template <class T>
[[nodiscard]] base::Result<void> read_newtype(const VariantHead& head, T& out);

// Reads an array element by element: a missing element fails with "invalid length {i}, expected
// {expecting()}", elements left over with "invalid length {n}, expected fewer elements in array".
// `expecting` builds its text only when an element is missing, so a good read builds no message.
template <class Expecting>
class SeqReader {
 public:
  SeqReader(const Json& array, Expecting expecting) : array_(array), expecting_(std::move(expecting)) {}

  template <class T>
  [[nodiscard]] base::Result<void> next(T& out);
  [[nodiscard]] base::Result<void> finish() const {
    if (index_ < array_.size()) return std::unexpected(invalid_length(array_.size(), "fewer elements in array"));
    return {};
  }

 private:
  const Json& array_;
  Expecting expecting_;
  std::size_t index_ = 0;
};

template <class... T>
[[nodiscard]] base::Result<void> read_tuple_variant(const VariantHead& head, std::string_view qualified, T&... out) {
  auto payload = tuple_payload(head, qualified);
  if (!payload) return std::unexpected(std::move(payload.error()));
  SeqReader seq(**payload,
                [qualified] { return with_elements("tuple variant " + std::string(qualified), sizeof...(T)); });
  base::Result<void> result;
  (void)((result = seq.next(out)) && ...);
  if (!result) return result;
  return seq.finish();
}

[[nodiscard]] Json write_unit_variant(std::string_view name);
[[nodiscard]] Json write_newtype_variant(std::string_view name, Json payload);
template <class... T>
[[nodiscard]] Json write_tuple_variant(std::string_view name, const T&... values);

// ---- Records ----

// What a reader does with a field that the document does not give.
enum class Missing : std::uint8_t {
  Required,  // "missing field `x`" (object form), "invalid length" (array form)
  Absent,    // an optional field: absent when its key is missing; the array form still needs it
  Default,   // the record's default value, in both forms
};

// The ordinary reading and writing of a field's type.
struct DefaultCodec {
  template <class T>
  [[nodiscard]] base::Result<void> read(const Json& value, T& out) const;
  template <class T>
  [[nodiscard]] Json write(const T& value) const;
};

template <class R, class T, class Codec = DefaultCodec>
struct Field {
  std::string_view name;
  T R::*member;
  Missing missing = Missing::Required;
  Codec codec{};
};

template <class R, class T>
[[nodiscard]] constexpr Field<R, T> field(std::string_view name, T R::*member, Missing missing = Missing::Required) {
  return Field<R, T>{name, member, missing, DefaultCodec{}};
}
template <class R, class T, class Codec>
[[nodiscard]] constexpr Field<R, T, Codec> field(std::string_view name, T R::*member, Missing missing, Codec codec) {
  return Field<R, T, Codec>{name, member, missing, codec};
}

// A record's name (as messages give it) and its fields in declaration order.
template <class R, class... F>
struct Record {
  std::string_view name;
  std::tuple<F...> fields;
};

template <class R, class... F>
[[nodiscard]] constexpr Record<R, F...> record(std::string_view name, F... fields) {
  return Record<R, F...>{name, std::tuple<F...>{fields...}};
}

namespace detail {
// Calls fn on the field at a run-time position.
template <class Tuple, class Fn>
base::Result<void> with_field(const Tuple& fields, std::size_t index, Fn&& fn) {
  base::Result<void> result;
  std::apply(
      [&](const auto&... f) {
        std::size_t k = 0;
        ((k++ == index ? (void)(result = fn(f)) : (void)0), ...);
      },
      fields);
  return result;
}

template <class Tuple>
std::size_t field_index(const Tuple& fields, std::string_view key) {
  std::size_t found = std::tuple_size_v<Tuple>;
  std::apply(
      [&](const auto&... f) {
        std::size_t k = 0;
        ((found == std::tuple_size_v<Tuple> && f.name == key ? (void)(found = k) : (void)0, ++k), ...);
      },
      fields);
  return found;
}

}  // namespace detail

// The object form of a record: members in document order, unknown keys skipped unread, a field met
// twice refused, then the fields not given in declaration order.
template <class R, class... F>
[[nodiscard]] base::Result<void> read_record_object(const Json& object, R& out, const Record<R, F...>& desc) {
  constexpr std::size_t kCount = sizeof...(F);
  std::array<bool, kCount> given{};
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::size_t index = detail::field_index(desc.fields, it.key());
    if (index == kCount) continue;
    if (given[index]) return std::unexpected(duplicate_field(it.key()));
    given[index] = true;
    MORVA_CSS_TRY(detail::with_field(desc.fields, index, [&](const auto& f) {
      return f.codec.read(it.value(), out.*(f.member));
    }));
  }
  std::optional<R> defaults;
  for (std::size_t i = 0; i < kCount; ++i) {
    if (given[i]) continue;
    MORVA_CSS_TRY(detail::with_field(desc.fields, i, [&](const auto& f) -> base::Result<void> {
      switch (f.missing) {
        case Missing::Required: return std::unexpected(missing_field(f.name));
        case Missing::Absent: out.*(f.member) = {}; return {};
        case Missing::Default:
          if (!defaults) defaults.emplace();
          out.*(f.member) = (*defaults).*(f.member);
          return {};
      }
      return {};
    }));
  }
  return {};
}

// A record in either form; any other JSON kind fails with "expected struct {Name}".
template <class R, class... F>
[[nodiscard]] base::Result<void> read_record(const Json& value, R& out, const Record<R, F...>& desc) {
  constexpr std::size_t kCount = sizeof...(F);
  if (value.is_object()) return read_record_object(value, out, desc);
  if (!value.is_array()) return std::unexpected(invalid_type(value, "struct " + std::string(desc.name)));
  const std::size_t length = value.size();
  std::optional<R> defaults;
  for (std::size_t i = 0; i < kCount; ++i) {
    MORVA_CSS_TRY(detail::with_field(desc.fields, i, [&](const auto& f) -> base::Result<void> {
      if (i < length) return f.codec.read(value[i], out.*(f.member));
      if (f.missing != Missing::Default) {
        return std::unexpected(invalid_length(length, with_elements("struct " + std::string(desc.name), kCount)));
      }
      if (!defaults) defaults.emplace();
      out.*(f.member) = (*defaults).*(f.member);
      return {};
    }));
  }
  if (length > kCount) return std::unexpected(invalid_length(length, "fewer elements in array"));
  return {};
}

// A record as an object with every field, in declaration order. A record's field names are
// distinct, so each member is appended without the key lookup that assigning by key would make.
template <class R, class... F>
[[nodiscard]] Json write_record(const R& value, const Record<R, F...>& desc) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  members.reserve(sizeof...(F));
  std::apply(
      [&](const auto&... f) { (members.emplace_back(std::string(f.name), f.codec.write(value.*(f.member))), ...); },
      desc.fields);
  return object;
}

// An alternative with named fields, read into members of the variant's own struct.
template <class R, class... F>
[[nodiscard]] base::Result<void> read_struct_variant(const VariantHead& head, R& out, const Record<R, F...>& desc) {
  auto payload = struct_payload(head);
  if (!payload) return std::unexpected(std::move(payload.error()));
  return read_record_object(**payload, out, desc);
}

template <class R, class... F>
[[nodiscard]] Json write_struct_variant(std::string_view name, const R& value, const Record<R, F...>& desc) {
  return write_newtype_variant(name, write_record(value, desc));
}

}  // namespace json_rules

// ---- Generic forms ----

// A keyword: its name, or a one-member object keyed by the name with a null value.
template <Keyword E>
[[nodiscard]] base::Result<void> read_json(const Json& value, E& out);
template <Keyword E>
[[nodiscard]] Json write_json(E value);

// Null is absent; anything else is read by the inner rule. Absent is written as null.
template <class T>
[[nodiscard]] base::Result<void> read_json(const Json& value, std::optional<T>& out);
template <class T>
[[nodiscard]] Json write_json(const std::optional<T>& value);

// A list: a JSON array of any length, read in order.
template <class T>
[[nodiscard]] base::Result<void> read_json(const Json& value, std::vector<T>& out);
template <class T>
[[nodiscard]] Json write_json(const std::vector<T>& value);

// A pair: an array of exactly two elements ("a tuple of size 2").
template <class A, class B>
[[nodiscard]] base::Result<void> read_json(const Json& value, std::pair<A, B>& out);
template <class A, class B>
[[nodiscard]] Json write_json(const std::pair<A, B>& value);

// A fixed-length array: exactly N elements ("an array of length N").
template <class T, std::size_t N>
[[nodiscard]] base::Result<void> read_json(const Json& value, std::array<T, N>& out);
template <class T, std::size_t N>
[[nodiscard]] Json write_json(const std::array<T, N>& value);

// The four-sided record and the corner record: every member required.
template <class T>
[[nodiscard]] base::Result<void> read_json(const Json& value, Sides<T>& out);
template <class T>
[[nodiscard]] Json write_json(const Sides<T>& value);
template <class T>
[[nodiscard]] base::Result<void> read_json(const Json& value, Corners<T>& out);
template <class T>
[[nodiscard]] Json write_json(const Corners<T>& value);

// Reads a whole value of any style value type.
template <class T>
[[nodiscard]] base::Result<T> deserialize(const Json& value) {
  T out{};
  if (auto result = read_json(value, out); !result) return std::unexpected(std::move(result.error()));
  return out;
}

template <class T>
[[nodiscard]] Json serialize(const T& value) {
  return write_json(value);
}

// ---- Definitions ----

template <Keyword E>
base::Result<void> read_json(const Json& value, E& out) {
  auto head = json_rules::read_variant_head<E>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  MORVA_CSS_TRY(json_rules::expect_unit(*head));
  out = static_cast<E>(head->index);
  return {};
}

template <Keyword E>
Json write_json(E value) {
  return Json(std::string(keyword_name(value)));
}

template <class T>
base::Result<void> read_json(const Json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  T inner{};
  MORVA_CSS_TRY(read_json(value, inner));
  out = std::move(inner);
  return {};
}

template <class T>
Json write_json(const std::optional<T>& value) {
  if (!value) return Json(nullptr);
  return write_json(*value);
}

template <class T>
base::Result<void> read_json(const Json& value, std::vector<T>& out) {
  if (!value.is_array()) return std::unexpected(json_rules::invalid_type(value, "a sequence"));
  out.clear();
  out.reserve(value.size());
  for (const Json& element : value) {
    T item{};
    MORVA_CSS_TRY(read_json(element, item));
    out.push_back(std::move(item));
  }
  return {};
}

template <class T>
Json write_json(const std::vector<T>& value) {
  Json array = Json::array();
  for (const T& item : value) array.push_back(write_json(item));
  return array;
}

template <class A, class B>
base::Result<void> read_json(const Json& value, std::pair<A, B>& out) {
  static constexpr std::string_view kExpecting = "a tuple of size 2";
  if (!value.is_array()) return std::unexpected(json_rules::invalid_type(value, kExpecting));
  json_rules::SeqReader seq(value, [] { return std::string(kExpecting); });
  MORVA_CSS_TRY(seq.next(out.first));
  MORVA_CSS_TRY(seq.next(out.second));
  return seq.finish();
}

template <class A, class B>
Json write_json(const std::pair<A, B>& value) {
  Json array = Json::array();
  array.push_back(write_json(value.first));
  array.push_back(write_json(value.second));
  return array;
}

template <class T, std::size_t N>
base::Result<void> read_json(const Json& value, std::array<T, N>& out) {
  const auto expecting = [] { return "an array of length " + std::to_string(N); };
  if (!value.is_array()) return std::unexpected(json_rules::invalid_type(value, expecting()));
  json_rules::SeqReader seq(value, expecting);
  for (T& item : out) MORVA_CSS_TRY(seq.next(item));
  return seq.finish();
}

template <class T, std::size_t N>
Json write_json(const std::array<T, N>& value) {
  Json array = Json::array();
  for (const T& item : value) array.push_back(write_json(item));
  return array;
}

namespace json_rules {

template <class T>
base::Result<void> DefaultCodec::read(const Json& value, T& out) const {
  return read_json(value, out);
}

template <class T>
Json DefaultCodec::write(const T& value) const {
  return write_json(value);
}

template <class T>
base::Result<void> read_newtype(const VariantHead& head, T& out) {
  auto payload = newtype_payload(head);
  if (!payload) return std::unexpected(std::move(payload.error()));
  return read_json(**payload, out);
}

template <class Expecting>
template <class T>
base::Result<void> SeqReader<Expecting>::next(T& out) {
  if (index_ >= array_.size()) return std::unexpected(invalid_length(index_, expecting_()));
  return read_json(array_[index_++], out);
}

template <class... T>
Json write_tuple_variant(std::string_view name, const T&... values) {
  Json array = Json::array();
  (array.push_back(write_json(values)), ...);
  return write_newtype_variant(name, std::move(array));
}

template <class T>
constexpr auto sides_record() {
  using S = Sides<T>;
  return record<S>("Sides", field("top", &S::top), field("right", &S::right), field("bottom", &S::bottom),
                   field("left", &S::left));
}

template <class T>
constexpr auto corners_record() {
  using C = Corners<T>;
  return record<C>("Corners", field("top_left", &C::top_left), field("top_right", &C::top_right),
                   field("bottom_right", &C::bottom_right), field("bottom_left", &C::bottom_left));
}

}  // namespace json_rules

template <class T>
base::Result<void> read_json(const Json& value, Sides<T>& out) {
  return json_rules::read_record(value, out, json_rules::sides_record<T>());
}

template <class T>
Json write_json(const Sides<T>& value) {
  return json_rules::write_record(value, json_rules::sides_record<T>());
}

template <class T>
base::Result<void> read_json(const Json& value, Corners<T>& out) {
  return json_rules::read_record(value, out, json_rules::corners_record<T>());
}

template <class T>
Json write_json(const Corners<T>& value) {
  return json_rules::write_record(value, json_rules::corners_record<T>());
}

}  // namespace morva::css
