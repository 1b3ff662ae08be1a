/*
 * Converts keyframe animations between JSON and their records. Records with fields are described
 * once by a describe() list, which the shared codec follows for reading and writing. Easings and
 * iteration counts are variants and take two steps: the "type" tag selects the alternative, then
 * the remaining members fill it. An animation can also be read from a text reader, using the same
 * description as the JSON value path.
 */
#include "morva-ir/keyframes.h"

#include <array>

#include "morva-base/json/codec.h"
#include "morva-base/json/text_decoder.h"
#include "morva-css/values/json_codec.h"
#include "morva-css/values/json_text.h"

namespace morva::ir {

using base::Presence;
using base::field;

// A view-package array with too few or too many fields is refused before any element is read.
constexpr auto kLengthFirst = base::LengthCheck::Before;

namespace {

// A tag's index is the index of its alternative in EasingSpec::value, so both lists must change
// together: "cubic_bezier" is at 5, as CubicBezier is in the variant.
constexpr std::array<std::string_view, 7> kEasingTags = {"linear",      "ease",         "ease_in", "ease_out",
                                                         "ease_in_out", "cubic_bezier", "steps"};
// "count" is both a tag here and a field name of that alternative, so three iterations are given
// as {"type":"count","count":3}.
constexpr std::array<std::string_view, 2> kIterationTags = {"count", "infinite"};
// Same order as the StepPositionSpec enumerators, from Start at 0 to None at 3.
constexpr std::array<std::string_view, 4> kStepPositions = {"start", "end", "both", "none"};

}  // namespace

// The alternatives with fields, read from what stands beside the "type" tag.
constexpr auto describe(std::type_identity<EasingSpec::CubicBezier>) {
  using B = EasingSpec::CubicBezier;
  // All four numbers are required; the zero defaults in the struct do not fill in for a missing
  // one.
  return base::record<B>("EasingSpec::CubicBezier", kLengthFirst, field("x1", &B::x1), field("y1", &B::y1), field("x2", &B::x2),
                         field("y2", &B::y2));
}

// A step position may also be given as a one-member object whose value is an empty object.
constexpr auto describe(std::type_identity<EasingSpec::Steps>) {
  using S = EasingSpec::Steps;
  // Both "start" and {"start":{}} give StepPositionSpec::Start. The position is required in input,
  // so the struct's default of End applies only to values built in code.
  return base::record<S>("EasingSpec::Steps", kLengthFirst, field("count", &S::count),
      field("position", &S::position, Presence::Required,
            base::json::keyword<StepPositionSpec>(kStepPositions, /*empty_map_payload=*/true)));
}

constexpr auto describe(std::type_identity<IterationCountSpec::Count>) {
  using C = IterationCountSpec::Count;
  return base::record<C>("IterationCountSpec::Count", kLengthFirst, field("count", &C::count));
}

base::Result<void> read_json(const Json& value, EasingSpec& out) {
  // A missing or unknown tag returns its error here, before out.value is touched. On success
  // head.tag selects the alternative and head.rest holds what is left for its fields.
  MORVA_TRY_ASSIGN(const auto head, base::json::read_tagged(value, "type", kEasingTags,
                                                            "internally tagged enum EasingSpec", /*by_index=*/false));
  return base::json::read_alternative(head.tag, head.rest, out.value);
}

Json write_json(const EasingSpec& value) { return base::json::write_alternative("type", kEasingTags, value.value); }

base::Result<void> read_json(const Json& value, IterationCountSpec& out) {
  MORVA_TRY_ASSIGN(const auto head,
                   base::json::read_tagged(value, "type", kIterationTags, "internally tagged enum IterationCountSpec",
                                           /*by_index=*/false));
  return base::json::read_alternative(head.tag, head.rest, out.value);
}

Json write_json(const IterationCountSpec& value) {
  return base::json::write_alternative("type", kIterationTags, value.value);
}

constexpr auto describe(std::type_identity<KeyframeSpec>) {
  using K = KeyframeSpec;
  // Only "offset" must be present. A keyframe without "values" gets an empty map, and one without
  // "easing" keeps an empty optional, which stays distinct from an explicit "ease".
  return base::record<K>("KeyframeSpec", kLengthFirst, field("offset", &K::offset), field("values", &K::values, Presence::Default),
                         field("easing", &K::easing, Presence::DefaultOmitted));
}

// Every key but "name" may be left out; the writer gives all eight.
constexpr auto describe(std::type_identity<KeyframeAnimationSpec>) {
  using A = KeyframeAnimationSpec;
  constexpr auto D = Presence::Default;
  // The order of this list is part of the format, since the array form and the written keys both
  // follow it. Given just {"name":"fade"}, the result has no keyframes, zero duration and delay,
  // one iteration and the "ease" easing.
  return base::record<A>("KeyframeAnimationSpec", kLengthFirst, field("name", &A::name), field("keyframes", &A::keyframes, D),
                         field("duration_ms", &A::duration_ms, D), field("delay_ms", &A::delay_ms, D),
                         field("iteration_count", &A::iteration_count, D), field("direction", &A::direction, D),
                         field("fill_mode", &A::fill_mode, D), field("default_easing", &A::default_easing, D));
}

base::Result<void> read_json(const Json& value, KeyframeAnimationSpec& out) {
  return base::json::read_described(value, out);
}

Json write_json(const KeyframeAnimationSpec& value) { return base::json::write_described(value); }

base::Result<void> read_text_form(base::json::TextReader& reader, KeyframeAnimationSpec& out) {
  // describe() has a deduced return type, so its definition must stay above this call.
  return base::json::read_record_text(reader, out, describe(std::type_identity<KeyframeAnimationSpec>{}));
}

base::Result<EasingSpec> EasingSpec::deserialize(const Json& value) { return base::json::deserialize<EasingSpec>(value); }
Json EasingSpec::serialize() const { return write_json(*this); }

base::Result<IterationCountSpec> IterationCountSpec::deserialize(const Json& value) {
  return base::json::deserialize<IterationCountSpec>(value);
}
Json IterationCountSpec::serialize() const { return write_json(*this); }

base::Result<KeyframeSpec> KeyframeSpec::deserialize(const Json& value) {
  return base::json::deserialize<KeyframeSpec>(value);
}

base::Result<KeyframeAnimationSpec> KeyframeAnimationSpec::deserialize(const Json& value) {
  return base::json::deserialize<KeyframeAnimationSpec>(value);
}

Json KeyframeAnimationSpec::serialize() const { return write_json(*this); }

base::Result<KeyframeAnimationMap> read_animation_map(const Json& value) {
  // The map key and the animation's own "name" are read independently: {"a":{"name":"b"}} is
  // stored under "a" with the name "b".
  return base::json::deserialize<KeyframeAnimationMap>(value);
}

}  // namespace morva::ir
