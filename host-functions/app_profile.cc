/*
 * Turns an app's manifest and consent registry into a HostAppProfile and answers questions from
 * it: granted capabilities, API origins, scopes per MCP row, file roots and credential-store
 * names. The finders choose which file on disk counts, host_app_from_manifest reads the manifest
 * value, and the remaining functions work on the finished profile without changing it. Reading is
 * lenient about wrong JSON types, which count as absent, but strict about broken files, which
 * grant nothing. The consent record is read separately from the manifest and has to be put into
 * the profile before capabilities are worked out.
 */
#include "host-functions/app_profile.h"

#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <cstdint>
#include <cstdio>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::host {

namespace fs = std::filesystem;
using base::json::Json;

namespace {

constexpr std::string_view kDevSchema = "morva.zuno.dev.package.v1";

spdlog::logger& metadata_log() { return base::logger("morva_scene::web_page_runtime::host_functions::metadata"); }

// Points into `object`, so the result is good for as long as that value lives unchanged. find on a
// value that is not an object gives end(), so that case also ends in null.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const Json& object, const char* key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Accepts null so that the result of member() can be passed straight in. Items that are not
// strings are dropped one by one: ["a", 1, "b"] gives "a" and "b".
std::vector<std::string> string_items(const Json* array) {
  std::vector<std::string> items;
  if (!array || !array->is_array()) return items;
  for (const Json& item : *array) {
    if (item.is_string()) items.push_back(item.get<std::string>());
  }
  return items;
}

// The error_code overload gives false instead of throwing when the file's status cannot be found
// out.
bool path_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The file's JSON, or none when it cannot be read or parsed.
std::optional<Json> read_json_file(const fs::path& path) {
  base::Result<std::string> text = base::read_file_bytes(path.string());
  if (!text) return std::nullopt;
  base::Result<Json> value = base::json::parse_json_text(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// Works on the text of the path alone. "a/b" gives "a"; a bare "a" has no parent, and the root is
// its own parent, so both give none and callers go on to the page folder itself.
std::optional<fs::path> parent_folder(const fs::path& folder) {
  if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
  return folder.parent_path();
}

}  // namespace

std::optional<std::string> home_folder() {
  for (const char* name : {"HOME", "USERPROFILE"}) {
    std::optional<std::string> value = base::env_raw(name);
    if (!value) continue;
    if (value->empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// Leaves consent_record unset, and granted_capabilities applies no consent filter while it is
// unset, so a caller has to fill it in from find_consent_record.
HostAppProfile host_app_from_manifest(const Json& manifest) {
  HostAppProfile profile;
  if (!manifest.is_object()) return profile;
  profile.app_id = string_member(manifest, "appId");
  profile.name = string_member(manifest, "name");
  profile.capabilities = string_items(member(manifest, "capabilities"));
  if (const Json* env = member(manifest, "env"); env && env->is_object()) {
    for (const auto& [key, value] : env->items()) {
      if (value.is_string()) profile.env.insert_or_assign(key, value.get<std::string>());
    }
  }
  profile.fs_roots = string_items(member(manifest, "fsRoots"));
  const Json* shared = member(manifest, "sharedAuthCustody");
  // Needs a real JSON true; the string "true" or the number 1 leaves the switch off.
  profile.shared_auth_custody = shared && shared->is_boolean() && shared->get<bool>();
  // The agent UI switch is read under this one schema name; in a manifest with another schema, or
  // none, it stays false whatever "agentUi" says.
  if (string_member(manifest, "schema") == kDevSchema) {
    // at() throws when the path is missing, so contains() is asked first.
    const Json* enabled = manifest.contains(Json::json_pointer("/agentUi/enabled"))
                              ? &manifest.at(Json::json_pointer("/agentUi/enabled"))
                              : nullptr;
    profile.agent_ui_enabled = enabled && enabled->is_boolean() && enabled->get<bool>();
  }
  // The section is copied, so the profile does not depend on the manifest value staying alive, and
  // copies of the profile share the one section.
  if (const Json* auth = member(manifest, "auth"); auth && auth->is_object()) profile.auth = std::make_shared<const Json>(*auth);
  if (const Json* mcp = member(manifest, "mcp"); mcp && mcp->is_object()) profile.mcp = std::make_shared<const Json>(*mcp);
  profile.native_url_scheme = string_member(manifest, "nativeUrlScheme");
  profile.lumo_api_base = string_member(manifest, "lumoApiBase");
  return profile;
}

std::optional<Json> find_app_manifest(const fs::path& page_folder) {
  if (std::optional<fs::path> parent = parent_folder(page_folder)) {
    const fs::path above = *parent / "zuno-package.json";
    if (path_exists(above)) {
      if (std::optional<Json> manifest = read_json_file(above)) return manifest;
      metadata_log().error("host: {} exists but could not be read as JSON \u2014 failing closed (no grants)",
                           above.string());
      return Json::object();
    }
  }
  return read_json_file(page_folder / "zuno-package.json");
}

std::optional<ConsentRecord> read_consent_registry(const fs::path& path) {
  if (!path_exists(path)) return std::nullopt;
  std::optional<Json> registry = read_json_file(path);
  if (!registry) {
    // A registry that is there but cannot be read (a folder, no permission) fails closed like a broken one: the
    // manifest's declarations are not the user's consent.
    metadata_log().error("host: {} exists but is not valid JSON \u2014 failing closed (no grants)", path.string());
    return ConsentRecord{};
  }
  ConsentRecord record;
  // Valid JSON that is not an object, such as a list, also ends as an empty record, which allows
  // nothing.
  if (registry->is_object()) {
    for (std::string& name : string_items(member(*registry, "capabilities"))) record.capabilities.insert(std::move(name));
    record.scopes = string_items(member(*registry, "scopes"));
  }
  return record;
}

std::optional<ConsentRecord> find_consent_record(const fs::path& page_folder) {
  if (std::optional<fs::path> parent = parent_folder(page_folder)) {
    // An empty record from a broken registry is still a record, so it ends the search and the page
    // folder's file cannot stand in for it.
    if (std::optional<ConsentRecord> record = read_consent_registry(*parent / "registry.json")) return record;
  }
  return read_consent_registry(page_folder / "registry.json");
}

std::set<std::string, std::less<>> granted_capabilities(const HostAppProfile& profile,
                                                        const std::vector<std::string>& runtime_granted) {
  std::set<std::string, std::less<>> granted(runtime_granted.begin(), runtime_granted.end());
  granted.insert(profile.capabilities.begin(), profile.capabilities.end());
  // The filter covers the runtime's names as well as the declared ones. With runtime {a}, declared
  // {b, c} and consent {b}, the result is {b}; an empty record removes everything, and no record
  // removes nothing.
  if (profile.consent_record) {
    std::erase_if(granted, [&](const std::string& name) { return !profile.consent_record->capabilities.contains(name); });
  }
  return granted;
}

// An item lacking a usable origin or audience is skipped and the others still count. The origin is
// rebuilt from scheme, host and port, so a path or query in the manifest is dropped.
std::vector<ApiOrigin> parse_api_origins(const Json* auth_section) {
  std::vector<ApiOrigin> origins;
  if (!auth_section || !auth_section->is_object()) return origins;
  const Json* items = member(*auth_section, "apiOrigins");
  if (!items || !items->is_array()) return origins;
  for (const Json& item : *items) {
    if (!item.is_object()) continue;
    const std::optional<std::string> origin = string_member(item, "origin");
    const std::optional<std::string> audience = string_member(item, "audience");
    if (!origin || !audience || base::trim_ascii(*audience).empty()) continue;
    base::Result<base::Url> url = base::Url::parse(*origin);
    if (!url || !url->has_host() || url->hostname().empty()) continue;
    std::string normalised = url->scheme() + "://" + url->hostname();
    if (url->port_number()) normalised += ":" + std::to_string(*url->port_number());
    origins.push_back({std::move(normalised), std::string(base::trim_ascii(*audience))});
  }
  return origins;
}

std::map<std::string, std::vector<std::string>> auth_scopes_by_mcp_row(const HostAppProfile& profile) {
  std::vector<std::pair<std::string, std::string>> rows;  // id, scope family
  if (profile.mcp) {
    if (const Json* sors = member(*profile.mcp, "sors"); sors && sors->is_array()) {
      for (const Json& row : *sors) {
        if (!row.is_object()) continue;
        auto id = string_member(row, "id");
        auto family = string_member(row, "scopeFamily");
        if (id && family) rows.emplace_back(std::move(*id), std::move(*family));
      }
    }
  }
  std::map<std::string, std::vector<std::string>> scopes;
  if (!profile.auth) return scopes;
  for (const std::string& scope : string_items(member(*profile.auth, "scopes"))) {
    // Without a ':' find gives npos, and substr then takes the whole scope as its family.
    const std::string family = scope.substr(0, scope.find(':'));
    for (const auto& [id, row_family] : rows) {
      if (row_family == family) {
        scopes[id].push_back(scope);
        // The first row of a family takes the scope. With rows (a, mail) and (b, mail),
        // "mail:read" goes to a, and b gets no entry; a scope that fits no row is left out.
        break;
      }
    }
  }
  return scopes;
}

// The readable part of a credential name. "My App!!v2" becomes "my-app-v2": a run of other
// characters gives one '-', and dashes at the ends are cut. The 64-character limit applies before
// that cut, and an id with nothing left becomes "app".
std::string keychain_slug(std::string_view id) {
  std::string slug;
  for (char c : id) {
    if (slug.size() >= 64) break;
    if (base::is_ascii_alpha(c)) {
      slug += base::ascii_lower(c);
    } else if (base::is_ascii_digit(c) || c == '-' || c == '.' || c == ':' || c == '_') {
      slug += c;
    } else if (!slug.ends_with('-')) {
      slug += '-';
    }
  }
  const std::size_t first = slug.find_first_not_of('-');
  if (first == std::string::npos) return "app";
  const std::size_t last = slug.find_last_not_of('-');
  return slug.substr(first, last - first + 1);
}

std::string fnv1a_hex(std::string_view id) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : id) {
    // char may be signed; without the cast a byte above 127 would be sign-extended and change the
    // upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  // Sixteen hex digits, padded with zeros, and the closing NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The hash is taken over the raw id, so "My App" and "my-app", which share a slug, still get
// different names. Changing the slug or the hash changes the name, and secrets stored under the
// old one are no longer found.
std::string app_keychain_service(std::string_view prefix, std::string_view fallback_id, const HostAppProfile& profile) {
  const std::string_view id = profile.app_id ? std::string_view(*profile.app_id)
                              : profile.name ? std::string_view(*profile.name)
                                             : fallback_id;
  return std::string(prefix) + "." + keychain_slug(id) + "." + fnv1a_hex(id);
}

std::string auth_keychain_service(std::string_view fallback_id, const HostAppProfile& profile) {
  return app_keychain_service("dev.morva.zuno.auth", fallback_id, profile);
}

std::string vault_keychain_service(std::string_view fallback_id, const HostAppProfile& profile) {
  return app_keychain_service("dev.morva.zuno.vault", fallback_id, profile);
}

// The slug shows the client id alone; the issuer enters through the hash, so one client id at two
// issuers gives two names.
std::string shared_auth_keychain_service(std::string_view client_id, std::string_view issuer) {
  return "dev.morva.zuno.auth.shared." + keychain_slug(client_id) + "." +
         fnv1a_hex(std::string(issuer) + "|" + std::string(client_id));
}

bool shared_auth_custody_on(const HostAppProfile& profile) {
  if (std::optional<std::string> value = base::env_raw("MORVA_SHARED_AUTH_CUSTODY")) {
    // The variable can switch sharing on but not off: "0" or any other text falls through to the
    // manifest's value.
    if (*value == "1" || base::equals_ignoring_ascii_case(*value, "true")) return true;
  }
  return profile.shared_auth_custody;
}

std::vector<fs::path> expand_fs_roots(const HostAppProfile& profile) {
  const std::optional<std::string> home = home_folder();
  std::vector<fs::path> roots;
  for (const std::string& item : profile.fs_roots) {
    const std::string_view root = base::trim_ascii(item);
    if (root.empty()) continue;
    if (root == "~" || root.starts_with("~/")) {
      if (!home) continue;
      // Drops "~/" so that the rest is relative: "~/docs" adds "docs". With a leading slash it
      // would count as absolute, and operator/ would discard the home folder.
      roots.push_back(root == "~" ? fs::path(*home) : fs::path(*home) / root.substr(2));
      continue;
    }
    roots.emplace_back(root);
  }
  return roots;
}

}  // namespace morva::host
