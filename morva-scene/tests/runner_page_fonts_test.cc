// A page's web fonts in the runner: a batch for the shown page lays its text out again with the new face, once;
// the face stays the page's own, so the shell's provider and the next page measure as before; and the next page's
// autofocus control is focused after its scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/tests/runner_fakes.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;

constexpr const char* kUrl = "https://app.test/page.html";
constexpr const char* kNextUrl = "https://app.test/next.html";

// A span of eight i's in the family the page's web font takes, and a script so the page gets a runtime.
constexpr const char* kTextPage =
    "<!doctype html><body style='margin:0'><span id=t style=\"font-family:'DejaVu Sans'; display:inline-block\">"
    "iiiiiiii</span><script>globalThis.ready = 1</script></body>";
constexpr const char* kTextWidth = "String(document.getElementById('t').getBoundingClientRect().width)";

void show(FakeRunner& runner, const std::string& url, const std::string& html) {
  PageLoadResult result;
  result.html = std::make_shared<const std::string>(html);
  result.scripts = load_page_scripts(*net::page_loader_client(), url, web::ParsedHtml::parse(html).document());
  runner.state->pending_web_url = url;
  ASSERT_TRUE(runner.state->page_load_sender().send(PageLoadMessage{url, std::move(result)}));
  ::testing::internal::CaptureStderr();
  runner.state->apply_page_load_result();
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(runner.state->page_runtime, nullptr) << log;
}

std::string eval(FakeRunner& runner, const std::string& script) {
  return runner.state->page_runtime ? runner.state->page_runtime->eval_to_string(script).value_or("threw")
                                    : "no runtime";
}

TEST(RunnerPageFontsTest, AWebFontIsThePagesOwnAndRelaysItOutOnce) {
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider);
  zog::draw::TextRunRequest run;
  run.text = "iiiiiiii";
  run.family = "'DejaVu Sans'";
  const float shell_width = (*provider)->measure_run(run);
  FakeRunner runner(nullptr, *provider);
  show(runner, kUrl, kTextPage);
  const std::string installed = eval(runner, kTextWidth);

  const WebFontBatch batch{kUrl, {LoadedWebFont{"DejaVu Sans",
                                                zog::text::testing::read_font_file(zog::text::testing::kDejaVuSansMono),
                                                400, 400, 400}}};
  ASSERT_TRUE(runner.state->web_font_sender().send(batch));
  ::testing::internal::CaptureStderr();
  runner.state->handle_about_to_wait();
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("[web-fonts] \u2713 Registered: DejaVu Sans (weight 400, style normal)"), std::string::npos)
      << printed;
  const std::string with_font = eval(runner, kTextWidth);
  EXPECT_GT(std::stof(with_font), std::stof(installed) * 1.3f) << installed << " -> " << with_font;
  EXPECT_FLOAT_EQ((*provider)->measure_run(run), shell_width) << "the shell's fonts are untouched";

  // The same batch again registers nothing and prints nothing.
  ASSERT_TRUE(runner.state->web_font_sender().send(batch));
  ::testing::internal::CaptureStderr();
  runner.state->handle_about_to_wait();
  printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("[web-fonts]"), std::string::npos) << printed;

  // The next page measures with the installed face again; the first page's faces went with it.
  show(runner, kNextUrl, kTextPage);
  EXPECT_EQ(eval(runner, kTextWidth), installed);
}

TEST(RunnerPageFontsTest, TheAutofocusControlIsFocusedAfterThePagesScripts) {
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  ASSERT_TRUE(provider);
  FakeRunner runner(nullptr, *provider);
  show(runner, kUrl,
       "<input id=off disabled autofocus><input id=on autofocus><input id=late autofocus>"
       "<script>document.getElementById('on').setAttribute('data-seen', '1')</script>");
  EXPECT_EQ(eval(runner, "document.activeElement ? document.activeElement.id : 'none'"), "on");
}

}  // namespace
}  // namespace morva::scene
