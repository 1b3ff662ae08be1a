// A page that makes canvases as it goes, turn after turn, and keeps few of them: the canvases it lets go of give
// their surfaces back, so that it is never refused a context by how many it made before.
#include <gtest/gtest.h>

#include <string>

#include "morva-scene/tests/page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

// Each turn makes a hundred canvases (most of the count a realm may hold at once), draws on each and reads it back,
// and lets them go, except a few kept detached by script and one put in the document.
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
    for (let i = 0; i < 100; i++) {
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
  // Each turn is a timer task of its own, run by the page's event loop: what one turn let go of must be collected
  // and freed before the next fills the room.
  for (int turn = 1; turn <= 6; ++turn) {
    ASSERT_EQ(page.js("setTimeout(turn, 0), 0"), "0");
    const std::string made = std::to_string(100 * turn);
    for (int tick = 0; tick < 100 && page.js("made") != made && page.js("failure").empty(); ++tick) {
      (void)page.runtime->tick();
    }
    ASSERT_EQ(page.js("failure"), "") << "turn " << turn;
  }
  EXPECT_EQ(page.js("made"), "600");
  // What the page still holds kept its pixels through every sweep.
  EXPECT_EQ(page.js("kept.concat([document.querySelector('canvas')]).map(c => "
                    "c.getContext('2d').getImageData(0, 0, 1, 1).data.join('.')).join()"),
            "255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255,255.0.0.255");
}

}  // namespace
}  // namespace morva::scene
