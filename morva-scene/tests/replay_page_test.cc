// Pages built through the engine's whole pipeline and replayed: the replay's order values follow the paint
// output's stacking, and its scroll containers carry the geometry layout gave them.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "morva-scene/paint/replay.h"
#include "morva-web/paint/paint_output.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"
#include "morva-scene/tests/paint_commands_fixture.h"

namespace morva::scene {
namespace {

using zog::draw::FillRect;
using zog::draw::Painter;
using zog::draw::PaintRect;

// Holds the results of one replay together. The tests read pointers into painter.commands, so
// these stay good only while the ReplayedPage they came from lives.
struct ReplayedPage {
  web::DocumentPipelineOutput page;
  web::PaintOutput output;
  // The same 400 by 400 as the viewport given to layout, at scale 1, so the tests can write
  // expected rectangles with the page's own CSS numbers.
  Painter painter{1, 400, 400};
  std::vector<ScrollContainerRecord> records;
};

// Runs layout, paint output and replay in that order, each step reading what the one before
// stored. What `inputs` points to must outlive the call.
std::unique_ptr<ReplayedPage> replay_page(std::string_view html, const ReplayInputs& inputs = {}) {
  const web::testing::FixedAdvanceTextMeasurer measurer;
  auto replayed = std::make_unique<ReplayedPage>();
  replayed->page = web::process_top_level_document(html, web::FetchedTexts{}, {400, 400}, measurer);
  replayed->output = web::build_paint_output(replayed->page.document, replayed->page.paint, web::FrameDocuments{});
  // Fills two results at once: the draw commands in the painter and one record for each scroll
  // container in `records`.
  replay_web_paint_commands(replayed->painter, replayed->output.stream, inputs, replayed->records);
  return replayed;
}

// The order value of the fill that covers exactly `rect`.
std::optional<std::int32_t> z_of(const Painter& painter, const PaintRect& rect) {
  // The first exact match wins, so the boxes a test looks up need rectangles that differ from one
  // another.
  for (const FillRect* fill : testing::all_of<FillRect>(painter.commands)) {
    if (fill->rect == rect) return fill->z;
  }
  // An empty result means that no such fill was painted; callers assert on it before they
  // dereference.
  return std::nullopt;
}

// The lower sibling comes later in the document, so document order alone would put it on top;
// z-index 1000 against 1 has to decide.
TEST(ReplayedPage, ChildrenOfARaisedDialogPaintAboveItAndItAboveLowerSiblings) {
  const auto replayed = replay_page(R"html(<body style="margin:0">
    <div role="dialog" style="position:absolute; z-index:1000; left:10px; top:10px; width:200px; height:100px;
         background:rgb(255,0,0)">
      <div style="width:50px; height:20px; background:rgb(0,0,255)">
        <div style="width:30px; height:10px; background:rgb(0,0,0)"></div>
      </div>
    </div>
    <div style="position:relative; z-index:1; width:300px; height:300px; background:rgb(0,255,0)"></div>
  </body>)html");
  const std::optional<std::int32_t> dialog = z_of(replayed->painter, {10, 10, 200, 100});
  // Neither inner box has an offset, so both share the dialog's corner at (10, 10) and only their
  // sizes tell them apart.
  const std::optional<std::int32_t> child = z_of(replayed->painter, {10, 10, 50, 20});
  const std::optional<std::int32_t> grandchild = z_of(replayed->painter, {10, 10, 30, 10});
  // The absolutely positioned dialog takes no room in the flow, so this box starts at the top of
  // the body.
  const std::optional<std::int32_t> lower = z_of(replayed->painter, {0, 0, 300, 300});
  ASSERT_TRUE(dialog && child && grandchild && lower);
  EXPECT_LT(*lower, *dialog);
  EXPECT_LT(*dialog, *child);
  EXPECT_LT(*child, *grandchild);
}

TEST(ReplayedPage, ALaterSiblingPaintsAboveAnEarlierSiblingsDescendants) {
  // Order values taken from the ancestors as well would put the deep block above the later sibling.
  const auto replayed = replay_page(R"html(<body style="margin:0">
    <div style="width:100px; height:40px"><div style="width:80px; height:40px">
      <div style="width:60px; height:40px; background:rgb(0,0,0)"></div>
    </div></div>
    <div style="margin-top:-20px; width:70px; height:40px; background:rgb(9,9,9)"></div>
  </body>)html");
  const std::optional<std::int32_t> deep = z_of(replayed->painter, {0, 0, 60, 40});
  // The first block ends at y 40 and the margin of -20 pulls this one up to y 20, so the two fills
  // overlap from y 20 to 40.
  const std::optional<std::int32_t> later = z_of(replayed->painter, {0, 20, 70, 40});
  ASSERT_TRUE(deep && later);
  EXPECT_LT(*deep, *later);
}

TEST(ReplayedPage, AScrolledContainerReportsItselfAndPlacesItsThumb) {
  const char* html = R"html(<body style="margin:0">
    <div id="s" style="overflow:auto; width:300px; height:200px"><div style="height:800px"></div></div>
  </body>)html";
  // The first replay serves to learn the container's target, which then keys the offset for a
  // second replay of the same markup.
  const auto first = replay_page(html);
  ASSERT_EQ(first->records.size(), 1u);
  const ScrollContainerRecord& record = first->records[0];
  EXPECT_EQ(record.state.viewport_height, 200.0f);
  EXPECT_EQ(record.state.content_height, 800.0f);

  ScrollContext scroll;
  // Horizontal offset, vertical offset and fade. The content can scroll 800 - 200 = 600 px, so 300
  // is half way: 4 + 144 / 2 = 76.
  scroll.offsets[record.target] = {0, 300, 1};
  const auto scrolled = replay_page(html, {.scroll = &scroll});
  const auto thumbs = testing::all_of<zog::draw::FillRoundedRect>(scrolled->painter.commands);
  ASSERT_EQ(thumbs.size(), 1u);
  // Track 192 px from y 4; a 48 px thumb half way along its 144 px of travel sits at 76 once the layer moves it.
  EXPECT_EQ(thumbs[0]->rrect.rect.height, 48.0f);
  // The thumb's rectangle alone is not its place on the page; the vertical shift of its transform
  // has to be added.
  EXPECT_FLOAT_EQ(thumbs[0]->rrect.rect.y + thumbs[0]->transform.f, record.state.origin.y + 76.0f);
  EXPECT_EQ(scrolled->records[0].state.offset_y, 300.0f);
}

TEST(ReplayedPage, AnOverlayThumbFadesWithTheScrollContextAndOverflowScrollAlwaysShowsIt) {
  const auto thumbs_at = [](const char* overflow, float fade) {
    const std::string html = std::string("<body style='margin:0'><div style='overflow-y:") + overflow +
                             ";width:300px;height:200px'><div style='height:800px'></div></div></body>";
    // `at` throws when no container was recorded, which fails the test instead of reading past the
    // end.
    const auto first = replay_page(html);
    ScrollContext scroll;
    scroll.offsets[first->records.at(0).target] = {0, 0, fade};
    const auto faded = replay_page(html, {.scroll = &scroll});
    // Copies: the painter and its commands go with the replay when this returns.
    std::vector<zog::draw::FillRoundedRect> thumbs;
    for (const auto* thumb : testing::all_of<zog::draw::FillRoundedRect>(faded->painter.commands)) {
      thumbs.push_back(*thumb);
    }
    return thumbs;
  };
  // At fade 0 the thumb is left out of the commands altogether, not drawn with zero alpha.
  EXPECT_TRUE(thumbs_at("auto", 0).empty());
  const auto half = thumbs_at("auto", 0.5f);
  ASSERT_EQ(half.size(), 1u);
  const auto full = thumbs_at("auto", 1);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_LT(std::get<zog::draw::SolidBrush>(half[0].brush).color.a,
            std::get<zog::draw::SolidBrush>(full[0].brush).color.a);
  // The same fade of 0 that hides the bar under `auto` has no effect under `scroll`.
  EXPECT_EQ(thumbs_at("scroll", 0).size(), 1u);
  // Without an entry for the container its bar shows at full strength.
  const auto plain = replay_page("<body style='margin:0'><div style='overflow:auto;width:300px;height:200px'>"
                                 "<div style='height:800px'></div></div></body>");
  EXPECT_EQ(testing::all_of<zog::draw::FillRoundedRect>(plain->painter.commands).size(), 1u);
}

}  // namespace
}  // namespace morva::scene
