// Where no view can be made, each open answers the one "not available" error and nothing else happens.
#include <gtest/gtest.h>

#include "morva-base/testing/scoped_env.h"
#include "morva-webview/backend/web_view_loader.h"

namespace morva::webview {
namespace {

void expect_no_view(const scene::SystemWebViewFactory& factory, std::uint64_t parent, const char* why) {
  auto made = factory(parent);
  ASSERT_FALSE(made.has_value()) << why;
  EXPECT_EQ(made.error().kind, scene::WebViewError::Kind::NotSupported) << why;
  EXPECT_EQ(made.error().display(), "WebView not supported on this platform: no system web view in this build")
      << why;
}

TEST(WebViewLoaderTest, AMissingModuleMakesNoViewEveryTime) {
  const auto factory = web_view_module_factory("/nonexistent/libmorva_webview_gtk.so");
  expect_no_view(factory, 0x400001, "first open");
  expect_no_view(factory, 0x400001, "second open");
}

TEST(WebViewLoaderTest, TheBuiltModuleMakesNoViewWithoutADisplayOrAWindow) {
  ASSERT_TRUE(std::filesystem::exists(default_web_view_module())) << default_web_view_module();
  const auto factory = web_view_module_factory(default_web_view_module());
  expect_no_view(factory, 0, "a window that is not an X11 window");
  // GTK opens DISPLAY only: without one it cannot start, and that is kept for the process.
  base::testing::ScopedEnv env{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
  expect_no_view(factory, 0x400001, "no display");
  expect_no_view(factory, 0x400001, "no display, asked again");
}

}  // namespace
}  // namespace morva::webview
