// A frame drawn from what changed since the last one equals the frame drawn whole, byte for byte, in a real window
// (Xvfb, SwiftShader): after each of a sequence of script changes, scrolls and a hover, the window's frame is
// captured, everything kept from earlier frames is dropped, the same frame is drawn again whole and captured, and
// the two must match. The frame records show that the damaged frames drew only part of the window, and changed
// tiles only part of themselves. The same page shows the page's own overlay scrollbar as it scrolls.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "morva-base/env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-scene/page/runtime/page_runtime.h"
#include "morva-scene/page/tick/hover_restyle.h"
#include "morva-scene/window/frames/scene_handler.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-web/dom/view_document.h"
#include "frame_records.h"

namespace morva::scene {
namespace {

constexpr std::uint32_t kWidth = 800;
constexpr std::uint32_t kHeight = 600;
constexpr const char* kPageUrl = "https://damage.test/page.html";

// The page's viewport is the whole window.
class WholeWindowHandler final : public SceneHandler {
 public:
  ZoneLayout zone_layout() const override {
    return ZoneLayout{base::Rect{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)}};
  }
};
class WholeWindowFactory final : public SceneHandlerFactory {
 public:
  std::unique_ptr<SceneHandler> create_scene_handler(uint32_t, uint32_t, bool) const override {
    return std::make_unique<WholeWindowHandler>();
  }
};

// Cards in a grid taller than the window, text in several sizes, a rounded translucent box over others, and a
// card whose hover style changes its colours.
constexpr const char* kPage = R"(<!doctype html><html><head><style>
body { margin: 8px; font: 15px sans-serif; background: #fafafa; }
main { display: grid; grid-template-columns: repeat(4, 180px); gap: 10px; }
article { height: 260px; overflow: hidden; border: 1px solid #ccc; border-radius: 6px; background: #fff;
          padding: 6px; }
article h2 { font-size: 18px; margin: 0 0 6px; }
.hot { color: #c00; padding-left: 4px; }
#hover:hover { background: #234; color: #fff; }
.glass { position: relative; top: -40px; left: 30px; width: 120px; height: 50px; border-radius: 12px;
         background: rgba(0, 80, 200, 0.35); }
</style></head><body><main>
)"
                               R"(<article><h2>One</h2><p id="first">A first paragraph of a few words.</p></article>
<article id="hover"><h2>Two</h2><p>Hover over this card to change its colours.</p></article>
<article><h2>Three</h2><p id="third">Third card text.</p><div class="glass"></div></article>
<article><h2>Four</h2><p>Fourth.</p></article>
<article><h2>Five</h2><p id="fifth">Below the fold at first.</p></article>
<article><h2>Six</h2><p>Six.</p></article>
<article><h2>Seven</h2><p>Seven.</p></article>
<article><h2>Eight</h2><p>Eight.</p></article>
<article><h2>Nine</h2><p id="ninth">Far below.</p></article>
<article><h2>Ten</h2><p>Ten.</p></article>
<article><h2>Eleven</h2><p>Eleven.</p></article>
<article><h2>Twelve</h2><p>Twelve.</p></article>
</main><p><a href="#first">Back to the top</a></p></body></html>)";

using testing::frame_records;

// The id of the element whose id attribute is `id`; 0 when there is none.
web::NodeId element_with_id(const web::ViewDocument& document, std::string_view id) {
  for (const auto& entry : document.nodes) {
    if (entry.second.attributes.get("id") == id) return entry.first;
  }
  return 0;
}

class DamagedFrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.ok()) << display_.error();
    base::env_set("HOME", dir_.path().string());
    base::env_set("MORVA_WINDOW_WIDTH", std::to_string(kWidth));
    base::env_set("MORVA_WINDOW_HEIGHT", std::to_string(kHeight));
    base::env_set("MORVA_PERF_TRACE_OUT", trace());
    auto loop = app_loop_init(RunnerLaunch{}, WholeWindowFactory{});
    ASSERT_TRUE(loop) << loop.error().render();
    loop_.emplace(std::move(*loop));
    RunnerState& runner = state();
    while (!runner.renderer().ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PageLoadResult result;
    result.html = std::make_shared<const std::string>(kPage);
    runner.pending_web_url = kPageUrl;
    (void)runner.page_load_sender().send(PageLoadMessage{kPageUrl, std::move(result)});
    runner.apply_page_load_result();
    ASSERT_TRUE(runner.page && runner.page_runtime) << "the page got no script runtime";
    for (int i = 0; i < 3; ++i) {
      runner.frame_needed = true;
      runner.handle_redraw();
      runner.about_to_wait_js_tick();
    }
  }
  void TearDown() override { loop_.reset(); }

  RunnerState& state() { return *loop_->state; }
  std::string trace() const { return (dir_.path() / "timing.jsonl").string(); }

  // Draws the next frame and reads it back.
  RgbaImage draw_and_capture() {
    RunnerState& runner = state();
    runner.pending_screenshots.push_back(PendingScreenshot{});
    runner.frame_needed = true;
    runner.handle_redraw();
    auto captured = runner.renderer().grab_last_frame_rgba(CropRequest{0, 0, kWidth, kHeight, 1});
    EXPECT_TRUE(captured) << captured.error();
    return captured ? std::move(*captured) : RgbaImage{};
  }

  // The frame after `step` as drawn from the last one, then the same frame drawn whole.
  std::pair<RgbaImage, RgbaImage> damaged_and_whole(const std::function<void(RunnerState&)>& step) {
    RunnerState& runner = state();
    step(runner);
    RgbaImage damaged = draw_and_capture();
    runner.renderer().drop_retained();
    runner.web_frame.cache = WebFrameCache{};
    RgbaImage whole = draw_and_capture();
    return {std::move(damaged), std::move(whole)};
  }

  base::testing::XvfbDisplay display_;
  base::testing::TempDir dir_;
  std::optional<AppLoop> loop_;
};

// The number of pixels in which two captures differ (every pixel when their sizes differ).
std::size_t differing_pixels(const RgbaImage& a, const RgbaImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
    return std::size_t{std::max(a.width, b.width)} * std::max(a.height, b.height);
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4) {
    count += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2] ||
             a.pixels[i + 3] != b.pixels[i + 3];
  }
  return count;
}

TEST_F(DamagedFrameWindowTest, EqualsTheWholeFrameOverScriptChangesScrollingAndAHover) {
  const auto script = [](std::string code) {
    return [code = std::move(code)](RunnerState& runner) {
      ASSERT_TRUE(runner.page_runtime->eval_to_string(code).has_value()) << code;
      (void)runner.commit_page_writes();
    };
  };
  const auto scroll_to = [](float y) {
    return [y](RunnerState& runner) {
      SmoothScroll& scroll = runner.content_scroll();
      scroll.y = y;
      scroll.target_y = y;
      scroll.animating = false;
    };
  };
  const auto hover = [](std::optional<std::string> id) {
    return [id = std::move(id)](RunnerState& runner) {
      std::vector<web::NodeId> set;
      if (id) {
        const auto document = runner.page->document().borrow();
        for (web::NodeId node = element_with_id(*document, *id); node != 0;) {
          set.push_back(node);
          const web::ViewNode* found = document->node(node);
          node = found != nullptr && found->parent ? *found->parent : 0;
        }
        ASSERT_FALSE(set.empty()) << *id;
      }
      if (apply_hover_set(*runner.page, std::move(set))) ++runner.view_epoch;
    };
  };
  // A change across the window's edge, a frame that draws the part of it in view, then a scroll that shows the
  // rest, which the tile it is on may have left undrawn.
  const auto change_then_scroll = [&](std::string id, std::string change_code, float y) {
    return [this, id, change = script("document.getElementById('" + id + "')." + change_code),
            scroll = scroll_to(y)](RunnerState& runner) {
      change(runner);
      const std::optional<std::string> across = runner.page_runtime->eval_to_string(
          "(() => { const r = document.getElementById('" + id + "').getBoundingClientRect();"
          "return (r.top < 0 && r.bottom > 0) || (r.top < innerHeight && r.bottom > innerHeight) ? 'across' :"
          "r.top + ' ' + r.bottom; })()");
      ASSERT_EQ(across, "across") << id << " does not cross the window's edge";
      (void)draw_and_capture();
      scroll(runner);
    };
  };
  struct Step {
    const char* what;
    std::function<void(RunnerState&)> apply;
  };
  const std::vector<Step> steps = {
      {"a paragraph's text", script("document.getElementById('first').textContent = 'Now a longer text that wraps "
                                    "over a few lines of the card'")},
      {"a class under the translucent box", script("document.getElementById('third').className = 'hot'")},
      {"a change below the fold", script("document.getElementById('ninth').textContent = 'Changed out of view'")},
      {"nothing changed", [](RunnerState&) {}},
      {"a scroll", scroll_to(190)},
      {"a change after the scroll", script("document.getElementById('fifth').textContent = 'Seen after scrolling'")},
      {"a scroll back", scroll_to(0)},
      {"a hover", hover("hover")},
      {"the hover ended", hover(std::nullopt)},
      {"a text shortened", script("document.getElementById('first').textContent = 'Short'")},
      {"a scroll to a paragraph across the top edge", scroll_to(60)},
      {"a change across the edge, then a scroll back",
       change_then_scroll("first", "className = 'hot'", 0)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto [damaged, whole] = damaged_and_whole(step.apply);
    ASSERT_EQ(damaged.width, kWidth);
    ASSERT_EQ(damaged.height, kHeight);
    EXPECT_EQ(differing_pixels(damaged, whole), 0u);
    // The page's scrollbar, shown by a scroll, has faded by the next step: its fade follows the clock, which must
    // not run into the middle of a pair.
    state().web_frame.page_scrolled_at = -1.0e9;
  }

  // Every other frame was drawn whole by the test; the ones between were drawn from their damage, and those after
  // a change on screen drew only part of the window. An unchanged frame drew nothing again.
  const std::vector<nlohmann::json> frames = frame_records(trace());
  ASSERT_GE(frames.size(), 2 * steps.size());
  std::size_t partial = 0;
  std::size_t nothing = 0;
  std::size_t layers_in_part = 0;
  for (const nlohmann::json& frame : frames) {
    layers_in_part += frame.value("layers_in_part", std::uint64_t{0});
    const auto pixels = frame.value("damaged_px", std::uint64_t{0});
    if (!frame.value("drawn_whole", true)) {
      ++partial;
      nothing += pixels == 0;
      EXPECT_LT(pixels, std::uint64_t{kWidth} * kHeight);
    }
  }
  EXPECT_GE(partial, 4u) << "few frames were drawn from their damage";
  EXPECT_GE(nothing, 1u) << "an unchanged frame drew again";
  // The page's tiles whose commands changed were drawn again around the change over their kept textures.
  EXPECT_GE(layers_in_part, 1u) << "every changed tile was drawn whole";
}

// The page's own scrollbar is an overlay one: none while the page rests, a thin thumb over the right edge from the
// frame after it scrolls, placed by the offset, and gone again once it has faded; nothing else on the page moves
// for it.
TEST_F(DamagedFrameWindowTest, ThePagesOverlayScrollbarShowsWhileItScrollsThenFades) {
  RunnerState& runner = state();
  // The rows of the bar's column (the page is #fafafa there) that something darker covers: first and count.
  const auto bar_rows = [](const RgbaImage& image) {
    std::pair<std::uint32_t, std::uint32_t> rows{0, 0};
    for (std::uint32_t y = 0; y < image.height; ++y) {
      const std::size_t at = (std::size_t{y} * image.width + 793) * 4;
      if (image.pixels[at] >= 0xf0) continue;
      if (rows.second++ == 0) rows.first = y;
    }
    return rows;
  };
  const auto scroll_to = [&](float y) {
    SmoothScroll& scroll = runner.content_scroll();
    scroll.y = scroll.target_y = y;
    scroll.animating = false;
  };
  EXPECT_EQ(bar_rows(draw_and_capture()).second, 0u) << "a page at rest shows no bar";

  scroll_to(100);
  const RgbaImage shown = draw_and_capture();
  const auto [top, length] = bar_rows(shown);
  EXPECT_GE(length, 24u) << "no thumb while the page scrolls";
  scroll_to(250);
  const RgbaImage further = draw_and_capture();
  EXPECT_GT(bar_rows(further).first, top) << "the thumb did not follow the offset";

  runner.web_frame.page_scrolled_at -= 2.0;  // as if two seconds had passed
  const RgbaImage faded = draw_and_capture();
  EXPECT_EQ(bar_rows(faded).second, 0u) << "the bar did not fade";
  std::size_t outside = 0;
  for (std::uint32_t y = 0; y < faded.height; ++y) {
    for (std::uint32_t x = 0; x < faded.width; ++x) {
      if (x >= 788 && x < 798) continue;
      const std::size_t at = (std::size_t{y} * faded.width + x) * 4;
      outside += !std::equal(faded.pixels.begin() + at, faded.pixels.begin() + at + 4, further.pixels.begin() + at);
    }
  }
  EXPECT_EQ(outside, 0u) << "the bar changed pixels away from the edge";
}

}  // namespace
}  // namespace morva::scene
