// Downloads of the remote image and video sources that frame painting meets: one detached thread per URL
// fetches the body, stores it in the per-user remote-asset cache folder under a name derived from the URL,
// and reports the file (or nothing, on any failure) back to the UI thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "morva-base/channel.h"
#include "morva-net/http_client.h"

namespace morva::scene {

// A remote asset larger than this is not stored: the download stops when the body passes it.
inline constexpr std::size_t kRemoteAssetMaxBytes = 33'554'432;

// (URL text as the page gave it, the cached file or nothing).
using RemoteAssetResult = std::pair<std::string, std::optional<std::filesystem::path>>;

struct RemoteAssetJob {
  std::string url;
  std::shared_ptr<const net::HttpClient> client;
  std::filesystem::path cache_folder;  // see remote_asset_folder
  base::Sender<RemoteAssetResult> sender;
};

// "png", "jpg", "gif", "webp", "svg", "bmp", "avif", "ico", "mp4" or "webm" from the extension of the path's
// last segment (letter case ignored; "jpeg" is "jpg"); nothing otherwise.
[[nodiscard]] std::optional<std::string_view> media_file_extension(std::string_view path);
// The extension of a stored asset: from the Content-Type when it names a known media type, else from the URL's
// path, else "bin".
[[nodiscard]] std::string_view remote_asset_extension(std::optional<std::string_view> content_type,
                                                      std::string_view url_path);
// "morva-remote-asset-" + 16 lower-case hex digits of the URL's key + "." + extension.
[[nodiscard]] std::string remote_asset_file_name(std::string_view url, std::string_view extension);

// "morva-remote-assets" inside the per-user image cache folder, created private (mode 0700, this user's, no
// link) so that no other user of the machine can plant or read the files; nothing when it cannot be.
[[nodiscard]] std::optional<std::filesystem::path> remote_asset_folder();

// The download thread's body: exactly one result is sent (unless the receiver is gone), then the event loop is
// woken. Nothing is logged.
void download_remote_asset(const RemoteAssetJob& job);

}  // namespace morva::scene
