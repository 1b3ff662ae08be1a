/*
 * Small text helpers without shared state: one checks that text is plain printable ASCII, the
 * others format durations.
 */
#include "morva-scene/ir_renderer/runner/web_loader/loader_text.h"

#include <cstdio>

namespace morva::scene {

bool is_visible_ascii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The tab is the one control character let through; DEL (0x7f) and bytes of 0x80 and up fail.
    // Empty text passes.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
  }
  return true;
}

std::string fixed_seconds(std::chrono::duration<double> duration, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, duration.count());
  return buffer;
}

// Picks the largest unit in which the value is at least 1: 0.0125 s gives "12.5ms". Zero and
// negative durations fall through to nanoseconds, so zero gives "0.0ns".
std::string adaptive_duration(std::chrono::duration<double> duration) {
  const double seconds = duration.count();
  char buffer[64];
  if (seconds >= 1.0) {
    std::snprintf(buffer, sizeof buffer, "%.1fs", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(buffer, sizeof buffer, "%.1fms", seconds * 1e3);
  } else if (seconds >= 1e-6) {
    std::snprintf(buffer, sizeof buffer, "%.1f\u00b5s", seconds * 1e6);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1fns", seconds * 1e9);
  }
  return buffer;
}

}  // namespace morva::scene
