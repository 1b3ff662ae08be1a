// SVG markup given inline ("inline-svg:" followed by the markup) kept as a file of the image cache folder, named
// after a hash of the markup, so that the renderer reads it like any other SVG file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morva::scene {

inline constexpr std::string_view kInlineSvgPrefix = "inline-svg:";

// "morva-inline-" + the markup's key in 16 hexadecimal digits + ".svg".
[[nodiscard]] std::string inline_svg_file_name(std::string_view markup);

// The file holding `markup` in `folder`, written when missing or different; none when it cannot be written.
[[nodiscard]] std::optional<std::filesystem::path> inline_svg_file(const std::filesystem::path& folder,
                                                                   std::string_view markup);

}  // namespace morva::scene
