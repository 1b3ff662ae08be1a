// The web view overlay over a recording stand-in for the system web view: the commands applied in order, the
// device rectangle with its saturating arithmetic, internal URLs kept from the view, and failures printed.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "morva-base/testing/log_capture.h"
#include "morva-base/testing/scoped_env.h"
#include "morva-scene/page/services/web_view_commands.h"
#include "morva-scene/window/runner/web_view_overlay.h"

namespace morva::scene {
namespace {

// What the overlay did, as its views and factory saw it. RecordingView appends one text per call
// to `calls`, so a single vector proves the order across navigation, bounds and visibility. Each
// test declares it before the overlay, because the factory and the views keep references to it
// rather than copies.
struct Recorded {
  std::vector<std::string> calls;
  int made = 0;
  std::uint64_t parent = 0;
  bool html_ready = true;
};

class RecordingView final : public SystemWebView {
 public:
  explicit RecordingView(Recorded& recorded) : recorded_(recorded) {}
  void navigate(const std::string& url) override { recorded_.calls.push_back("navigate " + url); }
  std::expected<void, WebViewError> load_html(const std::string& html) override {
    // The refusal returns before the push, so a failed load leaves no "html" entry in `calls`.
    if (!recorded_.html_ready) return std::unexpected(WebViewError{WebViewError::Kind::InvalidState, "webview not ready"});
    recorded_.calls.push_back("html " + html);
    return {};
  }
  void set_bounds(const DeviceRect& b) override {
    // The four numbers are edges, not a position and a size, in the order left, top, right,
    // bottom.
    recorded_.calls.push_back("bounds " + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                              std::to_string(b.right) + "," + std::to_string(b.bottom));
  }
  void set_visible(bool visible) override { recorded_.calls.push_back(visible ? "show" : "hide"); }
  void go_back() override { recorded_.calls.push_back("back"); }

 private:
  Recorded& recorded_;
};

// Counts the views made and keeps the parent of the latest one, so a test can tell a reused view
// from a new one.
SystemWebViewFactory recording_factory(Recorded& recorded) {
  return [&recorded](std::uint64_t parent) -> std::expected<std::unique_ptr<SystemWebView>, WebViewError> {
    recorded.made += 1;
    recorded.parent = parent;
    return std::make_unique<RecordingView>(recorded);
  };
}

TEST(WebViewOverlayTest, CommandsAreAppliedInOrderToOneView) {
  Recorded recorded;
  WebViewOverlay overlay(recording_factory(recorded));
  // Neither command may make a view just to act on it. The count of 1 expected further down covers
  // this call too, since `made` is never reset.
  overlay.apply({WebViewBack{}, WebViewClose{}}, {800, 600, 1.5f});
  EXPECT_EQ(overlay.state(), WebViewOverlay::State::Absent);
  EXPECT_TRUE(recorded.calls.empty());

  // The first open makes the view, navigates, sets 800 × 1.5 by 600 × 1.5 = 1200 × 900 and shows
  // it. The internal URL, matched although its scheme is in capitals, adds only the second "show"
  // and no navigation. Close hides the view but keeps it, so the back still reaches it. The
  // one-space document is passed on untrimmed, which gives "html" followed by two spaces. The
  // bounds appear once because the size stays the same.
  overlay.apply({WebViewOpen{"https://a.test/"}, WebViewOpen{"MORVA://settings"}, WebViewClose{}, WebViewBack{},
                 WebViewOpenHtml{" "}},
                {800, 600, 1.5f, 0x2a00007});
  EXPECT_EQ(recorded.made, 1);
  EXPECT_EQ(recorded.parent, 0x2a00007u) << "the view is laid over the window it was made for";
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"navigate https://a.test/", "bounds 0,0,1200,900", "show",
                                                      "show", "hide", "back", "html  ", "show"}));
  EXPECT_EQ(overlay.state(), WebViewOverlay::State::Shown);
  EXPECT_EQ(overlay.bounds(), (DeviceRect{0, 0, 1200, 900}));
}

TEST(WebViewOverlayTest, TheDeviceRectangleFollowsSizeChangesOnly) {
  Recorded recorded;
  WebViewOverlay overlay(recording_factory(recorded));
  overlay.apply({WebViewOpen{"https://a.test/"}}, {800, 600, 1.5f});
  recorded.calls.clear();
  overlay.resize(800, 600, 2.0f);  // the scale alone waits for the next size change
  EXPECT_EQ(overlay.bounds(), (DeviceRect{0, 0, 1200, 900}));
  // The new size brings the waiting scale in with it: 1000 × 2 by 500 × 2. The single entry in
  // `calls` shows that the resize above sent nothing to the view.
  overlay.frame_changed({1000, 500, 2.0f});
  EXPECT_EQ(overlay.bounds(), (DeviceRect{0, 0, 2000, 1000}));
  EXPECT_EQ(recorded.calls, std::vector<std::string>{"bounds 0,0,2000,1000"});

  // A float outside the integer's range, or a NaN, has no defined conversion in C++, so these
  // cases need handling before the cast. The fraction is cut towards zero: -2.7 gives -2, where
  // rounding down would give -3.
  EXPECT_EQ(saturating_device_coordinate(1e12f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_device_coordinate(-1e12f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_device_coordinate(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(saturating_device_coordinate(-2.7f), -2);
}

TEST(WebViewOverlayTest, FailuresArePrintedAndTheNextCommandGoesOn) {
  Recorded recorded;
  recorded.html_ready = false;
  WebViewOverlay overlay(recording_factory(recorded));
  ::testing::internal::CaptureStderr();
  overlay.apply({WebViewOpenHtml{"<p>x</p>"}}, {10, 10, 1});
  WebViewOverlay unsupported(no_system_web_view());
  // Each open asks the factory again and prints its own failure, so the first error must not end
  // the batch. The close then finds no view and changes nothing.
  unsupported.apply({WebViewOpen{"https://a.test/"}, WebViewOpenHtml{"<p>"}, WebViewClose{}}, {10, 10, 1});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("[webview] load_html failed: invalid state: webview not ready\n"), std::string::npos);
  EXPECT_NE(printed.find("[webview] open failed: WebView not supported on this platform: no system web view in this "
                         "build\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("[webview] openHtml failed: WebView not supported on this platform"), std::string::npos);
  EXPECT_EQ(overlay.state(), WebViewOverlay::State::Shown);  // shown, with nothing loaded
  EXPECT_EQ(unsupported.state(), WebViewOverlay::State::Absent);
}

TEST(WebViewOverlayTest, TheStartUpOverlayOpensOnceFromTheEnvironment) {
  Recorded recorded;
  WebViewOverlay overlay(recording_factory(recorded));
  // The spaces around the address are there to be trimmed: the navigation and the printed line
  // below both show it without them.
  base::testing::ScopedEnv env{{"MORVA_WEBVIEW_URL", "  https://start.test/  "}};
  const base::testing::ShownProgress shown{"webview"};  // the overlay's line is progress; its failures are not
  ::testing::internal::CaptureStderr();
  overlay.open_start_up_overlay({640, 480, 1});
  // The second call must add no view, no call and no printed line, which is why the results below
  // are compared whole.
  overlay.open_start_up_overlay({640, 480, 1});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(recorded.made, 1);
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"navigate https://start.test/", "bounds 0,0,640,480", "show"}));
  EXPECT_EQ(printed, "[webview] overlay created: url=https://start.test/ frame=640x480 scale=1\n");
}

TEST(WebViewOverlayTest, AStartUpOverlayWithoutASystemWebViewIsReportedUnavailable) {
  WebViewOverlay overlay(no_system_web_view());
  base::testing::ScopedEnv env{{"MORVA_WEBVIEW_URL", " https://start.test/ "}};
  ::testing::internal::CaptureStderr();
  // Unlike the test above, no progress is switched on here, so this line has to appear without it.
  overlay.open_start_up_overlay({640, 480, 1});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[webview] unavailable on this platform: WebView not supported on this platform: no system web view in "
            "this build\n");
  EXPECT_EQ(overlay.state(), WebViewOverlay::State::Absent);
}

// The loop pass skips the overlay while it is dormant and nothing is queued, so a shown view must never count as
// dormant (it follows the window's size), and the start-up overlay must be settled first.
TEST(WebViewOverlayTest, OnlyAShownViewOrTheUnsettledStartUpNeedsTheLoopPass) {
  Recorded recorded;
  WebViewOverlay overlay(recording_factory(recorded));
  EXPECT_FALSE(overlay.dormant()) << "the start-up overlay has not been looked for";
  // This step counts on MORVA_WEBVIEW_URL being unset. With an address there, the start-up overlay
  // would be shown, and a shown view is not dormant.
  overlay.open_start_up_overlay({640, 480, 1});
  EXPECT_TRUE(overlay.dormant());
  overlay.apply({WebViewOpen{"https://a.test/"}}, {640, 480, 1});
  EXPECT_FALSE(overlay.dormant());
  overlay.apply({WebViewClose{}}, {640, 480, 1});
  EXPECT_TRUE(overlay.dormant()) << "a hidden view follows nothing";
  overlay.apply({WebViewOpen{"https://b.test/"}}, {640, 480, 1});
  // Release drops the view, where close only hides it: the open of b.test reused the first view,
  // and the open of c.test has to make the second.
  overlay.release();
  EXPECT_TRUE(overlay.dormant());
  EXPECT_EQ(overlay.state(), WebViewOverlay::State::Absent);
  overlay.apply({WebViewOpen{"https://c.test/"}}, {640, 480, 1});
  EXPECT_EQ(recorded.made, 2) << "a released view is made again by the next open";
}

// The queue is reached through free functions, so it is shared by whatever runs in this process.
// The first take empties it, or a command left by an earlier test would break the expectations.
// Commands come out in the order they were pushed.
TEST(WebViewCommandQueueTest, TheQueuesHandOutEverythingOnce) {
  (void)take_web_view_commands();
  EXPECT_FALSE(web_view_commands_pending());
  push_web_view_command(WebViewOpen{"https://a.test/"});
  push_web_view_command(WebViewClose{});
  EXPECT_TRUE(web_view_commands_pending());
  EXPECT_EQ(take_web_view_commands(), (std::vector<WebViewCommand>{WebViewOpen{"https://a.test/"}, WebViewClose{}}));
  EXPECT_FALSE(web_view_commands_pending());
  EXPECT_TRUE(take_web_view_commands().empty());
}

}  // namespace
}  // namespace morva::scene
