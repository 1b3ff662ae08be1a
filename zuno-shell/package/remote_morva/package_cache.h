// The per-user cache of remote view packages: one entry folder per package URL, assembled in a staging folder
// beside it and swapped in only after it has been validated, hashed and given its "meta.json". Also the checks
// a package folder must pass before anything in it is trusted (path safety, file count, reserved names,
// symbolic links, sizes) and the reading and writing of single files inside one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-base/error.h"
#include "morva-ir/package.h"

namespace zuno::shell {

inline constexpr std::string_view kPackageManifestFile = "MORVA.MANIFEST.json";
inline constexpr std::string_view kCacheMetaFile = "meta.json";

inline constexpr std::uint64_t kManifestByteLimit = 1'048'576;
inline constexpr std::uint64_t kCacheMetaByteLimit = 16'384;
inline constexpr std::uint64_t kPackageFileByteLimit = 16'777'216;
inline constexpr std::size_t kPackagePathMaxSegments = 16;
inline constexpr std::size_t kManifestMaxFiles = 2'047;

// A package-relative path as its segments; its text form joins them with "/".
using PackagePath = std::vector<std::string>;
[[nodiscard]] std::string package_path_text(const PackagePath& path);

struct MinimalEntrypoint {
  std::string data;
  std::string view;
  std::optional<std::string> logic;
};

// What the cache reads of "MORVA.MANIFEST.json"; other keys are ignored.
struct MinimalManifest {
  MinimalEntrypoint entrypoint;
  std::unordered_map<std::string, MinimalEntrypoint> locales;
};
[[nodiscard]] morva::base::Result<MinimalManifest> read_minimal_manifest(std::string_view text);

// A file the manifest lists: its text as written (the loader builds its URL from it) and where it is stored.
struct ListedFile {
  std::string text;
  PackagePath path;
};

// The record "meta.json" of an entry.
struct CacheMeta {
  std::string url;             // the package URL exactly as the loader was given it
  std::string version_marker;  // the marker the entry was downloaded under
  std::string content_sha256;  // package_content_hash of the entry
};
[[nodiscard]] morva::base::Result<CacheMeta> read_cache_meta(std::string_view text);
// Pretty-printed with two spaces, no newline at the end.
[[nodiscard]] std::string cache_meta_text(const CacheMeta& meta);

// The entry folder of a package URL: the cache root ("morva-packages" in "cache" in ".morva" of the profile
// folder, else in ".morva-cache" of the working folder), created when missing, joined with the SHA-256 of the
// URL text. The entry itself is not created.
[[nodiscard]] morva::base::Result<std::filesystem::path> remote_package_cache_dir(std::string_view url);

// The cached package when the entry is a real folder whose "meta.json" names this URL and marker, whose content
// still has the recorded digest and which passes validation; nothing otherwise (a digest mismatch or a failed
// validation is logged as a warning).
[[nodiscard]] std::optional<morva::ir::IrPackage> load_cached_package(const std::filesystem::path& entry,
                                                                     std::string_view url,
                                                                     std::string_view version_marker);

// A new, empty staging folder beside the entry.
[[nodiscard]] morva::base::Result<std::filesystem::path> create_package_staging_dir(const std::filesystem::path& entry);

// ".{entry name}.{suffix}-{pid}-{counter}" beside the entry; the counter is process-wide and grows with every name.
[[nodiscard]] std::filesystem::path cache_sibling_path(const std::filesystem::path& entry, std::string_view suffix);

// Swaps the staging folder in as the entry; the previous entry is moved aside first and comes back when the swap
// fails, and is removed once it succeeded.
[[nodiscard]] morva::base::Result<void> promote_staged_package(const std::filesystem::path& staging,
                                                               const std::filesystem::path& entry);

[[nodiscard]] morva::base::Result<void> write_cache_meta(const std::filesystem::path& folder, std::string_view url,
                                                         std::string_view version_marker, std::string_view digest);

// The content digest: SHA-256 over the manifest and every listed file, in path order, each framed by its path
// and length; files the manifest does not list take no part.
[[nodiscard]] morva::base::Result<std::string> package_content_hash(const std::filesystem::path& folder);

// The manifest's limits, every listed file as a regular file within its size, then the view-package loader.
[[nodiscard]] morva::base::Result<morva::ir::IrPackage> validate_staged_package(const std::filesystem::path& folder);

// The listed files of a manifest (entry point, then each locale), each path checked and normalised once.
[[nodiscard]] morva::base::Result<std::vector<ListedFile>> check_manifest_limits(const MinimalManifest& manifest);

// Normalises a relative package path, refusing anything that could leave the package folder.
[[nodiscard]] morva::base::Result<PackagePath> check_remote_package_path(std::string_view text);

// The byte limit of a file inside a package folder, chosen by its relative path text.
[[nodiscard]] std::uint64_t package_file_byte_limit(std::string_view relative);

[[nodiscard]] morva::base::Result<std::filesystem::path> staged_entry_path(const std::filesystem::path& folder,
                                                                           std::string_view relative);
[[nodiscard]] morva::base::Result<void> check_staged_entry(const std::filesystem::path& folder,
                                                           std::string_view relative);
[[nodiscard]] morva::base::Result<std::string> read_staged_file(const std::filesystem::path& folder,
                                                                std::string_view relative);
// Creates the file (never replacing one) and its parent folders.
[[nodiscard]] morva::base::Result<void> write_staged_file(const std::filesystem::path& folder,
                                                          std::string_view relative, std::string_view bytes);

// Creates `path` only if nothing is there yet, refusing to follow a link; for writers of package files.
[[nodiscard]] morva::base::Result<int> create_new_file(const std::filesystem::path& path);
// Writes all of `bytes` to the descriptor; the failure is the system's.
[[nodiscard]] morva::base::Result<void> write_all(int fd, std::string_view bytes);

}  // namespace zuno::shell
