#include "morva-css/values/length.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

base::Result<void> read_json(const Json& value, Length& out) {
  auto head = read_variant_head<LengthUnit>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = Length{static_cast<LengthUnit>(head->index), 0.0f};
  if (out.unit == LengthUnit::Zero) return expect_unit(*head);
  return read_newtype(*head, out.value);
}

Json write_json(const Length& value) {
  if (value.unit == LengthUnit::Zero) return write_unit_variant(keyword_name(value.unit));
  return write_newtype_variant(keyword_name(value.unit), write_json(value.value));
}

namespace {

// LengthPercentage and LengthPercentageAuto share their three alternatives with data.
template <class LP>
constexpr auto calc_record() {
  return record<LP>("Calc", field("percentage", &LP::percentage), field("length_px", &LP::length_px));
}

template <class LP>
base::Result<void> read_length_percentage(const Json& value, LP& out) {
  using Kind = typename LP::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = LP{};
  out.kind = static_cast<Kind>(head->index);
  switch (out.kind) {
    case Kind::Length: return read_newtype(*head, out.length);
    case Kind::Percentage: return read_newtype(*head, out.percentage);
    case Kind::Calc: return read_struct_variant(*head, out, calc_record<LP>());
    default: return expect_unit(*head);
  }
}

template <class LP>
Json write_length_percentage(const LP& value) {
  using Kind = typename LP::Kind;
  const std::string_view name = keyword_name(value.kind);
  switch (value.kind) {
    case Kind::Length: return write_newtype_variant(name, write_json(value.length));
    case Kind::Percentage: return write_newtype_variant(name, write_json(value.percentage));
    case Kind::Calc: return write_struct_variant(name, value, calc_record<LP>());
    default: return write_unit_variant(name);
  }
}

}  // namespace

base::Result<void> read_json(const Json& value, LengthPercentage& out) { return read_length_percentage(value, out); }
Json write_json(const LengthPercentage& value) { return write_length_percentage(value); }

base::Result<void> read_json(const Json& value, LengthPercentageAuto& out) {
  return read_length_percentage(value, out);
}
Json write_json(const LengthPercentageAuto& value) { return write_length_percentage(value); }

}  // namespace morva::css
