/*
 * Writes keyframe-animation values as diagnostic text into the caller's DebugWriter. Values with
 * fields go through a DebugRecord, built by chained field calls and closed by finish, while
 * alternatives without fields are written as a bare name. The order of the field calls is the
 * order given to the record, so moving a call changes the text.
 */
#include "morva-ir/debug_forms.h"

#include <nlohmann/json.hpp>

#include "morva-base/json/json.h"
#include "morva-css/debug_forms.h"

namespace morva::ir {
namespace {

std::string_view step_position_name(StepPositionSpec position) {
  switch (position) {
    case StepPositionSpec::Start: return "Start";
    case StepPositionSpec::End: return "End";
    case StepPositionSpec::Both: return "Both";
    case StepPositionSpec::None: return "None";
  }
  // Reached only when the value is none of the listed enumerators. The switch has no default, so a
  // compiler can warn when a new enumerator lacks a case.
  return "None";
}

}  // namespace

void write_debug(base::DebugWriter& out, const JsonValue& value) { out.raw(base::json::to_text(value.get())); }

void write_debug(base::DebugWriter& out, const EasingSpec& value) {
  std::visit(
      [&out](const auto& easing) {
        using T = std::decay_t<decltype(easing)>;
        if constexpr (std::is_same_v<T, EasingSpec::Linear>) {
          out.raw("Linear");
        } else if constexpr (std::is_same_v<T, EasingSpec::Ease>) {
          out.raw("Ease");
        } else if constexpr (std::is_same_v<T, EasingSpec::EaseIn>) {
          out.raw("EaseIn");
        } else if constexpr (std::is_same_v<T, EasingSpec::EaseOut>) {
          out.raw("EaseOut");
        } else if constexpr (std::is_same_v<T, EasingSpec::EaseInOut>) {
          out.raw("EaseInOut");
        } else if constexpr (std::is_same_v<T, EasingSpec::CubicBezier>) {
          base::DebugRecord(out, "CubicBezier")
              .field("x1", easing.x1)
              .field("y1", easing.y1)
              .field("x2", easing.x2)
              .field("y2", easing.y2)
              .finish();
        } else {
          // Takes whatever alternative is not tested above, which has to be Steps. A new
          // alternative with no branch of its own lands here and compiles only if it too has a
          // count and a position.
          base::DebugRecord(out, "Steps")
              .field("count", easing.count)
              .field_with("position", [&](base::DebugWriter& o) { o.raw(step_position_name(easing.position)); })
              .finish();
        }
      },
      value.value);
}

void write_debug(base::DebugWriter& out, const IterationCountSpec& value) {
  // get_if gives null for any alternative but Count, so everything else is written as Infinite. A
  // count of 3 becomes a Count record whose count field is 3.
  if (const auto* count = std::get_if<IterationCountSpec::Count>(&value.value)) {
    base::DebugRecord(out, "Count").field("count", count->count).finish();
  } else {
    out.raw("Infinite");
  }
}

void write_debug(base::DebugWriter& out, const KeyframeSpec& value) {
  base::DebugRecord(out, "KeyframeSpec")
      .field("offset", value.offset)
      .field("values", value.values)
      .field("easing", value.easing)
      .finish();
}

void write_debug(base::DebugWriter& out, const KeyframeAnimationSpec& value) {
  base::DebugRecord(out, "KeyframeAnimationSpec")
      .field("name", value.name)
      .field("keyframes", value.keyframes)
      .field("duration_ms", value.duration_ms)
      .field("delay_ms", value.delay_ms)
      .field("iteration_count", value.iteration_count)
      .field("direction", value.direction)
      .field("fill_mode", value.fill_mode)
      .field("default_easing", value.default_easing)
      .finish();
}

}  // namespace morva::ir
