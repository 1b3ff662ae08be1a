// An X display for tests that open windows, and a way to see what a window shows.
//
// Link the target morva::testing_xvfb. Typical use:
//
//   morva::base::testing::XvfbDisplay display;          // reuses DISPLAY, or starts a private Xvfb
//   ASSERT_TRUE(display.ok()) << display.error();
//   ... open a window (SDL reads DISPLAY) ...
//   auto shot = morva::base::testing::screenshot_rgb(window_id);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace morva::base::testing {

// While alive, DISPLAY names a usable X server. When DISPLAY was already set that server is used as it
// is; otherwise an Xvfb (1024x768, 24-bit) is started on a free display number, DISPLAY is pointed at
// it, and the destructor stops it and unsets DISPLAY again. The server also stops if the thread that
// created this object ends first (a crashed test leaves nothing behind), so create it on the thread
// that runs the test.
class XvfbDisplay {
 public:
  XvfbDisplay();
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  [[nodiscard]] bool ok() const { return error_.empty(); }
  // Why no display is available; empty when ok().
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  bool try_start(const std::string& program, int number);

  std::string error_;
  pid_t server_pid_ = -1;
};

// A window's pixels as 8-bit RGB triples, rows top to bottom.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  [[nodiscard]] std::array<uint8_t, 3> pixel(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

// Reads the window's contents from the X server named by DISPLAY (what a person would see there).
// Nothing when the display cannot be opened or the window is not viewable.
[[nodiscard]] std::optional<RgbImage> screenshot_rgb(unsigned long window);

}  // namespace morva::base::testing
