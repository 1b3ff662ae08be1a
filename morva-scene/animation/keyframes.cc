/*
 * Turns declared keyframes into typed ones and samples them at a progress.
 * convert_keyframe_animation looks each JSON key up in a table that gives the property and the
 * reader for its value; unknown keys and unreadable values drop out without an error.
 * apply_animation_ref then lays a node's own timing over the result. sample_keyframes relies on
 * ascending offsets, so a caller that adds keyframes through ensure_keyframe_value has to run
 * sort_keyframes before sampling.
 */
#include "morva-scene/animation/keyframes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morva::scene {
namespace {

using Json = ir::Json;

// The largest gap at which ensure_keyframe_value takes two offsets for the same keyframe.
constexpr float kOffsetEpsilon = 1.1920929e-7f;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// How a key's JSON value is parsed, kept apart from the property it sets so that many properties
// share one reader.
enum class Reader : std::uint8_t { Number, Length, Transform, Visibility, Colour };

// One accepted spelling of a key. Several rows may lead to the same property, as min_width and
// minWidth do.
struct KeyRow {
  std::string_view key;
  AnimatableProperty property;
  Reader reader;
};

// The keys a keyframe's values may use. No key yields the padding, margin or box-shadow properties; "scale"
// sets only the x scale.
constexpr KeyRow kKeys[] = {
    {"width", AnimatableProperty::Width, Reader::Length},
    {"height", AnimatableProperty::Height, Reader::Length},
    {"min_width", AnimatableProperty::MinWidth, Reader::Length},
    {"minWidth", AnimatableProperty::MinWidth, Reader::Length},
    {"min_height", AnimatableProperty::MinHeight, Reader::Length},
    {"minHeight", AnimatableProperty::MinHeight, Reader::Length},
    {"max_width", AnimatableProperty::MaxWidth, Reader::Length},
    {"maxWidth", AnimatableProperty::MaxWidth, Reader::Length},
    {"max_height", AnimatableProperty::MaxHeight, Reader::Length},
    {"maxHeight", AnimatableProperty::MaxHeight, Reader::Length},
    {"left", AnimatableProperty::Left, Reader::Length},
    {"top", AnimatableProperty::Top, Reader::Length},
    {"right", AnimatableProperty::Right, Reader::Length},
    {"bottom", AnimatableProperty::Bottom, Reader::Length},
    {"transform", AnimatableProperty::Transform, Reader::Transform},
    {"opacity", AnimatableProperty::Opacity, Reader::Number},
    {"visibility", AnimatableProperty::Visibility, Reader::Visibility},
    {"corner_radius", AnimatableProperty::CornerRadius, Reader::Number},
    {"cornerRadius", AnimatableProperty::CornerRadius, Reader::Number},
    {"border_radius", AnimatableProperty::CornerRadius, Reader::Number},
    {"borderRadius", AnimatableProperty::CornerRadius, Reader::Number},
    {"border_width", AnimatableProperty::BorderWidth, Reader::Number},
    {"borderWidth", AnimatableProperty::BorderWidth, Reader::Number},
    {"font_size", AnimatableProperty::FontSize, Reader::Number},
    {"fontSize", AnimatableProperty::FontSize, Reader::Number},
    {"translate_x", AnimatableProperty::TranslateX, Reader::Number},
    {"translateX", AnimatableProperty::TranslateX, Reader::Number},
    {"translate_y", AnimatableProperty::TranslateY, Reader::Number},
    {"translateY", AnimatableProperty::TranslateY, Reader::Number},
    {"scale_x", AnimatableProperty::ScaleX, Reader::Number},
    {"scaleX", AnimatableProperty::ScaleX, Reader::Number},
    {"scale", AnimatableProperty::ScaleX, Reader::Number},
    {"scale_y", AnimatableProperty::ScaleY, Reader::Number},
    {"scaleY", AnimatableProperty::ScaleY, Reader::Number},
    {"rotate", AnimatableProperty::Rotate, Reader::Number},
    {"rotation", AnimatableProperty::Rotate, Reader::Number},
    {"background_color", AnimatableProperty::BackgroundColor, Reader::Colour},
    {"backgroundColor", AnimatableProperty::BackgroundColor, Reader::Colour},
    {"text_color", AnimatableProperty::TextColor, Reader::Colour},
    {"textColor", AnimatableProperty::TextColor, Reader::Colour},
    {"color", AnimatableProperty::TextColor, Reader::Colour},
    {"border_color", AnimatableProperty::BorderColor, Reader::Colour},
    {"borderColor", AnimatableProperty::BorderColor, Reader::Colour},
};

// Matching is exact and case-sensitive. A null result makes convert_keyframe_animation skip the
// entry.
const KeyRow* find_key(std::string_view key) {
  for (const KeyRow& row : kKeys) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// A bare number is px. An object needs a numeric "value": 50 with the unit "percent" gives 0 px
// and 50 percent.
std::optional<AnimatedValue> read_length(const Json& value) {
  if (value.is_number()) return AnimatedValue::length(value.get<double>());
  if (!value.is_object()) return std::nullopt;
  const auto number = value.find("value");
  if (number == value.end() || !number->is_number()) return std::nullopt;
  // A unit that is absent or not a string falls back to px, while an unknown one such as "em"
  // rejects the whole value.
  std::string unit = "px";
  if (const auto given = value.find("unit"); given != value.end() && given->is_string()) {
    unit = given->get<std::string>();
  }
  if (unit == "px") return AnimatedValue::length(number->get<double>());
  if (unit == "percent") return AnimatedValue::length(0, number->get<double>());
  return std::nullopt;
}

std::optional<AnimatedValue> read_transform(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  // A component that is absent or not a number takes its identity value, so an object with only
  // translate_x 10 moves by 10 px and keeps both scales at 1. An empty object reads as the
  // identity.
  const auto number = [&](const char* key, double fallback) {
    const auto found = value.find(key);
    return found != value.end() && found->is_number() ? found->get<double>() : fallback;
  };
  // The order must match the Transform layout of AnimatedValue::numbers. Angles arrive in degrees:
  // a rotate of 90 is stored as about 1.5708.
  return AnimatedValue::transform({number("translate_x", 0), number("translate_y", 0), number("scale_x", 1),
                                   number("scale_y", 1), number("rotate", 0) * kRadiansPerDegree,
                                   number("skew_x", 0) * kRadiansPerDegree, number("skew_y", 0) * kRadiansPerDegree});
}

// The css::Visibility enumerator's own number becomes the keyword index, so whoever applies the
// value has to read it as that enum.
std::optional<AnimatedValue> read_visibility(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text == "visible") return AnimatedValue::keyword_value(static_cast<std::uint8_t>(css::Visibility::Visible));
  if (text == "hidden") return AnimatedValue::keyword_value(static_cast<std::uint8_t>(css::Visibility::Hidden));
  if (text == "collapsed") return AnimatedValue::keyword_value(static_cast<std::uint8_t>(css::Visibility::Collapse));
  return std::nullopt;
}

// Gives -1 for anything but a hex digit, which read_colour takes as a reason to reject the whole
// colour.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<AnimatedValue> read_colour(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string_view text = value.get_ref<const std::string&>();
  while (text.starts_with('#')) text.remove_prefix(1);
  // Two digits make a channel: six leave alpha at its preset 1, eight set it too. Three-digit
  // forms such as "#fff" are rejected.
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::array<float, 4> channels{0, 0, 0, 1};
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "80" gives 8 × 16 + 0 = 128, and 128 / 255 is about 0.502; "ff" gives exactly 1.
    channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  return AnimatedValue::rgba(channels[0], channels[1], channels[2], channels[3]);
}

std::optional<AnimatedValue> read_value(Reader reader, const Json& value) {
  switch (reader) {
    case Reader::Number:
      if (value.is_number()) return AnimatedValue::number(value.get<double>());
      return std::nullopt;
    case Reader::Length: return read_length(value);
    case Reader::Transform: return read_transform(value);
    case Reader::Visibility: return read_visibility(value);
    case Reader::Colour: return read_colour(value);
  }
  return std::nullopt;
}

}  // namespace

Keyframe Keyframe::at(float offset) {
  Keyframe keyframe;
  // A NaN offset fails the comparison and becomes 0, which matters because NaN would leave
  // sort_keyframes without a valid order.
  keyframe.offset = offset > 0.0f ? std::min(offset, 1.0f) : 0.0f;
  return keyframe;
}

// The pointer leads into values, so it may dangle once set adds another property to this keyframe.
const AnimatedValue* Keyframe::find(AnimatableProperty property) const {
  for (const auto& [held, value] : values) {
    if (held == property) return &value;
  }
  return nullptr;
}

// Replacing in place keeps a property from being stored twice, and the last write wins: with both
// "scale" and "scale_x" present, whichever is read later stays.
void Keyframe::set(AnimatableProperty property, AnimatedValue value) {
  for (auto& [held, stored] : values) {
    if (held == property) {
      stored = std::move(value);
      return;
    }
  }
  values.emplace_back(property, std::move(value));
}

void sort_keyframes(KeyframeAnimation& animation) {
  // The sort is stable, so keyframes that share an offset keep their declared order. For two at
  // 0.5, sampling gives the first at exactly 0.5 and starts from the second just after it, which
  // makes a jump.
  std::ranges::stable_sort(animation.keyframes, {}, &Keyframe::offset);
}

KeyframeAnimation convert_keyframe_animation(const ir::KeyframeAnimationSpec& spec) {
  KeyframeAnimation out;
  out.name = spec.name;
  out.iteration_count = spec.iteration_count;
  out.easing = spec.default_easing;
  out.duration = spec.duration_ms;
  out.delay = spec.delay_ms;
  out.direction = spec.direction;
  out.fill_mode = spec.fill_mode;
  for (const ir::KeyframeSpec& declared : spec.keyframes) {
    Keyframe keyframe = Keyframe::at(declared.offset);
    keyframe.easing = declared.easing;
    for (const auto& [key, value] : declared.values) {
      const KeyRow* row = find_key(key);
      if (row == nullptr) continue;
      if (std::optional<AnimatedValue> read = read_value(row->reader, value.get())) {
        keyframe.set(row->property, std::move(*read));
      }
    }
    // Added even when no value could be read. Such a keyframe still bounds segments, and sampling
    // a property in the segment it starts gives no value.
    out.keyframes.push_back(std::move(keyframe));
  }
  sort_keyframes(out);
  return out;
}

KeyframeAnimation apply_animation_ref(KeyframeAnimation animation, const ir::AnimationRefSpec& ref) {
  // Only the duration and the delay can be left open by the reference, and then the keyframes' own
  // stay. The other four fields are replaced in every case, while an easing set on a single
  // keyframe is untouched.
  if (ref.duration_ms) animation.duration = *ref.duration_ms;
  if (ref.delay_ms) animation.delay = *ref.delay_ms;
  animation.iteration_count = ref.iteration_count;
  animation.direction = ref.direction;
  animation.fill_mode = ref.fill_mode;
  animation.easing = ref.easing;
  return animation;
}

AnimatedValue sample_keyframes(const KeyframeAnimation& animation, AnimatableProperty property, float progress) {
  const std::vector<Keyframe>& frames = animation.keyframes;
  if (frames.empty()) return {};
  const float x = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
  const Keyframe* start = nullptr;
  const Keyframe* end = nullptr;
  // Leaves start at the last keyframe at or before x that the scan reaches and end at the first
  // one at or after it. With offsets 0, 0.5 and 1 and x = 0.75 these are 0.5 and 1, so local
  // becomes 0.25 / 0.5 = 0.5.
  for (const Keyframe& frame : frames) {
    if (frame.offset <= x) start = &frame;
    if (frame.offset >= x) {
      end = &frame;
      break;
    }
  }
  // Outside the range of offsets the missing side takes the nearest keyframe. Both pointers then
  // meet, local stays 0 and that keyframe's value holds.
  if (end == nullptr) end = &frames.back();
  if (start == nullptr) start = &frames.front();
  float local = 0.0f;
  if (start != end && end->offset - start->offset > 0.0f) local = (x - start->offset) / (end->offset - start->offset);
  // Only the two neighbours are consulted, not a keyframe further off that holds the property. A
  // gap at the start gives no value; a gap at the end holds the start's.
  const AnimatedValue* from = start->find(property);
  if (from == nullptr) return {};
  const AnimatedValue* to = end->find(property);
  if (to == nullptr) to = from;
  // The easing is read from the keyframe the segment ends at, with the animation's as fallback. It
  // is applied to the local progress, so each segment eases by itself.
  const Easing& easing = end->easing ? *end->easing : animation.easing;
  return interpolate_animated_value(*from, *to, ease_progress(easing, local));
}

std::vector<AnimatableProperty> animated_properties(const KeyframeAnimation& animation) {
  std::vector<AnimatableProperty> out;
  for (const Keyframe& frame : animation.keyframes) {
    for (const auto& [property, value] : frame.values) out.push_back(property);
  }
  // unique drops only adjacent repeats, so sorting has to bring them together first; erase then
  // cuts off the leftover tail.
  std::ranges::stable_sort(out, compare_by_display);
  const auto repeats = std::ranges::unique(out);
  out.erase(repeats.begin(), repeats.end());
  return out;
}

void ensure_keyframe_value(KeyframeAnimation& animation, float offset, AnimatableProperty property,
                           const AnimatedValue& value) {
  for (Keyframe& frame : animation.keyframes) {
    if (std::fabs(frame.offset - offset) > kOffsetEpsilon) continue;
    // A value the keyframe already holds is kept. The return after the first match means that of
    // several keyframes at this offset only the first is completed.
    if (frame.find(property) == nullptr) frame.set(property, value);
    return;
  }
  Keyframe added = Keyframe::at(offset);
  added.set(property, value);
  // Growing the vector can move its keyframes, so pointers or references taken into it earlier
  // must not be used afterwards.
  animation.keyframes.push_back(std::move(added));
}

}  // namespace morva::scene
