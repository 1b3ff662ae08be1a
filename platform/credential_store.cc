#include "platform/credential_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>


namespace platform {

namespace fs = std::filesystem;
using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

namespace {

Error system_error(int code) { return Error(std::error_code(code, std::generic_category()).message()); }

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

bool remove_from(CredentialMap& entries, std::string_view service, std::string_view key) {
  auto it = entries.find(service);
  if (it == entries.end()) return false;
  const bool removed = it->second.erase(std::string(key)) > 0;
  if (it->second.empty()) entries.erase(it);
  return removed;
}

std::size_t clear_from(CredentialMap& entries, std::string_view service) {
  auto it = entries.find(service);
  if (it == entries.end()) return 0;
  const std::size_t count = it->second.size();
  entries.erase(it);
  return count;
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

Result<CredentialMap> FileCredentialStore::read() const {
  std::ifstream in(file_, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return CredentialMap{};
    std::error_code ec;
    if (!fs::exists(file_, ec) && !ec) return CredentialMap{};
    return fail(system_error(errno).context("failed to read credential store " + file_.string()));
  }
  std::ostringstream text;
  text << in.rdbuf();
  const auto json = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) {
    return fail("credential store " + file_.string() + " is not a JSON object of services");
  }
  CredentialMap entries;
  for (const auto& [service, keys] : json.items()) {
    if (!keys.is_object()) return fail("credential store " + file_.string() + " holds a service that is not an object");
    auto& held = entries[service];
    for (const auto& [key, value] : keys.items()) {
      if (!value.is_string()) return fail("credential store " + file_.string() + " holds a value that is not text");
      held[key] = value.get<std::string>();
    }
  }
  return entries;
}

Result<void> FileCredentialStore::write(const CredentialMap& entries) const {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [service, keys] : entries) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : keys) object[key] = value;
    json[service] = std::move(object);
  }
  const std::string text = json.dump(2);

  std::error_code ec;
  const fs::path folder = file_.parent_path();
  if (!folder.empty() && !fs::exists(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return fail(Error(ec.message()).context("failed to create " + folder.string()));
    fs::permissions(folder, fs::perms::owner_all, ec);
  }
  // Written beside the file and renamed over it; created readable by the user alone from the first byte.
  const fs::path temporary = file_.string() + "." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(system_error(errno).context("failed to write credential store " + file_.string()));
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return fail(system_error(code).context("failed to write credential store " + file_.string()));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(system_error(code).context("failed to write credential store " + file_.string()));
  }
  if (::rename(temporary.c_str(), file_.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(system_error(code).context("failed to replace credential store " + file_.string()));
  }
  return {};
}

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
  std::lock_guard lock(mutex_);
  MORVA_TRY_ASSIGN(CredentialMap entries, read());
  entries[std::string(service)][std::string(key)] = std::string(value);
  return write(entries);
}

Result<bool> FileCredentialStore::remove(std::string_view service, std::string_view key) {
  std::lock_guard lock(mutex_);
  MORVA_TRY_ASSIGN(CredentialMap entries, read());
  if (!remove_from(entries, service, key)) return false;
  MORVA_TRY(write(entries));
  return true;
}

Result<std::size_t> FileCredentialStore::clear(std::string_view service) {
  std::lock_guard lock(mutex_);
  MORVA_TRY_ASSIGN(CredentialMap entries, read());
  const std::size_t count = clear_from(entries, service);
  if (count > 0) MORVA_TRY(write(entries));
  return count;
}

fs::path credential_store_file(const fs::path& profile_folder) {
  return profile_folder / ".morva" / "credentials.json";
}

}  // namespace platform
