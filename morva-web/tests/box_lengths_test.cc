// Box lengths through the whole pipeline: min(), max() and clamp() against their percentage basis, border
// widths snapped to whole pixels, and the form controls' box sizing.
#include <gtest/gtest.h>

#include <string>

#include "morva-web/tests/laid_out_page.h"

namespace morva::web {
namespace {

using testing::LaidOutPage;

struct Case {
  const char* style;
  Rect box;  // within a 600 x 400 containing block at the origin
};

void expect_boxes(const std::string& outer_style, std::initializer_list<Case> cases) {
  std::string html = R"(<body style="margin:0"><div style="position:relative;width:600px;height:400px;)" +
                     outer_style + R"(">)";
  int n = 0;
  for (const Case& c : cases) html += "<div id=b" + std::to_string(n++) + " style=\"" + c.style + "\"></div>";
  const LaidOutPage page(html + "</div></body>");
  n = 0;
  for (const Case& c : cases) EXPECT_EQ(page.box("b" + std::to_string(n++)), c.box) << c.style;
}

TEST(BoxLengthsTest, MathFunctionsResolvePercentagesAgainstTheirBasis) {
  expect_boxes("", {
      {"height:10px;width:min(50%, 200px)", {0, 0, 200, 10}},
      {"height:10px;width:min(50%, 400px)", {0, 10, 300, 10}},
      {"height:10px;width:max(50%, 400px)", {0, 20, 400, 10}},
      {"height:10px;width:clamp(100px, 50%, 250px)", {0, 30, 250, 10}},
      {"height:10px;width:clamp(100px, 10%, 250px)", {0, 40, 100, 10}},
      {"height:10px;width:min(100%, 300px, calc(80% - 20px))", {0, 50, 300, 10}},
      {"height:10px;width:min(100% - 100px, 80% * 2)", {0, 60, 500, 10}},
      {"height:10px;width:clamp(1em, 10% - 2px, 100px)", {0, 70, 58, 10}},
      {"height:10px;width:MAX(10%, min(90%, 2em), 5px)", {0, 80, 60, 10}},
      // Margins and paddings take the containing block's width as their basis, heights its height.
      {"height:10px;width:200px;margin-left:max(10%, 20px)", {60, 90, 200, 10}},
      {"height:10px;width:200px;padding-left:min(10%, 20px)", {0, 100, 220, 10}},
      {"height:min(10%, 30px)", {0, 110, 600, 30}},
      {"height:max(5%, 1px);max-width:clamp(10px, 20%, 1000px)", {0, 140, 120, 20}},
      // Insets of a positioned box, against the containing block's padding box.
      {"position:absolute;top:min(50%, 300px);left:clamp(10px, 50%, 100px);width:20px;height:10px",
       {100, 200, 20, 10}},
  });
}

// calc() arithmetic over min(), max() and clamp(): sums, differences, factors and quotients.
TEST(BoxLengthsTest, MathFunctionsInsideCalc) {
  expect_boxes("", {
      {"height:10px;width:calc(min(50%, 200px) + 10px)", {0, 0, 210, 10}},
      {"height:10px;width:calc(max(50%, 200px) * 2 - 100px)", {0, 10, 500, 10}},
      {"height:10px;width:calc(600px - min(50%, 100px))", {0, 20, 500, 10}},
      {"height:10px;width:calc((min(10%, 100px) + 40px) / 2)", {0, 30, 50, 10}},
      {"height:10px;width:calc(clamp(100px, 10%, 250px) + 1em)", {0, 40, 116, 10}},
      {"height:10px;width:calc(-1 * min(-50%, -100px))", {0, 50, 300, 10}},
      {"height:10px;width:100px;width:calc(min(50%, 200px) + 10)", {0, 60, 100, 10}},
      {"position:absolute;top:calc(min(50%, 300px) + 5px);left:0;width:20px;height:10px", {0, 205, 20, 10}},
  });
}

// Percentage gaps take their share of the container's content box: the column gap of its width, the row gap of
// its height.
TEST(BoxLengthsTest, PercentageGapsResolveAgainstTheContentBox) {
  expect_boxes("display:flex;column-gap:10%", {
      {"width:100px;height:10px", {0, 0, 100, 10}},
      {"width:100px;height:10px", {160, 0, 100, 10}},
  });
  expect_boxes("display:grid;grid-template-columns:100px 100px;grid-template-rows:10px 10px;gap:10% calc(5% + 2px)",
               {
                   {"", {0, 0, 100, 10}},
                   {"", {132, 0, 100, 10}},
                   {"", {0, 50, 100, 10}},
               });
}

TEST(BoxLengthsTest, MathFunctionsInFlexBasis) {
  expect_boxes("display:flex", {
      {"flex:0 0 min(25%, 100px);height:10px", {0, 0, 100, 10}},
      {"flex:0 0 max(25%, 100px);height:10px", {100, 0, 150, 10}},
      {"flex:0 0 calc(10% + 5px);height:10px", {250, 0, 65, 10}},
      {"flex-basis:clamp(10px, 10%, 50px);flex-shrink:0;height:10px", {315, 0, 50, 10}},
  });
}

TEST(BoxLengthsTest, BorderWidthsSnapToWholePixels) {
  expect_boxes("", {
      {"width:50px;height:10px;border:0.3px solid", {0, 0, 52, 12}},
      {"width:50px;height:10px;border:1.5px solid", {0, 12, 52, 12}},
      {"width:50px;height:10px;border:2.7px solid", {0, 24, 54, 14}},
      {"width:50px;height:10px;border:solid;border-width:3.99px 0.2px 1.01px 0", {0, 38, 51, 14}},
      {"width:50px;height:10px;border:calc(1px + 0.6px) solid", {0, 52, 52, 12}},
      {"width:50px;height:10px;border:0.1em solid;font-size:16px", {0, 64, 52, 12}},
      // A style without a width is medium, 3 px.
      {"width:50px;height:10px;border-style:solid", {0, 76, 56, 16}},
      {"width:50px;height:10px;border-top-style:double", {0, 92, 50, 13}},
  });
}

TEST(BoxLengthsTest, ASelectSizesItsBorderBoxAndATextInputItsContentBox) {
  const LaidOutPage page(
      R"(<body style="margin:0"><select id=s style="width:120px;height:30px;display:block"></select>)"
      R"(<select id=c style="width:120px;height:30px;display:block;box-sizing:content-box"></select>)"
      R"(<input id=i style="width:120px;height:30px;display:block"></body>)");
  EXPECT_EQ(page.box("s").width, 120.0f);
  EXPECT_EQ(page.box("s").height, 30.0f);
  EXPECT_GT(page.box("c").width, 120.0f);
  EXPECT_GT(page.box("i").width, 120.0f);
}

}  // namespace
}  // namespace morva::web
