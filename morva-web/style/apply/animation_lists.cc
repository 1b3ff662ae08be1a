/*
 * Turns the comma-separated text of one animation or transition longhand into fields of the
 * style's list entries. The property name is first mapped to an enumerator, which picks the target
 * list, the way the text is cut and the field written. The list is then grown with default
 * entries, and each trimmed item is parsed into the entry at its own position. Unreadable items
 * fall back to a default instead of stopping the rest, so a bad item never shifts the ones after
 * it.
 */
#include "morva-web/style/apply/animation_lists.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/text.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {

namespace {

using css::AnimationSpec;
using css::TimingFunction;
using css::TransitionSpec;

// The order matters: the animation longhands come first and the transition ones last, which
// is_transition relies on.
enum class Longhand {
  AnimationName, AnimationDuration, AnimationTimingFunction, AnimationDelay, AnimationIterationCount,
  AnimationDirection, AnimationFillMode, AnimationPlayState, TransitionProperty, TransitionDuration,
  TransitionTimingFunction, TransitionDelay
};

// Gives nothing for a name outside the table, and the caller then leaves the style untouched.
std::optional<Longhand> longhand_of(std::string_view name) {
  static constexpr std::pair<std::string_view, Longhand> kNames[] = {
      {"animation-name", Longhand::AnimationName},
      {"animation-duration", Longhand::AnimationDuration},
      {"animation-timing-function", Longhand::AnimationTimingFunction},
      {"animation-delay", Longhand::AnimationDelay},
      {"animation-iteration-count", Longhand::AnimationIterationCount},
      {"animation-direction", Longhand::AnimationDirection},
      {"animation-fill-mode", Longhand::AnimationFillMode},
      {"animation-play-state", Longhand::AnimationPlayState},
      {"transition-property", Longhand::TransitionProperty},
      {"transition-duration", Longhand::TransitionDuration},
      {"transition-timing-function", Longhand::TransitionTimingFunction},
      {"transition-delay", Longhand::TransitionDelay},
  };
  for (const auto& [text, longhand] : kNames) {
    if (text == name) return longhand;
  }
  return std::nullopt;
}

// Compares by enumerator order, so a new animation longhand has to stand before TransitionProperty
// or its items would go to the transition list.
bool is_transition(Longhand longhand) { return longhand >= Longhand::TransitionProperty; }

// An entry can be created by a longhand other than animation-name, for example animation-duration;
// until a name is written it reads "none".
AnimationSpec new_animation() {
  AnimationSpec spec;
  spec.name = "none";
  return spec;
}

// With "all" as the start, transition-duration "1s" on an empty list gives one entry that covers
// all properties for 1 second.
TransitionSpec new_transition() {
  TransitionSpec spec;
  spec.property = "all";
  return spec;
}

// A time item in seconds: "<n>ms" a thousandth, "<n>s" as it stands; anything else 0.
float read_time(std::string_view item) {
  std::optional<float> number;
  // The "ms" test has to come first because such text also ends in "s": "200ms" gives 200 / 1000 =
  // 0.2, while the second branch would try to read "200m" as a number.
  if (item.size() > 1 && item.ends_with("ms")) {
    number = parse_f32(trim_white_space(item.substr(0, item.size() - 2)));
    if (number) *number /= 1000.0f;
  } else if (item.ends_with('s')) {
    number = parse_f32(trim_white_space(item.substr(0, item.size() - 1)));
  }
  return number.value_or(0.0f);
}

// The items of a list value: for the easing longhands the untrimmed parts of split_top_level_commas
// (cubic-bezier() and steps() keep their commas); for the others every comma cuts, and blank items count.
std::vector<std::string_view> items_of(Longhand longhand, std::string_view text) {
  // "ease, steps(4, start)" has to stay two items; cutting at every comma would make three and
  // break the function apart.
  if (longhand == Longhand::AnimationTimingFunction || longhand == Longhand::TransitionTimingFunction) {
    return split_top_level_commas(text, CommaParts::AsWritten);
  }
  return base::split_at(text, ',');
}

// Writes the one field the longhand stands for and leaves the rest of the entry alone. An unknown
// keyword sets the field's default and does not keep the earlier value, so "sideways" as a
// direction gives Normal.
void write_animation_item(AnimationSpec& spec, Longhand longhand, std::string_view item) {
  switch (longhand) {
    // The item is a view into the value's text, so the entry takes its own copy.
    case Longhand::AnimationName: spec.name = std::string(item); return;
    case Longhand::AnimationDuration: spec.duration = read_time(item); return;
    case Longhand::AnimationDelay: spec.delay = read_time(item); return;
    case Longhand::AnimationTimingFunction: spec.timing = read_timing_function(item); return;
    case Longhand::AnimationIterationCount:
      // Fractions are kept, so "2.5" stays 2.5, and an unreadable count becomes 1.
      spec.iteration_count =
          item == "infinite" ? AnimationSpec::kInfiniteIterations : parse_f32(item).value_or(1.0f);
      return;
    case Longhand::AnimationDirection:
      spec.direction = item == "reverse"             ? css::AnimationDirection::Reverse
                       : item == "alternate"         ? css::AnimationDirection::Alternate
                       : item == "alternate-reverse" ? css::AnimationDirection::AlternateReverse
                                                     : css::AnimationDirection::Normal;
      return;
    case Longhand::AnimationFillMode:
      spec.fill_mode = item == "forwards"    ? css::AnimationFillMode::Forwards
                       : item == "backwards" ? css::AnimationFillMode::Backwards
                       : item == "both"      ? css::AnimationFillMode::Both
                                             : css::AnimationFillMode::None;
      return;
    case Longhand::AnimationPlayState:
      spec.play_state = item == "paused" ? css::AnimationPlayState::Paused : css::AnimationPlayState::Running;
      return;
    default: return;
  }
}

void write_transition_item(TransitionSpec& spec, Longhand longhand, std::string_view item) {
  switch (longhand) {
    case Longhand::TransitionProperty: spec.property = std::string(item); return;
    case Longhand::TransitionDuration: spec.duration = read_time(item); return;
    case Longhand::TransitionDelay: spec.delay = read_time(item); return;
    case Longhand::TransitionTimingFunction: spec.timing = read_timing_function(item); return;
    default: return;
  }
}

// The text between `prefix` and a final ")" of `text`; empty when there is no final ")".
std::string_view function_inner(std::string_view text, std::size_t prefix) {
  // Callers have matched a prefix ending in "(", so a text that ends in ")" is at least one
  // character longer and the subtraction below cannot wrap. For "steps(4)" the prefix is 6 and the
  // size 8, which leaves 1 character, "4".
  if (!text.ends_with(')')) return {};
  return text.substr(prefix, text.size() - prefix - 1);
}

TimingFunction cubic_bezier(std::string_view inner) {
  std::vector<float> numbers;
  for (const std::string_view piece : base::split_at(inner, ',')) {
    if (const auto number = parse_f32(trim_white_space(piece))) numbers.push_back(*number);
  }
  // Pieces that could not be read were not added, so this counts readable numbers; with a closing
  // parenthesis missing the inner text is empty and the default easing results.
  if (numbers.size() != 4) return TimingFunction{};
  return TimingFunction::cubic_bezier(numbers[0], numbers[1], numbers[2], numbers[3]);
}

TimingFunction steps(std::string_view inner) {
  const std::vector<std::string_view> pieces = base::split_at(inner, ',');
  const std::uint32_t count = parse_u32(trim_white_space(pieces.front())).value_or(1);
  css::StepPosition position = css::StepPosition::End;
  // Only the two start words change the position, so "steps(4, start)" gives 4 and Start, while
  // "steps(4)" and "steps(4, jump-end)" give 4 and End.
  if (pieces.size() > 1) {
    const std::string_view word = trim_white_space(pieces[1]);
    if (word == "jump-start" || word == "start") position = css::StepPosition::Start;
  }
  return TimingFunction::steps(count, position);
}

}  // namespace

std::size_t count_list_items(std::string_view text) {
  return std::max<std::size_t>(split_top_level_commas(text, CommaParts::AsWritten).size(), 1);
}

TimingFunction read_timing_function(std::string_view text) {
  text = trim_white_space(text);
  // The shortest texts matched below, "linear" and the prefix "steps(", have 6 characters, so
  // nothing they could match is lost here.
  if (text.size() < 6) return TimingFunction{};  // "ease" and every other short text
  if (text == "linear") return TimingFunction{TimingFunction::Kind::Linear};
  if (text == "ease-in") return TimingFunction{TimingFunction::Kind::EaseIn};
  if (text == "ease-out") return TimingFunction{TimingFunction::Kind::EaseOut};
  if (text == "ease-in-out") return TimingFunction{TimingFunction::Kind::EaseInOut};
  constexpr std::string_view kCubicBezier = "cubic-bezier(";
  if (text.size() >= 13 && text.starts_with(kCubicBezier)) return cubic_bezier(function_inner(text, kCubicBezier.size()));
  constexpr std::string_view kSteps = "steps(";
  if (text.starts_with(kSteps)) return steps(function_inner(text, kSteps.size()));
  return TimingFunction{};
}

void apply_animation_longhand(css::ComputedStyle& style, std::string_view name, const PropertyValue& value) {
  // Values of another kind, Inherit among them, end here with both lists unchanged.
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (keyword == nullptr) return;
  const std::optional<Longhand> longhand = longhand_of(name);
  if (!longhand) return;
  const std::string_view text = keyword->text;
  const std::size_t count = count_list_items(text);
  const std::vector<std::string_view> items = items_of(*longhand, text);
  if (is_transition(*longhand)) {
    while (style.transition.size() < count) style.transition.push_back(new_transition());
    // Both bounds are needed: an earlier longhand may have left the list longer than the items,
    // and cutting at every comma can yield more items than the top-level count the list was grown
    // to.
    for (std::size_t i = 0; i < items.size() && i < style.transition.size(); ++i) {
      write_transition_item(style.transition[i], *longhand, trim_white_space(items[i]));
    }
  } else {
    while (style.animation.size() < count) style.animation.push_back(new_animation());
    // After animation-name "a, b, c", animation-duration "1s, 2s" writes entries 0 and 1, and
    // entry 2 keeps the duration it had.
    for (std::size_t i = 0; i < items.size() && i < style.animation.size(); ++i) {
      write_animation_item(style.animation[i], *longhand, trim_white_space(items[i]));
    }
  }
}

}  // namespace morva::web
