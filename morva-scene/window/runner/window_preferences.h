// The user's saved window geometry and theme, read from the page database at start-up and written back as the
// window changes; and the theme palette of the runner's own surfaces.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-scene/database/page_database.h"
#include "zog-draw/paint_color.h"

namespace morva::scene {

// One read of row 1 of `window_preferences`.
struct WindowPreferences {
  bool size_present = false;  // both width and height stored
  double width = 0;
  double height = 0;
  bool position_present = false;  // both x and y stored
  int32_t x = 0;
  int32_t y = 0;
  std::optional<bool> maximized;  // unknown when null or when there is no row
};

// Reads row 1; a missing row is nothing saved. Fails with "Failed to get window preferences" on a database error.
[[nodiscard]] base::Result<WindowPreferences> load_window_preferences(Connection& connection);
// The same through the process-wide page database.
[[nodiscard]] base::Result<WindowPreferences> load_window_preferences();

enum class ThemePreference { Dark, Light, System, Unrecognised };

// The stored text of "appearance.theme"; nothing when there is no row ("Failed to get preference" on an error).
[[nodiscard]] base::Result<std::optional<std::string>> load_theme_preference(Connection& connection);
// ASCII-lower-cased, untrimmed: "dark", "light", "system" or "auto"; anything else (or nothing) is unrecognised.
[[nodiscard]] ThemePreference parse_theme_preference(const std::optional<std::string>& text);

// Asks the system whether apps use the light theme; waits at most `wait` for the answer.
using SystemThemeQuery = std::function<std::optional<bool>(std::chrono::milliseconds wait)>;
// Starts a detached thread running the function; throws std::system_error when the system refuses.
using ThreadStarter = std::function<void(std::function<void()>)>;
void start_detached_thread(std::function<void()> body);

// The system query of this platform on a worker thread, never joined; a late answer is dropped. A thread that
// cannot be started is logged and counts as no answer, so start-up goes on instead of stopping.
[[nodiscard]] std::optional<bool> query_system_theme_async(std::chrono::milliseconds wait,
                                                           const ThreadStarter& start = start_detached_thread);

// The same query started ahead of the moment its answer is wanted, so that the system answers while start-up
// does other work: `answer` waits at most `wait` from when it is called, and a late answer is dropped as above.
class PendingSystemTheme {
 public:
  [[nodiscard]] static PendingSystemTheme start(const ThreadStarter& start = start_detached_thread);
  [[nodiscard]] std::optional<bool> answer(std::chrono::milliseconds wait);

 private:
  std::optional<base::Receiver<bool>> receiver_;  // none: the worker could not be started
};

// The light flag: the stored choice when recognised, else the stored text's older boolean form ("true", "1",
// "yes", "on" mean dark), else the configuration's choice, else the system (light only when it answers light in
// time). `database` may be absent.
[[nodiscard]] bool resolve_light_theme(Connection* database, const std::optional<std::string>& config_theme,
                                       const SystemThemeQuery& system_query);

// Premultiplied linear RGBA of an 8-bit sRGB colour.
[[nodiscard]] zog::draw::PaintColor srgba8_to_linear_premul(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// Two colours and a factor.
struct ThemeColourGroup {
  zog::draw::PaintColor first;
  zog::draw::PaintColor second;
  float factor = 1.0f;
};

struct ThemePalette {
  ThemeColourGroup group_1, group_2, group_3;
  zog::draw::PaintColor single_1, single_2, single_3, single_4, single_5, single_6, single_7, single_8, single_9;
  ThemeColourGroup group_4, group_5, group_6;
  zog::draw::PaintColor series_1, series_2, series_3, series_4, series_5, series_6, series_7;
  zog::draw::PaintColor base_1, base_2, base_3;
  bool is_light = true;
};
[[nodiscard]] ThemePalette build_theme_palette(bool light);

// A saved rectangle, in logical pixels, is shown when some monitor overlaps it by at least 64 px in both axes.
struct MonitorRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  double scale = 1.0;  // DPI ÷ 96; 0 or less: the monitor is skipped
};
[[nodiscard]] bool saved_position_visible(int32_t x, int32_t y, double width, double height,
                                          const std::vector<MonitorRect>& monitors);

// The writes of the window's geometry to row 1 (created on demand); SQL errors are dropped without a message.
void save_window_size(PageDatabase& database, double width, double height);
void save_window_maximized(PageDatabase& database, bool maximized);
void save_window_position(PageDatabase& database, int32_t x, int32_t y);

}  // namespace morva::scene
