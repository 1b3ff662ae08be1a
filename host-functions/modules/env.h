// host.env: the page's read-only map of named texts, the app's own "env" values and a few facts about the runtime
// and the page. Capability "host.env".
#pragma once

#include <optional>

#include <array>
#include <expected>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 3> kEnvMethods = {"get", "has", "list"};
enum class EnvMethod { Get, Has, List };

// The one character rule of environment keys, vault keys and credential-store scopes.
[[nodiscard]] bool is_host_name_char(char c);

// On the key with surrounding white space removed: not empty, at most 128 bytes, only ASCII letters, digits, '.',
// '_', '-' and ':'.
[[nodiscard]] std::expected<void, HostError> validate_env_key(std::string_view key);

// The manifest's values, then the runtime's and the page's facts over them; the first key that breaks the rule
// fails the whole map.
[[nodiscard]] std::expected<EnvMap, HostError> build_env_map(const HostAppProfile& profile, std::string_view page_url);

// The architecture this shell was built for, as the map names it ("x86_64", "aarch64").
[[nodiscard]] std::string_view runtime_arch();

// The identity service's issuer: the process's MORVA_KYX_ISSUER when not blank, else the manifest's when not blank.
[[nodiscard]] std::optional<std::string> kyx_issuer(const EnvMap& manifest_env);

[[nodiscard]] HostResult run_env_method(const EnvMap& env, EnvMethod method, const base::json::Json& args);

}  // namespace morva::host
