// Named keyframe animations: the records a view document carries under "animations" and in which
// the live document keeps its @keyframes rules. They hold values; the animation runtime gives them
// meaning. Times are milliseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/json/text_reader.h"
#include "morva-css/values/keywords.h"
#include "morva-ir/json_value.h"

namespace morva::ir {

// Where the jumps of a step easing fall. A type of its own: the style values' step keyword has
// only two positions.
enum class StepPositionSpec : std::uint8_t { Start, End, Both, None };

struct EasingSpec {
  struct Linear {
    friend bool operator==(Linear, Linear) = default;
  };
  struct Ease {
    friend bool operator==(Ease, Ease) = default;
  };
  struct EaseIn {
    friend bool operator==(EaseIn, EaseIn) = default;
  };
  struct EaseOut {
    friend bool operator==(EaseOut, EaseOut) = default;
  };
  struct EaseInOut {
    friend bool operator==(EaseInOut, EaseInOut) = default;
  };
  struct CubicBezier {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    friend bool operator==(const CubicBezier&, const CubicBezier&) = default;
  };
  struct Steps {
    std::uint32_t count = 0;
    StepPositionSpec position = StepPositionSpec::End;
    friend bool operator==(const Steps&, const Steps&) = default;
  };

  // In tag order: "linear", "ease", "ease_in", "ease_out", "ease_in_out", "cubic_bezier", "steps".
  std::variant<Linear, Ease, EaseIn, EaseOut, EaseInOut, CubicBezier, Steps> value = Ease{};

  friend bool operator==(const EasingSpec&, const EasingSpec&) = default;

  // An object whose member "type" holds the tag beside the variant's fields, or an array whose
  // first element is the tag.
  [[nodiscard]] static base::Result<EasingSpec> deserialize(const Json& value);
  [[nodiscard]] Json serialize() const;
};

struct IterationCountSpec {
  struct Count {
    float count = 1.0f;  // held as given: zero, fractions and negatives included
    friend bool operator==(const Count&, const Count&) = default;
  };
  struct Infinite {
    friend bool operator==(Infinite, Infinite) = default;
  };

  std::variant<Count, Infinite> value = Count{};

  friend bool operator==(const IterationCountSpec&, const IterationCountSpec&) = default;

  [[nodiscard]] static base::Result<IterationCountSpec> deserialize(const Json& value);
  [[nodiscard]] Json serialize() const;
};

struct KeyframeSpec {
  float offset = 0.0f;  // not range-checked or ordered here
  std::unordered_map<std::string, JsonValue> values;  // property name to its value, held whole
  std::optional<EasingSpec> easing;

  friend bool operator==(const KeyframeSpec&, const KeyframeSpec&) = default;

  [[nodiscard]] static base::Result<KeyframeSpec> deserialize(const Json& value);
};

struct KeyframeAnimationSpec {
  std::string name;
  std::vector<KeyframeSpec> keyframes;
  float duration_ms = 0.0f;
  float delay_ms = 0.0f;
  IterationCountSpec iteration_count;
  css::AnimationDirection direction = css::AnimationDirection::Normal;
  css::AnimationFillMode fill_mode = css::AnimationFillMode::None;
  EasingSpec default_easing;

  friend bool operator==(const KeyframeAnimationSpec&, const KeyframeAnimationSpec&) = default;

  // An object of the eight keys (only "name" required) or an array of the fields in order.
  [[nodiscard]] static base::Result<KeyframeAnimationSpec> deserialize(const Json& value);
  // All eight keys, always, in declaration order.
  [[nodiscard]] Json serialize() const;
};

// The JSON codec's readers and writers of the records above (what deserialize and serialize use).
[[nodiscard]] base::Result<void> read_json(const Json& value, EasingSpec& out);
[[nodiscard]] Json write_json(const EasingSpec& value);
[[nodiscard]] base::Result<void> read_json(const Json& value, IterationCountSpec& out);
[[nodiscard]] Json write_json(const IterationCountSpec& value);
[[nodiscard]] base::Result<void> read_json(const Json& value, KeyframeAnimationSpec& out);
[[nodiscard]] Json write_json(const KeyframeAnimationSpec& value);

// The text reader's hook (morva-base/json/text_decoder.h): an animation by the same description.
[[nodiscard]] base::Result<void> read_text_form(base::json::TextReader& reader, KeyframeAnimationSpec& out);

using KeyframeAnimationMap = std::unordered_map<std::string, KeyframeAnimationSpec>;

// The value of a view document's "animations": an object from name to animation.
[[nodiscard]] base::Result<KeyframeAnimationMap> read_animation_map(const Json& value);

}  // namespace morva::ir
