#include "morva-css/values/transform.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

base::Result<void> read_json(const Json& value, AngleUnit& out) {
  auto head = read_variant_head<AngleUnit::Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = AngleUnit{static_cast<AngleUnit::Kind>(head->index), 0.0f};
  return read_newtype(*head, out.value);
}

Json write_json(const AngleUnit& value) {
  return write_newtype_variant(keyword_name(value.kind), write_json(value.value));
}

base::Result<void> read_json(const Json& value, TransformFunction& out) {
  using Kind = TransformFunction::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = TransformFunction{};
  out.kind = static_cast<Kind>(head->index);
  auto& m = out.matrix;
  switch (out.kind) {
    case Kind::Translate:
      return read_tuple_variant(*head, "TransformFunction::Translate", out.translate_x, out.translate_y);
    case Kind::Scale: return read_tuple_variant(*head, "TransformFunction::Scale", out.scale_x, out.scale_y);
    case Kind::Rotate:
    case Kind::SkewX:
    case Kind::SkewY: return read_newtype(*head, out.angle);
    case Kind::Matrix:
      return read_tuple_variant(*head, "TransformFunction::Matrix", m[0], m[1], m[2], m[3], m[4], m[5]);
  }
  return {};
}

Json write_json(const TransformFunction& value) {
  using Kind = TransformFunction::Kind;
  const std::string_view name = keyword_name(value.kind);
  const auto& m = value.matrix;
  switch (value.kind) {
    case Kind::Translate: return write_tuple_variant(name, value.translate_x, value.translate_y);
    case Kind::Scale: return write_tuple_variant(name, value.scale_x, value.scale_y);
    case Kind::Rotate:
    case Kind::SkewX:
    case Kind::SkewY: return write_newtype_variant(name, write_json(value.angle));
    case Kind::Matrix: return write_tuple_variant(name, m[0], m[1], m[2], m[3], m[4], m[5]);
  }
  return write_unit_variant(name);
}

namespace {
constexpr auto kTransformOrigin =
    record<TransformOrigin>("TransformOrigin", field("x", &TransformOrigin::x), field("y", &TransformOrigin::y));

using S = BoxShadow;
constexpr auto kBoxShadow = record<S>("BoxShadow", field("offset_x", &S::offset_x), field("offset_y", &S::offset_y),
                                      field("blur", &S::blur), field("spread", &S::spread),
                                      field("color", &S::color), field("inset", &S::inset));
}  // namespace

base::Result<void> read_json(const Json& value, TransformOrigin& out) {
  return read_record(value, out, kTransformOrigin);
}
Json write_json(const TransformOrigin& value) { return write_record(value, kTransformOrigin); }

base::Result<void> read_json(const Json& value, BoxShadow& out) { return read_record(value, out, kBoxShadow); }
Json write_json(const BoxShadow& value) { return write_record(value, kBoxShadow); }

base::Result<void> read_json(const Json& value, FilterFunction& out) {
  using Kind = FilterFunction::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = FilterFunction{};
  out.kind = static_cast<Kind>(head->index);
  switch (out.kind) {
    case Kind::HueRotate: return read_newtype(*head, out.angle);
    case Kind::DropShadow: return read_newtype(*head, out.shadow);
    default: return read_newtype(*head, out.amount);
  }
}

Json write_json(const FilterFunction& value) {
  using Kind = FilterFunction::Kind;
  const std::string_view name = keyword_name(value.kind);
  switch (value.kind) {
    case Kind::HueRotate: return write_newtype_variant(name, write_json(value.angle));
    case Kind::DropShadow: return write_newtype_variant(name, write_json(value.shadow));
    default: return write_newtype_variant(name, write_json(value.amount));
  }
}

base::Result<void> read_json(const Json& value, ClipPath& out) {
  using Kind = ClipPath::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = ClipPath{};
  out.kind = static_cast<Kind>(head->index);
  switch (out.kind) {
    case Kind::None: return expect_unit(*head);
    case Kind::Inset: return read_newtype(*head, out.inset);
    case Kind::Circle: return read_tuple_variant(*head, "ClipPath::Circle", out.rx, out.center);
    case Kind::Ellipse: return read_tuple_variant(*head, "ClipPath::Ellipse", out.rx, out.ry, out.center);
    case Kind::Polygon: return read_newtype(*head, out.points);
    case Kind::Url: return read_newtype(*head, out.url);
  }
  return {};
}

Json write_json(const ClipPath& value) {
  using Kind = ClipPath::Kind;
  const std::string_view name = keyword_name(value.kind);
  switch (value.kind) {
    case Kind::None: return write_unit_variant(name);
    case Kind::Inset: return write_newtype_variant(name, write_json(value.inset));
    case Kind::Circle: return write_tuple_variant(name, value.rx, value.center);
    case Kind::Ellipse: return write_tuple_variant(name, value.rx, value.ry, value.center);
    case Kind::Polygon: return write_newtype_variant(name, write_json(value.points));
    case Kind::Url: return write_newtype_variant(name, write_json(value.url));
  }
  return write_unit_variant(name);
}

}  // namespace morva::css
