// Discovery of a built app folder: its root and index page, the local scripts and style sheets the index page
// references (each must exist inside the app root), and the app's identity from its manifests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "morva-base/error.h"
#include "zuno-shell/main/launch.h"

namespace zuno::shell {

// Why discovery of a built app failed.
class DiskAppError {
 public:
  struct ReadInput {
    std::filesystem::path path;
    std::string source;  // the system error
  };
  struct MissingIndexHtml {
    std::filesystem::path app_root;
    std::filesystem::path index_html;
  };
  struct InputFileMustBeIndexHtml {
    std::filesystem::path path;
  };
  struct IndexHasNoParent {
    std::filesystem::path path;
  };
  struct UnsupportedInputKind {
    std::filesystem::path path;
  };
  struct MissingLocalAsset {
    std::string reference;  // as written in the page
    std::filesystem::path resolved_path;
  };
  struct AssetEscapesAppRoot {
    std::string reference;
    std::filesystem::path resolved_path;
    std::filesystem::path app_root;
  };
  struct InvalidLaunchUrl {
    std::filesystem::path index_html;
  };
  // index.html is a link to a file outside the app folder.
  struct IndexEscapesAppRoot {
    std::filesystem::path index_html;
    std::filesystem::path resolved_path;
    std::filesystem::path app_root;
  };
  using Variant = std::variant<ReadInput, MissingIndexHtml, InputFileMustBeIndexHtml, IndexHasNoParent,
                               UnsupportedInputKind, MissingLocalAsset, AssetEscapesAppRoot, InvalidLaunchUrl,
                               IndexEscapesAppRoot>;

  template <typename V>
  DiskAppError(V value) : value_(std::move(value)) {}  // NOLINT: each variant converts implicitly

  [[nodiscard]] const Variant& value() const { return value_; }
  // The message shown to the user.
  [[nodiscard]] std::string message() const;
  // The variant's name and its fields in order, e.g. `MissingLocalAsset { reference: "a.js", resolved_path: "/x/a.js" }`.
  [[nodiscard]] std::string debug_form() const;
  [[nodiscard]] morva::base::Error to_error() const { return morva::base::Error(message()); }

 private:
  Variant value_;
};

enum class LocalAssetKind { Script, Stylesheet };

// A local script or style sheet that exists inside the app root.
struct LocalAsset {
  std::string reference;  // as written in the page
  std::filesystem::path path;  // canonical
  LocalAssetKind kind;
};

// True when a script src or style sheet href names a file of the app that must be validated
// (not a fragment, network path, data URL or any other URL with a scheme).
[[nodiscard]] bool is_local_asset_reference(std::string_view reference);

// Resolves a reference against the app root (when it begins with "/") or the index page's folder and checks that
// it names an existing file inside the app root.
[[nodiscard]] std::expected<LocalAsset, DiskAppError> resolve_local_asset(const std::filesystem::path& app_root,
                                                                          const std::filesystem::path& index_path,
                                                                          std::string_view reference,
                                                                          LocalAssetKind kind);

// Turns a built app folder, or the path of its index.html, into a launch. The index page may be a link, but what
// it leads to must lie inside the app folder.
[[nodiscard]] morva::base::Result<AppLaunch> discover_disk_app(const std::filesystem::path& path);

}  // namespace zuno::shell
