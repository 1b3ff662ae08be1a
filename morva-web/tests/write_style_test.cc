#include "morva-web/runtime/dom_api/write_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/model/view_document/build.h"

namespace morva::web {
namespace {

using Declarations = std::vector<InlineDeclaration>;

TEST(InlineStyleTest, ParsingAndWritingBack) {
  const Declarations two = parse_inline_style("color:red;;width: 10px");
  EXPECT_EQ(two, (Declarations{{"color", "red"}, {"width", "10px"}}));
  EXPECT_EQ(serialize_inline_style(two), "color: red; width: 10px;");
  EXPECT_EQ(serialize_inline_style({}), "");

  EXPECT_EQ(parse_inline_style("a:b:c; :x; novalue; x:"), (Declarations{{"a", "b:c"}, {"x", ""}}));
  EXPECT_EQ(parse_inline_style("background: url(a;b)"), (Declarations{{"background", "url(a;b)"}}));
  EXPECT_EQ(parse_inline_style("Color: RED !important; color: blue"),
            (Declarations{{"Color", "RED !important"}, {"color", "blue"}}));
  EXPECT_EQ(declared_properties("width: 1px; --x: 2; gap: 0; nothing"),
            (std::vector<std::pair<std::string, std::uint32_t>>{{"width", 4}, {"--x", 42}, {"gap", 39}}));
}

TEST(InlineStyleTest, PropertyNumbers) {
  struct Case {
    const char* name;
    std::uint32_t number;
    std::uint8_t layout;
    bool inherited;
  };
  for (const Case& c : {Case{"display", 0, 1, false}, Case{"inset-inline-end", 2, 1, false},
                        Case{"color", 13, 0, true}, Case{"Color", 42, 0, false}, Case{"gap", 39, 1, false},
                        Case{"text-decoration-style", 27, 0, true}, Case{"font-size", 22, 1, true},
                        Case{"pointer-events", 17, 0, true}, Case{"flex-wrap", 41, 1, false},
                        Case{" width", 42, 0, false}, Case{"--accent", 42, 0, false}}) {
    EXPECT_EQ(property_id_from_name(c.name), c.number) << c.name;
    EXPECT_EQ(property_layout_byte(property_id_from_name(c.name)), c.layout) << c.name;
    EXPECT_EQ(property_is_inherited(property_id_from_name(c.name)), c.inherited) << c.name;
  }
  EXPECT_TRUE(is_content_or_grid_property("grid-area"));
  EXPECT_TRUE(is_content_or_grid_property("content"));
  EXPECT_FALSE(is_content_or_grid_property("grid-gap"));
}

TEST(InlineStyleTest, PixelNumbers) {
  EXPECT_EQ(parse_px_number(" 12px "), 12.0f);
  EXPECT_EQ(parse_px_number("12pxpx"), 12.0f);
  EXPECT_EQ(parse_px_number("-1.5"), -1.5f);
  EXPECT_EQ(parse_px_number("12em"), std::nullopt);
  EXPECT_EQ(parse_px_number("inf"), std::nullopt);
  EXPECT_EQ(parse_px_number("px"), std::nullopt);
  EXPECT_EQ(parse_px_number_or_fail("3px"), std::make_pair(true, 3.0f));
  EXPECT_EQ(parse_px_number_or_fail("x").first, false);

  std::string_view tokens = " a 10px nan 2.5 7";
  EXPECT_EQ(next_finite_number(tokens), 2.5f);
  EXPECT_EQ(next_finite_number(tokens), 7.0f);
  EXPECT_EQ(next_finite_number(tokens), std::nullopt);
  EXPECT_TRUE(tokens.empty());
}

TEST(InlineStyleTest, RemovingAPropertyRewritesTheAttributeAndResetsTheComputedValue) {
  BuiltDocument built = build_view_document(
      R"(<div id="d" style="width: 10px; color: red; width: 20px; grid-area: a"></div>)", FetchedTexts{});
  ViewDocument& document = built.document;
  const NodeId div = document.id_index.at("d");
  ViewNode& node = *document.node(div);
  node.computed_style.make_mut().width = css::LengthPercentageAuto::px(20);
  node.computed_style.make_mut().border.top.width = 3;
  node.computed_style.make_mut().margin.left = css::LengthPercentageAuto::px(4);

  EXPECT_TRUE(write_style_property(document, div, "width"));
  EXPECT_EQ(style_attribute(document, div), "color: red; grid-area: a;");
  EXPECT_EQ(node.computed_style->width, css::ComputedStyle::default_value().width);
  EXPECT_EQ(node.element_data->inline_style, "color: red; grid-area: a;");

  // Not a reset name: only the attribute changes, and the answer is whether it did.
  EXPECT_TRUE(write_style_property(document, div, "grid-area"));
  EXPECT_EQ(style_attribute(document, div), "color: red;");
  EXPECT_FALSE(write_style_property(document, div, "grid-area"));

  // Any border- name resets the border record; margin-left one side.
  EXPECT_TRUE(write_style_property(document, div, "border-radius"));
  EXPECT_EQ(node.computed_style->border.top.width, 0.0f);
  EXPECT_TRUE(write_style_property(document, div, "margin-left"));
  EXPECT_EQ(node.computed_style->margin.left, css::LengthPercentageAuto::zero());

  // The last declaration goes: the attribute goes with it.
  EXPECT_TRUE(write_style_property(document, div, "color"));
  EXPECT_EQ(style_attribute(document, div), std::nullopt);
  EXPECT_FALSE(document.node(div)->attributes.contains("style"));

  // A detached element: the attribute only.
  const NodeId loose = document.create_element("p");
  document.set_attribute(loose, "style", "width: 1px; top: 0");
  EXPECT_TRUE(write_style_property(document, loose, "width"));
  EXPECT_EQ(style_attribute(document, loose), "top: 0;");
  EXPECT_FALSE(write_style_property(document, loose, "width"));
  EXPECT_FALSE(write_style_property(document, 123456, "width"));
}

}  // namespace
}  // namespace morva::web
