#include "morva-css/values/box.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

namespace {
// Both axes default to visible, in the object form and in a short array alike.
constexpr auto kOverflow2D = record<Overflow2D>("Overflow2D", field("x", &Overflow2D::x, Missing::Default),
                                                field("y", &Overflow2D::y, Missing::Default));
constexpr auto kObjectPosition =
    record<ObjectPosition>("ObjectPosition", field("x", &ObjectPosition::x), field("y", &ObjectPosition::y));
}  // namespace

base::Result<void> read_json(const Json& value, Overflow2D& out) { return read_record(value, out, kOverflow2D); }
Json write_json(const Overflow2D& value) { return write_record(value, kOverflow2D); }

base::Result<void> read_json(const Json& value, ObjectPosition& out) { return read_record(value, out, kObjectPosition); }
Json write_json(const ObjectPosition& value) { return write_record(value, kObjectPosition); }

base::Result<void> read_json(const Json& value, WillChange& out) {
  auto head = read_variant_head<WillChange::Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = WillChange{};
  out.kind = static_cast<WillChange::Kind>(head->index);
  if (out.kind == WillChange::Kind::Auto) return expect_unit(*head);
  return read_newtype(*head, out.properties);
}

Json write_json(const WillChange& value) {
  const std::string_view name = keyword_name(value.kind);
  if (value.kind == WillChange::Kind::Auto) return write_unit_variant(name);
  return write_newtype_variant(name, write_json(value.properties));
}

}  // namespace morva::css
