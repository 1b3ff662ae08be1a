#include "host-functions/modules/env.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/json/codec.h"
#include "morva-base/text.h"
#include "morva-base/url.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::size_t kMaxEnvKeyBytes = 128;
constexpr const char* kKyxIssuerVar = "MORVA_KYX_ISSUER";

std::optional<std::string> executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

}  // namespace

std::optional<std::string> kyx_issuer(const EnvMap& manifest_env) {
  if (std::optional<std::string> value = base::env_raw(kKyxIssuerVar); value && !base::trim_ascii(*value).empty()) {
    return value;
  }
  auto it = manifest_env.find(kKyxIssuerVar);
  if (it != manifest_env.end() && !base::trim_ascii(it->second).empty()) return it->second;
  return std::nullopt;
}

std::string_view runtime_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

bool is_host_name_char(char c) {
  return base::is_ascii_alphanumeric(c) || c == '.' || c == '_' || c == '-' || c == ':';
}

std::expected<void, HostError> validate_env_key(std::string_view key) {
  const std::string_view trimmed = base::trim_ascii(key);
  if (trimmed.empty()) return std::unexpected(HostError::invalid_argument("host env keys must not be empty"));
  if (trimmed.size() > kMaxEnvKeyBytes) {
    return std::unexpected(HostError::invalid_argument("host env keys must be at most 128 bytes"));
  }
  for (char c : trimmed) {
    if (!is_host_name_char(c)) {
      return std::unexpected(
          HostError::invalid_argument("host env keys may contain only letters, numbers, '.', '_', '-', and ':'"));
    }
  }
  return {};
}

std::expected<EnvMap, HostError> build_env_map(const HostAppProfile& profile, std::string_view page_url) {
  EnvMap env(profile.env.begin(), profile.env.end());
  env.insert_or_assign("runtime.name", "morva");
  env.insert_or_assign("runtime.os", "linux");
  env.insert_or_assign("runtime.arch", std::string(runtime_arch()));
  if (std::optional<std::string> executable = executable_path()) env.insert_or_assign("runtime.executable", *executable);
  env.insert_or_assign("app.pageUrl", std::string(page_url));
  if (base::Result<base::Url> url = base::Url::parse(page_url)) env.insert_or_assign("app.origin", url->origin().serialize());
  if (std::optional<std::string> issuer = kyx_issuer(profile.env)) env.insert_or_assign("runtime.kyxIssuer", *issuer);
  for (const auto& [key, value] : env) {
    if (auto valid = validate_env_key(key); !valid) return std::unexpected(std::move(valid.error()));
  }
  return env;
}

HostResult run_env_method(const EnvMap& env, EnvMethod method, const Json& args) {
  if (method == EnvMethod::List) {
    Json all = Json::object();
    for (const auto& [key, value] : env) all.get_ref<Json::object_t&>().emplace_back(key, value);
    return all;
  }
  auto key = string_field(args, "key");
  if (!key) return std::unexpected(std::move(key.error()));
  if (auto valid = validate_env_key(*key); !valid) return std::unexpected(std::move(valid.error()));
  // Looked up as received: a key with surrounding white space passes the rule and finds nothing.
  auto it = env.find(*key);
  if (method == EnvMethod::Has) return Json(it != env.end());
  if (it == env.end()) return Json(nullptr);
  return Json(it->second);
}

}  // namespace morva::host
