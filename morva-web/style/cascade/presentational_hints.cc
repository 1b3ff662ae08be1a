/*
 * Turns presentational HTML and SVG attributes, and the defaults of a few tags, into changes to a
 * ComputedStyle. may_have_presentational_hints is a quick test that can rule an element out; for
 * the others presentational_hint_inputs gathers what the hints read into one value, which can be
 * hashed and is then applied to the style. Some hints overwrite the style, such as align, bgcolor
 * and valign, while others fill in only where it still holds an initial or empty value. The style
 * must therefore already hold the values that are meant to win over those.
 */
#include "morva-web/style/cascade/presentational_hints.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "morva-css/values/resolve_px.h"
#include "morva-web/dom/element_kind.h"
#include "morva-web/style/values/color_parse.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/util/numbers.h"
#include "morva-web/util/text.h"

namespace morva::web {

namespace {

using css::ComputedStyle;
using css::LengthPercentageAuto;

constexpr css::Color kButtonFace = css::Color::rgba(239, 239, 239);

// `center` is no known tag: it arrives as an unknown tag holding its name.
bool is_center(const ElementTag& tag) { return tag.is_unknown() && tag.as_str() == "center"; }

// The match is exact, so any other spelling gives nothing and the caller keeps the alignment the
// style already has. The vertical keywords below work the same way.
std::optional<css::TextAlign> align_keyword(std::string_view text) {
  if (text == "left") return css::TextAlign::Left;
  if (text == "right") return css::TextAlign::Right;
  if (text == "center") return css::TextAlign::Center;
  if (text == "justify") return css::TextAlign::Justify;
  return std::nullopt;
}

std::optional<css::VerticalAlign::Kind> valign_keyword(std::string_view text) {
  if (text == "top") return css::VerticalAlign::Kind::Top;
  if (text == "middle") return css::VerticalAlign::Kind::Middle;
  if (text == "bottom") return css::VerticalAlign::Kind::Bottom;
  if (text == "baseline") return css::VerticalAlign::Kind::Baseline;
  return std::nullopt;
}

bool is_auto_or_unset(const std::optional<LengthPercentageAuto>& size) {
  return !size || size->kind == LengthPercentageAuto::Kind::Auto;
}

// A table's or cell's width attribute: "50%" is a percentage (the number trimmed), anything else the whole text
// as a number of px; without the text, the attribute's plain number.
std::optional<LengthPercentageAuto> table_width_hint(const PresentationalHintInputs& data) {
  // When the text is present it alone decides: if it does not parse there is no hint, and the
  // plain number is not tried. "50 %" loses its sign and the space and gives 50 percent.
  if (data.width_text) {
    const std::string_view text = *data.width_text;
    if (text.ends_with('%')) {
      const std::optional<float> percent = parse_f32(trim_white_space(text.substr(0, text.size() - 1)));
      if (percent) return LengthPercentageAuto::percent(*percent);
      return std::nullopt;
    }
    if (const std::optional<float> px = parse_f32(text)) return LengthPercentageAuto::px(*px);
    return std::nullopt;
  }
  if (data.width) return LengthPercentageAuto::px(*data.width);
  return std::nullopt;
}

// The replaced elements whose width and height attributes size them: img, svg, canvas and video.
bool sized_by_attributes(const ElementTag& tag) {
  // For a tag that is not a replaced element the empty result equals none of the four kinds. A
  // true answer thus guarantees a value, which apply_presentational_hints relies on when it
  // dereferences replaced_kind().
  const std::optional<ReplacedKind> kind = replaced_kind(tag.kind());
  return kind == ReplacedKind::Img || kind == ReplacedKind::Svg || kind == ReplacedKind::Canvas ||
         kind == ReplacedKind::Video;
}

// `kind` is one that `sized_by_attributes` accepts.
void apply_replaced_hints(ReplacedKind kind, const PresentationalHintInputs& data, ComputedStyle& style) {
  const bool is_svg = kind == ReplacedKind::Svg;
  // Fill is the initial value of object-fit; for an img it gives way to Contain, and the other
  // kinds keep it.
  if (kind == ReplacedKind::Img && style.object_fit == css::ObjectFit::Fill) {
    style.object_fit = css::ObjectFit::Contain;
  }
  bool ratio_unknown = false;
  if (!style.aspect_ratio) {
    std::optional<float> ratio;
    // The intrinsic ratio goes before the one from the attributes. The test on the height prevents
    // a division by zero, and a ratio already in the style leaves `ratio_unknown` false.
    if (data.intrinsic_ratio) {
      ratio = data.intrinsic_ratio;
    } else if (data.width && data.height && *data.height > 0.0f) {
      ratio = *data.width / *data.height;
    }
    if (ratio) {
      style.aspect_ratio = ratio;
    } else {
      ratio_unknown = true;
    }
  }
  // An img with width 300 and height 150, no intrinsic ratio and an empty style gets ratio 2 and
  // width 300px, and its height stays unset. An svg with the same attributes also gets height
  // 150px. With only a height attribute and no ratio, any of the four kinds takes that height.
  if (!style.width && data.width) style.width = LengthPercentageAuto::px(*data.width);
  // With a known ratio layout derives the height from the width; svg keeps both attributes.
  if ((is_svg || ratio_unknown) && !style.height && data.height) {
    style.height = LengthPercentageAuto::px(*data.height);
  }
}

bool is_svg_shape(std::string_view name) {
  static constexpr std::string_view kShapes[] = {"g",    "svg",   "use",    "path",    "rect",    "line",
                                                 "text", "tspan", "circle", "ellipse", "polygon", "polyline"};
  // The list also decides which unknown tags tag_has_hints accepts, so a new shape has to be added
  // here to get its paint attributes applied.
  for (const std::string_view shape : kShapes) {
    if (name == shape) return true;
  }
  return false;
}

// An SVG paint attribute: "none" (any case, trimmed) is transparent, a colour replaces the paint.
std::optional<css::Color> svg_paint(std::string_view text) {
  if (equals_ignoring_ascii_case(trim_white_space(text), "none")) return css::Color::transparent();
  return parse_color(text);
}

void apply_svg_paint_hints(const PresentationalHintInputs& data, ComputedStyle& style) {
  // Paint attributes rank below style rules. The style does not record whether a value was
  // declared, so the initial values stand for "not set": black fill, fully transparent stroke and
  // stroke width 1. Text that is not a paint leaves the style as it was.
  if (data.svg_fill && style.fill == css::Color::black()) {
    if (const auto paint = svg_paint(*data.svg_fill)) style.fill = *paint;
  }
  if (data.svg_stroke && style.stroke.a == 0) {
    if (const auto paint = svg_paint(*data.svg_stroke)) style.stroke = *paint;
  }
  if (data.svg_stroke_width && style.stroke_width == 1.0f) {
    const std::string_view text = trim_white_space(*data.svg_stroke_width);
    // A length is tried first, with the element's own font size as the base for font-relative
    // units, then a bare number. The finite test keeps infinity and NaN out of the style.
    if (const std::optional<css::Length> length = parse_length(text)) {
      style.stroke_width = css::resolve_px(*length, style.font.size);
    } else if (const std::optional<float> number = parse_f32(text); number && std::isfinite(*number)) {
      style.stroke_width = *number;
    }
  }
}

bool margins_all_zero(const ComputedStyle& style) {
  const LengthPercentageAuto zero = LengthPercentageAuto::zero();
  return style.margin.top == zero && style.margin.right == zero && style.margin.bottom == zero &&
         style.margin.left == zero;
}

bool is_button_input_type(const std::optional<std::string>& type) {
  if (!type) return false;
  // Case and outer white space are ignored, so " Submit " counts as a button. A missing type does
  // not.
  const std::string lowered = ascii_lowercase(trim_white_space(*type));
  return lowered == "button" || lowered == "submit" || lowered == "reset";
}

void apply_input_hints(const PresentationalHintInputs& data, ComputedStyle& style) {
  // A missing type becomes an empty view, which equals none of the names tested below.
  const std::string_view type = data.input_type ? std::string_view(*data.input_type) : std::string_view();
  if (type == "hidden") {
    // Replaces whatever display the style had. The centring step at the end of
    // apply_presentational_hints then passes this element by, since it acts on Block and Table
    // only.
    style.display = css::Display::None;
    return;
  }
  if (type == "radio" || type == "checkbox") {
    // The default margins are given as a set: one side that is not zero is enough to keep all four
    // from the style. Borders and padding below are cleared whatever the style says.
    if (margins_all_zero(style)) {
      style.margin = {LengthPercentageAuto::px(3), LengthPercentageAuto::px(3), LengthPercentageAuto::px(3),
                      LengthPercentageAuto::px(4)};
    }
    for (css::Border* side : {&style.border.top, &style.border.right, &style.border.bottom, &style.border.left}) {
      side->width = 0.0f;
      side->style = css::BorderStyle::None;
    }
    style.padding = css::Sides<css::LengthPercentage>::all(css::LengthPercentage::zero());
  }
  if (is_button_input_type(data.input_type)) {
    // The button colour is used only when nothing else would be painted, so a background colour
    // that is not fully transparent or a background image keeps it out. The centring is
    // unconditional and comes after the align attribute.
    if (style.background_color.a == 0 && style.background_image.empty()) style.background_color = kButtonFace;
    style.text.align = css::TextAlign::Center;
  }
}

// Whether the tag alone asks for hints: center, table parts, inputs, replaced elements and SVG shapes.
bool tag_has_hints(const ElementTag& tag) {
  // Has to cover each tag that apply_presentational_hints tests for. A tag handled there but not
  // accepted here would be ruled out by may_have_presentational_hints.
  if (is_center(tag)) return true;
  if (tag == TagKind::Table || tag == TagKind::Th || tag == TagKind::Td || tag == TagKind::Input) return true;
  if (sized_by_attributes(tag)) return true;
  return is_svg_shape(tag.as_str());
}

}  // namespace

bool may_have_presentational_hints(const ElementTag& tag, const ElementData& data, const ElementTag* parent_tag) {
  // These three attributes act on any tag. The others, such as cellspacing, width and the SVG
  // paints, matter only on tags that tag_has_hints accepts, so their presence needs no test. A
  // true answer does not promise that the style will change.
  if (data.align || data.bgcolor || data.valign) return true;
  // Known tags are answered from a table made once; unknown ones (center, SVG shapes) by name.
  static const std::array<bool, kKnownTagCount> kKnownTagHints = [] {
    std::array<bool, kKnownTagCount> table{};
    // Relies on the known TagKind values running from 0 to kKnownTagCount - 1 without gaps.
    for (std::size_t i = 0; i < kKnownTagCount; ++i) table[i] = tag_has_hints(ElementTag(static_cast<TagKind>(i)));
    return table;
  }();
  // The unknown test comes first, so that only the kind of a known tag is used as an index into
  // the table.
  if (tag.is_unknown() ? tag_has_hints(tag) : kKnownTagHints[static_cast<std::size_t>(tag.kind())]) return true;
  return parent_tag != nullptr && is_center(*parent_tag);
}

void apply_presentational_hints(const ElementTag& tag, const ElementData& data, const ElementTag* parent_tag,
                                ComputedStyle& style) {
  apply_presentational_hints(presentational_hint_inputs(tag, data, parent_tag), style);
}

PresentationalHintInputs presentational_hint_inputs(const ElementTag& tag, const ElementData& data,
                                                    const ElementTag* parent_tag) {
  // Apart from the style, this value is all that the hints read, so equal inputs applied to equal
  // styles give equal results. A new hint that reads another attribute needs its field filled in
  // here and should join the hash below.
  PresentationalHintInputs in{.tag = tag, .parent_is_center = parent_tag != nullptr && is_center(*parent_tag)};
  in.align = data.align;
  in.bgcolor = data.bgcolor;
  in.valign = data.valign;
  in.width_text = data.attr_width_str;
  in.svg_fill = data.svg_fill;
  in.svg_stroke = data.svg_stroke;
  in.svg_stroke_width = data.svg_stroke_width;
  in.input_type = data.input_type;
  in.cellspacing = data.cellspacing;
  in.width = data.attr_width;
  in.height = data.attr_height;
  if (data.intrinsic) in.intrinsic_ratio = data.intrinsic->aspect_ratio;
  return in;
}

std::size_t hash_hint_inputs(const PresentationalHintInputs& in) {
  // The tag is hashed by name, which tells unknown tags apart from one another.
  std::size_t h = std::hash<std::string_view>{}(in.tag.as_str()) ^ (in.parent_is_center ? 0x51ed27U : 0U);
  // Each step depends on the hash so far, so the same text in `align` and in `valign` generally
  // leads to different results. Different inputs can still collide, and equal hashes do not prove
  // equal inputs.
  const auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  for (const std::optional<std::string>* text : {&in.align, &in.bgcolor, &in.valign, &in.width_text, &in.svg_fill,
                                                 &in.svg_stroke, &in.svg_stroke_width, &in.input_type}) {
    // A missing attribute mixes in a fixed number instead of being skipped, which keeps the later
    // fields in their places and sets a missing text apart from an empty one.
    mix(*text ? std::hash<std::string>{}(**text) : 0x2545F491U);
  }
  for (const std::optional<float>* number : {&in.cellspacing, &in.width, &in.height, &in.intrinsic_ratio}) {
    mix(*number ? std::hash<float>{}(**number) : 0x7F4A7C15U);
  }
  return h;
}

void apply_presentational_hints(const PresentationalHintInputs& data, ComputedStyle& style) {
  const ElementTag& tag = data.tag;
  // Comes before the align attribute, so `align="left"` on a center element wins over the tag's
  // own centring.
  if (is_center(tag)) {
    style.display = css::Display::Block;
    style.text.align = css::TextAlign::Center;
  }
  if (data.align) {
    if (const auto align = align_keyword(*data.align)) style.text.align = *align;
  }
  if (data.bgcolor) {
    // A colour that does not parse leaves the background from the style in place.
    if (const auto color = parse_color(*data.bgcolor)) style.background_color = *color;
  }
  // The one number is used for both the horizontal and the vertical spacing.
  if (tag == TagKind::Table && data.cellspacing) style.border_spacing = {*data.cellspacing, *data.cellspacing};
  if (data.valign) {
    if (const auto kind = valign_keyword(*data.valign)) style.vertical_align = css::VerticalAlign{*kind};
  }
  // A width from the style wins; the attribute fills in only an unset or auto one.
  if ((tag == TagKind::Table || tag == TagKind::Th || tag == TagKind::Td) && is_auto_or_unset(style.width)) {
    if (const auto width = table_width_hint(data)) style.width = width;
  }
  if (sized_by_attributes(tag)) apply_replaced_hints(*replaced_kind(tag.kind()), data, style);
  // An svg element passes through both this step and the one before, getting its size and its
  // paints.
  if (is_svg_shape(tag.as_str())) apply_svg_paint_hints(data, style);
  if (tag == TagKind::Input) apply_input_hints(data, style);
  // Runs last because it reads the display that earlier steps may have set, for instance Block on
  // a center inside a center. Auto margins on both sides centre a block narrower than its
  // container; if either side margin is not zero, both are kept.
  if (data.parent_is_center && (style.display == css::Display::Block || style.display == css::Display::Table)) {
    const LengthPercentageAuto zero = LengthPercentageAuto::zero();
    if (style.margin.left == zero && style.margin.right == zero) {
      style.margin.left = LengthPercentageAuto::automatic();
      style.margin.right = LengthPercentageAuto::automatic();
    }
  }
}

}  // namespace morva::web
