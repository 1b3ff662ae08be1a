// Presentational hints over styles as the user-agent defaults (and, where a case says so, an author) left them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "morva-web/dom/attribute_ingestion.h"
#include "morva-web/dom/attribute_map.h"
#include "morva-web/style/cascade/presentational_hints.h"
#include "morva-web/style/cascade/ua_defaults.h"

namespace morva::web {
namespace {

using css::Color;
using css::ComputedStyle;
using css::LengthPercentageAuto;

// The style of a `tag` element with the given attributes (ingested as the document builder does), the author's
// declarations simulated by `author`, after the hints. `parent` names the parent element's tag.
ComputedStyle hinted(std::string_view tag_name, std::initializer_list<AttributeMap::Entry> attributes,
                     const std::function<void(ComputedStyle&)>& author = {},
                     std::optional<std::string_view> parent = std::nullopt) {
  // Defaults, author and hints run in this order because a hint looks at the style it finds to
  // decide whether it may write. Running the hints earlier would let the author callback overwrite
  // them, and no conflict between the two could be seen.
  const ElementTag tag = ElementTag::from_name(tag_name);
  const AttributeMap map(attributes);
  ComputedStyle style;
  apply_ua_element_defaults(style, tag, 16.0f, &map);
  // The default callback is empty, and calling an empty std::function throws.
  if (author) author(style);
  const ElementData data = element_data_from_attributes(tag, map);
  const std::optional<ElementTag> parent_tag =
      parent ? std::optional<ElementTag>(ElementTag::from_name(*parent)) : std::nullopt;
  // The pointer refers to the local optional, which lives until the call returns. Null stands for
  // an element without a parent.
  apply_presentational_hints(tag, data, parent_tag ? &*parent_tag : nullptr, style);
  return style;
}

TEST(PresentationalHintsTest, AlignBgcolorValignAndCellspacing) {
  // align matches exactly and overrides an authored alignment.
  auto author_left = [](ComputedStyle& s) { s.text.align = css::TextAlign::Left; };
  EXPECT_EQ(hinted("p", {{"align", "center"}}, author_left).text.align, css::TextAlign::Center);
  // The value is not folded, so the authored left alignment stays. The leading space in the next
  // case has the same effect, and there the initial alignment remains.
  EXPECT_EQ(hinted("p", {{"align", "CENTER"}}, author_left).text.align, css::TextAlign::Left);
  EXPECT_EQ(hinted("div", {{"align", " right"}}).text.align, css::TextAlign::Start);
  EXPECT_EQ(hinted("div", {{"align", "justify"}}).text.align, css::TextAlign::Justify);

  EXPECT_EQ(hinted("td", {{"bgcolor", "#ff0000"}}).background_color, Color::rgba(255, 0, 0));
  // A colour that cannot be parsed leaves the background as it was.
  EXPECT_EQ(hinted("td", {{"bgcolor", "not a colour"}}).background_color, Color::transparent());

  EXPECT_EQ(hinted("td", {{"valign", "top"}}).vertical_align.kind, css::VerticalAlign::Kind::Top);
  // An unknown valign keeps the cell's default middle alignment.
  EXPECT_EQ(hinted("td", {{"valign", "Top"}}).vertical_align.kind, css::VerticalAlign::Kind::Middle);

  // One number sets both the horizontal and the vertical spacing. On a cell the attribute has no
  // effect.
  EXPECT_EQ(hinted("table", {{"cellspacing", "4"}}).border_spacing, (css::TwoFloats{4.0f, 4.0f}));
  EXPECT_EQ(hinted("td", {{"cellspacing", "4"}}).border_spacing, (css::TwoFloats{0.0f, 0.0f}));
}

TEST(PresentationalHintsTest, TableAndCellWidths) {
  // An empty expected value means that the hint leaves the width unset. The percentage form
  // accepts spaces around the number, unlike the pixel form.
  const struct {
    std::string_view tag;
    std::string_view width;
    std::optional<LengthPercentageAuto> expected;
  } cases[] = {
      {"td", "50%", LengthPercentageAuto::percent(50)},
      {"th", " 25 %", LengthPercentageAuto::percent(25)},
      {"table", "50", LengthPercentageAuto::px(50)},
      {"td", "wide", std::nullopt},
      {"td", " 50", std::nullopt},  // the px form is not trimmed
      {"div", "50", std::nullopt},  // only tables and cells
  };
  for (const auto& c : cases) {
    // The tag and the raw attribute are printed on failure, since all cases share this one check.
    EXPECT_EQ(hinted(c.tag, {{"width", std::string(c.width)}}).width, c.expected) << c.tag << " " << c.width;
  }
  // An authored width wins; an authored auto does not.
  EXPECT_EQ(hinted("td", {{"width", "50"}}, [](ComputedStyle& s) { s.width = LengthPercentageAuto::px(10); }).width,
            LengthPercentageAuto::px(10));
  // For this hint an authored auto counts like a width that was not set, so the attribute replaces
  // it.
  EXPECT_EQ(
      hinted("td", {{"width", "50"}}, [](ComputedStyle& s) { s.width = LengthPercentageAuto::automatic(); }).width,
      LengthPercentageAuto::px(50));
}

TEST(PresentationalHintsTest, ReplacedElementSizes) {
  // The two attributes give a ratio of 200 / 100 = 2. Only the width is then written, and the
  // height is left to follow from the ratio if the width later shrinks.
  const ComputedStyle img = hinted("img", {{"width", "200"}, {"height", "100"}});
  EXPECT_EQ(img.width, LengthPercentageAuto::px(200));
  EXPECT_EQ(img.aspect_ratio, 2.0f);
  EXPECT_EQ(img.height, std::nullopt);
  EXPECT_EQ(img.object_fit, css::ObjectFit::Contain);

  // A height of 0 cannot give a ratio, because 200 / 0 is not finite. With no ratio to work from,
  // the height attribute is written itself.
  const ComputedStyle flat = hinted("img", {{"width", "200"}, {"height", "0"}});
  EXPECT_EQ(flat.width, LengthPercentageAuto::px(200));
  EXPECT_EQ(flat.aspect_ratio, std::nullopt);
  EXPECT_EQ(flat.height, LengthPercentageAuto::px(0));

  // svg takes both sizes even with a known ratio, and keeps its object-fit.
  const ComputedStyle svg = hinted("svg", {{"width", "30"}, {"height", "10"}});
  EXPECT_EQ(svg.aspect_ratio, 3.0f);
  EXPECT_EQ(svg.width, LengthPercentageAuto::px(30));
  EXPECT_EQ(svg.height, LengthPercentageAuto::px(10));
  EXPECT_EQ(svg.object_fit, css::ObjectFit::Fill);

  // An authored ratio is kept and, being known, keeps the height attribute out.
  const ComputedStyle authored =
      hinted("video", {{"width", "40"}, {"height", "10"}}, [](ComputedStyle& s) { s.aspect_ratio = 1.5f; });
  // The attributes alone would give 40 / 10 = 4.
  EXPECT_EQ(authored.aspect_ratio, 1.5f);
  EXPECT_EQ(authored.width, LengthPercentageAuto::px(40));
  EXPECT_EQ(authored.height, std::nullopt);

  // The intrinsic ratio comes before the attributes'.
  ElementData data;
  // The element data is filled in directly, so the intrinsic size can disagree with the
  // attributes: 300 / 100 = 3 against 50 / 50 = 1. A ratio of 3 in the result shows which source
  // was used.
  data.intrinsic = IntrinsicSize{.width = 300, .height = 100, .aspect_ratio = 3.0f};
  data.attr_width = 50;
  data.attr_height = 50;
  ComputedStyle canvas;
  apply_presentational_hints(TagKind::Canvas, data, nullptr, canvas);
  EXPECT_EQ(canvas.aspect_ratio, 3.0f);
  EXPECT_EQ(canvas.height, std::nullopt);

  // iframe (kind 5) takes no size hints.
  EXPECT_EQ(hinted("iframe", {{"width", "200"}, {"height", "100"}}).width, std::nullopt);
}

TEST(PresentationalHintsTest, SvgPaintsYieldToAuthoredValues) {
  // The keyword becomes a transparent colour, so fill needs no separate state for it. Case and
  // surrounding spaces are ignored, unlike for align above.
  EXPECT_EQ(hinted("circle", {{"fill", "none"}}).fill, Color::transparent());
  EXPECT_EQ(hinted("circle", {{"fill", " NONE "}}).fill, Color::transparent());
  EXPECT_EQ(hinted("rect", {{"fill", "red"}}).fill, Color::rgba(255, 0, 0));
  EXPECT_EQ(hinted("circle", {{"fill", "red"}}, [](ComputedStyle& s) { s.fill = Color::rgba(0, 0, 255); }).fill,
            Color::rgba(0, 0, 255));
  EXPECT_EQ(hinted("path", {{"stroke", "green"}}).stroke, Color::rgba(0, 128, 0));
  EXPECT_EQ(hinted("path", {{"stroke", "green"}}, [](ComputedStyle& s) { s.stroke = Color::black(); }).stroke,
            Color::black());
  // Not an SVG shape: nothing.
  EXPECT_EQ(hinted("div", {{"fill", "red"}}).fill, Color::black());

  const struct {
    std::string_view text;
    // Numbers without a unit are pixels, and spaces around them are accepted. One em is 16 here,
    // from the font size given to the defaults, and one inch is 96. A word or an infinite number
    // leaves the width at 1.
    float expected;
  } widths[] = {{"3px", 3.0f}, {" 2.5 ", 2.5f}, {"1em", 16.0f}, {"1in", 96.0f}, {"thick", 1.0f}, {"inf", 1.0f}};
  for (const auto& w : widths) {
    EXPECT_EQ(hinted("line", {{"stroke-width", std::string(w.text)}}).stroke_width, w.expected) << w.text;
  }
  EXPECT_EQ(hinted("line", {{"stroke-width", "4"}}, [](ComputedStyle& s) { s.stroke_width = 2.0f; }).stroke_width,
            2.0f);
}

TEST(PresentationalHintsTest, Inputs) {
  // The border and padding set here are removed again: for a checkbox the hint overrides the
  // author on both, while the margin is filled in because the author left it alone.
  const ComputedStyle checkbox = hinted("input", {{"type", "checkbox"}}, [](ComputedStyle& s) {
    s.border.top.width = 5.0f;
    s.padding.left = css::LengthPercentage::px(9);
  });
  EXPECT_EQ(checkbox.margin, (css::Sides<LengthPercentageAuto>{LengthPercentageAuto::px(3), LengthPercentageAuto::px(3),
                                                               LengthPercentageAuto::px(3), LengthPercentageAuto::px(4)}));
  EXPECT_EQ(checkbox.border.top.width, 0.0f);
  EXPECT_EQ(checkbox.border.left.style, css::BorderStyle::None);
  EXPECT_EQ(checkbox.padding.left, css::LengthPercentage::zero());

  // An authored margin stays.
  const ComputedStyle radio =
      hinted("input", {{"type", "radio"}}, [](ComputedStyle& s) { s.margin.top = LengthPercentageAuto::px(1); });
  EXPECT_EQ(radio.margin.top, LengthPercentageAuto::px(1));
  // A single authored side is enough to hold back the hint on the others, so the left margin stays
  // at zero.
  EXPECT_EQ(radio.margin.left, LengthPercentageAuto::zero());

  const ComputedStyle submit = hinted("input", {{"type", "Submit"}});
  EXPECT_EQ(submit.background_color, Color::rgba(239, 239, 239));
  EXPECT_EQ(submit.text.align, css::TextAlign::Center);
  // The button background is written only where the author has not chosen one.
  EXPECT_EQ(hinted("input", {{"type", "reset"}}, [](ComputedStyle& s) { s.background_color = Color::rgba(1, 2, 3); })
                .background_color,
            Color::rgba(1, 2, 3));
  EXPECT_EQ(hinted("input", {{"type", "text"}}).background_color, Color::transparent());

  EXPECT_EQ(hinted("input", {{"type", "hidden"}}).display, css::Display::None);

  // Types as written into the element data: button types are trimmed and folded, the hidden test is exact.
  auto with_type = [](std::string type) {
    // This path skips element_data_from_attributes, so the hints receive the type with its spaces
    // and capitals exactly as given.
    ElementData data;
    data.input_type = std::move(type);
    ComputedStyle style;
    // The defaults have to come first: inline-block is what the style shows when the hidden test
    // does not match.
    apply_ua_element_defaults(style, TagKind::Input, 16.0f, nullptr);
    apply_presentational_hints(TagKind::Input, data, nullptr, style);
    return style;
  };
  EXPECT_EQ(with_type(" Submit ").background_color, Color::rgba(239, 239, 239));
  EXPECT_EQ(with_type("Hidden").display, css::Display::InlineBlock);
}

TEST(PresentationalHintsTest, CenterElement) {
  const ComputedStyle center = hinted("center", {});
  EXPECT_EQ(center.display, css::Display::Block);
  EXPECT_EQ(center.text.align, css::TextAlign::Center);

  // Centring a block child is done on the child, through auto margins on both sides. That is why
  // the hint needs the parent's tag and not just the element's own.
  const ComputedStyle div = hinted("div", {}, {}, "center");
  EXPECT_EQ(div.margin.left, LengthPercentageAuto::automatic());
  EXPECT_EQ(div.margin.right, LengthPercentageAuto::automatic());
  EXPECT_EQ(hinted("table", {}, {}, "center").margin.left, LengthPercentageAuto::automatic());
  EXPECT_EQ(hinted("span", {}, {}, "center").margin.left, LengthPercentageAuto::zero());
  // The left margin was not authored, yet it stays at zero: one authored horizontal margin turns
  // the centring off for both sides.
  EXPECT_EQ(hinted("div", {}, [](ComputedStyle& s) { s.margin.right = LengthPercentageAuto::px(4); }, "center")
                .margin.left,
            LengthPercentageAuto::zero());
  EXPECT_EQ(hinted("div", {}, {}, "section").margin.left, LengthPercentageAuto::zero());
}

}  // namespace
}  // namespace morva::web
