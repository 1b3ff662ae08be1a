/*
 * Keeps the CSS property tables as constant data and builds from them a registry of three maps:
 * longhands with their initial values and parsers, shorthands with their expanders, and
 * properties, which holds the names of both plus those whose text stays unparsed. The build runs
 * in a fixed order, because a shorthand reads the inherited flags of its longhands and an applier
 * must find its property already listed. A repeated text property or an applier for an unknown
 * name stops the build as a broken invariant. The shared registry is built once, on first use, and
 * handed out read-only.
 */
#include "morva-web/style/values/registry.h"

#include <string>

#include "morva-base/error.h"
#include "morva-web/style/apply/appliers.h"
#include "morva-web/style/values/animation.h"
#include "morva-web/style/values/background.h"
#include "morva-web/style/values/border.h"
#include "morva-web/style/values/box_model.h"
#include "morva-web/style/values/calc.h"
#include "morva-web/style/values/flex.h"
#include "morva-web/style/values/font.h"
#include "morva-web/style/values/keywords.h"
#include "morva-web/style/values/numeric_longhands.h"
#include "morva-web/style/values/outline_text.h"
#include "morva-web/style/values/paint.h"

namespace morva::web {
namespace {

// An initial value as the table writes it; turned into a PropertyValue when the registry is built.
struct Initial {
  // The kind decides which other fields count: Px and Number read the amount, Keyword and
  // Background read the text, and the other four read neither. A new kind also needs its own case
  // in initial_value, or it falls through to the `auto` value at the end of that function.
  enum class Kind { ZeroLength, Px, Auto, Number, Keyword, OpaqueBlack, Transparent, Background };
  Kind kind;
  float amount = 0.0f;
  // A view of a string literal, which keeps the row constant data. PropertyValue can own text and
  // trees on the heap, so the tables hold this flat form and the conversion waits until the build.
  std::string_view text = {};  // Keyword: the text; Background: the longhand whose background initial value
};

// A zero of unit Zero, which carries no amount. It is a different way of writing the value than
// px(0), which would go through the Px case.
constexpr Initial kZero{Initial::Kind::ZeroLength};
// Yields the Auto alternative, whereas keyword("auto") yields a Keyword holding that text. The two
// do not compare equal, so a row has to use the form its readers test for: `width` starts as Auto,
// `table-layout` as the keyword.
constexpr Initial kAuto{Initial::Kind::Auto};
constexpr Initial kBlack{Initial::Kind::OpaqueBlack};
constexpr Initial kTransparent{Initial::Kind::Transparent};
// The amount is in CSS pixels: px(3) in the border width row becomes a Length of 3px for each of
// the four sides.
constexpr Initial px(float amount) { return {Initial::Kind::Px, amount}; }
// Makes a unitless Number, not a Length: number(400) for `font-weight` and number(4) for
// `tab-size` carry no unit.
constexpr Initial number(float amount) { return {Initial::Kind::Number, amount}; }
// The text is kept as written, even where it looks like a quantity. The initial
// `animation-duration` is the text "0s" and the initial `animation-iteration-count` the text "1",
// so code that reads these initial values meets keywords, not numbers.
constexpr Initial keyword(std::string_view text) { return {Initial::Kind::Keyword, 0.0f, text}; }
// Takes the name of a longhand, not a value. The row for `background-clip` and
// `-webkit-background-clip` passes "background-clip", so both names get the same initial value.
constexpr Initial background(std::string_view longhand) { return {Initial::Kind::Background, 0.0f, longhand}; }

// Runs once for every longhand name, not once per row, so names that share a row still own
// separate values.
PropertyValue initial_value(const Initial& initial) {
  switch (initial.kind) {
    case Initial::Kind::ZeroLength: return PropertyValue{css::Length::zero()};
    case Initial::Kind::Px: return PropertyValue{css::Length::px(initial.amount)};
    case Initial::Kind::Auto: return PropertyValue{PropertyValue::Auto{}};
    case Initial::Kind::Number: return PropertyValue{PropertyValue::Number{initial.amount}};
    // Copies out of the table: the view's text ends up in a value that the registry entry owns.
    case Initial::Kind::Keyword: return keyword_value(initial.text);
    case Initial::Kind::OpaqueBlack: return PropertyValue{css::Color::black()};
    case Initial::Kind::Transparent: return PropertyValue{css::Color::transparent()};
    case Initial::Kind::Background: return background_initial_value(initial.text);
  }
  // Reached only for a kind without a case above; each of the eight listed kinds returns from the
  // switch.
  return PropertyValue{PropertyValue::Auto{}};
}

// Named so that a row shows its meaning at a glance. In CSS an inherited property that no
// declaration sets takes its parent's value, while the others fall back to their initial value, so
// a wrong flag changes elements whose style never mentions the property.
constexpr bool kInherited = true;
constexpr bool kNotInherited = false;

// One row of the longhand table: every name in it (the names are separated by single spaces) gets an entry
// with the same initial value, inherited flag and parser. The tables are constant data, ready before any
// code runs.
struct LonghandRow {
  // Exactly one space between names, and none in front: the splitter would turn an extra one into
  // an empty name and register it. When a long cell is written as several adjacent literals, each
  // piece but the last must end in its space, or two names fuse into one.
  std::string_view names;
  // Shared by all names of the row, so a name that needs another initial value needs a row of its
  // own. `max-width` stands apart from `width` partly for this reason: one starts as "none", the
  // other as Auto.
  Initial initial;
  bool inherited;
  // A plain function pointer, and parsers keep no state, so rows may share one: `align-self` and
  // `justify-self` both use parse_align_self. The parser is not told which property it is reading,
  // so names that need different rules need different parsers.
  LonghandParser parse;
};

struct ShorthandRow {
  // One name only; unlike the longhand cells this one is not split. An alias therefore takes a
  // full row, as `-webkit-text-decoration` does beside `text-decoration`, with the same longhands
  // and expander.
  std::string_view name;
  // Each name has to appear in kLonghands, because the build looks up its inherited flag there. A
  // property listed only in kTextProperties, such as `text-decoration-color`, cannot be named
  // here.
  std::string_view longhands;  // in order, separated by single spaces
  // The expander writes longhand names of its own: expand_list_style passes "list-style-type" and
  // "list-style-position" itself. Nothing in the build compares them with the cell before it, so
  // change the row and the expander together. Its result holds at most twelve longhands, the
  // number `border` sets.
  ShorthandExpander expand;
};

// The longhands, in the order they are inserted.
constexpr LonghandRow kLonghands[] = {
    {"margin-top margin-right margin-bottom margin-left margin-inline-start margin-inline-end margin-block-start "
     "margin-block-end padding-top padding-right padding-bottom padding-left padding-inline-start "
     "padding-inline-end padding-block-start padding-block-end",
     kZero, kNotInherited, parse_box_length},
    {"width height min-width min-height", kAuto, kNotInherited, parse_size},
    {"max-width max-height", keyword("none"), kNotInherited, parse_max_size},
    {"box-sizing", keyword("content-box"), kNotInherited, parse_box_sizing},
    {"aspect-ratio", kAuto, kNotInherited, parse_aspect_ratio},
    {"display", keyword("inline"), kNotInherited, parse_display},
    {"-webkit-box-orient", keyword("vertical"), kNotInherited, parse_box_orient},
    {"-webkit-line-clamp line-clamp", keyword("none"), kNotInherited, parse_line_clamp},
    {"table-layout", keyword("auto"), kNotInherited, parse_table_layout},
    {"border-top-width border-right-width border-bottom-width border-left-width", px(3), kNotInherited,
     parse_line_width},
    {"border-top-style border-right-style border-bottom-style border-left-style", keyword("none"),
     kNotInherited, parse_border_style},
    {"border-top-color border-right-color border-bottom-color border-left-color",
     keyword("currentcolor"), kNotInherited, parse_color_value},
    {"border-top-left-radius border-top-right-radius border-bottom-right-radius border-bottom-left-radius",
     kZero, kNotInherited, parse_border_radius},
    {"border-collapse", keyword("separate"), kInherited, parse_border_collapse},
    {"border-spacing", kZero, kInherited, parse_border_spacing},
    {"font-size", px(16), kInherited, parse_font_size},
    {"font-weight", number(400), kInherited, parse_font_weight},
    {"font-family", keyword("serif"), kInherited, parse_free_text},
    {"font-style", keyword("normal"), kInherited, parse_font_style},
    {"font-feature-settings font-variation-settings font-variant-numeric", keyword("normal"), kInherited,
     parse_free_text},
    {"color", kBlack, kInherited, parse_color_value},
    {"text-align", keyword("start"), kInherited, parse_text_align},
    {"text-decoration-line", keyword("none"), kNotInherited, parse_text_decoration_line},
    {"text-decoration-style", keyword("solid"), kNotInherited, parse_text_decoration_style},
    {"text-transform", keyword("none"), kInherited, parse_text_transform},
    {"white-space", keyword("normal"), kInherited, parse_white_space},
    {"letter-spacing word-spacing", kZero, kInherited, parse_spacing},
    {"text-indent", kZero, kInherited, read_length_percentage},
    {"text-overflow", keyword("clip"), kNotInherited, parse_text_overflow},
    {"line-height", keyword("normal"), kInherited, parse_line_height},
    {"vertical-align", keyword("baseline"), kNotInherited, parse_vertical_align},
    {"word-break", keyword("normal"), kInherited, parse_word_break},
    {"overflow-wrap word-wrap", keyword("normal"), kInherited, parse_overflow_wrap},
    {"tab-size -moz-tab-size", number(4), kInherited, parse_tab_size},
    {"text-size-adjust -webkit-text-size-adjust", keyword("auto"), kInherited, parse_text_size_adjust},
    {"text-wrap-mode", keyword("wrap"), kInherited, parse_text_wrap_mode},
    {"text-wrap-style", keyword("auto"), kInherited, parse_text_wrap_style},
    {"text-underline-offset", keyword("auto"), kInherited, parse_text_underline_offset},
    {"flex-direction", keyword("row"), kNotInherited, parse_flex_direction},
    {"flex-wrap", keyword("nowrap"), kNotInherited, parse_flex_wrap},
    {"justify-content", keyword("flex-start"), kNotInherited, parse_justify_content},
    {"align-items", keyword("stretch"), kNotInherited, parse_align_items},
    {"align-self", kAuto, kNotInherited, parse_align_self},
    {"align-content", keyword("stretch"), kNotInherited, parse_align_content},
    {"flex-grow", number(0), kNotInherited, parse_flex_factor},
    {"flex-shrink", number(1), kNotInherited, parse_flex_factor},
    {"flex-basis", kAuto, kNotInherited, parse_flex_basis},
    {"row-gap column-gap", kZero, kNotInherited, parse_gap},
    {"order", number(0), kNotInherited, parse_order},
    {"justify-items", keyword("stretch"), kNotInherited, parse_align_items},
    {"justify-self", kAuto, kNotInherited, parse_align_self},
    {"grid-auto-flow", keyword("row"), kNotInherited, parse_grid_auto_flow},
    {"grid-auto-rows grid-auto-columns", kAuto, kNotInherited, parse_grid_auto_track},
    {"position", keyword("static"), kNotInherited, parse_position},
    {"top right bottom left inset-inline-start inset-inline-end inset-block-start inset-block-end",
     kAuto, kNotInherited, parse_inset},
    {"z-index", kAuto, kNotInherited, parse_z_index},
    {"float", keyword("none"), kNotInherited, parse_float},
    {"clear", keyword("none"), kNotInherited, parse_clear},
    {"fill", kBlack, kInherited, parse_paint},
    {"stroke", kTransparent, kInherited, parse_paint},
    {"stroke-width", px(1), kInherited, parse_stroke_width},
    {"opacity", number(1), kNotInherited, parse_opacity},
    {"visibility", keyword("visible"), kInherited, parse_visibility},
    {"-webkit-font-smoothing", keyword("auto"), kInherited, parse_font_smoothing},
    {"-moz-osx-font-smoothing", keyword("auto"), kInherited, parse_osx_font_smoothing},
    {"-webkit-tap-highlight-color", keyword("auto"), kInherited, parse_tap_highlight_color},
    {"overflow-x overflow-y", keyword("visible"), kNotInherited, parse_overflow},
    {"box-shadow", keyword("none"), kNotInherited, parse_free_text},
    {"text-shadow", keyword("none"), kInherited, parse_free_text},
    {"object-fit", keyword("fill"), kNotInherited, parse_object_fit},
    {"clip-path", keyword("none"), kNotInherited, parse_clip_path},
    {"cursor", keyword("auto"), kInherited, parse_cursor},
    {"pointer-events", keyword("auto"), kInherited, parse_pointer_events},
    {"touch-action", keyword("auto"), kNotInherited, parse_touch_action},
    {"user-select -webkit-user-select", keyword("auto"), kNotInherited, parse_user_select},
    {"appearance -webkit-appearance -moz-appearance", keyword("none"), kNotInherited, parse_appearance},
    {"resize", keyword("none"), kNotInherited, parse_resize},
    {"isolation", keyword("auto"), kNotInherited, parse_isolation},
    {"field-sizing", keyword("fixed"), kNotInherited, parse_field_sizing},
    {"caption-side", keyword("top"), kInherited, parse_caption_side},
    {"mask-repeat -webkit-mask-repeat", keyword("repeat"), kNotInherited, parse_mask_repeat},
    {"mask-clip -webkit-mask-clip", keyword("border-box"), kNotInherited, parse_mask_clip},
    {"filter backdrop-filter -webkit-backdrop-filter", keyword("none"), kNotInherited, parse_free_text},
    {"accent-color", keyword("auto"), kInherited, parse_accent_color},
    {"outline-width", px(3), kNotInherited, parse_line_width},
    {"outline-style", keyword("none"), kNotInherited, parse_border_style},
    {"outline-color", keyword("currentcolor"), kNotInherited, parse_color_value},
    {"outline-offset", kZero, kNotInherited, parse_outline_offset},
    {"scroll-margin-block-start scroll-margin-block-end", kZero, kNotInherited, parse_scroll_margin},
    {"container-name", keyword("none"), kNotInherited, parse_container_name},
    {"container-type", keyword("normal"), kNotInherited, parse_container_type},
    {"content", keyword("normal"), kNotInherited, parse_free_text},
    {"background-color", background("background-color"), kNotInherited, parse_background_color},
    {"background-image", background("background-image"), kNotInherited, parse_background_image},
    {"background-size", background("background-size"), kNotInherited, parse_background_size},
    {"background-repeat", background("background-repeat"), kNotInherited, parse_background_repeat},
    {"background-position", keyword("0% 0%"), kNotInherited, parse_background_position},
    {"background-clip -webkit-background-clip", background("background-clip"), kNotInherited,
     parse_background_clip},
    {"background-origin", background("background-origin"), kNotInherited, parse_background_origin},
    {"transform", keyword("none"), kNotInherited, parse_transform},
    {"transform-origin", keyword("50% 50%"), kNotInherited, parse_free_text},
    {"translate rotate scale", keyword("none"), kNotInherited, parse_individual_transform},
    {"list-style-type", keyword("disc"), kInherited, parse_list_style_type},
    {"list-style-position", keyword("outside"), kInherited, parse_list_style_position},
    {"animation-name", keyword("none"), kNotInherited, parse_free_text},
    {"animation-duration", keyword("0s"), kNotInherited, parse_time},
    {"animation-timing-function", keyword("ease"), kNotInherited, parse_timing_function},
    {"animation-delay", keyword("0s"), kNotInherited, parse_time},
    {"animation-iteration-count", keyword("1"), kNotInherited, parse_iteration_count},
    {"animation-direction", keyword("normal"), kNotInherited, parse_animation_direction},
    {"animation-fill-mode", keyword("none"), kNotInherited, parse_animation_fill_mode},
    {"animation-play-state", keyword("running"), kNotInherited, parse_animation_play_state},
    {"transition-property", keyword("all"), kNotInherited, parse_free_text},
    {"transition-duration", keyword("0s"), kNotInherited, parse_time},
    {"transition-timing-function", keyword("ease"), kNotInherited, parse_timing_function},
    {"transition-delay", keyword("0s"), kNotInherited, parse_time},
};

// The inline and block shorthands of margin, padding and inset name physical sides:
// `margin-inline` lists `margin-left` and `margin-right`, not `margin-inline-start` and
// `margin-inline-end`, which are longhands in their own right. `scroll-margin-block` does list its
// start and end longhands. Row order matters little, since no shorthand refers to another.
constexpr ShorthandRow kShorthands[] = {
    {"margin", "margin-top margin-right margin-bottom margin-left", expand_margin},
    {"padding", "padding-top padding-right padding-bottom padding-left", expand_padding},
    {"margin-inline", "margin-left margin-right", expand_margin_inline},
    {"margin-block", "margin-top margin-bottom", expand_margin_block},
    {"padding-inline", "padding-left padding-right", expand_padding_inline},
    {"padding-block", "padding-top padding-bottom", expand_padding_block},
    {"border",
     "border-top-width border-right-width border-bottom-width border-left-width border-top-style "
     "border-right-style border-bottom-style border-left-style border-top-color border-right-color "
     "border-bottom-color border-left-color",
     expand_border},
    {"border-top", "border-top-width border-top-style border-top-color", expand_border_top},
    {"border-right", "border-right-width border-right-style border-right-color", expand_border_right},
    {"border-bottom", "border-bottom-width border-bottom-style border-bottom-color", expand_border_bottom},
    {"border-left", "border-left-width border-left-style border-left-color", expand_border_left},
    {"border-width", "border-top-width border-right-width border-bottom-width border-left-width",
     expand_border_width},
    {"border-style", "border-top-style border-right-style border-bottom-style border-left-style",
     expand_border_style},
    {"border-color", "border-top-color border-right-color border-bottom-color border-left-color",
     expand_border_color},
    {"border-radius",
     "border-top-left-radius border-top-right-radius border-bottom-right-radius border-bottom-left-radius",
     expand_border_radius},
    {"font", "font-style font-weight font-size line-height font-family", expand_font},
    {"text-decoration", "text-decoration-line text-decoration-style", expand_text_decoration},
    {"-webkit-text-decoration", "text-decoration-line text-decoration-style", expand_text_decoration},
    {"text-wrap", "text-wrap-mode text-wrap-style", expand_text_wrap},
    {"flex", "flex-grow flex-shrink flex-basis", expand_flex},
    {"flex-flow", "flex-direction flex-wrap", expand_flex_flow},
    {"gap", "row-gap column-gap", expand_gap},
    {"place-items", "align-items justify-items", expand_place_items},
    {"place-content", "align-content justify-content", expand_place_content},
    {"place-self", "align-self justify-self", expand_place_self},
    {"inset", "top right bottom left", expand_inset},
    {"inset-inline", "left right", expand_inset_inline},
    {"inset-block", "top bottom", expand_inset_block},
    {"overflow", "overflow-x overflow-y", expand_overflow},
    {"outline", "outline-width outline-style outline-color", expand_outline},
    {"scroll-margin-block", "scroll-margin-block-start scroll-margin-block-end", expand_scroll_margin_block},
    {"container", "container-name container-type", expand_container},
    {"background",
     "background-color background-image background-size background-repeat background-position "
     "background-origin background-clip",
     expand_background},
    {"list-style", "list-style-type list-style-position", expand_list_style},
    {"animation",
     "animation-name animation-duration animation-timing-function animation-delay "
     "animation-iteration-count animation-direction animation-fill-mode animation-play-state",
     expand_animation},
    {"transition", "transition-property transition-duration transition-timing-function transition-delay",
     expand_transition},
};

// One row of the properties whose declared text reaches their appliers unparsed (or that are accepted without
// effect): every name in it shares the inherited flag.
struct TextPropertyRow {
  // Split like the longhand cells, so the same spacing rule holds. These names get no initial
  // value and no parser.
  std::string_view names;
  bool inherited;
};

// A name here goes into the properties map alone, so find reports it while find_longhand and
// find_shorthand return null; `grid-area` is one. How names are spread over rows has no meaning
// beyond the flag. To give one of these properties a parser, add it to kLonghands and delete it
// here in the same change, because a name left in both tables stops the build.
constexpr TextPropertyRow kTextProperties[] = {
    {"caret-animation caret-color color-scheme direction dynamic-range-limit empty-cells font-kerning", kInherited},
    {"font-language-override font-optical-sizing font-palette font-size-adjust font-stretch", kInherited},
    {"font-synthesis-small-caps font-synthesis-style font-synthesis-weight font-variant", kInherited},
    {"font-variant-alternates font-variant-caps font-variant-east-asian font-variant-emoji", kInherited},
    {"font-variant-ligatures font-variant-position forced-color-adjust hyphenate-character", kInherited},
    {"hyphenate-limit-chars hyphens image-orientation image-rendering interactivity interpolate-size", kInherited},
    {"line-break list-style-image math-depth math-shift math-style orphans print-color-adjust", kInherited},
    {"ruby-align ruby-position scrollbar-color speak text-align-last text-autospace text-box-edge", kInherited},
    {"text-decoration-skip-ink text-emphasis-color text-emphasis-position text-emphasis-style", kInherited},
    {"text-rendering text-spacing-trim text-underline-position white-space-collapse widows", kInherited},
    {"writing-mode", kInherited},
    {"anchor-name anchor-scope animation-composition animation-range-end animation-range-start", kNotInherited},
    {"animation-timeline app-region backface-visibility background-attachment background-blend-mode", kNotInherited},
    {"baseline-source block-size border-block-end-color border-block-end-style border-block-end-width", kNotInherited},
    {"border-block-start-color border-block-start-style border-block-start-width border-end-end-radius", kNotInherited},
    {"border-end-start-radius border-image-outset border-image-repeat border-image-slice", kNotInherited},
    {"border-image-source border-image-width border-inline-end-color border-inline-end-style", kNotInherited},
    {"border-inline-end-width border-inline-start-color border-inline-start-style", kNotInherited},
    {"border-inline-start-width border-start-end-radius border-start-start-radius box-decoration-break", kNotInherited},
    {"break-after break-before break-inside clip column-count column-rule-color column-rule-style", kNotInherited},
    {"column-rule-width column-span column-width contain contain-intrinsic-block-size", kNotInherited},
    {"contain-intrinsic-height contain-intrinsic-inline-size contain-intrinsic-size", kNotInherited},
    {"contain-intrinsic-width corner-bottom-left-shape corner-bottom-right-shape corner-end-end-shape", kNotInherited},
    {"corner-end-start-shape corner-start-end-shape corner-start-start-shape corner-top-left-shape", kNotInherited},
    {"corner-top-right-shape grid-area grid-column grid-column-end grid-column-start grid-row", kNotInherited},
    {"grid-row-end grid-row-start grid-template grid-template-areas grid-template-columns", kNotInherited},
    {"grid-template-rows initial-letter inline-size interest-delay-end interest-delay-start", kNotInherited},
    {"mask-composite mask-image mask-mode mask-origin mask-position mask-size mask-type max-block-size", kNotInherited},
    {"max-inline-size min-block-size min-inline-size mix-blend-mode object-position object-view-box", kNotInherited},
    {"offset-anchor offset-distance offset-path offset-position offset-rotate overflow-anchor", kNotInherited},
    {"overflow-block overflow-clip-margin overflow-inline overlay overscroll-behavior", kNotInherited},
    {"overscroll-behavior-block overscroll-behavior-inline overscroll-behavior-x overscroll-behavior-y", kNotInherited},
    {"perspective perspective-origin position-anchor position-area position-try-fallbacks", kNotInherited},
    {"position-try-order position-visibility reading-flow reading-order scroll-behavior", kNotInherited},
    {"scroll-initial-target scroll-margin scroll-margin-bottom scroll-margin-inline-end", kNotInherited},
    {"scroll-margin-inline-start scroll-margin-left scroll-margin-right scroll-margin-top", kNotInherited},
    {"scroll-marker-group scroll-padding scroll-padding-block-end scroll-padding-block-start", kNotInherited},
    {"scroll-padding-bottom scroll-padding-inline-end scroll-padding-inline-start scroll-padding-left", kNotInherited},
    {"scroll-padding-right scroll-padding-top scroll-target-group scroll-timeline-axis", kNotInherited},
    {"scroll-timeline-name scrollbar-gutter scrollbar-width shape-image-threshold shape-margin", kNotInherited},
    {"shape-outside text-box-trim text-decoration-color timeline-scope transform-style", kNotInherited},
    {"transition-behavior unicode-bidi view-timeline-axis view-timeline-inset view-timeline-name", kNotInherited},
    {"view-transition-class view-transition-group view-transition-name will-change zoom", kNotInherited},
};

}  // namespace

// Answers for longhands, shorthands and text properties alike, so null means the name is in none
// of the tables. The name is looked up as passed, with no trimming or case folding here. The
// pointer leads into the registry and must not outlive it.
const PropertyEntry* PropertyRegistry::find(std::string_view name) const {
  const auto it = properties.find(name);
  return it == properties.end() ? nullptr : &it->second;
}

// Null does not mean the property is unknown: `margin` gives null here because it is a shorthand,
// yet find returns an entry for it.
const LonghandEntry* PropertyRegistry::find_longhand(std::string_view name) const {
  const auto it = longhands.find(name);
  return it == longhands.end() ? nullptr : &it->second;
}

// For `font` this yields an entry with five longhands, from `font-style` to `font-family`, and
// expand_font. Longhands and text properties give null.
const ShorthandEntry* PropertyRegistry::find_shorthand(std::string_view name) const {
  const auto it = shorthands.find(name);
  return it == shorthands.end() ? nullptr : &it->second;
}

// The names of a table cell, in order; views of the table's static text.
std::vector<std::string_view> split_names(std::string_view names) {
  // "row-gap column-gap" has its space at index 7: the first pass stores "row-gap" and keeps
  // "column-gap", the second finds no space, stores the rest and ends the loop. An empty cell
  // gives an empty list.
  std::vector<std::string_view> out;
  while (!names.empty()) {
    const std::size_t space = names.find(' ');
    // With no space left, `space` is npos and substr takes everything up to the end, so the last
    // name needs no special case.
    out.push_back(names.substr(0, space));
    // The npos test is needed because npos + 1 wraps round to 0, which would keep the same name
    // for ever.
    names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
  }
  return out;
}

// Each call makes a separate registry from the constant tables. The order of the four loops is
// part of the contract: longhands, then shorthands that read them, then text properties checked
// against both, then appliers attached to the finished list.
PropertyRegistry build_property_registry() {
  PropertyRegistry registry;
  registry.longhands.reserve(176);
  // The number of rows in kShorthands. Like the other two reservations it only sets room aside and
  // puts no limit on the tables.
  registry.shorthands.reserve(36);
  registry.properties.reserve(420);
  for (const LonghandRow& row : kLonghands) {
    for (const std::string_view name : split_names(row.names)) {
      // The key and the entry's own name are views of the table's literals, not copies. That gives
      // them the lifetime LonghandValues asks of its names, so an entry's name can be used as a
      // key there.
      registry.longhands.emplace(name, LonghandEntry{initial_value(row.initial), name, row.parse, row.inherited});
      // Only the name and the flag are set at this point; the applier is attached in the last
      // loop.
      registry.properties.emplace(name, PropertyEntry{name, row.inherited});
    }
  }
  for (const ShorthandRow& row : kShorthands) {
    ShorthandEntry entry{split_names(row.longhands), row.expand};
    // A shorthand counts as inherited only when all its longhands do, so the fold starts at true
    // and one false settles it. `font` ends up true, since its five longhands are all inherited;
    // `text-decoration` ends up false, since neither of its two is.
    bool inherited = true;
    for (const std::string_view longhand : entry.longhands) {
      // at() has no answer for a name the first loop did not add, so a misspelt longhand in a
      // shorthand row shows up during the build, not later as a lookup that finds nothing.
      inherited = inherited && registry.longhands.at(longhand).inherited;
    }
    // The entry is moved away here, so the loop over its longhands has to come first.
    registry.shorthands.emplace(row.name, std::move(entry));
    registry.properties.emplace(row.name, PropertyEntry{row.name, inherited});
  }
  for (const TextPropertyRow& row : kTextProperties) {
    for (const std::string_view name : split_names(row.names)) {
      // emplace leaves an existing entry alone and reports false. That catches a name repeated
      // within this table as well as one that a longhand or shorthand row has already taken, so a
      // property cannot be both parsed and kept as text.
      if (!registry.properties.emplace(name, PropertyEntry{name, row.inherited}).second) {
        base::invariant_failed("property listed twice in the registry: " + std::string(name));
      }
    }
  }
  // Runs last because an applier may belong to a property from any of the three tables. A property
  // that no applier names passes without complaint, which is how some are accepted without effect.
  for (const NamedApplier& applier : family_appliers()) {
    const auto it = registry.properties.find(applier.name);
    // Catches a misspelt applier name, or a property removed from the tables while its applier
    // stayed behind.
    if (it == registry.properties.end()) {
      base::invariant_failed("applier for a property the registry does not list: " + std::string(applier.name));
    }
    // A second applier would silently replace the first and make the outcome depend on list order,
    // so the clash stops the build. Moving a property between applier families means removing it
    // from the old one.
    if (it->second.apply != nullptr) {
      base::invariant_failed("two appliers for one property: " + std::string(applier.name));
    }
    // Writes through the iterator into the entry stored in the map, so find later returns it with
    // its applier in place.
    it->second.apply = applier.apply;
  }
  return registry;
}

// The reference stays the same for every caller, so pointers from the find methods can be kept
// between calls.
const PropertyRegistry& shared_property_registry() {
  // Initialised on the first call, and the language makes other threads wait until that is done.
  // Nothing that runs during the build, family_appliers included, may call this function: entering
  // the initialisation of a static local again from within itself is undefined behaviour. A table
  // mistake caught by the build therefore surfaces at the first use of the registry.
  static const PropertyRegistry registry = build_property_registry();
  return registry;
}

}  // namespace morva::web
