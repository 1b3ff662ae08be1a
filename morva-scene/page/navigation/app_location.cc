/*
 * Builds the app's start location by trimming the scheme and the requested value, then testing the
 * value's shape, with the scheme's root as the fallback.
 */
#include "morva-scene/page/navigation/app_location.h"

#include "morva-base/env.h"

namespace morva::scene {

std::optional<std::string> app_location(std::string_view scheme, std::optional<std::string_view> requested) {
  scheme = base::trim_ascii(scheme);
  if (scheme.empty()) return std::nullopt;
  const std::string root = std::string(scheme) + ":/";
  if (!requested) return root;
  const std::string_view value = base::trim_ascii(*requested);
  if (value.empty()) return root;
  // Tested before the colon search, so "/a:b" counts as a path: with scheme "app" it gives
  // "app:/a:b", while "a:b" gives the root.
  if (value.front() == '/') return std::string(scheme) + ":" + std::string(value);
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return root + std::string(value);
  const std::string_view rest = value.substr(colon + 1);
  if (value.substr(0, colon) == scheme && !rest.empty() && rest.front() == '/') return std::string(value);
  return root;  // another scheme's URL is not the app's to show
}

}  // namespace morva::scene
