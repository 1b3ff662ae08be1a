// Diagnostic text forms: one line that names a record and shows every field in declaration order, for
// developers reading a trace. The value rules live here; each library writes the forms of its own types with
// `DebugRecord` and `DebugTuple`, as overloads of `write_debug` found next to the type.
//
//   record      Name { a: 1, b: "x" }          positional   Name(1, 2)        variant without data   Name
//   optional    None, Some(value)              list, array  [1, 2], []        map                    {k: v}, {}
//   pair        (a, b)                         number       16.0, 0.5, 1e16, 1.5e-5, NaN, inf, -inf
//   text        "a\"b\n\u{200b}"               character    'x', '\''          truth value            true, false
//
// Forms are written straight into a sink piece by piece; the first failed write stops the writer, and the
// failure is what the caller gets back. Nothing is formatted unless it is written.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morva-base/error.h"

namespace morva::base {

// Where a diagnostic form goes, piece by piece. A write may fail.
class DebugSink {
 public:
  virtual ~DebugSink() = default;
  [[nodiscard]] virtual Result<void> write(std::string_view piece) = 0;
};

// A sink that appends to a text; it never fails.
class StringDebugSink final : public DebugSink {
 public:
  std::string text;
  Result<void> write(std::string_view piece) override {
    text.append(piece);
    return {};
  }
};

class DebugWriter {
 public:
  explicit DebugWriter(DebugSink& sink) : sink_(sink) {}
  DebugWriter(const DebugWriter&) = delete;
  DebugWriter& operator=(const DebugWriter&) = delete;

  // `piece` as it is (a name, punctuation).
  DebugWriter& raw(std::string_view piece);
  // A 32-bit float: the shortest decimal that reads back to it, with a point and at least one digit after it;
  // below 0.0001 or from 10^16 on (zero aside) in exponent form.
  DebugWriter& number(float value);
  DebugWriter& integer(std::int64_t value);
  DebugWriter& unsigned_integer(std::uint64_t value);
  DebugWriter& boolean(bool value);
  DebugWriter& text(std::string_view value);
  DebugWriter& character(char32_t value);

  // Whether a write has failed; everything after it was dropped.
  [[nodiscard]] bool failed() const { return failure_.has_value(); }
  // The first failure, or success.
  [[nodiscard]] Result<void> status() const;

 private:
  DebugSink& sink_;
  std::optional<Error> failure_;
};

// ---- The value rules for standard types ----

inline void write_debug(DebugWriter& out, float value) { out.number(value); }
inline void write_debug(DebugWriter& out, bool value) { out.boolean(value); }
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
void write_debug(DebugWriter& out, T value) {
  if constexpr (std::is_signed_v<T>) {
    out.integer(value);
  } else {
    out.unsigned_integer(value);
  }
}
struct Rect;
// `Rect { x: 0.0, y: 0.0, width: 1280.0, height: 720.0 }`.
void write_debug(DebugWriter& out, const Rect& value);
inline void write_debug(DebugWriter& out, std::string_view value) { out.text(value); }
inline void write_debug(DebugWriter& out, const std::string& value) { out.text(value); }

template <class T>
void write_debug(DebugWriter& out, const std::optional<T>& value);
template <class T>
void write_debug(DebugWriter& out, const std::vector<T>& values);
template <class T, std::size_t N>
void write_debug(DebugWriter& out, const std::array<T, N>& values);
template <class A, class B>
void write_debug(DebugWriter& out, const std::pair<A, B>& value);
template <class K, class V, class... Rest>
void write_debug(DebugWriter& out, const std::unordered_map<K, V, Rest...>& map);
template <class K, class V, class... Rest>
void write_debug(DebugWriter& out, const std::map<K, V, Rest...>& map);

// `Name { field: value, ... }`; a record that gets no field is written as its name alone.
class DebugRecord {
 public:
  DebugRecord(DebugWriter& out, std::string_view name) : out_(out) { out_.raw(name); }
  template <class T>
  DebugRecord& field(std::string_view name, const T& value) {
    out_.raw(first_ ? " { " : ", ").raw(name).raw(": ");
    first_ = false;
    write_debug(out_, value);
    return *this;
  }
  // Writes the field's value with `write(out)` instead of its own form (a type the field prints differently).
  template <class Write>
  DebugRecord& field_with(std::string_view name, Write&& write) {
    out_.raw(first_ ? " { " : ", ").raw(name).raw(": ");
    first_ = false;
    write(out_);
    return *this;
  }
  void finish() {
    if (!first_) out_.raw(" }");
  }

 private:
  DebugWriter& out_;
  bool first_ = true;
};

// `Name(value, ...)`, and for an empty name the anonymous `(a, b)`.
class DebugTuple {
 public:
  DebugTuple(DebugWriter& out, std::string_view name) : out_(out) { out_.raw(name).raw("("); }
  template <class T>
  DebugTuple& value(const T& value) {
    separate();
    write_debug(out_, value);
    return *this;
  }
  template <class Write>
  DebugTuple& value_with(Write&& write) {
    separate();
    write(out_);
    return *this;
  }
  void finish() { out_.raw(")"); }

 private:
  void separate() {
    if (!first_) out_.raw(", ");
    first_ = false;
  }
  DebugWriter& out_;
  bool first_ = true;
};

// `[a, b]` over any range, each element written with `write(out, element)`.
template <class Range, class Write>
void write_debug_list(DebugWriter& out, const Range& values, Write&& write) {
  out.raw("[");
  bool first = true;
  for (const auto& value : values) {
    if (!first) out.raw(", ");
    first = false;
    write(out, value);
  }
  out.raw("]");
}

// `None`, or `Some(` with what `write(out)` writes and `)`: optional values of every kind.
template <class Write>
void write_debug_optional(DebugWriter& out, bool present, Write&& write) {
  if (!present) {
    out.raw("None");
    return;
  }
  out.raw("Some(");
  write(out);
  out.raw(")");
}

template <class T>
void write_debug(DebugWriter& out, const std::optional<T>& value) {
  write_debug_optional(out, value.has_value(), [&](DebugWriter& o) { write_debug(o, *value); });
}

template <class T>
void write_debug(DebugWriter& out, const std::vector<T>& values) {
  write_debug_list(out, values, [](DebugWriter& o, const T& v) { write_debug(o, v); });
}

template <class T, std::size_t N>
void write_debug(DebugWriter& out, const std::array<T, N>& values) {
  write_debug_list(out, values, [](DebugWriter& o, const T& v) { write_debug(o, v); });
}

template <class A, class B>
void write_debug(DebugWriter& out, const std::pair<A, B>& value) {
  DebugTuple(out, "").value(value.first).value(value.second).finish();
}

// `{key: value, ...}` in the map's own order, keys and values written with `write_key(out, key)` and
// `write_value(out, value)`.
template <class Map, class WriteKey, class WriteValue>
void write_debug_map(DebugWriter& out, const Map& map, WriteKey&& write_key, WriteValue&& write_value) {
  out.raw("{");
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out.raw(", ");
    first = false;
    write_key(out, key);
    out.raw(": ");
    write_value(out, value);
  }
  out.raw("}");
}

template <class Map>
void write_debug_map(DebugWriter& out, const Map& map) {
  const auto write = [](DebugWriter& o, const auto& item) { write_debug(o, item); };
  write_debug_map(out, map, write, write);
}

template <class K, class V, class... Rest>
void write_debug(DebugWriter& out, const std::unordered_map<K, V, Rest...>& map) {
  write_debug_map(out, map);
}

template <class K, class V, class... Rest>
void write_debug(DebugWriter& out, const std::map<K, V, Rest...>& map) {
  write_debug_map(out, map);
}

// Writes the form of `value` into `sink`; the first failed write's error, or success.
template <class T>
[[nodiscard]] Result<void> write_debug_form(DebugSink& sink, const T& value) {
  DebugWriter out(sink);
  write_debug(out, value);
  return out.status();
}

// The form of `value` as a text.
template <class T>
[[nodiscard]] std::string debug_form(const T& value) {
  StringDebugSink sink;
  (void)write_debug_form(sink, value);
  return std::move(sink.text);
}

}  // namespace morva::base
