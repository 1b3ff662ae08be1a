// Opening a URL in the desktop's own handler (the browser, the mail program): the freedesktop.org "xdg-open" program
// started with the URL as its one argument, no shell in between, and reaped when it ends.
#pragma once

#include <string_view>

#include "morva-base/error.h"

namespace platform {

// Starts "xdg-open" (looked up on PATH) with `url` as one argument; does not wait for it. Fails when it cannot be
// started.
[[nodiscard]] morva::base::Result<void> open_url_with_system_handler(std::string_view url);

// Whether the shell hands a URL of this scheme to the desktop: http, https and mailto (in any case); never a local
// file or an application's own scheme.
[[nodiscard]] bool external_url_scheme_allowed(std::string_view url);

// The shell's "open externally": URLs of another scheme fail with "Unable to open URL: scheme '{scheme}' is not
// allowed" and start nothing.
[[nodiscard]] morva::base::Result<void> open_external_url(std::string_view url);

}  // namespace platform
