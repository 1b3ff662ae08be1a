// The canvas realm's lifecycle natives in a page: the device pixel ratio and the shutdown, seen through the handle
// the shim hands back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "morva-js/dom_shim/install/install_dom_shim.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js {
namespace {

// Each test gets its own engine with the shim installed. Scripts run through js(), while handles
// reads the realm's fields directly, so a test can compare what a script is told with what is
// stored.
class CanvasRealmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<DomShimHandles> installed = install_dom_shim(engine.realm(), DomShimInputs{}, {});
    // A fatal failure here keeps the test body from running, and the result is dereferenced only
    // once it holds a value.
    ASSERT_TRUE(installed) << installed.error().one_line();
    handles = *installed;
  }
  std::string js(std::string_view source) { return testing::run(engine, source); }

  // Declared before handles, so it is destroyed after them.
  ScriptEngine engine = testing::make_engine();
  DomShimHandles handles;
};

TEST_F(CanvasRealmTest, TheRatioIsStoredOnlyWhenItIsAFiniteNewPositiveNumber) {
  struct Step {
    std::string_view call;
    std::string_view answer;
    double ratio_after;
  };
  // The steps share one page, so order matters: the second 2 is refused because the first stored
  // it, and '1.5' replaces that same 2.
  const Step steps[] = {
      {"__morva_canvasSetDpr(2)", "true", 2.0},
      {"__morva_canvasSetDpr(2)", "false", 2.0},
      {"__morva_canvasSetDpr(NaN)", "false", 2.0},
      {"__morva_canvasSetDpr(0)", "false", 2.0},
      {"__morva_canvasSetDpr(-1)", "false", 2.0},
      {"__morva_canvasSetDpr(Infinity)", "false", 2.0},
      {"__morva_canvasSetDpr('1.5')", "true", 1.5},
      // A value that does not convert reads as 1.
      {"__morva_canvasSetDpr({ valueOf() { throw 1; } })", "true", 1.0},
  };
  EXPECT_EQ(js("__morva_canvasDpr()"), "1");
  for (const Step& step : steps) {
    EXPECT_EQ(js(step.call), step.answer) << step.call;
    EXPECT_EQ(handles.canvas_realm.borrow()->device_pixel_ratio, step.ratio_after) << step.call;
  }
}

TEST_F(CanvasRealmTest, AfterTheShutdownTheRatioIsKeptButNoLongerSet) {
  ASSERT_EQ(js("__morva_canvasSetDpr(3)"), "true");
  EXPECT_EQ(js("String(__morva_canvasShutdown())"), "undefined");
  EXPECT_TRUE(handles.canvas_realm.borrow()->disposed);
  EXPECT_EQ(js("__morva_canvasDpr()"), "3");
  // 2 is a valid new ratio, so only the shutdown explains the refusal.
  EXPECT_EQ(js("__morva_canvasSetDpr(2)"), "false");
  EXPECT_EQ(js("__morva_canvasDpr()"), "3");
}

}  // namespace
}  // namespace morva::js
