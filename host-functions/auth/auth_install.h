// The sign-in host of a page whose app holds "host.auth": built from the manifest's `auth` section and the
// issuer, or the reason every host.auth call gives instead.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "host-functions/app_profile.h"
#include "host-functions/auth/auth_host.h"

namespace morva::host {

// With a usable section: the host with the process's event sink, its redirect URI registered for capture.
[[nodiscard]] std::expected<std::shared_ptr<AuthHost>, std::string> build_page_auth_host(const HostAppProfile& profile,
                                                                                        std::string_view page_url);

}  // namespace morva::host
