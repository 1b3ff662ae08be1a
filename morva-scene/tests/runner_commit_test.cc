// The commit of a script tick: the hit geometry it builds (once) and the document generation it moves to, the frame
// it asks for, the nodes it hands the next frame, and the natural size of images whose bytes came in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <memory>
#include <string>

#include "morva-scene/input/page_geometry.h"
#include "morva-scene/tests/runner_page_fixture.h"
#include "morva-web/layout/node_geometry.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::eval;
using testing::runner_showing;

constexpr const char* kBoxPage =
    "<!doctype html><body style='margin:0'><div id=box style='height:20px;background:blue'></div>"
    "<p id=text>one</p><script>window.ready = 1;</script></body>";

// The page after its first frame and ticks, so that its hit geometry exists and nothing is left to commit.
std::unique_ptr<FakeRunner> settled(const char* html) {
  auto runner = runner_showing(html);
  for (int i = 0; i < 3; ++i) {
    runner->state->frame_needed = true;
    runner->state->handle_redraw();
    runner->state->about_to_wait_js_tick();
  }
  runner->state->frame_needed = true;
  runner->state->handle_redraw();
  (void)runner->state->commit_page_writes();
  return runner;
}

std::uint64_t geometry_builds(const FakeRunner& runner) {
  const PageGeometry* geometry = runner.state->page_hit_geometry();
  return geometry ? geometry->epoch() : 0;
}

web::NodeId node_of(FakeRunner& runner, const std::string& id) {
  const auto document = runner.state->page->document().borrow();
  for (const auto& [node, entry] : document->nodes) {
    const std::string* value = entry.attributes.find("id");
    if (value != nullptr && *value == id) return node;
  }
  ADD_FAILURE() << "no #" << id;
  return 0;
}

// What one commit of one script write does, and what the frame after it builds again.
struct CommitCase {
  const char* name;
  const char* write;
  bool paint_only;  // the write changes colours alone
};

TEST(RunnerCommitTest, ACommitBuildsTheHitGeometryOnceForItsNewGenerationAndAsksForOneFrame) {
  for (const CommitCase& c : {CommitCase{"colour", "document.getElementById('box').style.background = 'red'", true},
                              CommitCase{"height", "document.getElementById('box').style.height = '40px'", false},
                              CommitCase{"text", "document.getElementById('text').textContent = 'two two'", false}}) {
    SCOPED_TRACE(c.name);
    auto runner = settled(kBoxPage);
    RunnerState& state = *runner->state;
    ASSERT_NE(state.page_hit_geometry(), nullptr);
    const std::uint64_t builds = geometry_builds(*runner);
    const std::uint64_t generation = state.document_generation;
    state.frame_needed = false;
    const int redraws = runner->window->redraw_requests;

    (void)eval(*runner, c.write);
    ASSERT_TRUE(state.commit_page_writes());
    EXPECT_EQ(state.document_generation, generation + 1);
    EXPECT_EQ(geometry_builds(*runner), builds + 1) << "built by the commit";
    EXPECT_TRUE(state.frame_needed);
    EXPECT_EQ(runner->window->redraw_requests, redraws + 1) << "one frame asked for";
    EXPECT_TRUE(state.commit_node_sets.whole_document || !state.commit_node_sets.changed.empty())
        << "the frame paints the written node again";
    if (c.paint_only) {
      EXPECT_FALSE(state.commit_node_sets.whole_document);
      EXPECT_TRUE(state.commit_node_sets.changed.contains(node_of(*runner, "box")));
    }

    // The frame and the input after it use the commit's geometry as it stands.
    state.handle_redraw();
    EXPECT_EQ(geometry_builds(*runner), builds + 1) << "not built again for the frame";
    EXPECT_TRUE(!state.commit_node_sets.whole_document && state.commit_node_sets.changed.empty())
        << "the painted frame took the nodes";
  }
}

TEST(RunnerCommitTest, ACommitOfNothingAsksForNoFrameAndKeepsTheGeneration) {
  auto runner = settled(kBoxPage);
  RunnerState& state = *runner->state;
  const std::uint64_t builds = geometry_builds(*runner);
  const std::uint64_t generation = state.document_generation;
  state.frame_needed = false;
  const int redraws = runner->window->redraw_requests;
  EXPECT_FALSE(state.commit_page_writes());
  EXPECT_EQ(state.document_generation, generation);
  EXPECT_EQ(geometry_builds(*runner), builds);
  EXPECT_FALSE(state.frame_needed);
  EXPECT_EQ(runner->window->redraw_requests, redraws);
  EXPECT_TRUE(state.commit_node_sets.changed.empty());
}

TEST(RunnerCommitTest, GeometryFromBeforeAGenerationIsCarriedOnlyWhenNoBoxMoved) {
  for (const bool geometry_changed : {false, true}) {
    SCOPED_TRACE(geometry_changed ? "geometry changed" : "paint only");
    auto runner = settled(kBoxPage);
    RunnerState& state = *runner->state;
    const std::uint64_t builds = geometry_builds(*runner);
    // A repaint of the page (one view epoch), then the new generation it belongs to.
    ++state.view_epoch;
    state.advance_document_generation(geometry_changed);
    state.frame_needed = true;
    state.handle_redraw();
    EXPECT_EQ(geometry_builds(*runner), builds + (geometry_changed ? 1 : 0));
  }
}

// A 7 × 5 PNG.
constexpr const char* kPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAcAAAAFCAIAAAAG+GGPAAAAEklEQVR4nGP4z8CAibAIUUUUAKEvIt57lX2fAAAAAElFTkSuQmCC";

TEST(RunnerCommitTest, AScriptInsertedImageLaysOutAtItsNaturalSizeOnceItsBytesAreRead) {
  auto runner = settled(kBoxPage);
  RunnerState& state = *runner->state;
  (void)eval(*runner, std::string("const img = document.createElement('img'); img.id = 'pic';"
                                  "img.style.display = 'block'; img.src = '") + kPng +
                          "'; document.body.appendChild(img); window.pic = img;");
  // The script's decode finishes on a worker; the ticks after it lay the page out.
  for (int i = 0; i < 400 && eval(*runner, "pic.complete") != "true"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state.about_to_wait_js_tick();
  }
  for (int i = 0; i < 3; ++i) {
    state.about_to_wait_js_tick();
    state.frame_needed = true;
    state.handle_redraw();
  }
  EXPECT_EQ(eval(*runner, "pic.naturalWidth + 'x' + pic.naturalHeight"), "7x5");
  EXPECT_EQ(eval(*runner, "pic.offsetWidth + 'x' + pic.offsetHeight"), "7x5");
  const auto document = state.page->document().borrow();
  const web::NodeGeometry& box = web::geometry(*document, node_of(*runner, "pic"));
  EXPECT_EQ(box.width, 7);
  EXPECT_EQ(box.height, 5);
}

// The output the frame draws after a commit: the commands of the written nodes are built again in place of
// theirs, and the list is what a whole build of the document gives; a change of the view that no commit
// explains builds it whole.
TEST(RunnerCommitTest, TheFrameAfterACommitPaintsTheWrittenNodesAgainInTheOutputItHas) {
  constexpr const char* kCards =
      "<!doctype html><body style='margin:0'>"
      "<div id=a style='width:200px;height:100px;overflow:hidden'><p id=first>one</p></div>"
      "<div id=b style='width:200px;height:100px;overflow:hidden'><p id=second>two</p><span>x</span></div>"
      "<script>window.ready = 1;</script></body>";
  const auto same_commands = [](const web::PaintOutput& a, const web::PaintOutput& b) {
    const auto& x = *a.stream.commands;
    const auto& y = *b.stream.commands;
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i].type() != y[i].type() || x[i].node_id != y[i].node_id || x[i].paint_order != y[i].paint_order) {
        return false;
      }
    }
    return true;
  };
  for (const char* write :
       {"document.getElementById('second').textContent = 'a longer text that wraps onto a second line or more'",
        "document.getElementById('second').textContent = 'x'; document.getElementById('second').offsetHeight",
        "document.getElementById('first').style.color = 'red'"}) {
    SCOPED_TRACE(write);
    auto runner = settled(kCards);
    RunnerState& state = *runner->state;
    const web::PaintOutput* before = state.page_paint_output();
    ASSERT_NE(before, nullptr);
    const auto* commands = before->stream.commands.get();
    (void)eval(*runner, write);
    state.take_layout_flush_results();
    (void)state.commit_page_writes();
    const web::PaintOutput* after = state.page_paint_output();
    EXPECT_EQ(after->stream.commands.get(), commands) << "refreshed in place, not built whole";
    const web::PaintOutput fresh =
        web::build_paint_output(*state.page->document().borrow(), *state.page->paint().borrow(), {});
    EXPECT_TRUE(same_commands(*after, fresh));
  }
  auto runner = settled(kCards);
  RunnerState& state = *runner->state;
  const auto* commands = state.page_paint_output()->stream.commands.get();
  ++state.view_epoch;
  EXPECT_NE(state.page_paint_output()->stream.commands.get(), commands) << "an unexplained change builds it whole";
}

}  // namespace
}  // namespace morva::scene
