// A page's asset jobs: `fetch()`, image decoding, `createImageBitmap` and media sources. The script hands a job over
// as JSON with optional bytes and gets its id at once; the job runs on a worker thread of its own (loads through
// the asset request policy), and its completion returns through the page's channel to the task pump.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/assets/asset_state.h"
#include "morva-net/asset_policy.h"

namespace morva::js {

inline constexpr std::size_t kMaxPendingAssetJobs = 16;
inline constexpr std::size_t kMaxPendingOtherJobs = 4;

// Admits and starts a job: the answer is the JSON text of {"id": N}, or {"error": "Name: message"} with nothing
// queued.
[[nodiscard]] std::string queue_asset_job(const base::SharedCell<AssetState>& assets, std::string_view request_text,
                                          std::optional<std::vector<std::uint8_t>> bytes);

// The fields of a job's JSON request the policy reads, with their defaults.
[[nodiscard]] net::AssetRequest asset_request_from_json(std::string_view request_text);

// The fetch job's answer (status, statusText, url, headers, body in Base64, type, redirected) as JSON text; an
// opaque answer shows nothing but its type.
[[nodiscard]] std::string asset_response_json(const net::AssetResponse& response);

// Where media sources are written: "media-cache" in the user's ".morva" folder, only this user's (0700).
[[nodiscard]] base::Result<std::filesystem::path> media_cache_folder();
// Writes a media body into a new file of that folder, "morva-media-XXXXXX.<extension>", created exclusively.
[[nodiscard]] base::Result<std::string> write_media_file(std::string_view extension, std::string_view body);
// The extension a media URL's path gives (1 to 8 letters and digits after the last dot), else "mp4".
[[nodiscard]] std::string media_extension(std::string_view url);

}  // namespace morva::js
