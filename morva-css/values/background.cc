#include "morva-css/values/background.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

namespace {
// "position" may be left out of the object form (absent), but the array form must still give it.
constexpr auto kGradientStop = record<GradientStop>("GradientStop", field("color", &GradientStop::color),
                                                    field("position", &GradientStop::position, Missing::Absent));
constexpr auto kLinearGradient = record<LinearGradient>("LinearGradient", field("angle", &LinearGradient::angle),
                                                        field("stops", &LinearGradient::stops));
constexpr auto kRadialGradient =
    record<RadialGradient>("RadialGradient", field("shape", &RadialGradient::shape),
                           field("position", &RadialGradient::position), field("stops", &RadialGradient::stops));
constexpr auto kConicGradient =
    record<ConicGradient>("ConicGradient", field("angle", &ConicGradient::angle),
                          field("position", &ConicGradient::position), field("stops", &ConicGradient::stops));
constexpr auto kExplicitSize =
    record<BackgroundSize>("Explicit", field("width", &BackgroundSize::width, Missing::Absent),
                           field("height", &BackgroundSize::height, Missing::Absent));
constexpr auto kBackgroundPosition = record<BackgroundPosition>(
    "BackgroundPosition", field("x", &BackgroundPosition::x), field("y", &BackgroundPosition::y));
}  // namespace

base::Result<void> read_json(const Json& value, GradientStop& out) { return read_record(value, out, kGradientStop); }
Json write_json(const GradientStop& value) { return write_record(value, kGradientStop); }

base::Result<void> read_json(const Json& value, LinearGradient& out) {
  return read_record(value, out, kLinearGradient);
}
Json write_json(const LinearGradient& value) { return write_record(value, kLinearGradient); }

base::Result<void> read_json(const Json& value, RadialGradient& out) {
  return read_record(value, out, kRadialGradient);
}
Json write_json(const RadialGradient& value) { return write_record(value, kRadialGradient); }

base::Result<void> read_json(const Json& value, ConicGradient& out) { return read_record(value, out, kConicGradient); }
Json write_json(const ConicGradient& value) { return write_record(value, kConicGradient); }

base::Result<void> read_json(const Json& value, BackgroundImage& out) {
  using Kind = BackgroundImage::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = BackgroundImage{};
  out.kind = static_cast<Kind>(head->index);
  switch (out.kind) {
    case Kind::None: return expect_unit(*head);
    case Kind::Url: return read_newtype(*head, out.url);
    case Kind::LinearGradient: return read_newtype(*head, out.linear);
    case Kind::RadialGradient: return read_newtype(*head, out.radial);
    case Kind::ConicGradient: return read_newtype(*head, out.conic);
  }
  return {};
}

Json write_json(const BackgroundImage& value) {
  using Kind = BackgroundImage::Kind;
  const std::string_view name = keyword_name(value.kind);
  switch (value.kind) {
    case Kind::None: return write_unit_variant(name);
    case Kind::Url: return write_newtype_variant(name, write_json(value.url));
    case Kind::LinearGradient: return write_newtype_variant(name, write_json(value.linear));
    case Kind::RadialGradient: return write_newtype_variant(name, write_json(value.radial));
    case Kind::ConicGradient: return write_newtype_variant(name, write_json(value.conic));
  }
  return write_unit_variant(name);
}

base::Result<void> read_json(const Json& value, BackgroundSize& out) {
  using Kind = BackgroundSize::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = BackgroundSize{};
  out.kind = static_cast<Kind>(head->index);
  if (out.kind != Kind::Explicit) return expect_unit(*head);
  return read_struct_variant(*head, out, kExplicitSize);
}

Json write_json(const BackgroundSize& value) {
  const std::string_view name = keyword_name(value.kind);
  if (value.kind != BackgroundSize::Kind::Explicit) return write_unit_variant(name);
  return write_struct_variant(name, value, kExplicitSize);
}

base::Result<void> read_json(const Json& value, BackgroundPosition& out) {
  return read_record(value, out, kBackgroundPosition);
}
Json write_json(const BackgroundPosition& value) { return write_record(value, kBackgroundPosition); }

}  // namespace morva::css
