// Records and tagged values described once, as plain lists that every reader, writer and test
// generator walks: the JSON codec (morva-base/json/codec.h), the configuration file reader and the
// round-trip tests all take their fields from the same description. Nothing here reads or writes
// a format, so a value type's header can hold its description without pulling in a parser.
//
// A record is one list of fields, each a key, a member pointer and what a reader does when the key
// is missing:
//
//   struct Border { float width = 0; BorderStyle style = BorderStyle::None; Color color; };
//   constexpr auto describe(std::type_identity<Border>) {
//     using base::Presence;
//     return base::record<Border>("Border", base::field("width", &Border::width, Presence::Default),
//                                 base::field("style", &Border::style, Presence::Default),
//                                 base::field("color", &Border::color, Presence::Default));
//   }
//
// A tagged value is one struct holding a `kind` member and the data of every alternative beside it;
// its description says what each alternative carries (see `tagged` below).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace morva::base {

// What a reader does with a field that the document does not give, and whether a writer gives it.
enum class Presence : std::uint8_t {
  Required,        // must be given ("missing field `x`"; an array form must reach it)
  Optional,        // the key may be left out, leaving the member empty (`T{}`); an array form must reach it
  Default,         // may be left out of either form; the member takes the record's default value
  DefaultOmitted,  // as Default, and the writer leaves the key out while the member is unset
};

// A field read and written by the rules of its own type. Any other codec is an object with the
// format's read and write operations for that one field (see morva-base/json/codec.h).
struct PlainCodec {};

template <class R, class T, class Codec = PlainCodec>
struct Field {
  using Record = R;
  using Type = T;

  std::string_view name;
  T R::*member = nullptr;
  Presence presence = Presence::Required;
  Codec codec{};
  std::string_view alias{};  // a second key that readers take for this field; writers use `name`

  [[nodiscard]] constexpr T& of(R& record) const { return record.*member; }
  [[nodiscard]] constexpr const T& of(const R& record) const { return record.*member; }
  [[nodiscard]] constexpr bool named(std::string_view key) const {
    return key == name || (!alias.empty() && key == alias);
  }
  // The same field, also read under `other`.
  [[nodiscard]] constexpr Field also_read_as(std::string_view other) const {
    Field copy = *this;
    copy.alias = other;
    return copy;
  }
};

template <class R, class T>
[[nodiscard]] constexpr Field<R, T> field(std::string_view name, T R::*member,
                                          Presence presence = Presence::Required) {
  return Field<R, T>{name, member, presence, PlainCodec{}};
}
template <class R, class T, class Codec>
[[nodiscard]] constexpr Field<R, T, Codec> field(std::string_view name, T R::*member, Presence presence, Codec codec) {
  return Field<R, T, Codec>{name, member, presence, codec};
}

// When a reader of a record's array form checks the array's length: as it reads the elements, so
// that the first failure in document order is the one reported (a bad element before a missing
// one), or before it reads any, so that a wrong count is reported whatever the elements hold. The
// style values take the first rule, the view-package files the second.
enum class LengthCheck : std::uint8_t { AsRead, Before };

// A record: the name messages give it ("struct Border") and its fields in declaration order, which
// is also the order of an array form and of the keys a writer emits.
//
// Readers and writers need only this interface, so a record with a description of its own (the
// computed style's X-macro table) can offer it too: `Type`, `size`, `name`, `length_check`, `find`,
// `visit` and `for_each`.
template <class R, class... F>
struct Record {
  using Type = R;
  static constexpr std::size_t size = sizeof...(F);

  std::string_view name;
  std::tuple<F...> fields;
  LengthCheck length_check = LengthCheck::AsRead;

  // The position of the field read under `key` (exact, byte for byte), or `size`.
  [[nodiscard]] constexpr std::size_t find(std::string_view key) const {
    std::size_t found = size;
    std::size_t position = 0;
    std::apply([&](const auto&... f) { ((found == size && f.named(key) ? (void)(found = position) : (void)0, ++position), ...); },
               fields);
    return found;
  }

  // Calls fn(field) for the field at `index` (below `size`) and returns what it returns.
  template <class Fn>
  constexpr decltype(auto) visit(std::size_t index, Fn&& fn) const {
    return visit_from<0>(index, fn);
  }

  // Calls fn(field) for every field, in declaration order.
  template <class Fn>
  constexpr void for_each(Fn&& fn) const {
    std::apply([&](const auto&... f) { (fn(f), ...); }, fields);
  }

 private:
  template <std::size_t I, class Fn>
  constexpr decltype(auto) visit_from(std::size_t index, Fn& fn) const {
    if constexpr (I + 1 >= size) {
      return fn(std::get<I>(fields));
    } else {
      if (index == I) return fn(std::get<I>(fields));
      return visit_from<I + 1>(index, fn);
    }
  }
};

template <class R, class... F>
  requires(std::is_same_v<typename F::Record, R> && ...)
[[nodiscard]] constexpr Record<R, F...> record(std::string_view name, F... fields) {
  return Record<R, F...>{name, std::tuple<F...>{fields...}, LengthCheck::AsRead};
}
template <class R, class... F>
  requires(std::is_same_v<typename F::Record, R> && ...)
[[nodiscard]] constexpr Record<R, F...> record(std::string_view name, LengthCheck length_check, F... fields) {
  return Record<R, F...>{name, std::tuple<F...>{fields...}, length_check};
}

// ---- Tagged values ----
//
// What one alternative carries, read and written as the externally tagged form: nothing (a bare
// name), one member (newtype), several members in order (tuple) or a record of named fields.

struct Unit {};

template <class R, class T>
struct Newtype {
  T R::*member;
};

template <class R, class... T>
struct Tuple {
  std::string_view qualified;  // "Type::Alternative", as messages name it
  std::tuple<T R::*...> members;
};

// A tuple whose elements are the elements of one fixed-size array member.
template <class R, class T, std::size_t N>
struct Spread {
  std::string_view qualified;
  std::array<T, N> R::*member;
};

template <class Rec>
struct Fields {
  Rec record;
};

template <class R, class T>
[[nodiscard]] constexpr Newtype<R, T> newtype(T R::*member) {
  return {member};
}
template <class R, class... T>
[[nodiscard]] constexpr Tuple<R, T...> tuple(std::string_view qualified, T R::*... members) {
  return {qualified, std::tuple<T R::*...>{members...}};
}
template <class R, class T, std::size_t N>
[[nodiscard]] constexpr Spread<R, T, N> spread(std::string_view qualified, std::array<T, N> R::*member) {
  return {qualified, member};
}
template <class Rec>
[[nodiscard]] constexpr Fields<Rec> fields(Rec record) {
  return {record};
}

// The position of `name` in a tagged value's `names` (exact, case-sensitive comparison), or
// names.size().
[[nodiscard]] std::size_t find_name(std::span<const std::string_view> names, std::string_view name);

// The failure for a name that is none of `names`: "unknown variant `{name}`, expected {names}" with
// the names listed as "`a`", "`a` or `b`" or "one of `a`, `b`, `c`".
[[nodiscard]] std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> names);

// The kinds that carry one payload.
template <class K, std::size_t N, class P>
struct Alternative {
  std::array<K, N> kinds;
  P payload;

  [[nodiscard]] constexpr bool holds(K kind) const {
    for (K k : kinds) {
      if (k == kind) return true;
    }
    return false;
  }
};

template <class K, class P>
[[nodiscard]] constexpr Alternative<K, 1, P> when(K kind, P payload) {
  return {{kind}, payload};
}
template <class K, std::size_t N, class P>
[[nodiscard]] constexpr Alternative<K, N, P> when(const K (&kinds)[N], P payload) {
  Alternative<K, N, P> out{{}, payload};
  for (std::size_t i = 0; i < N; ++i) out.kinds[i] = kinds[i];
  return out;
}

// A tagged value: the member holding the kind, the name of each kind (by enumerator value), what
// the listed kinds carry, and what every kind no alternative lists carries (nothing, unless given).
template <class R, class K, class Otherwise, class... A>
struct Variant {
  using Type = R;
  using Kind = K;

  K R::*kind;
  std::span<const std::string_view> names;
  Otherwise otherwise;
  std::tuple<A...> alternatives;

  // Calls fn(payload) for the payload that `k` carries and returns what it returns.
  template <class Fn>
  constexpr decltype(auto) with_payload(K k, Fn&& fn) const {
    return payload_from<0>(k, fn);
  }

  // Calls fn(payload) for every payload that some kind carries, the fallback last.
  template <class Fn>
  constexpr void for_each_payload(Fn&& fn) const {
    std::apply([&](const auto&... a) { (fn(a.payload), ...); }, alternatives);
    fn(otherwise);
  }

 private:
  template <std::size_t I, class Fn>
  constexpr decltype(auto) payload_from(K k, Fn& fn) const {
    if constexpr (I == sizeof...(A)) {
      return fn(otherwise);
    } else {
      if (std::get<I>(alternatives).holds(k)) return fn(std::get<I>(alternatives).payload);
      return payload_from<I + 1>(k, fn);
    }
  }
};

template <class R, class K, class... A>
[[nodiscard]] constexpr Variant<R, K, Unit, A...> tagged(K R::*kind, std::span<const std::string_view> names,
                                                         A... alternatives) {
  return {kind, names, Unit{}, std::tuple<A...>{alternatives...}};
}

// The same, where every kind no alternative lists carries `otherwise`.
template <class R, class K, class Otherwise, class... A>
[[nodiscard]] constexpr Variant<R, K, Otherwise, A...> tagged_otherwise(K R::*kind,
                                                                        std::span<const std::string_view> names,
                                                                        Otherwise otherwise, A... alternatives) {
  return {kind, names, otherwise, std::tuple<A...>{alternatives...}};
}

// ---- Finding a type's description ----
//
// A type is described by a `describe(std::type_identity<T>)` function found by argument-dependent
// lookup (declared in the type's own namespace), returning its Record or Variant.
template <class T>
concept Described = requires { describe(std::type_identity<T>{}); };

template <class T>
[[nodiscard]] constexpr auto description_of() {
  return describe(std::type_identity<T>{});
}

}  // namespace morva::base
