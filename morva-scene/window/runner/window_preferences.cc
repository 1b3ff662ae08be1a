/*
 * Reads the saved window geometry and theme choice from the database, settles them into plain
 * values, and writes geometry changes back to the same row. Loading turns loosely typed columns
 * into optional pairs, and saving goes through one helper that makes sure the row exists. The
 * light or dark decision tries its sources in a fixed order and asks the system last, through a
 * worker thread and a channel, so the wait is bounded. The resulting flag then picks one side of
 * each colour pair in the palette.
 */
#include "morva-scene/window/runner/window_preferences.h"

#include <unicode/unistr.h>

#include <thread>

#include "morva-base/channel.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "platform/theme/system_theme.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::scene {

using base::Error;
using base::fail;
using base::Result;
using zog::draw::PaintColor;

namespace {

// A whole number counts as a real, so a width stored as 1280 or as 1280.0 reads the same. Null,
// text or another type gives nothing.
std::optional<double> real_or_null(const SqlValue& value) {
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<int64_t> integer_or_null(const SqlValue& value) {
  if (const auto* i = std::get_if<int64_t>(&value)) return *i;
  // The cast drops the fraction toward zero: 12.9 becomes 12 and -12.9 becomes -12.
  if (const auto* d = std::get_if<double>(&value)) return static_cast<int64_t>(*d);
  return std::nullopt;
}

// Saturates where a plain cast would wrap: 3000000000 becomes 2147483647 and not a negative
// position.
int32_t clamp_i32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Full Unicode lower-casing, for the older boolean form of the theme setting.
std::string unicode_lower(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower().toUTF8String(out);
  return out;
}

// Takes 0xRRGGBB; each cast keeps the low byte after the shift, so 0x1E2337 splits into 0x1E, 0x23
// and 0x37.
PaintColor hex(uint32_t rgb, uint8_t alpha = 255) {
  return srgba8_to_linear_premul(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                 static_cast<uint8_t>(rgb), alpha);
}

// Runs one statement pair of a geometry write; errors are dropped, as a failed preference write never matters
// enough to interrupt the window.
void write_row(PageDatabase& database, std::string_view update, std::initializer_list<SqlValue> values) {
  // The lock is held across both statements, to the end of the function.
  auto connection = database.lock();
  // An UPDATE on an empty table would change nothing, so the row is inserted first. OR IGNORE
  // leaves an existing row's values alone, and a failed insert skips the update.
  if (!connection->execute("INSERT OR IGNORE INTO window_preferences (id) VALUES (1)")) return;
  (void)connection->execute(update, values);
}

}  // namespace

Result<WindowPreferences> load_window_preferences(Connection& connection) {
  auto row = connection.query_row("SELECT width, height, x, y, maximized FROM window_preferences WHERE id = 1");
  if (!row) return fail(std::move(row.error()).context("Failed to get window preferences"));
  WindowPreferences prefs;
  if (!*row) return prefs;
  const SqlRow& r = **row;
  const auto width = real_or_null(r[0]);
  const auto height = real_or_null(r[1]);
  // A pair with only one usable half is dropped whole, leaving both fields at their defaults.
  if (width && height) {
    prefs.size_present = true;
    prefs.width = *width;
    prefs.height = *height;
  }
  const auto x = integer_or_null(r[2]);
  const auto y = integer_or_null(r[3]);
  if (x && y) {
    prefs.position_present = true;
    prefs.x = clamp_i32(*x);
    prefs.y = clamp_i32(*y);
  }
  // A stored number other than 1 is a known "not maximized"; a value that is no number leaves the
  // field unknown.
  if (const auto maximized = integer_or_null(r[4])) prefs.maximized = *maximized == 1;
  return prefs;
}

Result<WindowPreferences> load_window_preferences() {
  auto database = page_database();
  if (!database) return fail(std::move(database.error()));
  auto connection = (*database)->lock();
  return load_window_preferences(*connection);
}

Result<std::optional<std::string>> load_theme_preference(Connection& connection) {
  auto row = connection.query_row("SELECT value FROM user_preferences WHERE key = ?", {std::string("appearance.theme")});
  if (!row) return fail(std::move(row.error()).context("Failed to get preference"));
  if (!*row) return std::optional<std::string>();
  // A row whose value is not text is treated like a missing row.
  if (const auto* text = std::get_if<std::string>(&(**row)[0])) return std::optional<std::string>(*text);
  return std::optional<std::string>();
}

ThemePreference parse_theme_preference(const std::optional<std::string>& text) {
  if (!text) return ThemePreference::Unrecognised;
  const std::string lower = base::ascii_lowercase(*text);
  if (lower == "dark") return ThemePreference::Dark;
  if (lower == "light") return ThemePreference::Light;
  if (lower == "system" || lower == "auto") return ThemePreference::System;
  return ThemePreference::Unrecognised;
}

void start_detached_thread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

std::optional<bool> query_system_theme_async(std::chrono::milliseconds wait, const ThreadStarter& start) {
  // The wait begins right after the worker starts, so the caller can block for the whole of
  // `wait`. Starting early with PendingSystemTheme avoids that.
  return PendingSystemTheme::start(start).answer(wait);
}

PendingSystemTheme PendingSystemTheme::start(const ThreadStarter& start) {
  PendingSystemTheme pending;
  auto [sender, receiver] = base::channel<bool>();
  try {
    // The send result is ignored because the receiver may already be gone when a slow answer
    // arrives.
    start([sender = std::move(sender)] { (void)sender.send(platform::apps_use_light_theme()); });
  } catch (const std::system_error& error) {
    // Without the worker the theme is read as an unanswered query: start-up goes on with the dark default.
    base::diag("theme", std::string("failed to spawn thread: ") + error.what());
    return pending;
  }
  // The receiver is kept only once the worker has started. Without one, `answer` returns nothing
  // at once instead of waiting for a message that cannot come.
  pending.receiver_.emplace(std::move(receiver));
  return pending;
}

std::optional<bool> PendingSystemTheme::answer(std::chrono::milliseconds wait) {
  return receiver_ ? receiver_->recv_timeout(wait) : std::nullopt;
}

bool resolve_light_theme(Connection* database, const std::optional<std::string>& config_theme,
                         const SystemThemeQuery& system_query) {
  ThemePreference choice = ThemePreference::Unrecognised;
  if (database) {
    auto stored = load_theme_preference(*database);
    // A failed read counts as nothing stored, so the configuration is still consulted.
    choice = parse_theme_preference(stored ? *stored : std::nullopt);
    // Any stored text ends the search here: "On" gives dark, while "false" or even "blue" gives
    // light, and the configuration's choice is not looked at.
    if (choice == ThemePreference::Unrecognised && stored && *stored) {
      // The older boolean form of the setting meant "dark".
      const std::string lower = unicode_lower(**stored);
      const bool dark = lower == "true" || lower == "1" || lower == "yes" || lower == "on";
      choice = dark ? ThemePreference::Dark : ThemePreference::Light;
    }
  }
  if (choice == ThemePreference::Unrecognised) choice = parse_theme_preference(config_theme);
  if (choice == ThemePreference::Unrecognised) choice = ThemePreference::System;
  switch (choice) {
    case ThemePreference::Dark: return false;
    case ThemePreference::Light: return true;
    // Only the System choice reaches the query, so an explicit choice costs no wait. No answer
    // within 500 ms means dark.
    default: return system_query(std::chrono::milliseconds(500)).value_or(false);
  }
}

PaintColor srgba8_to_linear_premul(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Red goes in the lowest byte and alpha in the highest: 0x1E, 0x23, 0x37 with alpha 255 packs to
  // 0xFF37231E.
  return zog::draw::srgba8_to_linear_premul(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
                                            static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(a) << 24);
}

ThemePalette build_theme_palette(bool light) {
  auto pick = [light](uint32_t l, uint32_t d) { return hex(light ? l : d); };
  // Arguments are the light pair, then the dark pair. For group_1 in the dark theme this gives
  // 0x1E2337 and 0x3C4155.
  auto group = [&](uint32_t l1, uint32_t l2, uint32_t d1, uint32_t d2) {
    return ThemeColourGroup{pick(l1, d1), pick(l2, d2), 1.0f};
  };
  ThemePalette p;
  p.group_1 = group(0xF4F7FC, 0xE2E8F0, 0x1E2337, 0x3C4155);
  p.group_2 = group(0xF8FAFC, 0xE2E8F0, 0x161B2F, 0x3C4155);
  p.group_3 = group(0xFAFAFA, 0xE4E4E7, 0x18181B, 0x27272A);
  p.single_1 = pick(0x3F3F46, 0xD4D4D8);
  p.single_2 = pick(0xA1A1AA, 0x52525B);
  p.single_3 = pick(0xE4E4E7, 0x27272A);
  p.single_4 = pick(0xD4D4D8, 0x3F3F46);
  p.single_5 = pick(0xF4F4F5, 0x27272A);
  p.single_6 = pick(0xE4E4E7, 0x303034);
  p.single_7 = pick(0x27272A, 0xE4E4E7);
  p.single_8 = pick(0xA1A1AA, 0x71717A);
  p.single_9 = pick(0xE4E4E7, 0x3F3F46);
  p.group_4 = group(0xEAEEF7, 0xCBD5E1, 0x283246, 0x647896);
  p.group_5 = group(0xF8FAFC, 0xE2E8F0, 0x161B2D, 0x32374B);
  // The first colour is slightly transparent (0xF5 is 245 of 255), so it calls `hex` directly;
  // `pick` makes opaque colours only.
  p.group_6 = ThemeColourGroup{light ? hex(0xFFFFFF, 0xF5) : hex(0x1C2030, 0xF5), pick(0xCBD5E1, 0x464B5F), 1.0f};
  p.series_1 = pick(0x334155, 0xFFFFFF);
  p.series_2 = pick(0x94A3B8, 0x64646E);
  p.series_3 = pick(0x1E293B, 0xDCE1F0);
  p.series_4 = pick(0x64748B, 0x8C96AA);
  p.series_5 = pick(0x22C55E, 0x64B464);
  p.series_6 = pick(0x94A3B8, 0x646E82);
  p.series_7 = pick(0x22C55E, 0x64B464);
  p.base_1 = pick(0x0F172A, 0xE6EAF5);
  p.base_2 = pick(0xF8FAFC, 0x2A2F41);
  p.base_3 = pick(0xCBD5E1, 0x565E78);
  p.is_light = light;
  return p;
}

bool saved_position_visible(int32_t x, int32_t y, double width, double height,
                            const std::vector<MonitorRect>& monitors) {
  // With no monitors listed there is nothing to test against, and the saved position is accepted.
  if (monitors.empty()) return true;
  constexpr double kMinOverlap = 64;
  for (const MonitorRect& m : monitors) {
    // Written as a negation so that a NaN scale is skipped too.
    if (!(m.scale > 0)) continue;
    // Monitor rectangles are divided by their own scale to match the window's logical pixels: a
    // left edge of 1920 at scale 1.5 becomes 1280.
    const double mx = m.x / m.scale;
    const double my = m.y / m.scale;
    const double mw = m.width / m.scale;
    const double mh = m.height / m.scale;
    // The overlap is negative when the two are apart. A window at x 1900 on a monitor spanning 0
    // to 1920 overlaps by 20 and fails. A window under 64 px wide or high cannot pass.
    const double overlap_x = std::min<double>(x + width, mx + mw) - std::max<double>(x, mx);
    const double overlap_y = std::min<double>(y + height, my + mh) - std::max<double>(y, my);
    if (overlap_x >= kMinOverlap && overlap_y >= kMinOverlap) return true;
  }
  return false;
}

void save_window_size(PageDatabase& database, double width, double height) {
  write_row(database, "UPDATE window_preferences SET width = ?, height = ?, updated_at = datetime('now') WHERE id = 1",
            {width, height});
}

void save_window_maximized(PageDatabase& database, bool maximized) {
  // Stored as 1 or 0, which the load compares with 1.
  write_row(database, "UPDATE window_preferences SET maximized = ?, updated_at = datetime('now') WHERE id = 1",
            {int64_t{maximized ? 1 : 0}});
}

void save_window_position(PageDatabase& database, int32_t x, int32_t y) {
  write_row(database, "UPDATE window_preferences SET x = ?, y = ?, updated_at = datetime('now') WHERE id = 1",
            {int64_t{x}, int64_t{y}});
}

}  // namespace morva::scene
