// The assistant API's base URL: the app manifest's `lumoApiBase` once host setup has seen it, else the
// LUMO_API_BASE environment variable, else, in a development launch only, the local development server's API.
// A bearer token travels with every request to it, so a base is used only when it is https, or http to a
// loopback host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "morva-base/error.h"

namespace morva::scene {

// What a development launch talks to when nothing names a base.
inline constexpr std::string_view kDevelopmentLumoApiBase = "http://127.0.0.1:8787/api";

// Replaces the process-wide override with `manifest_value` trimmed; a blank value leaves the override as it was.
void set_lumo_api_base_override(std::string_view manifest_value);
void clear_lumo_api_base_override();

// The base as configured, unchecked; nothing when no source names one.
[[nodiscard]] std::optional<std::string> lumo_api_base();

// The base with every trailing "/" removed, ready for a request path to follow, or why no request may go there:
// "waiting for assistant API base" (none configured), "assistant API base is not a valid URL",
// "assistant API base must use https unless its host is loopback".
[[nodiscard]] base::Result<std::string> checked_lumo_api_base();

}  // namespace morva::scene
