// The purge of an app's stored state ("purge-app"): its local storage rows, its pinned entry, its vault
// secrets, its signed-in user's tokens and its installation key. State other apps share (cookies, shared
// sign-in tokens, the installation key of a shared OAuth client) stays and is named in the report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "platform/credential_store.h"

namespace morva::scene {
class Connection;
}
namespace morva::host {
class VaultStore;
}

namespace zuno::shell {

struct PurgeApp;

struct PurgeReport {
  std::vector<std::string> notes;  // what was left in place, in the order added
  std::uint64_t local_storage_entries = 0;
  std::uint64_t pinned_entries = 0;
  std::uint64_t keychain_secrets = 0;
  bool dry_run = false;
  bool installation_key = false;
  bool sign_in_session = false;

  // Six lines and one per note, each ending with a newline.
  [[nodiscard]] std::string text() const;
};

// The stores a purge reaches: where sign-in tokens are kept, the vault store (the developer secrets file when it
// is switched on, else the user's credential store) and the credential store that holds installation keys.
struct PurgeStores {
  platform::CredentialStore* tokens = nullptr;
  morva::host::VaultStore* vault = nullptr;
  platform::CredentialStore* installation = nullptr;
};

// Credential-store service name of an app, from the id that names it (its app id, else its name).
[[nodiscard]] std::string app_keychain_service(std::string_view prefix, std::string_view id);

// Purges the app at `app` (its folder, holding "zuno-package.json") from the given database and stores. The
// manifest's "appId" and "nativeUrlScheme" must follow the launch rules, or nothing is touched.
[[nodiscard]] morva::base::Result<PurgeReport> purge_app_state(const std::filesystem::path& app, bool dry_run,
                                                               morva::scene::Connection& database,
                                                               PurgeStores& stores);

// The subcommand: opens the page database and the credential stores of this user, purges and prints the report.
[[nodiscard]] morva::base::Result<void> purge_app(const PurgeApp& command);

}  // namespace zuno::shell
