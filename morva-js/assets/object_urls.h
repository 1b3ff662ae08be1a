// The blob: URLs that `URL.createObjectURL` makes, in one registry for the whole process (asset workers read it to
// serve blob: URLs), budgeted per creating page, and the reset of a page's asset state when the page goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morva-js/assets/asset_state.h"
#include "morva-net/asset_policy.h"

namespace morva::js {

inline constexpr std::size_t kMaxObjectUrlsPerRealm = 4096;
inline constexpr std::uint64_t kObjectUrlBytesPerRealm = 64 * kMiB;

// A new URL "blob:" + the page's origin text + "/" + a random UUID, or nothing when the page would pass 4,096 URLs
// or 64 MiB.
[[nodiscard]] std::optional<std::string> create_object_url(const net::AssetOrigin& origin, std::uint64_t realm_id,
                                                           std::string type, std::shared_ptr<const std::string> bytes);
// Removes the URL when it was made by a page of the same origin key; another origin's is left alone.
void revoke_object_url(const net::AssetOrigin& origin, std::string_view url);
[[nodiscard]] std::optional<net::ObjectUrlContent> lookup_object_url(std::string_view url);
// Removes every URL the realm made.
void remove_realm_object_urls(std::uint64_t realm_id);

// What a page's state holds between jobs, emptied: pending jobs cancelled and forgotten, images, bindings and
// media (their files deleted), the page's object URLs, and the completions that already arrived.
void reset_page_assets(AssetState& state);

}  // namespace morva::js
