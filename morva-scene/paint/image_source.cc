/*
 * Turns the text of an image source into a local file path and records that path in a process-wide
 * set, so that drawing code can later exchange the returned key for a file. A source is tried
 * against one form after another, from data URI down to package file, and each path that succeeds
 * goes through the same recording step. Decoded data URIs are written to a cache folder that is
 * opened once and then remembered. The recorded paths and the folder choice have their own
 * mutexes; the maps in ImageSourceState have none, so callers must not resolve with one state from
 * two threads at once.
 */
#include "morva-scene/paint/image_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine-config/config.h"
#include "morva-base/private_files.h"
#include "morva-base/shell_slots.h"
#include "morva-base/siphash.h"
#include "morva-base/url.h"
#include "morva-scene/paint/image_header.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

// Whether the file under `fd` is a regular file of this user holding exactly `bytes`.
bool holds_exactly(int fd, std::string_view bytes) {
  struct stat info {};
  // Asking the descriptor, not the path, ties these checks to the very file that is read below,
  // even if the name is replaced meanwhile. A differing size settles the answer without reading.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      static_cast<std::uintmax_t>(info.st_size) != bytes.size()) {
    return false;
  }
  std::string buffer(64 * 1024, '\0');
  std::size_t at = 0;
  // Compares in pieces of at most 64 KiB: 100000 bytes take a read of up to 65536 and then the
  // rest. Empty `bytes` skip the loop, so an empty file matches them.
  while (at < bytes.size()) {
    const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), bytes.size() - at));
    // A read error or an early end (the file shrank after fstat) counts as different content,
    // which makes the caller write the file anew.
    if (n <= 0 || bytes.compare(at, static_cast<std::size_t>(n), buffer.data(), static_cast<std::size_t>(n)) != 0) {
      return false;
    }
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// The outer optional of `opened` says whether opening was tried, the inner one whether it worked.
// A failure is thus remembered too, and not retried until another folder is set.
struct CacheFolderSlot {
  std::mutex lock;
  std::optional<fs::path> chosen;
  std::optional<std::optional<fs::path>> opened;  // set once opening was tried
};

CacheFolderSlot& cache_folder_slot() {
  static CacheFolderSlot slot;
  return slot;
}

// Paths are only ever added, so a key handed out once stays valid for the life of the process.
struct VouchedPaths {
  std::mutex lock;
  std::unordered_set<std::string> paths;
};

VouchedPaths& vouched_paths() {
  static VouchedPaths paths;
  return paths;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view data_uri_extension(std::string_view media_type) {
  if (media_type == "image/svg+xml") return "svg";
  if (media_type == "image/png") return "png";
  if (media_type == "image/jpeg" || media_type == "image/jpg") return "jpg";
  if (media_type == "image/gif") return "gif";
  if (media_type == "image/webp") return "webp";
  if (media_type == "image/bmp") return "bmp";
  return "bin";
}

// Uses lstat so that a link put in place of a cached file is not accepted as that file.
bool is_regular_file_no_follow(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Records and returns the same spelling of the path; the later lookup compares text exactly.
std::optional<std::string> vouched(const fs::path& path) {
  vouch_for_image_path(path);
  return path.string();
}

// Made for one call: the base URL and the local flag are fixed at construction, so the recursive
// steps of a resolution all judge by the same page.
class Resolution {
 public:
  explicit Resolution(ImageSourceState& state) : state_(state) {
    base_ = image_base_url(state);
    if (!base_) {
      // `local_` opens the way to file URLs and package files. It stays false for an http page and
      // also for a base URL that does not parse.
      local_ = true;
    } else if (const auto url = base::Url::parse(*base_)) {
      local_ = url->scheme() == "file" || url->scheme() == "zuno-asset";
    }
  }

  // The order matters: each form that returns here keeps the source from the looser ones below.
  // `depth` counts rewrites of the source, and at 4 it is no longer rewritten.
  std::optional<std::string> resolve(std::string_view source, int depth) {
    if (starts_with(source, "data:")) return data_uri(source);
    if (starts_with(source, "file:")) {
      const auto url = base::Url::parse(source);
      if (!url) return std::nullopt;
      // The answer is final even when it is none: a refused file URL is not tried as an asset or a
      // package path.
      if (url->scheme() == "file") return file_url(*url);
    }
    if (state_.resolve_asset_url) {
      if (const auto path = state_.resolve_asset_url(source)) return vouched(*path);
    }
    if (depth < 4 && starts_with(source, "//")) return resolve("https:" + std::string(source), depth + 1);
    // An http source ends here, cached or not, so it never reaches the package lookup.
    if (is_http_url(source)) {
      const auto path = fetch_remote_image(state_, source);
      return path ? vouched(*path) : std::nullopt;
    }
    if (depth < 4) {
      // The joined URL is absolute and starts again from the top: "a.png" on a file: page comes
      // back as a file URL and must pass the folder check in file_url.
      if (auto joined = join_onto_base(source)) return resolve(*joined, depth + 1);
    }
    return package_file(source);
  }

 private:
  std::optional<std::string> data_uri(std::string_view source) {
    const std::uint64_t key = source_key(source);
    // A remembered path counts only while a regular file is still there; after a clean-up of the
    // folder the URI is decoded and stored again.
    if (const auto found = state_.data_uri_cache.find(key);
        found != state_.data_uri_cache.end() && is_regular_file_no_follow(found->second)) {
      return vouched(found->second);
    }
    const std::string_view rest = source.substr(5);
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string_view media = rest.substr(0, comma);
    const std::string_view payload = rest.substr(comma + 1);
    std::string bytes;
    // A picture carried in the page is bounded as a picture file is: a larger one is not decoded at all.
    if (media.ends_with(";base64")) {
      // Drops the 7 characters of ";base64", so "image/png;base64" leaves "image/png" for the
      // extension lookup.
      media.remove_suffix(7);
      // Estimates the decoded size before any decoding: 4 characters carry 3 bytes, so 8 give 8 /
      // 4 * 3 = 6. Dividing first rounds down, and the exact size is checked below.
      if (payload.size() / 4 * 3 > kMaxImageFileBytes) return std::nullopt;
      auto decoded = base::decode_base64_strict(payload);
      if (!decoded) return std::nullopt;
      bytes = std::move(*decoded);
    } else {
      bytes = base::percent_decode(payload);
    }
    if (bytes.size() > kMaxImageFileBytes) return std::nullopt;
    const std::string_view extension = data_uri_extension(media.empty() ? "text/plain" : media);
    const auto folder = state_.data_uri_dir ? state_.data_uri_dir : image_cache_folder();
    if (!folder) return std::nullopt;
    const auto path =
        store_cache_file(*folder, "morva-data-uri-" + key_hex(key) + "." + std::string(extension), bytes);
    if (!path) return std::nullopt;
    state_.data_uri_cache[key] = *path;
    return vouched(*path);
  }

  // A file: picture of a local page, inside the folder its pictures must lie in ("..", percent-encoded dots
  // and links are resolved before the check).
  std::optional<std::string> file_url(const base::Url& url) {
    if (!local_) return std::nullopt;
    const auto path = url.to_file_path();
    if (!path) return std::nullopt;
    const auto root = local_root();
    if (!root) return std::nullopt;
    const auto file = contained_file(*root, fs::path(*path));
    return file ? vouched(*file) : std::nullopt;
  }

  std::optional<fs::path> local_root() const {
    // An explicit folder wins, then the folder of a file: page (/a/b/index.html gives /a/b). An
    // asset page or no page at all falls to the package root.
    if (state_.local_root) return state_.local_root;
    if (base_) {
      if (const auto url = base::Url::parse(*base_); url && url->scheme() == "file") {
        if (const auto page = url->to_file_path()) return fs::path(*page).parent_path();
      }
    }
    return state_.package_root ? state_.package_root : base::current_package_root();
  }

  std::optional<std::string> join_onto_base(std::string_view source) {
    // Sources that are already absolute, or are not paths at all, are left alone; joining them
    // would only produce another rewrite.
    if (!base_ || source.empty() || starts_with(source, "data:") || starts_with(source, "inline-svg:") ||
        starts_with(source, "javascript:") || starts_with(source, "#") || base::Url::can_parse(source)) {
      return std::nullopt;
    }
    const auto base = base::Url::parse(*base_);
    // An app asset base is not joined onto, which leaves relative sources of such a page to
    // package_file.
    if (!base || (base->scheme() != "http" && base->scheme() != "https" && base->scheme() != "file")) {
      return std::nullopt;
    }
    const auto joined = base::Url::parse(source, &*base);
    if (!joined) return std::nullopt;
    return joined->href();
  }

  std::optional<std::string> package_file(std::string_view source) {
    if (!local_ || source.empty()) return std::nullopt;
    const auto root = state_.package_root ? state_.package_root : base::current_package_root();
    if (!root) return std::nullopt;
    // With an absolute source the / operator drops the root altogether, so contained_file is what
    // keeps the result inside the package.
    if (const auto path = contained_file(*root, *root / fs::path(source))) return vouched(*path);
    const fs::path name = fs::path(source).filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    // Second try by bare file name: "img/a.png" is looked up as assets/a.png under the root.
    if (const auto path = contained_file(*root, *root / "assets" / name)) return vouched(*path);
    return std::nullopt;
  }

  ImageSourceState& state_;
  std::optional<std::string> base_;
  bool local_ = false;
};

}  // namespace

std::optional<fs::path> contained_file(const fs::path& root, const fs::path& candidate) {
  std::error_code ec;
  // weakly_canonical accepts paths whose tail does not exist; a missing candidate is turned down
  // by the regular file check at the end.
  const fs::path canonical_root = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  const fs::path canonical = fs::weakly_canonical(candidate, ec);
  if (ec) return std::nullopt;
  const fs::path relative = canonical.lexically_relative(canonical_root);
  // Works by path components, not by text: with root /app, /app2/x becomes ../app2/x and is
  // refused, though its text starts with /app. A result of "." is the root itself.
  if (relative.empty() || relative.is_absolute() || *relative.begin() == ".." || relative == ".") return std::nullopt;
  if (!fs::is_regular_file(canonical, ec)) return std::nullopt;
  return canonical;
}

base::Result<fs::path> open_private_cache_folder(const fs::path& folder, std::chrono::seconds max_age) {
  if (auto opened = base::open_private_folder(folder); !opened) {
    return base::fail(base::Error("cannot use the image cache folder " + folder.string(), std::move(opened.error())));
  }
  std::error_code ec;
  // Whatever was planted while the folder was open to others, and files no frame has used for a long time.
  const auto oldest = fs::file_time_type::clock::now() - max_age;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // symlink_status looks at the link itself, so a link to a folder is removed rather than
    // skipped as a directory, and its target is untouched.
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_directory(status)) continue;
    // A time that cannot be read comes back as the earliest possible one, so such a file counts as
    // old.
    if (!fs::is_regular_file(status) || it->last_write_time(ec) < oldest) fs::remove(it->path(), ec);
  }
  // Clearing out is best effort: an error while listing ends it early, and the folder is still
  // returned.
  return folder;
}

std::optional<fs::path> image_cache_folder() {
  CacheFolderSlot& slot = cache_folder_slot();
  const std::scoped_lock guard(slot.lock);
  if (!slot.opened) {
    std::optional<fs::path> folder = slot.chosen;
    if (!folder) {
      if (const auto profile = config::user_profile_folder()) folder = *profile / ".morva" / "image-cache";
    }
    // Marks the attempt before making it, so every later call gets the same answer. The lock is
    // held throughout, and a second thread waits instead of opening the folder as well.
    slot.opened.emplace();
    if (folder) {
      if (auto opened = open_private_cache_folder(*folder)) slot.opened->emplace(std::move(*opened));
    }
  }
  return *slot.opened;
}

void set_image_cache_folder(fs::path folder) {
  CacheFolderSlot& slot = cache_folder_slot();
  const std::scoped_lock guard(slot.lock);
  slot.chosen = std::move(folder);
  // Nothing is opened here; the next image_cache_folder call does it.
  slot.opened.reset();
}

base::Result<fs::path> store_cache_file(const fs::path& folder, const std::string& name, std::string_view bytes) {
  const fs::path target = folder / name;
  // O_NOFOLLOW makes the open fail on a link, which then takes the same path as a missing file: it
  // is written anew.
  if (const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
    const bool same = holds_exactly(fd, bytes);
    ::close(fd);
    if (same) return target;
  }
  if (auto written = base::write_file_atomically(target, bytes); !written) return base::fail(std::move(written.error()));
  return target;
}

void vouch_for_image_path(const fs::path& path) {
  VouchedPaths& vouched = vouched_paths();
  const std::scoped_lock guard(vouched.lock);
  vouched.paths.insert(path.string());
}

std::optional<fs::path> vouched_image_path(std::string_view key) {
  VouchedPaths& vouched = vouched_paths();
  const std::scoped_lock guard(vouched.lock);
  // Exact text only: "/a/./b.png" does not match a recorded "/a/b.png". Whether the file still
  // exists is not checked.
  if (!vouched.paths.contains(std::string(key))) return std::nullopt;
  return fs::path(key);
}

// Cache file names are built from this value, so changing the hash or the end byte leaves files
// already stored unmatched.
std::uint64_t source_key(std::string_view text) {
  std::string bytes(text);
  bytes.push_back(static_cast<char>(0xFF));
  return base::siphash13(bytes);
}

std::string key_hex(std::uint64_t key) {
  // Sixteen digits and the closing zero byte. Zero padding keeps the length fixed: 255 gives
  // 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
  return text;
}

bool is_svg_source(std::string_view text) {
  return starts_with(text, "inline-svg:") || starts_with(text, "data:image/svg+xml") || text.ends_with(".svg") ||
         text.ends_with(".SVG");
}

std::optional<std::string> image_base_url(const ImageSourceState& state) {
  if (state.base_url) return state.base_url;
  return base::shell_current_url();
}

std::optional<std::string> resolve_image_source(ImageSourceState& state, std::string_view source) {
  return Resolution(state).resolve(source, 0);
}

std::optional<fs::path> fetch_remote_image(ImageSourceState& state, std::string_view source) {
  if (!is_http_url(source)) return std::nullopt;
  const std::uint64_t key = source_key(source);
  // A URL marked as failed gives none even if a cached file exists for it.
  if (state.failed_image_urls.contains(key)) return std::nullopt;
  const auto found = state.remote_image_cache.find(key);
  if (found == state.remote_image_cache.end() || !is_regular_file_no_follow(found->second)) return std::nullopt;
  return found->second;
}

}  // namespace morva::scene
