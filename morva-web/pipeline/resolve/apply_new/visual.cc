/*
 * Reads the filter and mask properties from their text and writes them to the computed style.
 * apply_filter_mask_property decides first whether the name belongs here, then hands the text
 * either to the filter list reader or to one of the small keyword mappers. The filter reader
 * splits the text into functions and drops those it cannot read, while the mappers turn any
 * unknown text into a fixed default. A recognised name is reported as handled even when its value
 * has no effect.
 */
#include "morva-web/pipeline/resolve/apply_new/visual.h"

#include <spdlog/logger.h>

#include <optional>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-web/pipeline/resolve/helpers.h"
#include "morva-web/pipeline/support/properties/calc.h"
#include "morva-web/pipeline/support/properties/numeric_longhands.h"
#include "morva-web/pipeline/support/properties/value_parse.h"
#include "morva-web/pipeline/support/text.h"

namespace morva::web {

namespace {

using css::FilterFunction;
using Kind = FilterFunction::Kind;

// A fraction amount: a percentage (its hundredth), else a number. Neither clamped nor checked for sign.
std::optional<float> filter_amount(std::string_view argument) {
  // "50%" and "0.5" both give 0.5; the percentage must be tried first so that its sign is not left
  // to the plain number reader.
  if (const auto percent = parse_percentage(argument)) return *percent / 100.0f;
  return parse_number(argument);
}

// hue-rotate() takes an angle with its unit only; a bare number is refused.
std::optional<css::AngleUnit> hue_rotation(std::string_view argument) {
  if (argument.size() < 3) return std::nullopt;
  // "grad" passes as well, since it ends in "rad"; the angle parser then decides. A bare "0" has
  // no unit and is refused.
  if (!argument.ends_with("deg") && !argument.ends_with("rad") && !argument.ends_with("turn")) return std::nullopt;
  return parse_angle_text(argument);
}

std::optional<FilterFunction> read_filter_function(std::string_view item, float font_size, Viewport viewport) {
  const std::size_t open = item.find('(');
  // With a closing parenthesis at the end and at least one character after the opening one,
  // item.size() - open - 2 below cannot wrap around.
  if (open == std::string_view::npos || open + 1 >= item.size() || !item.ends_with(')')) return std::nullopt;
  const std::string_view name = trim_white_space(item.substr(0, open));
  // For "blur(4px)" open is 4 and the size 9, so this takes 3 characters from position 5: "4px".
  // For "blur()" the argument is empty.
  const std::string_view argument = trim_white_space(item.substr(open + 1, item.size() - open - 2));
  if (name == "blur") {
    const std::optional<css::Length> length = parse_length(argument);
    if (!length) return std::nullopt;
    // Relative units are resolved now, so the stored radius is in px: "0.5em" at a 16px font size
    // gives 8.
    return FilterFunction::of(Kind::Blur, length_px(length->unit, length->value, font_size, viewport));
  }
  if (name == "hue-rotate") {
    const std::optional<css::AngleUnit> angle = hue_rotation(argument);
    if (!angle) return std::nullopt;
    // The rotation lives in the separate angle field; the amount is only a placeholder 0.
    FilterFunction function = FilterFunction::of(Kind::HueRotate, 0.0f);
    function.angle = *angle;
    return function;
  }
  static constexpr std::pair<std::string_view, Kind> kAmountFunctions[] = {
      {"brightness", Kind::Brightness}, {"contrast", Kind::Contrast}, {"grayscale", Kind::Grayscale},
      {"invert", Kind::Invert},         {"opacity", Kind::Opacity},   {"saturate", Kind::Saturate},
      {"sepia", Kind::Sepia},
  };
  for (const auto& [function_name, kind] : kAmountFunctions) {
    if (name != function_name) continue;
    const std::optional<float> amount = filter_amount(argument);
    // The name has matched, so an unreadable amount rejects the function without trying further
    // names.
    if (!amount) return std::nullopt;
    return FilterFunction::of(kind, *amount);
  }
  return std::nullopt;  // unknown names, drop-shadow() and url() among them
}

// A filter list: "none" empties it; otherwise the functions that read, in order (none at all empties it too).
std::vector<FilterFunction> read_filter_list(std::string_view text, float font_size, Viewport viewport) {
  std::vector<FilterFunction> functions;
  text = trim_white_space(text);
  // Compared after trimming, so " none " also empties the list.
  if (text == "none") return functions;
  for (const std::string_view item : split_top_level_whitespace(text)) {
    // A function that does not read is skipped and its neighbours stay: "blur(4px) url(x)
    // sepia(50%)" gives Blur 4 and Sepia 0.5.
    if (auto function = read_filter_function(item, font_size, viewport)) functions.push_back(*function);
  }
  return functions;
}

// The mappers from here on compare the whole text exactly. A list or an unknown word gets the last
// return, which overwrites the earlier value.
css::BackgroundRepeat mask_repeat(std::string_view text) {
  if (text == "no-repeat") return css::BackgroundRepeat::NoRepeat;
  if (text == "repeat-x") return css::BackgroundRepeat::RepeatX;
  if (text == "repeat-y") return css::BackgroundRepeat::RepeatY;
  return css::BackgroundRepeat::Repeat;
}

css::BackgroundClip mask_clip(std::string_view text) {
  if (text == "padding-box") return css::BackgroundClip::PaddingBox;
  if (text == "content-box") return css::BackgroundClip::ContentBox;
  if (text == "text") return css::BackgroundClip::Text;
  return css::BackgroundClip::BorderBox;
}

css::BackgroundOrigin mask_origin(std::string_view text) {
  if (text == "border-box") return css::BackgroundOrigin::BorderBox;
  if (text == "content-box") return css::BackgroundOrigin::ContentBox;
  return css::BackgroundOrigin::PaddingBox;
}

css::MaskMode mask_mode(std::string_view text) {
  if (text == "luminance") return css::MaskMode::Luminance;
  if (text == "alpha") return css::MaskMode::Alpha;
  return css::MaskMode::MatchSource;
}

css::MaskComposite mask_composite(std::string_view text) {
  if (text == "subtract") return css::MaskComposite::Subtract;
  if (text == "intersect") return css::MaskComposite::Intersect;
  if (text == "exclude") return css::MaskComposite::Exclude;
  return css::MaskComposite::Add;
}

void note_unparsed_mask_property(std::string_view name) {
  spdlog::logger& log = base::logger(kVisualPropertiesLogger);
  // Skips the formatting call when debug output is off.
  if (log.should_log(spdlog::level::debug)) {
    log.debug("mask multi-value property accepted but not yet parsed property={}", name);
  }
}

}  // namespace

bool apply_filter_mask_property(css::ComputedStyle& style, std::string_view name, const PropertyValue& value,
                                float font_size, Viewport viewport) {
  const bool filter = name == "filter";
  const bool backdrop = name == "backdrop-filter" || name == "-webkit-backdrop-filter";
  // Keep this list in step with the branches below: a name listed here without a branch is
  // reported as handled but writes nothing, and a branch whose name is absent here is never
  // reached.
  const bool handled = filter || backdrop || name == "mask-image" || name == "mask-repeat" ||
                       name == "-webkit-mask-repeat" || name == "mask-clip" || name == "-webkit-mask-clip" ||
                       name == "mask-origin" || name == "mask-mode" || name == "mask-type" ||
                       name == "mask-composite" || name == "mask-size" || name == "mask-position";
  if (!handled) return false;
  // Comes before the value is examined, so the note is logged for every kind of value and the
  // style stays untouched.
  if (name == "mask-size" || name == "mask-position") {
    note_unparsed_mask_property(name);
    return true;
  }
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  // Only text is read; other kinds are consumed without a change, so the caller does not search
  // its own table for the name.
  if (keyword == nullptr) return true;
  const std::string_view text = keyword->text;
  if (filter) {
    style.filter = read_filter_list(text, font_size, viewport);
  } else if (backdrop) {
    style.backdrop_filter = read_filter_list(text, font_size, viewport);
  } else if (name == "mask-image") {
    // The whole text becomes one entry, copied into a string of its own; it is neither split at
    // commas nor checked, and "none" is stored as text too.
    style.mask_image = {std::string(text)};
  } else if (name == "mask-repeat" || name == "-webkit-mask-repeat") {
    style.mask_repeat = {mask_repeat(text)};
  } else if (name == "mask-clip" || name == "-webkit-mask-clip") {
    style.mask_clip = mask_clip(text);
  } else if (name == "mask-origin") {
    style.mask_origin = mask_origin(text);
  } else if (name == "mask-mode") {
    style.mask_mode = mask_mode(text);
  } else if (name == "mask-type") {
    // Any text other than "alpha" selects Luminance.
    style.mask_type = text == "alpha" ? css::MaskType::Alpha : css::MaskType::Luminance;
  } else if (name == "mask-composite") {
    style.mask_composite = mask_composite(text);
  }
  return true;
}

}  // namespace morva::web
