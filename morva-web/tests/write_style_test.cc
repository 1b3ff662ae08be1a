/*
 * Checks the inline style helpers at two levels: parsing, serializing and number reading on plain
 * strings, then write_style_property on a built document. The document test is one sequence, in
 * which steps start from the attribute text and computed values that earlier steps left, so they
 * cannot be reordered freely. Computed values are first set by hand to something other than their
 * defaults, because a reset shows only against such a value.
 */
#include "morva-web/runtime/dom_api/write_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morva-web/dom/build.h"

namespace morva::web {
namespace {

using Declarations = std::vector<InlineDeclaration>;

TEST(InlineStyleTest, ParsingAndWritingBack) {
  const Declarations two = parse_inline_style("color:red;;width: 10px");
  EXPECT_EQ(two, (Declarations{{"color", "red"}, {"width", "10px"}}));
  EXPECT_EQ(serialize_inline_style(two), "color: red; width: 10px;");
  EXPECT_EQ(serialize_inline_style({}), "");

  // Only the first colon splits, so "a:b:c" keeps "b:c" as its value. Pieces with no colon or no
  // name are dropped, while "x:" stays with an empty value.
  EXPECT_EQ(parse_inline_style("a:b:c; :x; novalue; x:"), (Declarations{{"a", "b:c"}, {"x", ""}}));
  EXPECT_EQ(parse_inline_style("background: url(a;b)"), (Declarations{{"background", "url(a;b)"}}));
  // The name keeps its case and the value is lowered, and names that differ only in case stay two
  // entries.
  EXPECT_EQ(parse_inline_style("Color: RED !important; color: blue"),
            (Declarations{{"Color", "red !important"}, {"color", "blue"}}));
}

TEST(InlineStyleTest, PixelNumbers) {
  EXPECT_EQ(parse_px_number(" 12px "), 12.0f);
  // A repeated unit is stripped as well, so this is still 12.
  EXPECT_EQ(parse_px_number("12pxpx"), 12.0f);
  EXPECT_EQ(parse_px_number("-1.5"), -1.5f);
  EXPECT_EQ(parse_px_number("12em"), std::nullopt);
  // Non-finite words are refused here, although parse_f32 reads "inf" as infinity.
  EXPECT_EQ(parse_px_number("inf"), std::nullopt);
  EXPECT_EQ(parse_px_number("px"), std::nullopt);
  EXPECT_EQ(parse_px_number_or_fail("3px"), std::make_pair(true, 3.0f));
  EXPECT_EQ(parse_px_number_or_fail("x").first, false);

  // Each call advances the view past what it read: "a", "10px" and "nan" are passed over to reach
  // 2.5, and the call that finds nothing leaves the view empty.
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

  // Both width declarations, 10px and 20px, go in one call, and the others keep their order.
  EXPECT_TRUE(write_style_property(document, div, "width"));
  EXPECT_EQ(style_attribute(document, div), "color: red; grid-area: a;");
  EXPECT_EQ(node.computed_style->width, css::ComputedStyle::default_value().width);
  // The element's own copy of the style text has to follow the attribute.
  EXPECT_EQ(node.element_data->inline_style, "color: red; grid-area: a;");

  // Not a reset name: only the attribute changes, and the answer is whether it did.
  EXPECT_TRUE(write_style_property(document, div, "grid-area"));
  EXPECT_EQ(style_attribute(document, div), "color: red;");
  // The property went in the call before, so there is nothing left to remove.
  EXPECT_FALSE(write_style_property(document, div, "grid-area"));

  // Any border- property resets the border record; margin-left one side. A name that is no property resets
  // nothing, however it starts; a property the attribute does not declare changes nothing at all.
  node.computed_style.make_mut().border.top.width = 3;
  document.set_attribute(div, "style", "color: red; border-foo: 1px; border-radius: 2px");
  EXPECT_TRUE(write_style_property(document, div, "border-foo"));
  EXPECT_EQ(node.computed_style->border.top.width, 3.0f);
  EXPECT_FALSE(write_style_property(document, div, "margin-left"));
  EXPECT_EQ(node.computed_style->margin.left, css::LengthPercentageAuto::px(4));
  EXPECT_EQ(style_attribute(document, div), "color: red; border-radius: 2px;");
  EXPECT_TRUE(write_style_property(document, div, "border-radius"));
  EXPECT_EQ(node.computed_style->border.top.width, 0.0f);
  document.set_attribute(div, "style", "color: red; margin-left: 4px");
  EXPECT_TRUE(write_style_property(document, div, "margin-left"));
  EXPECT_EQ(node.computed_style->margin.left, css::LengthPercentageAuto::zero());

  // The last declaration goes: the attribute stays, empty.
  EXPECT_TRUE(write_style_property(document, div, "color"));
  EXPECT_EQ(style_attribute(document, div), "");
  EXPECT_TRUE(document.node(div)->attributes.contains("style"));

  // A detached element: the attribute only.
  const NodeId loose = document.create_element("p");
  document.set_attribute(loose, "style", "width: 1px; top: 0");
  EXPECT_TRUE(write_style_property(document, loose, "width"));
  EXPECT_EQ(style_attribute(document, loose), "top: 0;");
  EXPECT_FALSE(write_style_property(document, loose, "width"));
  // An id without a node answers false, like a property that is not declared.
  EXPECT_FALSE(write_style_property(document, 123456, "width"));
}

}  // namespace
}  // namespace morva::web
