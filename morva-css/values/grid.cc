#include "morva-css/values/grid.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

base::Result<void> read_json(const Json& value, GridTrackSize& out) {
  using Kind = GridTrackSize::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = GridTrackSize{};
  out.kind = static_cast<Kind>(head->index);
  switch (out.kind) {
    case Kind::Fr:
    case Kind::Px: return read_newtype(*head, out.value);
    case Kind::MinmaxPxFr: return read_tuple_variant(*head, "GridTrackSize::MinmaxPxFr", out.min, out.max);
    case Kind::MinmaxPxPx: return read_tuple_variant(*head, "GridTrackSize::MinmaxPxPx", out.min, out.max);
    case Kind::MinmaxAutoMax:
      return read_tuple_variant(*head, "GridTrackSize::MinmaxAutoMax", out.max, out.max_is_fr);
    default: return expect_unit(*head);
  }
}

Json write_json(const GridTrackSize& value) {
  using Kind = GridTrackSize::Kind;
  const std::string_view name = keyword_name(value.kind);
  switch (value.kind) {
    case Kind::Fr:
    case Kind::Px: return write_newtype_variant(name, write_json(value.value));
    case Kind::MinmaxPxFr:
    case Kind::MinmaxPxPx: return write_tuple_variant(name, value.min, value.max);
    case Kind::MinmaxAutoMax: return write_tuple_variant(name, value.max, value.max_is_fr);
    default: return write_unit_variant(name);
  }
}

}  // namespace morva::css
