#include "morva-css/computed_style_json.h"

#include <utility>

#include "morva-css/values/json_codec.h"
#include "morva-css/values/json_text.h"

namespace morva::css {
namespace {

// The computed style as a record for the JSON codec, from the field table: every field may be left
// out (it keeps its default), a key is found by binary search and a field by its position in one
// switch, so reading all 309 fields stays linear.
struct ComputedStyleRecord {
  using Type = ComputedStyle;
  static constexpr std::size_t size = ComputedStyle::kFieldCount;
  std::string_view name = "ComputedStyle";
  base::LengthCheck length_check = base::LengthCheck::AsRead;

  [[nodiscard]] std::size_t find(std::string_view key) const { return ComputedStyle::field_from_name(key); }

  template <class Fn>
  decltype(auto) visit(std::size_t index, Fn&& fn) const {
    switch (static_cast<ComputedStyleField>(index)) {
#define MORVA_CSS_VISIT_RECORD_FIELD(member, Type, init) \
  case ComputedStyleField::member:                       \
    return fn(base::field(kComputedStyleFieldNames[index], &ComputedStyle::member, base::Presence::Default));
      MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_VISIT_RECORD_FIELD)
#undef MORVA_CSS_VISIT_RECORD_FIELD
    }
    base::invariant_failed("ComputedStyle: field index out of range");
  }

  template <class Fn>
  void for_each(Fn&& fn) const {
#define MORVA_CSS_EACH_RECORD_FIELD(member, Type, init)                                                   \
  fn(base::field(kComputedStyleFieldNames[static_cast<std::size_t>(ComputedStyleField::member)],          \
                 &ComputedStyle::member, base::Presence::Default));
    MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_EACH_RECORD_FIELD)
#undef MORVA_CSS_EACH_RECORD_FIELD
  }
};

constexpr ComputedStyleRecord kRecord;

}  // namespace

base::Result<void> read_json(const Json& value, ComputedStyle& out) {
  return base::json::read_record(value, out, kRecord);
}

Json write_json(const ComputedStyle& value) { return base::json::write_record(value, kRecord); }

base::Result<void> read_text_form(base::json::TextReader& reader, ComputedStyle& out) {
  return base::json::read_record_text(reader, out, kRecord);
}

base::Result<ComputedStyle> ComputedStyle::read_text(base::json::TextReader& reader) {
  ComputedStyle style;
  MORVA_TRY(read_text_form(reader, style));
  return style;
}

base::Result<ComputedStyle> deserialize_computed_style(const Json& value) {
  ComputedStyle style;
  MORVA_TRY(read_json(value, style));
  return style;
}

Json serialize_computed_style(const ComputedStyle& value) { return write_json(value); }

}  // namespace morva::css
