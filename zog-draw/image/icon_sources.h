// Where icon markup comes from when no file has it: the process-wide asset provider, which the shell installs once
// at start-up with its built-in icons, before any window opens.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zog::draw {

// From a path to the bytes of an asset, or none.
using AssetProvider = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view path)>;

// Installs the provider. It is set once and never replaced: a later call changes nothing and answers false.
bool set_asset_provider(AssetProvider provider);
// The installed provider; null before `set_asset_provider`.
[[nodiscard]] const AssetProvider* asset_provider();

}  // namespace zog::draw
