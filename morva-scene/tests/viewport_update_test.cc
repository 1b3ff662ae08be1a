// A page's viewport change and theme change in a constructed runtime with the DOM bridge: the globals and the
// window, matchMedia's change listeners (once per flip), the intersection observers' viewport, the visual
// viewport call, and the window "resize" delivered at the next tick.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "morva-base/testing/log_capture.h"
#include <cmath>
#include <limits>

#include "morva-scene/page/runtime/device_pixel_ratio.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/services/viewport_update.h"

namespace morva::scene {
namespace {

// A constructed runtime on an 800 × 600 page, seen from both sides: a test changes it through
// targets() or the runtime itself, then reads the outcome in script with js() and natively through
// records. The targets and records lean on the runtime held here, so neither may be used after the
// page object is gone.
struct ViewportPage {
  explicit ViewportPage(web::ColorScheme scheme = web::ColorScheme::Light) {
    PageRuntimeInputs inputs;
    inputs.page_url = "https://app.test/";
    inputs.viewport_width = 800;
    inputs.viewport_height = 600;
    inputs.color_scheme = scheme;
    base::Result<std::unique_ptr<WebPageRuntime>> made = construct_web_page_runtime(inputs);
    if (!made) ADD_FAILURE() << made.error().one_line();
    runtime = std::move(*made);
    // Borrowed: the bridge stays owned by the runtime.
    records = &*runtime->dom_bridge;
  }

  ViewportTargets targets() {
    // The callback captures this, so the targets must not outlive the page they came from.
    return ViewportTargets{.engine = runtime->engine,
                           .records = records,
                           .queue_event = [this](std::string_view type, std::string_view target) {
                             // The views are copied into strings before the event is queued.
                             runtime->queue_event(std::string(type), std::string(target));
                           }};
  }
  // A script failure comes back as text beginning with "error: ", so a comparison fails with the
  // reason in view. Setup calls drop the result, and a mistake in their script shows only in a
  // later expectation.
  std::string js(const std::string& source) {
    base::Result<std::string> text = js::eval_to_string(runtime->engine, source);
    return text ? *text : "error: " + text.error().one_line();
  }

  std::unique_ptr<WebPageRuntime> runtime;
  const js::DomBridgeRecords* records = nullptr;
};

TEST(ViewportUpdate, AQueryFiresOncePerFlipAndEveryHolderLearnsTheSize) {
  ViewportPage page;
  page.js("var changes = []; var narrow = matchMedia('(max-width: 600px)');"
          "narrow.addEventListener('change', function (e) { changes.push(e.matches + ':' + e.media); });"
          "var visual = []; globalThis.__morva_visual_viewport_set = function () {"
          " visual.push(Array.prototype.join.call(arguments, ' ')); };");
  EXPECT_EQ(page.js("narrow.matches"), "false");
  // The width goes from 800 to 500, past the 600 px limit, so the query turns from false to true.
  // Its listener has run by the time the call returns; no tick is needed.
  apply_viewport_change(page.targets(), 500, 400.5);
  EXPECT_EQ(page.js("changes.join() + ' ' + narrow.matches"), "true:(max-width: 600px) true");
  // The same size again: the query is already true, so its listener must stay silent.
  apply_viewport_change(page.targets(), 500, 400.5);
  EXPECT_EQ(page.js("changes.length"), "1");
  EXPECT_EQ(page.js("innerWidth + ' ' + innerHeight + ' ' + window.innerWidth"), "500 400.5 500");
  // Unlike the query's listener, this call is made for each change passed on, even when the size
  // is the same; hence two equal entries.
  EXPECT_EQ(page.js("visual.join('|')"), "500 400.5 0 0 1|500 400.5 0 0 1");
  EXPECT_EQ(page.records->observers.intersection.borrow()->viewport_width, 500);
  EXPECT_EQ(page.records->page_state.borrow()->viewport_height, 400.5);
  // The exact count is pinned, so code that moves the epoch more or less often on the way here
  // fails.
  EXPECT_EQ(page.records->layout_read.borrow()->layout_epoch, 2u);
  EXPECT_EQ(page.records->media_queries.borrow()->environment.width, 500);
}

TEST(ViewportUpdate, TheRuntimesResizeReachesWindowListenersAtTheNextTick) {
  ViewportPage page;
  page.js("var resized = 0; window.addEventListener('resize', function () { resized++; });"
          "var narrow = matchMedia('(max-width: 700px)'), flips = 0;"
          "narrow.addListener(function () { flips++; });");
  // 640 is under the 700 px limit. The globals and the query's listener follow at once, while
  // "resize" only joins the queue, so the counter still reads 0 before the tick.
  page.runtime->set_viewport(640, 480);
  EXPECT_EQ(page.js("resized + ' ' + innerWidth + ' ' + flips"), "0 640 1");
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("resized"), "1");
}

TEST(ViewportUpdate, AMissingWindowOrVisualViewportIsNoStop) {
  ViewportPage page;
  base::testing::LogCapture log("morva_scene::web_page_runtime::viewport");
  page.js("delete globalThis.__morva_visual_viewport_set; globalThis.window = undefined;");
  apply_viewport_change(page.targets(), 300, 200);
  EXPECT_EQ(page.js("innerWidth + ' ' + innerHeight"), "300 200");
  // A missing window passes in silence, while the missing visual viewport call leaves a warning;
  // neither keeps the global size from being set.
  EXPECT_EQ(log.text().find("failed to read window"), std::string::npos);
  EXPECT_EQ(log.text().find("window.innerWidth"), std::string::npos);
  EXPECT_NE(log.text().find("failed to update window.visualViewport geometry"), std::string::npos);
}

TEST(ViewportUpdate, TheThemeFlipsColourSchemeQueries) {
  // The scheme given at construction must already answer the page's first query, without any
  // change call.
  ViewportPage dark_runner(web::ColorScheme::Dark);
  EXPECT_EQ(dark_runner.js("matchMedia('(prefers-color-scheme: dark)').matches"), "true");

  ViewportPage page;
  page.js("var dark = matchMedia('(prefers-color-scheme: dark)'); var seen = [];"
          "dark.addListener(function (e) { seen.push(e.matches); });");
  EXPECT_EQ(page.js("dark.matches"), "false");
  apply_color_scheme_change(page.targets(), web::ColorScheme::Dark);
  // The repeat flips nothing, so seen holds a single true below.
  apply_color_scheme_change(page.targets(), web::ColorScheme::Dark);
  // Both the query made earlier and one made after the change must give the new answer.
  EXPECT_EQ(page.js("seen.join() + ' ' + dark.matches + ' ' + matchMedia('(prefers-color-scheme: dark)').matches"),
            "true true true");
  apply_color_scheme_change(page.targets(), web::ColorScheme::Light);
  EXPECT_EQ(page.js("seen.join()"), "true,false");

  // An id the page never registered is told false; a failing hook is a warning.
  page.js("var unknown = []; var fire = __morva.fireMediaQueryChange; __morva.fireMediaQueryChange = function (id, m)"
          " { unknown.push(id + ':' + m); };");
  // The recorder has taken the hook's place, so this checks the id and value that are sent, not
  // what a listener would receive.
  fire_media_query_change(page.runtime->engine, 99, false);
  EXPECT_EQ(page.js("unknown.join()"), "99:false");
  page.js("__morva.fireMediaQueryChange = function () { throw new Error('no'); }");
  base::testing::LogCapture log("morva_scene::web_page_runtime::viewport");
  // The script's exception must end as a log line naming the id, not reach the caller.
  fire_media_query_change(page.runtime->engine, 1, true);
  EXPECT_NE(log.text().find("fireMediaQueryChange failed id=1"), std::string::npos);
}

// The window's scale factor: the page's devicePixelRatio follows it, a change dirties layout and resizes the
// window once, and the runtime tells its page only what it has not been told.
TEST(DevicePixelRatio, AChangeReachesThePageOnceAndBadRatiosAreNeverEvaluated) {
  ViewportPage page;
  // The wrapper notes each ratio and still passes it on, so told counts evaluations while the
  // page's real state keeps changing.
  page.js("var resized = 0; window.addEventListener('resize', function () { resized++; });"
          "var told = []; var store = __morva_canvasSetDpr;"
          "__morva_canvasSetDpr = function (r) { told.push(r); return store(r); };");
  const std::uint64_t epoch = page.records->layout_read.borrow()->layout_epoch;
  EXPECT_EQ(page.js("devicePixelRatio"), "1");

  EXPECT_TRUE(set_device_pixel_ratio(*page.runtime, 2.0));
  EXPECT_EQ(page.js("devicePixelRatio + ' ' + window.devicePixelRatio"), "2 2");
  EXPECT_GT(page.records->layout_read.borrow()->layout_epoch, epoch);
  // The hook is still called for this repeat, which is why told holds 2 twice below; the return
  // value, and the single resize after the tick, show that nothing changed.
  EXPECT_FALSE(set_device_pixel_ratio(*page.runtime, 2.0)) << "the same ratio changes nothing";
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("resized"), "1");

  // Both entries, the free function and the runtime's own, must turn away each of these before any
  // script runs.
  for (const double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_FALSE(set_device_pixel_ratio(*page.runtime, bad)) << bad;
    page.runtime->set_device_pixel_ratio(bad);
  }
  EXPECT_EQ(page.js("told.join()"), "2,2") << "nothing evaluated for a ratio that is not finite and positive";

  // The ratio is written so that it reads back as the same number.
  EXPECT_TRUE(set_device_pixel_ratio(*page.runtime, 1.25));
  // In doubles this sum is slightly more than 0.3, so a ratio written with too few digits would
  // fail the === below.
  EXPECT_TRUE(set_device_pixel_ratio(*page.runtime, 0.1 + 0.2));
  EXPECT_EQ(page.js("told[2] === 1.25 && told[3] === 0.1 + 0.2"), "true");

  // The runtime's own entry evaluates nothing for the ratio it was last told.
  page.runtime->set_device_pixel_ratio(3.0);
  page.runtime->set_device_pixel_ratio(3.0);
  // Five entries: two for 2, one each for 1.25 and 0.1 + 0.2, and one for the first 3.
  EXPECT_EQ(page.js("told.length + ' ' + devicePixelRatio"), "5 3");
  (void)page.runtime->tick();
  // One resize came from the change to 2. The changes to 1.25, 0.1 + 0.2 and 3 each queued their
  // own, and this one tick delivers all three: 1 + 3 = 4.
  EXPECT_EQ(page.js("resized"), "4");

  // A page may put a value of its own in place of the window's.
  EXPECT_EQ(page.js("window.devicePixelRatio = 7; devicePixelRatio"), "7");
}

TEST(DevicePixelRatio, AFailingCanvasStateIsOneWarningAndNoResize) {
  ViewportPage page;
  page.js("var resized = 0; window.addEventListener('resize', function () { resized++; });"
          "__morva_canvasSetDpr = function () { throw new Error('canvas gone'); };");
  base::testing::LogCapture log("morva_scene::web_page_runtime::device_pixel_ratio");
  EXPECT_FALSE(set_device_pixel_ratio(*page.runtime, 2.0));
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("resized"), "0");
  // Copied before the later attempts, so the search for a second warning covers the first failure
  // alone.
  const std::string text = log.text();
  const std::size_t first = text.find("could not update devicePixelRatio");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("canvas gone"), std::string::npos);
  EXPECT_EQ(text.find("could not update devicePixelRatio", first + 1), std::string::npos) << "one warning";

  // The runtime's own entry does not take a failed update as told: once the canvas state answers again, the same
  // ratio reaches the page.
  page.runtime->set_device_pixel_ratio(2.0);
  page.js("__morva_canvasSetDpr = function () { return true; };");
  // Had the failed attempt been remembered as told, this call would be dropped as a repeat and the
  // counter would stay at 0.
  page.runtime->set_device_pixel_ratio(2.0);
  (void)page.runtime->tick();
  EXPECT_EQ(page.js("resized"), "1");
}

}  // namespace
}  // namespace morva::scene
