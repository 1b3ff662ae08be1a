/*
 * Turns URLs and references into normalised paths under the app, and those into files or bytes.
 * Text is checked first: packaged paths go through normalise_asset_path, and zuno-asset: URLs are
 * percent-decoded before it. The file system is asked afterwards, because only resolved links show
 * where a name leads. resolve_zuno_asset_url reads the shared registry under its lock and yields a
 * file path, whereas resolve_application_asset works from the config it is given and yields bytes
 * with a media type.
 */
#include "morva-scene/loader/asset_urls.h"

#include <algorithm>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-base/utf8.h"
#include "morva-scene/loader/app_assets.h"

namespace morva::scene {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kZunoAssetBase = "zuno-asset://app/";

// The shared normalisation, with the NUL check in front of it.
base::Result<std::string> normalise_asset_path(std::string_view path) {
  std::string_view text = base::trim_ascii(path);
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  // A std::string can hold a NUL, but C file calls end the name there, so the file opened would
  // differ from the path that was checked.
  if (text.find('\0') != std::string_view::npos) {
    return base::fail("ZUNO asset path contains NUL: " + std::string(text));
  }
  return join_app_root_path(text);
}

// The last extension of the last segment decides, in either case: "v1.2/Logo.PNG" gives "png".
// Cutting at the slash first keeps a dot in a folder name from counting. A name without a dot gets
// the generic type.
std::string media_type_for(std::string_view url_path) {
  const auto slash = url_path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? url_path : url_path.substr(slash + 1);
  const auto dot = name.rfind('.');
  const std::string ext = dot == std::string_view::npos ? "" : base::ascii_lowercase(name.substr(dot + 1));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "gif") return "image/gif";
  if (ext == "json" || ext == "gltf") return "application/json";
  if (ext == "glb") return "model/gltf-binary";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "svg") return "image/svg+xml";
  return "application/octet-stream";
}

// Metadata check and whole read of a file already known to lie inside its root.
base::Result<std::string> read_contained_file(const fs::path& path, std::string_view denied) {
  std::error_code ec;
  // symlink_status does not follow a link in the last place, so such a link is refused as not
  // regular even when its target lies inside the root. The size is compared before the read so
  // that a file already over the limit is not loaded.
  const auto status = fs::symlink_status(path, ec);
  if (ec) return base::fail(ec.message());
  if (!fs::is_regular_file(status)) return base::fail(std::string(denied));
  const auto size = fs::file_size(path, ec);
  if (ec) return base::fail(ec.message());
  if (size > kMaxAssetBytes) return base::fail(std::string(denied));
  auto bytes = base::read_file_bytes(path.string());
  if (!bytes) return base::fail(bytes.error().message());
  return std::move(*bytes);
}

}  // namespace

base::Result<std::string> decode_zuno_asset_path(const base::Url& url) {
  if (url.scheme() != "zuno-asset") return base::fail("not a ZUNO asset URL: " + url.href());
  const std::string path = url.pathname();
  std::string raw(path);
  std::size_t start = raw.find_first_not_of('/');
  raw = start == std::string::npos ? "" : raw.substr(start);
  // Decoding must come before normalisation, so that "..%2fx" is seen as "../x" and refused. It
  // runs once: "img/a%20b.png" becomes "img/a b.png".
  std::string decoded = base::percent_decode(raw);
  if (!base::is_valid_utf8(decoded)) {
    return base::fail("failed to decode ZUNO asset URL path " + url.href() + ": invalid utf-8 sequence");
  }
  // A colon is refused anywhere in the path, also one written as "%3A"; the drive check in
  // join_app_root_path looks at the first two characters only.
  if (decoded.find(':') != std::string::npos) return base::fail("ZUNO asset path escapes app root: " + decoded);
  return normalise_asset_path(decoded);
}

base::Result<std::string> zuno_asset_base_url(std::string_view path) {
  // Normalising first drops leading slashes. Left in place, "//other/x" would be read by the URL
  // join as a new host instead of a path below the base.
  MORVA_TRY_ASSIGN(const std::string normalised, normalise_asset_path(path));
  const auto base = base::Url::parse(kZunoAssetBase);
  auto joined = base::Url::parse(normalised, &*base);
  if (!joined) {
    return base::fail("failed to create ZUNO asset URL for " + normalised + ": " + joined.error().one_line());
  }
  return joined->href();
}

std::optional<std::string> registered_asset_reader() {
  const auto registry = app_asset_registry();
  if (!registry->reader) return std::nullopt;
  // The prefix is copied into the result before the handle releases the lock, so the caller keeps
  // no reference to shared data.
  return registry->reader->prefix;
}

std::optional<fs::path> app_path_override() {
  const auto value = base::env_raw("MORVA_ZUNO_APP_PATH");
  if (!value) return std::nullopt;
  std::error_code ec;
  // Links are resolved before the parent is taken, so a link to /srv/demo/main.js gives /srv/demo
  // and not the folder holding the link. A path that does not exist counts as no override.
  const fs::path canonical = fs::canonical(std::string(base::trim_ascii(*value)), ec);
  if (ec) return std::nullopt;
  if (fs::is_regular_file(canonical, ec)) return canonical.parent_path();
  if (fs::is_directory(canonical, ec)) return canonical;
  return std::nullopt;
}

base::Result<std::string> resolve_media_asset_reference(std::string_view app_root, std::string_view reference) {
  std::string_view cut = base::trim_ascii(reference);
  // A find without a match gives npos, the largest value, so min picks whichever mark comes first
  // and substr keeps the whole text when there is neither. "img/a.png?v=2#x" has its marks at 9
  // and 13 and is cut to "img/a.png".
  cut = cut.substr(0, std::min(cut.find('?'), cut.find('#')));
  const std::string lower = base::ascii_lowercase(cut);
  const bool unsupported = cut.empty() || reference.find_first_not_of(" \t\r\n\f") == std::string_view::npos ||
                           base::trim_ascii(reference).starts_with('#') || cut.starts_with("//") ||
                           lower.starts_with("data:") || lower.starts_with("blob:") || lower.starts_with("http:") ||
                           lower.starts_with("https:");
  if (unsupported) return base::fail("unsupported ZUNO media asset reference: " + std::string(cut));
  if (cut.starts_with('/')) cut.remove_prefix(1);
  std::string_view root = app_root;
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  // Root "apps/demo/" and reference "/img/a.png" give "apps/demo/img/a.png". With an empty root
  // the text starts with "/", which the normalisation strips again. A ".." in the reference is
  // refused, not collapsed, even if it would stay below the root.
  return normalise_asset_path(std::string(root) + "/" + std::string(cut));
}

base::Result<std::variant<NotPackaged, fs::path>> resolve_zuno_asset_url(std::string_view reference) {
  const auto url = base::Url::parse(reference);
  enum class Kind { ZunoAsset, DottedScheme, Relative } kind;
  if (url) {
    if (url->scheme() == "zuno-asset") {
      kind = Kind::ZunoAsset;
    } else if (url->scheme() == "file") {
      auto path = url->to_file_path();
      if (!path) return base::fail("failed to convert media file URL to path: " + url->href());
      std::error_code ec;
      if (!fs::is_regular_file(*path, ec)) return base::fail("ZUNO media file does not exist: " + *path);
      return fs::path(*path);
    } else if (url->scheme().find('.') != std::string::npos) {
      // A scheme with a dot in it counts as packaged: for "app.demo:/img/a.png" only the path
      // "/img/a.png" is used, placed under the registered prefix like a relative reference.
      kind = Kind::DottedScheme;
    } else {
      return NotPackaged{};
    }
  } else {
    kind = Kind::Relative;
  }

  // The handle stays alive to the end of the function, so the reader and the file root cannot be
  // swapped between the steps below. The path helpers of this file that are called meanwhile take
  // the prefix as an argument and do not lock the registry themselves.
  const auto registry = app_asset_registry();
  if (!registry->reader) {
    // Without a reader a relative reference may still mean something to the caller, while the
    // other two kinds can only be packaged and so fail.
    if (kind == Kind::Relative) return NotPackaged{};
    return base::fail("ZUNO asset reader is not registered");
  }
  std::string relative;
  switch (kind) {
    case Kind::Relative: {
      MORVA_TRY_ASSIGN(relative, resolve_media_asset_reference(registry->reader->prefix, reference));
      break;
    }
    case Kind::ZunoAsset: {
      MORVA_TRY_ASSIGN(relative, decode_zuno_asset_path(*url));
      break;
    }
    case Kind::DottedScheme: {
      MORVA_TRY_ASSIGN(relative, resolve_media_asset_reference(registry->reader->prefix, url->pathname()));
      break;
    }
  }
  if (!registry->file_root) return base::fail("ZUNO asset file root is not registered");
  const fs::path path = *registry->file_root / relative;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return base::fail("ZUNO asset file does not exist: " + path.string());
  // Links inside the app must not lead out of it.
  if (!base::contained_path(*registry->file_root, path)) {
    return base::fail("ZUNO asset path escapes app root: " + relative);
  }
  return path;
}

base::Result<std::optional<AppAsset>> resolve_application_asset(const ApplicationAssetConfig& config,
                                                                const base::Url& url) {
  std::string bytes;
  if (url.scheme() == "file") {
    if (!config.file_root) return base::fail("file asset root not available");
    auto local = url.to_file_path();
    if (!local) return base::fail("invalid local asset URL");
    std::error_code ec;
    // The link itself is what the type check must see, so the root check uses the canonical path and the
    // metadata check the path as named.
    const fs::path canonical = fs::canonical(*local, ec);
    if (ec) return base::fail(ec.message());
    // The root is made canonical as well, since a root reached through a link would otherwise not
    // match the resolved file path.
    const fs::path root = fs::canonical(*config.file_root, ec);
    if (ec) return base::fail(ec.message());
    if (!base::lies_inside(canonical, root)) return base::fail("file asset escaped application root");
    MORVA_TRY_ASSIGN(bytes, read_contained_file(*local, "asset type/size denied"));
  } else if (url.scheme() == "zuno-asset") {
    MORVA_TRY_ASSIGN(const std::string decoded, decode_zuno_asset_path(url));
    if (!config.package) return base::fail("package asset runtime missing");
    const PackageAssetSource& package = *config.package;
    // This compares text only and comes before the choice of source, so it covers the reader
    // callbacks as well as the folder.
    if (!url.has_host() || url.hostname() != config.host || !base::lies_inside(fs::path(decoded), fs::path(package.prefix))) {
      return base::fail("package asset escaped application root");
    }
    if (!package.folder) {
      const bool from_asset_reader = static_cast<bool>(config.asset_reader);
      // asset_reader wins when it is set. Otherwise text_reader must hold a function, because
      // calling an empty std::function throws. An error is passed on as it is, and an empty
      // optional becomes a "missing" error.
      auto read = from_asset_reader ? config.asset_reader(decoded) : package.text_reader(decoded);
      if (!read) return std::unexpected(std::move(read).error());
      if (!*read) return base::fail(from_asset_reader ? "package asset missing" : "package text asset missing");
      bytes = std::move(**read);
    } else {
      std::error_code ec;
      // The root includes the prefix, so a link from this app into a neighbouring one in the same
      // package folder is refused.
      const fs::path root = fs::canonical(*package.folder / package.prefix, ec);
      if (ec) return base::fail(ec.message());
      const fs::path named = *package.folder / decoded;
      const fs::path canonical = fs::canonical(named, ec);
      if (ec) return base::fail(ec.message());
      if (!base::lies_inside(canonical, root)) return base::fail("package asset escaped root");
      MORVA_TRY_ASSIGN(bytes, read_contained_file(named, "package asset type/size denied"));
    }
  } else {
    return std::nullopt;
  }
  // Bytes from a reader callback are measured here for the first time; for files this repeats the
  // limit on what was actually read.
  if (bytes.size() > kMaxAssetBytes) return base::fail("package asset too large");
  return AppAsset{std::move(bytes), media_type_for(url.pathname())};
}

base::Result<FileRoots> check_app_file_root(const fs::path& app_root, const std::vector<fs::path>& extra_roots) {
  std::error_code ec;
  const fs::path root = fs::canonical(app_root, ec);
  // A missing app root fails the whole call, while an extra root that cannot be used is skipped.
  if (ec) return base::fail("fs.root: " + app_root.string() + ": " + ec.message());
  if (!fs::is_directory(root, ec)) return base::fail("app file root is not a directory: " + root.string());
  FileRoots roots;
  roots.app_root = root;
  roots.roots.push_back(root);
  for (const fs::path& extra : extra_roots) {
    fs::path listed;
    if (const fs::path canonical = fs::canonical(extra, ec); !ec) {
      if (!fs::is_directory(canonical, ec)) continue;
      listed = canonical;
    } else {
      // Not there yet: its nearest existing ancestor, made canonical, with the rest of the path after it.
      fs::path ancestor = fs::absolute(extra, ec).parent_path();
      fs::path rest = extra.filename();
      // Suppose /data is a link to /mnt/data and "/data/new/cache" does not exist yet. The walk
      // starts with ancestor "/data/new" and rest "cache", moves on to "/data" and "new/cache",
      // and the folder is listed as "/mnt/data/new/cache".
      while (!ancestor.empty() && !fs::exists(ancestor, ec)) {
        // The top folder is its own parent, so without this the loop would not end if even that
        // could not be found.
        if (ancestor == ancestor.parent_path()) break;
        rest = ancestor.filename() / rest;
        ancestor = ancestor.parent_path();
      }
      const fs::path canonical_ancestor = fs::canonical(ancestor, ec);
      if (ec) continue;
      listed = canonical_ancestor / rest;
    }
    // Comparing the resolved forms drops two spellings of one folder, and also an extra root equal
    // to the app root, which is already in the list.
    if (std::find(roots.roots.begin(), roots.roots.end(), listed) == roots.roots.end()) roots.roots.push_back(listed);
  }
  return roots;
}

}  // namespace morva::scene
