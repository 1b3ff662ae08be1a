/*
 * Validates single animation and transition values and expands the two shorthands into their
 * longhands. A single value is trimmed, tested and kept as text. A shorthand is cut into layers at
 * top-level commas and each layer into tokens; each token is then assigned to a slot by the first
 * test it passes, and the filled slots are appended to one list per longhand. The keyword and unit
 * tests compare lower-case spellings exactly, so values must have been lower-cased before they
 * arrive.
 */
#include "morva-web/style/values/animation.h"

#include <array>
#include <string>

#include "morva-web/style/values/keywords.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

bool reads_as_number(std::string_view text) { return parse_f32(text).has_value(); }

bool is_time(std::string_view text) {
  // Zero is the only number accepted without a unit, and only in this spelling: "0.0" is not a
  // time. In `expand_animation` a lone "0" is therefore a duration or delay, whereas "3" is an
  // iteration count.
  if (text == "0") return true;
  // "ms" is read only as milliseconds: '5ms' whose "5m" is no number is not retried as seconds.
  if (text.ends_with("ms")) return reads_as_number(trim_white_space(text.substr(0, text.size() - 2)));
  if (text.ends_with('s')) return reads_as_number(trim_white_space(text.substr(0, text.size() - 1)));
  return false;
}

bool is_timing_keyword(std::string_view text) {
  return text == "ease" || text == "linear" || text == "ease-in" || text == "ease-out" || text == "ease-in-out";
}

constexpr std::string_view kDirections[] = {"normal", "reverse", "alternate", "alternate-reverse"};
// "none" is valid for the fill mode longhand, but `expand_animation` claims that word for the name
// before it looks at this list.
constexpr std::string_view kFillModes[] = {"none", "forwards", "backwards", "both"};
constexpr std::string_view kPlayStates[] = {"running", "paused"};

// One list per longhand, a layer's value appended to each, comma-joined.
template <std::size_t N>
struct LayerLists {
  std::array<std::string, N> lists;
  bool first = true;

  // Slot k of the layer goes to list k, and every slot is appended even when it holds a default,
  // so all lists keep the same number of items and item n always belongs to layer n.
  void append(const std::array<std::string_view, N>& layer) {
    for (std::size_t k = 0; k < N; ++k) {
      if (!first) lists[k].append(", ");
      lists[k].append(layer[k]);
    }
    first = false;
  }
};

}  // namespace

std::optional<PropertyValue> parse_time(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (!is_time(trimmed)) return std::nullopt;
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_timing_function(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  const bool accepted = is_timing_keyword(trimmed) ||
                        (trimmed.size() > 12 && trimmed.starts_with("cubic-bezier(") && trimmed.ends_with(')')) ||
                        (trimmed.starts_with("steps(") && trimmed.ends_with(')'));
  if (!accepted) return std::nullopt;
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_iteration_count(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed != "infinite" && !reads_as_number(trimmed)) return std::nullopt;
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_animation_direction(std::string_view value) {
  return parse_keyword_of(value, kDirections);
}

std::optional<PropertyValue> parse_animation_fill_mode(std::string_view value) {
  return parse_keyword_of(value, kFillModes);
}

std::optional<PropertyValue> parse_animation_play_state(std::string_view value) {
  return parse_keyword_of(value, kPlayStates);
}

std::vector<std::string_view> split_value_tokens(std::string_view layer) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  int depth = 0;
  std::size_t i = 0;
  while (i < layer.size()) {
    const char c = layer[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // A stray ")" must not take the depth below zero, or later white space would no longer
      // split: "a) b" still gives "a)" and "b".
      if (depth > 0) --depth;
    } else if (depth == 0) {
      // The helper gives the length in bytes of the white space at `i`, and the scan advances by
      // that much, so the next token starts after the whole character.
      if (const std::size_t space = white_space_length_at(layer, i); space != 0) {
        // In a run of white space `i` equals `start`, so no empty token is stored.
        if (i > start) tokens.push_back(layer.substr(start, i - start));
        i += space;
        start = i;
        continue;
      }
    }
    ++i;
  }
  // Stores the last word, which no white space ended. Here an unclosed "(" also delivers
  // everything it swallowed.
  if (i > start) tokens.push_back(layer.substr(start, i - start));
  return tokens;
}

// Accepting an unclosed function matters because `split_value_tokens` can return one: "1s steps(2"
// sets the timing to "steps(2" instead of making it the animation name.
bool is_timing_function(std::string_view token) {
  return is_timing_keyword(token) || (token.size() > 12 && token.starts_with("cubic-bezier(")) ||
         token.starts_with("steps(");
}

std::optional<LonghandValues> expand_animation(std::string_view value) {
  // The order of these slots is shared with the defaults in `parts` and with `kLonghands`; a
  // change to one must be made in all three, or values end up under the wrong property.
  enum Slot : std::size_t { Name, Duration, Timing, Delay, Count, Direction, Fill, PlayState, kSlots };
  LayerLists<kSlots> lists;
  for (const std::string_view layer : split_top_level_commas(value, CommaParts::AsWritten)) {
    std::array<std::string_view, kSlots> parts = {"none", "0s", "ease", "0s", "1", "normal", "none", "running"};
    bool seen_time = false;
    // The order of the tests decides words that could fit several slots, and names come last. An
    // animation called "reverse" is therefore read as a direction. For "spin 2s infinite, fade 1s
    // 3s" the names become "spin, fade", the durations "2s, 1s", the delays "0s, 3s" and the
    // counts "infinite, 1".
    for (const std::string_view token : split_value_tokens(trim_white_space(layer))) {
      if (token == "none") {
        parts[Name] = token;  // never the fill mode
      } else if (is_time(token)) {
        // The first time is the duration and the second the delay, wherever they stand among the
        // other words. A third time replaces the delay.
        parts[seen_time ? Delay : Duration] = token;
        seen_time = true;
      } else if (is_timing_function(token)) {
        parts[Timing] = token;
      } else if (token == "infinite" || reads_as_number(token)) {
        parts[Count] = token;
      } else if (is_one_of(token, kDirections)) {
        parts[Direction] = token;
      } else if (is_one_of(token, kFillModes)) {  // "none" was taken as the name above
        parts[Fill] = token;
      } else if (is_one_of(token, kPlayStates)) {
        parts[PlayState] = token;
      } else {
        // A later unrecognised word replaces an earlier one, so "a b" is named "b".
        parts[Name] = token;
      }
    }
    lists.append(parts);
  }
  static constexpr std::array<std::string_view, kSlots> kLonghands = {
      "animation-name",  "animation-duration",        "animation-timing-function", "animation-delay",
      "animation-iteration-count", "animation-direction", "animation-fill-mode", "animation-play-state"};
  LonghandValues values;
  for (std::size_t k = 0; k < kSlots; ++k) values.insert(kLonghands[k], keyword_value(lists.lists[k]));
  return values;
}

std::optional<LonghandValues> expand_transition(std::string_view value) {
  // As in `expand_animation`, the slot order must match both the defaults and `kLonghands`.
  enum Slot : std::size_t { Property, Duration, Timing, Delay, kSlots };
  LayerLists<kSlots> lists;
  for (const std::string_view layer : split_top_level_commas(value, CommaParts::AsWritten)) {
    std::array<std::string_view, kSlots> parts = {"all", "0s", "ease", "0s"};
    bool seen_time = false;
    for (const std::string_view token : split_value_tokens(trim_white_space(layer))) {
      if (is_time(token)) {
        parts[seen_time ? Delay : Duration] = token;
        seen_time = true;
      } else if (is_timing_function(token)) {
        parts[Timing] = token;
      } else {
        // There is no count or keyword slot here, so "none" and a bare number such as "2" are
        // taken as the property too. "opacity 1s, width 2s ease-in 1s" gives the properties
        // "opacity, width", durations "1s, 2s", timings "ease, ease-in" and delays "0s, 1s".
        parts[Property] = token;
      }
    }
    lists.append(parts);
  }
  static constexpr std::array<std::string_view, kSlots> kLonghands = {
      "transition-property", "transition-duration", "transition-timing-function", "transition-delay"};
  LonghandValues values;
  for (std::size_t k = 0; k < kSlots; ++k) values.insert(kLonghands[k], keyword_value(lists.lists[k]));
  return values;
}

}  // namespace morva::web
