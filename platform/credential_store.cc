/*
 * Keeps secrets by service and key, in memory or in a JSON file, and decides which kind of store a
 * user gets. Both stores work on a CredentialMap through the same small helpers; the file store
 * reads the whole file for each operation and rewrites it whole when something changed. The choice
 * goes from a forced setting to a recorded one, then to an existing credentials file, and last to
 * whether the Secret Service answers. open_user_credential_store makes that choice once and keeps
 * its outcome for the process.
 */
#include "platform/credential_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "morva-base/json/json.h"
#include "morva-base/json/text.h"
#include "morva-base/private_files.h"
#include "platform/profile_lock/profile_lock.h"
#include "platform/secret_service_store.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace fs = std::filesystem;
using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

namespace {

Error system_error(int code) { return Error(std::error_code(code, std::generic_category()).message()); }

// A service without entries gives an empty list, not an error.
std::vector<std::string> keys_of(const CredentialMap& entries, std::string_view service) {
  std::vector<std::string> keys;
  if (auto it = entries.find(service); it != entries.end()) {
    for (const auto& [key, value] : it->second) keys.push_back(key);
  }
  return keys;
}

std::optional<std::string> value_of(const CredentialMap& entries, std::string_view service, std::string_view key) {
  auto it = entries.find(service);
  if (it == entries.end()) return std::nullopt;
  auto found = it->second.find(std::string(key));
  if (found == it->second.end()) return std::nullopt;
  return found->second;
}

// A service that loses its last key is dropped as well, so the map, and the file written from it,
// keeps no empty service behind.
bool remove_from(CredentialMap& entries, std::string_view service, std::string_view key) {
  auto it = entries.find(service);
  if (it == entries.end()) return false;
  const bool removed = it->second.erase(std::string(key)) > 0;
  if (it->second.empty()) entries.erase(it);
  return removed;
}

// The count is taken before the erase, which destroys the inner map. Zero means the service was
// not there.
std::size_t clear_from(CredentialMap& entries, std::string_view service) {
  auto it = entries.find(service);
  if (it == entries.end()) return 0;
  const std::size_t count = it->second.size();
  entries.erase(it);
  return count;
}

// write may take fewer bytes than offered: of 10 bytes it may take 4, and the loop then offers the
// remaining 6. A call interrupted by a signal is repeated with the same bytes.
Result<void> write_all(int fd, std::string_view rest) {
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(system_error(errno));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> MemoryCredentialStore::list(std::string_view service) {
  std::lock_guard lock(mutex_);
  return keys_of(entries_, service);
}

Result<std::optional<std::string>> MemoryCredentialStore::load(std::string_view service, std::string_view key) {
  std::lock_guard lock(mutex_);
  return value_of(entries_, service, key);
}

// An existing value under the same service and key is replaced, and a missing service is created
// on the way.
Result<void> MemoryCredentialStore::store(std::string_view service, std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  entries_[std::string(service)][std::string(key)] = std::string(value);
  return {};
}

Result<bool> MemoryCredentialStore::remove(std::string_view service, std::string_view key) {
  std::lock_guard lock(mutex_);
  return remove_from(entries_, service, key);
}

Result<std::size_t> MemoryCredentialStore::clear(std::string_view service) {
  std::lock_guard lock(mutex_);
  return clear_from(entries_, service);
}

// A missing file counts as an empty store, so the first store call can create it. Any other
// trouble is an error: were it taken as empty, modify would write a map without the existing
// secrets over the file.
Result<CredentialMap> FileCredentialStore::read() const {
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    // errno is saved before fs::exists can change it. The second test also catches absence
    // reported under another code, such as ENOTDIR when a parent in the path is a plain file.
    const int code = errno;
    std::error_code ec;
    if (code == ENOENT || (!fs::exists(file_, ec) && !ec)) return CredentialMap{};
    return fail(Error(file_.string() + ": " + system_error(code).message()));
  }
  std::ostringstream text;
  text << in.rdbuf();
  const auto malformed = [this](const std::string& reason) { return fail(file_.string() + " is malformed: " + reason); };
  // A service or key given twice keeps its last value.
  Result<morva::base::json::Json> json = morva::base::json::parse_json_text(text.str());
  if (!json) return malformed(json.error().one_line());
  if (!json->is_object()) return malformed("expected an object of services");
  CredentialMap entries;
  for (const auto& [service, keys] : json->items()) {
    if (!keys.is_object()) return malformed("service \"" + service + "\" is not an object");
    auto& held = entries[service];
    for (const auto& [key, value] : keys.items()) {
      if (!value.is_string()) return malformed("entry \"" + key + "\" of service \"" + service + "\" is not text");
      held[key] = value.get<std::string>();
    }
  }
  return entries;
}

Result<void> FileCredentialStore::write(const CredentialMap& entries) const {
  nlohmann::json json = nlohmann::json::object();  // sorted: services and keys in ascending byte order
  for (const auto& [service, keys] : entries) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : keys) object[key] = value;
    json[service] = std::move(object);
  }
  // Bytes that are not valid UTF-8 are written as the replacement character U+FFFD; the default
  // handler would throw instead.
  const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);

  const fs::path folder = file_.parent_path();
  // A bare name such as "credentials.json" has an empty parent path, which leaves no folder to
  // open.
  if (folder.empty()) return fail(file_.string() + " has no parent");
  MORVA_TRY(morva::base::open_private_folder(folder));
  // Written beside the file and renamed over it; created readable by the user alone from the first byte. A link
  // someone planted at the temporary name is removed, never followed.
  const fs::path temporary = file_.string() + "." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(Error(temporary.string() + ": " + system_error(errno).message()));
  Result<void> written = write_all(fd, text);
  // The data is flushed before the rename, so that a crash cannot leave the final name on a file
  // whose content never reached the disk. The first failure is the one kept; close is still called
  // after it.
  if (written && ::fsync(fd) != 0) written = fail(system_error(errno));
  if (::close(fd) != 0 && written) written = fail(system_error(errno));
  if (!written) {
    ::unlink(temporary.c_str());
    return fail(Error(temporary.string() + ": " + written.error().one_line()));
  }
  if (::rename(temporary.c_str(), file_.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(system_error(code).context("failed to replace " + file_.string()));
  }
  return {};
}

// Both locks are held from before the read until after the write, so two changes made under them
// cannot each start from the same old content and lose one another. The profile lock is named
// after the file's stem, "credentials" for credentials.json. When change returns false, nothing is
// written. It runs with mutex_ held, so it must not call back into this store.
Result<void> FileCredentialStore::modify(const std::function<bool(CredentialMap&)>& change) {
  std::lock_guard lock(mutex_);
  MORVA_TRY_ASSIGN(const ProfileLock held, ProfileLock::acquire(file_.parent_path(), file_.stem().string()));
  MORVA_TRY_ASSIGN(CredentialMap entries, read());
  if (!change(entries)) return {};
  return write(entries);
}

// Reading takes the mutex but not the profile lock: write replaces the file by a rename, so a
// reader opens either the old file or the new one, both complete.
Result<std::vector<std::string>> FileCredentialStore::list(std::string_view service) {
  std::lock_guard lock(mutex_);
  MORVA_TRY_ASSIGN(const CredentialMap entries, read());
  return keys_of(entries, service);
}

Result<std::optional<std::string>> FileCredentialStore::load(std::string_view service, std::string_view key) {
  std::lock_guard lock(mutex_);
  MORVA_TRY_ASSIGN(const CredentialMap entries, read());
  return value_of(entries, service, key);
}

Result<void> FileCredentialStore::store(std::string_view service, std::string_view key, std::string_view value) {
  return modify([&](CredentialMap& entries) {
    entries[std::string(service)][std::string(key)] = std::string(value);
    return true;
  });
}

Result<bool> FileCredentialStore::remove(std::string_view service, std::string_view key) {
  bool removed = false;
  // The lambda assigns and returns the same value, so removing a key that is not there leaves the
  // file untouched.
  MORVA_TRY(modify([&](CredentialMap& entries) { return removed = remove_from(entries, service, key); }));
  return removed;
}

Result<std::size_t> FileCredentialStore::clear(std::string_view service) {
  std::size_t count = 0;
  // The file is rewritten only if at least one key went; the count outlives the lambda because it
  // is captured by reference.
  MORVA_TRY(modify([&](CredentialMap& entries) { return (count = clear_from(entries, service)) > 0; }));
  return count;
}

fs::path credential_store_file(const fs::path& profile_folder) {
  return profile_folder / ".morva" / "credentials.json";
}

// ---- Which store a user has ----

namespace {

// These words are both accepted as a forced choice and stored in the choice file, so changing one
// makes choice files already written fail to parse.
constexpr std::string_view kFileChoice = "file";
constexpr std::string_view kSecretServiceChoice = "secret-service";

// The match is exact, including case; where names the source of the text in the error, either the
// variable or the file.
Result<CredentialStoreKind> parse_choice(std::string_view text, const std::string& where) {
  if (text == kFileChoice) return CredentialStoreKind::File;
  if (text == kSecretServiceChoice) return CredentialStoreKind::SecretService;
  return fail(where + " must be \"file\" or \"secret-service\", not \"" + std::string(text) + "\"");
}

// The recorded choice; none when nothing is recorded yet.
Result<std::optional<CredentialStoreKind>> recorded_choice(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int code = errno;
    std::error_code ec;
    if (code == ENOENT || (!fs::exists(file, ec) && !ec)) return std::optional<CredentialStoreKind>();
    return fail(Error(file.string() + ": " + system_error(code).message()));
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // An empty file is an error here, not the same as no choice: the trimmed text "" matches neither
  // word.
  MORVA_TRY_ASSIGN(const CredentialStoreKind kind, parse_choice(text, file.string()));
  return std::optional<CredentialStoreKind>(kind);
}

Result<void> record_choice(const fs::path& file, CredentialStoreKind kind) {
  MORVA_TRY(morva::base::open_private_folder(file.parent_path()));
  const std::string_view text = kind == CredentialStoreKind::File ? kFileChoice : kSecretServiceChoice;
  return morva::base::write_file_atomically(file, std::string(text) + "\n");
}

// An unreachable Secret Service is an error and never falls back to the file, where the user's
// existing secrets would seem to be gone.
Result<std::shared_ptr<CredentialStore>> open_kind(CredentialStoreKind kind, const fs::path& profile_folder,
                                                   const CredentialStoreBackends& backends) {
  if (kind == CredentialStoreKind::File) {
    return std::shared_ptr<CredentialStore>(
        std::make_shared<FileCredentialStore>(credential_store_file(profile_folder)));
  }
  if (!backends.secret_service_answers()) {
    return fail("the Secret Service that holds this user's secrets is not reachable");
  }
  return backends.open_secret_service();
}

}  // namespace

fs::path credential_store_choice_file(const fs::path& profile_folder) {
  return profile_folder / ".morva" / "credential-store";
}

// Both entries are functions, so nothing contacts the session bus until the selection calls one of
// them.
CredentialStoreBackends desktop_credential_backends() {
  return {[] { return secret_service_answers(std::chrono::seconds(2)); },
          []() -> Result<std::shared_ptr<CredentialStore>> { return open_secret_service_store(); }};
}

Result<std::shared_ptr<CredentialStore>> select_credential_store(const fs::path& profile_folder,
                                                                 const std::optional<std::string>& forced,
                                                                 const CredentialStoreBackends& backends,
                                                                 bool record) {
  // A forced choice skips the recorded one and is not recorded itself, so it lasts only as long as
  // the setting. An empty string counts as not set.
  if (forced && !forced->empty()) {
    MORVA_TRY_ASSIGN(const CredentialStoreKind kind, parse_choice(*forced, "MORVA_CREDENTIAL_STORE"));
    return open_kind(kind, profile_folder, backends);
  }
  const fs::path choice_file = credential_store_choice_file(profile_folder);
  MORVA_TRY_ASSIGN(const std::optional<CredentialStoreKind> recorded, recorded_choice(choice_file));
  if (recorded) return open_kind(*recorded, profile_folder, backends);

  std::error_code ec;
  CredentialStoreKind kind = CredentialStoreKind::File;
  // The file is looked for before the service is asked: choosing the service for a user who
  // already has a file would leave those secrets out of sight. If the check itself fails, exists
  // returns false and the service is asked.
  if (fs::exists(credential_store_file(profile_folder), ec)) {
    // Earlier runs keep their secrets, the installation key among them, in the file.
  } else if (backends.secret_service_answers()) {
    kind = CredentialStoreKind::SecretService;
  } else {
    std::fputs("[credentials] no Secret Service on the session bus; secrets are kept in ~/.morva/credentials.json "
               "(readable by this user only)\n",
               stderr);
  }
  // The service has just answered if it was chosen, so it is opened directly; open_kind would ask
  // it a second time.
  MORVA_TRY_ASSIGN(std::shared_ptr<CredentialStore> store,
                   kind == CredentialStoreKind::File ? open_kind(kind, profile_folder, backends)
                                                     : backends.open_secret_service());
  // Recording waits until the store has opened, so a choice that failed to open does not bind
  // later runs. If recording fails, the whole call fails.
  if (record) MORVA_TRY(record_choice(choice_file, kind));
  return store;
}

std::optional<std::string> forced_credential_store() {
  const char* forced = std::getenv("MORVA_CREDENTIAL_STORE");
  return forced ? std::optional<std::string>(forced) : std::nullopt;
}

// The first call decides for the whole process: its result is kept even when it is an error, and a
// different profile_folder in a later call has no effect. The mutex is held during the selection,
// so callers arriving meanwhile wait and get the same store.
Result<std::shared_ptr<CredentialStore>> open_user_credential_store(const fs::path& profile_folder) {
  static std::mutex mutex;
  static std::optional<Result<std::shared_ptr<CredentialStore>>> opened;
  std::lock_guard lock(mutex);
  if (!opened) {
    opened = select_credential_store(profile_folder, forced_credential_store(), desktop_credential_backends());
  }
  return *opened;
}

}  // namespace platform
