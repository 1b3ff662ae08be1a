// The window's navigation entry and reloads, on a runner over stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "morva-base/testing/log_capture.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/tests/runner_fakes.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;

// Counts matches that do not overlap: each search resumes past the end of the last match, so "aa"
// is found twice in "aaaa". `part` must not be empty, since an empty one matches again at the same
// place and the loop would not end.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The shell state and the hot-reload request are reached through free functions, not through the
// runner, so a new `runner_` does not reset them. SetUp clears both before each test.
class RunnerNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_shell_state_for_testing();
    (void)take_hmr_refresh();
    // A reload opens the scene's cache folders: here, not in the user's profile.
    set_image_cache_folder(cache_.path());
  }
  // gtest runs this before the fixture's members are destroyed, so the image cache setting is
  // withdrawn while `cache_` still exists.
  void TearDown() override {
    reset_shell_state_for_testing();
    set_image_cache_folder(std::filesystem::path());
  }

  // Follows the shown view to the document its key selects in the package. With nothing shown it
  // gives "(none)", so a comparison fails with readable text instead of a null dereference.
  std::string shown_view_id() const {
    if (!runner_.state->shown_view) return "(none)";
    const LoadedView& loaded = runner_.state->shown_view->loaded;
    return loaded.package.view_documents.at(loaded.view_key).view_id;
  }

  // Declared before `runner_` and so destroyed after it: the runner goes away while its cache
  // folder is still there.
  base::testing::TempDir cache_;
  FakeRunner runner_;
};

TEST_F(RunnerNavigationTest, APageCannotOpenInternalPagesPackagesOrLocalFiles) {
  // Gives the shell a current URL that the refused targets must leave in place; it is also the one
  // history entry expected at the end.
  request_shell_navigation_as_web("http://127.0.0.1:4321/");
  const NavigationSource page = page_navigation_source("http://127.0.0.1:4321/");
  for (const char* target : {"file:///etc/passwd", "morva://settings", "ir://examples/x"}) {
    ::testing::internal::CaptureStderr();
    runner_.state->complete_in_window_login(target, page);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // The search stops at the port, so whatever the message prints after it is not checked.
    EXPECT_NE(printed.find(std::string("[navigation] refused navigation to ") + target +
                           " requested by http://127.0.0.1:4321"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(runner_.state->pending_web_url.has_value()) << target << " started a load";
    EXPECT_EQ(runner_.state->shown_view, nullptr) << target;
    EXPECT_EQ(shell_current_url(), "http://127.0.0.1:4321/") << target;
  }
  // A web page may go to another web page.
  runner_.state->complete_in_window_login("https://b.test/next", page);
  // An accepted navigation shows as a pending load and as the new current URL. The history then
  // holds just the page that was left, so the three refusals added no entry.
  EXPECT_EQ(runner_.state->pending_web_url, "https://b.test/next");
  EXPECT_EQ(shell_current_url(), "https://b.test/next");
  EXPECT_EQ(shell_state_snapshot().back_history, std::vector<std::string>{"http://127.0.0.1:4321/"});
}

TEST_F(RunnerNavigationTest, TheShellOpensTheSettingsPageAndCtrlRShowsTheBlankDocument) {
  ::testing::internal::CaptureStderr();
  runner_.state->complete_in_window_login("morva://settings", ShellNavigation{});
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown_view_id(), "config");
  // This source is what the reload below starts from: for a built-in document it shows `blank`,
  // not the settings view again.
  EXPECT_EQ(runner_.state->document_source, std::optional<DocumentSource>(BuiltInSource{}));
  EXPECT_EQ(shell_current_url(), "morva://settings");
  EXPECT_EQ(shell_state_snapshot().mode, ShellMode::IRApp);

  const base::testing::ShownProgress shown{"reload"};  // a reload's lines are progress
  ::testing::internal::CaptureStderr();
  runner_.state->reload_page();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Cmd/Ctrl+R pressed - reloading IR package..."), std::string::npos) << printed;
  EXPECT_NE(printed.find("✓ IR package refreshed successfully via Cmd/Ctrl+R"), std::string::npos) << printed;
  EXPECT_EQ(shown_view_id(), "blank");
  EXPECT_EQ(shell_current_url(), "morva://settings") << "a reload keeps the URL";
}

TEST_F(RunnerNavigationTest, CtrlROnAWebPageLoadsItAgainWithoutTouchingTheHistory) {
  // Two visits put an entry in the back history, so a reload that added or dropped one would show
  // in the comparison.
  request_shell_navigation_as_web("https://x.test/");
  request_shell_navigation_as_web("https://a.test/");
  // Set by hand, as if the page had been loaded. With a URL source the reload takes the
  // asynchronous branch instead of showing the blank document.
  runner_.state->document_source = UrlSource{"https://a.test/"};
  const ShellStateSnapshot before = shell_state_snapshot();
  const base::testing::ShownProgress shown{"reload"};
  ::testing::internal::CaptureStderr();
  runner_.state->reload_page();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Cmd/Ctrl+R pressed - reloading URL asynchronously..."),
            std::string::npos);
  // The reload only leaves the URL pending and the shell marked as loading; no result is delivered
  // in this test.
  EXPECT_EQ(runner_.state->pending_web_url, "https://a.test/");
  const ShellStateSnapshot after = shell_state_snapshot();
  EXPECT_EQ(after.back_history, before.back_history);
  EXPECT_EQ(after.current_url, before.current_url);
  EXPECT_TRUE(after.loading);
}

TEST_F(RunnerNavigationTest, TwoHotReloadRequestsBeforeAPassReloadOnce) {
  runner_.state->document_source = UrlSource{"https://a.test/"};
  // The result tells whether a request was already waiting: false for the first, true for the
  // second, which merges into it.
  EXPECT_FALSE(request_hmr_refresh());
  EXPECT_TRUE(request_hmr_refresh());
  const base::testing::ShownProgress shown{"HMR"};
  ::testing::internal::CaptureStderr();
  // The first pass takes the request and the second must find none. One capture spans both passes,
  // so a count of 1 covers the two together.
  runner_.state->handle_about_to_wait();
  runner_.state->handle_about_to_wait();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(printed, "[HMR] Refresh triggered by external request"), 1u) << printed;
  EXPECT_EQ(count_of(printed, "[HMR] queued async reload for URL-backed page: https://a.test/"), 1u);
}

TEST_F(RunnerNavigationTest, AUserRequestForAPackageUrlIsShownByTheNextPass) {
  // The request only waits in the shell state until a pass takes it. Written without slashes, it
  // still leads to the settings view.
  request_shell_navigation_classified("morva:settings");
  ::testing::internal::CaptureStderr();
  runner_.state->handle_about_to_wait();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown_view_id(), "config");
  // The pass must have used the request up, or it would be left for a later pass to carry out
  // again.
  EXPECT_FALSE(take_pending_shell_navigation().has_value());
}

// A page of a local server with its script runtime, installed as a finished load delivers it.
class ScriptedPageNavigationTest : public ::testing::Test {
 protected:
  static constexpr const char* kUrl = "http://127.0.0.1:4321/page.html";

  void SetUp() override {
    reset_shell_state_for_testing();
    (void)take_hmr_refresh();
  }
  // Scripts in these tests can ask for a reload, so a request left over is dropped here as well
  // and does not reach another test's runner.
  void TearDown() override {
    reset_shell_state_for_testing();
    (void)take_hmr_refresh();
  }

  // Installs `html` through the runner's own path for finished loads: the result is sent on the
  // load channel and `apply_page_load_result` picks it up. A failed ASSERT leaves only this
  // function, not the calling test.
  void show(const std::string& html) {
    auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
    ASSERT_TRUE(provider.has_value());
    runner_ = std::make_unique<FakeRunner>(nullptr, *provider);
    PageLoadResult result;
    result.html = std::make_shared<const std::string>(html);
    result.scripts = load_page_scripts(*net::page_loader_client(), kUrl, web::ParsedHtml::parse(html).document());
    // Stands for the load still being in flight; the message sent next carries the same URL.
    runner_->state->pending_web_url = kUrl;
    ASSERT_TRUE(runner_->state->page_load_sender().send(PageLoadMessage{kUrl, std::move(result)}));
    ::testing::internal::CaptureStderr();
    runner_->state->apply_page_load_result();
    (void)::testing::internal::GetCapturedStderr();
    ASSERT_NE(runner_->state->page_runtime, nullptr);
    // The page's ticks run once its first frame is shown, and no frame is drawn here. Without this
    // line the tick in `run` would not take up what the script asked for.
    runner_->state->awaiting_first_visible_frame = false;  // as after the page's first frame
  }

  // Runs `script` in the page, then the script step that takes what it asked for; what that step printed.
  std::string run(const std::string& script) {
    (void)runner_->state->page_runtime->eval_to_string(script);
    ::testing::internal::CaptureStderr();
    // The capture began after the script ran, so the returned text holds what this step printed
    // and not what the evaluation did.
    runner_->state->about_to_wait_js_tick();
    return ::testing::internal::GetCapturedStderr();
  }

  // Null until `show` is called, so each test has to call that first.
  std::unique_ptr<FakeRunner> runner_;
};

TEST_F(ScriptedPageNavigationTest, LocationChangesAndLinksOfAWebPageCannotReachInternalPages) {
  show("<!doctype html><body><a id='a' href='morva://settings'>settings</a><script>window.ready = 1;</script>");
  EXPECT_EQ(shell_current_url(), kUrl);
  std::string printed = run("location.href = 'morva://settings'");
  EXPECT_NE(printed.find("[navigation] refused navigation to morva://settings requested by http://127.0.0.1:4321"),
            std::string::npos)
      << printed;
  // A click on a link must meet the same refusal as the assignment to `location.href`.
  printed = run("document.getElementById('a').click()");
  EXPECT_NE(printed.find("[navigation] refused navigation to morva://settings requested by http://127.0.0.1:4321"),
            std::string::npos)
      << printed;
  EXPECT_EQ(runner_->state->shown_view, nullptr);
  EXPECT_EQ(shell_current_url(), kUrl);

  // A location change to a web page goes on.
  printed = run("location.href = 'https://b.test/next.html'");
  EXPECT_EQ(runner_->state->pending_web_url, "https://b.test/next.html") << printed;
}

TEST_F(ScriptedPageNavigationTest, ARefusedNavigationLeavesThePagesLocationHistoryAndOneRefusalLine) {
  // The script's change of hash adds a history entry as the page loads. That is why the length
  // below is 2 and the location ends in `#top`.
  show("<!doctype html><body><a id='f' href='file:///etc/passwd'>f</a><script>location.hash = 'top';</script>");
  const std::string here = std::string(kUrl) + "#top";
  // An assignment would add a history entry and `replace` would swap the current one, so a
  // location moved too early shows in the length or in the href.
  for (const char* change : {"location.href = 'morva://settings'", "location.replace('ir://examples/x')"}) {
    (void)run(change);
    EXPECT_EQ(runner_->state->page_runtime->eval_to_string("location.href"), here) << change;
    EXPECT_EQ(runner_->state->page_runtime->eval_to_string("String(history.length)"), "2") << change;
  }
  // A link to a local file: the navigation entry's refusal, and no other line about it.
  const std::string printed = run("document.getElementById('f').click()");
  // Counting the bare word also catches a second refusal that is worded differently.
  EXPECT_EQ(count_of(printed, "refused"), 1u) << printed;
  EXPECT_NE(printed.find("[navigation] refused navigation to file:///etc/passwd requested by http://127.0.0.1:4321"),
            std::string::npos)
      << printed;
  // The shell's URL has no fragment here, although the page's own location carries `#top`.
  EXPECT_EQ(shell_current_url(), kUrl);
  // A location change the window carries out moves the location.
  (void)run("location.href = 'https://b.test/next.html'");
  // The location is read from the old page's runtime: it moves when the window takes the request,
  // before any result of the new load has been delivered.
  EXPECT_EQ(runner_->state->page_runtime->eval_to_string("location.href"), "https://b.test/next.html");
}

TEST_F(ScriptedPageNavigationTest, AFormGetOfAWebPageCannotReachInternalPages) {
  show("<!doctype html><body><form id=f action='morva://settings' method=get><input name=q value=x></form>"
       "<script>window.ready = 1;</script>");
  const base::testing::ShownProgress shown{"web-form"};  // the submission's line is progress; the refusal is not
  const std::string printed = run("document.getElementById('f').submit()");
  // The field is added to the action before the navigation is judged, so both lines name the URL
  // with `?q=x`.
  EXPECT_NE(printed.find("[web-form] host GET navigation: morva://settings?q=x"), std::string::npos) << printed;
  EXPECT_NE(printed.find("[navigation] refused navigation to morva://settings?q=x requested by http://127.0.0.1:4321"),
            std::string::npos)
      << printed;
  EXPECT_FALSE(runner_->state->pending_web_url.has_value()) << "nothing loads";
  EXPECT_EQ(runner_->state->shown_view, nullptr);
  EXPECT_TRUE(runner_->submitted->empty());
  EXPECT_EQ(shell_current_url(), kUrl);
}

TEST_F(ScriptedPageNavigationTest, ARelativeLocationChangeResolvesAgainstThePage) {
  show("<!doctype html><body><script>window.ready = 1;</script>");
  const std::string printed = run("location.href = 'next.html'");
  // The relative name replaces the last path segment, `page.html`, and keeps the host and port.
  EXPECT_EQ(runner_->state->pending_web_url, "http://127.0.0.1:4321/next.html") << printed;
}

TEST_F(ScriptedPageNavigationTest, LocationReloadAsksForAHotReload) {
  show("<!doctype html><body><script>window.ready = 1;</script>");
  const base::testing::ShownProgress shown{"navigation"};
  // Each call prints its own line, but both set the same request: the first take below returns
  // true and the second finds nothing left.
  const std::string printed = run("location.reload(); location.reload()");
  EXPECT_EQ(count_of(printed, "[navigation] location.reload() → full page reload"), 2u) << printed;
  EXPECT_TRUE(take_hmr_refresh());
  EXPECT_FALSE(take_hmr_refresh()) << "one reload for both";
}

}  // namespace
}  // namespace morva::scene
