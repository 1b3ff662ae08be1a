/*
 * Keeps the shell state and the pending navigation in two separately locked process-wide cells. A
 * request writes its URL into the state and then fills the slot, which a later take empties; a
 * newer request overwrites one not yet taken. Text passes through the address-bar rules before it
 * becomes a request.
 */
#include "morva-scene/window/shell_state.h"

#include <spdlog/logger.h>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/url.h"

namespace morva::scene {

namespace {

// A function-local static is built on first use, so callers do not depend on the initialization
// order of other files.
base::Locked<ShellStateSnapshot>& shell_state() {
  static base::Locked<ShellStateSnapshot> state;
  return state;
}

base::Locked<std::optional<PendingNavigation>>& pending_slot() {
  static base::Locked<std::optional<PendingNavigation>> slot;
  return slot;
}

}  // namespace

ShellStateSnapshot shell_state_snapshot() { return shell_state().get(); }

std::optional<std::string> shell_current_url() {
  std::string url = shell_state().lock()->current_url;
  if (url.empty()) return std::nullopt;
  return url;
}

void set_shell_current_url(std::string url) { shell_state().lock()->current_url = std::move(url); }

void set_navigation_mode(NavigationMode mode) {
  shell_state().lock()->navigation_mode = static_cast<uint8_t>(mode);
  base::logger("morva_scene::shell::state")
      .info("Navigation mode set to: {}", mode == NavigationMode::IRApp ? "IRApp" : "Web");
}

void shell_state_set_loading(bool loading) { shell_state().lock()->loading = loading ? 1 : 0; }

std::string typed_text_to_url(std::string_view text) {
  const std::string_view trimmed = base::trim_ascii(text);
  if (trimmed.empty()) return {};
  if (trimmed == "about:blank") return std::string(trimmed);
  if (trimmed.find(' ') == std::string_view::npos) {
    // An empty host is not enough here, so a text that parses with a scheme alone goes on to the
    // checks below.
    if (auto url = base::Url::parse(trimmed); url && !url->host().empty()) return url->href();
    if (auto url = base::Url::parse(trimmed); url && (url->protocol() == "file:" || url->protocol() == "about:")) {
      return url->href();
    }
    if (trimmed.find('.') != std::string_view::npos) {
      if (auto url = base::Url::parse("https://" + std::string(trimmed))) return url->href();
    }
  }
  return {};
}

// The state's lock is released before the slot's is taken, so the two are not nested here. The URL
// is copied into the state and moved only at the end.
void request_shell_navigation(std::string url, NavigationKind kind, bool user) {
  shell_state().with([&](ShellStateSnapshot& state) {
    state.pending_url = url;
    state.current_url = url;
  });
  *pending_slot().lock() = PendingNavigation{std::move(url), kind, user};
}

void request_shell_navigation_as_web(std::string_view text) {
  std::string url = typed_text_to_url(text);
  if (url.empty()) return;
  request_shell_navigation(std::move(url), NavigationKind::Web, false);
}

void request_shell_navigation_classified(std::string_view text) {
  std::string url = typed_text_to_url(text);
  // Unlike the web variant, text that yields no URL is still requested, trimmed; only blank text
  // is dropped.
  if (url.empty()) url = std::string(base::trim_ascii(text));
  if (url.empty()) return;
  request_shell_navigation(std::move(url), NavigationKind::Classified, false);
}

// The current URL stays, so a request followed at once by this call just changes the URL shown.
void clear_pending_shell_navigation() {
  pending_slot().lock()->reset();
  shell_state().lock()->pending_url.clear();
}

// Reading and emptying happen in one call, so a request is handed out once; the state's pending
// URL remains until cleared.
std::optional<PendingNavigation> take_pending_shell_navigation() { return pending_slot().replace(std::nullopt); }

void reset_shell_state_for_testing() {
  shell_state().replace({});
  pending_slot().replace(std::nullopt);
}

}  // namespace morva::scene
