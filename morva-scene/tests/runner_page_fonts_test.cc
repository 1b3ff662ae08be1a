// A page's web fonts in the runner: a batch for the shown page waits for its first visible frame, then lays its
// text out again with the new face, once; the face stays the page's own, so the shell's provider and the next page
// measure as before; the page's used faces go to one worker each, also those of sheets its scripts add; and the
// next page's autofocus control is focused after its scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/tests/runner_fakes.h"
#include "morva-scene/window/runtimes/frame_runtimes.h"
#include "morva-scene/window/frames/web_frame.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;

// This string is the load's address and also the key of its font batches: a WebFontBatch carrying
// it applies to the page shown under it, and one carrying another page's address is skipped as
// stale.
constexpr const char* kUrl = "https://app.test/page.html";
constexpr const char* kNextUrl = "https://app.test/next.html";

// A span of eight i's in the family the page's web font takes, and a script so the page gets a runtime.
constexpr const char* kTextPage =
    "<!doctype html><body style='margin:0'><span id=t style=\"font-family:'DejaVu Sans'; display:inline-block\">"
    "iiiiiiii</span><script>globalThis.ready = 1</script></body>";
// The span is an inline-block, so its box is as wide as its text and this width follows the face
// used. String() makes the script yield text that std::stof can read; an exact string comparison
// then shows an unchanged layout. The framed document uses the same id, so the script serves there
// too.
constexpr const char* kTextWidth = "String(document.getElementById('t').getBoundingClientRect().width)";

// What the installation printed.
std::string show(FakeRunner& runner, const std::string& url, const std::string& html,
                 std::vector<FontFaceRule> fonts = {}) {
  // gtest allows one stderr capture at a time and this function opens its own, so a caller must
  // end its capture before calling and start the next one afterwards.
  PageLoadResult result;
  result.fonts = std::move(fonts);
  result.html = std::make_shared<const std::string>(html);
  // The result carries the scripts beside the HTML, so they are gathered here from a separate
  // parse of the same text.
  result.scripts = load_page_scripts(*net::page_loader_client(), url, web::ParsedHtml::parse(html).document());
  runner.state->pending_web_url = url;
  EXPECT_TRUE(runner.state->page_load_sender().send(PageLoadMessage{url, std::move(result)}));
  ::testing::internal::CaptureStderr();
  // Takes the message sent above and installs the page before returning, so callers can evaluate
  // scripts and read the layout at once, without running the event loop.
  runner.state->apply_page_load_result();
  std::string log = ::testing::internal::GetCapturedStderr();
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function. A missing runtime
  // is recorded as a failure and the log is still returned.
  EXPECT_NE(runner.state->page_runtime, nullptr) << log;
  return log;
}

// The fallback words make a failed string comparison readable. They are not numbers, so std::stof
// would throw on them.
std::string eval(FakeRunner& runner, const std::string& script) {
  return runner.state->page_runtime ? runner.state->page_runtime->eval_to_string(script).value_or("threw")
                                    : "no runtime";
}

TEST(RunnerPageFontsTest, AWebFontIsThePagesOwnAndRelaysItOutOnce) {
  // Covers the whole test: the checks that a line is absent mean something only while progress
  // under this tag is shown.
  const morva::base::testing::ShownProgress shown{"web-fonts"};
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider);
  zog::draw::TextRunRequest run;
  run.text = "iiiiiiii";
  run.family = "'DejaVu Sans'";
  // Measured through the very provider the runner is given, before a page exists. The same request
  // is measured again after registration, which would reveal a page's face added to the shared
  // provider.
  const float shell_width = (*provider)->measure_run(run);
  FakeRunner runner(nullptr, *provider);
  (void)show(runner, kUrl, kTextPage);
  const std::string installed = eval(runner, kTextWidth);

  // The batch gives the monospaced font's bytes the name of the installed proportional family. The
  // page's face must therefore win over an installed one of the same name, and the change is
  // measurable: an i is narrow in the proportional font but takes a full cell in the monospaced
  // one.
  const WebFontBatch batch{kUrl, {LoadedWebFont{"DejaVu Sans",
                                                zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono),
                                                400, 400, 400}}};
  ASSERT_TRUE(runner.state->web_font_sender().send(batch));
  // Before the page's first visible frame the batch waits, so that frame is not held up by a relayout.
  ASSERT_TRUE(runner.state->awaiting_first_visible_frame);
  ::testing::internal::CaptureStderr();
  runner.state->handle_about_to_wait();
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("Registered"), std::string::npos) << printed;
  EXPECT_EQ(eval(runner, kTextWidth), installed);
  // The pass took the batch off the channel and kept it. Neither the missing line nor the
  // unchanged width above could tell a waiting batch from a dropped one.
  EXPECT_EQ(runner.state->deferred_font_batches.size(), 1u);
  // Drawing the first visible frame clears the flag that held the batch back.
  runner.state->handle_redraw();
  ASSERT_FALSE(runner.state->awaiting_first_visible_frame);
  ::testing::internal::CaptureStderr();
  // Nothing new was sent, so whatever registers now comes from the deferred list.
  runner.state->handle_about_to_wait();
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(runner.state->deferred_font_batches.empty());
  EXPECT_NE(printed.find("[web-fonts] \u2713 Registered: DejaVu Sans (weight 400, style normal)"), std::string::npos)
      << printed;
  const std::string with_font = eval(runner, kTextWidth);
  // The factor leaves room for rounding while ruling out an unchanged face: an installed width of
  // 40 would have to grow past 52.
  EXPECT_GT(std::stof(with_font), std::stof(installed) * 1.3f) << installed << " -> " << with_font;
  EXPECT_FLOAT_EQ((*provider)->measure_run(run), shell_width) << "the shell's fonts are untouched";

  // The same batch again registers nothing and prints nothing.
  ASSERT_TRUE(runner.state->web_font_sender().send(batch));
  ::testing::internal::CaptureStderr();
  // The first frame is already drawn, so this batch is handled in this pass instead of being
  // deferred, and the silence means it was recognised as a duplicate.
  runner.state->handle_about_to_wait();
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("[web-fonts]"), std::string::npos) << printed;

  // The next page measures with the installed face again; the first page's faces went with it.
  (void)show(runner, kNextUrl, kTextPage);
  // The markup is the same and only the address differs, so the width must match the first
  // measurement exactly.
  EXPECT_EQ(eval(runner, kTextWidth), installed);
}

TEST(RunnerPageFontsTest, ABatchForAPageLeftIsStale) {
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider);
  FakeRunner runner(nullptr, *provider);
  (void)show(runner, kUrl, kTextPage);
  // With the first visible frame drawn, waiting for it cannot be a reason for the batch to stay in
  // the deferred list checked at the end.
  runner.state->handle_redraw();
  // The list of faces is empty because the address alone decides that the batch is stale.
  ASSERT_TRUE(runner.state->web_font_sender().send(WebFontBatch{"https://app.test/left.html", {}}));
  const morva::base::testing::ShownProgress shown{"web-fonts"};  // a stale batch's line is progress
  ::testing::internal::CaptureStderr();
  runner.state->handle_about_to_wait();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // The text searched for stops before the current address, so the test does not fix how that is
  // printed.
  EXPECT_NE(printed.find("[web-fonts] Skipping stale font batch for https://app.test/left.html (current: "),
            std::string::npos)
      << printed;
  EXPECT_TRUE(runner.state->deferred_font_batches.empty());
}

// Builds a rule for one fixed weight: both ends of its range equal the weight. The file name is
// made from rule.family because the parameter has already been moved from; face("Inter", 700)
// names Inter700.woff2.
FontFaceRule face(std::string family, std::uint16_t weight) {
  FontFaceRule rule;
  rule.family = std::move(family);
  rule.url = "https://fonts.test/" + rule.family + std::to_string(weight) + ".woff2";
  rule.weight = rule.weight_min = rule.weight_max = weight;
  return rule;
}

TEST(RunnerPageFontsTest, UsedFacesGoToOneWorkerEachAndAFailedStartOnlyLeavesTheFallback) {
  const morva::base::testing::ShownProgress shown{"web-fonts"};
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider);
  FakeRunner runner(nullptr, *provider);
  std::vector<std::string> started;
  // Stands in for starting a thread and fails as std::thread does when the system has no more to
  // give. The work passed in is dropped, so nothing is fetched, and the vector's size counts
  // attempts, not successes.
  runner.state->start_thread = [&](std::function<void()>) {
    started.push_back(runner.state->page ? runner.state->page->url() : "");
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  const std::string page = "<!doctype html><body><p style='font-family: Inter, sans-serif; font-weight: 600'>a</p>"
                           "<script>globalThis.ready = 1</script></body>";
  // The paragraph asks for weight 600. CSS font matching tries heavier faces first for a weight
  // above 500, so Inter 700 is taken, Inter 400 is not needed, and no text names Unused: one of
  // three.
  std::string printed = show(runner, kUrl, page, {face("Inter", 400), face("Inter", 700), face("Unused", 400)});
  EXPECT_EQ(started.size(), 1u);
  EXPECT_NE(printed.find("[web-fonts] 1 of 3 fonts scheduled for async fetch: " + std::string(kUrl)),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("[web-fonts] failed to spawn thread: "), std::string::npos) << printed;
  ASSERT_NE(runner.state->page, nullptr) << "the page is shown with its fallback fonts";
  runner.state->handle_redraw();  // the first visible frame: the page's ticks run from now on

  // A tick whose scripts change nothing of the fonts asks for nothing more.
  (void)runner.state->page_runtime->eval_to_string("document.body.appendChild(document.createElement('div'))");
  runner.state->about_to_wait_js_tick();
  // The face whose worker failed to start is not asked for again, although the tick followed a
  // change to the document.
  EXPECT_EQ(started.size(), 1u);

  // A sheet the scripts add brings a used face of its own: one more worker, for it alone.
  (void)runner.state->page_runtime->eval_to_string(
      "const s = document.createElement('style');"
      "s.textContent = \"@font-face { font-family: Late; src: url(late.woff2); } .late { font-family: Late }\";"
      "document.head.appendChild(s);"
      "const d = document.createElement('div'); d.className = 'late'; d.textContent = 'b';"
      "document.body.appendChild(d)");
  ::testing::internal::CaptureStderr();
  runner.state->about_to_wait_js_tick();
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(started.size(), 2u) << printed;
  // The total counts the three rules delivered with the page plus the added sheet's one; the first
  // number counts just the newly needed face.
  EXPECT_NE(printed.find("[web-fonts] 1 of 4 fonts scheduled for async fetch"), std::string::npos) << printed;

  // The same sheet's text rewritten in place with another used face: one more worker.
  (void)runner.state->page_runtime->eval_to_string(
      "s.textContent = \"@font-face { font-family: Later; src: url(later.woff2); } .late { font-family: Later }\"");
  ::testing::internal::CaptureStderr();
  // The script before this reaches the style element through `s`, a top-level const of the earlier
  // script. Wrapping that earlier script in a function would hide the name from it.
  runner.state->about_to_wait_js_tick();
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(started.size(), 3u) << printed;
  // The total grows to five although the rewrite removed the rule for Late: the three delivered
  // rules, Late and Later.
  EXPECT_NE(printed.find("[web-fonts] 1 of 5 fonts scheduled for async fetch"), std::string::npos) << printed;
}

// A page and the inline frame in it each show eight i's in the family the frame's own @font-face declares.
constexpr const char* kFramedFontPage =
    "<!doctype html><body style='margin:0'><span id=t style='font-family:Framed; display:inline-block'>iiiiiiii"
    "</span><iframe srcdoc=\"<body style='margin:0'><style>@font-face { font-family: Framed; src: url(f.woff2) }"
    "</style><span id=t style='font-family:Framed; display:inline-block'>iiiiiiii</span>"
    "<script>var ready = 1;</script></body>\" style='width:300px;height:100px;border:0'></iframe>"
    "<script>globalThis.ready = 1</script></body>";

TEST(RunnerPageFontsTest, AFramesWebFontsLoadForTheFrameAndApplyToItAlone) {
  const morva::base::testing::ShownProgress shown{"web-fonts"};
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider);
  FakeRunner runner(nullptr, *provider);
  int workers = 0;
  // Counts the start and drops the work, so no fetch runs; the test later sends the loaded face
  // itself.
  runner.state->start_thread = [&](std::function<void()>) { ++workers; };
  (void)show(runner, kUrl, kFramedFontPage);
  runner.state->handle_redraw();
  // The page's text names the family Framed, but the rule for it is in the frame's document and
  // must not count as the page's.
  EXPECT_EQ(workers, 0) << "the page declares no web font";
  runner.state->create_frame_runtimes();
  ASSERT_EQ(runner.state->frame_runtimes.size(), 1u);
  ::testing::internal::CaptureStderr();
  runner.state->tick_all_frame_runtimes();
  // The second tick would start another worker if the frame did not remember what it had already
  // requested.
  runner.state->tick_all_frame_runtimes();
  const std::string scheduled = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(workers, 1) << "the frame's used face goes to one worker, once";
  // This reference into the vector is last used to key the batch. The code after that indexes
  // frame_runtimes again, so it does not depend on the element staying in place.
  const FrameRuntime& frame = runner.state->frame_runtimes[0];
  EXPECT_NE(scheduled.find("[web-fonts] 1 of 1 fonts scheduled for async fetch: " + frame_font_key(frame)),
            std::string::npos)
      << scheduled;
  const auto in_frame = [&](const std::string& script) {
    return runner.state->frame_runtimes[0].runtime->eval_to_string(script).value_or("threw");
  };
  const std::string frame_before = in_frame(kTextWidth);
  const std::string page_before = eval(runner, kTextWidth);

  // Keyed by the frame's font key, the same string the scheduling line printed, and not by the
  // page's address. That key is what directs the face to the frame.
  const WebFontBatch batch{frame_font_key(frame),
                           {LoadedWebFont{"Framed",
                                          zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono),
                                          400, 400, 400}}};
  ASSERT_TRUE(runner.state->web_font_sender().send(batch));
  ::testing::internal::CaptureStderr();
  runner.state->handle_about_to_wait();
  // The window's pass receives the batch first; the frame's tick follows before its width is read,
  // so the measurement sees the new face.
  runner.state->tick_all_frame_runtimes();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("[web-fonts] \u2713 Registered: Framed"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Skipping stale font batch"), std::string::npos) << printed;
  EXPECT_GT(std::stof(in_frame(kTextWidth)), std::stof(frame_before) * 1.3f) << "the frame's text takes its face";
  EXPECT_EQ(eval(runner, kTextWidth), page_before) << "the page's own text does not";

  // The frame pass draws the frame's text with the frame's fonts and the page's with the page's.
  std::vector<std::shared_ptr<const zog::draw::TextProvider>> fonts_of_runs;
  // Runs inside handle_redraw and records the requested frame again as draw commands, so the fonts
  // can be read from the text runs instead of being judged from pixels.
  runner.renderer->on_frame = [&](const FrameRequest& request) {
    if (request.state == nullptr || request.scroll == nullptr) return;
    const RecordedWebFrame recorded = record_web_frame(*request.state, *request.scroll, request.web);
    const auto visit = [&](const zog::draw::DrawList& list) {
      for (const zog::draw::DrawCmd& cmd : list) {
        const auto* text = std::get_if<zog::draw::DrawText>(&cmd);
        // Both spans hold eight i's, so four in a row pick out the runs of interest from either
        // document.
        if (text != nullptr && text->run.text.find("iiii") != std::string::npos) {
          fonts_of_runs.push_back(text->run.fonts);
        }
      }
    };
    visit(recorded.painter.commands);
    // Text may sit in a retained scene instead of directly in the top list, so those scenes are
    // searched too, one level deep.
    for (const zog::draw::DrawCmd& cmd : recorded.painter.commands) {
      const auto* retained = std::get_if<zog::draw::RetainedScene>(&cmd);
      if (retained != nullptr && retained->scene && retained->scene->commands) visit(*retained->scene->commands);
    }
  };
  // Requests a frame explicitly, so the redraw has something to draw and the hook above is called.
  runner.state->frame_needed = true;
  runner.state->handle_redraw();
  const std::shared_ptr<const zog::draw::TextProvider> frame_fonts = runner.state->frame_runtimes[0].fonts;
  ASSERT_NE(frame_fonts, nullptr);
  EXPECT_EQ(std::count(fonts_of_runs.begin(), fonts_of_runs.end(), frame_fonts), 1);
  // Apart from the frame's one run, the rest must carry no provider of their own. With the page's
  // run recorded there are two runs and one null, 1 + 1 = 2; without it there is one run and no
  // null, 0 + 1 = 1. A run with some third provider would break the equality.
  EXPECT_EQ(std::count(fonts_of_runs.begin(), fonts_of_runs.end(), nullptr) + 1,
            static_cast<std::ptrdiff_t>(fonts_of_runs.size()))
      << "the page's run, when recorded, takes the painter's";
}

TEST(RunnerPageFontsTest, TheAutofocusControlIsFocusedAfterThePagesScripts) {
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider);
  FakeRunner runner(nullptr, *provider);
  (void)show(runner, kUrl,
       "<input id=off disabled autofocus><input id=on autofocus><input id=late autofocus>"
       "<script>document.getElementById('on').setAttribute('data-seen', '1')</script>");
  // The disabled control is passed over although it comes first, and the later one does not take
  // the focus from `on`. No tick or redraw has run, so the focus is already set when the
  // installation returns.
  EXPECT_EQ(eval(runner, "document.activeElement ? document.activeElement.id : 'none'"), "on");
}

}  // namespace
}  // namespace morva::scene
