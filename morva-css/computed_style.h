// The engine's one per-node style record. The cascade fills it, layout and painting read it, view
// documents carry it and the developer tools show it. Its fields, their types and their defaults are
// those of the table in computed_style_fields.h; everything here is generated from that table.
//
// This header stays free of the JSON library: it is included by most of the engine. The JSON reader
// and writer are declared in computed_style_json.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "morva-base/error.h"
#include "morva-css/computed_style_fields.h"
#include "morva-css/values/values.h"

namespace morva::base::json {
class TextReader;
}  // namespace morva::base::json

namespace morva::css {

// Two values, x then y, held as fixed-length arrays: in JSON exactly two elements ("an array of
// length 2"). `border_spacing` and `scale` hold floats, `translate` lengths.
using TwoFloats = std::array<float, 2>;
using TwoLengthPercentages = std::array<LengthPercentage, 2>;

// The position of each field, in declaration order. The enumerators are the field names themselves
// (not upper camel case) so that code indexing a field by position reads like the field's key.
enum class ComputedStyleField : std::uint16_t {
#define MORVA_CSS_FIELD_ENUMERATOR(member, Type, init) member,
  MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_FIELD_ENUMERATOR)
#undef MORVA_CSS_FIELD_ENUMERATOR
};

// A plain value: copying copies every field, owned strings and lists included, so two records never
// share parts. Value-initialisation (`ComputedStyle{}`) gives the default record.
struct ComputedStyle {
#define MORVA_CSS_DECLARE_FIELD(member, Type, init) Type member = init;
  MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_DECLARE_FIELD)
#undef MORVA_CSS_DECLARE_FIELD

  // The number of fields; as a field position it means "no field".
  static constexpr std::size_t kFieldCount = 0
#define MORVA_CSS_COUNT_FIELD(member, Type, init) +1
      MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_COUNT_FIELD);
#undef MORVA_CSS_COUNT_FIELD

  // Every field at its default. Every reader of a partial description starts from this record.
  [[nodiscard]] static ComputedStyle default_value() { return ComputedStyle{}; }

  // The position (0 to 308) of the field whose JSON key equals `key` byte for byte, or kFieldCount
  // when no field has that key (other case, hyphens, padding and the empty key included).
  [[nodiscard]] static std::size_t field_from_name(std::string_view key);

  // Reads a record from JSON text at the reader's position, in one pass: the keyed form (a key given
  // twice is refused at its second occurrence) or the positional form (an element past the last
  // field is "trailing characters"); the same fields, values and defaults as the value reader
  // (computed_style_json.h). Failures carry their place in the text (see TextReader::located).
  [[nodiscard]] static base::Result<ComputedStyle> read_text(base::json::TextReader& reader);

  // Overwrites the inherited fields (see the inheritance column of the field table) with copies of the
  // parent's; every other field keeps its value.
  void inherit_from(const ComputedStyle& parent);

  // Whether the record equals the default record, by the record's equality.
  [[nodiscard]] bool is_default() const;

  // Field by field: floats by IEEE comparison (a NaN equals nothing, -0 equals +0), lists in order,
  // texts byte for byte, an absent optional never equals a present one.
  friend bool operator==(const ComputedStyle& a, const ComputedStyle& b);
};

static_assert(ComputedStyle::kFieldCount == 309);

namespace detail {
// The JSON key of a member name: the name itself, without the trailing underscore that keeps a
// C++ keyword (`float_`) usable as a member.
[[nodiscard]] consteval std::string_view field_key(std::string_view member) {
  return member.ends_with('_') ? member.substr(0, member.size() - 1) : member;
}
}  // namespace detail

// The JSON keys of the fields, in declaration order.
inline constexpr std::array<std::string_view, ComputedStyle::kFieldCount> kComputedStyleFieldNames{
#define MORVA_CSS_FIELD_KEY(member, Type, init) detail::field_key(#member),
    MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_FIELD_KEY)
#undef MORVA_CSS_FIELD_KEY
};

// Calls `f(index, key, field)` for every field of `style` in declaration order; `style` may be const.
template <class Style, class F>
  requires std::is_same_v<std::remove_const_t<Style>, ComputedStyle>
constexpr void for_each_field(Style& style, F&& f) {
#define MORVA_CSS_VISIT_FIELD(member, Type, init)                                 \
  {                                                                               \
    constexpr auto index = static_cast<std::size_t>(ComputedStyleField::member); \
    f(index, kComputedStyleFieldNames[index], style.member);                      \
  }
  MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_VISIT_FIELD)
#undef MORVA_CSS_VISIT_FIELD
}

// Calls `f(field)` for the field at `index` and returns what it returns. An index of kFieldCount or
// more names no field: callers check it first (field_from_name gives kFieldCount for unknown keys).
template <class Style, class F>
  requires std::is_same_v<std::remove_const_t<Style>, ComputedStyle>
constexpr decltype(auto) visit_field(Style& style, std::size_t index, F&& f) {
  switch (static_cast<ComputedStyleField>(index)) {
#define MORVA_CSS_VISIT_CASE(member, Type, init) \
  case ComputedStyleField::member:               \
    return f(style.member);
    MORVA_COMPUTED_STYLE_FIELDS(MORVA_CSS_VISIT_CASE)
#undef MORVA_CSS_VISIT_CASE
  }
  base::invariant_failed("ComputedStyle: field index out of range");
}

}  // namespace morva::css
