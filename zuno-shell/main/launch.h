// Launch resolution: the command line is exported into the launch variables, then the app to show is resolved
// from the environment alone (a development session, a built app path, a web root shipped beside the executable,
// or the default app shipped with the shell).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-js/engine_runtime/shell_launch_flags.h"

namespace zuno::shell {

struct Cli;

inline constexpr const char* kDevUrlVar = "MORVA_ZUNO_DEV_URL";
inline constexpr const char* kDevManifestVar = "MORVA_ZUNO_DEV_MANIFEST";
inline constexpr const char* kDevAppRootVar = "MORVA_ZUNO_DEV_APP_ROOT";
inline constexpr const char* kAppPathVar = "MORVA_ZUNO_APP_PATH";

// The resolved launch of an app.
struct AppLaunch {
  std::filesystem::path app_root;    // canonical; for a development launch the canonical source root
  std::filesystem::path index_path;  // the app root's index.html, or the index.html named directly
  std::string launch_url;            // the index page's file URL, or the development URL unchanged
  std::string universal_name;
  std::string native_url_scheme;
  std::optional<std::string> product_name;  // becomes the window title
  size_t script_count = 0;
  size_t stylesheet_count = 0;
  morva::js::ShellLaunchFlags launch_flags = morva::js::kDefaultShellLaunchFlags;
  // The app is a precompiled view package (a folder with "MORVA.MANIFEST.json" and no index page): the window
  // shows its entry view, with no page to load.
  bool view_package = false;
};

// Where resolution looks besides the launch variables.
struct LaunchPlaces {
  std::optional<std::filesystem::path> executable;       // the running program; none when it cannot be found
  std::optional<std::filesystem::path> default_app_dir;  // the default app shipped with the shell
};

// The places of this process: its executable and the default app, the folder the build names
// (ZUNO_SHELL_DEFAULT_APP_DIR, "default-app") in the executable's folder.
[[nodiscard]] LaunchPlaces current_launch_places();

// Writes the launch variables from the command line: the three development options when --dev-url is given,
// else MORVA_ZUNO_APP_PATH from PATH when given, else nothing (inherited variables stay in force).
void export_launch_options(const Cli& cli);

// Resolves the launch from the environment alone, first match wins: development URL, app path (a built app
// folder or a view package folder), a web root beside the executable, the default app. A discovery error is
// returned as it is, without trying the next place.
[[nodiscard]] morva::base::Result<AppLaunch> resolve_launch(const LaunchPlaces& places);

// The six web roots beside the executable, in the order they are tried; none when the path has no parent.
[[nodiscard]] std::vector<std::filesystem::path> web_root_candidates(const std::filesystem::path& executable);

// Registers the app's resource root with the app asset runtime so that app asset URLs resolve under the app.
[[nodiscard]] morva::base::Result<void> register_app_asset_root(const std::filesystem::path& app_root);

// Lowercase ASCII letters, digits and "-", beginning with a letter or digit.
[[nodiscard]] bool is_valid_universal_name(std::string_view text);
// A reverse-DNS private-use scheme such as "com.vantrel.qvb".
[[nodiscard]] bool is_reverse_dns_scheme(std::string_view text);

// The failures for an identity value that breaks its rule; `place` says where the value came from
// ("in <manifest>" or "for <app root>").
[[nodiscard]] morva::base::Error invalid_universal_name(std::string_view value, std::string_view place);
[[nodiscard]] morva::base::Error invalid_native_url_scheme(std::string_view value, std::string_view place);

// An identity value of a manifest: the first of `keys` present decides, and its value counts only when it is a
// string that is not blank (it is returned trimmed).
[[nodiscard]] std::optional<std::string> manifest_identity_string(const nlohmann::json& manifest,
                                                                  std::initializer_list<const char*> keys);

// The example identity members shown in the messages about a missing identity.
inline constexpr std::string_view kIdentityExample =
    R"({ "appUniversalName": "qvb", "nativeUrlScheme": "com.vantrel.qvb" })";

}  // namespace zuno::shell
