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

// The script reads the common forms itself; whatever it reads, it reads as the native does.
TEST(CanvasColorTest, TheScriptsOwnReadingAgreesWithTheNative) {
  ScriptEngine engine = testing::make_engine();
  ASSERT_TRUE(install_dom_shim(engine.realm(), DomShimInputs{}, {}));
  for (const char* text : {"#0f8", "#00FF80", "#123456", "rgb(1,2,3)", "RGB(255, 0, 128)", "rgba(10,20,30)",
                           "rgb(010,0,0)", "rgb(256,0,0)", "rgb(999,0,0)", "#1234", "#12345678", "rgb(1, 2, 3, 0.5)",
                           "rgb( 1,2,3)", "rgb(1.5,2,3)", "rgb(-1,2,3)", "rgb(1,2,3) ", "red", "#ABCDEF", "#abg",
                           "#aBc", "#", "Rgba(0, 0,0)", "rgb(1,2,3", "rgb(1,,3)", "rgb(1,  2,3)", "rgb(1234,0,0)",
                           "rgb(,2,3)", "rgb(255,255,255)", "rgb(0,0,0))", "rgbx(1,2,3)", "rgb (1,2,3)"}) {
    const std::string quoted = std::string("'") + text + "'";
    const std::string script = testing::run(engine, "JSON.stringify(__morva_canvas2dInternals.parseColor(" + quoted + "))");
    EXPECT_FALSE(script.starts_with("error")) << script;
    EXPECT_EQ(script, testing::run(engine, "JSON.stringify(JSON.parse(__morva_canvasColor(" + quoted + ")))")) << text;
  }
}

}  // namespace
}  // namespace morva::js
