#include "morva-css/values/interaction.h"

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

base::Result<void> read_json(const Json& value, CaretColor& out) {
  auto head = read_variant_head<CaretColor::Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = CaretColor{};
  out.kind = static_cast<CaretColor::Kind>(head->index);
  if (out.kind == CaretColor::Kind::Auto) return expect_unit(*head);
  return read_newtype(*head, out.color);
}

Json write_json(const CaretColor& value) {
  const std::string_view name = keyword_name(value.kind);
  if (value.kind == CaretColor::Kind::Auto) return write_unit_variant(name);
  return write_newtype_variant(name, write_json(value.color));
}

namespace {
constexpr auto kScrollbarColor = record<ScrollbarColor>("ScrollbarColor", field("thumb", &ScrollbarColor::thumb),
                                                        field("track", &ScrollbarColor::track));

constexpr auto kCounter =
    record<ContentItem>("Counter", field("name", &ContentItem::name), field("style", &ContentItem::style));
constexpr auto kCounters =
    record<ContentItem>("Counters", field("name", &ContentItem::name), field("separator", &ContentItem::separator),
                        field("style", &ContentItem::style));
}  // namespace

base::Result<void> read_json(const Json& value, ScrollbarColor& out) { return read_record(value, out, kScrollbarColor); }
Json write_json(const ScrollbarColor& value) { return write_record(value, kScrollbarColor); }

base::Result<void> read_json(const Json& value, ContentItem& out) {
  using Kind = ContentItem::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = ContentItem{};
  out.kind = static_cast<Kind>(head->index);
  switch (out.kind) {
    case Kind::String:
    case Kind::Attr:
    case Kind::Url: return read_newtype(*head, out.text);
    case Kind::Counter: return read_struct_variant(*head, out, kCounter);
    case Kind::Counters: return read_struct_variant(*head, out, kCounters);
    default: return expect_unit(*head);
  }
}

Json write_json(const ContentItem& value) {
  using Kind = ContentItem::Kind;
  const std::string_view name = keyword_name(value.kind);
  switch (value.kind) {
    case Kind::String:
    case Kind::Attr:
    case Kind::Url: return write_newtype_variant(name, write_json(value.text));
    case Kind::Counter: return write_struct_variant(name, value, kCounter);
    case Kind::Counters: return write_struct_variant(name, value, kCounters);
    default: return write_unit_variant(name);
  }
}

base::Result<void> read_json(const Json& value, ContentValue& out) {
  auto head = read_variant_head<ContentValue::Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = ContentValue{};
  out.kind = static_cast<ContentValue::Kind>(head->index);
  if (out.kind != ContentValue::Kind::Items) return expect_unit(*head);
  return read_newtype(*head, out.items);
}

Json write_json(const ContentValue& value) {
  const std::string_view name = keyword_name(value.kind);
  if (value.kind != ContentValue::Kind::Items) return write_unit_variant(name);
  return write_newtype_variant(name, write_json(value.items));
}

}  // namespace morva::css
