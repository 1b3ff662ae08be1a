#include "morva-ir/keyframes.h"

#include <array>

#include "morva-css/values/json_codec.h"
#include "morva-ir/json_read.h"

namespace morva::ir {
namespace {

using namespace json_read;
using base::Result;

constexpr std::array<std::string_view, 7> kEasingTags = {"linear",      "ease",         "ease_in", "ease_out",
                                                         "ease_in_out", "cubic_bezier", "steps"};
constexpr std::array<std::string_view, 2> kIterationTags = {"count", "infinite"};
constexpr std::array<std::string_view, 4> kStepPositions = {"start", "end", "both", "none"};
constexpr std::array<std::string_view, 4> kBezierFields = {"x1", "y1", "x2", "y2"};
constexpr std::array<std::string_view, 2> kStepsFields = {"count", "position"};
constexpr std::array<std::string_view, 1> kCountFields = {"count"};
constexpr std::array<std::string_view, 3> kKeyframeFields = {"offset", "values", "easing"};
constexpr std::array<std::string_view, 8> kAnimationFields = {
    "name", "keyframes", "duration_ms", "delay_ms", "iteration_count", "direction", "fill_mode", "default_easing"};

// The fields of a tagged variant, from what was set aside beside its tag.
RecordShape variant_shape(std::string_view name, std::span<const std::string_view> fields) {
  return {name, fields, (std::uint64_t{1} << fields.size()) - 1, fields.size(), "struct variant", true};
}

Json tagged(std::string_view tag) {
  Json out = Json::object();
  out["type"] = std::string(tag);
  return out;
}

}  // namespace

Result<EasingSpec> EasingSpec::deserialize(const Json& value) {
  auto head = read_tagged(value, "type", kEasingTags, "internally tagged enum EasingSpec", /*by_index=*/false);
  if (!head) return std::unexpected(std::move(head.error()));
  switch (head->tag) {
    case 0: return EasingSpec{Linear{}};
    case 1: return EasingSpec{Ease{}};
    case 2: return EasingSpec{EaseIn{}};
    case 3: return EasingSpec{EaseOut{}};
    case 4: return EasingSpec{EaseInOut{}};
    case 5: {
      CubicBezier b;
      float* slots[] = {&b.x1, &b.y1, &b.x2, &b.y2};
      auto r = read_record(head->rest, variant_shape("EasingSpec::CubicBezier", kBezierFields),
                           [&](std::size_t i, const Json& f) { return assign(*slots[i], read_f32(f)); });
      return finish(std::move(r), EasingSpec{b});
    }
    default: {
      Steps s;
      auto r = read_record(head->rest, variant_shape("EasingSpec::Steps", kStepsFields),
                           [&](std::size_t i, const Json& f) -> Result<void> {
                             if (i == 0) return assign(s.count, read_u32(f));
                             auto position = read_keyword(f, kStepPositions, /*empty_map_payload=*/true);
                             if (!position) return std::unexpected(std::move(position.error()));
                             s.position = static_cast<StepPositionSpec>(*position);
                             return {};
                           });
      return finish(std::move(r), EasingSpec{s});
    }
  }
}

Json EasingSpec::serialize() const {
  Json out = tagged(kEasingTags[value.index()]);
  if (const auto* b = std::get_if<CubicBezier>(&value)) {
    out["x1"] = css::write_json(b->x1);
    out["y1"] = css::write_json(b->y1);
    out["x2"] = css::write_json(b->x2);
    out["y2"] = css::write_json(b->y2);
  } else if (const auto* s = std::get_if<Steps>(&value)) {
    out["count"] = s->count;
    out["position"] = std::string(kStepPositions[static_cast<std::size_t>(s->position)]);
  }
  return out;
}

Result<IterationCountSpec> IterationCountSpec::deserialize(const Json& value) {
  auto head =
      read_tagged(value, "type", kIterationTags, "internally tagged enum IterationCountSpec", /*by_index=*/false);
  if (!head) return std::unexpected(std::move(head.error()));
  if (head->tag == 1) return IterationCountSpec{Infinite{}};
  Count c;
  auto r = read_record(head->rest, variant_shape("IterationCountSpec::Count", kCountFields),
                       [&](std::size_t, const Json& f) { return assign(c.count, read_f32(f)); });
  return finish(std::move(r), IterationCountSpec{c});
}

Json IterationCountSpec::serialize() const {
  Json out = tagged(kIterationTags[value.index()]);
  if (const auto* c = std::get_if<Count>(&value)) out["count"] = css::write_json(c->count);
  return out;
}

Result<KeyframeSpec> KeyframeSpec::deserialize(const Json& value) {
  KeyframeSpec k;
  auto r = read_record(value, {"KeyframeSpec", kKeyframeFields, 0b001, 1}, [&](std::size_t i, const Json& f) {
    switch (i) {
      case 0: return assign(k.offset, read_f32(f));
      case 1: return assign(k.values, read_map<std::unordered_map<std::string, JsonValue>>(f, read_whole));
      default: return assign(k.easing, read_optional(f, EasingSpec::deserialize));
    }
  });
  return finish(std::move(r), std::move(k));
}

Result<KeyframeAnimationSpec> KeyframeAnimationSpec::deserialize(const Json& value) {
  KeyframeAnimationSpec a;
  auto r = read_record(value, {"KeyframeAnimationSpec", kAnimationFields, 0b1, 1},
                       [&](std::size_t i, const Json& f) -> Result<void> {
                         switch (i) {
                           case 0: return assign(a.name, read_string(f));
                           case 1: return assign(a.keyframes, read_sequence<KeyframeSpec>(f, KeyframeSpec::deserialize));
                           case 2: return assign(a.duration_ms, read_f32(f));
                           case 3: return assign(a.delay_ms, read_f32(f));
                           case 4: return assign(a.iteration_count, IterationCountSpec::deserialize(f));
                           case 5: return css::read_json(f, a.direction);
                           case 6: return css::read_json(f, a.fill_mode);
                           default: return assign(a.default_easing, EasingSpec::deserialize(f));
                         }
                       });
  return finish(std::move(r), std::move(a));
}

Json KeyframeAnimationSpec::serialize() const {
  Json out = Json::object();
  out["name"] = name;
  Json frames = Json::array();
  for (const auto& k : keyframes) {
    Json frame = Json::object();
    frame["offset"] = css::write_json(k.offset);
    Json values = Json::object();
    for (const auto& [property, v] : k.values) values[property] = v.get();
    frame["values"] = std::move(values);
    if (k.easing) frame["easing"] = k.easing->serialize();
    frames.push_back(std::move(frame));
  }
  out["keyframes"] = std::move(frames);
  out["duration_ms"] = css::write_json(duration_ms);
  out["delay_ms"] = css::write_json(delay_ms);
  out["iteration_count"] = iteration_count.serialize();
  out["direction"] = std::string(css::keyword_name(direction));
  out["fill_mode"] = std::string(css::keyword_name(fill_mode));
  out["default_easing"] = default_easing.serialize();
  return out;
}

Result<KeyframeAnimationMap> read_animation_map(const Json& value) {
  return read_map<KeyframeAnimationMap>(value, KeyframeAnimationSpec::deserialize);
}

}  // namespace morva::ir
