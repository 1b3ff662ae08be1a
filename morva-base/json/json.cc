/*
 * Converts between JSON values and C++ scalars, keywords and tagged variants, reporting bad input
 * as Error values whose text names both what was found and what was expected. Readers check the
 * kind of a value first and then its range or content, and the message helpers at the top are
 * shared by the later parts. An externally tagged value goes through read_variant_head, whose
 * result is then handed to the check for a unit, newtype, struct or tuple payload. An internally
 * tagged value goes through read_tagged, which separates the tag from the remaining members or
 * elements.
 */
#include <charconv>
#include <cmath>
#include <limits>

#include "morva-base/float.h"
#include "morva-base/json/codec.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"

namespace morva::base::json {

// The replace handler substitutes invalid UTF-8 in strings with the replacement character, where
// the default handler would throw. A negative indent gives a single line.
std::string to_text(const Json& value, int indent) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// ---- Messages ----

std::string format_float(double value) {
  // Non-finite values must leave early: their text has no point, so the last step would turn them
  // into something like "nan.0".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The shortest digits that read back to the same double, written out in full without exponent.
  char buffer[400];
  // Fixed notation can need over 300 characters for very large or very small doubles, which is why
  // the buffer is so long.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // Keeps a whole number recognisable as floating point in messages: 3 becomes "3.0", while 1.5 is
  // left alone.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Scalars are described with their content and containers by kind alone, so a message never embeds
// a whole array or map. The result is the "found" half of invalid_type.
std::string found(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "unit value";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + format_float(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + debug_quoted(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::discarded: return "unit value";
  }
  return "unit value";
}

Error invalid_type(const Json& value, std::string_view expected) { return invalid_type_found(found(value), expected); }

Error invalid_type_found(std::string_view found_text, std::string_view expected) {
  return Error("invalid type: " + std::string(found_text) + ", expected " + std::string(expected));
}

// Used where the kind of the value fits but its content does not, such as 300 for a u8;
// invalid_type covers a wrong kind.
Error invalid_value(std::string_view found_text, std::string_view expected) {
  return Error("invalid value: " + std::string(found_text) + ", expected " + std::string(expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return Error("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Error missing_field(std::string_view name) { return Error("missing field `" + std::string(name) + "`"); }

Error duplicate_field(std::string_view name) { return Error("duplicate field `" + std::string(name) + "`"); }

Error no_variant_matched(std::string_view type) {
  return Error("data did not match any variant of untagged enum " + std::string(type));
}

std::string with_elements(std::string_view what, std::size_t count) {
  return std::string(what) + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 elements in sequence".
std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

// ---- Scalars ----

namespace {

// The value must already be known to be an integer. Reading unsigned values as uint64 keeps
// numbers above the int64 maximum from being printed as negative.
Error integer_out_of_range(const Json& value, std::string_view expected) {
  const std::string text = value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                                      : std::to_string(value.get<std::int64_t>());
  return invalid_value("integer `" + text + "`", expected);
}

// Stores an integer only if it fits I, and leaves out untouched on failure. For a u8, 300 exceeds
// 255 and gives "invalid value: integer `300`, expected u8". Floating point input is refused even
// when whole, so 3.0 is an invalid type.
template <class I>
Result<void> read_integer(const Json& value, I& out, std::string_view expected) {
  using Limits = std::numeric_limits<I>;
  // This test has to come first, because is_number_integer is also true for unsigned values and
  // the int64 path would misread the large ones.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(Limits::max())) return std::unexpected(integer_out_of_range(value, expected));
    out = static_cast<I>(v);
    return {};
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    // The upper bound is compared as unsigned and only for positive v. Casting the uint64 maximum
    // to int64 would give -1 and reject every positive number; casting a negative v to unsigned
    // would make it look huge.
    if (v < static_cast<std::int64_t>(Limits::min()) ||
        (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(Limits::max()))) {
      return std::unexpected(integer_out_of_range(value, expected));
    }
    out = static_cast<I>(v);
    return {};
  }
  return std::unexpected(invalid_type(value, expected));
}

}  // namespace

// Integers are accepted and converted straight to float, so they are rounded once instead of first
// to double and then again. Precision can still be lost: 16777217 becomes 16777216.
Result<void> read_json(const Json& value, float& out) {
  if (value.is_number_unsigned()) {
    out = static_cast<float>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    out = static_cast<float>(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    out = narrow_to_float(value.get<double>());
  } else {
    return std::unexpected(invalid_type(value, "f32"));
  }
  return {};
}

// Integers are accepted too; those beyond 2^53 in magnitude may be rounded.
Result<void> read_json(const Json& value, double& out) {
  if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
  out = value.get<double>();
  return {};
}

Result<void> read_json(const Json& value, std::int16_t& out) { return read_integer(value, out, "i16"); }
Result<void> read_json(const Json& value, std::int32_t& out) { return read_integer(value, out, "i32"); }
Result<void> read_json(const Json& value, std::uint8_t& out) { return read_integer(value, out, "u8"); }
Result<void> read_json(const Json& value, std::uint16_t& out) { return read_integer(value, out, "u16"); }
Result<void> read_json(const Json& value, std::uint32_t& out) { return read_integer(value, out, "u32"); }
Result<void> read_json(const Json& value, std::uint64_t& out) { return read_integer(value, out, "u64"); }

Result<void> read_json(const Json& value, bool& out) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  out = value.get<bool>();
  return {};
}

Result<void> read_json(const Json& value, std::string& out) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  out = value.get_ref<const std::string&>();
  return {};
}

// A character travels as a JSON string. A string that single_code_point does not accept is
// reported as an invalid value, a non-string as an invalid type.
Result<void> read_json(const Json& value, char32_t& out) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a character"));
  const std::string& text = value.get_ref<const std::string&>();
  const auto scalar = single_code_point(text);
  if (!scalar) return std::unexpected(invalid_value("string " + debug_quoted(text), "a character"));
  out = *scalar;
  return {};
}

// JSON has no NaN or infinity, so these are written as null, which the float and double readers
// refuse. Widening a finite float to double is exact, so 0.1f appears in text as
// 0.10000000149011612.
Json write_json(float value) {
  if (!std::isfinite(value)) return Json(nullptr);
  return Json(static_cast<double>(value));
}

Json write_json(double value) {
  if (!std::isfinite(value)) return Json(nullptr);
  return Json(value);
}

// Widening to 64 bits by signedness makes the stored number kind match the one the readers branch
// on.
Json write_json(std::int16_t value) { return Json(static_cast<std::int64_t>(value)); }
Json write_json(std::int32_t value) { return Json(static_cast<std::int64_t>(value)); }
Json write_json(std::uint8_t value) { return Json(static_cast<std::uint64_t>(value)); }
Json write_json(std::uint16_t value) { return Json(static_cast<std::uint64_t>(value)); }
Json write_json(std::uint32_t value) { return Json(static_cast<std::uint64_t>(value)); }
Json write_json(std::uint64_t value) { return Json(value); }
Json write_json(bool value) { return Json(value); }
Json write_json(const std::string& value) { return Json(value); }

Json write_json(char32_t value) {
  std::string text;
  append_utf8(text, value);
  return Json(text);
}

// ---- Externally tagged values ----

Result<VariantHead> read_variant_head(const Json& value, std::span<const std::string_view> names) {
  // Accepts "Name", which leaves payload null, or {"Name": payload}. The payload pointer refers
  // into value, so value must outlive the returned head and stay unmodified while it is used.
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
  head.index = find_name(names, *name);
  // find_name signals a miss by returning names.size(), so an index in a returned head is always
  // within names.
  if (head.index == names.size()) return fail(unknown_variant_message(*name, names));
  return head;
}

// Both "Name" and {"Name": null} count as a unit variant.
Result<void> expect_unit(const VariantHead& head) {
  if (head.payload != nullptr && !head.payload->is_null()) return std::unexpected(invalid_type(*head.payload, "unit"));
  return {};
}

// A null pointer means the variant was a bare string. An explicit JSON null is a real payload and
// is passed on for the caller to read.
Result<const Json*> newtype_payload(const VariantHead& head) {
  if (head.payload == nullptr) return std::unexpected(invalid_type_found("unit variant", "newtype variant"));
  return head.payload;
}

Result<const Json*> struct_payload(const VariantHead& head) {
  if (head.payload == nullptr) return std::unexpected(invalid_type_found("unit variant", "struct variant"));
  if (!head.payload->is_object()) return std::unexpected(invalid_type(*head.payload, "struct variant"));
  return head.payload;
}

// Only an empty array is refused here, described as a unit value; checking the exact element count
// is left to the caller. The qualified name is used just for that message.
Result<const Json*> tuple_payload(const VariantHead& head, std::string_view qualified) {
  if (head.payload == nullptr) return std::unexpected(invalid_type_found("unit variant", "tuple variant"));
  if (!head.payload->is_array()) return std::unexpected(invalid_type(*head.payload, "tuple variant"));
  if (head.payload->empty()) {
    return std::unexpected(invalid_type_found("unit value", "tuple variant " + std::string(qualified)));
  }
  return head.payload;
}

Json write_unit_variant(std::string_view name) { return Json(std::string(name)); }

// Builds the single-key object that read_variant_head requires.
Json write_newtype_variant(std::string_view name, Json payload) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().emplace_back(std::string(name), std::move(payload));
  return object;
}

Result<std::size_t> read_keyword(const Json& value, std::span<const std::string_view> names, bool empty_map_payload) {
  MORVA_TRY_ASSIGN(const VariantHead head, read_variant_head(value, names));
  const Json* payload = head.payload;
  // With the flag set, {"Name": {}} is accepted as well as the two unit forms; a map with members
  // still fails in expect_unit.
  if (empty_map_payload && payload != nullptr && payload->is_object() && payload->empty()) return head.index;
  MORVA_TRY(expect_unit(head));
  return head.index;
}

namespace detail {

void kind_without_name(std::size_t index) {
  invariant_failed("tagged value kind " + std::to_string(index) + " has no name");
}

}  // namespace detail

// ---- Internally tagged values ----

Result<std::size_t> read_variant_tag(const Json& value, std::span<const std::string_view> names, bool by_index) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    const std::size_t index = find_name(names, text);
    if (index < names.size()) return index;
    return fail(unknown_variant_message(text, names));
  }
  // A non-negative number may be stored as signed, so both kinds are admitted and the conversion
  // to uint64 loses nothing. A negative index falls through to the invalid type error.
  if (by_index && (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0))) {
    const auto u = value.get<std::uint64_t>();
    // With three names, 0 to 2 are valid, and 3 gives "expected variant index 0 <= i < 3".
    if (u < names.size()) return static_cast<std::size_t>(u);
    return std::unexpected(integer_out_of_range(value, "variant index 0 <= i < " + std::to_string(names.size())));
  }
  return std::unexpected(invalid_type(value, "variant identifier"));
}

// Splits the tag from the content, which is copied so the result does not depend on value. In a
// map the tag may stand anywhere and the other members keep their order. In an array it must be
// first: ["a", 1, 2] yields the index of "a" and the rest [1, 2].
Result<TaggedContent> read_tagged(const Json& value, std::string_view tag_key, std::span<const std::string_view> names,
                                  std::string_view type_name, bool by_index) {
  if (value.is_object()) {
    std::optional<std::size_t> tag;
    Json rest = Json::object();
    // Appending through the underlying container does no lookup by key, so each member is added as
    // a new entry.
    auto& rest_members = static_cast<Json::object_t::Container&>(*rest.get_ptr<Json::object_t*>());
    for (const auto& member : *value.get_ptr<const Json::object_t*>()) {
      if (member.first != tag_key) {
        // Kept as written, a repeated key included, so the alternative can refuse a field given twice.
        rest_members.emplace_back(member.first, member.second);
        continue;
      }
      // A second tag is refused even if it equals the first, and before its content is looked at.
      if (tag) return std::unexpected(duplicate_field(tag_key));
      MORVA_TRY_ASSIGN(tag, read_variant_tag(member.second, names, by_index));
    }
    if (!tag) return std::unexpected(missing_field(tag_key));
    return TaggedContent{*tag, std::move(rest)};
  }
  if (value.is_array()) {
    // Must precede value[0], since indexing an empty constant array is undefined.
    if (value.empty()) return std::unexpected(missing_field(tag_key));
    MORVA_TRY_ASSIGN(const std::size_t tag, read_variant_tag(value[0], names, by_index));
    Json rest = Json::array();
    for (std::size_t i = 1; i < value.size(); ++i) rest.push_back(value[i]);
    return TaggedContent{tag, std::move(rest)};
  }
  return std::unexpected(invalid_type(value, type_name));
}

// Starts an object with the tag as its first member, so fields appended afterwards follow it;
// read_tagged accepts this map form.
Json write_tag(std::string_view tag_key, std::string_view tag) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().emplace_back(std::string(tag_key), Json(std::string(tag)));
  return object;
}

}  // namespace morva::base::json
