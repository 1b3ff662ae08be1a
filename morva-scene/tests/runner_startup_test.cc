// The window runner's start-up choices that need no window: title, initial size, the zone layout line, and the
// app asset path rules of the page loader.
#include <gtest/gtest.h>

#include <cstdlib>

#include "morva-base/env.h"
#include "morva-net/wake.h"
#include "morva-scene/loader/app_assets.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/loop/event_loop.h"

namespace morva::scene {
namespace {

// Table-driven checks of start-up functions that read their input from arguments and from process
// environment variables. The title and size tests set or unset the variables before every row and
// unset them at the end, so no row sees the value of the one before it. The wake test depends on
// its order: it needs the process-wide proxy slot empty at first, then fills it, and does not
// clear it afterwards. The path rows compare either the joined path or the whole error text.
TEST(RunnerStartupTest, WindowTitle) {
  struct Case {
    std::optional<std::string> launch;
    const char* env;  // MORVA_WINDOW_TITLE; nullptr: unset
    std::string title;
  };
  const Case cases[] = {
      {"Notes", "From env", "Notes"},
      {std::nullopt, "  From env\t", "From env"},
      {std::nullopt, nullptr, kDefaultWindowTitle},
      {std::nullopt, "   ", kDefaultWindowTitle},
      {" ", "From env", kDefaultWindowTitle},  // a blank launch title still wins, and gives the default
      {"  Padded  ", nullptr, "Padded"},
  };
  for (const auto& c : cases) {
    if (c.env) base::env_set("MORVA_WINDOW_TITLE", c.env); else base::env_unset("MORVA_WINDOW_TITLE");
    EXPECT_EQ(resolve_window_title(c.launch), c.title) << c.launch.value_or("(none)") << " / " << (c.env ? c.env : "-");
  }
  base::env_unset("MORVA_WINDOW_TITLE");
  // Pins the text itself, since the rows above compare with the constant and would pass whatever
  // it held.
  EXPECT_EQ(std::string(kDefaultWindowTitle), "Morva Scene \u2014 IR Renderer");
}

TEST(RunnerStartupTest, WindowSizeNeedsBothVariables) {
  struct Case {
    const char* width;  // nullptr: unset
    const char* height;
    std::optional<std::pair<double, double>> size;
  };
  // Each text must parse as a whole to a finite number above zero: "640.5" with "+480" gives 640.5
  // by 480, but "800px" is refused for its tail rather than read as 800.
  const Case cases[] = {
      {"800", "600", std::pair{800.0, 600.0}},
      {"640.5", "+480", std::pair{640.5, 480.0}},
      {"800", nullptr, std::nullopt},
      {nullptr, "600", std::nullopt},
      {"0", "600", std::nullopt},
      {"-800", "600", std::nullopt},
      {" 800", "600", std::nullopt},  // not trimmed
      {"800px", "600", std::nullopt},
      {"nan", "600", std::nullopt},
      {"inf", "600", std::nullopt},
      {"", "600", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.width) base::env_set("MORVA_WINDOW_WIDTH", c.width); else base::env_unset("MORVA_WINDOW_WIDTH");
    if (c.height) base::env_set("MORVA_WINDOW_HEIGHT", c.height); else base::env_unset("MORVA_WINDOW_HEIGHT");
    auto size = window_size_from_env();
    const std::string label = std::string(c.width ? c.width : "-") + " x " + (c.height ? c.height : "-");
    // Stops here when presence differs, because the comparisons below read c.size without asking
    // whether it holds a value.
    ASSERT_EQ(size.has_value(), c.size.has_value()) << label;
    if (size) {
      EXPECT_EQ(size->width, c.size->first) << label;
      EXPECT_EQ(size->height, c.size->second) << label;
    }
  }
  base::env_unset("MORVA_WINDOW_WIDTH");
  base::env_unset("MORVA_WINDOW_HEIGHT");
}

TEST(RunnerStartupTest, ZoneLayoutLineWritesEveryValueWithAFraction) {
  EXPECT_EQ((Rect{0, 0, 1280, 720}).debug_form(), "Rect { x: 0.0, y: 0.0, w: 1280.0, h: 720.0 }");
  // Float values print in their short form: 0.1f shows as 0.1, not as the longer digits it has
  // once widened to double, and 1e7f is written out without an exponent.
  EXPECT_EQ((Rect{0.5f, -2, 0.1f, 1e7f}).debug_form(), "Rect { x: 0.5, y: -2.0, w: 0.1, h: 10000000.0 }");
}

TEST(EventLoopProxyTest, WakeWithoutALoopIsLoggedNotRaised) {
  ::testing::internal::CaptureStderr();
  net::wake_event_loop();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[wake] EVENT_LOOP_PROXY not initialized\n");

  // The slot keeps the first proxy; a proxy whose loop is gone reports the failed send.
  EXPECT_TRUE(event_loop_proxy.set(EventLoopProxy(0x8000)));
  EXPECT_FALSE(event_loop_proxy.set(EventLoopProxy(0x8001)));
  ::testing::internal::CaptureStderr();
  net::wake_event_loop();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[wake] event loop proxy send failed\n");
}

TEST(AppAssetPathTest, JoinAppRootPath) {
  struct Case {
    const char* path;
    const char* joined;  // nullptr: refused with `error`
    const char* error;
  };
  // Backslashes count as separators, and empty or "." segments are dropped, so "a//./b/" gives
  // "a/b". A whole ".." segment is refused even where the result would stay inside, as in
  // "a/../b", while "..b" is an ordinary name. The error quotes the path as it was passed in,
  // backslashes included.
  const Case cases[] = {
      {"zuno/web", "zuno/web", nullptr},
      {"  /assets/", "assets", nullptr},
      {"a//./b/", "a/b", nullptr},
      {"a\\b", "a/b", nullptr},
      {"", nullptr, "ZUNO asset path must not be empty"},
      {" / ", nullptr, "ZUNO asset path must not be empty"},
      {"a/../b", nullptr, "ZUNO asset path escapes app root: a/../b"},
      {"..", nullptr, "ZUNO asset path escapes app root: .."},
      {"a\\..\\..\\b", nullptr, "ZUNO asset path escapes app root: a\\..\\..\\b"},
      {"C:/Windows", nullptr, "ZUNO asset path escapes app root: C:/Windows"},
      {"a/..b/c", "a/..b/c", nullptr},
  };
  for (const auto& c : cases) {
    auto joined = join_app_root_path(c.path);
    if (c.joined) {
      ASSERT_TRUE(joined.has_value()) << c.path << ": " << joined.error().message();
      EXPECT_EQ(*joined, c.joined) << c.path;
    } else {
      ASSERT_FALSE(joined.has_value()) << c.path;
      EXPECT_EQ(joined.error().message(), c.error) << c.path;
    }
  }
}

}  // namespace
}  // namespace morva::scene
