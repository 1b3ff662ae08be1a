#include "morva-css/computed_style_json.h"

#include <bitset>

#include "morva-css/values/json_codec.h"

namespace morva::css {
namespace {

constexpr std::size_t kFieldCount = ComputedStyle::kFieldCount;

// Reads one JSON value into the field at `index` by the rule of the field's type.
base::Result<void> read_field(const Json& value, ComputedStyle& style, std::size_t index) {
  return visit_field(style, index, [&](auto& field) { return read_json(value, field); });
}

// Members in document order; a key that names no field is skipped without looking at its value.
base::Result<void> read_object_form(const Json& object, ComputedStyle& out) {
  std::bitset<kFieldCount> given;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::size_t index = ComputedStyle::field_from_name(it.key());
    if (index == kFieldCount) continue;
    // A parsed object never repeats a key; a source that can present one twice is refused here.
    if (given.test(index)) return std::unexpected(json_rules::duplicate_field(it.key()));
    given.set(index);
    MORVA_CSS_TRY(read_field(it.value(), out, index));
  }
  return {};
}

// Element i is the field at position i; a shorter array leaves the later fields at their defaults.
base::Result<void> read_array_form(const Json& array, ComputedStyle& out) {
  const std::size_t length = array.size();
  for (std::size_t i = 0; i < kFieldCount && i < length; ++i) {
    MORVA_CSS_TRY(read_field(array[i], out, i));
  }
  if (length > kFieldCount) return std::unexpected(json_rules::invalid_length(length, "fewer elements in array"));
  return {};
}

}  // namespace

base::Result<void> read_json(const Json& value, ComputedStyle& out) {
  // Every field not given keeps its default, so the read starts from the default record.
  out = ComputedStyle::default_value();
  if (value.is_object()) return read_object_form(value, out);
  if (value.is_array()) return read_array_form(value, out);
  return std::unexpected(json_rules::invalid_type(value, "struct ComputedStyle"));
}

Json write_json(const ComputedStyle& value) {
  Json result = Json::object();
  auto& members = result.get_ref<Json::object_t&>();
  // Room for every field at once. The keys are distinct, so each is appended without the lookup
  // that assigning by key would make.
  members.reserve(kFieldCount);
  for_each_field(value, [&](std::size_t, std::string_view key, const auto& field) {
    members.emplace_back(std::string(key), write_json(field));
  });
  return result;
}

base::Result<ComputedStyle> deserialize_computed_style(const Json& value) {
  ComputedStyle style;
  MORVA_CSS_TRY(read_json(value, style));
  return style;
}

Json serialize_computed_style(const ComputedStyle& value) { return write_json(value); }

}  // namespace morva::css
