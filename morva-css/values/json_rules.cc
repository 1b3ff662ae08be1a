/*
 * Reads and writes scalar JSON values, and supplies the error texts and tagged-value helpers that
 * go with them. A scalar reader tests the JSON type first and the range or content second, so a
 * mismatch fails as "invalid type" and an unusable value of the right type as "invalid value";
 * `out` is assigned only on success. For a tagged value, read_variant_head runs first and its
 * result goes to the payload helper that fits the alternative. That result points into the JSON
 * value it came from, which must outlive it. Nothing here keeps state between calls.
 */
#include <charconv>
#include <cmath>
#include <limits>

#include "morva-css/values/json_codec.h"

#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::css {

namespace json_rules {

std::string format_float(double value) {
  // NaN and the infinities leave early, since their text has no point and would gain ".0" below.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The shortest digits that read back to the same double, written out in full without exponent.
  char buffer[400];
  // The result's error code can go unread: the longest finite doubles need about 327 characters (a
  // sign, "0." and some 324 decimals), so 400 always suffice.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // Fixed form writes 3.0 as "3"; the added ".0" keeps it distinct from the integer 3 in a
  // message.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Scalars are described with their value, arrays and objects by kind alone, so a message does not
// grow with a nested document.
std::string found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "unit value";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + base::debug_quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: return "unit value";
  }
  return "unit value";
}

// Reading true as a float, for example, gives "invalid type: boolean `true`, expected f32".
base::Error invalid_type(const Json& value, std::string_view expected) {
  return invalid_type_found(found(value), expected);
}

// Takes ready text for cases with no JSON value to describe, such as a bare name where a payload
// was due.
base::Error invalid_type_found(std::string_view found_text, std::string_view expected) {
  return base::Error("invalid type: " + std::string(found_text) + ", expected " + std::string(expected));
}

base::Error invalid_value(std::string_view found_text, std::string_view expected) {
  return base::Error("invalid value: " + std::string(found_text) + ", expected " + std::string(expected));
}

base::Error invalid_length(std::size_t length, std::string_view expected) {
  return base::Error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

base::Error missing_field(std::string_view name) { return base::Error("missing field `" + std::string(name) + "`"); }

base::Error duplicate_field(std::string_view name) {
  return base::Error("duplicate field `" + std::string(name) + "`");
}

// Only a count of 1 takes the singular: "with 0 elements", "with 1 element".
std::string with_elements(std::string_view what, std::size_t count) {
  return std::string(what) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

// Accepts "name" or {"name": payload}. The payload pointer is set only in the object form, which
// is how the helpers below tell a bare name from a name with an explicit null.
base::Result<VariantHead> read_variant_head(const Json& value, std::span<const std::string_view> names) {
  const std::string* name = nullptr;
  VariantHead head;
  if (value.is_string()) {
    name = &value.get_ref<const std::string&>();
  } else if (value.is_object()) {
    if (value.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
    const auto member = value.begin();
    name = &member.key();
    head.payload = &member.value();
  } else {
    return std::unexpected(invalid_type(value, "string or map"));
  }
  head.index = css::detail::find_name(names, *name);
  // An index equal to names.size() means no match, so a head that is returned always has an index
  // within `names`.
  if (head.index == names.size()) return std::unexpected(base::Error(unknown_variant_message(*name, names)));
  return head;
}

// "none" and {"none": null} both pass; {"none": 1} fails with "invalid type: integer `1`, expected
// unit".
base::Result<void> expect_unit(const VariantHead& head) {
  if (head.payload != nullptr && !head.payload->is_null()) {
    return std::unexpected(invalid_type(*head.payload, "unit"));
  }
  return {};
}

// A JSON null payload is passed on, leaving the payload's own reader to accept or refuse it; only
// a bare name fails here.
base::Result<const Json*> newtype_payload(const VariantHead& head) {
  if (head.payload == nullptr) return std::unexpected(invalid_type_found("unit variant", "newtype variant"));
  return head.payload;
}

base::Result<const Json*> struct_payload(const VariantHead& head) {
  if (head.payload == nullptr) return std::unexpected(invalid_type_found("unit variant", "struct variant"));
  if (!head.payload->is_object()) return std::unexpected(invalid_type(*head.payload, "struct variant"));
  return head.payload;
}

base::Result<const Json*> tuple_payload(const VariantHead& head, std::string_view qualified) {
  if (head.payload == nullptr) return std::unexpected(invalid_type_found("unit variant", "tuple variant"));
  if (!head.payload->is_array()) return std::unexpected(invalid_type(*head.payload, "tuple variant"));
  // An empty array gets its own message, naming the alternative. Other lengths are not checked
  // here, so a caller may rely on one element and no more.
  if (head.payload->empty()) {
    return std::unexpected(invalid_type_found("unit value", "tuple variant " + std::string(qualified)));
  }
  return head.payload;
}

Json write_unit_variant(std::string_view name) { return Json(std::string(name)); }

// Builds the one-member object that read_variant_head takes apart.
Json write_newtype_variant(std::string_view name, Json payload) {
  Json object = Json::object();
  object[std::string(name)] = std::move(payload);
  return object;
}

namespace {

template <class I>
base::Result<void> read_integer(const Json& value, I& out, std::string_view expected) {
  using Limits = std::numeric_limits<I>;
  // The unsigned test must come first: is_number_integer is also true for unsigned values, and one
  // above the int64 range would not survive the signed branch. As i16, 40000 exceeds 32767 and is
  // refused.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(Limits::max())) {
      return std::unexpected(invalid_value("integer `" + std::to_string(v) + "`", expected));
    }
    out = static_cast<I>(v);
    return {};
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    // The v > 0 guard keeps a negative number from turning into a huge unsigned one in the upper
    // comparison. For an unsigned target the minimum is 0, so -1 fails the first test.
    if (v < static_cast<std::int64_t>(Limits::min()) ||
        (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Limits::max()))) {
      return std::unexpected(invalid_value("integer `" + std::to_string(v) + "`", expected));
    }
    out = static_cast<I>(v);
    return {};
  }
  // Floating point numbers end here even when whole: 3.0 is not accepted as 3.
  return std::unexpected(invalid_type(value, expected));
}

// Nearest 32-bit float, rounding as IEEE 754 does: magnitudes from 2^128 - 2^103 up become infinite.
float narrow_to_float(double value) {
  constexpr double kOverflow = 0x1.ffffffp127;
  constexpr double kMax = std::numeric_limits<float>::max();
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  // The limit lies halfway between the largest float and 2^128, and the tie goes to infinity,
  // hence >=.
  if (std::fabs(value) >= kOverflow) return std::copysign(std::numeric_limits<float>::infinity(), value);
  // Between the largest float and that limit the nearest float is the largest one: 3.4028235e38
  // lands here, 3.4028236e38 becomes infinite. The cast below then sees only values within float's
  // finite range.
  if (std::fabs(value) > kMax) return std::copysign(std::numeric_limits<float>::max(), value);
  return static_cast<float>(value);
}

}  // namespace

}  // namespace json_rules

using json_rules::invalid_type;

base::Result<void> read_json(const Json& value, float& out) {
  if (value.is_number_unsigned()) {
    // Integers go straight to float, so they are rounded once rather than twice by way of double;
    // 16777217 becomes 16777216. Every 64-bit integer is within float's range, so no overflow test
    // is needed.
    out = static_cast<float>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    out = static_cast<float>(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    // A number too large for a float is not an error: 1e39 reads as infinity.
    out = json_rules::narrow_to_float(value.get<double>());
  } else {
    return std::unexpected(invalid_type(value, "f32"));
  }
  return {};
}

// The type name serves the message alone; the accepted range comes from the type of `out`.
base::Result<void> read_json(const Json& value, std::int32_t& out) { return json_rules::read_integer(value, out, "i32"); }
base::Result<void> read_json(const Json& value, std::uint32_t& out) { return json_rules::read_integer(value, out, "u32"); }
base::Result<void> read_json(const Json& value, std::int16_t& out) { return json_rules::read_integer(value, out, "i16"); }
base::Result<void> read_json(const Json& value, std::uint16_t& out) { return json_rules::read_integer(value, out, "u16"); }

base::Result<void> read_json(const Json& value, bool& out) {
  // Nothing is converted: 0, 1 and "true" are refused.
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  out = value.get<bool>();
  return {};
}

base::Result<void> read_json(const Json& value, std::string& out) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  out = value.get_ref<const std::string&>();
  return {};
}

base::Result<void> read_json(const Json& value, char32_t& out) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a character"));
  const std::string& text = value.get_ref<const std::string&>();
  const auto scalar = base::single_code_point(text);
  // The type was right but the content was not, so this is an invalid value, and the message
  // quotes the text.
  if (!scalar) return std::unexpected(json_rules::invalid_value("string " + base::debug_quoted(text), "a character"));
  out = *scalar;
  return {};
}

Json write_json(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  // Widening to double loses nothing, so narrowing in the float reader restores the same float.
  return Json(static_cast<double>(value));
}
// Integers are stored in 64 bits with their own signedness. A signed 5 is thus held as signed,
// while parsing the text 5 yields an unsigned number; read_integer accepts both.
Json write_json(std::int32_t value) { return Json(static_cast<std::int64_t>(value)); }
Json write_json(std::uint32_t value) { return Json(static_cast<std::uint64_t>(value)); }
Json write_json(std::int16_t value) { return Json(static_cast<std::int64_t>(value)); }
Json write_json(std::uint16_t value) { return Json(static_cast<std::uint64_t>(value)); }
Json write_json(bool value) { return Json(value); }
Json write_json(const std::string& value) { return Json(value); }

// Encodes the character as UTF-8 in a JSON string, the type its reader expects.
Json write_json(char32_t value) {
  std::string text;
  base::append_utf8(text, value);
  return Json(text);
}

// Turns the fill-`out` readers into ones that return the value or the error, picking the overload
// by T.
template <class T>
static base::Result<T> read_as(const Json& value) {
  return deserialize<T>(value);
}

base::Result<float> read_f32(const Json& value) { return read_as<float>(value); }
base::Result<std::int32_t> read_i32(const Json& value) { return read_as<std::int32_t>(value); }
base::Result<std::uint32_t> read_u32(const Json& value) { return read_as<std::uint32_t>(value); }
base::Result<std::int16_t> read_i16(const Json& value) { return read_as<std::int16_t>(value); }
base::Result<std::uint16_t> read_u16(const Json& value) { return read_as<std::uint16_t>(value); }
base::Result<bool> read_bool(const Json& value) { return read_as<bool>(value); }
base::Result<std::string> read_string(const Json& value) { return read_as<std::string>(value); }

}  // namespace morva::css
