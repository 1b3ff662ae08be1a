#include "platform/theme/system_theme.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/program_output/program_output.h"

namespace platform {

namespace {

// A settings daemon that does not answer leaves the theme light rather than holding up its caller.
constexpr std::chrono::milliseconds kSettingTimeout{5000};

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

bool light_from_gtk_theme(const std::optional<std::string_view>& gtk_theme) {
  if (!gtk_theme) return true;
  std::string lower(*gtk_theme);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower.find(":dark") == std::string::npos && !lower.ends_with("-dark");
}

std::optional<bool> light_from_color_scheme_setting(std::string_view printed) {
  const std::string value = trimmed(printed);
  if (value == "'prefer-dark'") return false;
  if (value == "'prefer-light'" || value == "'default'") return true;
  return std::nullopt;
}

std::optional<std::string> read_color_scheme_setting(const std::string& program) {
  // The setting is one short word; more than a few kilobytes is not an answer worth keeping. A missing schema
  // makes gsettings complain on stderr; the answer is then simply "no setting".
  const auto run = run_program_for_output(ProgramRequest{
      .argv = {program, "get", "org.gnome.desktop.interface", "color-scheme"},
      .output_limit = 4096,
      .timeout = kSettingTimeout,
      .discard_stderr = true,
  });
  if (!run || !run->succeeded()) return std::nullopt;
  return run->output;
}

bool apps_use_light_theme(const std::string& gsettings_program) {
  if (const char* value = std::getenv("GTK_THEME"); value && *value) return light_from_gtk_theme(value);
  if (const std::optional<std::string> printed = read_color_scheme_setting(gsettings_program)) {
    return light_from_color_scheme_setting(*printed).value_or(true);
  }
  return true;
}

}  // namespace platform
