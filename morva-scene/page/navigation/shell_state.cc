/*
 * Turns typed text into a URL, picks the mode it shows in and records the move in the process-wide
 * shell state. A user's request is also left in a pending slot, which is emptied by whoever takes
 * it. Shell state, pending slot and search endpoint each have their own lock, and the code here
 * never holds two of them at once. The histories store URLs alone, so a step back or forward works
 * the mode out again.
 */
#include "morva-scene/page/navigation/shell_state.h"

#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-scene/loader/page_loader.h"

namespace morva::scene {

namespace {

// A function-local static is built on first use, so callers do not depend on the initialization
// order of other globals.
base::Locked<std::optional<std::string>>& pending_slot() {
  static base::Locked<std::optional<std::string>> slot;
  return slot;
}

base::Locked<std::string>& search_endpoint_slot() {
  static base::Locked<std::string> slot{std::string(kDefaultSearchEndpoint)};
  return slot;
}

spdlog::logger& state_log() { return base::logger("morva_scene::shell::state"); }

// The flags are derived from the lists; call this under the state lock after each change to either
// list.
void set_flags(ShellState& state) {
  state.can_go_back = !state.back_history.empty();
  state.can_go_forward = !state.forward_history.empty();
}

// Percent-encoding of a search query: every byte but ASCII letters, digits and "-._~" as "%XX".
std::string encode_search_query(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // In the worst case each byte becomes three characters, so the text never has to grow.
  out.reserve(text.size() * 3);
  for (const char c : text) {
    if (base::is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
      continue;
    }
    // Where char is signed, a byte above 0x7F would be negative and index outside the table. The
    // two UTF-8 bytes C3 A9 come out as "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
  return out;
}

std::optional<std::string> step_history(bool back) {
  auto state = base::lock_shell_state();
  // Going back from C with back history A, B leaves A there, makes B current and puts C on the
  // forward list; going forward swaps the roles.
  auto& from = back ? state->back_history : state->forward_history;
  auto& to = back ? state->forward_history : state->back_history;
  if (from.empty()) return std::nullopt;
  std::string target = std::move(from.back());
  from.pop_back();
  if (state->current_url) to.push_back(*state->current_url);
  state->current_url = target;
  state->mode = classify_shell_url(target);
  state->loading = false;
  set_flags(*state);
  return target;
}

}  // namespace

// The copy is complete before the temporary lock is released at the end of the statement.
ShellStateSnapshot shell_state_snapshot() { return *base::lock_shell_state(); }

void set_shell_current_url(std::string url) { base::lock_shell_state()->current_url = std::move(url); }

void set_shell_mode(ShellMode mode) {
  base::lock_shell_state()->mode = mode;
  state_log().info("Navigation mode set to: {}", base::shell_mode_name(mode));
}

void set_shell_title(std::optional<std::string> title) { base::lock_shell_state()->title = std::move(title); }

void shell_state_set_loading(bool loading) { base::lock_shell_state()->loading = loading; }

void set_web_search_endpoint(std::string endpoint) { search_endpoint_slot().replace(std::move(endpoint)); }

std::string web_search_endpoint() { return search_endpoint_slot().get(); }

std::string typed_text_to_url(std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  if (trimmed.empty()) return {};
  if (trimmed == "about:blank" || trimmed.find("://") != std::string_view::npos || trimmed.starts_with('/')) {
    return std::string(trimmed);
  }
  if (trimmed.starts_with("morva:")) return "morva://" + std::string(trimmed.substr(6));
  if (trimmed.starts_with("ir:")) return "ir://" + std::string(trimmed.substr(3));
  // "red fox" becomes the endpoint followed by "red%20fox", while "example.org" and
  // "localhost:8080" go on to the https rule.
  if (trimmed.find('.') == std::string_view::npos && !trimmed.starts_with("localhost") &&
      !trimmed.starts_with("127.") && !trimmed.starts_with('[')) {
    return web_search_endpoint() + encode_search_query(trimmed);
  }
  return "https://" + std::string(trimmed);
}

ShellMode classify_shell_url(std::string_view url) {
  // Asked first, so a registered source is shown as Browser whatever its scheme. These two
  // comparisons use the URL as given; the ones below ignore ASCII case.
  if (url == "about:blank" || registered_page_source(url) != nullptr) return ShellMode::Browser;
  const std::string lower = base::ascii_lowercase(url);
  if (lower == "morva://home" || lower == "morva://lumo") return ShellMode::Home;
  if (lower.starts_with("http://") || lower.starts_with("https://")) return ShellMode::Browser;
  return ShellMode::IRApp;
}

void request_shell_navigation(std::string url, ShellMode mode, bool user) {
  state_log().info("Navigation requested: {} (mode: {})", url, base::shell_mode_name(mode));
  {
    auto state = base::lock_shell_state();
    // Navigating to the URL already shown leaves both histories alone, and the first navigation
    // has no old URL to record.
    if (state->current_url && *state->current_url != url) {
      state->back_history.push_back(*state->current_url);
      state->forward_history.clear();
    }
    state->current_url = url;
    state->mode = mode;
    state->loading = false;
    set_flags(*state);
  }
  // Written after the state lock is released. A request that is not the user's leaves an older
  // pending entry in place.
  if (user) pending_slot().replace(std::move(url));
}

void request_shell_navigation_classified(std::string_view text) {
  std::string url = typed_text_to_url(text);
  if (url.empty()) return;
  // Worked out in its own statement because the call below moves the URL, and the order in which
  // arguments are evaluated is not fixed.
  const ShellMode mode = classify_shell_url(url);
  request_shell_navigation(std::move(url), mode, true);
}

void request_shell_navigation_as_web(std::string_view text) {
  std::string url = typed_text_to_url(text);
  if (url.empty()) return;
  request_shell_navigation(std::move(url), ShellMode::Browser, false);
}

void clear_pending_shell_navigation() { pending_slot().replace(std::nullopt); }

// Reading and emptying are one exchange, so two callers cannot both get the same navigation.
std::optional<std::string> take_pending_shell_navigation() { return pending_slot().replace(std::nullopt); }

std::optional<std::string> shell_go_back() { return step_history(true); }

std::optional<std::string> shell_go_forward() { return step_history(false); }

void reset_shell_state_for_testing() {
  *base::lock_shell_state() = ShellState{};
  pending_slot().replace(std::nullopt);
}

}  // namespace morva::scene
