#include "host-functions/app_profile.h"

#include <nlohmann/json.hpp>

namespace morva::host {

namespace {
std::optional<std::string> string_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
}  // namespace

HostAppProfile host_app_from_manifest(const nlohmann::json& manifest) {
  HostAppProfile profile;
  if (!manifest.is_object()) return profile;
  profile.app_id = string_member(manifest, "appId");
  profile.name = string_member(manifest, "name");
  return profile;
}

}  // namespace morva::host
