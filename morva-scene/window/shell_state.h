// The shell state: a process-wide record of what the window shows (current URL, loading flag, navigation mode)
// that the shell's chrome and the scene handler read, and the slot of a navigation the shell asks the runner for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morva::scene {

enum class NavigationMode : uint8_t { Web = 0, IRApp = 1 };
enum class NavigationKind : uint8_t { Classified = 0, Package = 1, Web = 2 };

// A copy of the shell state taken under its lock.
struct ShellStateSnapshot {
  std::string current_url;
  std::string title;
  std::string status;
  std::string pending_url;
  uint8_t loading = 0;
  uint8_t navigation_mode = 0;
  uint8_t can_go_back = 0;
  uint8_t can_go_forward = 0;

  friend bool operator==(const ShellStateSnapshot&, const ShellStateSnapshot&) = default;
};

struct PendingNavigation {
  std::string url;
  NavigationKind kind = NavigationKind::Classified;
  bool user = false;
};

[[nodiscard]] ShellStateSnapshot shell_state_snapshot();
[[nodiscard]] std::optional<std::string> shell_current_url();
void set_shell_current_url(std::string url);
void set_navigation_mode(NavigationMode mode);
void shell_state_set_loading(bool loading);

// Address-bar rules: trimmed; a text that parses as an absolute URL is kept, a bare host gets "https://";
// anything else gives nothing.
[[nodiscard]] std::string typed_text_to_url(std::string_view text);

// Stores the request in the pending-navigation slot and records its URL in the shell state.
void request_shell_navigation(std::string url, NavigationKind kind, bool user);
// `request_shell_navigation` of the text's URL as a web page; nothing when the text gives no URL.
void request_shell_navigation_as_web(std::string_view text);
void request_shell_navigation_classified(std::string_view text);
void clear_pending_shell_navigation();
// Takes the pending navigation, leaving the slot empty.
[[nodiscard]] std::optional<PendingNavigation> take_pending_shell_navigation();

// Back to the state of a fresh process; for tests.
void reset_shell_state_for_testing();

}  // namespace morva::scene
