/*
 * Resolves the base URL for assistant requests from one process-wide slot and two environment
 * variables. Each call reads them afresh, so an override set later takes effect at the next
 * lookup. checked_lumo_api_base vets whatever lumo_api_base finds, and device registration takes
 * its base from there.
 */
#include "morva-scene/push/assistant_api.h"

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/loopback.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"

namespace morva::scene {

namespace {

base::Locked<std::optional<std::string>>& base_override() {
  static base::Locked<std::optional<std::string>> slot;
  return slot;
}

// Set by the shell for a launch against a development server.
constexpr const char* kDevUrlVar = "MORVA_ZUNO_DEV_URL";

}  // namespace

void set_lumo_api_base_override(std::string_view manifest_value) {
  const std::string_view trimmed = base::trim_ascii(manifest_value);
  if (trimmed.empty()) return;
  (void)base_override().replace(std::string(trimmed));
}

void clear_lumo_api_base_override() { (void)base_override().replace(std::nullopt); }

std::optional<std::string> lumo_api_base() {
  if (auto set = base_override().get()) return set;
  // A value that is not valid UTF-8 counts as absent, and the lookup goes on to the development
  // fallback.
  if (auto env = base::env_trimmed("LUMO_API_BASE"); env && base::is_valid_utf8(*env)) return env;
  // Only a development launch may fall back to a server on this machine that nobody named.
  if (base::env_trimmed(kDevUrlVar)) return std::string(kDevelopmentLumoApiBase);
  return std::nullopt;
}

base::Result<std::string> checked_lumo_api_base() {
  auto text = lumo_api_base();
  if (!text) return base::fail("waiting for assistant API base");
  while (text->ends_with('/')) text->pop_back();
  // The slashes went first, so a base ending in "/api//" is both checked and returned as ending in
  // "/api".
  const auto url = base::Url::parse(*text);
  if (!url || !url->has_host() || (url->scheme() != "http" && url->scheme() != "https")) {
    return base::fail("assistant API base is not a valid URL");
  }
  if (url->scheme() == "http" && !base::is_loopback_host(*url)) {
    return base::fail("assistant API base must use https unless its host is loopback");
  }
  return std::move(*text);
}

}  // namespace morva::scene
