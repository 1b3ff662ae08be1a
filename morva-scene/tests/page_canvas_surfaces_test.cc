// A page that makes canvases as it goes, turn after turn, and keeps few of them: the canvases it lets go of give
// their surfaces back, so that it is never refused a context by how many it made before.
#include <gtest/gtest.h>

#include <string>

#include "morva-scene/tests/page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

// Each turn makes ten canvases, draws on each and reads it back, and lets them go, except a few kept detached by
// script and one put in the document.
constexpr std::string_view kMaker = R"(
globalThis.made = 0; globalThis.failure = ''; globalThis.kept = [];
function paint(c) {
  c.width = 16; c.height = 16;
  const x = c.getContext('2d');
  x.fillStyle = 'red'; x.fillRect(0, 0, 10, 10);
  return x;
}
function turn() {
  try {
    for (let i = 0; i < 10; i++) {
      const c = document.createElement('canvas');
      paint(c).getImageData(0, 0, 1, 1);
      c.toDataURL();
      if (made % 100 === 7) kept.push(c);
      if (made === 3) document.body.appendChild(c);
      made++;
    }
  } catch (e) { failure = e.name + ': ' + e.message; }
  return failure;
}
'ready')";

TEST(PageCanvasSurfacesTest, CanvasesMadeAcrossTurnsAndLetGoNeverRunOutOfRoom) {
  LivePageRuntime page("<!doctype html><body></body>");
  ASSERT_TRUE(page.runtime);
  ASSERT_EQ(page.js(kMaker), "ready");
  // Each turn is a task of its own, and the page's event loop runs between two of them.
  for (int turn = 0; turn < 60; ++turn) {
    ASSERT_EQ(page.js("turn()"), "") << "turn " << turn;
    (void)page.runtime->tick();
  }
  EXPECT_EQ(page.js("made"), "600");
  // What the page still holds kept its pixels through every sweep.
  EXPECT_EQ(page.js("kept.concat([document.querySelector('canvas')]).map(c => "
                    "c.getContext('2d').getImageData(0, 0, 1, 1).data.join('.')).join()"),
            "255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255");
}

}  // namespace
}  // namespace morva::scene
