// Loading a precompiled view package served over HTTP(S): only from origins the user trusts
// (MORVA_REMOTE_PACKAGE_TRUSTED_ORIGINS), announced by an OPTIONS probe's "x-morva-sha" marker, downloaded as one
// bundle or file by file after its manifest, kept in the per-user package cache and returned loaded.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/url.h"
#include "morva-ir/package.h"
#include "morva-net/http_client.h"

namespace zuno::shell {

inline constexpr const char* kTrustedOriginsVar = "MORVA_REMOTE_PACKAGE_TRUSTED_ORIGINS";

// The URL serves no package: the caller treats it as an ordinary page.
struct NotAPackage {
  friend bool operator==(const NotAPackage&, const NotAPackage&) = default;
};
using RemotePackageOutcome = std::variant<NotAPackage, morva::ir::IrPackage>;

// What the loader's client must be: no automatic redirects (the loader checks each hop before it requests it), no
// cookie jar, and no browser identity (only the loader's own headers, bodies not decoded).
[[nodiscard]] morva::net::HttpClientOptions remote_package_client_options();

// Blocks for the whole load and holds one slot of the process's remote request gate meanwhile. An error means the
// URL announced a package that could not be had; the previous cache entry then stays as it was.
[[nodiscard]] morva::base::Result<RemotePackageOutcome> load_remote_package(const morva::net::HttpClient& client,
                                                                           std::string_view url);

// The origins of a trusted-origin list text: https origins, and plain http ones only for loopback hosts.
[[nodiscard]] std::vector<std::string> parse_trusted_origins(std::string_view list);

[[nodiscard]] morva::base::Result<void> check_response_origin(const morva::base::Url& requested,
                                                              const morva::base::Url& final_url);
[[nodiscard]] morva::base::Result<void> check_within_package(const morva::base::Url& base,
                                                             const morva::base::Url& final_url);
[[nodiscard]] morva::base::Result<morva::base::Url> resolve_remote_package_path(const morva::base::Url& base,
                                                                                std::string_view text);

// Whether the package path takes the bundle road ("/apps/{name}" or "/apps/{name}/initial_ir").
[[nodiscard]] bool is_bundle_path(std::string_view path);

}  // namespace zuno::shell
