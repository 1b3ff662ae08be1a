/*
 * Fetches one remote image or video, stores its body as a file and hands the path back over a
 * channel. A job enters at download_remote_asset, and store does the work: it parses the URL,
 * sends the request, picks an extension and writes the file, turning each failure into an empty
 * path. The cache folder must be obtained beforehand, since the job only carries its path.
 */
#include "morva-scene/loader/remote_asset_download.h"

#include <array>

#include "morva-base/env.h"
#include "morva-base/private_files.h"
#include "morva-base/text.h"
#include "morva-base/url.h"
#include "morva-net/loader_text.h"
#include "morva-net/wake.h"
#include "morva-scene/paint/image_source.h"

namespace morva::scene {

namespace {

// Keys must be lower-case, because the lookup lower-cases the header before comparing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kMediaTypes = {{
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/jpg", "jpg"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
    {"image/svg+xml", "svg"},
    {"image/bmp", "bmp"},
    {"image/avif", "avif"},
    {"image/x-icon", "ico"},
    {"image/vnd.microsoft.icon", "ico"},
    {"video/mp4", "mp4"},
    {"video/webm", "webm"},
}};

constexpr std::array<std::string_view, 10> kMediaExtensions = {"png", "jpg", "gif", "webp", "svg",
                                                               "bmp", "avif", "ico", "mp4", "webm"};

std::optional<std::filesystem::path> store(const RemoteAssetJob& job) {
  const auto url = base::Url::parse(job.url);
  if (!url || !job.client) return std::nullopt;
  net::HttpRequest request{job.url};
  request.max_body_bytes = kRemoteAssetMaxBytes;
  auto response = job.client->send(request);
  // An error answer can carry a body too, and that must not be stored as the asset.
  if (!response || (response->status >= 400 && response->status <= 599) || response->body_error) return std::nullopt;
  const std::string_view extension = remote_asset_extension(response->header("content-type"), url->pathname());
  const auto path = job.cache_folder / remote_asset_file_name(job.url, extension);
  if (!base::write_file_atomically(path, response->body)) return std::nullopt;
  return path;
}

}  // namespace

// Taking the last segment first keeps dots in folder names out: "/v1.2/photo" has no extension,
// while "/v1.2/photo.JPEG" gives "jpeg" and then "jpg".
std::optional<std::string_view> media_file_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension = base::ascii_lowercase(segment.substr(dot + 1));
  if (extension == "jpeg") extension = "jpg";
  for (std::string_view known : kMediaExtensions) {
    // Returns the table's view, since the local string dies with this call.
    if (known == extension) return known;
  }
  return std::nullopt;
}

std::string_view remote_asset_extension(std::optional<std::string_view> content_type, std::string_view url_path) {
  if (content_type && net::is_visible_ascii(*content_type)) {
    std::string_view media = *content_type;
    // Without a ';' the find gives npos and the whole value stays; "Image/PNG; q=1" becomes
    // "image/png".
    media = media.substr(0, media.find(';'));
    const std::string lower = base::ascii_lowercase(base::trim_ascii(media));
    for (const auto& [type, extension] : kMediaTypes) {
      if (type == lower) return extension;
    }
  }
  return media_file_extension(url_path).value_or("bin");
}

std::string remote_asset_file_name(std::string_view url, std::string_view extension) {
  return "morva-remote-asset-" + key_hex(source_key(url)) + "." + std::string(extension);
}

std::optional<std::filesystem::path> remote_asset_folder() {
  const auto cache = image_cache_folder();
  if (!cache) return std::nullopt;
  auto folder = open_private_cache_folder(*cache / "morva-remote-assets");
  if (!folder) return std::nullopt;
  return std::move(*folder);
}

void download_remote_asset(const RemoteAssetJob& job) {
  (void)job.sender.send(RemoteAssetResult{job.url, store(job)});
  // Must follow the send, so that the woken loop finds the result waiting.
  net::wake_event_loop();
}

}  // namespace morva::scene
