/*
 * Turns the manifest's `auth` section and the configured issuer into a ready AuthHost, or into a
 * sentence saying what is lacking. Settings are gathered first, then the custody scope and token
 * store are chosen, and only a host that AuthHost::create accepts gets its lock folder, event sink
 * and process-wide registrations. The push registration sources look up the current host each time
 * they are asked for an identity.
 */
#include "host-functions/auth/auth_install.h"

#include <nlohmann/json.hpp>

#include "engine-config/config.h"
#include "host-functions/auth/sign_in_slots.h"
#include "host-functions/custody/custody.h"
#include "host-functions/modules/env.h"
#include "morva-net/page_fetch.h"

namespace morva::host {

namespace {

using base::json::Json;

std::optional<std::string> text_member(const Json& section, const char* name) {
  auto it = section.find(name);
  if (it == section.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::expected<std::shared_ptr<AuthHost>, std::string> build_page_auth_host(const HostAppProfile& profile,
                                                                          std::string_view page_url) {
  if (!profile.auth || !profile.auth->is_object()) {
    return std::unexpected("host.auth requires an `auth` section ({ clientId, redirectUri, scopes }) in zuno-package.json");
  }
  const Json& section = *profile.auth;
  AuthConfig config;
  std::optional<std::string> client_id = text_member(section, "clientId");
  if (!client_id) return std::unexpected("host.auth requires auth.clientId in zuno-package.json");
  std::optional<std::string> redirect_uri = text_member(section, "redirectUri");
  if (!redirect_uri) return std::unexpected("host.auth requires auth.redirectUri in zuno-package.json");
  std::optional<std::string> issuer = kyx_issuer(profile.env);
  if (!issuer) return std::unexpected("host.auth requires MORVA_KYX_ISSUER (process env or zuno-package.json env)");
  config.client_id = std::move(*client_id);
  config.redirect_uri = std::move(*redirect_uri);
  config.issuer = std::move(*issuer);
  // A list is taken as written apart from entries that are not strings: ["openid", 5] gives one
  // scope and [] gives none. The default applies only when the member is absent or not an array.
  if (auto scopes = section.find("scopes"); scopes != section.end() && scopes->is_array()) {
    for (const Json& scope : *scopes) {
      if (scope.is_string()) config.scopes.push_back(scope.get<std::string>());
    }
  } else {
    config.scopes = {"openid"};
  }
  const bool shared = shared_auth_custody_on(profile);
  // Worked out before `config` is moved into create below; after that move its client id and
  // issuer could no longer be relied on to name the scope.
  std::string custody_scope = shared ? shared_auth_keychain_service(config.client_id, config.issuer)
                                     : auth_keychain_service(page_url, profile);
  HostExpected<std::shared_ptr<TokenStore>> store = choose_token_store(shared);
  if (!store) return std::unexpected("host.auth: " + store.error().to_string());
  std::expected<std::shared_ptr<AuthHost>, HostError> host =
      AuthHost::create(std::move(custody_scope), std::move(config), std::move(*store));
  if (!host) return std::unexpected("host.auth: " + host.error().to_string());
  if (const std::optional<std::filesystem::path> home = config::user_profile_folder()) {
    (*host)->refresh_lock_folder = *home / ".morva";
  }
  (*host)->event_sink = std::make_shared<QueueAuthEventSink>();
  // The config is read back through the host, since the local one was moved from. A refused config
  // has returned above, so it registers no redirect URI and does not replace the current host.
  register_sign_in_redirect_prefix((*host)->config.redirect_uri);
  net::register_login_redirect_uri((*host)->config.redirect_uri);
  set_current_sign_in_host(*host);
  return std::move(*host);
}

scene::RegistrationSources auth_push_registration_sources() {
  scene::RegistrationSources sources;
  sources.identity = []() -> std::optional<scene::RegistrationIdentity> {
    const std::shared_ptr<AuthHost> host = current_sign_in_host();
    if (!host) return std::nullopt;
    scene::RegistrationIdentity identity{host->config.client_id, std::nullopt};
    // A failed load and an empty custody end alike: the identity still names the client, with no
    // access token.
    if (HostExpected<std::optional<TokenSet>> set = host->token_store->load(host->custody_scope); set && *set) {
      identity.access_token = (*set)->access_token;
    }
    return identity;
  };
  return sources;
}

}  // namespace morva::host
