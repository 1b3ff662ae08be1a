// A scripted page installed in the runner as a finished load delivers it, with a real text provider: the window's
// resize lays its live document out again at the new size, and its script runtime answers to the runner's theme.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "morva-scene/tests/runner_page_fixture.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;
using testing::eval;
using testing::runner_showing;

// The box a script added is 50% wide; a sheet of the page gives it another height in a narrow window.
constexpr const char* kScriptedBox =
    "<!doctype html><html><head><style>#box{height:20px}"
    "@media (max-width: 600px){#box{height:7px}}</style></head><body style='margin:0'>"
    "<script>const box = document.createElement('div'); box.id = 'box'; box.style.width = '50%';"
    "document.body.appendChild(box);</script></body></html>";

constexpr const char* kBoxSize =
    "(() => { const r = document.getElementById('box').getBoundingClientRect(); return r.width + 'x' + r.height; "
    "})()";

TEST(RunnerLivePageTest, AResizeLaysTheScriptedDocumentOutAgainWithItsMediaRules) {
  auto runner = runner_showing(kScriptedBox);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  EXPECT_EQ(eval(*runner, kBoxSize), "400x20");
  const uint64_t epoch = runner->state->view_epoch;

  runner->state->on_resized(500, 600);
  EXPECT_EQ(eval(*runner, kBoxSize), "250x7");
  EXPECT_EQ(eval(*runner, "innerWidth"), "500");
  EXPECT_GT(runner->state->view_epoch, epoch);

  // Back to the wide window: the narrow rule lets go again.
  runner->state->on_resized(900, 600);
  EXPECT_EQ(eval(*runner, kBoxSize), "450x20");
}

TEST(RunnerLivePageTest, AScriptsLayoutReadAfterAResizeLaysOutAtTheNewSize) {
  auto runner = runner_showing(kScriptedBox);
  ASSERT_NE(runner->state->page_runtime, nullptr);
  runner->state->on_resized(500, 600);
  // A new sheet invalidates the whole document; the read's own commit lays it out in the content area as it is.
  EXPECT_EQ(eval(*runner,
                 "document.head.appendChild(document.createElement('style')).textContent = '#box{color:red}';"
                 "document.getElementById('box').getBoundingClientRect().width"),
            "250");
}

TEST(RunnerLivePageTest, ThePageAnswersToTheRunnersTheme) {
  for (const bool light : {true, false}) {
    auto runner = runner_showing("<!doctype html><body><script>window.seen = 1;</script></body>", light);
    ASSERT_NE(runner->state->page_runtime, nullptr);
    EXPECT_EQ(eval(*runner, "matchMedia('(prefers-color-scheme: dark)').matches"), light ? "false" : "true")
        << "light=" << light;
    EXPECT_EQ(eval(*runner, "matchMedia('(prefers-color-scheme: light)').matches"), light ? "true" : "false")
        << "light=" << light;
  }
}

TEST(RunnerLivePageTest, ThePagesStyleSheetsAnswerToTheRunnersTheme) {
  constexpr const char* kThemed =
      "<!doctype html><html><head><style>#box{height:20px}"
      "@media (prefers-color-scheme: dark){#box{height:9px}}</style></head><body style='margin:0'>"
      "<div id='box'></div><script>window.seen = 1;</script></body></html>";
  for (const bool light : {true, false}) {
    auto runner = runner_showing(kThemed, light);
    ASSERT_NE(runner->state->page_runtime, nullptr);
    EXPECT_EQ(eval(*runner, "document.getElementById('box').getBoundingClientRect().height"), light ? "20" : "9")
        << "light=" << light;
  }
}

}  // namespace
}  // namespace morva::scene
