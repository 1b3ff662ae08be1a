#include "morva-css/values/text.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

base::Result<void> read_json(const Json& value, TextEmphasisStyle& out) {
  auto head = read_variant_head<TextEmphasisFill>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = TextEmphasisStyle{};
  out.fill = static_cast<TextEmphasisFill>(head->index);
  if (out.fill == TextEmphasisFill::None) return expect_unit(*head);
  return read_newtype(*head, out.mark);
}

Json write_json(const TextEmphasisStyle& value) {
  const std::string_view name = keyword_name(value.fill);
  if (value.fill == TextEmphasisFill::None) return write_unit_variant(name);
  return write_newtype_variant(name, write_json(value.mark));
}

namespace {
using T = TextProperties;
constexpr auto D = Missing::Default;
// No key is required: every field left out takes the text group's default.
constexpr auto kTextProperties = record<T>(
    "TextProperties", field("align", &T::align, D), field("align_last", &T::align_last, D),
    field("decoration", &T::decoration, D), field("decoration_color", &T::decoration_color, D),
    field("decoration_style", &T::decoration_style, D), field("decoration_skip_ink", &T::decoration_skip_ink, D),
    field("transform", &T::transform, D), field("white_space", &T::white_space, D),
    field("letter_spacing", &T::letter_spacing, D), field("word_spacing", &T::word_spacing, D),
    field("text_indent", &T::text_indent, D), field("text_overflow", &T::text_overflow, D),
    field("word_break", &T::word_break, D), field("overflow_wrap", &T::overflow_wrap, D),
    field("hyphens", &T::hyphens, D), field("tab_size", &T::tab_size, D),
    field("text_underline_position", &T::text_underline_position, D),
    field("text_underline_offset", &T::text_underline_offset, D), field("text_rendering", &T::text_rendering, D),
    field("text_size_adjust", &T::text_size_adjust, D));

constexpr auto kTextShadow =
    record<TextShadow>("TextShadow", field("offset_x", &TextShadow::offset_x), field("offset_y", &TextShadow::offset_y),
                       field("blur", &TextShadow::blur), field("color", &TextShadow::color));
}  // namespace

base::Result<void> read_json(const Json& value, TextProperties& out) { return read_record(value, out, kTextProperties); }
Json write_json(const TextProperties& value) { return write_record(value, kTextProperties); }

base::Result<void> read_json(const Json& value, TextShadow& out) { return read_record(value, out, kTextShadow); }
Json write_json(const TextShadow& value) { return write_record(value, kTextShadow); }

base::Result<void> read_json(const Json& value, LineHeight& out) {
  auto head = read_variant_head<LineHeight::Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = LineHeight{};
  out.kind = static_cast<LineHeight::Kind>(head->index);
  if (out.kind == LineHeight::Kind::Normal) return expect_unit(*head);
  return read_newtype(*head, out.value);
}

Json write_json(const LineHeight& value) {
  const std::string_view name = keyword_name(value.kind);
  if (value.kind == LineHeight::Kind::Normal) return write_unit_variant(name);
  return write_newtype_variant(name, write_json(value.value));
}

base::Result<void> read_json(const Json& value, VerticalAlign& out) {
  auto head = read_variant_head<VerticalAlign::Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = VerticalAlign{};
  out.kind = static_cast<VerticalAlign::Kind>(head->index);
  if (out.kind != VerticalAlign::Kind::Length) return expect_unit(*head);
  return read_newtype(*head, out.length);
}

Json write_json(const VerticalAlign& value) {
  const std::string_view name = keyword_name(value.kind);
  if (value.kind != VerticalAlign::Kind::Length) return write_unit_variant(name);
  return write_newtype_variant(name, write_json(value.length));
}

}  // namespace morva::css
