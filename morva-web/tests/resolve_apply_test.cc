// Declaration application: the appliers of the property families reached through apply_declaration, the
// unknown-property warning, and the one name -> applier table they sit behind.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "morva-base/testing/log_capture.h"
#include "morva-css/computed_style.h"
#include "morva-web/style/apply/appliers.h"
#include "morva-web/style/apply/declaration.h"
#include "morva-web/style/values/registry.h"
#include "morva-web/tests/resolve_test_support.h"

namespace morva::web {
namespace {

using css::ComputedStyle;
using testing::declared;
using testing::length_percentage_text;

// Round sizes keep the viewport units easy to follow: 1vw is 10 px and 1vh is 5 px.
constexpr Viewport kViewport{1000.0f, 500.0f};

// The text is passed on unparsed, so an applier given "min(100vh, 600px)" or "2px 4px" through
// this helper has to read it itself. declared() is used where a case needs a value in its parsed
// form.
PropertyValue keyword(std::string_view text) { return PropertyValue::Keyword{std::string(text)}; }

// What one case reads back from the style.
using Reader = std::function<std::string(const ComputedStyle&)>;

// Builds a reader from a pointer to a field, so that one table can hold fields of different enum
// types. The names come out with underscores, so border-box in a declaration is "border_box" in
// the expected text.
template <css::Keyword E>
Reader enum_of(E ComputedStyle::*field) {
  return [field](const ComputedStyle& s) { return std::string(css::keyword_name(s.*field)); };
}
// Open to any field type that length_percentage_text accepts, which lets the same helper read
// sizes, where "unset" is possible, and insets, where "auto" is.
template <class LP>
Reader length_of(LP ComputedStyle::*field) {
  return [field](const ComputedStyle& s) { return length_percentage_text(s.*field); };
}
template <class T>
std::string number_text(const T& value) {
  // A default stream writes six significant digits, so 20 / 1.2 is expected as "16.6667", and
  // whole floats appear without a decimal point.
  std::ostringstream out;
  out << value;
  return out.str();
}
// Keeps an absent value apart from zero: an empty optional reads as "unset", while a stored 0
// reads as "0".
template <class T>
std::string number_text(const std::optional<T>& value) {
  return value ? number_text(*value) : "unset";
}
template <class T>
Reader number_of(T ComputedStyle::*field) {
  return [field](const ComputedStyle& s) { return number_text(s.*field); };
}
std::string color_text(css::Color c) {
  // Prints the stored channels as they are, without scaling alpha to the range 0 to 1; a colour
  // made from three channels therefore ends in 255.
  return "rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}

// The name is only a view, so it has to point at text that outlives the case, such as the string
// literals used in the tables.
struct Case {
  std::string_view name;
  PropertyValue value;
  Reader read;
  std::string expected;
};

// Each case applies one declaration to a style whose font size is 10 px, with a parent whose values differ
// from the defaults, and reads one field back.
void check(const std::vector<Case>& cases, const ComputedStyle* parent) {
  for (const Case& c : cases) {
    // A new style for each case means the rows cannot affect one another, and "unchanged" in a
    // table means the default value.
    ComputedStyle style;
    style.font.size = 10.0f;
    // The font size passed here equals the one set on the style, so an em length gives the same
    // result whichever of the two an applier reads.
    apply_declaration(style, c.name, c.value, parent, 10.0f, kViewport);
    EXPECT_EQ(c.read(style), c.expected) << c.name;
  }
}

ComputedStyle parent_style() {
  ComputedStyle parent;
  parent.display = css::Display::Flex;
  // Twice the font size used in check(), so a result shows which one an em was measured against:
  // 2em is 40 from the parent and 20 from the style itself.
  parent.font.size = 20.0f;
  parent.font.family = "Parent Sans";
  parent.font.weight.value = 300;
  parent.color = css::Color::rgba(1, 2, 3);
  parent.visibility = css::Visibility::Hidden;
  parent.border.top = css::Border{4.0f, css::BorderStyle::Dashed, css::Color::rgba(9, 9, 9)};
  parent.align_items = css::AlignItems::Center;
  // Set together with the alignment above, because inheriting align-items has to carry over both
  // the value and the note of how it was given.
  parent.align_items_specified = css::AlignItemsSpecified::Explicit;
  parent.text.decoration = css::TextDecorationLine::Underline;
  return parent;
}

TEST(ApplyDeclaration, BoxModelAndPositioning) {
  const ComputedStyle parent = parent_style();
  // These sides live inside nested structs, which a pointer to a member of ComputedStyle cannot
  // reach, so they need readers of their own.
  const Reader margin_left = [](const ComputedStyle& s) { return length_percentage_text(s.margin.left); };
  const Reader margin_top = [](const ComputedStyle& s) { return length_percentage_text(s.margin.top); };
  const Reader padding_left = [](const ComputedStyle& s) { return length_percentage_text(s.padding.left); };
  // Relative units resolve at once: 100vh is 500 px and wins over 600 px in min(), 10vw is 100 px,
  // and 1rem is 16 px although the style's font size is 10. Percentages stay for layout, so
  // calc(50% + 10px) keeps both parts. For z-index, 2.9 loses its fraction, -1e12 stops at the
  // smallest 32-bit integer, and NaN gives no index. An aspect ratio of 0 counts as none.
  check(
      {
          // An unreadable keyword: margins become auto, paddings a zero length, sizes unset.
          {"margin-left", keyword("bogus"), margin_left, "auto"},
          {"padding-left", keyword("bogus"), padding_left, "zero"},
          {"width", keyword("bogus"), length_of(&ComputedStyle::width), "unset"},
          {"width", declared("2em"), length_of(&ComputedStyle::width), "20px"},
          {"width", declared("calc(50% + 10px)"), length_of(&ComputedStyle::width), "calc(50% + 10px)"},
          {"max-height", keyword("min(100vh, 600px)"), length_of(&ComputedStyle::max_height), "500px"},
          {"min-width", keyword("max-content"), length_of(&ComputedStyle::min_width), "max-content"},
          {"inset-inline-start", declared("5%"), length_of(&ComputedStyle::left), "5%"},
          {"inset-block-end", PropertyValue::Auto{}, length_of(&ComputedStyle::bottom), "auto"},
          {"margin-block-start", declared("1rem"), margin_top, "16px"},
          {"padding-inline-start", declared("10vw"), padding_left, "100px"},
          {"aspect-ratio", PropertyValue::Number{1.5f}, number_of(&ComputedStyle::aspect_ratio), "1.5"},
          {"aspect-ratio", PropertyValue::Number{0}, number_of(&ComputedStyle::aspect_ratio), "unset"},
          {"box-sizing", keyword("border-box"), enum_of(&ComputedStyle::box_sizing), "border_box"},
          {"position", keyword("sticky"), enum_of(&ComputedStyle::position), "sticky"},
          {"position", keyword("nowhere"), enum_of(&ComputedStyle::position), "static"},
          {"z-index", PropertyValue::Number{2.9f}, number_of(&ComputedStyle::z_index), "2"},
          {"z-index", PropertyValue::Number{-1e12f}, number_of(&ComputedStyle::z_index), "-2147483648"},
          {"z-index", PropertyValue::Number{std::numeric_limits<float>::quiet_NaN()},
           number_of(&ComputedStyle::z_index), "unset"},
          {"float", keyword("inline-end"), enum_of(&ComputedStyle::float_), "right"},
          {"clear", keyword("both"), enum_of(&ComputedStyle::clear), "both"},
          {"clear", keyword("inline-start"), enum_of(&ComputedStyle::clear), "left"},
      },
      &parent);

  // Starts from a set index, since on a new style a cleared index could not be told from one that
  // was never written.
  ComputedStyle style;
  style.z_index = 3;
  apply_declaration(style, "z-index", PropertyValue::Auto{}, nullptr, 16, kViewport);
  EXPECT_FALSE(style.z_index);
}

TEST(ApplyDeclaration, DisplayVisibilityAndOpacity) {
  const ComputedStyle parent = parent_style();
  const auto display = enum_of(&ComputedStyle::display);
  // Inheriting works both from the parsed form and from the bare word, and both give the parent's
  // flex. Opacity is held between 0 and 1, so 1.5 becomes 1 and -1 becomes 0. Line clamps drop the
  // fraction: 3.7 gives 3, 0.5 gives 0 and therefore no clamp, and 1e10 stops at the largest
  // 32-bit unsigned value.
  check(
      {
          {"display", keyword("inline-table"), display, "inline_table"},
          {"display", keyword("flow-root"), display, "flow_root"},
          {"display", keyword("-webkit-box"), display, "block"},
          {"display", keyword("table-header-group"), display, "table_header_group"},
          {"display", keyword("inherit"), display, "flex"},
          {"display", PropertyValue::Inherit{}, display, "flex"},
          {"display", PropertyValue::Initial{}, display, "inline"},
          {"visibility", PropertyValue::Inherit{}, enum_of(&ComputedStyle::visibility), "hidden"},
          {"visibility", keyword("collapse"), enum_of(&ComputedStyle::visibility), "collapse"},
          {"opacity", PropertyValue::Number{1.5f}, number_of(&ComputedStyle::opacity), "1"},
          {"opacity", PropertyValue::Percentage{50}, number_of(&ComputedStyle::opacity), "1"},
          {"opacity", PropertyValue::Number{-1}, number_of(&ComputedStyle::opacity), "0"},
          {"line-clamp", PropertyValue::Number{3.7f}, number_of(&ComputedStyle::line_clamp), "3"},
          {"-webkit-line-clamp", PropertyValue::Number{0.5f}, number_of(&ComputedStyle::line_clamp), "unset"},
          {"-webkit-line-clamp", PropertyValue::Number{1e10f}, number_of(&ComputedStyle::line_clamp), "4294967295"},
          {"-webkit-box-orient", keyword("block-axis"), enum_of(&ComputedStyle::box_orient), "block_axis"},
          {"overflow-y", keyword("overlay"), [](const ComputedStyle& s) {
             return std::string(css::keyword_name(s.overflow.y));
           }, "visible"},
      },
      &parent);

  // Grid differs from the initial inline, so the check would notice if a missing parent made the
  // declaration fall back to the initial value.
  ComputedStyle root;
  root.display = css::Display::Grid;
  apply_declaration(root, "display", PropertyValue::Inherit{}, nullptr, 16, kViewport);
  EXPECT_EQ(root.display, css::Display::Grid);  // nothing to inherit at the root
}

// The keyword is resolved when its declaration is applied and not later, so color has to be
// applied before the properties that refer to it. A later change of color does not reach values
// already stored.
TEST(ApplyDeclaration, ColoursReadTheColourSetSoFar) {
  const ComputedStyle parent = parent_style();
  ComputedStyle style;
  // The parent's colour is 1, 2, 3, so the black expected below shows that the keyword reads the
  // style's own colour and not the parent's.
  apply_declaration(style, "background-color", keyword("currentColor"), &parent, 16, kViewport);
  EXPECT_EQ(style.background_color, css::Color::black());  // the colour present before any color declaration
  apply_declaration(style, "color", PropertyValue{css::Color::rgba(255, 0, 0)}, &parent, 16, kViewport);
  // Written in lower case this time, since the keyword has to match whatever its case.
  apply_declaration(style, "background-color", keyword("currentcolor"), &parent, 16, kViewport);
  apply_declaration(style, "fill", keyword("currentcolor"), &parent, 16, kViewport);
  EXPECT_EQ(style.background_color, css::Color::rgba(255, 0, 0));
  EXPECT_EQ(style.fill, css::Color::rgba(255, 0, 0));
  apply_declaration(style, "stroke", PropertyValue::Inherit{}, &parent, 16, kViewport);
  EXPECT_EQ(style.stroke, parent.stroke);
  // A word that is no colour leaves the red from before, rather than resetting it to a default.
  apply_declaration(style, "color", keyword("bogus"), &parent, 16, kViewport);
  EXPECT_EQ(style.color, css::Color::rgba(255, 0, 0));
  apply_declaration(style, "color", PropertyValue::Inherit{}, &parent, 16, kViewport);
  EXPECT_EQ(style.color, parent.color);

  style.font.size = 20;
  // 0.5 × 20 = 10. The font size passed as an argument is 16 and would give 8, so the two sources
  // can be told apart here.
  apply_declaration(style, "stroke-width", declared("0.5em"), &parent, 16, kViewport);
  EXPECT_FLOAT_EQ(style.stroke_width, 10);  // em against the style's own font size
}

TEST(ApplyDeclaration, Borders) {
  const ComputedStyle parent = parent_style();
  const Reader top_width = [](const ComputedStyle& s) { return number_text(s.border.top.width); };
  const Reader top_style = [](const ComputedStyle& s) { return std::string(css::keyword_name(s.border.top.style)); };
  const Reader top_color = [](const ComputedStyle& s) { return color_text(s.border.top.color); };
  // Prints both entries, so that a single value copied to both axes and a pair kept in order can
  // be checked with one text.
  const Reader spacing = [](const ComputedStyle& s) {
    return number_text(s.border_spacing[0]) + " " + number_text(s.border_spacing[1]);
  };
  const Reader top_left = [](const ComputedStyle& s) { return length_percentage_text(s.border_radius.top_left); };
  // Widths never go below zero, so -3px gives 0, and calc(1em + 1px) is 10 + 1 = 11. The style
  // wavy is no border style and reads as none. One spacing value serves both axes and two are
  // taken in order, but three leave the default. As text, 2em is not read, whereas the parsed 1em
  // gives 10. For the radii, min(2em, 30px) compares 20 with 30 and keeps 20.
  check(
      {
          {"border-top-width", declared("-3px"), top_width, "0"},
          {"border-top-width", keyword("thin"), top_width, "0"},  // unchanged
          {"border-top-width", declared("calc(1em + 1px)"), top_width, "11"},
          {"border-top-width", PropertyValue::Inherit{}, top_width, "4"},
          {"border-top-style", keyword("hidden"), top_style, "hidden"},
          {"border-top-style", keyword("wavy"), top_style, "none"},
          {"border-top-style", PropertyValue::Inherit{}, top_style, "dashed"},
          {"border-top-color", keyword("CurrentColor"), top_color, "rgba(0,0,0,1)"},
          {"border-top-color", PropertyValue{css::Color::rgba(1, 1, 1)}, top_color, "rgba(1,1,1,255)"},
          {"border-top-color", PropertyValue::Inherit{}, top_color, "rgba(9,9,9,255)"},
          {"border-spacing", keyword("2px 4px"), spacing, "2 4"},
          {"border-spacing", keyword(" 3px "), spacing, "3 3"},
          {"border-spacing", keyword("2px 4px 6px"), spacing, "0 0"},
          {"border-spacing", keyword("2em"), spacing, "0 0"},
          {"border-spacing", declared("1em"), spacing, "10 10"},
          {"border-top-left-radius", declared("25%"), top_left, "25%"},
          // What the shorthand makes of "10px / 20px" and of "2em / 30px" (font size 10).
          {"border-top-left-radius", declared("min(10px, 20px)"), top_left, "10px"},
          {"border-top-left-radius", declared("min(2em, 30px)"), top_left, "20px"},
          {"border-collapse", keyword("collapse"), enum_of(&ComputedStyle::border_collapse), "collapse"},
      },
      &parent);
}

TEST(ApplyDeclaration, FlexItemsAndAlignment) {
  const ComputedStyle parent = parent_style();
  // Joins the value with how it was specified, because normal and an explicit stretch lead to the
  // same alignment and differ only in the second word.
  const Reader align_items = [](const ComputedStyle& s) {
    return std::string(css::keyword_name(s.align_items)) + " " +
           std::string(css::keyword_name(s.align_items_specified));
  };
  const Reader align_self = [](const ComputedStyle& s) {
    // An empty align_self stands for auto, which is how the engine tells it from an explicit
    // alignment.
    return s.align_self ? std::string(css::keyword_name(*s.align_self)) : "auto";
  };
  // The gap calc(50% + 10px) fills two fields, 10 in the px one and 50 in the percentage one, so a
  // change to gaps has to keep both in step. The words start and end are stored as their flex
  // counterparts. A justify-content of stretch falls back to flex_start, and an align-self of
  // self-start reads as stretch. Inheriting align-items brings the parent's center along with
  // Explicit.
  check(
      {
          {"flex-direction", keyword("column-reverse"), enum_of(&ComputedStyle::flex_direction), "column_reverse"},
          {"flex-wrap", keyword("wrap-reverse"), enum_of(&ComputedStyle::flex_wrap), "wrap_reverse"},
          {"flex-grow", PropertyValue::Number{2}, number_of(&ComputedStyle::flex_grow), "2"},
          // content sizes the item by its content: its max-content size, whatever its width.
          {"flex-basis", keyword("content"), length_of(&ComputedStyle::flex_basis), "max-content"},
          // A percentage is kept apart from the px for layout to resolve against the content box.
          {"row-gap", declared("calc(50% + 10px)"), number_of(&ComputedStyle::row_gap), "10"},
          {"row-gap", declared("calc(50% + 10px)"), number_of(&ComputedStyle::row_gap_percentage), "50"},
          {"column-gap", declared("25%"), number_of(&ComputedStyle::column_gap_percentage), "25"},
          {"gap", declared("1em"), number_of(&ComputedStyle::column_gap), "10"},
          {"justify-content", keyword("end"), enum_of(&ComputedStyle::justify_content), "flex_end"},
          {"justify-content", keyword("stretch"), enum_of(&ComputedStyle::justify_content), "flex_start"},
          {"align-content", keyword("start"), enum_of(&ComputedStyle::align_content), "flex_start"},
          {"align-content", keyword("space-evenly"), enum_of(&ComputedStyle::align_content), "space_evenly"},
          {"align-items", keyword("end"), align_items, "flex_end Explicit"},
          {"align-items", keyword("normal"), align_items, "stretch Normal"},
          {"align-items", keyword("inherit"), align_items, "center Explicit"},
          {"align-self", keyword("baseline"), align_self, "baseline"},
          {"align-self", keyword("self-start"), align_self, "stretch"},
          {"align-self", PropertyValue::Auto{}, align_self, "auto"},
      },
      &parent);

  // Comparing the whole style with a new one catches a write to any field that takes part in the
  // comparison, not just to the flex ones.
  ComputedStyle style;
  apply_declaration(style, "flex", keyword("1 1 0"), nullptr, 16, kViewport);
  apply_declaration(style, "flex-flow", keyword("column wrap"), nullptr, 16, kViewport);
  EXPECT_EQ(style, ComputedStyle{});  // unexpanded flex shorthands are ignored
}

TEST(ApplyDeclaration, FontsAndText) {
  const ComputedStyle parent = parent_style();
  const Reader size = [](const ComputedStyle& s) { return number_text(s.font.size); };
  const Reader weight = [](const ComputedStyle& s) { return number_text(s.font.weight.value); };
  // The family is optional; "absent" keeps a missing one apart from an empty name.
  const Reader family = [](const ComputedStyle& s) { return s.font.family.value_or("absent"); };
  // The kind is printed with the number, since "number 1.25" is a factor and "length 20" is a size
  // in px, and the number alone would not show which was stored.
  const Reader line_height = [](const ComputedStyle& s) {
    return std::string(css::keyword_name(s.line_height.kind)) + " " + number_text(s.line_height.value);
  };
  const Reader decoration = [](const ComputedStyle& s) { return std::string(css::keyword_name(s.text.decoration)); };
  const Reader underline_offset = [](const ComputedStyle& s) { return number_text(s.text.text_underline_offset); };
  // Shows the px and the percentage separately, because a calc() may fill both: calc(5% - 4px)
  // gives -4 px and 5 percent.
  const Reader indent = [](const ComputedStyle& s) {
    return number_text(s.text.text_indent) + " + " + number_text(s.text.text_indent_percent) + "%";
  };
  // Font sizes are relative to the parent's 20 px: 150% is 30, smaller is 20 / 1.2, and calc(10px
  // - 2em) is 10 - 40, which is held at 0. In the clamp, 2vw is 20 and is cut to 18. The other
  // properties use the style's own 10 px: a line height of 150% is 15, and an underline offset of
  // 20% is 2. A tab size of 4 comes out as 20, or 5 px per unit. Only a single decoration word is
  // read, so two together give none.
  check(
      {
          {"font-size", declared("2em"), size, "40"},  // against the parent's 20 px
          {"font-size", PropertyValue::Inherit{}, size, "20"},
          {"font-size", declared("150%"), size, "30"},
          {"font-size", declared("clamp(12px, 2vw, 18px)"), size, "18"},
          {"font-size", declared("calc(10px - 2em)"), size, "0"},  // negative calc() clamps to 0
          {"font-size", keyword("larger"), size, "24"},  // a step of 1.2 from the parent's 20 px
          {"font-size", keyword("smaller"), size, "16.6667"},
          {"font-weight", PropertyValue::Number{700}, weight, "700"},
          {"font-weight", PropertyValue::Inherit{}, weight, "300"},
          {"font-family", keyword("'A B', serif"), family, "'A B', serif"},
          {"font-family", PropertyValue::Inherit{}, family, "Parent Sans"},
          {"line-height", declared("2em"), line_height, "length 20"},
          {"line-height", declared("150%"), line_height, "length 15"},
          {"line-height", PropertyValue::Number{1.25f}, line_height, "number 1.25"},
          {"line-height", keyword("normal"), line_height, "normal 0"},
          {"text-align", keyword("-webkit-center"),
           [](const ComputedStyle& s) { return std::string(css::keyword_name(s.text.align)); }, "start"},
          {"tab-size", PropertyValue::Number{4}, [](const ComputedStyle& s) { return number_text(s.text.tab_size); },
           "20"},
          {"letter-spacing", keyword("normal"), [](const ComputedStyle& s) { return number_text(s.text.letter_spacing); },
           "0"},
          {"text-decoration-line", keyword("underline overline"), decoration, "none"},
          {"text-decoration", keyword("line-through"), decoration, "line_through"},
          {"text-decoration-line", PropertyValue::Inherit{}, decoration, "underline"},
          {"text-underline-offset", declared("0.5em"), underline_offset, "5"},
          {"text-underline-offset", declared("0"), underline_offset, "0"},
          {"text-underline-offset", declared("20%"), underline_offset, "2"},
          {"text-underline-offset", keyword("auto"), underline_offset, "unset"},
          {"text-indent", declared("2em"), indent, "20 + 0%"},
          {"text-indent", declared("10%"), indent, "0 + 10%"},
          {"text-indent", declared("calc(5% - 4px)"), indent, "-4 + 5%"},
      },
      &parent);

  // Without a parent the em is measured against 16 px, giving 2 × 16 = 32.
  ComputedStyle root;
  apply_declaration(root, "font-size", declared("2em"), nullptr, 16, kViewport);
  EXPECT_FLOAT_EQ(root.font.size, 32);
  // The settings are kept as the text that was written, quotes included.
  apply_declaration(root, "font-feature-settings", keyword("'liga' 0"), nullptr, 16, kViewport);
  EXPECT_EQ(root.font.feature_settings, "'liga' 0");
}

TEST(ApplyDeclaration, FontStyleReadsOnlyTheBareWords) {
  ComputedStyle style;
  apply_declaration(style, "font-style", keyword("italic"), nullptr, 16, kViewport);
  EXPECT_EQ(style.font.style, css::FontStyle::Italic);
  // Starts from italic, which shows that a value with an angle resets the style to normal instead
  // of leaving the earlier one in place.
  apply_declaration(style, "font-style", keyword("oblique 10deg"), nullptr, 16, kViewport);
  EXPECT_EQ(style.font.style, css::FontStyle::Normal);
}

TEST(ApplyDeclaration, ListsObjectFitAndBackgroundBoxes) {
  ComputedStyle style;
  // The shorthand picks out the words it knows wherever they stand; the image between them does
  // not stop the position from being read.
  apply_declaration(style, "list-style", keyword("square url(a.png) inside"), nullptr, 16, kViewport);
  EXPECT_EQ(style.list_style_type, css::ListStyleType::Square);
  EXPECT_EQ(style.list_style_position, css::ListStylePosition::Inside);
  // Two names share one enumerator: upper-latin is stored as UpperAlpha.
  apply_declaration(style, "list-style-type", keyword("upper-latin"), nullptr, 16, kViewport);
  EXPECT_EQ(style.list_style_type, css::ListStyleType::UpperAlpha);
  // An unknown type keeps the previous one, unlike the font style above, which falls back to
  // normal.
  apply_declaration(style, "list-style-type", keyword("georgian"), nullptr, 16, kViewport);
  EXPECT_EQ(style.list_style_type, css::ListStyleType::UpperAlpha);
  apply_declaration(style, "object-fit", keyword("scale-down"), nullptr, 16, kViewport);
  EXPECT_EQ(style.object_fit, css::ObjectFit::ScaleDown);
  // The prefixed name writes the same field as background-clip would be read from, and text is a
  // valid value for it.
  apply_declaration(style, "-webkit-background-clip", keyword("text"), nullptr, 16, kViewport);
  EXPECT_EQ(style.background_clip, css::BackgroundClip::Text);
  // The same word is not valid for the origin, which ends up at the padding box.
  apply_declaration(style, "background-origin", keyword("text"), nullptr, 16, kViewport);
  EXPECT_EQ(style.background_origin, css::BackgroundOrigin::PaddingBox);
}

// The warning of a name no applier knows, and the names the engine accepts without applying.
TEST(ApplyDeclaration, UnknownNamesWarnOnceAndAcceptedNamesStaySilent) {
  // The capture has to be in place before the first declaration, so that the silence of the
  // accepted names is really observed.
  base::testing::LogCapture log(kApplyLogger);
  ComputedStyle style;
  // These three names are known to the engine but change nothing, so both the log and the style
  // must stay as they were.
  apply_declaration(style, "scroll-margin-top", declared("10px"), nullptr, 16, kViewport);
  apply_declaration(style, "background-attachment", keyword("fixed"), nullptr, 16, kViewport);
  apply_declaration(style, "flex-flow", keyword("row"), nullptr, 16, kViewport);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(style, ComputedStyle{});

  apply_declaration(style, "foo-bar", keyword("1"), nullptr, 16, kViewport);
  const std::string text = log.text();
  EXPECT_NE(text.find("unknown CSS property in apply_value — not in HANDLED_PROPERTIES"), std::string::npos) << text;
  EXPECT_NE(text.find("property=\"foo-bar\""), std::string::npos) << text;
  // The inner search finds the first warning and the outer one starts a character after it, so any
  // further hit would mean a second warning.
  EXPECT_EQ(text.find("unknown", text.find("unknown") + 1), std::string::npos) << "one warning only: " << text;
  // The value of the declaration is "1", so a quoted field ending in 1 would mean that it had been
  // written to the log.
  EXPECT_EQ(text.find("1\""), std::string::npos) << "the value is never logged";
}

TEST(ApplyDeclaration, PropertiesReadFromTheirText) {
  // Takes the style by value and returns the changed copy, so each line below starts either from a
  // new style or from the one it passes in. There is no parent, and the font size passed is 10.
  const auto apply = [](std::string_view name, PropertyValue value, ComputedStyle style = {}) {
    apply_declaration(style, name, value, nullptr, 10, kViewport);
    return style;
  };
  EXPECT_EQ(apply("cursor", keyword("not-allowed")).cursor, css::CursorKind::NotAllowed);
  // A word that is no known cursor reads as auto.
  EXPECT_EQ(apply("cursor", keyword("hand")).cursor, css::CursorKind::Auto);
  EXPECT_EQ(apply("cursor", keyword("none")).cursor, css::CursorKind::Auto);
  EXPECT_EQ(apply("hyphens", keyword("bogus")).text.hyphens, css::Hyphens::Auto);
  // Starts from a value other than the default, so that an unreadable word leaving the field alone
  // can be told from one that resets it.
  ComputedStyle break_all;
  break_all.text.word_break = css::WordBreak::BreakAll;
  EXPECT_EQ(apply("word-break", keyword("bogus"), break_all).text.word_break, css::WordBreak::BreakAll);
  EXPECT_EQ(apply("contain", keyword("style")).contain, css::Contain::None);
  EXPECT_EQ(apply("contain", keyword("paint")).contain, css::Contain::Paint);
  // Readable numbers are raised to at least 1, so both 0 as text and -2 as a number give 1. The
  // text "-2" does not parse as a count at all, and the default of 2 stays.
  EXPECT_EQ(apply("widows", keyword("0")).widows, 1u);
  EXPECT_EQ(apply("widows", keyword("-2")).widows, 2u);  // unreadable: unchanged
  EXPECT_EQ(apply("widows", PropertyValue::Number{-2}).widows, 1u);
  // A leading plus sign is accepted in the text of a count; order also accepts a minus sign, as
  // the next line shows.
  EXPECT_EQ(apply("orphans", keyword("+7")).orphans, 7u);
  EXPECT_EQ(apply("order", keyword("-3")).order, -3);
  // NaN has no integer value, so converting it directly would be undefined in C++; the expected
  // result is 0.
  EXPECT_EQ(apply("order", PropertyValue::Number{std::numeric_limits<float>::quiet_NaN()}).order, 0);
  // The pair is compared as exact text, so two spaces between the words do not match and the
  // result is auto.
  EXPECT_EQ(apply("touch-action", keyword("pan-x  pan-y")).touch_action, css::TouchAction::Auto);
  EXPECT_EQ(apply("touch-action", keyword("pan-x pan-y")).touch_action, css::TouchAction::PanXPanY);
  EXPECT_EQ(apply("touch-action", keyword("pinch-zoom")).touch_action, css::TouchAction::PinchZoom);
  EXPECT_EQ(apply("vertical-align", declared("2.5px")).vertical_align, css::VerticalAlign::length_px(2.5f));
  // Lengths are stored as whole thousandths of a px, so 2.5 becomes 2500. Smaller differences
  // cannot be told apart.
  EXPECT_EQ(apply("vertical-align", declared("2.5px")).vertical_align.length, 2500);
  EXPECT_EQ(apply("vertical-align", keyword("text-top")).vertical_align.kind, css::VerticalAlign::Kind::TextTop);
  // "length" and "percentage" are kinds inside VerticalAlign but no CSS words. As keywords they
  // must not select those kinds, since no number would come with them.
  EXPECT_EQ(apply("vertical-align", keyword("length")).vertical_align.kind, css::VerticalAlign::Kind::Baseline);
  EXPECT_EQ(apply("vertical-align", declared("-12.5%")).vertical_align, css::VerticalAlign::percent(-12.5f));
  EXPECT_EQ(apply("vertical-align", keyword("percentage")).vertical_align.kind, css::VerticalAlign::Kind::Baseline);
  // The border style enum is shared with outlines, but hidden is not an outline style, so it is
  // stored as none.
  EXPECT_EQ(apply("outline-style", keyword("hidden")).outline_style, css::BorderStyle::None);
  // 2 × 10 = 20, using the font size passed by the lambda above.
  EXPECT_EQ(apply("outline-width", declared("2em")).outline_width, 20);
  EXPECT_EQ(apply("outline-width", keyword("thick")).outline_width, 0);
  // A shape without a fill word is filled, and a fill word without a shape, as in the next check,
  // takes the bullet U+2022.
  EXPECT_EQ(apply("text-emphasis-style", keyword("dot")).text_emphasis_style,
            (css::TextEmphasisStyle{css::TextEmphasisFill::Filled, U'.'}));
  EXPECT_EQ(apply("text-emphasis-style", keyword("open")).text_emphasis_style,
            (css::TextEmphasisStyle{css::TextEmphasisFill::Open, U'\u2022'}));
  // The enumerator has a longer name than its CSS word. Only color selects it, and color-blend,
  // the form its own name suggests, is treated as unknown and gives normal.
  EXPECT_EQ(apply("mix-blend-mode", keyword("color")).mix_blend_mode, css::BlendMode::ColorBlend);
  EXPECT_EQ(apply("mix-blend-mode", keyword("color-blend")).mix_blend_mode, css::BlendMode::Normal);
  EXPECT_EQ(apply("color-scheme", keyword("light dark")).color_scheme, css::ColorScheme::LightDark);
  EXPECT_EQ(apply("image-rendering", keyword("-webkit-optimize-contrast")).image_rendering,
            css::ImageRendering::CrispEdges);
  // The type is shared with overflow, and contain is stored as hidden on both axes. Code reading
  // this field has to know that hidden stands for contain here.
  EXPECT_EQ(apply("overscroll-behavior", keyword("contain")).overscroll_behavior,
            (css::Overflow2D{css::OverflowKind::Hidden, css::OverflowKind::Hidden}));
  EXPECT_EQ(apply("column-count", keyword("3")).column_count, 3u);
  EXPECT_EQ(apply("perspective", declared("0")).perspective, 0.0f);
  EXPECT_EQ(apply("-webkit-tap-highlight-color", PropertyValue{css::Color::transparent()}).webkit_tap_highlight_color,
            css::Color::transparent());
  EXPECT_EQ(apply("caret-color", PropertyValue{css::Color::rgba(1, 2, 3)}).caret_color,
            css::CaretColor::of(css::Color::rgba(1, 2, 3)));
  EXPECT_EQ(apply("-webkit-font-smoothing", keyword("grayscale")).webkit_font_smoothing, css::FontSmoothing::Auto);
  // The list is split at the commas and trimmed, and an empty entry between two commas is kept, so
  // positions match the text.
  EXPECT_EQ(apply("will-change", keyword("transform, , opacity")).will_change.properties,
            (std::vector<std::string>{"transform", "", "opacity"}));
  EXPECT_EQ(apply("content", keyword("none")).content.kind, css::ContentValue::Kind::None);
}

TEST(ApplyDeclaration, ClipPathKeepsOnlyInsets) {
  ComputedStyle style;
  // Two values follow the usual order for sides: the first goes to top and bottom, the second to
  // right and left. The part after round does not prevent the insets from being read.
  apply_declaration(style, "clip-path", keyword("inset(10px 20% round 4px)"), nullptr, 16, kViewport);
  ASSERT_TRUE(style.clip_path);
  EXPECT_EQ(style.clip_path->kind, css::ClipPath::Kind::Inset);
  EXPECT_EQ(style.clip_path->inset.top, css::LengthPercentage::px(10));
  EXPECT_EQ(style.clip_path->inset.right, css::LengthPercentage::percent(20));
  EXPECT_EQ(style.clip_path->inset.bottom, css::LengthPercentage::px(10));
  EXPECT_EQ(style.clip_path->inset.left, css::LengthPercentage::percent(20));
  apply_declaration(style, "clip-path", PropertyValue::Number{1}, nullptr, 16, kViewport);
  EXPECT_TRUE(style.clip_path);  // other kinds of value leave it
  // A shape that is not an inset removes the earlier path, whereas the number above left it alone.
  apply_declaration(style, "clip-path", keyword("circle(50%)"), nullptr, 16, kViewport);
  EXPECT_FALSE(style.clip_path);
  // Puts a path back first, because otherwise the failing inset could not be seen to clear
  // anything.
  style.clip_path = css::ClipPath{};
  apply_declaration(style, "clip-path", keyword("inset(red)"), nullptr, 16, kViewport);
  EXPECT_FALSE(style.clip_path);
}

// Every applier name is a registry name and has exactly one applier: no family shadows another's entry.
TEST(ApplierTable, EveryNameHasOneApplierAndTheRegistryListsIt) {
  // The names are looked up in three places, the list of the families, the registry and the lookup
  // table, and all of them have to give the same function.
  const PropertyRegistry& registry = shared_property_registry();
  const std::vector<NamedApplier> appliers = family_appliers();
  std::set<std::string_view> names;
  for (const NamedApplier& applier : appliers) {
    // Inserting into the set reports false for a name already there, which would mean that two
    // families claim the same property.
    EXPECT_TRUE(names.insert(applier.name).second) << "two appliers for " << applier.name;
    const PropertyEntry* entry = registry.find(applier.name);
    // Stops the test when the name is missing, as the next check reads through the pointer.
    ASSERT_NE(entry, nullptr) << applier.name;
    EXPECT_EQ(entry->apply, applier.apply) << applier.name;
    EXPECT_EQ(property_appliers().find(applier.name), applier.apply) << applier.name;
  }
  std::size_t with_applier = 0;
  // Checks the other direction. The loop proved that the list is contained in the registry; equal
  // counts prove that the registry has no applier beyond the list.
  for (const auto& [name, entry] : registry.properties) with_applier += entry.apply != nullptr ? 1 : 0;
  EXPECT_EQ(with_applier, appliers.size());
  EXPECT_EQ(property_appliers().size(), appliers.size());
  // A fixed total, so adding or removing a property applier has to be matched by a change here.
  EXPECT_EQ(appliers.size(), 353u);
  // Lookup is by exact name: a capital letter, a trailing space, an empty name and a custom
  // property all find nothing. The shorthands margin and grid-area have no applier of their own
  // either.
  for (const std::string_view absent : {"foo-bar", "Width", "width ", "", "--x", "grid-area", "margin"}) {
    EXPECT_EQ(property_appliers().find(absent), nullptr) << absent;
  }
}

// The flow-relative margins, paddings and insets set the physical sides (left to right, top to bottom) and
// leave the fields of their own alone; border-spacing reads px lengths only.
TEST(ApplierTable, FlowRelativeSidesWriteThePhysicalOnes) {
  const PropertyValue four{css::Length::px(4)};
  using LPA = css::LengthPercentageAuto;
  using LP = css::LengthPercentage;
  // The sides sit in different structs and have different types, so each case brings its own test
  // function instead of a pointer to a field.
  const struct {
    std::string_view name;
    std::function<bool(const ComputedStyle&)> physical_set;
  } cases[] = {
      {"margin-inline-start", [](const ComputedStyle& s) { return s.margin.left == LPA::px(4); }},
      {"margin-block-end", [](const ComputedStyle& s) { return s.margin.bottom == LPA::px(4); }},
      {"padding-inline-end", [](const ComputedStyle& s) { return s.padding.right == LP::px(4); }},
      {"padding-block-start", [](const ComputedStyle& s) { return s.padding.top == LP::px(4); }},
      {"inset-inline-start", [](const ComputedStyle& s) { return s.left == LPA::px(4); }},
      {"inset-block-end", [](const ComputedStyle& s) { return s.bottom == LPA::px(4); }},
  };
  for (const auto& c : cases) {
    ComputedStyle style;
    apply_declaration(style, c.name, four, nullptr, 16, kViewport);
    EXPECT_TRUE(c.physical_set(style)) << c.name;
    // All six flow-relative fields are compared in each case, so an applier that also wrote a
    // field belonging to another case would be noticed too.
    EXPECT_EQ(style.margin_inline_start, ComputedStyle{}.margin_inline_start) << c.name;
    EXPECT_EQ(style.margin_block_end, ComputedStyle{}.margin_block_end) << c.name;
    EXPECT_EQ(style.padding_inline_end, ComputedStyle{}.padding_inline_end) << c.name;
    EXPECT_EQ(style.padding_block_start, ComputedStyle{}.padding_block_start) << c.name;
    EXPECT_EQ(style.inset_inline_start, ComputedStyle{}.inset_inline_start) << c.name;
    EXPECT_EQ(style.inset_block_end, ComputedStyle{}.inset_block_end) << c.name;
  }
  ComputedStyle spaced;
  apply_declaration(spaced, "border-spacing", keyword("2px 4px"), nullptr, 16, kViewport);
  EXPECT_EQ(spaced.border_spacing, (std::array<float, 2>{2, 4}));
  // An unreadable unit leaves the pair set just before, so the result is 2 and 4 again, not zeros.
  apply_declaration(spaced, "border-spacing", keyword("1in"), nullptr, 16, kViewport);
  EXPECT_EQ(spaced.border_spacing, (std::array<float, 2>{2, 4}));
}

TEST(ApplierTable, FlowRelativeSizesWriteThePhysicalOnesAsWell) {
  using LPA = css::LengthPercentageAuto;
  const PropertyValue size{css::Length::px(40)};
  const struct {
    std::string_view name;
    // The last two pointers name the physical field for horizontal and for vertical writing. For
    // inline-size they are width and height, and for block-size they are swapped.
    std::optional<LPA> ComputedStyle::*logical;
    std::optional<LPA> ComputedStyle::*horizontal;
    std::optional<LPA> ComputedStyle::*vertical;
  } cases[] = {
      {"inline-size", &ComputedStyle::inline_size, &ComputedStyle::width, &ComputedStyle::height},
      {"block-size", &ComputedStyle::block_size, &ComputedStyle::height, &ComputedStyle::width},
      {"min-inline-size", &ComputedStyle::min_inline_size, &ComputedStyle::min_width, &ComputedStyle::min_height},
      {"max-inline-size", &ComputedStyle::max_inline_size, &ComputedStyle::max_width, &ComputedStyle::max_height},
      {"min-block-size", &ComputedStyle::min_block_size, &ComputedStyle::min_height, &ComputedStyle::min_width},
      {"max-block-size", &ComputedStyle::max_block_size, &ComputedStyle::max_height, &ComputedStyle::max_width},
  };
  for (const auto& c : cases) {
    ComputedStyle style;
    apply_declaration(style, c.name, size, nullptr, 16, kViewport);
    // With the default writing mode the value lands in two fields, the flow-relative one and its
    // horizontal counterpart, and the field for vertical writing stays absent.
    EXPECT_EQ(style.*c.logical, LPA::px(40)) << c.name;
    EXPECT_EQ(style.*c.horizontal, LPA::px(40)) << c.name;
    EXPECT_EQ(style.*c.vertical, std::nullopt) << c.name;
    // "auto" makes both absent; a value it cannot read changes neither.
    apply_declaration(style, c.name, keyword("bogus"), nullptr, 16, kViewport);
    EXPECT_EQ(style.*c.horizontal, LPA::px(40)) << c.name;
    apply_declaration(style, c.name, keyword("auto"), nullptr, 16, kViewport);
    EXPECT_EQ(style.*c.horizontal, std::nullopt) << c.name;
    EXPECT_EQ(style.*c.logical, std::nullopt) << c.name;

    ComputedStyle vertical;
    // The writing mode has to be on the style before the size is applied, because the applier
    // picks the physical field at that moment. Here an inline-size of 40 becomes a height of 40
    // and leaves the width absent.
    vertical.writing_mode = css::WritingMode::VerticalRl;
    apply_declaration(vertical, c.name, size, nullptr, 16, kViewport);
    EXPECT_EQ(vertical.*c.vertical, LPA::px(40)) << c.name;
    EXPECT_EQ(vertical.*c.horizontal, std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace morva::web
