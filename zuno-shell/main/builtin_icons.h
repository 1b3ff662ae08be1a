// The SVG icons built into the program, which the window launch hands to the drawing library as its icon
// source so that icons need no files on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zuno::shell {

// The SVG text of the built-in icon named exactly like the path's final component (letter case counts); folders
// in the path are ignored. Nothing when the path has no final component, it is not valid text, or no icon has
// that name.
[[nodiscard]] std::optional<std::string_view> builtin_icon_svg(const std::filesystem::path& path);

// The asset provider the drawing library's icons fall back to: the icon's bytes, as `builtin_icon_svg` names it.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> builtin_icon_provider(std::string_view path);

// The table in its search order, for listing it.
[[nodiscard]] std::size_t builtin_icon_count();
[[nodiscard]] std::string_view builtin_icon_name(std::size_t index);

}  // namespace zuno::shell
