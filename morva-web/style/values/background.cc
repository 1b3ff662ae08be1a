/*
 * Reads the text of background longhands into property values and expands the `background`
 * shorthand into its longhands. Each longhand parser trims its text and gives either a value or
 * nothing, and a list or pair that it accepts is stored as text. expand_background tries readings
 * of the whole text first (comma-separated layers, one colour, "none", a var() reference, an
 * image) and, when they do not fit, hands the parts one by one to the same longhand parsers. Its
 * results collect in one LonghandValues, and what is still unset at the end is filled with initial
 * values.
 */
#include "morva-web/style/values/background.h"

#include <array>
#include <string>

#include "morva-base/error.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/color_parse.h"
#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

// The shorthand's longhands, in order.
constexpr std::array<std::string_view, 7> kLonghands = {
    "background-color",    "background-image",  "background-size", "background-repeat",
    "background-position", "background-origin", "background-clip"};

// Each name includes its "(", so a bare word such as "url" does not pass as a layer.
constexpr std::string_view kImageFunctions[] = {"url(", "linear-gradient(", "radial-gradient(", "conic-gradient("};
constexpr std::string_view kRepeats[] = {"repeat", "repeat-x", "repeat-y", "no-repeat", "space", "round"};
constexpr std::string_view kPositionKeywords[] = {"top", "left", "right", "bottom", "center"};
constexpr std::string_view kBoxes[] = {"border-box", "padding-box", "content-box"};
// The box keywords and "text", which is a clip but no origin; hence two lists.
constexpr std::string_view kClips[] = {"border-box", "padding-box", "content-box", "text"};

// Looks at both ends of the layer and not at the arguments between them: "linear-gradient(red,
// blue)" passes on its first 16 characters and the closing parenthesis.
bool is_image_layer(std::string_view layer) {
  if (!layer.ends_with(')')) return false;
  for (const std::string_view function : kImageFunctions) {
    if (layer.starts_with(function)) return true;
  }
  return false;
}

// "auto" or a length, percentage or calc() that is not a negative px length or percentage.
std::optional<PropertyValue> read_size(std::string_view part) {
  if (part == "auto") return PropertyValue{PropertyValue::Auto{}};
  auto size = read_length_percentage(part);
  if (!size) return std::nullopt;
  // The sign test applies to px lengths; a length in another unit and a calc() pass on as read.
  if (const auto* length = size->get_if<css::Length>(); length && length->unit == css::LengthUnit::Px &&
                                                         length->value < 0.0f) {
    return std::nullopt;
  }
  if (const auto* percent = size->get_if<PropertyValue::Percentage>(); percent && percent->value < 0.0f) {
    return std::nullopt;
  }
  return size;
}

}  // namespace

// The names tested here must cover kLonghands: expand_background asks for the initial value of
// every entry of that list it has not set, and a name without a line here ends in the failed
// invariant.
PropertyValue background_initial_value(std::string_view longhand) {
  if (longhand == "background-color") return PropertyValue{css::Color::transparent()};
  if (longhand == "background-image") return keyword_value("none");
  if (longhand == "background-size") return PropertyValue{PropertyValue::Auto{}};
  if (longhand == "background-repeat") return keyword_value("repeat");
  if (longhand == "background-position") return keyword_value("0% 0%");
  if (longhand == "background-origin") return keyword_value("padding-box");
  if (longhand == "background-clip") return keyword_value("border-box");
  base::invariant_failed("background_initial_value: not a background longhand");
}

std::optional<PropertyValue> parse_background_color(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  // Kept as a keyword and not as a fixed colour, since it depends on the element's text colour.
  if (equals_ignoring_ascii_case(trimmed, "currentcolor")) return keyword_value("currentcolor");
  if (const auto color = parse_color(trimmed)) return PropertyValue{*color};
  return std::nullopt;
}

std::optional<PropertyValue> parse_background_image(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed != "none") {
    // Cuts at commas outside parentheses, so "linear-gradient(red, blue), url(a.png)" is two
    // layers and not three. "none" is accepted only as the whole text: as one layer of a list it
    // fails the layer test and the list is refused.
    for (const std::string_view layer : split_top_level_commas(trimmed, CommaParts::Trimmed)) {
      if (!is_image_layer(layer)) return std::nullopt;
    }
  }
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_background_size(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (trimmed == "contain" || trimmed == "cover") return keyword_value(trimmed);
  // One part yields a typed value, so "50%" becomes a Percentage. For two parts read_size serves
  // as a check and its results are dropped: "50% auto" is stored as that text. No part, or more
  // than two, is refused.
  const auto parts = split_top_level_whitespace(trimmed);
  if (parts.size() == 1) return read_size(parts[0]);
  if (parts.size() != 2 || !read_size(parts[0]) || !read_size(parts[1])) return std::nullopt;
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_background_repeat(std::string_view value) {
  return parse_keyword_of(value, kRepeats);
}

std::optional<PropertyValue> parse_background_position(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  const auto parts = split_top_level_whitespace(trimmed);
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  // Holds the latest length-like part, and is returned only if it was the sole part. "50%" gives a
  // Percentage; "left" leaves this empty and is kept as text; "right 10px" sets it to 10px but has
  // two parts, so the text is kept.
  std::optional<PropertyValue> single;
  for (const std::string_view part : parts) {
    if (is_one_of(part, kPositionKeywords)) continue;
    auto read = read_length_percentage(part);
    if (!read) return std::nullopt;
    single = std::move(read);
  }
  if (parts.size() == 1 && single) return single;
  return keyword_value(trimmed);
}

std::optional<PropertyValue> parse_background_clip(std::string_view value) { return parse_keyword_of(value, kClips); }

std::optional<PropertyValue> parse_background_origin(std::string_view value) {
  return parse_keyword_of(value, kBoxes);
}

std::optional<LonghandValues> expand_background(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  LonghandValues values;
  // Moves `values` out, so a call must be the last use of it; each caller returns the result at
  // once. The explicit move is needed because `values` is captured by reference and would
  // otherwise be copied. Longhands already set are left alone.
  const auto fill_initial_values = [&]() -> std::optional<LonghandValues> {
    for (const std::string_view longhand : kLonghands) {
      if (!values.contains(longhand)) values.insert(longhand, background_initial_value(longhand));
    }
    return std::move(values);
  };

  // Layers: a final colour, and the image layers before it.
  if (const auto layers = split_top_level_commas(trimmed, CommaParts::Trimmed); layers.size() > 1) {
    // The number of leading layers to join as images. For "url(a.png), linear-gradient(red, blue),
    // white" it starts at 3, the last layer reads as a colour and lowers it to 2, and the joined
    // text is "url(a.png), linear-gradient(red, blue)".
    std::size_t image_layers = layers.size();
    if (const auto color = parse_color(layers.back())) {
      values.insert("background-color", PropertyValue{*color});
      --image_layers;
    }
    std::string joined;
    for (std::size_t i = 0; i < image_layers; ++i) {
      if (i > 0) joined.append(", ");
      joined.append(layers[i]);
    }
    // The image list as its own parser reads it (trimmed), so that the longhand's text reads again as itself:
    // an empty last layer left ", " at the end of the joined text.
    if (auto image = parse_background_image(joined)) values.insert("background-image", std::move(*image));
    // A colour or an image list is enough to finish here. With neither, nothing has been stored
    // and the readings below start afresh on the whole text.
    if (!values.empty()) return fill_initial_values();
  }

  const auto parts = split_top_level_whitespace(trimmed);
  // A colour function with spaces, such as "rgb(0 0 0)", is still one part, because the split
  // ignores white space inside parentheses.
  if (parts.size() == 1) {
    if (const auto color = parse_color(trimmed)) {
      values.insert("background-color", PropertyValue{*color});
      return fill_initial_values();
    }
  }
  if (trimmed == "none") {
    values.insert("background-color", PropertyValue{css::Color::transparent()});
    values.insert("background-image", keyword_value("none"));
    return fill_initial_values();
  }
  if (trimmed.starts_with("var(")) {
    // An unresolved reference: kept whole for the cascade, and nothing is reset.
    values.insert("background-color", keyword_value(trimmed));
    return values;
  }
  if (auto image = parse_background_image(trimmed)) {
    values.insert("background-image", std::move(*image));
    return fill_initial_values();
  }

  // Each part fills the first open slot that takes it; positions and "/" fill none and are passed over.
  int boxes = 0;
  for (const std::string_view part : parts) {
    // The first box keyword goes to both origin and clip, a second one to clip alone: "padding-box
    // content-box" inserts padding-box for both, then content-box for the clip. "text" sets no
    // origin but still counts as one of the two.
    if (boxes < 2 && is_one_of(part, kClips)) {
      if (boxes == 0 && part != "text") values.insert("background-origin", keyword_value(part));
      values.insert("background-clip", keyword_value(part));
      ++boxes;
      continue;
    }
    if (!values.contains("background-color")) {
      if (const auto color = parse_color(part)) {
        values.insert("background-color", PropertyValue{*color});
        continue;
      }
    }
    // "url(a.png) no-repeat center / cover" runs through these slots as follows: the url fills the
    // image, "no-repeat" is refused as an image and fills the repeat, "center" and "/" fit
    // nothing, and "cover" reaches the size.
    const std::pair<std::string_view, LonghandParser> slots[] = {{"background-image", parse_background_image},
                                                                  {"background-repeat", parse_background_repeat},
                                                                  {"background-size", parse_background_size}};
    for (const auto& [longhand, parse] : slots) {
      if (values.contains(longhand)) continue;
      if (auto read = parse(part)) {
        values.insert(longhand, std::move(*read));
        // One part fills at most one slot.
        break;
      }
    }
  }
  // With no part recognised the declaration is refused, instead of resetting all the longhands to
  // their initial values.
  if (values.empty()) return std::nullopt;
  return fill_initial_values();
}

}  // namespace morva::web
