// The page's scrolling area after a script's commit follows only the boxes the commit changed: whatever the
// change, it must be the area a walk of the whole document gives as it then stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "morva-scene/page/services/document_geometry.h"
#include "morva-scene/tests/runner_page_fixture.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::eval;
using testing::runner_showing;

// Cards of a fixed size in a box of a fixed size, so that a change inside a card lays out that card alone: one
// card holds the box reaching furthest right, one the box reaching furthest down, one clips a box that overflows
// it; a fixed box and a hidden one reach past everything but count for nothing.
std::string area_page() {
  std::string html =
      "<!doctype html><body style='margin:0'>"
      "<div id=fixed style='position:fixed;left:0;top:0;width:5000px;height:5000px'></div>"
      "<main style='width:700px;height:1500px'>";
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    std::string inner = "<p id=p" + n + " style='margin:0'>card " + n + "</p>";
    if (i == 0) inner += "<div id=wide style='width:1500px;height:20px'></div>";
    if (i == 5) inner += "<div id=inside style='width:2000px;height:3000px'></div>";
    if (i == 7) inner += "<div id=hidden style='visibility:hidden;width:4000px;height:40px'></div>";
    if (i == 9) inner += "<div id=tall style='width:20px;height:1800px'></div>";
    const std::string clip = i == 5 ? ";overflow:hidden" : "";
    html += "<section id=c" + n + " style='width:180px;height:60px;margin:4px" + clip + "'>" + inner + "</section>";
  }
  return html + "</main><script>window.t = (id) => document.getElementById(id);</script></body>";
}

std::unique_ptr<FakeRunner> settled(const std::string& html = area_page()) {
  auto runner = runner_showing(html);
  for (int i = 0; i < 3; ++i) {
    runner->state->frame_needed = true;
    runner->state->handle_redraw();
    runner->state->about_to_wait_js_tick();
  }
  (void)runner->state->commit_page_writes();
  (void)runner->state->page_scrolling_area();
  return runner;
}

std::pair<float, float> walked_whole(RunnerState& state) {
  return document_scrolling_area(*state.page->document().borrow());
}

struct AreaCase {
  const char* name;
  const char* write;
  bool followed;  // the area follows the commit rather than walking the document whole
};

TEST(RunnerScrollingAreaTest, TheAreaACommitLeavesIsTheOneAWholeWalkGives) {
  const AreaCase cases[] = {
      {"text in a card", "t('p4').textContent = 'a much longer text that wraps onto several lines'", false},
      {"the box reaching furthest right shrinks", "t('wide').style.width = '900px'", false},
      {"the box reaching furthest down grows", "t('tall').style.height = '2500px'", false},
      {"the box reaching furthest down shrinks", "t('tall').style.height = '10px'", false},
      {"a clipped box shrinks", "t('inside').style.width = '100px'", true},
      {"a clipping box stops clipping", "t('c5').style.overflow = 'visible'", false},
      {"a box is hidden", "t('wide').style.visibility = 'hidden'", true},
      {"a hidden box shows", "t('hidden').style.visibility = 'visible'", true},
      {"a box leaves the flow as fixed", "t('tall').style.position = 'fixed'", true},
      {"display none", "t('tall').style.display = 'none'", false},
      {"insert", "const d = document.createElement('div'); d.style.width = '3000px'; d.style.height = '5px';"
                 "t('c3').appendChild(d)", false},
      {"remove", "t('wide').remove()", false},
      {"remove inside a clipping card", "t('inside').remove()", true},
      {"remove a card's paragraph", "t('p5').remove()", true},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto runner = settled();
    RunnerState& state = *runner->state;
    const std::pair<float, float> before = state.page_scrolling_area();
    ASSERT_EQ(before, walked_whole(state));
    const std::uint64_t measures = state.page_scrolling_area_measures();

    (void)eval(*runner, c.write);
    ASSERT_TRUE(state.commit_page_writes());
    EXPECT_EQ(state.page_scrolling_area(), walked_whole(state));
    if (c.followed) {
      EXPECT_EQ(state.page_scrolling_area_measures(), measures) << "followed the change";
    }
  }
}

TEST(RunnerScrollingAreaTest, ChangesOneAfterAnotherWithFramesBetweenStayAsWalkedWhole) {
  auto runner = settled();
  RunnerState& state = *runner->state;
  const std::pair<float, float> first = state.page_scrolling_area();
  for (const char* write : {"t('wide').style.width = '600px'", "t('tall').style.height = '500px'",
                            "t('inside').style.width = '100px'", "t('c5').style.overflow = 'visible'",
                            "t('inside').style.height = '10px'", "t('tall').style.height = '2600px'",
                            "t('wide').style.width = '1500px'", "t('c2').remove()", "t('c0').style.width = '50px'"}) {
    SCOPED_TRACE(write);
    (void)eval(*runner, write);
    ASSERT_TRUE(state.commit_page_writes());
    state.frame_needed = true;
    state.handle_redraw();
    EXPECT_EQ(state.page_scrolling_area(), walked_whole(state));
  }
  EXPECT_NE(state.page_scrolling_area(), first) << "the changes moved the area";
}

TEST(RunnerScrollingAreaTest, APageWithAStickyBoxFollowsItsCommitsAndIsNotWalkedPerAsk) {
  std::string html = area_page();
  html.insert(html.find("<main"), "<div id=bar style='position:sticky;top:0;width:2400px;height:20px'></div>");
  auto runner = settled(html);
  RunnerState& state = *runner->state;
  const std::uint64_t measures = state.page_scrolling_area_measures();
  // Each frame and pointer event asks for the area again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.page_scrolling_area(), walked_whole(state));
  EXPECT_EQ(state.page_scrolling_area().first, 2400.0f) << "the sticky bar reaches furthest right";
  for (const char* write : {"t('inside').style.width = '100px'", "t('p5').remove()", "t('inside').remove()"}) {
    SCOPED_TRACE(write);
    (void)eval(*runner, write);
    ASSERT_TRUE(state.commit_page_writes());
    EXPECT_EQ(state.page_scrolling_area(), walked_whole(state));
  }
  EXPECT_EQ(state.page_scrolling_area_measures(), measures) << "followed every commit";
}

// A frame's document reaches as far as a walk of it gives after each of its commits, whole or of a part (here of
// a fixed-size box whose children overflow it), and follows those commits.
TEST(RunnerScrollingAreaTest, AFrameDocumentsExtentFollowsItsCommits) {
  auto runner = runner_showing(
      "<body style='margin:0'><iframe srcdoc=\"<body style='margin:0'>"
      "<div id=abs style='position:absolute;left:0;top:0;width:50px;height:50px'><div id=grow style='height:10px'></div>"
      "<div id=wide style='width:3000px;height:5px'></div></div>"
      "<div style='position:sticky;top:0;height:20px'></div><div style='height:300px'></div></body>\" "
      "style='width:100px;height:100px;border:0'></iframe></body>");
  RunnerState& state = *runner->state;
  state.create_frame_runtimes();
  ASSERT_EQ(state.frame_runtimes.size(), 1u);
  state.tick_all_frame_runtimes();
  const auto walked = [&] {
    const FrameRuntime& frame = state.frame_runtimes[0];
    return document_scrolling_area(*frame.documents->document.borrow());
  };
  const auto extent = [&] {
    const FrameRuntime& frame = state.frame_runtimes[0];
    return std::pair{frame.content_width, frame.content_height};
  };
  ASSERT_EQ(extent(), walked());
  ASSERT_TRUE(state.frame_runtimes[0].scrolling_area);
  const std::uint64_t measures = state.frame_runtimes[0].scrolling_area->whole_measures();
  struct FrameCase {
    const char* write;
    std::pair<float, float> extent;
  };
  const FrameCase cases[] = {
      {"document.getElementById('grow').style.height = '2000px'", {3000.0f, 2005.0f}},
      {"document.getElementById('wide').remove()", {100.0f, 2000.0f}},
      {"document.getElementById('grow').style.height = '10px'", {100.0f, 320.0f}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.write);
    ASSERT_NE(state.frame_runtimes[0].runtime->eval_to_string(std::string(c.write) + "; 'ok'").value_or("threw"),
              "threw");
    state.tick_all_frame_runtimes();
    EXPECT_EQ(extent(), walked());
    EXPECT_EQ(extent(), c.extent);
  }
  EXPECT_EQ(state.frame_runtimes[0].scrolling_area->whole_measures(), measures) << "followed every commit";
}

}  // namespace
}  // namespace morva::scene
