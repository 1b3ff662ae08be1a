// The app's own URLs: `zuno-asset://app/<path>` references, `file:` assets of the running app and the app
// path override, each turned into a file inside the app's folders or refused when it would leave them.
// The registry of the running app (its root and file folder) is the app asset registry (app_assets.h).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/locked.h"
#include "morva-base/url.h"

namespace morva::scene {

// Largest asset read whole: 32 MiB (a file of exactly this size is allowed).
inline constexpr std::uintmax_t kMaxAssetBytes = 33554432;

// The normalised relative path of a `zuno-asset:` URL ("ZUNO asset path escapes app root: ..." and the
// other path errors as texts).
[[nodiscard]] base::Result<std::string> decode_zuno_asset_path(const base::Url& url);
// "zuno-asset://app/" + the normalised path.
[[nodiscard]] base::Result<std::string> zuno_asset_base_url(std::string_view path);
// The registered app root text, or nothing without a registered reader.
[[nodiscard]] std::optional<std::string> registered_asset_reader();
// The folder MORVA_ZUNO_APP_PATH names (a file gives its folder), read at every call.
[[nodiscard]] std::optional<std::filesystem::path> app_path_override();

// app root + "/" + the reference without query, fragment and one leading "/", normalised; data:, blob:,
// http(s):, protocol-relative and fragment-only references are refused.
[[nodiscard]] base::Result<std::string> resolve_media_asset_reference(std::string_view app_root,
                                                                      std::string_view reference);

struct NotPackaged {};
// A packaged reference's file, or `NotPackaged` when the caller should use the reference as it is.
[[nodiscard]] base::Result<std::variant<NotPackaged, std::filesystem::path>> resolve_zuno_asset_url(
    std::string_view reference);

struct PackageAssetSource {
  std::string prefix;  // every packaged asset lies under this relative path
  // Relative path -> bytes, nothing (missing) or an error.
  std::function<base::Result<std::optional<std::string>>(const std::string&)> text_reader;
  std::optional<std::filesystem::path> folder;
};

struct ApplicationAssetConfig {
  std::optional<std::filesystem::path> file_root;
  std::optional<PackageAssetSource> package;
  std::string host = "app";
  std::function<base::Result<std::optional<std::string>>(const std::string&)> asset_reader;
};

struct AppAsset {
  std::string bytes;
  std::string media_type;
};

// A file or package asset of the page's app; nothing for other schemes. Files must lie under the file root
// once links are resolved, must be regular files and at most 32 MiB.
[[nodiscard]] base::Result<std::optional<AppAsset>> resolve_application_asset(const ApplicationAssetConfig& config,
                                                                              const base::Url& url);

// The folders an app's file functions may reach: the canonical app root first, then the extra roots in order
// (one that does not exist yet is listed under its nearest existing ancestor), without duplicates; grants
// start empty and are added by the host API.
struct FileRoots {
  std::filesystem::path app_root;
  std::vector<std::filesystem::path> roots;
  std::shared_ptr<base::Locked<std::vector<std::filesystem::path>>> grants =
      std::make_shared<base::Locked<std::vector<std::filesystem::path>>>();
};
[[nodiscard]] base::Result<FileRoots> check_app_file_root(const std::filesystem::path& app_root,
                                                          const std::vector<std::filesystem::path>& extra_roots);

}  // namespace morva::scene
