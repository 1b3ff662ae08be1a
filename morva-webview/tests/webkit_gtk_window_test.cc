// WebKitGTK views laid into a red X window of the test's own: the page shows inside the view's rectangle and the
// window's own red stays outside it, hiding uncovers the window again, pages post results back and take typed
// keys, and a load that fails is printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "morva-base/testing/temp_dir.h"
#include "morva-base/testing/xvfb_fixture.h"
#include "morva-net/tests/loopback_server.h"
#include "morva-scene/page/services/web_view_commands.h"
#include "morva-webview/backend/web_view_loader.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) clash with its names.
#include <X11/Xlib.h>

namespace morva::webview {
namespace {

using namespace std::chrono_literals;
using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr int kWidth = 240;
constexpr int kHeight = 160;

// A page on green that posts its address each time it is shown (loaded, or taken back from the history's cache).
constexpr const char* kGreenPage =
    "<!doctype html><html><body style='margin:0;background:#00ff00'><script>"
    "addEventListener('pageshow', () => window.webkit.messageHandlers.morva.postMessage({shown: location.href}));"
    "</script></body></html>";

template <class Done>
bool wait_until(Done done, std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The GTK thread keeps its connection to the display for the life of the process, and GTK ends the process when
// that connection breaks: the display must outlive every test, so it is made once and never stopped (a private
// server still stops with the process).
const base::testing::XvfbDisplay& process_display() {
  static const auto* const display = new base::testing::XvfbDisplay();
  return *display;
}

class WebKitGtkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!process_display().ok()) GTEST_SKIP() << "no X display for a web view: " << process_display().error();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, kWidth, kHeight, 0, 0, 0xff0000);
    XMapWindow(display_, window_);
    XSync(display_, False);
    ASSERT_TRUE(wait_until([&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable;
    }));
    (void)scene::take_web_view_results();
    auto made = web_view_module_factory(default_web_view_module())(window_);
    ASSERT_TRUE(made.has_value()) << made.error().display();
    view_ = std::move(*made);
  }
  void TearDown() override {
    view_.reset();  // the view's window goes before ours
    if (display_) XCloseDisplay(display_);
  }

  // Waits for the window to show `colour` at (x, y); the last screenshot either way.
  base::testing::RgbImage shot_showing(int x, int y, const Rgb& colour) {
    std::optional<base::testing::RgbImage> shot;
    wait_until([&] { return (shot = base::testing::screenshot_rgb(window_)) && shot->pixel(x, y) == colour; });
    return shot.value_or(base::testing::RgbImage{});
  }

  std::vector<std::string> results_after_wait() {
    std::vector<std::string> results;
    wait_until([&] { return !(results = scene::take_web_view_results()).empty(); });
    return results;
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  std::unique_ptr<scene::SystemWebView> view_;
};

TEST_F(WebKitGtkWindowTest, ThePageShowsInsideTheRectangleOnlyAndHidingUncoversTheWindow) {
  ASSERT_TRUE(view_->load_html(kGreenPage).has_value());
  view_->set_bounds({20, 30, 140, 110});
  view_->set_visible(true);
  EXPECT_EQ(results_after_wait(), std::vector<std::string>{R"({"shown":"about:blank"})"});

  base::testing::RgbImage shot = shot_showing(80, 70, kGreen);
  ASSERT_EQ(shot.width, kWidth);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 30}, {139, 109}, {80, 70}}) {
    EXPECT_EQ(shot.pixel(x, y), kGreen) << "inside at " << x << "," << y;
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{19, 70}, {140, 70}, {80, 29}, {80, 110}, {5, 5}}) {
    EXPECT_EQ(shot.pixel(x, y), kRed) << "outside at " << x << "," << y;
  }

  // A new rectangle moves the page with it.
  view_->set_bounds({100, 0, 240, 160});
  shot = shot_showing(30, 70, kRed);
  EXPECT_EQ(shot.pixel(30, 70), kRed);
  EXPECT_EQ(shot_showing(200, 150, kGreen).pixel(200, 150), kGreen);

  view_->set_visible(false);
  EXPECT_EQ(shot_showing(200, 150, kRed).pixel(200, 150), kRed) << "hidden, the window's own pixels show";
}

TEST_F(WebKitGtkWindowTest, ANavigatedPagePostsItsResultsAndItsHistoryGoesBack) {
  net::testing::LoopbackServer server(net::testing::route_table({
      {"/first", {.headers = {{"Content-Type", "text/html"}}, .body = kGreenPage}},
      {"/second", {.headers = {{"Content-Type", "text/html"}}, .body = kGreenPage}},
  }));
  view_->set_bounds({0, 0, kWidth, kHeight});
  view_->set_visible(true);
  view_->navigate(server.url("/first"));
  EXPECT_EQ(results_after_wait(), std::vector<std::string>{R"({"shown":")" + server.url("/first") + R"("})"});
  view_->navigate(server.url("/second"));
  EXPECT_EQ(results_after_wait(), std::vector<std::string>{R"({"shown":")" + server.url("/second") + R"("})"});
  view_->go_back();
  EXPECT_EQ(results_after_wait(), std::vector<std::string>{R"({"shown":")" + server.url("/first") + R"("})"});
}

// The window's keys reach a shown page while the pointer is over it, and the page is told it holds the focus (so
// its caret shows and its focus events fire).
TEST_F(WebKitGtkWindowTest, AShownPageTakesAClickAndTypedKeys) {
  ASSERT_TRUE(view_->load_html("<!doctype html><body style='margin:0;background:#00ff00'>"
                               "<input id=field style='width:200px;height:30px'><script>"
                               "addEventListener('keyup', () => window.webkit.messageHandlers.morva.postMessage("
                               "document.getElementById('field').value + (document.hasFocus() ? ' focused' : ''))"
                               ");</script></body>")
                  .has_value());
  view_->set_bounds({0, 0, kWidth, kHeight});
  view_->set_visible(true);
  ASSERT_EQ(shot_showing(120, 120, kGreen).pixel(120, 120), kGreen);
  ASSERT_EQ(std::system("xdotool mousemove 50 15 click 1 sleep 0.3 type ab"), 0) << "xdotool";
  std::vector<std::string> typed;
  wait_until([&] {
    for (std::string& text : scene::take_web_view_results()) typed.push_back(std::move(text));
    return !typed.empty() && typed.back().starts_with(R"("ab)");
  });
  EXPECT_EQ(typed, (std::vector<std::string>{R"("a focused")", R"("ab focused")"}));
}

// Standard error sent to a file while alive, so lines printed from another thread can be waited for.
class StderrToFile {
 public:
  explicit StderrToFile(const std::filesystem::path& path) {
    saved_ = dup(STDERR_FILENO);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrToFile() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

 private:
  int saved_ = -1;
};

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(WebKitGtkWindowTest, ALoadThatFailsIsPrintedWithItsAddress) {
  base::testing::TempDir dir;
  const std::filesystem::path log = dir.path() / "stderr.txt";
  std::string refused;
  {
    // A port that was just free: nothing listens there once the server is gone.
    net::testing::LoopbackServer gone(net::testing::route_table({}));
    refused = gone.url("/nothing");
  }
  const std::string line = "[webview] navigate failed for " + refused + ": navigation failed: ";
  bool printed = false;
  {
    StderrToFile redirect(log);
    view_->navigate(refused);
    printed = wait_until([&] { return read_text(log).find(line) != std::string::npos; });
  }
  EXPECT_TRUE(printed) << read_text(log);
}

}  // namespace
}  // namespace morva::webview
