#include "platform/theme/system_theme.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace platform {

namespace {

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
  std::string args[] = {program, "get", "org.gnome.desktop.interface", "color-scheme"};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // A missing schema makes gsettings complain on stderr; the answer is then simply "no setting".
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string printed;
  char buffer[512];
  // The setting is one short word; more than a few kilobytes is not an answer worth keeping.
  while (printed.size() < 4096) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      printed.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return printed;
}

bool apps_use_light_theme(const std::string& gsettings_program) {
  if (const char* value = std::getenv("GTK_THEME"); value && *value) return light_from_gtk_theme(value);
  if (const std::optional<std::string> printed = read_color_scheme_setting(gsettings_program)) {
    return light_from_color_scheme_setting(*printed).value_or(true);
  }
  return true;
}

}  // namespace platform
