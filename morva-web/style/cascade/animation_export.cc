/*
 * Converts parsed keyframe rules and computed animation lists into the plain data the animation
 * runner takes. export_ir_animations walks rules, keyframes and declarations and hands each
 * declaration to keyframe_value, which picks a converter by property name and yields a key with a
 * JSON value, or nothing. Text that does not convert is dropped without an error, so a keyframe
 * can hold fewer values than it has declarations. animation_ref_from_style is the separate path
 * for a node's own style and takes its easing from easing_from_timing. The functions share no
 * mutable state, so they need no order of calls.
 */
#include "morva-web/style/cascade/animation_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-web/util/numbers.h"

namespace morva::web {

namespace {

using Json = ir::Json;

std::string_view trim(std::string_view text) { return base::trim_white_space(text); }

// A decimal number as a whole text, with an optional sign.
std::optional<double> parse_number(std::string_view text) {
  // std::from_chars refuses a leading "+", so it is taken off first.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12abc" stops at "a" and gives nothing, which is how
  // unknown units get refused. A value out of double's range gives nothing too.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A length of the runner's size keys: {"unit": "percent" | "px", "value": n}.
std::optional<Json> size_value(std::string_view value) {
  value = trim(value);
  const auto sized = [](std::string_view unit, double n) {
    Json out = Json::object();
    out["unit"] = unit;
    out["value"] = n;
    return out;
  };
  // A percentage is settled here, whether or not its number parses. "50%" and "50 %" both give
  // percent 50, because the number is trimmed again once the sign is off.
  if (value.ends_with('%')) {
    if (const auto n = parse_number(trim(value.substr(0, value.size() - 1)))) return sized("percent", *n);
    return std::nullopt;
  }
  // A bare number counts as pixels, so "12" and "12px" give the same object, while "2em" gives
  // nothing.
  if (const auto n = parse_keyframe_px(value)) return sized("px", *n);
  return std::nullopt;
}

std::string hex_byte(std::uint8_t value) {
  // Both digits are always written, high half first, so 10 becomes "0a" and the channels after it
  // keep their places.
  constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[value >> 4], kDigits[value & 0xf]};
}

// One rgb() channel: an unsigned integer of 0 to 255, with an optional "+".
std::optional<std::uint8_t> channel(std::string_view part) {
  const auto n = parse_u32(trim(part));
  // A channel above 255 is refused, not clamped, and that makes css_color_to_hex give up on the
  // whole colour.
  if (!n || *n > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*n);
}

// The argument texts of the transform functions, function by function, with the last word before each "(" as
// the name; reading stops at a "(" without a closing ")".
std::optional<Json> transform_value(std::string_view text) {
  // One flat object collects every function, so a later function replaces a key that an earlier
  // one set: "rotate(10deg) rotate(20deg)" leaves rotate at 20.
  Json out = Json::object();
  const auto set_number = [&](const char* key, std::string_view argument) {
    // An argument that does not parse leaves its key as it was; the other functions of the list
    // still count.
    if (const auto n = parse_number(trim(argument))) out[key] = *n;
  };
  const auto set_px = [&](const char* key, std::string_view argument) {
    if (const auto n = parse_keyframe_px(argument)) out[key] = *n;
  };
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find('(', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find(')', open + 1);
    if (close == std::string_view::npos) break;
    // The text between the previous ")" and this "(" may hold more than the name, so only its last
    // word is kept.
    std::string_view before = trim(text.substr(at, open - at));
    const std::size_t space = before.find_last_of(" \t\n\r\f");
    // Function names match in any case (CSS Syntax): the sheet gives them lowered ("translatex").
    const std::string name =
        base::ascii_lowercase(space == std::string_view::npos ? before : before.substr(space + 1));
    const std::string_view arguments = text.substr(open + 1, close - open - 1);
    const std::vector<std::string_view> args = base::split_at(arguments, ',');
    // Moved past the ")" before the name is looked at: the `continue` below would otherwise find
    // the same "(" again and never end.
    at = close + 1;

    if (name == "scale" && (args.size() == 1 || args.size() == 2)) {
      const auto a = parse_number(trim(args[0]));
      if (!a) continue;
      out["scale_x"] = *a;
      const auto b = args.size() == 2 ? parse_number(trim(args[1])) : std::nullopt;
      // One factor scales both axes, so "scale(2)" gives 2 and 2, and "scale(2, 3)" gives 2 and 3.
      // A second factor that does not parse also falls back to the first.
      out["scale_y"] = b.value_or(*a);
    } else if ((name == "scalex" || name == "scaley") && args.size() == 1) {
      set_number(name == "scalex" ? "scale_x" : "scale_y", args[0]);
    } else if (name == "rotate" && args.size() == 1) {
      const std::string_view angle = trim(args[0]);
      if (angle.ends_with("deg")) {
        // The runner's angle is in degrees, so this number is stored unchanged, as is one without
        // a unit.
        if (const auto n = parse_number(angle.substr(0, angle.size() - 3))) out["rotate"] = *n;
      } else if (angle.ends_with("rad")) {
        // Radians become degrees: "2rad" gives about 114.59. A "grad" angle ends in "rad" as well,
        // but "100g" is then no number and the key stays unset.
        if (const auto n = parse_number(angle.substr(0, angle.size() - 3))) out["rotate"] = *n * 57.29577951308232;
      } else if (const auto n = parse_number(angle)) {
        out["rotate"] = *n;
      }
    } else if (name == "translate" && (args.size() == 1 || args.size() == 2)) {
      // The axes convert one by one: "translate(10px, 50%)" sets translate_x to 10 and leaves
      // translate_y out, since a percentage is no pixel length.
      set_px("translate_x", args[0]);
      if (args.size() == 2) set_px("translate_y", args[1]);
    } else if ((name == "translatex" || name == "translatey") && args.size() == 1) {
      set_px(name == "translatex" ? "translate_x" : "translate_y", args[0]);
    }
  }
  // With no key set, as for "none", the keyframe gets no transform entry at all instead of an
  // empty object.
  if (out.empty()) return std::nullopt;
  return out;
}

// The runner's key and value for one keyframe declaration; none for properties it does not animate and
// values that do not convert.
std::optional<std::pair<std::string, Json>> keyframe_value(std::string_view property, std::string_view value) {
  // The sizes, and the insets a positioned box moves by.
  static constexpr std::array<std::string_view, 10> kSizes = {"width",      "height",     "min-width", "max-width",
                                                              "min-height", "max-height", "left",      "top",
                                                              "right",      "bottom"};
  if (std::ranges::find(kSizes, property) != kSizes.end()) {
    std::string key(property);
    // The runner's keys use underscores: "min-width" is stored as "min_width".
    std::ranges::replace(key, '-', '_');
    if (auto v = size_value(value)) return std::pair{std::move(key), std::move(*v)};
    return std::nullopt;
  }
  if (property == "opacity") {
    if (const auto n = parse_number(trim(value))) return std::pair{std::string("opacity"), Json(*n)};
    return std::nullopt;
  }
  if (property == "font-size" || property == "border-width" || property == "border-radius") {
    std::string key(property);
    std::ranges::replace(key, '-', '_');
    if (const auto n = parse_keyframe_px(value)) return std::pair{std::move(key), Json(*n)};
    return std::nullopt;
  }
  if (property == "color" || property == "background" || property == "background-color") {
    if (auto hex = css_color_to_hex(trim(value))) {
      // Both background properties share one key, so when a keyframe declares both, the later one
      // that converts is kept.
      return std::pair{std::string(property == "color" ? "color" : "backgroundColor"), Json(std::move(*hex))};
    }
    return std::nullopt;
  }
  if (property == "transform") {
    if (auto t = transform_value(value)) return std::pair{std::string("transform"), std::move(*t)};
  }
  return std::nullopt;
}

}  // namespace

ir::EasingSpec easing_from_timing(const css::TimingFunction& timing) {
  using Kind = css::TimingFunction::Kind;
  switch (timing.kind) {
    case Kind::Ease: return {ir::EasingSpec::Ease{}};
    case Kind::Linear: return {ir::EasingSpec::Linear{}};
    case Kind::EaseIn: return {ir::EasingSpec::EaseIn{}};
    case Kind::EaseOut: return {ir::EasingSpec::EaseOut{}};
    case Kind::EaseInOut: return {ir::EasingSpec::EaseInOut{}};
    case Kind::CubicBezier: return {ir::EasingSpec::CubicBezier{timing.x1, timing.y1, timing.x2, timing.y2}};
    case Kind::Steps:
      // Any step position other than Start is exported as End.
      return {ir::EasingSpec::Steps{timing.step_count, timing.step_position == css::StepPosition::Start
                                                           ? ir::StepPositionSpec::Start
                                                           : ir::StepPositionSpec::End}};
  }
  // Reached only if `kind` holds none of the enumerators above; the result is then a
  // value-initialized spec.
  return {};
}

std::optional<double> parse_keyframe_px(std::string_view text) {
  text = trim(text);
  if (text.ends_with("px")) {
    // If the part before "px" is no number, the whole text is tried below and fails there as well,
    // because of its suffix.
    if (const auto n = parse_number(text.substr(0, text.size() - 2))) return n;
  }
  return parse_number(text);
}

std::optional<std::string> css_color_to_hex(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNames = {{
      {"red", "#ff0000"},
      {"blue", "#0000ff"},
      {"green", "#008000"},
      {"white", "#ffffff"},
      {"black", "#000000"},
      {"yellow", "#ffff00"},
      {"orange", "#ffa500"},
      {"purple", "#800080"},
      {"transparent", "#00000000"},
  }};
  for (const auto& [name, hex] : kNames) {
    // The comparison is exact, so the caller must pass trimmed text; keyframe_value does.
    if (text == name) return std::string(hex);
  }
  if (text.starts_with('#') && (text.size() == 4 || text.size() == 7 || text.size() == 9)) return std::string(text);

  std::string_view inner;
  if (text.starts_with("rgba(") && text.ends_with(')')) {
    // Five characters of "rgba(" and the ")" come off: "rgba(1,2,3,0.5)" has 15 characters and
    // leaves the 9 of "1,2,3,0.5".
    inner = text.substr(5, text.size() - 6);
  } else if (text.starts_with("rgb(") && text.ends_with(')')) {
    inner = text.substr(4, text.size() - 5);
  } else {
    return std::nullopt;
  }
  const std::vector<std::string_view> parts = base::split_at(inner, ',');
  if (parts.size() < 3) return std::nullopt;
  std::string out = "#";
  for (std::size_t i = 0; i < 3; ++i) {
    const auto c = channel(parts[i]);
    if (!c) return std::nullopt;
    out += hex_byte(*c);
  }
  // The number of parts decides whether alpha is written, not the function's name, so
  // "rgb(1,2,3,0.5)" gets an alpha byte too.
  if (parts.size() > 3) {
    const auto alpha = parse_number(trim(parts[3]));
    if (!alpha) return std::nullopt;
    // Clamping comes before the cast, which is only defined for values that fit the byte. The
    // fraction is cut off: 0.5 gives 127.5, then 127, written "7f".
    const double scaled = std::clamp(*alpha * 255.0, 0.0, 255.0);
    // "nan" parses as a number and passes through the clamp, so it is turned into 0 here before
    // the cast.
    out += hex_byte(std::isnan(scaled) ? 0 : static_cast<std::uint8_t>(scaled));
  }
  return out;
}

ir::KeyframeAnimationMap export_ir_animations(const std::vector<KeyframesRule>& rules) {
  ir::KeyframeAnimationMap out;
  for (const KeyframesRule& rule : rules) {
    ir::KeyframeAnimationSpec animation;
    animation.name = rule.name;
    for (const Keyframe& keyframe : rule.keyframes) {
      ir::KeyframeSpec spec{.offset = keyframe.offset};
      for (const Declaration& declaration : keyframe.declarations) {
        if (auto entry = keyframe_value(declaration.name, declaration.value)) {
          spec.values.insert_or_assign(std::move(entry->first), ir::JsonValue(std::move(entry->second)));
        }
      }
      // Kept even when no declaration converted, so the offset stays in the animation.
      animation.keyframes.push_back(std::move(spec));
    }
    out.insert_or_assign(rule.name, std::move(animation));
  }
  return out;
}

std::optional<ir::AnimationRefSpec> animation_ref_from_style(const std::vector<css::AnimationSpec>& animations) {
  if (animations.empty()) return std::nullopt;
  const css::AnimationSpec& first = animations.front();
  if (first.name.empty() || first.name == "none") return std::nullopt;
  ir::AnimationRefSpec ref;
  ref.name = first.name;
  // Computed times are in seconds and the runner's in milliseconds: 0.25 becomes 250.
  ref.duration_ms = first.duration * 1000.0f;
  ref.delay_ms = first.delay * 1000.0f;
  // An infinite count has a form of its own in the spec, so infinity is never stored as a number.
  if (std::isinf(first.iteration_count)) {
    ref.iteration_count = {ir::IterationCountSpec::Infinite{}};
  } else {
    ref.iteration_count = {ir::IterationCountSpec::Count{first.iteration_count}};
  }
  ref.easing = easing_from_timing(first.timing);
  ref.direction = first.direction;
  ref.fill_mode = first.fill_mode;
  ref.playing = first.play_state == css::AnimationPlayState::Running;
  return ref;
}

}  // namespace morva::web
