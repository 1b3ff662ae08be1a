#include "morva-web/style/apply/background_image.h"

#include <spdlog/logger.h>

#include <span>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-web/style/apply/gradient_interpolation.h"
#include "morva-web/style/values/color_parse.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {

namespace {

using css::BackgroundImage;
using css::GradientStop;

enum class GradientSpace { Srgb, Oklab };

// The first argument of a gradient with its "in <space>" words taken out.
struct InterpolationClause {
  std::string clause;
  GradientSpace space = GradientSpace::Srgb;
};

// Whether `text` is exactly one colour. The colour reader ignores what follows a colour, so "red 0" would read as
// red; a stop such as that must vanish, so the text must be a single component value.
std::optional<css::Color> whole_color(std::string_view text) {
  if (split_top_level_whitespace(text).size() != 1) return std::nullopt;
  return parse_color(text);
}

void warn_unsupported_space(std::string_view space) {
  spdlog::logger& log = base::logger(kGradientInterpolationLogger);
  if (log.should_log(spdlog::level::warn)) {
    log.warn("gradient dropped: unsupported interpolation color space space={}", base::debug_quoted(space));
  }
}

// Finds "in <space>" among the words of the first argument; nothing (with the warning) for a space other than
// srgb and oklab, or an "in" with no word after it.
std::optional<InterpolationClause> take_interpolation_space(std::string_view first) {
  const std::vector<std::string_view> tokens = split_top_level_whitespace(first);
  std::size_t in = 0;
  while (in < tokens.size() && tokens[in] != "in") ++in;
  if (in == tokens.size()) return InterpolationClause{std::string(trim_white_space(first)), GradientSpace::Srgb};
  const std::string_view space = in + 1 < tokens.size() ? tokens[in + 1] : std::string_view();
  InterpolationClause result;
  if (space == "oklab") {
    result.space = GradientSpace::Oklab;
  } else if (space != "srgb") {
    warn_unsupported_space(space);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i == in || i == in + 1) continue;
    if (!result.clause.empty()) result.clause += ' ';
    result.clause += tokens[i];
  }
  return result;
}

// One stop argument: "<colour> <position>" with the position in % (a fraction) or px (a length along the
// gradient line, resolved when the line is known), or a bare colour. Hints, double positions, unitless or other
// positions and unreadable colours give nothing.
std::optional<GradientStop> read_gradient_stop(std::string_view argument) {
  const std::string_view text = trim_white_space(argument);
  for (std::size_t end = text.size(); end > 0;) {
    const base::Utf8Char c = base::decode_utf8_before(text, end);
    end -= c.length;
    if (!c.valid || !base::is_unicode_white_space(c.code_point)) continue;
    const std::string_view token = text.substr(end + c.length);
    std::optional<float> position;
    bool in_px = false;
    if (token.ends_with('%')) {
      if (const auto n = parse_f32(trim_white_space(token.substr(0, token.size() - 1)))) position = *n / 100.0f;
    } else if (token.ends_with("px")) {
      position = parse_f32(trim_white_space(token.substr(0, token.size() - 2)));
      in_px = true;
    }
    if (position) {
      if (const auto color = whole_color(trim_white_space(text.substr(0, end)))) {
        return GradientStop{*color, position, in_px};
      }
    }
    break;
  }
  if (const auto color = whole_color(text)) return GradientStop{*color, std::nullopt};
  return std::nullopt;
}

// The stops of a layer: two or more, OkLab ones rewritten as sRGB stops; nothing drops the layer.
std::optional<std::vector<GradientStop>> parse_gradient_stops(std::span<const std::string_view> arguments,
                                                              GradientSpace space) {
  std::vector<GradientStop> stops;
  for (const std::string_view argument : arguments) {
    if (auto stop = read_gradient_stop(argument)) stops.push_back(*stop);
  }
  if (stops.size() < 2) return std::nullopt;
  if (space == GradientSpace::Oklab) return expand_oklab_stops(std::move(stops));
  return stops;
}

float position_component_fraction(std::string_view token) {
  if (token == "left" || token == "top") return 0.0f;
  if (token == "right" || token == "bottom") return 1.0f;
  if (token.ends_with('%')) {
    if (const auto n = parse_f32(token.substr(0, token.size() - 1))) return *n / 100.0f;
  }
  return 0.5f;  // "center", the empty token, lengths and anything else
}

std::optional<float> linear_direction(std::string_view clause) {
  static constexpr struct {
    std::string_view words;
    float angle;
  } kDirections[] = {
      {"to top", 0.0f},           {"to right", 90.0f},         {"to bottom", 180.0f},      {"to left", 270.0f},
      {"to top right", 45.0f},    {"to right top", 45.0f},     {"to bottom right", 135.0f}, {"to right bottom", 135.0f},
      {"to bottom left", 225.0f}, {"to left bottom", 225.0f},  {"to top left", 315.0f},    {"to left top", 315.0f},
  };
  for (const auto& direction : kDirections) {
    if (clause == direction.words) return direction.angle;
  }
  return std::nullopt;
}

// The position text of a clause: after "at" (a leading "at " or the first " at "), up to any further " at ".
std::string_view position_text(std::string_view clause) {
  std::string_view rest;
  if (clause.starts_with("at ")) {
    rest = clause.substr(3);
  } else {
    rest = clause.substr(clause.find(" at ") + 4);
  }
  return rest.substr(0, rest.find(" at "));
}

// The parts every gradient starts with: its arguments, its interpolation clause and space.
struct GradientArguments {
  std::vector<std::string_view> pieces;
  InterpolationClause first;
};

std::optional<GradientArguments> gradient_arguments(std::string_view inner) {
  GradientArguments arguments{split_top_level_commas(inner, CommaParts::Trimmed), {}};
  if (arguments.pieces.empty()) return std::nullopt;
  auto first = take_interpolation_space(arguments.pieces.front());
  if (!first) return std::nullopt;
  arguments.first = std::move(*first);
  return arguments;
}

// The stop arguments: after the first piece when the clause consumed it, else all of them.
std::span<const std::string_view> stop_arguments(const GradientArguments& arguments, bool consumed) {
  return std::span<const std::string_view>(arguments.pieces).subspan(consumed ? 1 : 0);
}

std::optional<BackgroundImage> linear_gradient(std::string_view inner) {
  const auto arguments = gradient_arguments(inner);
  if (!arguments) return std::nullopt;
  const std::string& clause = arguments->first.clause;
  css::LinearGradient gradient;
  bool consumed = true;
  if (const auto angle = parse_gradient_angle(clause)) {
    gradient.angle = *angle;
  } else if (const auto direction = linear_direction(clause)) {
    gradient.angle = *direction;
  } else {
    consumed = clause.empty();
  }
  auto stops = parse_gradient_stops(stop_arguments(*arguments, consumed), arguments->first.space);
  if (!stops) return std::nullopt;
  gradient.stops = std::move(*stops);
  return BackgroundImage::of(std::move(gradient));
}

std::optional<BackgroundImage> radial_gradient(std::string_view inner) {
  const auto arguments = gradient_arguments(inner);
  if (!arguments) return std::nullopt;
  const std::string_view clause = arguments->first.clause;
  css::RadialGradient gradient;
  // The shape is always drawn as a circle; "circle" and "ellipse" are accepted as clauses only.
  gradient.shape = css::RadialShape::Circle;
  bool consumed = true;
  if (clause.starts_with("at ") || clause.find(" at ") != std::string_view::npos) {
    if (const auto center = parse_gradient_center(position_text(clause))) gradient.position = *center;
  } else {
    consumed = clause.empty() || clause == "circle" || clause == "ellipse";
  }
  auto stops = parse_gradient_stops(stop_arguments(*arguments, consumed), arguments->first.space);
  if (!stops) return std::nullopt;
  gradient.stops = std::move(*stops);
  return BackgroundImage::of(std::move(gradient));
}

std::optional<BackgroundImage> conic_gradient(std::string_view inner) {
  const auto arguments = gradient_arguments(inner);
  if (!arguments) return std::nullopt;
  const std::string_view clause = arguments->first.clause;
  css::ConicGradient gradient;
  const bool from = clause.starts_with("from ");
  const std::size_t at = clause.find(" at ");
  bool consumed = true;
  if (from || at != std::string_view::npos) {
    if (from) {
      const std::string_view angle_text = clause.substr(5, at == std::string_view::npos ? std::string_view::npos : at - 5);
      gradient.angle = parse_gradient_angle(angle_text).value_or(0.0f);
    }
    if (at != std::string_view::npos) {
      const std::string_view rest = clause.substr(at + 4);
      if (const auto center = parse_gradient_center(rest.substr(0, rest.find(" at ")))) gradient.position = *center;
    }
  } else {
    consumed = clause.empty();  // a clause that begins with "at " is no clause here: it is tried as a stop
  }
  auto stops = parse_gradient_stops(stop_arguments(*arguments, consumed), arguments->first.space);
  if (!stops) return std::nullopt;
  gradient.stops = std::move(*stops);
  return BackgroundImage::of(std::move(gradient));
}

// The text between "<prefix>" and the final ")" of `piece`, when the piece is at least `min_size` bytes.
std::optional<std::string_view> function_arguments(std::string_view piece, std::string_view prefix,
                                                   std::size_t min_size) {
  if (piece.size() < min_size || !piece.starts_with(prefix) || !piece.ends_with(')')) return std::nullopt;
  return piece.substr(prefix.size(), piece.size() - prefix.size() - 1);
}

std::string_view strip_quotes(std::string_view text, char quote) {
  while (!text.empty() && text.front() == quote) text.remove_prefix(1);
  while (!text.empty() && text.back() == quote) text.remove_suffix(1);
  return text;
}

std::optional<BackgroundImage> read_layer(std::string_view piece) {
  if (piece.size() < 4) return std::nullopt;
  if (const auto reference = function_arguments(piece, "url(", 5)) {
    return BackgroundImage::of_url(std::string(strip_quotes(strip_quotes(trim_white_space(*reference), '"'), '\'')));
  }
  if (const auto inner = function_arguments(piece, "linear-gradient(", 17)) return linear_gradient(*inner);
  if (const auto inner = function_arguments(piece, "radial-gradient(", 17)) return radial_gradient(*inner);
  if (const auto inner = function_arguments(piece, "conic-gradient(", 16)) return conic_gradient(*inner);
  return std::nullopt;
}

}  // namespace

std::optional<float> parse_gradient_angle(std::string_view text) {
  text = trim_white_space(text);
  if (text.size() < 3) return std::nullopt;
  static constexpr struct {
    std::string_view unit;
    float degrees;
  } kUnits[] = {{"deg", 1.0f}, {"rad", 57.29578f}, {"turn", 360.0f}};
  for (const auto& unit : kUnits) {
    if (!text.ends_with(unit.unit)) continue;
    const auto number = parse_f32(trim_white_space(text.substr(0, text.size() - unit.unit.size())));
    if (!number) return std::nullopt;
    return *number * unit.degrees;
  }
  return std::nullopt;
}

std::optional<std::pair<float, float>> parse_gradient_center(std::string_view text) {
  const std::vector<std::string_view> tokens = split_top_level_whitespace(trim_white_space(text));
  if (tokens.size() == 1) return std::pair{position_component_fraction(tokens[0]), 0.5f};
  if (tokens.size() == 2) return std::pair{position_component_fraction(tokens[0]), position_component_fraction(tokens[1])};
  return std::nullopt;
}

void apply_background_image(css::ComputedStyle& style, const PropertyValue& value) {
  const auto* keyword = value.get_if<PropertyValue::Keyword>();
  if (keyword == nullptr) return;
  style.background_image.clear();
  if (keyword->text == "none") return;
  for (const std::string_view piece : split_top_level_commas(keyword->text, CommaParts::Trimmed)) {
    if (auto layer = read_layer(piece)) style.background_image.push_back(std::move(*layer));
  }
}

}  // namespace morva::web
