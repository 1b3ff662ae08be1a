// The host API script: four sections, each self-contained with its own copy of the bridge helpers, evaluated in
// order after the bridge native and the capability list.
#pragma once

#include <array>
#include <string_view>

namespace morva::host {

struct HostApiSection {
  std::string_view name;
  std::string_view source;
};

// Made once per process from the embedded files.
[[nodiscard]] const std::array<HostApiSection, 4>& host_api_sections();

}  // namespace morva::host
