// The effects family: opacity, shadows, filters and backdrop filters, masks, clipping, blending and isolation,
// float shapes, and how replaced images are fitted and rendered.
//
// Filter lists are read into filter functions; of the mask properties the single-keyword ones are read,
// `mask-image` keeps its text as written, and `mask-size` and `mask-position` are accepted without effect. The
// filter and mask appliers read only `Keyword` values; other kinds leave the field as it was.
#include <spdlog/logger.h>

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "morva-base/log.h"
#include "morva-web/style/apply/appliers.h"
#include "morva-web/style/apply/families.h"
#include "morva-web/style/apply/helpers.h"
#include "morva-web/style/apply/shadows.h"
#include "morva-web/style/apply/value_kinds.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/value_parse.h"
#include "morva-web/util/text.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using css::FilterFunction;
using S = ComputedStyle;

void opacity(Application& a) {
  if (const auto* number = a.value.get_if<PropertyValue::Number>()) {
    // The order of the two calls matters. std::fmax returns its other operand when one is NaN, so
    // NaN becomes 0 first; with std::fmin innermost it would become 1. Ordinary values are
    // clamped: 1.5 gives 1 and -0.2 gives 0.
    a.style.opacity = std::fmin(std::fmax(number->value, 0.0f), 1.0f);  // a NaN opacity becomes 0
  }
}

void box_shadow(Application& a) { apply_box_shadow(a.style, a.value); }
void text_shadow(Application& a) { apply_text_shadow(a.style, a.value); }

// ---- Filters ----

// A fraction amount: a percentage (its hundredth), else a number. Neither clamped nor checked for sign.
std::optional<float> filter_amount(std::string_view argument) {
  // The percent form is tried first and scaled to the same unit as a plain number, so "50%" and
  // "0.5" both give 0.5.
  if (const auto percent = parse_percentage(argument)) return *percent / 100.0f;
  return parse_number(argument);
}

// hue-rotate() takes an angle with its unit only; a bare number is refused.
std::optional<css::AngleUnit> hue_rotation(std::string_view argument) {
  if (argument.size() < 3) return std::nullopt;
  // An argument ending in "grad" also ends in "rad", so it passes this test and parse_angle_text
  // decides on it. A plain "0" is refused.
  if (!argument.ends_with("deg") && !argument.ends_with("rad") && !argument.ends_with("turn")) return std::nullopt;
  return parse_angle_text(argument);
}

// Reads one name(argument) item. An empty result means the item could not be read, and
// read_filter_list then skips it.
std::optional<FilterFunction> read_filter_function(std::string_view item, float font_size, Viewport viewport) {
  using FK = FilterFunction::Kind;
  const std::size_t open = item.find('(');
  // Besides rejecting malformed items, this guarantees at least one character after the opening
  // parenthesis, so the length computed for the argument below cannot wrap around.
  if (open == std::string_view::npos || open + 1 >= item.size() || !item.ends_with(')')) return std::nullopt;
  const std::string_view name = trim_white_space(item.substr(0, open));
  // The 2 stands for both parentheses. For "blur(4px)" the size is 9 and open is 4, so the
  // argument starts at 5, has length 3 and reads "4px".
  const std::string_view argument = trim_white_space(item.substr(open + 1, item.size() - open - 2));
  if (name == "blur") {
    const std::optional<css::Length> length = parse_length(argument);
    if (!length) return std::nullopt;
    // The radius is resolved to px here, with em taken from the element's font size, so the stored
    // function no longer depends on either the font or the viewport.
    return FilterFunction::of(FK::Blur, length_px(length->unit, length->value, font_size, viewport));
  }
  if (name == "hue-rotate") {
    const std::optional<css::AngleUnit> angle = hue_rotation(argument);
    if (!angle) return std::nullopt;
    // The rotation travels in the angle member, and the amount of 0 is only a filler.
    FilterFunction function = FilterFunction::of(FK::HueRotate, 0.0f);
    function.angle = *angle;
    return function;
  }
  // These functions differ only in their kind: each takes a single amount, read by filter_amount.
  static constexpr std::pair<std::string_view, FK> kAmountFunctions[] = {
      {"brightness", FK::Brightness}, {"contrast", FK::Contrast}, {"grayscale", FK::Grayscale},
      {"invert", FK::Invert},         {"opacity", FK::Opacity},   {"saturate", FK::Saturate},
      {"sepia", FK::Sepia},
  };
  for (const auto& [function_name, kind] : kAmountFunctions) {
    if (name != function_name) continue;
    const std::optional<float> amount = filter_amount(argument);
    // A known name with an unreadable argument ends the search at once, since no other row can
    // match.
    if (!amount) return std::nullopt;
    return FilterFunction::of(kind, *amount);
  }
  return std::nullopt;  // unknown names, drop-shadow() and url() among them
}

// A filter list: "none" empties it; otherwise the functions that read, in order (none at all empties it too).
std::vector<FilterFunction> read_filter_list(std::string_view text, float font_size, Viewport viewport) {
  std::vector<FilterFunction> functions;
  text = trim_white_space(text);
  if (text == "none") return functions;
  for (const std::string_view item : split_top_level_whitespace(text)) {
    // An item that cannot be read is dropped on its own and the rest of the list is kept, in the
    // order written.
    if (auto function = read_filter_function(item, font_size, viewport)) functions.push_back(*function);
  }
  return functions;
}

// One body for filter and backdrop-filter, each with its own field. The new list replaces the old
// one even when it is empty.
template <std::vector<FilterFunction> ComputedStyle::*Field>
void filter_list(Application& a) {
  if (const std::string* text = a.keyword()) a.style.*Field = read_filter_list(*text, a.font_size, a.viewport);
}

// ---- Masks ----

css::BackgroundRepeat mask_repeat_keyword(std::string_view text) {
  if (text == "no-repeat") return css::BackgroundRepeat::NoRepeat;
  if (text == "repeat-x") return css::BackgroundRepeat::RepeatX;
  if (text == "repeat-y") return css::BackgroundRepeat::RepeatY;
  // Covers "repeat" itself and every word not listed above.
  return css::BackgroundRepeat::Repeat;
}

css::BackgroundClip mask_clip_keyword(std::string_view text) {
  if (text == "padding-box") return css::BackgroundClip::PaddingBox;
  if (text == "content-box") return css::BackgroundClip::ContentBox;
  if (text == "text") return css::BackgroundClip::Text;
  // Unlisted words fall back to the border box.
  return css::BackgroundClip::BorderBox;
}

css::BackgroundOrigin mask_origin_keyword(std::string_view text) {
  if (text == "border-box") return css::BackgroundOrigin::BorderBox;
  if (text == "content-box") return css::BackgroundOrigin::ContentBox;
  return css::BackgroundOrigin::PaddingBox;
}

css::MaskMode mask_mode_keyword(std::string_view text) {
  if (text == "luminance") return css::MaskMode::Luminance;
  if (text == "alpha") return css::MaskMode::Alpha;
  // Unlisted words, "match-source" among them, take the mode from the mask source.
  return css::MaskMode::MatchSource;
}

css::MaskComposite mask_composite_keyword(std::string_view text) {
  if (text == "subtract") return css::MaskComposite::Subtract;
  if (text == "intersect") return css::MaskComposite::Intersect;
  if (text == "exclude") return css::MaskComposite::Exclude;
  return css::MaskComposite::Add;
}

void mask_image(Application& a) {
  // The text becomes a single entry: it is not split at commas, so a list of several images stays
  // one string.
  if (const std::string* text = a.keyword()) a.style.mask_image = {*text};
}
void mask_repeat(Application& a) {
  if (const std::string* text = a.keyword()) a.style.mask_repeat = {mask_repeat_keyword(*text)};
}
void mask_clip(Application& a) {
  if (const std::string* text = a.keyword()) a.style.mask_clip = mask_clip_keyword(*text);
}
void mask_origin(Application& a) {
  if (const std::string* text = a.keyword()) a.style.mask_origin = mask_origin_keyword(*text);
}
void mask_mode(Application& a) {
  if (const std::string* text = a.keyword()) a.style.mask_mode = mask_mode_keyword(*text);
}
void mask_type(Application& a) {
  if (const std::string* text = a.keyword()) {
    // Every keyword other than alpha, known or not, gives Luminance.
    a.style.mask_type = *text == "alpha" ? css::MaskType::Alpha : css::MaskType::Luminance;
  }
}
void mask_composite(Application& a) {
  if (const std::string* text = a.keyword()) a.style.mask_composite = mask_composite_keyword(*text);
}

// Only writes a debug message; the style is not passed in and so cannot change. The level is
// checked first, so nothing is formatted when debug output is off.
void note_unparsed_mask_property(std::string_view name) {
  spdlog::logger& log = base::logger(kMaskLogger);
  if (log.should_log(spdlog::level::debug)) {
    log.debug("mask multi-value property accepted but not yet parsed property={}", name);
  }
}
void mask_size(Application&) { note_unparsed_mask_property("mask-size"); }
void mask_position(Application&) { note_unparsed_mask_property("mask-position"); }

// ---- Clipping, blending and images ----

void clip_path(Application& a) {
  // Only inset() is turned into a clip. Other keyword text, such as none or another shape, clears
  // the field, while a value without keyword text leaves it.
  const std::string* text = a.keyword();
  if (!text) return;
  const std::string_view trimmed = trim_white_space(*text);
  // The 6 is the length of "inset(". Requiring more than that also keeps the subtraction of 7
  // below from wrapping around.
  if (trimmed.size() <= 6 || !trimmed.starts_with("inset(") || !trimmed.ends_with(')')) {
    a.style.clip_path.reset();
    return;
  }
  // Drops the 6 opening characters and the closing parenthesis: "inset(10px 20px)" has 16
  // characters, so 9 are taken from position 6, giving "10px 20px".
  std::string_view inner = trimmed.substr(6, trimmed.size() - 7);
  // Corner radii are cut off and not kept, so "10px round 4px" is read as "10px" with square
  // corners.
  if (const std::size_t round = inner.find(" round "); round != std::string_view::npos) inner = inner.substr(0, round);
  const auto sides = parse_four_sides(trim_white_space(inner));
  if (!sides) {
    // Sides that cannot be read clear the clip, so an earlier clip-path does not survive an
    // unreadable inset().
    a.style.clip_path.reset();
    return;
  }
  const auto side = [](const LengthToken& token) {
    if (const auto* length = std::get_if<css::Length>(&token.value)) return css::LengthPercentage::from_length(*length);
    // std::get throws if the variant holds another type, so this relies on each token being either
    // a length or a percentage held as a float.
    return css::LengthPercentage::percent(std::get<float>(token.value));
  };
  css::ClipPath clip;
  clip.kind = css::ClipPath::Kind::Inset;
  // The sides are given in the CSS order of top, right, bottom, left.
  clip.inset = {side(sides->top), side(sides->right), side(sides->bottom), side(sides->left)};
  a.style.clip_path = std::move(clip);
}

void mix_blend_mode(Application& a) {
  using B = css::BlendMode;
  if (const std::string* text = a.keyword()) {
    if (*text == "color") {
      // The CSS word "color" does not match the name of its enumerator, so it is mapped by hand.
      a.style.mix_blend_mode = B::ColorBlend;
    } else {
      const auto mode = css_keyword<B>(*text);
      // The lookup could accept the enumerator's own spelling, which is not a CSS keyword, so a
      // ColorBlend result is refused here. That case and unknown words both reset the field to
      // Normal.
      a.style.mix_blend_mode = mode && *mode != B::ColorBlend ? *mode : B::Normal;
    }
  }
}

void isolation(Application& a) { keyword_or(a, a.style.isolation, css::Isolation::Auto); }

void image_rendering(Application& a) {
  using I = css::ImageRendering;
  if (const std::string* text = a.keyword()) {
    // The prefixed contrast keyword is treated as crisp-edges, and all remaining words give Auto.
    a.style.image_rendering = *text == "pixelated"                                           ? I::Pixelated
                              : *text == "crisp-edges" || *text == "-webkit-optimize-contrast" ? I::CrispEdges
                                                                                               : I::Auto;
  }
}

void object_fit(Application& a) {
  if (const std::string* text = a.keyword()) {
    // An unknown word leaves the earlier fit in place, whereas image_rendering falls back to Auto.
    if (const auto fit = css_keyword<css::ObjectFit>(*text)) a.style.object_fit = *fit;
  }
}

// Prefixed names point at the same handlers as the standard ones, so both spellings write one
// field and the later declaration wins.
constexpr NamedApplier kAppliers[] = {
    {"opacity", opacity},
    {"box-shadow", box_shadow},
    {"text-shadow", text_shadow},
    {"filter", filter_list<&S::filter>},
    {"backdrop-filter", filter_list<&S::backdrop_filter>},
    {"-webkit-backdrop-filter", filter_list<&S::backdrop_filter>},
    {"mask-image", mask_image},
    {"mask-repeat", mask_repeat},
    {"-webkit-mask-repeat", mask_repeat},
    {"mask-clip", mask_clip},
    {"-webkit-mask-clip", mask_clip},
    {"mask-origin", mask_origin},
    {"mask-mode", mask_mode},
    {"mask-type", mask_type},
    {"mask-composite", mask_composite},
    {"mask-size", mask_size},
    {"mask-position", mask_position},
    {"clip-path", clip_path},
    {"clip", text_field<&S::clip, Sentinel::Auto>},
    {"mix-blend-mode", mix_blend_mode},
    {"isolation", isolation},
    {"shape-outside", text_field<&S::shape_outside, Sentinel::None>},
    {"shape-margin", text_px_field<&S::shape_margin>},
    {"shape-image-threshold", text_number_field<&S::shape_image_threshold>},
    {"object-fit", object_fit},
    {"object-view-box", text_field<&S::object_view_box, Sentinel::None>},
    {"image-rendering", image_rendering},
    {"image-orientation", keyword_field<&S::image_orientation>},
};

}  // namespace

// As with the other families, the caller gets a view of constant data and must not outwrite or
// free it.
std::span<const NamedApplier> effects_appliers() { return kAppliers; }

}  // namespace morva::web
