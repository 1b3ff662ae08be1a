#include "morva-css/values/animation.h"

#include <cmath>

#include "morva-css/values/json_codec.h"

namespace morva::css {

using namespace json_rules;

base::Result<void> read_json(const Json& value, TimingFunction& out) {
  using Kind = TimingFunction::Kind;
  auto head = read_variant_head<Kind>(value);
  if (!head) return std::unexpected(std::move(head.error()));
  out = TimingFunction{};
  out.kind = static_cast<Kind>(head->index);
  switch (out.kind) {
    case Kind::CubicBezier:
      return read_tuple_variant(*head, "TimingFunction::CubicBezier", out.x1, out.y1, out.x2, out.y2);
    case Kind::Steps: return read_tuple_variant(*head, "TimingFunction::Steps", out.step_count, out.step_position);
    default: return expect_unit(*head);
  }
}

Json write_json(const TimingFunction& value) {
  using Kind = TimingFunction::Kind;
  const std::string_view name = keyword_name(value.kind);
  switch (value.kind) {
    case Kind::CubicBezier: return write_tuple_variant(name, value.x1, value.y1, value.x2, value.y2);
    case Kind::Steps: return write_tuple_variant(name, value.step_count, value.step_position);
    default: return write_unit_variant(name);
  }
}

namespace {

// JSON has no number for infinity, and a non-finite float is otherwise written as null, which no
// reader accepts. An endless animation ("infinite" in a style sheet) is therefore written as the
// string "infinite", and that one string reads back as positive infinity. Every finite count keeps
// its number form, and every other value is read and refused exactly as a 32-bit float.
struct IterationCountCodec {
  [[nodiscard]] base::Result<void> read(const Json& value, float& out) const {
    if (value.is_string() && value.get_ref<const std::string&>() == "infinite") {
      out = AnimationSpec::kInfiniteIterations;
      return {};
    }
    return read_json(value, out);
  }
  [[nodiscard]] Json write(float value) const {
    if (std::isinf(value) && value > 0) return Json("infinite");
    return write_json(value);
  }
};

using A = AnimationSpec;
constexpr auto kAnimationSpec =
    record<A>("AnimationSpec", field("name", &A::name), field("duration", &A::duration), field("timing", &A::timing),
              field("delay", &A::delay),
              field("iteration_count", &A::iteration_count, Missing::Required, IterationCountCodec{}),
              field("direction", &A::direction), field("fill_mode", &A::fill_mode),
              field("play_state", &A::play_state));

using T = TransitionSpec;
constexpr auto kTransitionSpec =
    record<T>("TransitionSpec", field("property", &T::property), field("duration", &T::duration),
              field("timing", &T::timing), field("delay", &T::delay));

}  // namespace

base::Result<void> read_json(const Json& value, AnimationSpec& out) { return read_record(value, out, kAnimationSpec); }
Json write_json(const AnimationSpec& value) { return write_record(value, kAnimationSpec); }

base::Result<void> read_json(const Json& value, TransitionSpec& out) { return read_record(value, out, kTransitionSpec); }
Json write_json(const TransitionSpec& value) { return write_record(value, kTransitionSpec); }

}  // namespace morva::css
