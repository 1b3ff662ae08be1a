// The host API script: four sections, each self-contained with its own copy of the bridge helpers, evaluated in
// order after the bridge native and the capability list.
#pragma once

#include <array>
#include <string_view>

namespace morva::host {

extern const std::string_view kHostApi1Script;
extern const std::string_view kHostApi2Script;
extern const std::string_view kHostApi3Script;
extern const std::string_view kHostApi4Script;

struct HostApiSection {
  std::string_view name;
  std::string_view source;
};

[[nodiscard]] inline std::array<HostApiSection, 4> host_api_sections() {
  return {{{"morva:host-api-1", kHostApi1Script},
           {"morva:host-api-2", kHostApi2Script},
           {"morva:host-api-3", kHostApi3Script},
           {"morva:host-api-4", kHostApi4Script}}};
}

}  // namespace morva::host
