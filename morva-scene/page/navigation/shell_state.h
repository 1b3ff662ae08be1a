// The shell state's navigation side: the one process-wide `ShellState` (morva-base) written here as the user moves
// between pages (current URL, back and forward history, mode, title, loading), the slot of a navigation the user
// asked for and the runner carries out, and the address field's rules for turning typed text into a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/shell_slots.h"

namespace morva::scene {

using base::ShellMode;
using base::ShellState;
using base::shell_current_url;
// What the runner hands its scene handler: a copy of the shell state taken under its lock.
using ShellStateSnapshot = base::ShellState;

[[nodiscard]] ShellStateSnapshot shell_state_snapshot();
// Replaces the current URL without touching the histories (a redirect that ended elsewhere).
void set_shell_current_url(std::string url);
void set_shell_mode(ShellMode mode);
void set_shell_title(std::optional<std::string> title);
void shell_state_set_loading(bool loading);

// The web search endpoint typed text that names no address goes to: an https address whose query ends in "q=".
// Start-up sets it from the engine configuration; until then it is the built-in default.
inline constexpr std::string_view kDefaultSearchEndpoint = "https://duckduckgo.com/?q=";
void set_web_search_endpoint(std::string endpoint);
[[nodiscard]] std::string web_search_endpoint();

// Address-field rules: trimmed (Unicode white space); nothing left gives the empty text (nothing to do); about:blank,
// a text with "://" or starting with "/" as it stands; "morva:" and "ir:" get their "//"; a text without a dot that
// does not start with "localhost", "127." or "[" is a search (the endpoint and the text percent-encoded byte by
// byte, only ASCII letters, digits and "-._~" kept); anything else gets "https://".
[[nodiscard]] std::string typed_text_to_url(std::string_view text);

// The mode a URL shows in: about:blank, a registered page source and http(s) are Browser, the home and assistant
// pages Home, everything else IRApp.
[[nodiscard]] ShellMode classify_shell_url(std::string_view url);

// Records a navigation: the old current URL goes to the back history (when it differs; the forward history is then
// emptied), `url` becomes current with `mode`, loading is cleared and the two flags follow the lists. A user request
// also fills the pending slot, replacing an older one.
void request_shell_navigation(std::string url, ShellMode mode, bool user);
// `typed_text_to_url`, then (unless empty) a user request classified by `classify_shell_url`.
void request_shell_navigation_classified(std::string_view text);
// `typed_text_to_url`, then (unless empty) a Browser request that is not the user's.
void request_shell_navigation_as_web(std::string_view text);
void clear_pending_shell_navigation();
// Takes the pending navigation's URL, leaving the slot empty.
[[nodiscard]] std::optional<std::string> take_pending_shell_navigation();

// Back and forward through the shell history: the current URL moves to the other list and the list's last entry
// becomes current; nothing when the list is empty. Gives the URL to show.
[[nodiscard]] std::optional<std::string> shell_go_back();
[[nodiscard]] std::optional<std::string> shell_go_forward();

// Back to the state of a fresh process; for tests.
void reset_shell_state_for_testing();

}  // namespace morva::scene
