/*
 * Turns parsed JSON values into scalars, variant indices and tagged contents, and builds the
 * failures for values that do not fit. The kind of a value is tested before it is extracted,
 * because the JSON library throws on a mismatched get, whereas these readers return their
 * failures. Variants come back as positions in the caller's list of names, so the order of that
 * list matters. read_tagged splits off a tag and leaves the other content for a second read, and
 * FieldsSeen holds the state of one such object read.
 */
#include "morva-ir/json_read.h"

#include <cmath>
#include <limits>

#include "morva-ir/json_text.h"

namespace morva::ir::json_read {
namespace {

namespace rules = css::json_rules;

Error unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  return Error(css::unknown_variant_message(name, names));
}

// The value must already be known to be an integer. Choosing the getter by sign kind keeps numbers
// above the signed 64-bit maximum printed as written, and lets -1 print as -1.
Error integer_out_of_range(const Json& found, std::string_view expected) {
  const std::string text = found.is_number_unsigned() ? std::to_string(found.get<std::uint64_t>())
                                                       : std::to_string(found.get<std::int64_t>());
  return rules::invalid_value("integer `" + text + "`", expected);
}

template <typename T>
Result<T> read_unsigned(const Json& v, std::string_view name) {
  // The library counts unsigned numbers as integers too, so this test comes first. Otherwise a
  // value above the signed 64-bit maximum would be read as signed and come out wrong.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > std::numeric_limits<T>::max()) return std::unexpected(integer_out_of_range(v, name));
    return static_cast<T>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    // The sign is checked before the cast below. Cast first, -1 would become 18446744073709551615,
    // which fits a 64-bit target and would be accepted. For an 8-bit target, 255 passes and 256 is
    // out of range.
    if (i < 0) return std::unexpected(integer_out_of_range(v, name));
    if (static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max()) return std::unexpected(integer_out_of_range(v, name));
    return static_cast<T>(i);
  }
  // Floating-point numbers end here as well, even whole ones such as 5.0.
  return std::unexpected(invalid_type(v, name));
}

}  // namespace

Error too_many_elements(std::size_t n) { return invalid_length(n, "fewer elements in array"); }

// read_record passes the record's field count here, not the length it met: one element for a
// three-field record gives length 1, expected "with 3 elements".
std::string struct_with(std::string_view noun, std::string_view name, std::size_t count) {
  return std::string(noun) + " " + std::string(name) + " with " + std::to_string(count) +
         (count == 1 ? " element" : " elements");
}

std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

Error no_variant_matched(std::string_view type) {
  return Error("data did not match any variant of untagged enum " + std::string(type));
}

Result<double> read_f64(const Json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
  // Integers are accepted and converted, so those beyond 2^53 may be rounded.
  return v.get<double>();
}

Result<std::uint8_t> read_u8(const Json& v) { return read_unsigned<std::uint8_t>(v, "u8"); }
Result<std::uint64_t> read_u64(const Json& v) { return read_unsigned<std::uint64_t>(v, "u64"); }

Result<std::optional<std::string>> read_optional_string(const Json& v) { return read_optional(v, read_string); }
Result<std::optional<double>> read_optional_f64(const Json& v) { return read_optional(v, read_f64); }

Result<JsonValue> read_whole(const Json& v) { return JsonValue(fold_repeated_keys(v)); }

std::optional<std::size_t> index_of(std::string_view key, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == key) return i;
  }
  return std::nullopt;
}

Result<std::size_t> read_variant_tag(const Json& v, std::span<const std::string_view> names, bool by_index) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (auto i = index_of(s, names)) return *i;
    return std::unexpected(unknown_variant(s, names));
  }
  // A negative number skips this branch and fails below as a wrong kind, not as out of range. With
  // three names, 0 to 2 select a variant and 3 is refused as outside "0 <= i < 3".
  if (by_index && (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0))) {
    auto u = v.get<std::uint64_t>();
    if (u < names.size()) return static_cast<std::size_t>(u);
    return std::unexpected(
        integer_out_of_range(v, "variant index 0 <= i < " + std::to_string(names.size())));
  }
  return std::unexpected(invalid_type(v, "variant identifier"));
}

Result<TaggedContent> read_tagged(const Json& v, std::string_view tag_key, std::span<const std::string_view> names,
                                  std::string_view type_name, bool by_index) {
  if (v.is_object()) {
    std::optional<std::size_t> tag;
    Json rest = Json::object();
    // Appending to the underlying container does no key lookup, whereas inserting through the
    // object type would keep one entry per key.
    auto& rest_members = static_cast<Json::object_t::Container&>(*rest.get_ptr<Json::object_t*>());
    for (const auto& member : *v.get_ptr<const Json::object_t*>()) {
      if (member.first != tag_key) {
        // Kept as written, a repeated key included, so the variant can refuse a field given twice.
        rest_members.emplace_back(member.first, member.second);
        continue;
      }
      // Checked before the second tag is read, so a repeat is refused even when both tags agree.
      // The tag may stand anywhere among the members, so a missing one is known only after the
      // loop.
      if (tag) return std::unexpected(duplicate_field(tag_key));
      auto read = read_variant_tag(member.second, names, by_index);
      if (!read) return std::unexpected(std::move(read.error()));
      tag = *read;
    }
    if (!tag) return std::unexpected(missing_field(tag_key));
    return TaggedContent{*tag, std::move(rest)};
  }
  if (v.is_array()) {
    if (v.empty()) return std::unexpected(missing_field(tag_key));
    auto read = read_variant_tag(v[0], names, by_index);
    if (!read) return std::unexpected(std::move(read.error()));
    Json rest = Json::array();
    // The tag is dropped and the rest moves down one place: ["steps", 4] leaves [4], so the
    // variant's first field is again at index 0.
    for (std::size_t i = 1; i < v.size(); ++i) rest.push_back(v[i]);
    return TaggedContent{*read, std::move(rest)};
  }
  return std::unexpected(invalid_type(v, type_name));
}

Result<std::size_t> read_keyword(const Json& v, std::span<const std::string_view> names, bool empty_map_payload) {
  auto head = rules::read_variant_head(v, names);
  if (!head) return std::unexpected(std::move(head.error()));
  const Json* payload = head->payload;
  // Has to come before expect_unit, so that an empty object counts as no payload where the caller
  // allows it.
  if (empty_map_payload && payload != nullptr && payload->is_object() && payload->empty()) return head->index;
  if (auto unit = rules::expect_unit(*head); !unit) return std::unexpected(std::move(unit.error()));
  return head->index;
}

Json write_f64(double v) {
  // The null does not read back as a number: read_f64 refuses it and read_optional_f64 takes it as
  // absent.
  if (!std::isfinite(v)) return Json(nullptr);
  return Json(v);
}

Result<void> FieldsSeen::mark(std::size_t index) {
  if (given(index)) return std::unexpected(duplicate_field(names_[index]));
  // Bit i stands for field i, so marking field 2 first sets the value 4 and marking it again
  // fails. The index must be below 64, since a wider shift is undefined, and within names_, which
  // the failure reads.
  seen_ |= (std::uint64_t{1} << index);
  return {};
}

}  // namespace morva::ir::json_read
