// The TOML reader behind load_config_file, kept apart so toml++ stays out of the public header.
#pragma once

#include <string_view>

#include "engine-config/config.h"

namespace morva::config {

// Parses the text of a configuration file; the failure text is the TOML reader's or the first refused value's.
[[nodiscard]] base::Result<MorvaConfig> parse_config_text(std::string_view text, std::string_view source);

}  // namespace morva::config
