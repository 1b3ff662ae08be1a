// The runtime profile a page asks for in its HTML: `<meta name="morva-runtime-profile" content="...">`. The one
// qualified profile is Babylon's WebGPU-only runtime at version 9.20.0; a page that names any other version of it,
// or names it beside other profiles, is refused with one message, so that an app never runs on a profile nobody
// qualified.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-web/html/parsed_html.h"

namespace morva::scene {

inline constexpr std::string_view kBabylonWebgpuProfile = "babylon-webgpu-9.20.0";

enum class RuntimeProfile { None, BabylonWebgpu };

// The profile, or the refusal's message.
using RuntimeProfileResult = std::variant<RuntimeProfile, std::string>;

// The `content` values of the profile meta elements in document order; a meta without `content` gives none.
[[nodiscard]] std::vector<std::string> meta_content_values(const web::ParsedNode& document);

// No profile without HTML.
[[nodiscard]] RuntimeProfileResult babylon_runtime_profile(const web::ParsedHtml* html);

}  // namespace morva::scene
