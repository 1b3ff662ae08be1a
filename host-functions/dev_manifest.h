// The manifest of a development session (a zuno-package.json written by `zuno dev`).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>

#include "morva-base/error.h"

namespace morva::host {

// Reads the file and parses it as JSON.
[[nodiscard]] morva::base::Result<nlohmann::json> read_dev_manifest(const std::filesystem::path& path);

}  // namespace morva::host
