// The sign-in host of a page whose app holds "host.auth": built from the manifest's `auth` section and the
// issuer, or the reason every host.auth call gives instead.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "host-functions/app_profile.h"
#include "host-functions/auth/auth_host.h"
#include "morva-scene/push/device_registration.h"

namespace morva::host {

// With a usable section: the host with the process's event sink, its redirect URI registered for capture.
[[nodiscard]] std::expected<std::shared_ptr<AuthHost>, std::string> build_page_auth_host(const HostAppProfile& profile,
                                                                                        std::string_view page_url);

// The push registration's view of the signed-in identity: the current host's client id and its custodied access
// token, read without a refresh (the step runs on the UI thread and must not wait on the network).
[[nodiscard]] scene::RegistrationSources auth_push_registration_sources();

}  // namespace morva::host
