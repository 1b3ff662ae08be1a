#include "host-functions/modules/fs/file_policy.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "host-functions/app_profile.h"
#include "host-functions/lexical_path.h"
#include "engine-config/config.h"
#include "morva-base/text.h"
#include "morva-scene/loader/asset_urls.h"
#include "morva-base/utf8.h"
#include "platform/beneath/beneath.h"

namespace morva::host {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotGranted = "access to this path was not granted";
constexpr std::string_view kOutsideRoots = "resolved path is outside the allowed file roots";
constexpr std::string_view kParentTraversal = "host.fs paths cannot contain parent traversal";
// The files beside the page that decide what the app may do.
constexpr std::array<std::string_view, 3> kCapabilityFiles = {"zuno-package.json", "zuno.config.json",
                                                              "registry.json"};

HostError invalid(std::string_view message) { return HostError::invalid_argument(std::string(message)); }

HostError not_granted(std::string_view operation) {
  return HostError::operation_failed(operation, std::string(kNotGranted));
}

HostError outside_roots(std::string_view operation) {
  return HostError::operation_failed(operation, std::string(kOutsideRoots));
}

bool is_absolute_text(std::string_view text) { return text.starts_with('/'); }

bool under_any(const fs::path& path, const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    if (base::lies_inside(path, folder)) return true;
  }
  return false;
}

bool is_one_of(const fs::path& path, const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    if (path == file) return true;
  }
  return false;
}

// The entry of the roots or grants that covers `path`: roots first, then grants in order.
std::optional<fs::path> covering_entry(const FileAccessPolicy& policy, const fs::path& path) {
  for (const fs::path& root : policy.roots) {
    if (base::lies_inside(path, root)) return root;
  }
  return policy.grants->with([&](const std::vector<fs::path>& grants) -> std::optional<fs::path> {
    for (const fs::path& grant : grants) {
      if (base::lies_inside(path, grant)) return grant;
    }
    return std::nullopt;
  });
}

struct Anchor {
  platform::UniqueFd folder;
  fs::path relative;
  platform::LinkRule rule = platform::LinkRule::StayBeneath;
};

// The folder `key` is opened beneath. A covering folder that exists is the anchor itself, and links inside it may
// be followed while they stay beneath it. A granted file, or a root not made yet, is reached from the nearest
// folder above it that exists, with no link allowed on the way: that part was canonical when it was granted.
std::expected<Anchor, HostError> anchor_for(const FileAccessPolicy& policy, const fs::path& key,
                                            std::string_view operation) {
  const std::optional<fs::path> entry = covering_entry(policy, key);
  if (!entry) return std::unexpected(outside_roots(operation));
  std::error_code error;
  fs::path folder = *entry;
  platform::LinkRule rule = platform::LinkRule::StayBeneath;
  if (!fs::is_directory(fs::symlink_status(folder, error))) {
    rule = platform::LinkRule::NoLinks;
    const std::optional<fs::path> above = nearest_existing_ancestor(folder.parent_path());
    if (!above) return std::unexpected(outside_roots(operation));
    folder = *above;
  }
  platform::FdResult<platform::UniqueFd> opened = platform::open_anchor(folder);
  if (!opened) return std::unexpected(HostError::Io{operation, folder, opened.error()});
  return Anchor{std::move(*opened), key.lexically_relative(folder), rule};
}

bool escaped(const std::error_code& error) { return error.value() == EXDEV || error.value() == ELOOP; }

}  // namespace

std::expected<FileAccessPolicy, HostError> file_access_policy_for(const fs::path& app_root,
                                                                  const std::vector<fs::path>& extra_roots) {
  base::Result<scene::FileRoots> checked = scene::check_app_file_root(app_root, extra_roots);
  if (!checked) {
    std::error_code error;
    (void)fs::canonical(app_root, error);
    if (error) return std::unexpected(HostError::Io{"fs.root", app_root, error});
    return std::unexpected(invalid(checked.error().message()));
  }
  FileAccessPolicy policy;
  policy.app_root = checked->app_root;
  policy.roots = std::move(checked->roots);
  policy.grants = std::move(checked->grants);
  const fs::path& root = policy.app_root;
  // The same folder the credential store, custody and the vault keep their files in, found the same way.
  if (const std::optional<fs::path> profile = config::user_profile_folder()) {
    policy.denied.push_back(grant_key_path(*profile / ".morva"));
  }
  for (const fs::path& folder : {root, root.parent_path()}) {
    for (std::string_view name : kCapabilityFiles) policy.write_denied.push_back(folder / name);
  }
  return policy;
}

std::expected<fs::path, HostError> normalize_fs_path(std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  if (is_absolute_text(trimmed)) return std::unexpected(invalid("host.fs paths must be relative to the app file root"));
  const LexicalPath lexed = lex_path(trimmed);
  if (!lexed.prefix.empty() || lexed.share || lexed.rooted) {
    return std::unexpected(invalid("host.fs paths must not contain a filesystem root or prefix"));
  }
  fs::path result;
  for (const std::string& name : lexed.names) {
    if (name == "..") return std::unexpected(invalid(kParentTraversal));
    if (name == ".") continue;
    result /= name;
  }
  if (result.empty()) return fs::path(".");
  return result;
}

std::expected<fs::path, HostError> expand_fs_path(const FileAccessPolicy& policy, std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  fs::path path(trimmed);
  if (const std::optional<std::string> home = home_folder()) {
    if (trimmed == "~") path = fs::path(*home);
    if (trimmed.starts_with("~/")) path = fs::path(*home) / trimmed.substr(2);
  }
  if (path.is_absolute()) {
    for (const fs::path& part : path) {
      if (part == "..") return std::unexpected(invalid(kParentTraversal));
    }
    return path;
  }
  std::expected<fs::path, HostError> relative = normalize_fs_path(trimmed);
  if (!relative) return relative;
  if (*relative == ".") return policy.app_root;
  return policy.app_root / *relative;
}

std::expected<fs::path, HostError> display_fs_path(const fs::path& app_root, std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  const bool home_form = trimmed == "~" || trimmed.starts_with("~/");
  if (home_form || is_absolute_text(trimmed)) {
    FileAccessPolicy bare;
    bare.app_root = app_root;
    return expand_fs_path(bare, trimmed);
  }
  return normalize_fs_path(trimmed);
}

std::optional<fs::path> nearest_existing_ancestor(const fs::path& path) {
  fs::path current = path;
  for (;;) {
    std::error_code error;
    (void)fs::status(current, error);
    if (!error) return current;
    if (!current.has_relative_path() || current.parent_path() == current) return std::nullopt;
    current = current.parent_path();
  }
}

fs::path grant_key_path(const fs::path& path) {
  std::error_code error;
  const std::optional<fs::path> ancestor = nearest_existing_ancestor(path);
  if (!ancestor) return path;
  const fs::path canonical = fs::canonical(*ancestor, error);
  if (error) return path;
  if (*ancestor == path) return canonical;
  return canonical / path.lexically_relative(*ancestor);
}

bool is_within_allowed_roots(const FileAccessPolicy& policy, const fs::path& path) {
  if (under_any(path, policy.roots)) return true;
  return policy.grants->with([&](const std::vector<fs::path>& grants) { return under_any(path, grants); });
}

std::expected<void, HostError> check_fs_grant(const FileAccessPolicy& policy, const fs::path& path,
                                              std::string_view operation) {
  const fs::path lexical = path.lexically_normal();
  const fs::path key = grant_key_path(path);
  if (under_any(lexical, policy.denied) || under_any(key, policy.denied)) return std::unexpected(not_granted(operation));
  if (under_any(lexical, policy.roots) || is_within_allowed_roots(policy, key)) return {};
  if (!policy.prompter || !policy.prompter->request_grant(path, key)) return std::unexpected(not_granted(operation));
  policy.grants->with([&](std::vector<fs::path>& grants) {
    if (!is_one_of(key, grants)) grants.push_back(key);
  });
  return {};
}

std::expected<fs::path, HostError> resolve_fs_path(const FileAccessPolicy& policy, std::string_view text,
                                                   std::string_view operation, FsKind expect) {
  std::expected<fs::path, HostError> path = expand_fs_path(policy, text);
  if (!path) return path;
  if (std::expected<void, HostError> allowed = check_fs_grant(policy, *path, operation); !allowed) {
    return std::unexpected(std::move(allowed.error()));
  }
  std::error_code error;
  const fs::path canonical = fs::canonical(*path, error);
  if (error) return std::unexpected(HostError::Io{operation, *path, error});
  if (under_any(canonical, policy.denied)) return std::unexpected(not_granted(operation));
  if (!is_within_allowed_roots(policy, canonical)) return std::unexpected(outside_roots(operation));
  const bool fits = expect == FsKind::Directory ? fs::is_directory(canonical, error)
                                                : fs::is_regular_file(canonical, error);
  if (!fits) {
    return std::unexpected(invalid(std::string(operation) + " expected a " +
                                   (expect == FsKind::Directory ? "directory" : "file") + ": " +
                                   std::string(base::trim_white_space(text))));
  }
  return canonical;
}

std::expected<platform::UniqueFd, HostError> open_allowed(const FileAccessPolicy& policy, const fs::path& key,
                                                         int flags, std::string_view operation) {
  std::expected<Anchor, HostError> anchor = anchor_for(policy, key, operation);
  if (!anchor) return std::unexpected(std::move(anchor.error()));
  // The checked path was canonical: a link met at its end now was swapped in since.
  platform::FdResult<platform::UniqueFd> opened =
      platform::open_beneath(anchor->folder.get(), anchor->relative, flags | O_NOFOLLOW, anchor->rule);
  if (!opened) {
    if (escaped(opened.error())) return std::unexpected(outside_roots(operation));
    return std::unexpected(HostError::Io{operation, key, opened.error()});
  }
  return std::move(*opened);
}

std::expected<void, HostError> write_allowed(const FileAccessPolicy& policy, const fs::path& key,
                                             std::string_view bytes, const fs::path& shown,
                                             std::string_view operation) {
  std::expected<Anchor, HostError> anchor = anchor_for(policy, key, operation);
  if (!anchor) return std::unexpected(std::move(anchor.error()));
  const fs::path name = anchor->relative.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(HostError::Io{operation, shown, std::make_error_code(std::errc::is_a_directory)});
  }
  platform::FdResult<platform::UniqueFd> folder =
      platform::make_folders_beneath(anchor->folder.get(), anchor->relative.parent_path(), anchor->rule);
  if (!folder) {
    if (escaped(folder.error())) return std::unexpected(outside_roots(operation));
    return std::unexpected(HostError::Io{operation, shown.parent_path(), folder.error()});
  }
  if (platform::FdResult<void> written = platform::replace_file_in(folder->get(), name.string(), bytes); !written) {
    return std::unexpected(HostError::Io{operation, shown, written.error()});
  }
  return {};
}

}  // namespace morva::host
