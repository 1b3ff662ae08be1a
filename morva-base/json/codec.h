// The typed JSON codec: every record, tagged value, list, map and optional value of the project is
// read and written here, from the descriptions of morva-base/record.h. Include this only in source
// files that read or write JSON (it brings in the JSON library); headers use morva-base/json/json.h.
//
// Forms read, and the messages a reader sees:
// - a record is an object keyed by its field names (members visited in document order, unknown
//   keys skipped unread, a field given twice refused, then the fields not given in declaration
//   order: "missing field `x`" for a required one) or an array of its fields in declaration order
//   ("invalid length 1, expected struct Name with 3 elements", "invalid length 4, expected fewer
//   elements in array");
// - a tagged value (externally tagged) is a string for an alternative without data, or a
//   one-member object keyed by the alternative's name whose value is the one payload value
//   (newtype), an array of unnamed values (tuple) or an object of named fields (record);
// - an internally tagged value is one object whose tag member sits beside the alternative's fields
//   ({"type": "steps", "count": 4}), or an array whose first element is the tag;
// - null is an absent optional value; a list is an array of any length; a map is an object, a key
//   repeated in the text leaving the later value.
// The first failure met, in document order, is the one reported (a record that checks its array's
// length first, LengthCheck::Before, reports a wrong count before a bad element).
//
// Use: describe a type once, next to where it is read, then read and write it whole.
//
//   constexpr auto describe(std::type_identity<TocEntry>) {   // in TocEntry's namespace
//     return base::record<TocEntry>("TocEntry", base::field("sha256", &TocEntry::sha256),
//                                   base::field("size", &TocEntry::size));
//   }
//   MORVA_TRY_ASSIGN(TocEntry entry, base::json::deserialize<TocEntry>(value));
//   Json written = base::json::serialize(entry);
//
// Reading a type T goes through `read_json(const Json&, T&)`: the scalar overloads of json.h, the
// generic forms below, a type's own overloads found by argument-dependent lookup, or, for a type
// with a description (`describe(std::type_identity<T>)`, see record.h), its record or tagged form.
// Writing goes through `write_json` the same way. A field may name a codec of its own: an object
// with `Result<void> read(const Json&, T&) const` and `Json write(const T&) const`.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "morva-base/record.h"

namespace morva::base::json {

// ---- Generic forms (declared first, so that they nest in any order) ----

// Null is absent; anything else is read by the inner rule. Absent is written as null.
template <class T>
[[nodiscard]] Result<void> read_json(const Json& value, std::optional<T>& out);
template <class T>
[[nodiscard]] Json write_json(const std::optional<T>& value);

// A list: an array of any length, read in order ("expected a sequence").
template <class T>
[[nodiscard]] Result<void> read_json(const Json& value, std::vector<T>& out);
template <class T>
[[nodiscard]] Json write_json(const std::vector<T>& value);

// A pair: an array of exactly two elements ("a tuple of size 2").
template <class A, class B>
[[nodiscard]] Result<void> read_json(const Json& value, std::pair<A, B>& out);
template <class A, class B>
[[nodiscard]] Json write_json(const std::pair<A, B>& value);

// A fixed-length array: exactly N elements ("an array of length N").
template <class T, std::size_t N>
[[nodiscard]] Result<void> read_json(const Json& value, std::array<T, N>& out);
template <class T, std::size_t N>
[[nodiscard]] Json write_json(const std::array<T, N>& value);

// A map keyed by text: an object ("expected a map"); a key repeated in the text leaves the later value.
template <class T>
[[nodiscard]] Result<void> read_json(const Json& value, std::unordered_map<std::string, T>& out);
template <class T>
[[nodiscard]] Json write_json(const std::unordered_map<std::string, T>& value);

// A described type: its record or tagged form. A type that declares read_json and write_json of
// its own (to build its reader once, in its own source file) defines them with these two.
template <Described T>
[[nodiscard]] Result<void> read_described(const Json& value, T& out);
template <Described T>
[[nodiscard]] Json write_described(const T& value);
template <Described T>
[[nodiscard]] Result<void> read_json(const Json& value, T& out) {
  return read_described(value, out);
}
template <Described T>
[[nodiscard]] Json write_json(const T& value) {
  return write_described(value);
}

// Reads a whole value of any type.
template <class T>
[[nodiscard]] Result<T> deserialize(const Json& value) {
  T out{};
  MORVA_TRY(read_json(value, out));
  return out;
}

template <class T>
[[nodiscard]] Json serialize(const T& value) {
  return write_json(value);
}

// ---- Records ----

// The three readings of one record. `read_record` takes either form and refuses any other JSON
// kind with "expected struct {Name}"; `read_record_object` takes the object form only (the caller
// has checked the kind); `read_variant_fields` reads the fields that stood beside an internal tag
// (see read_tagged), whose array form counts elements left over as "expected N elements in
// sequence" and names the record "struct variant {Name}".
template <class Desc>
[[nodiscard]] Result<void> read_record(const Json& value, typename Desc::Type& out, const Desc& desc);
template <class Desc>
[[nodiscard]] Result<void> read_record_object(const Json& object, typename Desc::Type& out, const Desc& desc);
template <class Desc>
[[nodiscard]] Result<void> read_variant_fields(const Json& rest, typename Desc::Type& out, const Desc& desc);

// A record as an object with its fields in declaration order (a DefaultOmitted field only while it
// is set). `append_fields` adds the same members to an object already begun.
template <class Desc>
[[nodiscard]] Json write_record(const typename Desc::Type& value, const Desc& desc);
template <class Desc>
void append_fields(Json& object, const typename Desc::Type& value, const Desc& desc);

// Whether a member holds nothing worth writing: an absent optional, an empty text, list or map, a
// record equal to its default.
template <class T>
[[nodiscard]] bool is_unset(const T& value) {
  if constexpr (requires { value.has_value(); }) {
    return !value.has_value();
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else if constexpr (requires { value.is_default(); }) {
    return value.is_default();
  } else {
    return value == T{};
  }
}

// ---- Externally tagged values ----

// The alternative a value names and its payload (null for a bare string).
struct VariantHead {
  std::size_t index = 0;
  const Json* payload = nullptr;
};

// A string, or an object with exactly one member, naming one of `names`.
[[nodiscard]] Result<VariantHead> read_variant_head(const Json& value, std::span<const std::string_view> names);
// An alternative without data: a bare name, or a payload that is null.
[[nodiscard]] Result<void> expect_unit(const VariantHead& head);
// An alternative carrying one value: the payload, which must be present.
[[nodiscard]] Result<const Json*> newtype_payload(const VariantHead& head);
// An alternative with named fields: the payload, which must be an object.
[[nodiscard]] Result<const Json*> struct_payload(const VariantHead& head);
// An alternative with several unnamed values: the payload, which must be a non-empty array.
// `qualified` names it as "Type::Alternative".
[[nodiscard]] Result<const Json*> tuple_payload(const VariantHead& head, std::string_view qualified);

template <class T>
[[nodiscard]] Result<void> read_newtype(const VariantHead& head, T& out) {
  MORVA_TRY_ASSIGN(const Json* payload, newtype_payload(head));
  return read_json(*payload, out);
}

// Reads an array element by element: a missing element fails with "invalid length {i}, expected
// {expecting()}", elements left over with "invalid length {n}, expected fewer elements in array".
// `expecting` builds its text only when an element is missing, so a good read builds no message.
template <class Expecting>
class SeqReader {
 public:
  SeqReader(const Json& array, Expecting expecting) : array_(array), expecting_(std::move(expecting)) {}

  template <class T>
  [[nodiscard]] Result<void> next(T& out) {
    if (index_ >= array_.size()) return std::unexpected(invalid_length(index_, expecting_()));
    return read_json(array_[index_++], out);
  }
  [[nodiscard]] Result<void> finish() const {
    if (index_ < array_.size()) return std::unexpected(invalid_length(array_.size(), "fewer elements in array"));
    return {};
  }

 private:
  const Json& array_;
  Expecting expecting_;
  std::size_t index_ = 0;
};

template <class... T>
[[nodiscard]] Result<void> read_tuple_variant(const VariantHead& head, std::string_view qualified, T&... out) {
  MORVA_TRY_ASSIGN(const Json* payload, tuple_payload(head, qualified));
  SeqReader seq(*payload, [qualified] { return with_elements("tuple variant " + std::string(qualified), sizeof...(T)); });
  Result<void> result;
  (void)((result = seq.next(out)) && ...);
  if (!result) return result;
  return seq.finish();
}

template <class Desc>
[[nodiscard]] Result<void> read_struct_variant(const VariantHead& head, typename Desc::Type& out, const Desc& desc) {
  MORVA_TRY_ASSIGN(const Json* payload, struct_payload(head));
  return read_record_object(*payload, out, desc);
}

[[nodiscard]] Json write_unit_variant(std::string_view name);
[[nodiscard]] Json write_newtype_variant(std::string_view name, Json payload);
template <class... T>
[[nodiscard]] Json write_tuple_variant(std::string_view name, const T&... values) {
  Json array = Json::array();
  (array.push_back(write_json(values)), ...);
  return write_newtype_variant(name, std::move(array));
}
template <class Desc>
[[nodiscard]] Json write_struct_variant(std::string_view name, const typename Desc::Type& value, const Desc& desc) {
  return write_newtype_variant(name, write_record(value, desc));
}

// A tagged value by its description: the kind from the name, every other member reset, then the
// payload the kind carries.
template <class R, class K, class O, class... A>
[[nodiscard]] Result<void> read_variant(const Json& value, R& out, const Variant<R, K, O, A...>& desc);
template <class R, class K, class O, class... A>
[[nodiscard]] Json write_variant(const R& value, const Variant<R, K, O, A...>& desc);

// A keyword: a string naming it, or a one-member object whose key names it and whose value is null
// (or, where `empty_map_payload` allows, an empty object). Gives the position in `names`.
[[nodiscard]] Result<std::size_t> read_keyword(const Json& value, std::span<const std::string_view> names,
                                               bool empty_map_payload = false);

// A field holding an enumeration read and written as a keyword of `names` (enumerator i has name i).
template <class E>
struct KeywordCodec {
  std::span<const std::string_view> names;
  bool empty_map_payload = false;

  [[nodiscard]] Result<void> read(const Json& value, E& out) const {
    MORVA_TRY_ASSIGN(const std::size_t index, read_keyword(value, names, empty_map_payload));
    out = static_cast<E>(index);
    return {};
  }
  [[nodiscard]] Json write(E value) const { return Json(std::string(names[static_cast<std::size_t>(value)])); }
};

template <class E>
[[nodiscard]] constexpr KeywordCodec<E> keyword(std::span<const std::string_view> names,
                                                bool empty_map_payload = false) {
  return KeywordCodec<E>{names, empty_map_payload};
}

// ---- Internally tagged values ----

// Reads a tag that names one of `names` by its text, or (when `by_index`) selects it by its position
// when given as an unsigned integer. Anything else is refused as not being a variant identifier.
[[nodiscard]] Result<std::size_t> read_variant_tag(const Json& value, std::span<const std::string_view> names,
                                                   bool by_index = true);

// A tagged value whose tag sits in one member beside the alternative's own fields ({"type":
// "steps", "count": 4, ...}) or, in array form, first (["steps", 4, ...]). `rest` holds what was
// set aside for the alternative: an object of the other members as written (a repeated key kept,
// so the fields' reader can refuse it), or an array of the other elements.
struct TaggedContent {
  std::size_t tag = 0;
  Json rest;
};
// `type_name` names the value in a wrong-kind failure. A second tag member is refused, and a
// missing tag (an empty array too) is the missing-field failure for `tag_key`.
[[nodiscard]] Result<TaggedContent> read_tagged(const Json& value, std::string_view tag_key,
                                                std::span<const std::string_view> names, std::string_view type_name,
                                                bool by_index);

// An object holding only the tag member; an alternative's fields follow with append_fields.
[[nodiscard]] Json write_tag(std::string_view tag_key, std::string_view tag);

// An internally tagged value held as a std::variant whose alternatives are in tag order: each
// alternative is a described record (its fields stand beside the tag) or has no fields (whatever
// stands beside its tag is passed over).
template <class... A>
[[nodiscard]] Result<void> read_alternative(std::size_t tag, const Json& rest, std::variant<A...>& out) {
  static_assert(((Described<A> || std::is_empty_v<A>) && ...), "an alternative with fields needs a description");
  Result<void> result;
  std::size_t position = 0;
  (void)((position++ == tag ? (result = [&]() -> Result<void> {
                                 A alternative{};
                                 if constexpr (Described<A>) {
                                   MORVA_TRY(read_variant_fields(rest, alternative, description_of<A>()));
                                 }
                                 out = std::move(alternative);
                                 return {};
                               }(),
                               true)
                            : false) ||
         ...);
  return result;
}

// {tag_key: names[index], ...the held alternative's fields}.
template <class... A>
[[nodiscard]] Json write_alternative(std::string_view tag_key, std::span<const std::string_view> names,
                                     const std::variant<A...>& value) {
  static_assert(((Described<A> || std::is_empty_v<A>) && ...), "an alternative with fields needs a description");
  Json object = write_tag(tag_key, names[value.index()]);
  std::visit(
      [&](const auto& alternative) {
        using Alternative = std::remove_cvref_t<decltype(alternative)>;
        if constexpr (Described<Alternative>) append_fields(object, alternative, description_of<Alternative>());
      },
      value);
  return object;
}

// ---- Maps ----

// Reads an object as a map in member order with `read_value(const Json&, T&)`; a key repeated in
// the text leaves the later value.
template <class Map, class ReadValue>
[[nodiscard]] Result<void> read_map(const Json& value, Map& out, ReadValue&& read_value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
  out.clear();
  for (const auto& member : *value.get_ptr<const Json::object_t*>()) {
    typename Map::mapped_type item{};
    MORVA_TRY(read_value(member.second, item));
    out.insert_or_assign(member.first, std::move(item));
  }
  return {};
}

// Writes a map as an object with `write_value(const T&)`, in the map's own order.
template <class Map, class WriteValue>
[[nodiscard]] Json write_map(const Map& value, WriteValue&& write_value) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  members.reserve(value.size());
  // A map's keys are distinct, so each is appended without a key lookup.
  for (const auto& [key, item] : value) members.emplace_back(key, write_value(item));
  return object;
}

// ---- Definitions ----

template <class T>
Result<void> read_json(const Json& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  T inner{};
  MORVA_TRY(read_json(value, inner));
  out = std::move(inner);
  return {};
}

template <class T>
Json write_json(const std::optional<T>& value) {
  if (!value) return Json(nullptr);
  return write_json(*value);
}

template <class T>
Result<void> read_json(const Json& value, std::vector<T>& out) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  out.clear();
  out.reserve(value.size());
  for (const Json& element : value) {
    T item{};
    MORVA_TRY(read_json(element, item));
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
Result<void> read_json(const Json& value, std::pair<A, B>& out) {
  static constexpr std::string_view kExpecting = "a tuple of size 2";
  if (!value.is_array()) return std::unexpected(invalid_type(value, kExpecting));
  SeqReader seq(value, [] { return std::string(kExpecting); });
  MORVA_TRY(seq.next(out.first));
  MORVA_TRY(seq.next(out.second));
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
Result<void> read_json(const Json& value, std::array<T, N>& out) {
  const auto expecting = [] { return "an array of length " + std::to_string(N); };
  if (!value.is_array()) return std::unexpected(invalid_type(value, expecting()));
  SeqReader seq(value, expecting);
  for (T& item : out) MORVA_TRY(seq.next(item));
  return seq.finish();
}

template <class T, std::size_t N>
Json write_json(const std::array<T, N>& value) {
  Json array = Json::array();
  for (const T& item : value) array.push_back(write_json(item));
  return array;
}

template <class T>
Result<void> read_json(const Json& value, std::unordered_map<std::string, T>& out) {
  return read_map(value, out, [](const Json& item, T& slot) { return read_json(item, slot); });
}

template <class T>
Json write_json(const std::unordered_map<std::string, T>& value) {
  return write_map(value, [](const T& item) { return write_json(item); });
}

namespace detail {

template <class T>
inline constexpr bool kIsVariant = false;
template <class R, class K, class O, class... A>
inline constexpr bool kIsVariant<Variant<R, K, O, A...>> = true;

template <class F>
inline constexpr bool kPlainCodec = std::is_same_v<std::remove_cvref_t<decltype(std::declval<F>().codec)>, PlainCodec>;

template <class F, class T>
Result<void> read_field(const F& f, const Json& value, T& member) {
  if constexpr (kPlainCodec<F>) {
    return read_json(value, member);
  } else {
    return f.codec.read(value, member);
  }
}

template <class F, class T>
Json write_field(const F& f, const T& member) {
  if constexpr (kPlainCodec<F>) {
    return write_json(member);
  } else {
    return f.codec.write(member);
  }
}

// The default record of a type, built once: the source of every field a document leaves out.
template <class R>
const R& default_record() {
  static const R defaults{};
  return defaults;
}

template <class Desc>
bool every_field_has_default(const Desc& desc) {
  bool every = true;
  desc.for_each([&](const auto& f) {
    every = every && (f.presence == Presence::Default || f.presence == Presence::DefaultOmitted);
  });
  return every;
}

// A field the document did not give: refused when required, emptied when optional, otherwise the
// record's default value.
template <class F, class R>
Result<void> fill_missing(const F& f, R& out) {
  switch (f.presence) {
    case Presence::Required: return std::unexpected(missing_field(f.name));
    case Presence::Optional: f.of(out) = {}; return {};
    case Presence::Default:
    case Presence::DefaultOmitted: f.of(out) = f.of(default_record<R>()); return {};
  }
  return {};
}

// The array form: element i is field i; a field past the end takes its default where it may.
template <class Desc>
Result<void> read_record_array(const Json& array, typename Desc::Type& out, const Desc& desc, std::string_view noun,
                               bool set_aside) {
  constexpr std::size_t kCount = Desc::size;
  const std::size_t length = array.size();
  const auto too_many = [&] {
    return invalid_length(length, set_aside ? elements_in_sequence(kCount) : "fewer elements in array");
  };
  if (desc.length_check == LengthCheck::Before) {
    // The array must reach the last field that has no default.
    std::size_t needed = 0;
    std::size_t position = 0;
    desc.for_each([&](const auto& f) {
      ++position;
      if (f.presence == Presence::Required || f.presence == Presence::Optional) needed = position;
    });
    if (length < needed) {
      return std::unexpected(
          invalid_length(length, with_elements(std::string(noun) + " " + std::string(desc.name), kCount)));
    }
    if (length > kCount) return std::unexpected(too_many());
  }
  if constexpr (kCount > 0) {
    // As in the object form, a record whose every field has a default starts from the default record.
    const bool from_defaults = every_field_has_default(desc);
    if (from_defaults) out = default_record<typename Desc::Type>();
    const std::size_t last = from_defaults ? std::min(length, kCount) : kCount;
    for (std::size_t i = 0; i < last; ++i) {
      MORVA_TRY(desc.visit(i, [&](const auto& f) -> Result<void> {
        if (i < length) return read_field(f, array[i], f.of(out));
        if (f.presence == Presence::Required || f.presence == Presence::Optional) {
          return std::unexpected(
              invalid_length(length, with_elements(std::string(noun) + " " + std::string(desc.name), kCount)));
        }
        return fill_missing(f, out);
      }));
    }
  }
  if (length > kCount) return std::unexpected(too_many());
  return {};
}

template <class R, class P>
Result<void> read_payload(const VariantHead& head, R& out, const P& payload) {
  if constexpr (std::is_same_v<P, Unit>) {
    return expect_unit(head);
  } else if constexpr (requires { payload.member; payload.qualified; }) {
    // A tuple spread over the elements of one array member.
    auto& elements = out.*payload.member;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return read_tuple_variant(head, payload.qualified, elements[I]...);
    }(std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(elements)>>>{});
  } else if constexpr (requires { payload.member; }) {
    return read_newtype(head, out.*payload.member);
  } else if constexpr (requires { payload.members; }) {
    return std::apply([&](auto... m) { return read_tuple_variant(head, payload.qualified, (out.*m)...); },
                      payload.members);
  } else {
    return read_struct_variant(head, out, payload.record);
  }
}

template <class R, class P>
Json write_payload(std::string_view name, const R& value, const P& payload) {
  if constexpr (std::is_same_v<P, Unit>) {
    return write_unit_variant(name);
  } else if constexpr (requires { payload.member; payload.qualified; }) {
    const auto& elements = value.*payload.member;
    return std::apply([&](const auto&... e) { return write_tuple_variant(name, e...); }, elements);
  } else if constexpr (requires { payload.member; }) {
    return write_newtype_variant(name, write_json(value.*payload.member));
  } else if constexpr (requires { payload.members; }) {
    return std::apply([&](auto... m) { return write_tuple_variant(name, (value.*m)...); }, payload.members);
  } else {
    return write_struct_variant(name, value, payload.record);
  }
}

[[noreturn]] void kind_without_name(std::size_t index);

}  // namespace detail

template <class Desc>
Result<void> read_record_object(const Json& object, typename Desc::Type& out, const Desc& desc) {
  constexpr std::size_t kCount = Desc::size;
  if constexpr (kCount > 0) {
    // A record whose every field has a default starts from the default record: one copy rather
    // than one per field left out.
    const bool from_defaults = detail::every_field_has_default(desc);
    if (from_defaults) out = detail::default_record<typename Desc::Type>();
    std::bitset<kCount> given;
    for (const auto& member : *object.get_ptr<const Json::object_t*>()) {
      const std::size_t index = desc.find(member.first);
      if (index >= kCount) continue;
      if (given.test(index)) {
        return std::unexpected(duplicate_field(desc.visit(index, [](const auto& f) { return f.name; })));
      }
      given.set(index);
      MORVA_TRY(desc.visit(index, [&](const auto& f) { return detail::read_field(f, member.second, f.of(out)); }));
    }
    if (from_defaults) return {};
    for (std::size_t i = 0; i < kCount; ++i) {
      if (given.test(i)) continue;
      MORVA_TRY(desc.visit(i, [&](const auto& f) { return detail::fill_missing(f, out); }));
    }
  }
  return {};
}

template <class Desc>
Result<void> read_record(const Json& value, typename Desc::Type& out, const Desc& desc) {
  if (value.is_object()) return read_record_object(value, out, desc);
  if (value.is_array()) return detail::read_record_array(value, out, desc, "struct", /*set_aside=*/false);
  return std::unexpected(invalid_type(value, "struct " + std::string(desc.name)));
}

template <class Desc>
Result<void> read_variant_fields(const Json& rest, typename Desc::Type& out, const Desc& desc) {
  if (rest.is_array()) return detail::read_record_array(rest, out, desc, "struct variant", /*set_aside=*/true);
  return read_record_object(rest, out, desc);
}

template <class Desc>
void append_fields(Json& object, const typename Desc::Type& value, const Desc& desc) {
  auto& members = object.get_ref<Json::object_t&>();
  // A record's keys are distinct, so each member is appended without a key lookup.
  desc.for_each([&](const auto& f) {
    if (f.presence == Presence::DefaultOmitted && is_unset(f.of(value))) return;
    members.emplace_back(std::string(f.name), detail::write_field(f, f.of(value)));
  });
}

template <class Desc>
Json write_record(const typename Desc::Type& value, const Desc& desc) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(Desc::size);
  append_fields(object, value, desc);
  return object;
}

template <class R, class K, class O, class... A>
Result<void> read_variant(const Json& value, R& out, const Variant<R, K, O, A...>& desc) {
  MORVA_TRY_ASSIGN(const VariantHead head, read_variant_head(value, desc.names));
  out = R{};
  out.*desc.kind = static_cast<K>(head.index);
  return desc.with_payload(out.*desc.kind,
                           [&](const auto& payload) { return detail::read_payload(head, out, payload); });
}

template <class R, class K, class O, class... A>
Json write_variant(const R& value, const Variant<R, K, O, A...>& desc) {
  const K kind = value.*desc.kind;
  const auto index = static_cast<std::size_t>(kind);
  if (index >= desc.names.size()) detail::kind_without_name(index);
  return desc.with_payload(
      kind, [&](const auto& payload) { return detail::write_payload(desc.names[index], value, payload); });
}

template <Described T>
Result<void> read_described(const Json& value, T& out) {
  constexpr auto desc = description_of<T>();
  if constexpr (detail::kIsVariant<std::remove_cvref_t<decltype(desc)>>) {
    return read_variant(value, out, desc);
  } else {
    return read_record(value, out, desc);
  }
}

template <Described T>
Json write_described(const T& value) {
  constexpr auto desc = description_of<T>();
  if constexpr (detail::kIsVariant<std::remove_cvref_t<decltype(desc)>>) {
    return write_variant(value, desc);
  } else {
    return write_record(value, desc);
  }
}

}  // namespace morva::base::json
