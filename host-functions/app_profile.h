// What the host functions know of the running app, built from its manifest (zuno-package.json).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace morva::host {

struct HostAppProfile {
  std::optional<std::string> app_id;  // "appId"
  std::optional<std::string> name;    // "name"
};

// Never fails: a key of the wrong JSON type counts as absent, and a manifest that is not an object
// gives the empty profile.
[[nodiscard]] HostAppProfile host_app_from_manifest(const nlohmann::json& manifest);

}  // namespace morva::host
