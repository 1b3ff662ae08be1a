#include "platform/theme/system_theme.h"

#include <cstdlib>
#include <string>

namespace platform {

bool light_from_gtk_theme(const std::optional<std::string_view>& gtk_theme) {
  if (!gtk_theme) return true;
  std::string lower(*gtk_theme);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower.find(":dark") == std::string::npos && !lower.ends_with("-dark");
}

bool apps_use_light_theme() {
  const char* value = std::getenv("GTK_THEME");
  return light_from_gtk_theme(value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace platform
