#include "zuno-shell/main/purge.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine-config/config.h"
#include "host-functions/app_profile.h"
#include "host-functions/custody/dev_secret_file.h"
#include "host-functions/vault/vault.h"
#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-scene/database/page_database.h"
#include "zuno-shell/main/cli.h"
#include "zuno-shell/main/launch.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::Error;
using morva::base::fail;
using morva::base::Result;
using morva::scene::Connection;

namespace {

constexpr std::string_view kVaultPrefix = "dev.morva.zuno.vault";
constexpr std::string_view kAuthPrefix = "dev.morva.zuno.auth";
constexpr std::string_view kInstallationPrefix = "dev.morva.zuno.installation";

// A manifest text value counts when it is a non-empty string; it is used exactly as written.
std::optional<std::string> usable_text(const nlohmann::json& manifest, const char* key) {
  if (!manifest.is_object()) return std::nullopt;
  auto it = manifest.find(key);
  if (it == manifest.end() || !it->is_string()) return std::nullopt;
  std::string value = it->get<std::string>();
  if (value.empty()) return std::nullopt;
  return value;
}

// The purge names the app's state by the built app's manifest: its appId keys the pinned entry and the
// installation key, and its nativeUrlScheme the storage origin. A launch reads zuno.config.json too, but that
// file carries no appId.
constexpr std::string_view kManifestNeed =
    "purge-app reads the built app's manifest zuno-package.json: its appId and nativeUrlScheme name the app's "
    "stored state; zuno.config.json, which a launch also reads, has no appId";

Result<nlohmann::json> read_manifest(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int code = errno;
    return fail(Error(std::error_code(code, std::generic_category()).message())
                    .context("cannot read " + file.string() + " (" + std::string(kManifestNeed) + ")"));
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    return fail(Error(e.what()).context(file.string() + " is not valid JSON"));
  }
}

// The app id names the app's pinned row and its installation key, and the scheme its storage origin: a value
// that the launch would refuse could name another app's state, so the purge refuses it too.
Result<void> check_identity(const std::optional<std::string>& app_id, const std::optional<std::string>& scheme,
                            const fs::path& manifest) {
  const std::string place = "in " + manifest.string();
  if (app_id && !is_valid_universal_name(*app_id) && !is_reverse_dns_scheme(*app_id)) {
    return fail("ZUNO appId must be an app universal name or a reverse-DNS identifier such as com.vantrel.qvb; got " +
                morva::base::debug_quoted(*app_id) + " " + place);
  }
  if (scheme && !is_reverse_dns_scheme(*scheme)) return fail(invalid_native_url_scheme(*scheme, place));
  return {};
}

// Lists the store's keys in a dry run, clears them otherwise; how many there were.
Result<std::uint64_t> count_or_clear(platform::CredentialStore& store, std::string_view service, bool dry_run) {
  if (dry_run) {
    MORVA_TRY_ASSIGN(const auto keys, store.list(service));
    return keys.size();
  }
  MORVA_TRY_ASSIGN(const std::size_t removed, store.clear(service));
  return removed;
}

// The same for a vault, whose clear leaves its key index out of the count.
Result<std::uint64_t> count_or_clear_vault(morva::host::VaultStore& vault, std::string_view scope, bool dry_run) {
  auto counted = [&]() -> morva::host::HostExpected<std::uint64_t> {
    if (dry_run) {
      MORVA_TRY_ASSIGN(const auto keys, vault.list_keys(scope));
      return keys.size();
    }
    return vault.clear(scope);
  }();
  if (!counted) return fail(counted.error().to_string());
  return *counted;
}

// The page database at its usual place. A dry run changes nothing, so it creates nothing either: without a
// database file there is nothing stored, and an empty database in memory stands in for it.
Result<Connection> open_database(bool dry_run) {
  MORVA_TRY_ASSIGN(const fs::path file, morva::scene::page_database_file());
  std::error_code ec;
  if (!dry_run || fs::exists(file, ec)) return morva::scene::open_page_database_at(file);
  MORVA_TRY_ASSIGN(Connection empty, Connection::open(":memory:"));
  MORVA_TRY(morva::scene::create_page_schema(empty));
  return empty;
}

}  // namespace

std::string PurgeReport::text() const {
  const std::string verb = dry_run ? "would remove" : "removed";
  std::string out;
  out += verb + " " + std::to_string(local_storage_entries) + " localStorage entries\n";
  out += verb + " " + std::to_string(pinned_entries) + " pinned entries\n";
  out += verb + " " + std::to_string(keychain_secrets) + " keychain secrets\n";
  out += verb + " the installation key: " + (installation_key ? "yes" : "none") + "\n";
  out += verb + " the sign-in session: " + (sign_in_session ? "yes" : "none") + "\n";
  for (const auto& note : notes) out += "left: " + note + "\n";
  return out;
}

std::string app_keychain_service(std::string_view prefix, std::string_view id) {
  return std::string(prefix) + "." + morva::host::keychain_slug(id) + "." + morva::host::fnv1a_hex(id);
}

Result<PurgeReport> purge_app_state(const fs::path& app, bool dry_run, Connection& database, PurgeStores& stores) {
  const fs::path manifest_file = app / "zuno-package.json";
  MORVA_TRY_ASSIGN(const nlohmann::json manifest, read_manifest(manifest_file));
  const auto app_id = usable_text(manifest, "appId");
  const auto scheme = usable_text(manifest, "nativeUrlScheme");
  MORVA_TRY(check_identity(app_id, scheme, manifest_file));

  PurgeReport report;
  report.dry_run = dry_run;

  // Local storage lives under the app's own origin, its scheme and a colon.
  if (scheme) {
    const std::string origin = *scheme + ":";
    MORVA_TRY_ASSIGN(const auto rows, database.query("SELECT key, value FROM web_storage WHERE origin = ? AND "
                                                     "storage_type = ?",
                                                     {origin, std::string("local")}));
    report.local_storage_entries = rows.size();
    if (!dry_run) {
      for (const char* type : {"local", "session"}) {
        MORVA_TRY(database.execute("DELETE FROM web_storage WHERE origin = ? AND storage_type = ?",
                                   {origin, std::string(type)}));
      }
    }
  } else {
    report.notes.push_back("localStorage: the manifest has no nativeUrlScheme");
  }

  if (app_id) {
    MORVA_TRY_ASSIGN(const auto rows, database.query("SELECT id, app_id, name, url, icon, pinned, position FROM "
                                                     "pinned_apps ORDER BY position"));
    for (const auto& row : rows) {
      if (const auto* id = std::get_if<std::string>(&row[1]); id && *id == *app_id) ++report.pinned_entries;
    }
    if (report.pinned_entries > 0 && !dry_run) {
      MORVA_TRY(database.execute("DELETE FROM pinned_apps WHERE app_id = ?", {*app_id}));
    }
  }

  // The services are named after the checked app id, else the app's name.
  const morva::host::HostAppProfile profile = morva::host::host_app_from_manifest(morva::base::json::Json(manifest));
  std::optional<std::string> identity = app_id;
  if (!identity && profile.name && !profile.name->empty()) identity = profile.name;
  if (!identity) {
    report.notes.push_back("keychain secrets: the manifest has no appId or name");
  } else {
    const std::string vault_service = app_keychain_service(kVaultPrefix, *identity);
    MORVA_TRY_ASSIGN(report.keychain_secrets, count_or_clear_vault(*stores.vault, vault_service, dry_run));
    if (manifest.is_object() && manifest.contains("sharedAuthCustody") && manifest["sharedAuthCustody"] == true) {
      report.notes.push_back("the sign-in session: shared with other apps on its OAuth client");
    } else {
      const std::string auth_service = app_keychain_service(kAuthPrefix, *identity);
      MORVA_TRY_ASSIGN(const auto token_keys, stores.tokens->list(auth_service));
      report.sign_in_session = !token_keys.empty();
      if (report.sign_in_session && !dry_run) MORVA_TRY(stores.tokens->clear(auth_service));
    }
  }

  if (app_id) {
    const std::string service = std::string(kInstallationPrefix) + "." + *app_id;
    MORVA_TRY_ASSIGN(const std::uint64_t keys, count_or_clear(*stores.installation, service, dry_run));
    report.installation_key = keys != 0;
  }

  report.notes.push_back("cookies: kept by website, shared by every app that uses it");
  if (manifest.is_object() && manifest.contains(nlohmann::json::json_pointer("/auth/clientId"))) {
    report.notes.push_back("the installation key of its OAuth client: shared by apps on that client");
  }
  return report;
}

Result<void> purge_app(const PurgeApp& command) {
  const fs::path app = command.path;
  // The manifest is checked before anything is opened, so a bad one touches nothing at all.
  {
    const fs::path manifest_file = app / "zuno-package.json";
    MORVA_TRY_ASSIGN(const nlohmann::json manifest, read_manifest(manifest_file));
    MORVA_TRY(check_identity(usable_text(manifest, "appId"), usable_text(manifest, "nativeUrlScheme"), manifest_file));
  }
  MORVA_TRY_ASSIGN(Connection database, open_database(command.dry_run));

  const auto profile = morva::config::user_profile_folder();
  if (!profile) return fail("no home directory for ~/.morva/credentials.json");
  // Installation keys stay in the user's credential store whatever the developer switch says. A dry run makes
  // the store's choice without recording it, so that it leaves the profile as it was.
  MORVA_TRY_ASSIGN(const std::shared_ptr<platform::CredentialStore> user_store,
                   command.dry_run ? platform::select_credential_store(*profile, platform::forced_credential_store(),
                                                                       platform::desktop_credential_backends(),
                                                                       /*record=*/false)
                                   : platform::open_user_credential_store(*profile));
  auto dev = morva::host::dev_secrets_file();
  if (!dev) return fail(dev.error().to_string());
  std::unique_ptr<morva::host::VaultStore> vault;
  if (*dev) {
    vault = std::make_unique<morva::host::DevSecretVaultStore>(*dev);
  } else {
    vault = std::make_unique<morva::host::KeyringVaultStore>(user_store, *profile / ".morva");
  }
  PurgeStores stores;
  stores.tokens = *dev ? &(*dev)->entries() : user_store.get();
  stores.vault = vault.get();
  stores.installation = user_store.get();

  MORVA_TRY_ASSIGN(const PurgeReport report, purge_app_state(app, command.dry_run, database, stores));
  const std::string text = report.text();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace zuno::shell
