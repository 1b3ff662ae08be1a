// What the host functions know of the running app, built from its manifest (zuno-package.json), the user's
// consents (registry.json beside it) and the names its secrets are kept under in the credential store.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"

namespace morva::host {

using EnvMap = std::map<std::string, std::string, std::less<>>;

// What the user allowed the app, read from its consent registry.
struct ConsentRecord {
  std::set<std::string, std::less<>> capabilities;
  std::vector<std::string> scopes;
};

struct HostAppProfile {
  std::optional<std::string> app_id;            // "appId"
  std::optional<std::string> name;              // "name"
  std::vector<std::string> capabilities;        // "capabilities", order and repeats kept
  std::vector<std::string> fs_roots;            // "fsRoots", before expansion
  EnvMap env;                                   // "env", text values only
  bool shared_auth_custody = false;             // "sharedAuthCustody": true
  bool agent_ui_enabled = false;                // the development manifest's "/agentUi/enabled": true
  std::shared_ptr<const base::json::Json> auth;  // "auth", the whole section; null when absent
  std::shared_ptr<const base::json::Json> mcp;   // "mcp", the whole section; null when absent
  std::optional<std::string> native_url_scheme;  // "nativeUrlScheme"
  std::optional<std::string> lumo_api_base;      // "lumoApiBase"
  std::optional<ConsentRecord> consent_record;
};

// Never fails: a key of the wrong JSON type counts as absent, and a manifest that is not an object gives the empty
// profile.
[[nodiscard]] HostAppProfile host_app_from_manifest(const base::json::Json& manifest);

// The manifest of a built app's page folder: the parent folder's "zuno-package.json" when that file exists (the
// empty object, after an error line, when it cannot be read as JSON, so the app is granted nothing), else the page
// folder's own when it reads as JSON, else none. The parent's file alone decides: the page folder is the app's file
// root, and a file written there must not override the manifest above it.
[[nodiscard]] std::optional<base::json::Json> find_app_manifest(const std::filesystem::path& page_folder);

// A registry file: none when it does not exist; an empty record (nothing allowed) after an error line when it
// exists but cannot be read or is not JSON; else its "capabilities" and "scopes" strings.
[[nodiscard]] std::optional<ConsentRecord> read_consent_registry(const std::filesystem::path& path);

// The record of the registry beside the app (the page folder's parent) when it yields one, else the page folder's.
[[nodiscard]] std::optional<ConsentRecord> find_consent_record(const std::filesystem::path& page_folder);

// The names granted to a page: the runtime's own and the declared ones, less what a consent record does not hold.
[[nodiscard]] std::set<std::string, std::less<>> granted_capabilities(const HostAppProfile& profile,
                                                                      const std::vector<std::string>& runtime_granted);

// An API origin of the auth section: requests to `origin` carry a token for `audience`.
struct ApiOrigin {
  std::string origin;  // scheme "://" host [":" port]
  std::string audience;
  friend bool operator==(const ApiOrigin&, const ApiOrigin&) = default;
};
[[nodiscard]] std::vector<ApiOrigin> parse_api_origins(const base::json::Json* auth_section);

// Each MCP row's id with the auth scopes that belong to it (a scope's family is its text before the first ':').
[[nodiscard]] std::map<std::string, std::vector<std::string>> auth_scopes_by_mcp_row(const HostAppProfile& profile);

// Credential-store names: "{prefix}.{slug}.{hash}" of the app id, else the name, else `fallback_id`.
[[nodiscard]] std::string keychain_slug(std::string_view id);
[[nodiscard]] std::string fnv1a_hex(std::string_view id);
[[nodiscard]] std::string app_keychain_service(std::string_view prefix, std::string_view fallback_id,
                                               const HostAppProfile& profile);
[[nodiscard]] std::string auth_keychain_service(std::string_view fallback_id, const HostAppProfile& profile);
[[nodiscard]] std::string vault_keychain_service(std::string_view fallback_id, const HostAppProfile& profile);
// "dev.morva.zuno.auth.shared.{slug of the client id}.{hash of issuer|client id}".
[[nodiscard]] std::string shared_auth_keychain_service(std::string_view client_id, std::string_view issuer);
// MORVA_SHARED_AUTH_CUSTODY "1" or "true" in any case, or the manifest's switch.
[[nodiscard]] bool shared_auth_custody_on(const HostAppProfile& profile);

// HOME, else USERPROFILE when HOME is unset; a variable set to the empty text counts as none, so an empty HOME
// gives none without looking further.
[[nodiscard]] std::optional<std::string> home_folder();

// The declared file roots, trimmed, "~" and "~/..." under the home folder (HOME, else USERPROFILE; without
// either those items are left out).
[[nodiscard]] std::vector<std::filesystem::path> expand_fs_roots(const HostAppProfile& profile);

}  // namespace morva::host
