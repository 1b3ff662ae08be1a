// The window's navigation entry and reloads, on a runner over stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "morva-scene/page/navigation/shell_state.h"
#include "morva-scene/tests/runner_fakes.h"

namespace morva::scene {
namespace {

using testing::FakeRunner;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class RunnerNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_shell_state_for_testing();
    (void)take_hmr_refresh();
  }
  void TearDown() override { reset_shell_state_for_testing(); }

  std::string shown_view_id() const {
    if (!runner_.state->shown_view) return "(none)";
    const LoadedView& loaded = runner_.state->shown_view->loaded;
    return loaded.package.view_documents.at(loaded.view_key).view_id;
  }

  FakeRunner runner_;
};

TEST_F(RunnerNavigationTest, APageCannotOpenInternalPagesPackagesOrLocalFiles) {
  request_shell_navigation_as_web("http://127.0.0.1:4321/");
  const NavigationSource page = page_navigation_source("http://127.0.0.1:4321/");
  for (const char* target : {"file:///etc/passwd", "morva://settings", "ir://examples/x"}) {
    ::testing::internal::CaptureStderr();
    runner_.state->complete_in_window_login(target, page);
    const std::string printed = ::testing::internal::GetCapturedStderr();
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
  EXPECT_EQ(runner_.state->pending_web_url, "https://b.test/next");
  EXPECT_EQ(shell_current_url(), "https://b.test/next");
  EXPECT_EQ(shell_state_snapshot().back_history, std::vector<std::string>{"http://127.0.0.1:4321/"});
}

TEST_F(RunnerNavigationTest, TheShellOpensTheSettingsPageAndCtrlRShowsTheBlankDocument) {
  ::testing::internal::CaptureStderr();
  runner_.state->complete_in_window_login("morva://settings", ShellNavigation{});
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown_view_id(), "config");
  EXPECT_EQ(runner_.state->document_source, std::optional<DocumentSource>(BuiltInSource{}));
  EXPECT_EQ(shell_current_url(), "morva://settings");
  EXPECT_EQ(shell_state_snapshot().mode, ShellMode::IRApp);

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  runner_.state->reload_page();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Cmd/Ctrl+R pressed - reloading IR package..."),
            std::string::npos);
  EXPECT_NE(printed.find("✓ IR package refreshed successfully via Cmd/Ctrl+R"), std::string::npos) << printed;
  EXPECT_EQ(shown_view_id(), "blank");
  EXPECT_EQ(shell_current_url(), "morva://settings") << "a reload keeps the URL";
}

TEST_F(RunnerNavigationTest, CtrlROnAWebPageLoadsItAgainWithoutTouchingTheHistory) {
  request_shell_navigation_as_web("https://x.test/");
  request_shell_navigation_as_web("https://a.test/");
  runner_.state->document_source = UrlSource{"https://a.test/"};
  const ShellStateSnapshot before = shell_state_snapshot();
  ::testing::internal::CaptureStdout();
  runner_.state->reload_page();
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Cmd/Ctrl+R pressed - reloading URL asynchronously..."),
            std::string::npos);
  EXPECT_EQ(runner_.state->pending_web_url, "https://a.test/");
  const ShellStateSnapshot after = shell_state_snapshot();
  EXPECT_EQ(after.back_history, before.back_history);
  EXPECT_EQ(after.current_url, before.current_url);
  EXPECT_TRUE(after.loading);
}

TEST_F(RunnerNavigationTest, TwoHotReloadRequestsBeforeAPassReloadOnce) {
  runner_.state->document_source = UrlSource{"https://a.test/"};
  EXPECT_FALSE(request_hmr_refresh());
  EXPECT_TRUE(request_hmr_refresh());
  ::testing::internal::CaptureStderr();
  runner_.state->handle_about_to_wait();
  runner_.state->handle_about_to_wait();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(printed, "[HMR] Refresh triggered by external request"), 1u) << printed;
  EXPECT_EQ(count_of(printed, "[HMR] queued async reload for URL-backed page: https://a.test/"), 1u);
}

TEST_F(RunnerNavigationTest, AUserRequestForAPackageUrlIsShownByTheNextPass) {
  request_shell_navigation_classified("morva:settings");
  ::testing::internal::CaptureStderr();
  runner_.state->handle_about_to_wait();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(shown_view_id(), "config");
  EXPECT_FALSE(take_pending_shell_navigation().has_value());
}

}  // namespace
}  // namespace morva::scene
