// The user-agent defaults: the display, margin and padding tables by tag name, and the per-tag defaults as the
// cascade applies them to an element's style.
#include <gtest/gtest.h>

#include <string>

#include "morva-css/ua_defaults.h"
#include "morva-web/style/cascade/ua_defaults.h"

namespace morva::web {
namespace {

using css::Color;
using css::ComputedStyle;
using css::Display;
using css::Length;
using css::LengthPercentage;
using css::LengthPercentageAuto;
using css::LengthUnit;
using css::Sides;

// Em values stay unresolved here, so a row such as h1's 0.67em is compared in em and holds at any
// font size.
LengthPercentageAuto em(float v) { return LengthPercentageAuto::from_length(Length::of(LengthUnit::Em, v)); }
LengthPercentageAuto px(float v) { return LengthPercentageAuto::px(v); }
// Rows built from this also pin which zero the table holds: a side returning px(0) would not
// compare equal to it.
const LengthPercentageAuto kZero = LengthPercentageAuto::zero();

// Runs the per-tag defaults on a fresh style and returns the result, so whatever a tag leaves
// alone still has its initial value. The base size goes both into the style and into the call. The
// two have to agree, since a tag without a size rule keeps the style's own size while a heading
// scales the base. Null attributes stand for an element without any.
ComputedStyle defaults_of(std::string_view tag_name, float base_font_size = 16.0f,
                          const AttributeMap* attributes = nullptr) {
  ComputedStyle style;
  style.font.size = base_font_size;  // as inheritance leaves it
  apply_ua_element_defaults(style, ElementTag::from_name(tag_name), base_font_size, attributes);
  return style;
}

// Asks the table by plain name, with no style and no ElementTag involved, so a failure here points
// at the table and not at the cascade step tested further down.
TEST(UaDefaultsTest, DisplayByTagName) {
  const struct {
    std::string_view tag;
    Display display;
  } cases[] = {
      {"div", Display::Block},          {"span", Display::Inline},       {"img", Display::Inline},
      {"svg", Display::Inline},         {"input", Display::InlineBlock}, {"video", Display::InlineBlock},
      {"button", Display::InlineFlex},  {"table", Display::Table},       {"tr", Display::TableRow},
      {"td", Display::TableCell},       {"th", Display::TableCell},      {"thead", Display::TableHeaderGroup},
      {"tbody", Display::TableRowGroup}, {"tfoot", Display::TableFooterGroup},
      {"caption", Display::TableCaption}, {"col", Display::TableColumn}, {"colgroup", Display::TableColumnGroup},
      {"li", Display::ListItem},        {"script", Display::None},       {"head", Display::None},
      {"noscript", Display::None},      {"template", Display::None},
      // Known tags and names the tables leave out fall back to block.
      {"ins", Display::Block},          {"option", Display::Block},      {"picture", Display::Block},
      {"my-widget", Display::Block},    {"circle", Display::Block},
      // Names compare byte for byte.
      {"SPAN", Display::Block},
  };
  // The tag is streamed into the message because the rows share this one line, and a failed EXPECT
  // does not stop the loop: one run reports each row that is wrong.
  for (const auto& c : cases) EXPECT_EQ(css::ua_default_display(c.tag), c.display) << c.tag;
}

// Sides are written top, right, bottom, left, so dd's fourth value of 40px indents its left edge,
// while figure has 1em above and below and 40px at both sides.
TEST(UaDefaultsTest, MarginsByTagName) {
  const struct {
    std::string_view tag;
    Sides<LengthPercentageAuto> margin;
  } cases[] = {
      {"body", Sides<LengthPercentageAuto>::all(px(8))},
      {"h1", {em(0.67f), kZero, em(0.67f), kZero}},
      {"h6", {em(2.33f), kZero, em(2.33f), kZero}},
      {"p", {em(1), kZero, em(1), kZero}},
      {"menu", {em(1), kZero, em(1), kZero}},
      {"figure", {em(1), px(40), em(1), px(40)}},
      {"dd", {kZero, kZero, kZero, px(40)}},
      {"fieldset", {kZero, px(2), kZero, px(2)}},
      {"hr", {px(8), kZero, px(8), kZero}},
      {"span", Sides<LengthPercentageAuto>::all(kZero)},
      {"my-widget", Sides<LengthPercentageAuto>::all(kZero)},
  };
  for (const auto& c : cases) EXPECT_EQ(css::ua_default_margin(c.tag), c.margin) << c.tag;
  // The zero of the margin table is the unitless zero the presentational hints test for, not 0px.
  EXPECT_NE(css::ua_default_margin("div").top, px(0));
}

TEST(UaDefaultsTest, PaddingsByTagName) {
  using L = LengthPercentage;
  // The zero of the padding table is 0px, unlike the unitless zero of the margins.
  const L zero = L::px(0);
  // Shared by the left and right of fieldset, whose top (0.35em) and bottom (0.625em) differ from
  // each other.
  const L e = L::from_length(Length::of(LengthUnit::Em, 0.75f));
  EXPECT_EQ(css::ua_default_padding("ul"), (Sides<L>{zero, zero, zero, L::px(40)}));
  EXPECT_EQ(css::ua_default_padding("fieldset"),
            (Sides<L>{L::from_length(Length::of(LengthUnit::Em, 0.35f)), e,
                      L::from_length(Length::of(LengthUnit::Em, 0.625f)), e}));
  EXPECT_EQ(css::ua_default_padding("select"), (Sides<L>{L::px(2), L::px(6), L::px(2), L::px(6)}));
  EXPECT_EQ(css::ua_default_padding("button"), (Sides<L>{L::px(4), L::px(12), L::px(4), L::px(12)}));
  // A name the table does not list gets zero on all sides, not an absent value.
  EXPECT_EQ(css::ua_default_padding("x-y"), Sides<L>::all(zero));
}

TEST(UaDefaultsTest, HeadingsScaleTheBaseFontSize) {
  const struct {
    std::string_view tag;
    float scale;
  } cases[] = {{"h1", 2.0f}, {"h2", 1.5f}, {"h3", 1.17f}, {"h4", 1.0f}, {"h5", 0.83f}, {"h6", 0.67f}};
  for (const auto& c : cases) {
    // With a base of 10, h1 gives 20, h3 gives 11.7 and h4 stays at 10. The size comparison allows
    // for float rounding, as factors like 1.17 and 0.83 have no exact binary form.
    const ComputedStyle style = defaults_of(c.tag, 10.0f);
    EXPECT_FLOAT_EQ(style.font.size, 10.0f * c.scale) << c.tag;
    EXPECT_EQ(style.font.weight.value, 700.0f) << c.tag;
    EXPECT_EQ(style.display, Display::Block);
  }
  // An h1 inside an h1: the base is the outer one's already doubled size.
  const ComputedStyle outer = defaults_of("h1", 16.0f);
  // 16 doubles to 32 and 32 to 64, both exact in float, so plain equality works. The second call
  // must get 32 as its base; with 16 it would give 32 again.
  EXPECT_EQ(defaults_of("h1", outer.font.size).font.size, 64.0f);
}

TEST(UaDefaultsTest, TextLevelDefaults) {
  EXPECT_EQ(defaults_of("strong").font.weight.value, 700.0f);
  EXPECT_EQ(defaults_of("address").font.style, css::FontStyle::Italic);
  EXPECT_EQ(defaults_of("dfn").font.style, css::FontStyle::Italic);
  EXPECT_EQ(defaults_of("ins").text.decoration, css::TextDecorationLine::Underline);
  EXPECT_EQ(defaults_of("s").text.decoration, css::TextDecorationLine::LineThrough);

  const ComputedStyle pre = defaults_of("pre", 16.0f);
  EXPECT_EQ(pre.font.size, 13.0f);
  EXPECT_EQ(pre.font.family, std::string("Consolas, Menlo, DejaVu Sans Mono, monospace"));
  EXPECT_EQ(pre.text.white_space, css::WhiteSpace::Pre);
  // code does not preserve white space as pre does, so its runs of spaces still collapse.
  EXPECT_EQ(defaults_of("code").text.white_space, css::WhiteSpace::Normal);

  // A base of 20 gives 16.25, the same 0.8125 of the base that 13 is of 16 for pre above.
  const ComputedStyle sup = defaults_of("sup", 20.0f);
  EXPECT_EQ(sup.font.size, 16.25f);
  EXPECT_EQ(sup.vertical_align.kind, css::VerticalAlign::Kind::Super);
  EXPECT_EQ(defaults_of("sub").vertical_align.kind, css::VerticalAlign::Kind::Sub);

  // kbd and samp keep the inherited family and size.
  ComputedStyle kbd;
  // The family has to differ from the initial one: on a style fresh from defaults_of, a kept
  // family and one reset to its initial value would look alike.
  kbd.font.family = "Inter";
  kbd.font.size = 18.0f;
  apply_ua_element_defaults(kbd, ElementTag::from_name("kbd"), 18.0f, nullptr);
  EXPECT_EQ(kbd.font.family, std::string("Inter"));
  EXPECT_EQ(kbd.font.size, 18.0f);
}

TEST(UaDefaultsTest, TextNodesStyledAsSpanKeepTheInheritedSize) {
  ComputedStyle text;
  text.font.size = 24.0f;
  // Display and margin start at values a span does not have, so the checks below show that they
  // are overwritten and not merely initial. The size of 24 stays, as a span brings no size of its
  // own.
  text.display = Display::Block;
  text.margin.left = px(5);
  apply_ua_element_defaults(text, TagKind::Span, 24.0f, nullptr);
  EXPECT_EQ(text.display, Display::Inline);
  EXPECT_EQ(text.margin, Sides<LengthPercentageAuto>::all(kZero));
  EXPECT_EQ(text.font.size, 24.0f);
}

TEST(UaDefaultsTest, LinksNeedAnHref) {
  const ComputedStyle bare = defaults_of("a");
  EXPECT_EQ(bare.color, Color::black());
  EXPECT_EQ(bare.text.decoration, css::TextDecorationLine::None);

  // A named anchor does have an attribute map, but without href in it the colour stays black, just
  // as with no map at all.
  const AttributeMap without_href{{"name", "top"}};
  EXPECT_EQ(defaults_of("a", 16.0f, &without_href).color, Color::black());

  // An empty value is enough: the link look depends on href being present, not on where it leads.
  const AttributeMap with_href{{"href", ""}};
  const ComputedStyle link = defaults_of("a", 16.0f, &with_href);
  EXPECT_EQ(link.color, Color::rgba(0, 0, 238));
  EXPECT_EQ(link.text.decoration, css::TextDecorationLine::Underline);
}

TEST(UaDefaultsTest, TablesListsAndRules) {
  const ComputedStyle th = defaults_of("th");
  EXPECT_EQ(th.font.weight.value, 700.0f);
  EXPECT_EQ(th.text.align, css::TextAlign::Center);
  EXPECT_EQ(th.vertical_align.kind, css::VerticalAlign::Kind::Middle);
  EXPECT_EQ(defaults_of("td").vertical_align.kind, css::VerticalAlign::Kind::Middle);
  // td shares the middle alignment of th but not its weight, so the two cannot be merged into one
  // rule.
  EXPECT_EQ(defaults_of("td").font.weight.value, 400.0f);
  EXPECT_EQ(defaults_of("caption").text.align, css::TextAlign::Center);

  ComputedStyle ol;
  // Starting from a value other than Decimal makes the check fail if ol merely keeps what it
  // inherited.
  ol.list_style_type = css::ListStyleType::Square;  // inherited
  apply_ua_element_defaults(ol, TagKind::Ol, 16.0f, nullptr);
  EXPECT_EQ(ol.list_style_type, css::ListStyleType::Decimal);
  EXPECT_EQ(defaults_of("menu").list_style_type, css::ListStyleType::Disc);

  const ComputedStyle hr = defaults_of("hr");
  // The rule is drawn by a 1px top border on a box of zero height; a bottom border as well would
  // make the line twice as thick.
  EXPECT_EQ(hr.border.top, (css::Border{1.0f, css::BorderStyle::Solid, Color::rgba(128, 128, 128)}));
  EXPECT_EQ(hr.border.bottom, css::Border{});
  EXPECT_EQ(hr.height, px(0));

  // A table's border sides only change colour.
  const ComputedStyle table = defaults_of("table");
  // With width 0 and style None nothing is drawn. The grey matters once a width and a style are
  // set without a colour.
  EXPECT_EQ(table.border.left, (css::Border{0.0f, css::BorderStyle::None, Color::rgba(128, 128, 128)}));

  const ComputedStyle fieldset = defaults_of("fieldset");
  EXPECT_EQ(fieldset.border.right, (css::Border{2.0f, css::BorderStyle::Groove, Color::black()}));
}

TEST(UaDefaultsTest, FormControls) {
  const Color grey = Color::rgba(118, 118, 118);
  const ComputedStyle button = defaults_of("button");
  // This value comes through the cascade step and has to match what the display table gives for
  // the bare name.
  EXPECT_EQ(button.display, Display::InlineFlex);
  EXPECT_EQ(button.box_sizing, css::BoxSizing::BorderBox);
  EXPECT_EQ(button.background_color, Color::rgba(239, 239, 239));
  EXPECT_EQ(button.text.align, css::TextAlign::Center);
  EXPECT_EQ(button.align_items, css::AlignItems::Center);
  EXPECT_EQ(button.justify_content, css::JustifyContent::Center);
  EXPECT_EQ(button.border.bottom, (css::Border{1.0f, css::BorderStyle::Solid, grey}));

  const ComputedStyle input = defaults_of("input");
  EXPECT_EQ(input.border.top, (css::Border{2.0f, css::BorderStyle::Solid, grey}));
  EXPECT_EQ(input.overflow, (css::Overflow2D{css::OverflowKind::Clip, css::OverflowKind::Clip}));

  const ComputedStyle textarea = defaults_of("textarea");
  EXPECT_EQ(textarea.overflow, (css::Overflow2D{css::OverflowKind::Auto, css::OverflowKind::Auto}));
  EXPECT_EQ(textarea.text.white_space, css::WhiteSpace::PreWrap);

  EXPECT_EQ(defaults_of("iframe").overflow, (css::Overflow2D{css::OverflowKind::Clip, css::OverflowKind::Clip}));
  // div is the counterexample: its overflow stays at the initial value, so the clipping above
  // belongs to the iframe and is not a general default.
  EXPECT_EQ(defaults_of("div").overflow, css::Overflow2D{});
}

}  // namespace
}  // namespace morva::web
