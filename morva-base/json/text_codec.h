// Writing typed values straight to pretty JSON text, from the same descriptions (morva-base/record.h) that the
// JSON codec reads and writes values with: the members, their order, nesting and words are the codec's, only the
// layout and the float digits are the text writer's (see pretty_writer.h). No JSON value is built on the way.
//
// A type that has a text form of its own (a colour as "#rrggbb", a library's keywords) offers
// `void write_json_text(PrettyJsonWriter&, const T&)` in its own namespace; it is found by argument-dependent
// lookup before the type's description is. A field with a codec of its own is written by the codec's
// `write_text(PrettyJsonWriter&, const T&)` when it has one, otherwise through the JSON value it writes.
// Include this only in source files (it brings in the JSON library, as codec.h does).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/json/codec.h"
#include "morva-base/json/json.h"
#include "morva-base/json/pretty_writer.h"
#include "morva-base/json/value_forms.h"
#include "morva-base/record.h"
#include "morva-base/utf8.h"

namespace morva::base::json {

// A whole JSON value, members in their stored order; integers stay integers, other numbers are 64-bit floats.
void write_json_value(PrettyJsonWriter& writer, const Json& value);

template <class T>
void write_text(PrettyJsonWriter& writer, const T& value);

namespace text_detail {

template <class T>
concept HasOwnTextForm = requires(PrettyJsonWriter& w, const T& v) { write_json_text(w, v); };

template <class F, class T>
void write_field(PrettyJsonWriter& writer, const F& f, const T& member) {
  using Codec = std::remove_cvref_t<decltype(f.codec)>;
  if constexpr (std::is_same_v<Codec, PlainCodec>) {
    write_text(writer, member);
  } else if constexpr (requires { f.codec.write_text(writer, member); }) {
    f.codec.write_text(writer, member);
  } else if constexpr (requires { f.codec.names; }) {
    writer.string(f.codec.names[static_cast<std::size_t>(member)]);
  } else {
    const Json written = f.codec.write(member);
    // A 32-bit float the codec writes as a number keeps its own digits rather than its 64-bit widening's.
    if constexpr (std::is_same_v<T, float>) {
      if (written.is_number()) {
        writer.float32(member);
        return;
      }
    }
    write_json_value(writer, written);
  }
}

template <class Desc>
void write_record_members(PrettyJsonWriter& writer, const typename Desc::Type& value, const Desc& desc) {
  desc.for_each([&](const auto& f) {
    if (f.presence == Presence::DefaultOmitted && is_unset(f.of(value))) return;
    writer.key(f.name);
    write_field(writer, f, f.of(value));
  });
}

template <class Desc>
void write_record(PrettyJsonWriter& writer, const typename Desc::Type& value, const Desc& desc) {
  writer.begin_object();
  write_record_members(writer, value, desc);
  writer.end_object();
}

template <class... T>
void write_elements(PrettyJsonWriter& writer, const T&... values) {
  writer.begin_array();
  ((writer.element(), write_text(writer, values)), ...);
  writer.end_array();
}

template <class R, class P>
void write_payload(PrettyJsonWriter& writer, std::string_view name, const R& value, const P& payload) {
  if constexpr (std::is_same_v<P, Unit>) {
    writer.string(name);
    return;
  } else {
    writer.begin_object();
    writer.key(name);
    if constexpr (requires { payload.member; payload.qualified; }) {
      std::apply([&](const auto&... e) { write_elements(writer, e...); }, value.*payload.member);
    } else if constexpr (requires { payload.member; }) {
      write_text(writer, value.*payload.member);
    } else if constexpr (requires { payload.members; }) {
      std::apply([&](auto... m) { write_elements(writer, (value.*m)...); }, payload.members);
    } else {
      write_record(writer, value, payload.record);
    }
    writer.end_object();
  }
}

}  // namespace text_detail

template <class T>
void write_text(PrettyJsonWriter& writer, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    writer.boolean(value);
  } else if constexpr (std::is_same_v<T, float>) {
    writer.float32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    writer.float64(value);
  } else if constexpr (std::is_same_v<T, char32_t>) {
    std::string text;
    append_utf8(text, value);
    writer.string(text);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    writer.integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    writer.unsigned_integer(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    writer.string(value);
  } else if constexpr (forms::kIsOptional<T>) {
    if (value) {
      write_text(writer, *value);
    } else {
      writer.null();
    }
  } else if constexpr (forms::kIsList<T>) {
    writer.begin_array();
    for (const auto& item : value) {
      writer.element();
      write_text(writer, item);
    }
    writer.end_array();
  } else if constexpr (forms::kIsPair<T>) {
    text_detail::write_elements(writer, value.first, value.second);
  } else if constexpr (forms::kIsStringMap<T>) {
    writer.begin_object();
    for (const auto& [key, item] : value) {
      writer.key(key);
      write_text(writer, item);
    }
    writer.end_object();
  } else if constexpr (text_detail::HasOwnTextForm<T>) {
    write_json_text(writer, value);
  } else if constexpr (Described<T>) {
    constexpr auto desc = description_of<T>();
    if constexpr (forms::kIsVariantDesc<std::remove_cvref_t<decltype(desc)>>) {
      const auto kind = value.*desc.kind;
      const auto index = static_cast<std::size_t>(kind);
      if (index >= desc.names.size()) invariant_failed("a tagged value's kind has no name");
      desc.with_payload(kind, [&](const auto& payload) {
        text_detail::write_payload(writer, desc.names[index], value, payload);
      });
    } else {
      text_detail::write_record(writer, value, desc);
    }
  } else {
    static_assert(sizeof(T) == 0, "no JSON text form for this type");
  }
}

}  // namespace morva::base::json
