/*
 * Keeps downloaded packages on disk and hands them back only after checking them again. Paths from
 * a manifest pass check_remote_package_path before they touch the file system, and
 * read_staged_file and write_staged_file repeat that check for each file. A download fills a
 * folder from create_package_staging_dir, is validated and hashed there, gets its record from
 * write_cache_meta and becomes the entry through promote_staged_package, in that order.
 * load_cached_package later holds the entry against its record, its digest and the same
 * validation.
 */
#include "zuno-shell/package/remote_morva/package_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/logger.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine-config/config.h"
#include "morva-base/json/codec.h"
#include "morva-base/log.h"
#include "morva-base/sha256.h"
#include "morva-base/utf8.h"
#include "morva-ir/json_text.h"

namespace zuno::shell {

namespace fs = std::filesystem;
using morva::base::Error;
using morva::base::fail;
using morva::base::field;
using morva::base::Presence;
using morva::base::Result;

constexpr auto describe(std::type_identity<MinimalEntrypoint>) {
  using E = MinimalEntrypoint;
  return morva::base::record<E>("MinimalEntrypoint", field("data", &E::data), field("view", &E::view),
                                field("logic", &E::logic, Presence::Default));
}

constexpr auto describe(std::type_identity<MinimalManifest>) {
  using M = MinimalManifest;
  return morva::base::record<M>("MinimalManifest", field("entrypoint", &M::entrypoint),
                                field("locales", &M::locales, Presence::Default));
}

constexpr auto describe(std::type_identity<CacheMeta>) {
  using C = CacheMeta;
  return morva::base::record<C>("CacheMeta", field("url", &C::url), field("version_marker", &C::version_marker),
                                field("content_sha256", &C::content_sha256));
}

namespace {

constexpr const char* kLogTarget = "morva_scene::remote_morva::package_cache";

Error system_error(int code) { return Error(std::error_code(code, std::generic_category()).message()); }
Error system_error(const std::error_code& ec) { return Error(ec.message()); }

Error unsafe_path(std::string_view text) { return Error("unsafe remote Morva package path " + std::string(text)); }

// Rename as the system does it: atomic, and failing rather than merging when the target exists as a folder.
Result<void> rename_path(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(system_error(errno));
  return {};
}

std::atomic<std::uint64_t> sibling_counter{0};

// Takes the lowest byte first by shifting, so the digest does not depend on the byte order of the
// machine: 258 becomes 02 01 and six zero bytes.
void append_u64_le(morva::base::Sha256& hasher, std::uint64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  hasher.update(std::string_view(bytes, 8));
}

}  // namespace

std::string package_path_text(const PackagePath& path) {
  std::string text;
  for (const auto& segment : path) {
    if (!text.empty()) text += '/';
    text += segment;
  }
  return text;
}

Result<MinimalManifest> read_minimal_manifest(std::string_view text) {
  return morva::ir::read_json_text(text, morva::base::json::deserialize<MinimalManifest>);
}

Result<CacheMeta> read_cache_meta(std::string_view text) {
  return morva::ir::read_json_text(text, morva::base::json::deserialize<CacheMeta>);
}

std::string cache_meta_text(const CacheMeta& meta) { return morva::base::json::to_text(morva::base::json::serialize(meta), 2); }

Result<PackagePath> check_remote_package_path(std::string_view text) {
  // A URL or a file system may read these characters as something other than part of a name, and
  // the same text also serves to build the request URL. A leading slash would make the path
  // absolute.
  if (text.find_first_of("\\%?#:") != std::string_view::npos || text.starts_with('/')) {
    return fail(unsafe_path(text));
  }
  std::string_view rest = text;
  // One trailing slash is dropped, so "a/b/" and "a/b" give the same segments. "a/b//" still ends
  // in an empty segment and is refused below, as is "a//b".
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.empty()) return fail(unsafe_path(text));
  PackagePath segments;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = rest.find('/', start);
    const std::string_view segment = rest.substr(start, slash == std::string_view::npos ? rest.npos : slash - start);
    // ".." would climb out of the package folder; "." or an empty segment would give one file
    // several spellings, which the duplicate search in check_manifest_limits would miss.
    if (segment.empty() || segment == "." || segment == "..") return fail(unsafe_path(text));
    // A NUL cannot name a file; the platform would cut the name short.
    if (segment.find('\0') != std::string_view::npos) return fail(unsafe_path(text));
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (segments.empty()) return fail("unsafe empty remote Morva package path");
  if (segments.size() > kPackagePathMaxSegments) return fail("remote Morva package path exceeds its nesting limit");
  return segments;
}

// Builds the list that the download, the validation and the digest all work from. Locales come in
// the order of an unordered map, so a caller that needs a fixed order has to sort, as
// package_content_hash does.
Result<std::vector<ListedFile>> check_manifest_limits(const MinimalManifest& manifest) {
  std::vector<ListedFile> files;
  std::vector<PackagePath> seen;
  auto add = [&](const std::string& text) -> Result<void> {
    MORVA_TRY_ASSIGN(PackagePath path, check_remote_package_path(text));
    const std::string normalised = package_path_text(path);
    // Compared in normalised form, so "meta.json/" is caught as well. Both files are written apart
    // from the list, and write_staged_file refuses an existing file, so a listed one would collide
    // with them.
    if (normalised == kPackageManifestFile || normalised == kCacheMetaFile) {
      return fail("remote Morva manifest targets reserved path " + text);
    }
    // Several locales may list the same file. Only its first text is kept, which spares a second
    // download and a second write to the same path, and a repeat does not count towards the limit.
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) return {};
    seen.push_back(path);
    files.push_back({text, std::move(path)});
    // Checked after the push, so 2,047 distinct files pass and the next one fails.
    if (files.size() > kManifestMaxFiles) return fail("remote Morva manifest exceeds its file-count limit");
    return {};
  };
  auto add_entrypoint = [&](const MinimalEntrypoint& entry) -> Result<void> {
    MORVA_TRY(add(entry.data));
    MORVA_TRY(add(entry.view));
    if (entry.logic) MORVA_TRY(add(*entry.logic));
    return {};
  };
  MORVA_TRY(add_entrypoint(manifest.entrypoint));
  for (const auto& [name, entry] : manifest.locales) MORVA_TRY(add_entrypoint(entry));
  return files;
}

// Matches the whole text, so the path has to be relative to the package folder: "a/meta.json" gets
// the general 16,777,216 bytes, "meta.json" only 16,384.
std::uint64_t package_file_byte_limit(std::string_view relative) {
  if (relative == kPackageManifestFile) return kManifestByteLimit;
  if (relative == kCacheMetaFile) return kCacheMetaByteLimit;
  return kPackageFileByteLimit;
}

Result<fs::path> staged_entry_path(const fs::path& folder, std::string_view relative) {
  if (!morva::base::is_valid_utf8(relative)) return fail("remote Morva package path is not valid UTF-8");
  MORVA_TRY_ASSIGN(const PackagePath path, check_remote_package_path(relative));
  fs::path joined = folder;
  for (const auto& segment : path) joined /= segment;
  return joined;
}

Result<void> check_staged_entry(const fs::path& folder, std::string_view relative) {
  if (!morva::base::is_valid_utf8(relative)) return fail("remote Morva package path is not valid UTF-8");
  MORVA_TRY_ASSIGN(const PackagePath path, check_remote_package_path(relative));
  fs::path reached = folder;
  // Looks at each leading part in turn, for "a/b.json" first "a" and then "a/b.json".
  // symlink_status does not follow a link in the last part, so a linked folder halfway down is
  // found before anything behind it is reached.
  for (const auto& segment : path) {
    reached /= segment;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(reached, ec);
    if (ec || !fs::exists(status)) {
      return fail(Error(ec ? ec.message() : "No such file or directory")
                      .context("missing staged package path " + reached.string()));
    }
    if (fs::is_symlink(status)) return fail("staged package path contains a symbolic link");
  }
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(reached, ec);
  if (ec) return fail(system_error(ec));
  if (!fs::is_regular_file(status)) return fail("staged package path is not a regular file");
  const std::uintmax_t size = fs::file_size(reached, ec);
  if (ec) return fail(system_error(ec));
  if (size > package_file_byte_limit(package_path_text(path))) {
    return fail("staged package file exceeds its byte limit");
  }
  return {};
}

Result<std::string> read_staged_file(const fs::path& folder, std::string_view relative) {
  MORVA_TRY(check_staged_entry(folder, relative));
  MORVA_TRY_ASSIGN(const fs::path path, staged_entry_path(folder, relative));
  // O_NOFOLLOW refuses a link that takes the place of the last segment after the check above.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return fail(system_error(errno).context("failed to read " + std::string(relative)));
  const std::string label = "cached package file " + std::string(relative);
  const std::uint64_t limit = package_file_byte_limit(relative);
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return fail(system_error(code).context("failed to read " + label));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // The size is counted again while reading because the file may grow after the check. At most
    // one buffer of 8,192 bytes is held beyond the limit.
    if (bytes.size() > limit) {
      ::close(fd);
      return fail(label + " exceeds the " + std::to_string(limit) + "-byte limit");
    }
  }
  ::close(fd);
  return bytes;
}

Result<int> create_new_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(system_error(errno).context("refused to overwrite " + path.string()));
  return fd;
}

// write may take fewer bytes than offered, so the view is shortened by what was really written;
// 20,000 bytes go out as 8,192, 8,192 and 3,616 when no write falls short. The descriptor stays
// open for the caller to close.
Result<void> write_all(int fd, std::string_view bytes) {
  constexpr std::size_t kChunk = 8192;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kChunk));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(system_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> write_staged_file(const fs::path& folder, std::string_view relative, std::string_view bytes) {
  MORVA_TRY_ASSIGN(const fs::path path, staged_entry_path(folder, relative));
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return fail(system_error(ec));
  MORVA_TRY_ASSIGN(const int fd, create_new_file(path));
  auto written = write_all(fd, bytes);
  // Closed before either result is looked at, so a failed write does not leak the descriptor.
  // close can report a late write error, so its failure counts too.
  const bool closed = ::close(fd) == 0;
  if (!written) return fail(std::move(written.error()).context("failed to write " + path.string()));
  if (!closed) return fail(system_error(errno).context("failed to write " + path.string()));
  return {};
}

Result<fs::path> remote_package_cache_dir(std::string_view url) {
  // Hashing gives a name of 64 hex digits whatever the URL contains, so none of its characters
  // reach the path. Spellings with and without a final slash get separate entries.
  const std::string name = morva::base::sha256_hex(url);
  fs::path root;
  if (auto profile = morva::config::user_profile_folder()) {
    root = *profile / ".morva" / "cache" / "morva-packages";
  } else {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) return fail(system_error(ec));
    root = here / ".morva-cache" / "morva-packages";
  }
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return fail(system_error(ec));
  return root / name;
}

// Staying in the entry's own parent keeps both names on one file system, which rename needs. For
// an entry "ab", suffix "staging", process 42 and counter 3 the name is ".ab.staging-42-3".
fs::path cache_sibling_path(const fs::path& entry, std::string_view suffix) {
  std::string name = entry.filename().string();
  if (name.empty() || !morva::base::is_valid_utf8(name)) name = "package";
  const std::uint64_t counter = sibling_counter.fetch_add(1);
  const std::string sibling = "." + name + "." + std::string(suffix) + "-" + std::to_string(::getpid()) + "-" +
                              std::to_string(counter);
  return entry.has_parent_path() ? entry.parent_path() / sibling : fs::path(sibling);
}

Result<fs::path> create_package_staging_dir(const fs::path& entry) {
  if (!entry.has_parent_path()) return fail("remote Morva cache path has no parent");
  std::error_code ec;
  fs::create_directories(entry.parent_path(), ec);
  if (ec) return fail(system_error(ec));
  for (;;) {
    fs::path staging = cache_sibling_path(entry, "staging");
    // mkdir fails when the name is taken, so success proves the folder is new. A name left over
    // from an earlier process with the same id gives EEXIST, and the next round tries a higher
    // counter.
    if (::mkdir(staging.c_str(), 0755) == 0) return staging;
    if (errno == EEXIST) continue;
    return fail(system_error(errno).context("failed to create Morva cache staging directory"));
  }
}

Result<void> promote_staged_package(const fs::path& staging, const fs::path& entry) {
  std::optional<fs::path> previous;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(entry, ec);
  if (!ec && fs::exists(status)) {
    for (;;) {
      fs::path candidate = cache_sibling_path(entry, "previous");
      std::error_code look;
      const fs::file_status there = fs::symlink_status(candidate, look);
      if (look && look != std::errc::no_such_file_or_directory) {
        return fail(system_error(look).context("failed to inspect Morva cache sibling path"));
      }
      if (!fs::exists(there)) {
        previous = std::move(candidate);
        break;
      }
    }
    // The old entry is set aside first because rename refuses to replace a folder that has
    // content. Until the second rename succeeds there is no entry, and a load_cached_package call
    // in between finds nothing.
    if (auto moved = rename_path(entry, *previous); !moved) {
      return fail(std::move(moved.error()).context("failed to preserve previous Morva cache"));
    }
  }
  if (auto promoted = rename_path(staging, entry); !promoted) {
    if (previous) {
      if (auto restored = rename_path(*previous, entry); !restored) {
        return fail(std::move(restored.error()).context("failed to restore previous Morva cache after promotion failure"));
      }
    }
    return fail(std::move(promoted.error()).context("failed to promote staged Morva cache"));
  }
  if (previous) {
    // The new entry is already in place, so a leftover only takes up space and is logged, not
    // returned as a failure.
    std::error_code removal;
    fs::remove_all(*previous, removal);
    if (removal) {
      morva::base::logger(kLogTarget).warn("failed to remove previous Morva cache err={} path={}", removal.message(),
                                           previous->string());
    }
  }
  return {};
}

Result<void> write_cache_meta(const fs::path& folder, std::string_view url, std::string_view version_marker,
                              std::string_view digest) {
  const CacheMeta meta{std::string(url), std::string(version_marker), std::string(digest)};
  // The folder must not hold a "meta.json" yet, since write_staged_file replaces nothing. The
  // record can carry the digest of its own folder because check_manifest_limits keeps "meta.json"
  // out of the hashed list.
  return write_staged_file(folder, kCacheMetaFile, cache_meta_text(meta));
}

Result<std::string> package_content_hash(const fs::path& folder) {
  MORVA_TRY_ASSIGN(const std::string manifest_text, read_staged_file(folder, kPackageManifestFile));
  MORVA_TRY_ASSIGN(const MinimalManifest manifest, read_minimal_manifest(manifest_text));
  MORVA_TRY_ASSIGN(const std::vector<ListedFile> listed, check_manifest_limits(manifest));
  std::vector<PackagePath> paths;
  paths.reserve(listed.size() + 1);
  for (const auto& file : listed) paths.push_back(file.path);
  paths.push_back({std::string(kPackageManifestFile)});
  // Segment by segment, each by its bytes; a path that is a leading part of another sorts first.
  std::sort(paths.begin(), paths.end());

  morva::base::Sha256 hasher;
  // The explicit 25 takes in the zero byte after the 24 visible characters, which a view built
  // from the bare literal would drop. The prefix is part of every digest, so changing it makes the
  // recorded ones mismatch.
  hasher.update(std::string_view("morva-package-content-v1\0", 25));
  for (const auto& path : paths) {
    const std::string text = package_path_text(path);
    MORVA_TRY_ASSIGN(const std::string content, read_staged_file(folder, text));
    // The lengths mark where path and content end. Without them path "ab" with content "c" and
    // path "a" with content "bc" would feed the same bytes.
    append_u64_le(hasher, text.size());
    hasher.update(text);
    append_u64_le(hasher, content.size());
    hasher.update(content);
  }
  return hasher.finish_hex();
}

Result<morva::ir::IrPackage> validate_staged_package(const fs::path& folder) {
  MORVA_TRY_ASSIGN(const std::string manifest_text, read_staged_file(folder, kPackageManifestFile));
  auto manifest = read_minimal_manifest(manifest_text);
  if (!manifest) return fail(std::move(manifest.error()).context("failed to parse staged Morva manifest"));
  MORVA_TRY_ASSIGN(const std::vector<ListedFile> listed, check_manifest_limits(*manifest));
  // Runs before load_package, so the loader is not started on listed files that are missing,
  // oversized or reached through a link.
  for (const auto& file : listed) MORVA_TRY(check_staged_entry(folder, package_path_text(file.path)));
  auto package = morva::ir::load_package(folder);
  if (!package) return fail(std::move(package.error()).context("staged Morva package failed validation"));
  return std::move(*package);
}

std::optional<morva::ir::IrPackage> load_cached_package(const fs::path& entry, std::string_view url,
                                                       std::string_view version_marker) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(entry, ec);
  if (ec || !fs::is_directory(status)) return std::nullopt;
  auto meta_text = read_staged_file(entry, kCacheMetaFile);
  if (!meta_text) return std::nullopt;
  auto meta = read_cache_meta(*meta_text);
  if (!meta) return std::nullopt;
  // This comparison is cheap and comes before the hashing of all listed files. A changed marker
  // ends here without a warning, and load_by_manifest then downloads the package again.
  if (meta->version_marker != version_marker || meta->url != url) return std::nullopt;
  auto digest = package_content_hash(entry);
  // A digest that could not be computed, for example because a listed file is missing, is treated
  // like one that differs.
  if (!digest || *digest != meta->content_sha256) {
    morva::base::logger(kLogTarget).warn("cached Morva package digest mismatch cache_dir={}", entry.string());
    return std::nullopt;
  }
  auto package = validate_staged_package(entry);
  if (!package) {
    morva::base::logger(kLogTarget).warn("cached Morva package failed confinement validation err={} cache_dir={}",
                                         package.error().one_line(), entry.string());
    return std::nullopt;
  }
  return std::move(*package);
}

}  // namespace zuno::shell
