// The canvas colour native: which texts read as one colour, the channels it answers, and where the alpha comes
// from (the stated number or the byte).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "morva-js/dom_shim/canvas/canvas_color_native.h"
#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

struct ColorCase {
  std::string_view text;
  std::string_view answer;
};

TEST(CanvasColorTest, AnswersChannelsOverBytesAndTheStatedAlphaOfTheLegacyNotations) {
  const ColorCase cases[] = {
      {"red", "[1,0,0,1]"},
      {"  RED\t", "[1,0,0,1]"},
      {"transparent", "[0,0,0,0]"},
      // The byte 128 over 255 at 32-bit precision.
      {"#00000080", "[0,0,0,0.501960813999176]"},
      {"rgba(0, 0, 0, 0.5)", "[0,0,0,0.5]"},
      {"rgb(300 0 0 / 50%)", "[1,0,0,0.5]"},
      // The stated 0.3 as a float, where the byte would give 77 / 255.
      {"hsla(120, 100%, 50%, 0.3)", "[0,1,0,0.30000001192092896]"},
      {"hwb(240 0% 0% / 0.3)", "[0,0,1,0.30000001192092896]"},
      // Other notations and `none` take the byte.
      {"oklab(0 0 0 / 0.3)", "[0,0,0,0.30196078431372547]"},
      {"color(srgb 0 0 0 / 0.3)", "[0,0,0,0.30196078431372547]"},
      {"rgb(0 0 0 / none)", "[0,0,0,1]"},
  };
  for (const ColorCase& c : cases) EXPECT_EQ(canvas_color_answer(c.text), c.answer) << c.text;
}

TEST(CanvasColorTest, AnythingButOneColourIsNull) {
  for (const std::string_view text : {"", "   ", "red blue", "red;", "red)", "currentcolor", "rgb(0 0)", "#12345",
                                      "notacolor", "rgb(0, 0 0)"}) {
    EXPECT_EQ(canvas_color_answer(text), "null") << text;
  }
}

TEST(CanvasColorTest, ThePageGetsTheNativeWithTheShim) {
  ScriptEngine engine = testing::make_engine();
  ASSERT_TRUE(install_dom_shim(engine.realm(), DomShimInputs{}, {}));
  EXPECT_EQ(testing::run(engine, "__morva_canvasColor('#00000080')"), "[0,0,0,0.501960813999176]");
  EXPECT_EQ(testing::run(engine, "__morva_canvasColor({ toString() { return 'blue'; } })"), "[0,0,1,1]");
  EXPECT_EQ(testing::run(engine, "__morva_canvasColor()"), "null");
}

}  // namespace
}  // namespace morva::js
