// Reading typed values straight from JSON text, in one pass, from the same descriptions
// (morva-base/record.h) that the JSON codec (codec.h) reads parsed values with: the same fields,
// defaults, keywords, alternatives and messages, so a text and its parsed value read to the same
// record. Where text shows what a parsed value has already hidden, the text reader says so: a
// record key given twice is "duplicate field `x`" at its second occurrence, an array longer than
// its record is "trailing characters", and every failure carries its line and column.
//
// Reading a type T goes through `read_text(TextReader&, T&)`:
// - scalars, optional values, lists, pairs, fixed arrays and text-keyed maps by the codec's rules;
// - a type with a text form of its own offers `Result<void> read_text_form(TextReader&, T&)` in
//   its namespace, found by argument-dependent lookup before its description;
// - a described type by its record or tagged form;
// - any other type with a value reader (`read_json(const Json&, T&)`) is read as a whole JSON
//   value (repeated keys kept) and handed to it; its failure is placed at the value's start.
// A field with a codec of its own is read by the codec's `read_text(TextReader&, T&)` when it has
// one, as a keyword when it is a keyword codec, otherwise through the JSON value it reads.
// Include this only in source files (it brings in the JSON library, as codec.h does).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/float.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text_reader.h"
#include "morva-base/json/value_forms.h"
#include "morva-base/record.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::base::json {

template <class T>
[[nodiscard]] Result<void> read_text(TextReader& reader, T& out);

// A keyword: a string naming one of `names`, or a one-member object keyed by the name whose value
// is null (or, where `empty_map_payload` allows, an empty object). Anything else is "expected
// value", as is a second member. Gives the position in `names`.
[[nodiscard]] Result<std::size_t> read_keyword_text(TextReader& reader, std::span<const std::string_view> names,
                                                    bool empty_map_payload = false);

// What a record reader does with a key its record does not declare: skip it with its value (the
// default), or hand it to `on_other(key)`, which reads the value from the position after the colon.
struct SkipOther {
  [[nodiscard]] Result<void> operator()(TextReader& reader, std::string&) const { return reader.skip_value(); }
};

template <class Desc, class Other = SkipOther>
[[nodiscard]] Result<void> read_record_text(TextReader& reader, typename Desc::Type& out, const Desc& desc,
                                            Other&& on_other = SkipOther{});
// The object form only; the caller has checked that an object comes next.
template <class Desc, class Other = SkipOther>
[[nodiscard]] Result<void> read_record_object_text(TextReader& reader, typename Desc::Type& out, const Desc& desc,
                                                   Other&& on_other = SkipOther{});

// Reads one whole document: the value, then nothing but white space.
template <class T>
[[nodiscard]] TextResult<T> read_document_text(std::string_view text) {
  TextReader reader(text);
  T out{};
  if (auto read = read_text(reader, out); !read) return std::unexpected(reader.located(read.error()));
  if (auto end = reader.finish(); !end) return std::unexpected(reader.located(end.error()));
  return out;
}

namespace text_read_detail {

template <class T>
concept HasOwnTextForm = requires(TextReader& r, T& v) { read_text_form(r, v); };
template <class T>
concept HasValueReader = requires(const Json& j, T& v) { read_json(j, v); };

template <class I>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  else return "u64";
}

[[nodiscard]] Result<TextNumber> read_number_or_type(TextReader& reader, std::string_view expected);

template <class I>
Result<void> read_integer(TextReader& reader, I& out) {
  constexpr std::string_view kName = integer_name<I>();
  const std::size_t start = reader.value_start();
  MORVA_TRY_ASSIGN(const TextNumber n, read_number_or_type(reader, kName));
  using Limits = std::numeric_limits<I>;
  if (n.kind == TextNumber::Kind::Float) return std::unexpected(reader.fail_at(start, invalid_type_found(n.found(), kName)));
  const bool fits = n.kind == TextNumber::Kind::Unsigned
                        ? n.u <= static_cast<std::uint64_t>(Limits::max())
                        : n.i >= static_cast<std::int64_t>(Limits::min()) &&
                              (n.i < 0 || static_cast<std::uint64_t>(n.i) <= static_cast<std::uint64_t>(Limits::max()));
  if (!fits) return std::unexpected(reader.fail_at(start, invalid_value(n.found(), kName)));
  out = n.kind == TextNumber::Kind::Unsigned ? static_cast<I>(n.u) : static_cast<I>(n.i);
  return {};
}

// A value read whole and handed to its value reader; a failure is placed where the value began.
template <class T, class Read>
Result<void> read_through_value(TextReader& reader, T& out, Read&& read) {
  const std::size_t start = reader.value_start();
  MORVA_TRY_ASSIGN(const Json value, reader.read_value(RepeatedKeys::Keep));
  if (auto r = read(value, out); !r) return std::unexpected(reader.fail_at(start, std::move(r.error())));
  return {};
}

template <class F>
inline constexpr bool kPlainCodec = std::is_same_v<std::remove_cvref_t<decltype(std::declval<F>().codec)>, PlainCodec>;

template <class F, class T>
Result<void> read_field(TextReader& reader, const F& f, T& member) {
  if constexpr (kPlainCodec<F>) {
    return read_text(reader, member);
  } else if constexpr (requires { f.codec.read_text(reader, member); }) {
    return f.codec.read_text(reader, member);
  } else if constexpr (requires { f.codec.names; f.codec.empty_map_payload; }) {
    MORVA_TRY_ASSIGN(const std::size_t index, read_keyword_text(reader, f.codec.names, f.codec.empty_map_payload));
    member = static_cast<T>(index);
    return {};
  } else {
    return read_through_value(reader, member, [&](const Json& value, T& slot) { return f.codec.read(value, slot); });
  }
}

// Reads up to N elements of an array already opened: `read(i)` for element i; fewer than N is
// "invalid length {i}, expected {expecting()}", more is "trailing characters".
template <class Read, class Expecting>
Result<void> read_elements(TextReader& reader, std::size_t count, Read&& read, Expecting&& expecting) {
  for (std::size_t i = 0; i < count; ++i) {
    MORVA_TRY_ASSIGN(const bool more, reader.next_element(i == 0));
    if (!more) return std::unexpected(reader.fail_here(invalid_length(i, expecting())));
    MORVA_TRY(read(i));
  }
  if (count == 0) {
    MORVA_TRY_ASSIGN(const bool more, reader.next_element(true));
    if (!more) return {};
    return std::unexpected(reader.fail_here(Error("trailing characters")));
  }
  return reader.close_array();
}

template <class... T>
Result<void> read_tuple(TextReader& reader, std::string_view expecting, T&... out) {
  MORVA_TRY(reader.open('['));
  std::size_t index = 0;
  Result<void> result;
  const auto next = [&](auto& slot) -> bool {
    auto more = reader.next_element(index == 0);
    if (!more) {
      result = std::unexpected(std::move(more.error()));
      return false;
    }
    if (!*more) {
      result = std::unexpected(reader.fail_here(invalid_length(index, expecting)));
      return false;
    }
    ++index;
    result = read_text(reader, slot);
    return result.has_value();
  };
  if (!(next(out) && ...)) return result;
  return reader.close_array();
}

template <class Desc>
Result<void> read_record_array_text(TextReader& reader, typename Desc::Type& out, const Desc& desc,
                                    std::string_view noun) {
  constexpr std::size_t kCount = Desc::size;
  MORVA_TRY(reader.open('['));
  const bool from_defaults = detail::every_field_has_default(desc);
  if (from_defaults) out = detail::default_record<typename Desc::Type>();
  for (std::size_t i = 0; i < kCount; ++i) {
    MORVA_TRY_ASSIGN(const bool more, reader.next_element(i == 0));
    if (!more) {
      // The array ended: every later field is settled as if its key were absent.
      if (from_defaults) return {};
      for (std::size_t k = i; k < kCount; ++k) {
        MORVA_TRY(desc.visit(k, [&](const auto& f) -> Result<void> {
          if (f.presence == Presence::Required || f.presence == Presence::Optional) {
            return std::unexpected(reader.fail_here(
                invalid_length(i, with_elements(std::string(noun) + " " + std::string(desc.name), kCount))));
          }
          return detail::fill_missing(f, out);
        }));
      }
      return {};
    }
    MORVA_TRY(desc.visit(i, [&](const auto& f) { return read_field(reader, f, f.of(out)); }));
  }
  if constexpr (kCount == 0) {
    MORVA_TRY_ASSIGN(const bool more, reader.next_element(true));
    if (!more) return {};
    return std::unexpected(reader.fail_here(Error("trailing characters")));
  } else {
    return reader.close_array();
  }
}

// The name an alternative is given by: a bare string, or the key of a one-member object (opened,
// positioned after the colon). `in_object` says which.
struct TextVariantHead {
  std::size_t index = 0;
  bool in_object = false;
};

[[nodiscard]] Result<TextVariantHead> read_variant_head_text(TextReader& reader, std::span<const std::string_view> names);
// An alternative without data in the object form: its value must be null.
[[nodiscard]] Result<void> read_unit_payload(TextReader& reader);
[[nodiscard]] Error bare_name(TextReader& reader, std::string_view expected_kind);

template <class R, class P>
Result<void> read_payload_text(TextReader& reader, const TextVariantHead& head, R& out, const P& payload) {
  if constexpr (std::is_same_v<P, Unit>) {
    if (!head.in_object) return {};
    return read_unit_payload(reader);
  } else if constexpr (requires { payload.member; payload.qualified; }) {
    if (!head.in_object) return std::unexpected(bare_name(reader, "tuple variant"));
    if (reader.peek() != '[') return std::unexpected(reader.invalid_type("tuple variant " + std::string(payload.qualified)));
    auto& elements = out.*payload.member;
    constexpr std::size_t kN = std::tuple_size_v<std::remove_cvref_t<decltype(elements)>>;
    const std::string expecting = with_elements("tuple variant " + std::string(payload.qualified), kN);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return read_tuple(reader, expecting, elements[I]...);
    }(std::make_index_sequence<kN>{});
  } else if constexpr (requires { payload.member; }) {
    if (!head.in_object) return std::unexpected(bare_name(reader, "newtype variant"));
    return read_text(reader, out.*payload.member);
  } else if constexpr (requires { payload.members; }) {
    if (!head.in_object) return std::unexpected(bare_name(reader, "tuple variant"));
    if (reader.peek() != '[') return std::unexpected(reader.invalid_type("tuple variant " + std::string(payload.qualified)));
    constexpr std::size_t kN = std::tuple_size_v<std::remove_cvref_t<decltype(payload.members)>>;
    const std::string expecting = with_elements("tuple variant " + std::string(payload.qualified), kN);
    return std::apply([&](auto... m) { return read_tuple(reader, expecting, (out.*m)...); }, payload.members);
  } else {
    // Named fields: the object form of the record, as the value reader takes it.
    if (!head.in_object) return std::unexpected(bare_name(reader, "struct variant"));
    if (reader.peek() != '{') return std::unexpected(reader.invalid_type("struct variant"));
    return read_record_object_text(reader, out, payload.record);
  }
}

template <class R, class K, class O, class... A>
Result<void> read_variant_text(TextReader& reader, R& out, const Variant<R, K, O, A...>& desc) {
  MORVA_TRY_ASSIGN(const TextVariantHead head, read_variant_head_text(reader, desc.names));
  out = R{};
  out.*desc.kind = static_cast<K>(head.index);
  MORVA_TRY(desc.with_payload(out.*desc.kind,
                              [&](const auto& payload) { return read_payload_text(reader, head, out, payload); }));
  if (head.in_object) return reader.close_single_member();
  return {};
}

}  // namespace text_read_detail

template <class Desc, class Other>
Result<void> read_record_object_text(TextReader& reader, typename Desc::Type& out, const Desc& desc, Other&& on_other) {
  constexpr std::size_t kCount = Desc::size;
  MORVA_TRY(reader.open('{'));
  const bool from_defaults = detail::every_field_has_default(desc);
  if (from_defaults) out = detail::default_record<typename Desc::Type>();
  std::bitset<kCount == 0 ? 1 : kCount> given;
  std::string key;
  for (bool first = true;; first = false) {
    MORVA_TRY_ASSIGN(const bool more, reader.next_key(first, key));
    if (!more) break;
    const std::size_t index = desc.find(key);
    if (index >= kCount) {
      MORVA_TRY(reader.colon());
      MORVA_TRY(on_other(reader, key));
      continue;
    }
    if (given.test(index)) {
      return std::unexpected(reader.fail_here(duplicate_field(desc.visit(index, [](const auto& f) { return f.name; }))));
    }
    given.set(index);
    MORVA_TRY(reader.colon());
    MORVA_TRY(desc.visit(index, [&](const auto& f) { return text_read_detail::read_field(reader, f, f.of(out)); }));
  }
  if (from_defaults) return {};
  for (std::size_t i = 0; i < kCount; ++i) {
    if (given.test(i)) continue;
    MORVA_TRY(desc.visit(i, [&](const auto& f) -> Result<void> {
      auto filled = detail::fill_missing(f, out);
      if (!filled) return std::unexpected(reader.fail_here(std::move(filled.error())));
      return {};
    }));
  }
  return {};
}

template <class Desc, class Other>
Result<void> read_record_text(TextReader& reader, typename Desc::Type& out, const Desc& desc, Other&& on_other) {
  const char c = reader.peek();
  if (c == '{') return read_record_object_text(reader, out, desc, std::forward<Other>(on_other));
  if (c == '[') return text_read_detail::read_record_array_text(reader, out, desc, "struct");
  return std::unexpected(reader.invalid_type("struct " + std::string(desc.name)));
}

template <class T>
Result<void> read_text(TextReader& reader, T& out) {
  using namespace text_read_detail;
  using namespace forms;
  if constexpr (std::is_same_v<T, bool>) {
    MORVA_TRY_ASSIGN(out, reader.read_bool());
    return {};
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    MORVA_TRY_ASSIGN(const TextNumber n, read_number_or_type(reader, std::is_same_v<T, float> ? "f32" : "f64"));
    if constexpr (std::is_same_v<T, float>) {
      switch (n.kind) {
        case TextNumber::Kind::Unsigned: out = static_cast<float>(n.u); break;
        case TextNumber::Kind::Signed: out = static_cast<float>(n.i); break;
        case TextNumber::Kind::Float: out = narrow_to_float(n.f); break;
      }
    } else {
      out = n.as_double();
    }
    return {};
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char32_t>) {
    return read_integer(reader, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return reader.read_string(out);
  } else if constexpr (std::is_same_v<T, char32_t>) {
    if (reader.peek() != '"') return std::unexpected(reader.invalid_type("a character"));
    const std::size_t start = reader.position();
    std::string text;
    MORVA_TRY(reader.read_string(text));
    const auto scalar = single_code_point(text);
    if (!scalar) return std::unexpected(reader.fail_at(start, invalid_value("string " + debug_quoted(text), "a character")));
    out = *scalar;
    return {};
  } else if constexpr (kIsOptional<T>) {
    if (reader.peek() == 'n') {
      MORVA_TRY(reader.read_null());
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    MORVA_TRY(read_text(reader, inner));
    out = std::move(inner);
    return {};
  } else if constexpr (kIsVector<T>) {
    if (reader.peek() != '[') return std::unexpected(reader.invalid_type("a sequence"));
    MORVA_TRY(reader.open('['));
    out.clear();
    for (bool first = true;; first = false) {
      MORVA_TRY_ASSIGN(const bool more, reader.next_element(first));
      if (!more) return {};
      typename T::value_type item{};
      MORVA_TRY(read_text(reader, item));
      out.push_back(std::move(item));
    }
  } else if constexpr (kIsPair<T>) {
    if (reader.peek() != '[') return std::unexpected(reader.invalid_type("a tuple of size 2"));
    return read_tuple(reader, "a tuple of size 2", out.first, out.second);
  } else if constexpr (kIsArray<T>) {
    constexpr std::size_t kN = std::tuple_size_v<T>;
    const std::string expecting = "an array of length " + std::to_string(kN);
    if (reader.peek() != '[') return std::unexpected(reader.invalid_type(expecting));
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return read_tuple(reader, expecting, out[I]...);
    }(std::make_index_sequence<kN>{});
  } else if constexpr (kIsStringMap<T>) {
    if (reader.peek() != '{') return std::unexpected(reader.invalid_type("a map"));
    MORVA_TRY(reader.open('{'));
    out.clear();
    std::string key;
    for (bool first = true;; first = false) {
      MORVA_TRY_ASSIGN(const bool more, reader.next_key(first, key));
      if (!more) return {};
      MORVA_TRY(reader.colon());
      typename T::mapped_type item{};
      MORVA_TRY(read_text(reader, item));
      out.insert_or_assign(key, std::move(item));
    }
  } else if constexpr (HasOwnTextForm<T>) {
    return read_text_form(reader, out);
  } else if constexpr (Described<T>) {
    constexpr auto desc = description_of<T>();
    if constexpr (kIsVariantDesc<std::remove_cvref_t<decltype(desc)>>) {
      return read_variant_text(reader, out, desc);
    } else {
      return read_record_text(reader, out, desc);
    }
  } else if constexpr (HasValueReader<T>) {
    return read_through_value(reader, out, [](const Json& value, T& slot) { return read_json(value, slot); });
  } else {
    static_assert(sizeof(T) == 0, "no JSON text reader for this type");
  }
}

}  // namespace morva::base::json
